#pragma once
// The pack server's index of downloadable kit packs, fetched online or read from what was
// fetched before: a copy in memory and the file .packs-index.json in the kits folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/jobs/background_jobs.h"

namespace hm {

struct PackInfo {
  std::string id;  // also the folder the pack installs into
  std::string name;
  std::string category;
  std::vector<std::string> tags;
  std::string about;
  std::string license;
  std::string credit;
  std::uint64_t bytes = 0;  // size of the download, 0 when not published
  std::string sha256;       // hex digest of the download, "" when not published
  bool operator==(const PackInfo&) const = default;
};

struct PackIndexRead {
  std::vector<PackInfo> packs;
  std::string error;  // online only: the fetch's text or "the pack index is not valid: {}"
};

// [any-thread] the packs of the server at `base_url` (ending in "/"): online fetches
// index.json and keeps it; offline answers what was kept for that address, else nothing
PackIndexRead load_pack_index(const std::filesystem::path& kits_folder, const std::string& base_url,
                              bool online, const JobStop* stop = nullptr);

// [any-thread] an index document's packs, or the reader's message
PackIndexRead parse_pack_index(std::string_view text);

}  // namespace hm
