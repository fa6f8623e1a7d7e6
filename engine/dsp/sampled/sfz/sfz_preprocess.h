#pragma once
// The SFZ preprocessor: one .sfz file and every file it includes become one plain text with LF
// line ends, comments removed, "#define" values substituted for "$" variables.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hm::sfz {

// Names without their "$", unique, in the order they were (re)defined.
using SfzDefineList = std::vector<std::pair<std::string, std::string>>;

// What one run may read in all: includes that fan out would otherwise read without end below the
// nesting limit, and definitions that double themselves grow without end.
struct SfzReadBudget {
  static constexpr std::uint64_t kMaxFileReads = 10'000;
  static constexpr std::uint64_t kMaxTextBytes = 64ull << 20;
  std::filesystem::path root_path;
  std::uint64_t file_reads = 0;
  std::uint64_t read_bytes = 0;
  // Lines written and definition values made, after expansion.
  std::uint64_t made_bytes = 0;
};

// [any-thread] appends the processed lines of the file at `path` (and of its includes) to
// `output`; nothing on success, else the error text, after which output and warnings mean
// nothing. `budget` is the run's; when null, this call starts a run of its own.
std::optional<std::string> preprocess_sfz(const std::filesystem::path& path,
                                          const std::filesystem::path& root_folder,
                                          SfzDefineList& defines, std::string& output,
                                          unsigned depth, std::vector<std::string>& warnings,
                                          SfzReadBudget* budget = nullptr);

// [any-thread] the text with each "$name" replaced by the value of the longest defined name that
// starts the run of letters, digits and "_" after the "$"; values are not scanned again.
std::string expand_defines(std::string_view text, const SfzDefineList& defines);

}  // namespace hm::sfz
