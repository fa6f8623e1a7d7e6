/*
 * Walks UTF-8 text one character at a time and classifies, recases, trims, splits or shortens it.
 * decode_utf8 is the base step: it gives a code point and a byte length, and the loops here move
 * on by that length. An invalid byte comes back as code -1 with length 1, so a walk still advances
 * over bad input, and the case mappings copy such a byte unchanged. Lower and upper casing run
 * through map_characters, and slugify builds on trimming and lower-casing. No state is kept
 * between calls.
 */
#include "engine/util/unicode_text.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstring>

namespace hm {

bool is_unicode_white_space(long c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85) return true;
  // Leaves at once for -1 and for everything else below U+00A0, so the table lookup sees only code
  // points that may be separators.
  if (c < 0xA0) return false;
  auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

// Nl is counted, so a Roman numeral character such as U+2163 is alphabetic, while decimal digits
// and combining marks fall to the default.
bool is_unicode_alphabetic(long c) {
  if (c < 0) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_NL:
      return true;
    default:
      return false;
  }
}

// `pos` must not lie past the end, because the remaining length is found by subtraction. At the
// very end nothing is left to decode and the result is {-1, 1}.
Utf8Char decode_utf8(std::string_view text, std::size_t pos) {
  // ASCII, most of every text read, needs no decoder.
  if (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) return {text[pos], 1};
  utf8proc_int32_t code = -1;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                            static_cast<utf8proc_ssize_t>(text.size() - pos), &code);
  // Length 1 rather than 0 keeps every caller's loop moving past a bad byte.
  if (n <= 0) return {-1, 1};
  return {code, static_cast<std::size_t>(n)};
}

void copy_c_text(std::string_view text, char* out, std::size_t capacity) {
  if (!out || capacity == 0) return;
  // One byte is held back for the NUL. With "aß" (61 C3 9F) and capacity 3, n starts at 2; text[2]
  // is the continuation byte 9F, so n drops to 1 and only "a" is copied.
  std::size_t n = std::min(text.size(), capacity - 1);
  // Step back over continuation bytes so a multi-byte character is never cut.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

std::string echoed_text(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t count = 0; end < text.size(); ++count) {
    // Tested only while bytes remain, so a text of exactly kEchoedCharacters characters leaves the
    // loop and is returned whole; one more character brings the ellipsis.
    if (count == kEchoedCharacters) return std::string(text.substr(0, end)) + "\xE2\x80\xA6";
    end += decode_utf8(text, end).length;
  }
  return std::string(text);
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    Utf8Char c = decode_utf8(text, begin);
    if (!is_unicode_white_space(c.code)) break;
    begin += c.length;
  }
  // The end is found by scanning forward, since characters are decoded from their first byte:
  // `end` moves past each character that is not white space. For "  a b " begin is 2, end becomes
  // 3 and then 5, giving "a b". A text of white space alone leaves end at begin, so the result is
  // empty.
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    Utf8Char c = decode_utf8(text, i);
    i += c.length;
    if (!is_unicode_white_space(c.code)) end = i;
  }
  return text.substr(begin, end - begin);
}

