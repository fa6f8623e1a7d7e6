/*
 * Turns the parameters and the state text into chords for the trigger slots. build_key_map picks a
 * set and a key, resolves the set's numerals in that key, lays custom chords over them and applies
 * complexity and style row by row. ChordMap::from_params then flattens the result into fixed
 * arrays and clamped settings. Parameter reads go through harlune_param, so a NaN or infinity is
 * replaced before it is rounded or compared.
 */
#include "engine/harlune/key_map.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/harlune/rows.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace {

// Rounded half away from zero and clamped; the value is finite (harlune_param sees to that).
int rounded(double v, int lo, int hi) { return static_cast<int>(std::clamp(std::round(v), double(lo), double(hi))); }

// A set drops order and repeats, so chords compare equal when they hold the same pitch classes.
std::set<std::uint8_t> pitch_class_set(const Chord& chord) {
  const auto pcs = chord_pitch_classes(chord);
  return {pcs.begin(), pcs.end()};
}

// The style a rich slot takes when its notes match its plain partner's, so the pair can still
// sound different.
std::uint8_t rich_style(std::uint8_t s) {
  switch (static_cast<VoicingStyle>(s)) {
    case VoicingStyle::close: return static_cast<std::uint8_t>(VoicingStyle::open);
    case VoicingStyle::open:
    case VoicingStyle::drop2:
    case VoicingStyle::drop3: return static_cast<std::uint8_t>(VoicingStyle::spread);
    case VoicingStyle::shell: return static_cast<std::uint8_t>(VoicingStyle::open);
    default: return s;
  }
}

}  // namespace

double harlune_param(const ParamMap& params, std::string_view name) {
  // A command can write a NaN; a clamp lets it through, so it counts as missing.
  if (auto it = params.find(name); it != params.end() && std::isfinite(it->second)) return it->second;
  for (const ParamSpec& p : harlune_info.params)
    if (p.name == name) return p.default_value;
  return 0.0;
}

Key harlune_key_from_params(const ParamMap& params, const HarluneState& state) {
  const int c = rounded(harlune_param(params, "key"), 0, 11);
  const auto s = static_cast<std::size_t>(rounded(harlune_param(params, "scale"), 0, 11));
  // The typed tonic decides only the spelling, and only while it is a lone note name on the key
  // parameter's pitch class. Once the parameter moves off "Db", that text no longer matches and
  // the signature spelling takes over.
  if (state.tonic) {
    const std::string_view t = trim_unicode(*state.tonic);
    if (auto p = parse_note_prefix(t); p && p->len == t.size() && spelled_pitch_class(p->letter, p->accidental) == c)
      return Key{s, p->letter, p->accidental};
  }
  const SpelledNote n = signature_spelling(static_cast<std::uint8_t>(c), s);
  return Key{s, n.letter, n.accidental};
}

// Exact slugs are tried over the whole library first, so a set whose name is part of an earlier
// set's name can still be reached. In the second pass a name without letters or digits has an
// empty slug, which every name contains, so the first set wins.
const ChordSet* find_chord_set(std::string_view name) {
  const std::string s = harlune_slug(name);
  const auto& sets = chord_sets();
  for (const ChordSet& set : sets)
    if (harlune_slug(set.name) == s) return &set;
  const std::string folded = harlune_norm_text(name);
  for (const ChordSet& set : sets)
    if (harlune_slug(set.name).find(s) != std::string::npos || harlune_norm_text(set.genre) == folded) return &set;
  return nullptr;
}

SetChords resolve_set_chords(const ChordSet& set, const std::optional<Key>& key) {
  SetChords out;
  out.key = key.value_or(set.key);
  out.main = resolve_set_row(set.main, out.key);
  if (set.rich.size() == 7) {
    out.rich = resolve_set_row(set.rich, out.key);
  } else {
    for (const Chord& c : out.main) out.rich.push_back(add_tensions(c, out.key, 1));
  }
  out.colour = resolve_set_row(set.colour, out.key);
  return out;
}

