/*
 * Turns free text into a lower-case, underscored name and looks it up in a fixed alias table that
 * yields row numbers of tune::SCALES.
 */
#include "engine/dsp/tune/scale_name.h"

#include <algorithm>
#include <string>

#include "engine/util/unicode_text.h"

namespace hm {
namespace {

struct ScaleAlias {
  std::string_view name;
  std::size_t index;
};

// Each number is a row position in tune::SCALES, so reordering that table means renumbering here.
constexpr ScaleAlias kAliases[] = {
    {"major", 0},          {"ionian", 0},           {"minor", 1},
    {"aeolian", 1},        {"natural_minor", 1},    {"chromatic", 2},
    {"dorian", 3},         {"phrygian", 4},         {"lydian", 5},
    {"mixolydian", 6},     {"locrian", 7},          {"major_pentatonic", 8},
    {"pentatonic", 8},     {"pentatonic_major", 8}, {"minor_pentatonic", 9},
    {"pentatonic_minor", 9}, {"blues", 10},         {"minor_blues", 10},
    {"harmonic_minor", 11}, {"melodic_minor", 12},  {"custom", 13},
};

}  // namespace

std::optional<std::size_t> is_scale_name(std::string_view text) {
  // Trimming comes first, so outer blanks never become underscores: " Natural Minor " ends as
  // "natural_minor", row 1.
  std::string name = to_lower_unicode(trim_unicode(text));
  // One for one: two blanks in a row stay two underscores, so they never match.
  std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '-'; }, '_');
  for (const ScaleAlias& a : kAliases)
    if (a.name == name) return a.index;
  return std::nullopt;
}

}  // namespace hm