std::string to_lower_unicode(std::string_view text) {
  return map_characters(text, [](long code, std::string_view bytes) -> std::string {
    if (code < 0) return std::string(bytes);
    if (code < 0x80) {
      char ch = static_cast<char>(code);
      return std::string(1, ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
    }
    // Four bytes are the longest UTF-8 form. The mapped character may differ in length from its
    // source: the Kelvin sign takes three bytes, its lower case "k" one.
    utf8proc_uint8_t buf[4];
    auto n = utf8proc_encode_char(utf8proc_tolower(static_cast<utf8proc_int32_t>(code)), buf);
    return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
  });
}

bool is_unicode_alphanumeric(char32_t c) {
  if (is_unicode_alphabetic(static_cast<long>(c))) return true;
  const auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return cat == UTF8PROC_CATEGORY_ND || cat == UTF8PROC_CATEGORY_NO;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Folding ASCII letters never changes the byte count, so texts of different length cannot match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

namespace {

// The unconditional rows of Unicode's special casing whose capital is more than one character;
// utf8proc maps character to character only.
struct SpecialUpper {
  char32_t code;
  // Unused places are zero, which special_upper_case takes as "no character".
  char32_t upper[3];
};
constexpr SpecialUpper kSpecialUpper[] = {
    {0x00DF, {0x53, 0x53}},           {0x0149, {0x2BC, 0x4E}},
    {0x01F0, {0x4A, 0x30C}},          {0x0390, {0x399, 0x308, 0x301}},
    {0x03B0, {0x3A5, 0x308, 0x301}},  {0x0587, {0x535, 0x552}},
    {0x1E96, {0x48, 0x331}},          {0x1E97, {0x54, 0x308}},
    {0x1E98, {0x57, 0x30A}},          {0x1E99, {0x59, 0x30A}},
    {0x1E9A, {0x41, 0x2BE}},          {0x1F50, {0x3A5, 0x313}},
    {0x1F52, {0x3A5, 0x313, 0x300}},  {0x1F54, {0x3A5, 0x313, 0x301}},
    {0x1F56, {0x3A5, 0x313, 0x342}},  {0x1FB2, {0x1FBA, 0x399}},
    {0x1FB3, {0x391, 0x399}},         {0x1FB4, {0x386, 0x399}},
    {0x1FB6, {0x391, 0x342}},         {0x1FB7, {0x391, 0x342, 0x399}},
    {0x1FBC, {0x391, 0x399}},         {0x1FC2, {0x1FCA, 0x399}},
    {0x1FC3, {0x397, 0x399}},         {0x1FC4, {0x389, 0x399}},
    {0x1FC6, {0x397, 0x342}},         {0x1FC7, {0x397, 0x342, 0x399}},
    {0x1FCC, {0x397, 0x399}},         {0x1FD2, {0x399, 0x308, 0x300}},
    {0x1FD3, {0x399, 0x308, 0x301}},  {0x1FD6, {0x399, 0x342}},
    {0x1FD7, {0x399, 0x308, 0x342}},  {0x1FE2, {0x3A5, 0x308, 0x300}},
    {0x1FE3, {0x3A5, 0x308, 0x301}},  {0x1FE4, {0x3A1, 0x313}},
    {0x1FE6, {0x3A5, 0x342}},         {0x1FE7, {0x3A5, 0x308, 0x342}},
    {0x1FF2, {0x1FFA, 0x399}},        {0x1FF3, {0x3A9, 0x399}},
    {0x1FF4, {0x38F, 0x399}},         {0x1FF6, {0x3A9, 0x342}},
    {0x1FF7, {0x3A9, 0x342, 0x399}},  {0x1FFC, {0x3A9, 0x399}},
    {0xFB00, {0x46, 0x46}},           {0xFB01, {0x46, 0x49}},
    {0xFB02, {0x46, 0x4C}},           {0xFB03, {0x46, 0x46, 0x49}},
    {0xFB04, {0x46, 0x46, 0x4C}},     {0xFB05, {0x53, 0x54}},
    {0xFB06, {0x53, 0x54}},           {0xFB13, {0x544, 0x546}},
    {0xFB14, {0x544, 0x535}},         {0xFB15, {0x544, 0x53B}},
    {0xFB16, {0x54E, 0x546}},         {0xFB17, {0x544, 0x53D}},
};

// Returns false and leaves `upper` untouched when the character has no multi-character capital, so
// the caller falls back to the single mapping.
bool special_upper_case(char32_t c, std::u32string& upper) {
  // Greek letters with a iota below (U+1F80..U+1FAF) capitalise to their base capital and a
  // capital iota, whether written small or as title case.
  if (c >= 0x1F80 && c <= 0x1FAF) {
    constexpr char32_t kBase[] = {0x1F08, 0x1F28, 0x1F68};
    // Each block of 16 holds eight small forms and then their eight title-case forms, so c & 7
    // picks the same capital for both. U+1F95 is in block 1 with offset 5, giving U+1F2D and
    // U+0399; U+1F9D gives the same pair.
    upper = {kBase[(c - 0x1F80) / 16] + (c & 7), 0x399};
    return true;
  }
  for (const SpecialUpper& row : kSpecialUpper) {
    if (row.code == c) {
      upper.clear();
      for (char32_t u : row.upper) {
        if (u != 0) upper += u;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// A character's capital form, one or more characters, as UTF-8.
std::string upper_case_text(char32_t c) {
  std::u32string upper;
  if (!special_upper_case(c, upper)) upper = static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
  std::string out;
  for (char32_t u : upper) {
    utf8proc_uint8_t buf[4];
    const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(u), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

std::string upper_first_character(std::string_view text) {
  if (text.empty()) return {};
  const Utf8Char c = decode_utf8(text, 0);
  // An invalid first byte has no capital form, and -1 must not reach the cast to char32_t.
  if (c.code < 0) return std::string(text);
  return upper_case_text(static_cast<char32_t>(c.code)) + std::string(text.substr(c.length));
}

std::string to_upper_unicode(std::string_view text) {
  return map_characters(text, [](long code, std::string_view bytes) -> std::string {
    return code < 0 ? std::string(bytes) : upper_case_text(static_cast<char32_t>(code));
  });
}

// An empty text is valid, and so is a NUL byte, which decodes to code 0.
bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decode_utf8(text, i);
    if (c.code < 0) return false;
    i += c.length;
  }
  return true;
}

std::string slugify(std::string_view text) {
  // Lower-casing comes first so that a character whose lower case is an ASCII letter (the
  // Kelvin sign) counts as that letter.
  const std::string lower = to_lower_unicode(trim_unicode(text));
  std::string out;
  out.reserve(lower.size());
  // Works on bytes: those of a multi-byte character are outside both ranges, so they join one "-".
  // "Héllo, World!" becomes "h-llo-world", the "-" for the final "!" being removed at the end.
  for (char ch : lower) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
      out += ch;
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

// The pieces point into `text`, which must outlive them. In a run of white space `start` already
// equals `i`, so nothing empty is added.
std::vector<std::string_view> unicode_words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const Utf8Char c = decode_utf8(text, i);
    if (is_unicode_white_space(c.code)) {
      if (i > start) out.push_back(text.substr(start, i - start));
      start = i + c.length;
    }
    i += c.length;
  }
  // The last word has no white space after it to close it.
  if (text.size() > start) out.push_back(text.substr(start));
  return out;
}

}  // namespace hm