// Levels 0 and 1 cut the chord down, 2 leaves it as written, 3 and 4 add tensions. Degrees 1 3 5 6
// 7 9 become 1 3 5 7 at level 1 and 1 3 5 at level 0.
Chord apply_complexity(const Chord& chord, const Key& key, int complexity) {
  if (complexity >= 3) return add_tensions(chord, key, complexity == 3 ? 1 : 2);
  if (complexity == 2) return chord;
  std::vector<ChordTone> kept;
  if (complexity <= 0) {
    if (chord.tones.size() == 2 && holds_tone(chord.tones, 5, 0)) return chord;
    for (const ChordTone& t : chord.tones)
      if (t.degree <= 5) kept.push_back(t);
  } else {
    for (const ChordTone& t : chord.tones)
      if (t.degree <= 7) kept.push_back(t);
    const bool sixth = std::any_of(kept.begin(), kept.end(), [](const ChordTone& t) { return t.degree == 6; });
    const bool seventh = std::any_of(kept.begin(), kept.end(), [](const ChordTone& t) { return t.degree == 7; });
    if (sixth && seventh) std::erase_if(kept, [](const ChordTone& t) { return t.degree == 6; });
  }
  if (kept == chord.tones) return chord;
  return chord_from_tones(std::move(kept), chord);
}

// Starts from the set's producer voicing, which must not be null; most parameters override it only
// from a threshold up.
VoicingSettings voicing_settings(const ParamMap& params, const ChordSet& set) {
  const ProducerVoicing& pv = *set.voicing;
  VoicingSettings v;
  v.voices = pv.voices;
  v.register_note = pv.register_note;
  v.range_lo = pv.range_lo;
  v.range_hi = pv.range_hi;
  v.bass = pv.bass;
  v.style = pv.style;
  v.rootless = pv.rootless;
  v.lead = 1;
  v.top = 0;
  const int voicing = rounded(harlune_param(params, "voicing"), -1, 8);
  if (voicing >= 1 && voicing <= 7) {
    // Parameters 1 to 7 become styles 0 to 6. Values 4 and 6 keep the set's rootless flag, the
    // others clear it.
    v.style = static_cast<std::uint8_t>(voicing - 1);
    if (voicing != 4 && voicing != 6) v.rootless = 0;
  }
  if (const int voices = rounded(harlune_param(params, "voices"), -1, 255); voices >= 3)
    v.voices = static_cast<std::uint8_t>(std::min(voices, 6));
  if (const int bass = rounded(harlune_param(params, "bass"), -1, 255); bass >= 0)
    v.bass = static_cast<std::uint8_t>(std::min(bass, 2));
  v.top = static_cast<std::uint8_t>(rounded(harlune_param(params, "top"), 0, 9));
  int lo = v.range_lo, hi = v.range_hi, reg = v.register_note;
  if (const int r = rounded(harlune_param(params, "register"), 0, 127); r >= 36) {
    // Moving the register carries the range along: piano has register 64 and range 52 to 84, so
    // register 70 gives 58 to 90.
    const int d = r - pv.register_note;
    lo = std::clamp(pv.range_lo + d, 24, 96);
    hi = std::clamp(pv.range_hi + d, 36, 115);
    reg = r;
  }
  if (const int r = rounded(harlune_param(params, "range_lo"), 0, 127); r >= 24) lo = r;
  if (const int r = rounded(harlune_param(params, "range_hi"), 0, 127); r >= 36) hi = r;
  // Keeps an octave of room where it can: 60 to 65 becomes 60 to 72, but a low end of 120 stops at
  // 127.
  if (hi < lo + 12) hi = std::min(lo + 12, 127);
  // With out-of-catalog values the range may end below its start: the low end wins.
  if (reg > hi) reg = hi;
  if (reg < lo) reg = lo;
  v.range_lo = static_cast<std::uint8_t>(lo);
  v.range_hi = static_cast<std::uint8_t>(hi);
  v.register_note = static_cast<std::uint8_t>(reg);
  v.lead = harlune_param(params, "lead") > 0.5 ? 1 : 0;
  return v;
}

