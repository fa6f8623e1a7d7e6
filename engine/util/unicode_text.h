#pragma once
// The few Unicode rules user-given names need: trimming, lower-casing and telling letters and
// digits from the rest. Bytes that are not valid UTF-8 count as one non-letter character each.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

// [any-thread] without leading and trailing Unicode white space
std::string_view trim_unicode(std::string_view text);
// [any-thread] every character mapped to its lower-case form
std::string to_lower_unicode(std::string_view text);
// [any-thread] the text with each character replaced by what `map` returns for it; `map` gets
// the code point (or -1 for an invalid byte) and the character's bytes.
template <class F>
std::string map_characters(std::string_view text, F map);
// [any-thread] letters and digits in the Unicode sense (categories L and N)
bool is_unicode_alphanumeric(char32_t c);
// [any-thread] alphabetic characters: letters and letter-like numerals (categories L and Nl)
bool is_unicode_alphabetic(long c);
// [any-thread] the White_Space characters (tab to carriage return, space, U+0085, and the space,
// line and paragraph separators); -1, an invalid byte, is none
bool is_unicode_white_space(long c);
// [any-thread] the pieces of a text between runs of Unicode white space, none of them empty
std::vector<std::string_view> unicode_words(std::string_view text);
// [any-thread] ASCII letters compared without regard to case, every other byte exactly
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
// [any-thread] the text with its first character upper-cased ("ß" gives "SS"), the rest as it is
std::string upper_first_character(std::string_view text);
// [any-thread] every character mapped to its capital form, by the full mapping ("ß" gives "SS")
std::string to_upper_unicode(std::string_view text);
// [any-thread] whether every byte belongs to a well-formed UTF-8 character
bool is_valid_utf8(std::string_view text);
// [any-thread] the id form of a text for folder and file names: trimmed and lower-cased, ASCII
// letters and digits kept, every run of other characters one "-", no "-" at either end; may be
// empty ("!!!", only non-Latin letters)
std::string slugify(std::string_view text);

// The most characters of a user's text an error message repeats.
inline constexpr std::size_t kEchoedCharacters = 80;
// [any-thread] a user's text as an error message repeats it: whole up to kEchoedCharacters
// characters, else its first kEchoedCharacters characters and "…". Every error that echoes a
// name, value or argument a user gave goes through this, so no message grows with its input.
std::string echoed_text(std::string_view text);

// [any-thread, no alloc] copies the longest prefix of `text` of at most capacity - 1 bytes that
// ends on a UTF-8 character boundary, then a NUL. Nothing when capacity is 0.
void copy_c_text(std::string_view text, char* out, std::size_t capacity);

// [any-thread] one character at `pos`: its code point (-1 for an invalid byte) and its length.
struct Utf8Char {
  long code;
  std::size_t length;
};
Utf8Char decode_utf8(std::string_view text, std::size_t pos);

template <class F>
std::string map_characters(std::string_view text, F map) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char c = decode_utf8(text, i);
    out += map(c.code, text.substr(i, c.length));
    i += c.length;
  }
  return out;
}

}  // namespace hm
