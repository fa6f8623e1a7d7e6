#include "engine/harlune/theory.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace {

constexpr std::string_view kSharpSign = "\xE2\x99\xAF";
constexpr std::string_view kFlatSign = "\xE2\x99\xAD";

int mod12(long long v) { return static_cast<int>(((v % 12) + 12) % 12); }

bool whole_int32(std::string_view text, long long& out) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  std::int32_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size()) return false;
  out = v;
  return true;
}

}  // namespace

std::uint8_t spelled_pitch_class(std::uint8_t letter, int accidental) {
  return static_cast<std::uint8_t>(mod12(NATURALS[letter % 7] + accidental));
}

int signed_accidental(int semitones) {
  const int m = mod12(semitones);
  return m >= 7 ? m - 12 : m;
}

bool scale_has_interval(std::size_t scale, int semitones) {
  for (std::uint8_t i : SCALES[scale].steps())
    if (i == semitones) return true;
  return false;
}

bool scale_is_minor_type(std::size_t scale) { return scale_has_interval(scale, 3) && !scale_has_interval(scale, 4); }

std::optional<NotePrefix> parse_note_prefix(std::string_view text) {
  if (text.empty()) return std::nullopt;
  char c = text[0];
  if (c >= 'a' && c <= 'g') c = static_cast<char>(c - 'a' + 'A');
  if (c < 'A' || c > 'G') return std::nullopt;
  NotePrefix p;
  p.letter = static_cast<std::uint8_t>(c == 'A' || c == 'B' ? c - 'A' + 5 : c - 'C');
  p.len = 1;
  int sum = 0;
  while (p.len < text.size()) {
    std::string_view rest = text.substr(p.len);
    int step = 0;
    std::size_t bytes = 0;
    if (rest[0] == '#') step = 1, bytes = 1;
    else if (rest[0] == 'b') step = -1, bytes = 1;
    else if (rest.starts_with(kSharpSign)) step = 1, bytes = 3;
    else if (rest.starts_with(kFlatSign)) step = -1, bytes = 3;
    else break;
    sum += step;
    p.len += bytes;
    if (sum > 1 || sum < -1) break;
  }
  p.accidental = static_cast<std::int8_t>(sum);
  return p;
}

std::optional<std::uint8_t> note_name_to_pitch_class(std::string_view text) {
  const std::string_view name = trim_unicode(text);
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  struct Name {
    std::string_view text;
    std::uint8_t pitch_class;
  };
  // Upper-cased, so "Bb" and "BB" both read as B flat.
  static constexpr Name kNames[] = {
      {"C", 0},  {"D", 2},  {"E", 4},  {"F", 5},  {"G", 7},  {"A", 9},  {"B", 11},
      {"C#", 1}, {"D#", 3}, {"F#", 6}, {"G#", 8}, {"A#", 10},
      {"DB", 1}, {"EB", 3}, {"GB", 6}, {"AB", 8}, {"BB", 10},
  };
  if (name.empty() || name.size() > 2) return std::nullopt;
  for (const Name& n : kNames) {
    if (n.text.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size(); ++i) same = same && upper(name[i]) == n.text[i];
    if (same) return n.pitch_class;
  }
  return std::nullopt;
}

std::optional<float> parse_midi_note(std::string_view text) {
  const std::string_view t = trim_unicode(text);
  if (const auto v = parse_number(t)) return static_cast<float>(*v);
  std::size_t at = t.size();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '-' || (t[i] >= '0' && t[i] <= '9')) {
      at = i;
      break;
    }
  }
  if (at == t.size()) return std::nullopt;
  const auto pc = note_name_to_pitch_class(t.substr(0, at));
  long long octave = 0;
  if (!pc || !whole_int32(t.substr(at), octave)) return std::nullopt;
  // Wider than the octave itself, so that the largest octaves do not overflow.
  return static_cast<float>(static_cast<long long>(*pc) + 12 * (octave + 1));
}

std::optional<std::size_t> parse_scale_name(std::string_view text) {
  std::string s = to_lower_unicode(trim_unicode(text));
  for (char& c : s)
    if (c == '_') c = ' ';
  struct Name {
    std::string_view text;
    std::size_t scale;
  };
  static constexpr Name kNames[] = {
      {"", 0},           {"m", 1},           {"maj", 0},          {"min", 1},
      {"major", 0},      {"minor", 1},       {"blues", 10},       {"ionian", 0},
      {"dorian", 4},     {"lydian", 6},      {"aeolian", 1},      {"melodic", 3},
      {"locrian", 11},   {"harmonic", 2},    {"phrygian", 5},     {"pentatonic", 8},
      {"major pent", 8}, {"minor pent", 9},  {"mixolydian", 7},   {"natural minor", 1},
      {"melodic minor", 3}, {"harmonic minor", 2}, {"major pentatonic", 8}, {"minor pentatonic", 9},
  };
  for (const Name& n : kNames)
    if (n.text == s) return n.scale;
  return std::nullopt;
}

