#pragma once
// Reads a scale given as free text (a host project's scale name) into a row of tune::SCALES.
#include <cstddef>
#include <optional>
#include <string_view>

namespace hm {

// [any-thread] the SCALES row a text names: the row ids and a few synonyms, in any case, with
// surrounding white space and with spaces or hyphens for "_"; none for anything else.
std::optional<std::size_t> is_scale_name(std::string_view text);

}  // namespace hm
