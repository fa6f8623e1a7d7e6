/*
 * Turns JSON arguments into the device's parameters and state, reports the resulting key layout,
 * and plays chords on a running instance. A set request loads the state from the context, applies
 * the arguments, stores the state and then builds its answer from the updated context, so these
 * steps must stay in that order. An audition request leaves the context unchanged and sends its
 * commands to the instance's queue as one batch. Both read a key argument the same way, and
 * parameter writes are limited to the range in the parameter table.
 */
#include "engine/commands/harlune.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/commands/args.h"
#include "engine/harlune/key_map.h"
#include "engine/harlune/library.h"
#include "engine/harlune/rows.h"
#include "engine/harlune/slot_views.h"
#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace {

// A name's position is the number stored in "voicing", so the order must not change. The first
// entry is special: the answer shows it with the chord set's own voicing.
constexpr std::array<std::string_view, 8> kVoicingNames = {"producer", "close", "open", "spread",
                                                           "drop2",    "drop3", "shell", "quartal"};
// The position is the stored "arp" value. "off" has to stay at 0 and "up" at 1, because false and
// true are stored as these numbers.
constexpr std::array<std::string_view, 7> kArpNames = {"off", "up", "down", "updown", "random", "chord", "pattern"};
constexpr std::array<std::string_view, 3> kStrumNames = {"up", "down", "alternate"};

