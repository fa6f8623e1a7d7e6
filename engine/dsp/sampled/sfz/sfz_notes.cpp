/*
 * Converts between SFZ note values and MIDI numbers, with C4 as 60 in both directions. Parsing
 * tries a plain number first, then a letter, an optional accidental and an octave; anything else
 * gives nullopt. Parsed values are not limited to the MIDI range, while note_name clamps its input
 * to 0 to 127.
 */
#include "engine/dsp/sampled/sfz/sfz_notes.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"

namespace hm::sfz {
namespace {

constexpr const char* kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};

// An optional sign, then digits only, within 32 bits.
std::optional<std::int32_t> read_int32(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  // from_chars accepts a minus but no plus, so the plus is removed above and a second sign, as in
  // "++5" or "+-5", is refused here.
  if (text.empty() || text.front() == '+' || (plus && text.front() == '-')) return std::nullopt;
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int32_t> parse_sfz_note(std::string_view value) {
  std::string_view text = trim_unicode(value);
  if (text.empty()) return std::nullopt;
  if (auto number = read_int32(text)) return number;

  // The base is the letter's note in octave 0: "C4" is 12 + 48 = 60 and "C-1" is 0.
  int base = 0;
  switch (text.front()) {
    case 'C': case 'c': base = 12; break;
    case 'D': case 'd': base = 14; break;
    case 'E': case 'e': base = 16; break;
    case 'F': case 'f': base = 17; break;
    case 'G': case 'g': base = 19; break;
    case 'A': case 'a': base = 21; break;
    case 'B': case 'b': base = 23; break;
    default: return std::nullopt;
  }
  text.remove_prefix(1);
  int accidental = 0;
  constexpr std::string_view kSharp = "\u266F";
  constexpr std::string_view kFlat = "\u266D";
  if (text.starts_with('#')) {
    accidental = 1;
    text.remove_prefix(1);
  } else if (text.starts_with(kSharp)) {
    accidental = 1;
    text.remove_prefix(kSharp.size());
  } else if (text.starts_with('b')) {
    // Only a "b" after the letter is a flat: "b3" is 23 + 36 = 59, "bb3" is 58.
    accidental = -1;
    text.remove_prefix(1);
  } else if (text.starts_with(kFlat)) {
    accidental = -1;
    text.remove_prefix(kFlat.size());
  }
  const auto octave = read_int32(trim_unicode(text));
  if (!octave) return std::nullopt;
  // Hostile octaves would overflow 32 bits: the wide result saturates.
  const std::int64_t note = std::int64_t{base} + accidental + std::int64_t{12} * *octave;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      note, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string note_name(int n) {
  n = std::clamp(n, 0, 127);
  // Division by 12 gives octaves from -1: 61 has remainder 1 and 61 / 12 - 1 = 4, hence "C#4".
  // Black keys are always named as sharps.
  return kNoteNames[n % 12] + format_number(static_cast<double>(n / 12 - 1));
}

}  // namespace hm::sfz
