#include "engine/harlune/theory.h"

#include "engine/util/unicode_text.h"

namespace hm {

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

}  // namespace hm
