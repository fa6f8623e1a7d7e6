#pragma once
// Finding on disk the files an SFZ text names. Libraries are often written on systems with other
// path rules, so a name may use "\", carry quotes, differ in letter case from the disk or climb
// with "..".
#include <filesystem>
#include <optional>
#include <string_view>

namespace hm::sfz {

// [any-thread] the entry (file or folder) `name` means relative to `base_folder` (empty: the
// working folder): the name as written first, then component by component with ASCII letter case
// ignored; the found path carries the on-disk case of the components matched that way. Nothing
// when no entry matches, and for a name with a NUL.
std::optional<std::filesystem::path> resolve_sfz_path(const std::filesystem::path& base_folder,
                                                      std::string_view name);

}  // namespace hm::sfz
