#pragma once
// Display titles made from file and folder names; ids come from `slugify` (engine/util).
#include <string>
#include <string_view>

namespace hm::sfz {

// [any-thread] words split at " ", "-", "." and "_", each with its first character upper-cased by
// the full Unicode rules, joined by single spaces: "grand_piano-soft" gives "Grand Piano Soft".
std::string title_from_name(std::string_view name);

}  // namespace hm::sfz