// Entries come out as main 0 to 6, rich 7 to 13, colour 14 to 18 and rich colour 19 to 23. The
// order must hold, because a slot number is the entry count when adding and rich rows find their
// plain partners by position.
KeyMap build_key_map(const ParamMap& params, const HarluneState& state) {
  KeyMap map;
  map.set = state.set ? find_chord_set(*state.set) : nullptr;
  // A missing or unmatched name falls back to the first set, so the library must not be empty.
  if (!map.set) map.set = &chord_sets().front();
  map.key = harlune_key_from_params(params, state);
  SetChords rows = resolve_set_chords(*map.set, map.key);
  for (std::size_t i = 0; i < state.custom.size() && i < 12; ++i) {
    if (!state.custom[i]) continue;
    auto parsed = parse_chord_text(*state.custom[i], map.key);
    if (parsed.index() != 0) continue;
    Chord& custom = std::get<0>(parsed);
    if (i < 7) {
      // Built before the next line moves the custom chord away.
      rows.rich[i] = add_tensions(custom, map.key, 1);
      rows.main[i] = std::move(custom);
    } else {
      rows.colour[i - 7] = std::move(custom);
    }
  }
  const int complexity = rounded(harlune_param(params, "complexity"), 0, 4);
  map.voicing = voicing_settings(params, *map.set);
  const std::uint8_t S = map.voicing.style, R = rich_style(S);
  auto add = [&](Chord chord, std::string_view label, std::size_t number, std::uint8_t style) {
    KeyMapEntry e;
    e.chord = std::move(chord);
    e.label = label;
    e.slot = static_cast<std::uint8_t>(map.entries.size());
    e.number = static_cast<std::uint8_t>(number);
    e.style = style;
    map.entries.push_back(std::move(e));
  };
  for (std::size_t i = 0; i < rows.main.size(); ++i) add(apply_complexity(rows.main[i], map.key, complexity), "main", i + 1, S);
  for (std::size_t i = 0; i < rows.rich.size(); ++i) {
    Chord c = apply_complexity(rows.rich[i], map.key, complexity);
    // Compared after complexity, which can erase the difference: C and Cmaj9 both end as C E G at
    // level 0, and a close style then plays the rich slot open.
    const bool same = i < rows.main.size() && pitch_class_set(c) == pitch_class_set(map.entries[i].chord);
    add(std::move(c), "rich", i + 1, same ? R : S);
  }
  const std::size_t colour_at = map.entries.size();
  for (std::size_t i = 0; i < rows.colour.size(); ++i)
    add(apply_complexity(rows.colour[i], map.key, complexity), "colour", i + 1, S);
  for (std::size_t i = 0; i < rows.colour.size(); ++i) {
    // Tensions go on first, so a low complexity can take them off again.
    Chord c = apply_complexity(add_tensions(rows.colour[i], map.key, 1), map.key, complexity);
    const bool same = pitch_class_set(c) == pitch_class_set(map.entries[colour_at + i].chord);
    add(std::move(c), "rich colour", i + 1, same ? R : S);
  }
  return map;
}

ChordMap ChordMap::from_params(const ParamMap& params, const HarluneState& state) {
  const KeyMap map = build_key_map(params, state);
  ChordMap m;
  for (const KeyMapEntry& e : map.entries) {
    if (m.count == 24) break;
    m.slots[m.count] = chord_tones(e.chord);
    m.styles[m.count] = e.style;
    ++m.count;
  }
  m.scale_bits = scale_mask(map.key);
  m.tonic = tonic_pitch_class(map.key);
  m.voicing = map.voicing;
  m.arp_rate = std::clamp(harlune_param(params, "arp_rate"), 0.0625, 2.0);
  m.arp_gate = std::clamp(harlune_param(params, "arp_gate"), 0.05, 1.0);
  // The value picks a row of RHYTHMS, so this bound must follow that table's 20 rows.
  m.arp_pattern = static_cast<std::uint64_t>(rounded(harlune_param(params, "arp_pattern"), 0, 19));
  m.accent = static_cast<float>(std::clamp(harlune_param(params, "accent"), 0.0, 1.0));
  m.strum_ms = static_cast<float>(std::clamp(harlune_param(params, "strum_ms"), 0.0, 250.0));
  m.humanize_ms = static_cast<float>(std::clamp(harlune_param(params, "humanize_ms"), 0.0, 30.0));
  m.humanize_vel = static_cast<float>(std::clamp(harlune_param(params, "humanize_vel"), 0.0, 1.0));
  m.pads = harlune_param(params, "layout") > 0.5;
  m.scale_lock = harlune_param(params, "mode") > 0.5;
  m.latch = harlune_param(params, "latch") > 0.5;
  m.base_note = static_cast<std::uint8_t>(rounded(harlune_param(params, "base_note"), 0, 104));
  m.outside = static_cast<std::uint8_t>(rounded(harlune_param(params, "outside"), 0, 2));
  m.velocity = static_cast<std::uint8_t>(rounded(harlune_param(params, "velocity"), 0, 127));
  m.strum_dir = static_cast<std::uint8_t>(rounded(harlune_param(params, "strum_dir"), 0, 2));
  m.arp = static_cast<std::uint8_t>(rounded(harlune_param(params, "arp"), 0, 6));
  m.arp_octaves = static_cast<std::uint8_t>(rounded(harlune_param(params, "arp_octaves"), 1, 4));
  return m;
}

}  // namespace hm
