#pragma once
// Kit pack archives: the subset of ZIP that packs use (one disk, entries stored or deflated),
// read from a file and unpacked entry by entry, so an archive is never held whole in memory.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

struct ZipEntry {
  std::string name;  // UTF-8 (invalid bytes replaced), backslashes made "/"
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t data_offset = 0;  // where its bytes start in the archive
};

struct ZipListing {
  std::vector<ZipEntry> entries;  // in central-directory order, folders left out
  std::string error;
};

// A pack may list at most this many entries and declare at most this many bytes unpacked.
inline constexpr std::uint64_t kMaxZipEntries = 65536;
inline constexpr std::uint64_t kMaxZipUnpackedBytes = 8ull << 30;

// [any-thread] the archive's file entries, or the first fault: "not a zip archive", "zip64
// archives are not supported", "zip is truncated", "broken zip central directory", "broken zip
// entry {}", "{}: zip compression method {} is not supported" and the two caps
ZipListing read_zip(const std::filesystem::path& archive);

// [any-thread] one entry's bytes handed to `sink` in pieces (a fault from the sink stops the
// entry and is given back), stopping at the declared size, checked against size and CRC-32:
// "" or "cannot inflate {}: {}", "{}: size does not match the
// archive", "{}: checksum does not match the archive", "zip is truncated"
std::string unzip_entry(std::istream& archive, const ZipEntry& entry,
                        const std::function<std::string(const char*, std::size_t)>& sink);

}  // namespace hm
