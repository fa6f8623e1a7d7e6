#pragma once
// The instrument library: where it is, which folders are instruments, in which order they are
// listed, and which one a folder path, an id or a typed name means. Read afresh on every call.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/dsp/sampled/library/manifest.h"

namespace hm::sampled {

struct LibraryEntry {
  std::string id, name, family, profile, about;
  std::vector<std::string> tags;
  std::string license, credit;
  std::vector<std::string> outputs;
  std::vector<std::string> articulations;  // ids of the selectable articulations
  std::vector<std::string> strings;
  std::filesystem::path path;
  std::optional<std::filesystem::path> thumb;
  std::uint64_t samples = 0;
  std::uint64_t disk_bytes = 0;
  std::uint64_t problems = 0;
  std::pair<std::uint8_t, std::uint8_t> range{0, 127};
};

// [any-thread] QUORVANE_INSTRUMENTS_DIR when set and not empty, else <Music>/Quorvane/Instruments
// (the working folder standing in for a Music folder that cannot be had)
std::filesystem::path instruments_dir();
// [any-thread] every readable instrument, by lower-cased name; empty when nothing can be listed
std::vector<LibraryEntry> scan_instrument_folders(const std::filesystem::path& library);
// [any-thread]
LibraryEntry build_library_entry(const std::filesystem::path& folder, const Manifest& manifest);
// [any-thread] an instrument folder named directly, else the one entry whose id or name key
// equals the reference's key, else the only one containing it
std::optional<LibraryEntry> find_instrument(const std::filesystem::path& library,
                                            std::string_view reference);
// [any-thread] lower-cased, letters and digits only
std::string match_key(std::string_view text);

}  // namespace hm::sampled
