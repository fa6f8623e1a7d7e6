#pragma once
// Cutting line-based texts (preset texts, settings lines) into their pieces; the pieces are
// slices of the text.
#include <cctype>
#include <string_view>
#include <vector>

namespace hm {

// [any-thread] the parts between every `at`, empty parts kept ("a,,b" gives three).
inline std::vector<std::string_view> split_text(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t cut = text.find(at);
    parts.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) return parts;
    text.remove_prefix(cut + 1);
  }
}

// [any-thread] the words between runs of ASCII white space.
inline std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace hm