Parsed<Key> parse_key(std::string_view text) {
  const std::string_view t = trim_unicode(text);
  const auto tonic = parse_note_prefix(t);
  if (!tonic) return "'" + echoed_text(t) + "' is not a key (try \"A minor\", \"F# dorian\", \"Eb\")";
  const std::string_view rest = trim_unicode(t.substr(tonic->len));
  Key key{0, tonic->letter, tonic->accidental};
  if (rest.empty()) return key;
  if (rest == "m" || rest == "-" || rest == "min") {
    key.scale = 1;
    return key;
  }
  const auto scale = parse_scale_name(rest);
  if (!scale) {
    std::string names;
    for (const ScaleDef& s : SCALES) names += (names.empty() ? "" : ", ") + std::string(s.name);
    return "unknown scale '" + echoed_text(rest) + "'. Scales: " + names;
  }
  key.scale = *scale;
  return key;
}

std::string spell_note_name(std::uint8_t letter, int accidental) {
  std::string s(1, LETTERS[letter % 7]);
  if (accidental > 0) s.append(static_cast<std::size_t>(accidental), '#');
  if (accidental < 0) s.append(static_cast<std::size_t>(-accidental), 'b');
  return s;
}

std::string note_with_octave(int note, std::uint8_t letter, int accidental) {
  const int above = note - accidental - NATURALS[letter % 7];
  const int octave = (above >= 0 ? above / 12 : -((-above + 11) / 12)) - 1;
  return spell_note_name(letter, accidental) + std::to_string(octave);
}

std::string fixed_note_name(int note) {
  static constexpr std::string_view kNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
  const int n = std::max(note, 0);
  return std::string(kNames[n % 12]) + std::to_string(n / 12 - 1);
}

std::string key_label(const Key& key) {
  return spell_note_name(key.tonic_letter, key.tonic_accidental) + " " + std::string(SCALES[key.scale].name);
}

std::uint8_t tonic_pitch_class(const Key& key) { return spelled_pitch_class(key.tonic_letter, key.tonic_accidental); }

std::uint16_t scale_mask(const Key& key) {
  std::uint16_t mask = 0;
  const int tonic = tonic_pitch_class(key);
  for (std::uint8_t i : SCALES[key.scale].steps()) mask = static_cast<std::uint16_t>(mask | (1u << mod12(tonic + i)));
  return mask;
}

SpelledNote signature_spelling(std::uint8_t pitch_class, std::size_t scale) {
  const int relative_major = scale_has_interval(scale, 3) ? mod12(pitch_class + 3) : pitch_class;
  switch (relative_major) {
    case 1: case 3: case 5: case 6: case 8: case 10:
      return FLAT_NAMES[pitch_class % 12];
    default:
      return SHARP_NAMES[pitch_class % 12];
  }
}

Key key_with_scale(std::size_t new_scale, const Key& key) {
  const bool was_minor = scale_is_minor_type(key.scale);
  const bool now_minor = scale_is_minor_type(new_scale);
  if (was_minor == now_minor) return Key{new_scale, key.tonic_letter, key.tonic_accidental};
  const auto tonic = static_cast<std::uint8_t>(mod12(tonic_pitch_class(key) + (was_minor ? 3 : 9)));
  const SpelledNote n = signature_spelling(tonic, new_scale);
  return Key{new_scale, n.letter, n.accidental};
}

bool key_prefers_flats(const Key& key) {
  if (key.tonic_accidental != 0) return key.tonic_accidental < 0;
  const int t = tonic_pitch_class(key);
  const int rel = scale_has_interval(key.scale, 3) ? mod12(t + 3) : t;
  return rel == 1 || rel == 3 || rel == 5 || rel == 6 || rel == 8 || rel == 10;
}

SpelledNote spell_in_key(std::uint8_t pitch_class, const Key& key) {
  return key_prefers_flats(key) ? FLAT_NAMES[pitch_class % 12] : SHARP_NAMES[pitch_class % 12];
}

}  // namespace hm
