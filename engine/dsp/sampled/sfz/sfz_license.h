#pragma once
// The licence of an SFZ library: licence and read-me texts next to the .sfz file or up to two
// folders above it, and the Creative Commons licence they name. Metadata only; guards nothing.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hm::sfz {

struct LicenseFinding {
  std::optional<std::string> license;  // "CC0-1.0", "CC-BY-4.0" or "CC-BY-3.0"
  std::vector<std::filesystem::path> files;
};

// [any-thread] `folder` is the one holding the .sfz file; only reads, never fails
LicenseFinding detect_library_license(const std::filesystem::path& folder);

}  // namespace hm::sfz
