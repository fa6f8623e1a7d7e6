#pragma once
// The option names of Orvo's enum rows: the words a stored index stands for and the words a user
// or a patch may type instead of it.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace hm {

// [any-thread, no alloc after the first call] the options of a row in index order, or none for a
// row that is not an enum. The wavetable rows list the 160 factory tables then "User 1" to
// "User 3"; the `mod<i>_dst` rows list "none" then the 142 destination names.
std::optional<std::span<const std::string_view>> orvo_enum_options(std::size_t row);

}  // namespace hm
