/*
 * Converts text one code point at a time between UTF-8 and UTF-16, with a bounded copy into a
 * caller's buffer and a bounded read into a new string.
 */
#include "vst3/text16.h"

#include <utf8proc.h>

#include "engine/util/unicode_text.h"

namespace hm::vst3 {

void copy_utf16(std::string_view utf8, char16* out, std::size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = decode_utf8(utf8, i);
    i += c.length;
    const long code = c.code < 0 ? 0xFFFD : c.code;
    const std::size_t units = code > 0xFFFF ? 2 : 1;
    // One unit stays free for the NUL, and a surrogate pair goes in whole or not at all: U+1F600
    // fits at capacity 3, while at capacity 2 the text ends before it.
    if (n + units > capacity - 1) break;
    if (units == 1) {
      out[n++] = static_cast<char16>(code);
    } else {
      const long v = code - 0x10000;
      out[n++] = static_cast<char16>(0xD800 + (v >> 10));
      out[n++] = static_cast<char16>(0xDC00 + (v & 0x3FF));
    }
  }
  out[n] = 0;
}

std::string utf8_from_utf16(const char16* text, std::size_t max_units) {
  std::string out;
  if (text == nullptr) return out;
  for (std::size_t i = 0; i < max_units && text[i] != 0; ++i) {
    long code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < max_units && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    utf8proc_uint8_t buf[4];
    const auto len = utf8proc_encode_char(static_cast<utf8proc_int32_t>(code), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
  }
  return out;
}

}  // namespace hm::vst3
