/*
 * Splits a name at its separators and rebuilds it as a title, without touching the letters after
 * each word's first.
 */
#include "engine/dsp/sampled/sfz/sfz_names.h"

#include "engine/util/unicode_text.h"

namespace hm::sfz {

std::string title_from_name(std::string_view name) {
  std::string out;
  std::size_t i = 0;
  while (i < name.size()) {
    const std::size_t end = name.find_first_of(" -._", i);
    const std::string_view word = name.substr(i, end == std::string_view::npos ? name.npos : end - i);
    // Adjacent separators leave empty words, skipped so that "a__b" gives "A B".
    if (!word.empty()) {
      if (!out.empty()) out += ' ';
      out += upper_first_character(word);
    }
    if (end == std::string_view::npos) break;
    i = end + 1;
  }
  return out;
}

}  // namespace hm::sfz
