#pragma once
// The UTF-16 texts of the VST 3 interface (names, units, value texts) to and from the UTF-8
// texts of the CLAP plug-in.
#include <cstddef>
#include <string>
#include <string_view>

#include "vst3/abi/vst3_abi.h"

namespace hm::vst3 {

// [any-thread, no alloc] as many whole characters of `utf8` as fit in capacity - 1 code units,
// then a NUL; an invalid byte becomes U+FFFD.
void copy_utf16(std::string_view utf8, char16* out, std::size_t capacity);

// [main-thread] the UTF-8 text of at most `max_units` code units up to the first NUL; a lone
// surrogate becomes U+FFFD.
std::string utf8_from_utf16(const char16* text, std::size_t max_units);

}  // namespace hm::vst3