// Changes only A to Z, so the bytes of UTF-8 characters outside ASCII pass through untouched.
std::string lower_ascii(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string joined(auto names) {
  std::string s;
  for (std::string_view n : names) s += (s.empty() ? "" : ", ") + std::string(n);
  return s;
}

// Pass only names that the table has: 0 is both the first row and the result for a name that is
// not found.
std::size_t row_of(std::string_view name) {
  for (std::size_t i = 0; i < harlune_info.params.size(); ++i)
    if (harlune_info.params[i].name == name) return i;
  return 0;
}

void set_named(ParamMap& params, std::string_view name, double value) { set_harlune_param(params, row_of(name), value); }

// The `key` argument as a key: none unless it is a text with something in it.
std::variant<std::optional<Key>, std::string> key_arg(const Json& args) {
  if (!args.is_object() || !args.contains("key") || !args["key"].is_string()) return std::optional<Key>{};
  const std::string text = args["key"].get<std::string>();
  const std::string_view t = trim_unicode(text);
  if (t.empty()) return std::optional<Key>{};
  auto key = parse_key(t);
  // A text that can't be read as a key is an error, unlike a missing or blank one, which counts as
  // not given.
  if (key.index() != 0) return std::get<1>(key);
  return std::optional<Key>(std::get<0>(key));
}

// A decimal reading of a text; a non-finite one ("nan", "inf") counts as none.
std::optional<double> finite_number(std::string_view text) {
  auto v = parse_number(text);
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

Json number_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

// Gives the stored value as it is, neither rounded nor limited, or the table's default when the
// parameter is absent.
double raw_param(const ParamMap& params, std::string_view name) {
  if (auto it = params.find(name); it != params.end()) return it->second;
  return harlune_info.params[row_of(name)].default_value;
}

// Limits before the cast, since converting a double that doesn't fit an int is undefined. With the
// range 0 to 7, 2.6 gives 3 and 9 gives 7; NaN and infinity give the lower bound.
int rounded(double v, int lo, int hi) {
  return std::isfinite(v) ? static_cast<int>(std::clamp(std::round(v), double(lo), double(hi))) : lo;
}

std::vector<std::string> chord_spelled_names(const Chord& chord) {
  const std::vector<SpelledNote> tones = spell_chord_tones(chord);
  std::vector<std::string> out;
  if (chord.has_bass) {
    const SpelledNote bass{chord.bass_letter, chord.bass_accidental};
    // A bass that is already a chord tone is not named twice: C/E stays C, E, G, while C/D becomes
    // D, C, E, G.
    if (std::find(tones.begin(), tones.end(), bass) == tones.end()) out.push_back(spell_note_name(bass.letter, bass.accidental));
  }
  for (const SpelledNote& n : tones) out.push_back(spell_note_name(n.letter, n.accidental));
  return out;
}

}  // namespace

// A value out of range is limited, not refused. The row must be a valid index, as it is used
// without a check.
void set_harlune_param(ParamMap& params, std::size_t row, double value) {
  const ParamSpec& spec = harlune_info.params[row];
  params.insert_or_assign(std::string(spec.name), std::clamp(value, spec.min, spec.max));
}

// Spaces and dashes are dropped for the second comparison, so "Drop 2" and "drop-2" both become
// "drop2" and give 4. The result is the value to store in "voicing".
std::optional<int> parse_voicing_name(std::string_view text) {
  const std::string_view t = trim_unicode(text);
  std::string squeezed;
  for (char c : lower_ascii(t))
    if (c != ' ' && c != '-') squeezed += c;
  for (std::size_t i = 0; i < kVoicingNames.size(); ++i)
    if (equals_ignoring_ascii_case(t, kVoicingNames[i]) || squeezed == kVoicingNames[i]) return static_cast<int>(i);
  return std::nullopt;
}

// Only dashes are dropped here: "up-down" is read as "updown", but "up down" with a space is not
// recognised.
std::optional<int> parse_arp_name(std::string_view text) {
  const std::string_view t = trim_unicode(text);
  std::string no_dash;
  for (char c : t)
    if (c != '-') no_dash += c;
  for (std::size_t i = 0; i < kArpNames.size(); ++i)
    if (equals_ignoring_ascii_case(t, kArpNames[i]) || equals_ignoring_ascii_case(no_dash, kArpNames[i]))
      return static_cast<int>(i);
  return std::nullopt;
}

// Gives a length in beats, a quarter note being one beat. A plain positive number is taken as
// beats already; otherwise a fraction is expected, with an optional suffix for triplet or dotted.
std::variant<double, std::string> parse_note_value(std::string_view text) {
  const std::string_view t = trim_unicode(text);
  // Zero and negative numbers are not accepted here and end in an error further down.
  if (auto v = finite_number(t); v && *v > 0.0) return *v;
  std::string_view rest = t;
  double factor = 1.0;
  if (!rest.empty()) {
    const char last = rest.back();
    // One suffix letter is taken off before the fraction is read: T makes a triplet at two thirds
    // of the length, a dot or D a dotted note at one and a half.
    if (last == 'T' || last == 't') factor = 2.0 / 3.0, rest.remove_suffix(1);
    else if (last == '.' || last == 'D' || last == 'd') factor = 1.5, rest.remove_suffix(1);
  }
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return "bad grid '" + echoed_text(t) + "' \xE2\x80\x94 use e.g. 1/16, 1/8T";
  const auto n = finite_number(rest.substr(0, slash)), d = finite_number(rest.substr(slash + 1));
  if (!n || !d || *n <= 0.0 || *d <= 0.0) return std::string("bad grid");
  // 1/16 is 1 * 4 / 16 = 0.25 beats, 1/8T is 2/3 * 0.5 = 0.333 and 1/8. is 1.5 * 0.5 = 0.75.
  return factor * *n * 4.0 / *d;
}

// The order of the steps decides which argument wins: a set brings its key and scale, the key
// argument may replace them, and the scale argument comes after both. Custom chords are last
// because they are read in the final key. Absent arguments leave their parameters as they are, and
// the first bad one ends the work with its error text.
std::optional<std::string> harlune_apply_set_args(const Json& args, ParamMap& params, HarluneState& state) {
  if (!args.is_object()) return std::nullopt;
  auto get = [&](std::string_view key) -> const Json* {
    auto it = args.find(std::string(key));
    return it == args.end() ? nullptr : &*it;
  };
  // The argument and the parameter share one name here. A value that is no number is passed over
  // without an error.
  auto number = [&](std::string_view key) {
    if (const Json* v = get(key); v && v->is_number()) set_named(params, key, v->get<double>());
  };
  auto flag = [&](std::string_view key) {
    if (const Json* v = get(key); v && v->is_boolean()) set_named(params, key, v->get<bool>() ? 1.0 : 0.0);
  };
  if (const Json* v = get("set"); v && v->is_string()) {
    const std::string text = v->get<std::string>();
    const ChordSet* set = find_chord_set(text);
    if (!set) {
      std::vector<std::string_view> names;
      for (const ChordSet& s : chord_sets()) names.push_back(s.name);
      return "no set '" + echoed_text(text) + "'. Sets: " + joined(names);
    }
    // Choosing a set drops the custom chords held so far; a "custom" argument in the same request
    // can still fill them again below.
    state.set = harlune_slug(set->name);
    state.custom.clear();
    // Tests for presence only, so even a blank key argument keeps the set's key from replacing the
    // current one.
    if (!args.contains("key")) {
      set_named(params, "key", tonic_pitch_class(set->key));
      // The spelled tonic is kept beside the pitch class, because the number alone can't tell F#
      // from Gb: both are 6.
      state.tonic = spell_note_name(set->key.tonic_letter, set->key.tonic_accidental);
    }
    set_named(params, "scale", static_cast<double>(set->key.scale));
  }
  {
    auto key = key_arg(args);
    if (key.index() == 1) return std::get<1>(key);
    if (const auto& k = std::get<0>(key)) {
      set_named(params, "key", tonic_pitch_class(*k));
      state.tonic = spell_note_name(k->tonic_letter, k->tonic_accidental);
      const std::string_view t = trim_unicode(args["key"].get_ref<const std::string&>());
      // A bare note such as "F#" changes the tonic and keeps the scale, while "F# minor" has text
      // after the note and sets both. The dereference relies on key_arg having accepted this same
      // text as a key.
      if (parse_note_prefix(t)->len < t.size()) set_named(params, "scale", static_cast<double>(k->scale));
    }
  }
  // Read after the key, so a scale given by itself overrides one named in the key text.
  if (const Json* v = get("scale"); v && v->is_string()) {
    const auto scale = parse_scale_name(v->get<std::string>());
    if (!scale) return "unknown scale '" + echoed_text(v->get<std::string>()) + "'";
    set_named(params, "scale", static_cast<double>(*scale));
  }
  if (const Json* v = get("voicing"); v && v->is_string()) {
    const auto voicing = parse_voicing_name(v->get<std::string>());
    if (!voicing) return "voicing is one of " + joined(kVoicingNames);
    set_named(params, "voicing", *voicing);
  }
  number("voices");
  number("bass");
  // Words become the chord degree wanted on top, and 0 leaves it free. Numbers go straight to the
  // range limit without being matched to a listed degree, and a value that is neither text nor
  // number, such as null, resets to 0.
  if (const Json* v = get("top")) {
    double top = 0;
    if (v->is_number()) {
      top = v->get<double>();
    } else if (v->is_string()) {
      const std::string t = lower_ascii(trim_unicode(v->get<std::string>()));
      if (t.empty() || t == "any" || t == "auto") top = 0;
      else if (t == "root" || t == "1") top = 1;
      else if (t == "3" || t == "3rd" || t == "third") top = 3;
      else if (t == "5" || t == "5th" || t == "fifth") top = 5;
      else if (t == "7" || t == "7th" || t == "seventh") top = 7;
      else if (t == "9" || t == "9th" || t == "ninth" || t == "tension") top = 9;
      else return std::string("top is any, root, 3, 5, 7 or 9");
    }
    set_named(params, "top", top);
  }
  // Takes a note number, a number as text or a word, so "mid" and "64" store the same value. "set"
  // and "auto" store 0, as does a value that is neither text nor number.
  if (const Json* v = get("register")) {
    double reg = 0;
    if (v->is_number()) {
      reg = v->get<double>();
    } else if (v->is_string()) {
      const std::string t = lower_ascii(trim_unicode(v->get<std::string>()));
      if (t == "low") reg = 55;
      else if (t == "mid" || t == "middle") reg = 64;
      else if (t == "high") reg = 74;
      else if (t == "set" || t == "auto") reg = 0;
      else if (auto n = finite_number(t)) reg = *n;  // "nan" would pass a clamp: it fails here
      else return std::string("register is a MIDI note or low / mid / high");
    }
    set_named(params, "register", reg);
  }
  number("complexity");
  flag("lead");
  for (std::string_view key : {"strum_ms", "velocity", "accent", "humanize_ms", "humanize_vel", "arp_octaves", "arp_gate", "base_note"})
    number(key);
  // The argument is called "strum" but the parameter "strum_dir", so it can't go through the
  // number helper. The text is compared without trimming.
  if (const Json* v = get("strum"); v && v->is_string()) {
    const std::string& t = v->get_ref<const std::string&>();
    std::optional<int> dir;
    for (std::size_t i = 0; i < kStrumNames.size(); ++i)
      if (equals_ignoring_ascii_case(t, kStrumNames[i])) dir = static_cast<int>(i);
    if (!dir) return std::string("strum is up, down or alternate");
    set_named(params, "strum_dir", *dir);
  }
  flag("latch");
  if (const Json* v = get("arp")) {
    double arp = 0;
    // True turns the arpeggio on as 1, which is "up" in the name table.
    if (v->is_boolean()) arp = v->get<bool>() ? 1 : 0;
    else if (v->is_number()) arp = v->get<double>();
    else if (v->is_string()) {
      const auto a = parse_arp_name(v->get<std::string>());
      if (!a) return std::string("arp is off, up, down, updown, random, chord or pattern");
      arp = *a;
    }
    set_named(params, "arp", arp);
  }
  // Both forms end as beats: 0.25, "0.25" and "1/16" store the same rate. Unlike most arguments
  // here, a value of another type is an error.
  if (const Json* v = get("arp_rate")) {
    constexpr std::string_view kError = "arp_rate is beats or a note value like 1/16";
    double rate;
    if (v->is_number()) {
      rate = v->get<double>();
    } else if (v->is_string()) {
      const std::string t = lower_ascii(trim_unicode(v->get<std::string>()));
      if (auto n = finite_number(t)) {
        rate = *n;
      } else {
        auto beats = parse_note_value(t);
        // The reader's own message speaks of a grid, so it is replaced by one that names this
        // argument.
        if (beats.index() != 0) return std::string(kError);
        rate = std::get<0>(beats);
      }
    } else {
      return std::string(kError);
    }
    set_named(params, "arp_rate", rate);
  }
  if (const Json* v = get("arp_pattern"); v && v->is_string()) {
    const Rhythm* r = find_rhythm(v->get<std::string>());
    if (!r) {
      std::vector<std::string_view> names;
      for (const Rhythm& row : RHYTHMS) names.push_back(row.name);
      return "arp_pattern is one of " + joined(names);
    }
    set_named(params, "arp_pattern", static_cast<double>(rhythm_index(*r)));
  }
  // Any text other than "pads" selects the keys layout, with no error.
  if (const Json* v = get("layout"); v && v->is_string())
    set_named(params, "layout", equals_ignoring_ascii_case(v->get<std::string>(), "pads") ? 1 : 0);
  if (const Json* v = get("outside"); v && v->is_string()) {
    std::string t = lower_ascii(trim_unicode(v->get<std::string>()));
    // Spaces and dashes become underscores, so "Scale Lock", "scale-lock" and "scale_lock" all
    // give 2.
    for (char& c : t)
      if (c == ' ' || c == '-') c = '_';
    double outside;
    if (t == "off" || t == "ignore" || t == "chords_only") outside = 0;
    else if (t == "pass" || t == "through" || t == "pass_through") outside = 1;
    else if (t == "snap" || t == "lock" || t == "scale_lock") outside = 2;
    else return std::string("outside is chords_only, pass or scale_lock");
    set_named(params, "outside", outside);
  }
  if (const Json* v = get("mode"); v && v->is_string()) {
    const std::string t = lower_ascii(v->get<std::string>());
    // Looks for a part of the text, so "scale_lock", "Scale" and "key lock" all give 1 and any
    // other text gives 0.
    set_named(params, "mode", t.find("scale") != std::string::npos || t.find("lock") != std::string::npos ? 1 : 0);
  }
  // Must come after the set, key and scale steps, since the key built here takes in what they
  // wrote.
  if (const Json* v = get("custom"); v && v->is_array()) {
    const Key key = harlune_key_from_params(params, state);
    std::vector<std::optional<std::string>> custom(12);
    // There are twelve places and later entries are ignored. One that is blank or no text leaves
    // its place empty without moving the others.
    for (std::size_t i = 0; i < v->size() && i < 12; ++i) {
      const Json& e = (*v)[i];
      if (!e.is_string()) continue;
      const std::string_view t = trim_unicode(e.get_ref<const std::string&>());
      if (t.empty()) continue;
      auto chord = parse_chord_text(t, key);
      if (chord.index() != 0) return std::get<1>(chord);
      // Stored relative to the key, not under its own name: G in C major is kept as the fifth
      // degree.
      custom[i] = roman_numeral_text(std::get<0>(chord), key);
    }
    // Replaced only once every entry has been read, so a bad chord returns before this list is
    // touched.
    state.custom = std::move(custom);
  }
  return std::nullopt;
}

// Rebuilds the key map from the parameters and the state, so the answer shows what is in force and
// not what was asked for. A state that is absent or doesn't parse counts as a default one.
Json harlune_set_answer(const CommandContext& ctx) {
  HarluneState state;
  if (ctx.state)
    if (auto parsed = HarluneState::from_json(*ctx.state); parsed.index() == 0) state = std::move(std::get<0>(parsed));
  const ParamMap& p = ctx.params;
  const KeyMap map = build_key_map(p, state);
  // The limit of 255 makes the later cast to one byte lossless.
  const int base = rounded(raw_param(p, "base_note"), 0, 255);
  const bool pads = raw_param(p, "layout") > 0.5;
  // The loop below reads views[i] for entries[i], so both lists must have the same length and
  // order.
  const std::vector<SlotView> views = key_map_slot_views(map.entries, map.key, map.voicing, static_cast<std::uint8_t>(base), pads);

  Json keys = Json::array();
  for (std::size_t i = 0; i < map.entries.size(); ++i) {
    const KeyMapEntry& e = map.entries[i];
    const SlotView& v = views[i];
    Json slot = Json::object();
    slot["chord"] = v.symbol;
    slot["function"] = v.relation;
    slot["key"] = fixed_note_name(v.trigger_note);
    slot["kind"] = std::string(v.class_label);
    slot["note"] = v.trigger_note;
    slot["number"] = e.number;
    slot["plays"] = Json{{"midi", v.notes}, {"names", v.note_names}};
    slot["role"] = std::string(e.label);
    slot["roman"] = v.numeral;
    slot["slot"] = e.slot;
    slot["spelled"] = chord_spelled_names(e.chord);
    keys.push_back(std::move(slot));
  }
  const VoicingSettings& s = map.voicing;
  // The upper limit is the last index of the voicing names. At 0 the style text is built from the
  // set's voicing, for its name and description.
  const int voicing = rounded(raw_param(p, "voicing"), 0, 7);
  const std::string style = voicing == 0 ? "producer (" + std::string(map.set->voicing->name) + ": " +
                                               std::string(map.set->voicing->description) + ")"
                                         : std::string(kVoicingNames[voicing]);
  Json voicing_json = {{"bass", s.bass},
                       {"complexity", number_or_null(raw_param(p, "complexity"))},
                       {"range", Json::array({s.range_lo, s.range_hi})},
                       {"register", s.register_note},
                       {"style", style},
                       {"top", s.top},
                       {"voice_leading", s.lead != 0},
                       {"voices", s.voices}};
  // A velocity of 0 or less is reported as "as played".
  const double velocity = raw_param(p, "velocity");
  // The limits 6 and 2 are the last indexes of the arpeggio and strum names, and must grow with
  // those tables.
  Json playing = {{"arp", std::string(kArpNames[rounded(raw_param(p, "arp"), 0, 6)])},
                  {"arp_octaves", number_or_null(raw_param(p, "arp_octaves"))},
                  {"arp_rate_beats", number_or_null(raw_param(p, "arp_rate"))},
                  {"humanize_ms", number_or_null(raw_param(p, "humanize_ms"))},
                  {"latch", raw_param(p, "latch") > 0.5},
                  {"strum", std::string(kStrumNames[rounded(raw_param(p, "strum_dir"), 0, 2)])},
                  {"strum_ms", number_or_null(raw_param(p, "strum_ms"))},
                  {"velocity", velocity > 0 ? number_or_null(velocity) : Json("as played")}};
  // Indexed by the "outside" parameter, so the order has to match the numbers stored when that
  // argument is read: ignore 0, pass 1, snap 2.
  static constexpr std::string_view kOutside[] = {"chords only (ignored)", "passed through", "snapped into the key"};
  Json answer = Json::object();
  answer["about"] = map.set->about;
  answer["bypass"] = ctx.flags[kBypassFlag];
  answer["genre"] = map.set->genre;
  answer["key"] = key_label(map.key);
  answer["keys"] = std::move(keys);
  answer["layout"] = raw_param(p, "layout") > 0.5
                         ? "pads: 16 pads from C1 (36): main 1-7, colour 1-5, rich 1-4"
                         : "keys: white keys of the first octave = the 7 chords, next octave = richer versions, black keys = colour chords";
  answer["mode"] = raw_param(p, "mode") > 0.5 ? "scale_lock (melody kept in key, no chords)" : "chords";
  answer["moods"] = map.set->moods;
  answer["outside"] = std::string(kOutside[rounded(raw_param(p, "outside"), 0, 2)]);
  answer["playing"] = std::move(playing);
  answer["plugin"] = ctx.track;
  answer["set"] = map.set->name;
  answer["set_key"] = key_label(map.set->key);
  // Pads always cover the 16 notes 36 to 51. Keys cover two octaves from the base note, so a base
  // of 48 gives 48 to 71.
  answer["trigger_range"] = pads ? Json::array({36, 51}) : Json::array({base, base + 23});
  answer["voicing"] = std::move(voicing_json);
  return answer;
}

CommandResult harlune_set_command(std::string_view name, const Json& args, CommandContext& ctx) {
  if (ctx.device != "harlune" || name != "harlune_set") return CommandResult::not_handled();
  // Refused before anything is applied, so the parameters and the state stay as they were. Only a
  // true value counts.
  if (args.is_object() && args.contains("match_song_key") && args["match_song_key"].is_boolean() &&
      args["match_song_key"].get<bool>())
    return CommandResult::error("matching the song's key happens in Quorvane, the free DAW");
  HarluneState state;
  if (ctx.state)
    if (auto parsed = HarluneState::from_json(*ctx.state); parsed.index() == 0) state = std::move(std::get<0>(parsed));
  if (auto error = harlune_apply_set_args(args, ctx.params, state)) return CommandResult::error(std::move(*error));
  // The state must be stored before the answer is built, because harlune_set_answer reads it back
  // from the context.
  ctx.state = HarluneState::to_json(state);
  return CommandResult::value(harlune_set_answer(ctx));
}

// Carries out one action per request, the first found of stop, slot, chord, progression and
// chords; the others are ignored.
CommandResult harlune_audition_command(HarluneInstance& instance, const CommandContext& ctx, const Json& args) {
  if (!args.is_object()) return CommandResult::error(std::string(kArgsNotObject));
  const bool object = !args.empty();
  auto get = [&](std::string_view key) -> const Json* {
    if (!object) return nullptr;
    auto it = args.find(std::string(key));
    return it == args.end() ? nullptr : &*it;
  };
  int velocity = 100;
  // Kept to at least 1, because a MIDI note-on with velocity 0 means note-off. The cast drops the
  // fraction, so 99.9 plays as 99.
  if (const Json* v = get("velocity"); v && v->is_number())
    velocity = static_cast<int>(std::clamp(v->get<double>(), 1.0, 127.0));
  auto velocity_byte = static_cast<std::uint8_t>(velocity);
  // Everything a request plays goes in at once or not at all: a short ring would otherwise
  // drop its start or stop and leave the device silent while the answer says it plays.
  auto push_all = [&](std::span<const UiCommand> records, Json answer) {
    if (!push_commands(instance, records)) return CommandResult::error("Harlune's command queue is full");
    return CommandResult::value(std::move(answer));
  };
  if (const Json* v = get("stop"); v && v->is_boolean() && v->get<bool>()) {
    const UiCommand stop = UiCommand::stop_queue();
    return push_all(std::span(&stop, 1), Json{{"stopped", true}});
  }
  bool on = true;
  if (const Json* v = get("on"); v && v->is_boolean()) on = v->get<bool>();
  // Handled before the key is read, so a bad key argument can't fail a slot request. The number is
  // rounded and limited to the 24 slots 0 to 23, so 30 triggers slot 23.
  if (const Json* v = get("slot"); v && v->is_number()) {
    const auto slot = static_cast<std::uint8_t>(std::clamp(std::round(v->get<double>()), 0.0, 23.0));
    const UiCommand c = UiCommand::trigger_slot(slot, velocity_byte, on);
    return push_all(std::span(&c, 1), Json{{"on", on}, {"slot", slot}});
  }
  Key key;
  {
    // A key in the request is used for this request alone. Without one, the device's current key
    // applies, so chord texts are read in the key that is set.
    auto k = key_arg(object ? args : Json::object());
    if (k.index() == 1) return CommandResult::error(std::get<1>(k));
    if (const auto& given = std::get<0>(k)) {
      key = *given;
    } else {
      HarluneState state;
      if (ctx.state)
        if (auto parsed = HarluneState::from_json(*ctx.state); parsed.index() == 0) state = std::move(std::get<0>(parsed));
      key = harlune_key_from_params(ctx.params, state);
    }
  }
  if (const Json* v = get("chord"); v && v->is_string()) {
    auto chord = parse_chord_text(v->get_ref<const std::string&>(), key);
    if (chord.index() != 0) return CommandResult::error(std::get<1>(chord));
    const UiCommand c = UiCommand::audition(velocity_byte, chord_tones(std::get<0>(chord)), on);
    return push_all(std::span(&c, 1), Json{{"chord", chord_symbol_text(std::get<0>(chord))}, {"on", on}});
  }
  std::vector<std::pair<Chord, double>> list;
  bool have_list = false;
  if (const Json* v = get("progression"); v && v->is_string()) {
    const Progression* p = find_progression(v->get_ref<const std::string&>());
    if (!p) return CommandResult::error("no progression '" + echoed_text(v->get<std::string>()) + "'");
    // The progression's scale is combined with the key chosen above before its chords are worked
    // out.
    list = resolve_progression(*p, key_with_scale(p->key.scale, key));
    have_list = true;
  } else if (const Json* v = get("chords"); v && v->is_array()) {
    for (const Json& e : *v) {
      if (!e.is_string()) continue;
      auto chord = parse_chord_text(e.get_ref<const std::string&>(), key);
      if (chord.index() != 0) return CommandResult::error(std::get<1>(chord));
      // A listed chord has no length of its own and gets 4 beats.
      list.emplace_back(std::move(std::get<0>(chord)), 4.0);
    }
    have_list = true;
  }
  if (!have_list) return CommandResult::error("give slot, chord, progression or chords");
  // The order is stop, chords, start, so the old queue is stopped before the new chords go in and
  // starts only once they are there. With at most 32 chords queued, the batch is never longer than
  // 34 records.
  std::vector<UiCommand> records{UiCommand::stop_queue()};
  double beats = 0;
  Json playing = Json::array();
  for (std::size_t i = 0; i < list.size(); ++i) {
    playing.push_back(chord_symbol_text(list[i].first));
    if (i >= 32) continue;
    // Each chord starts where the one before it ends and sounds 0.05 beats less than its length,
    // but at least 0.1. Two chords of 4 beats start at 0 and 4, sound for 3.95 each and make 8
    // beats in total.
    const double length = list[i].second;
    records.push_back(UiCommand::queue_chord(velocity_byte, static_cast<float>(beats),
                                             static_cast<float>(std::max(length - 0.05, 0.1)), chord_tones(list[i].first)));
    beats += length;
  }
  records.push_back(UiCommand::start_queue());
  return push_all(records, Json{{"beats", number_or_null(beats)}, {"playing", std::move(playing)}});
}

}  // namespace hm
