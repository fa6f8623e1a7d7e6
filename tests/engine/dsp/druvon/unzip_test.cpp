/*
 * Writes archives from make_zip to a temporary file, reads them back with read_zip and
 * unzip_entry, and compares the contents or the exact error text. The cases run from sound
 * archives through falsified sizes, checksums and offsets to the limits on entry count and
 * unpacked size.
 */
#include "engine/dsp/druvon/unzip.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "engine/dsp/druvon/kit_fixture.h"
#include "engine/dsp/druvon/zip_writer.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using testing::make_zip;
using testing::ZipItem;

// The archive's files by name, or the first fault.
struct Unzipped {
  std::map<std::string, std::string> files;
  std::string error;
};

// Stops at the first fault and drops files already unpacked, so a result holds either files or an
// error.
Unzipped unzip_all(const std::string& bytes) {
  testing::TempFolder tmp;
  const fs::path file = tmp / "a.zip";
  testing::write_file(file, bytes);
  ZipListing listing = read_zip(file);
  if (!listing.error.empty()) return {{}, listing.error};
  Unzipped out;
  std::ifstream in(file, std::ios::binary);
  for (const ZipEntry& e : listing.entries) {
    std::string data;
    // Data may arrive in several pieces, so the callback appends; its empty string reports no
    // fault.
    std::string fault = unzip_entry(in, e, [&](const char* p, std::size_t n) {
      data.append(p, n);
      return std::string();
    });
    if (!fault.empty()) return {{}, fault};
    out.files[e.name] = data;
  }
  return out;
}

TEST(Unzip, ReadsStoredAndDeflatedEntries) {
  const std::string big(100000, 'k');
  // The backslash in the name comes back as a slash, and the folder entry yields no file.
  Unzipped u = unzip_all(make_zip({{"kit.json", "{}", 0}, {"samples\\kick.flac", big}, {"samples/", "", 0}}));
  ASSERT_EQ(u.error, "");
  EXPECT_EQ(u.files, (std::map<std::string, std::string>{{"kit.json", "{}"}, {"samples/kick.flac", big}}));
  EXPECT_TRUE(unzip_all(make_zip({})).files.empty());
  // An archive without entries or comment is just the 22-byte end record.
  EXPECT_EQ(make_zip({}).size(), 22u);
}

TEST(Unzip, FindsTheEndRecordBehindALongComment) {
  // 65535 is the longest comment the 16-bit length field can state. The next case puts one byte
  // more after the end record.
  EXPECT_EQ(unzip_all(make_zip({{"a", "1"}}, std::string(65535, 'c'))).files.size(), 1u);
  EXPECT_EQ(unzip_all(make_zip({{"a", "1"}}) + std::string(65536, 'x')).error, "not a zip archive");
  EXPECT_EQ(unzip_all("PK").error, "not a zip archive");
}

TEST(Unzip, RefusesWhatItCannotTrust) {
  // The wrong sizes lie on both sides of the real 6 bytes, so too much and too little data are
  // both caught.
  struct Case {
    std::string archive;
    const char* error;
  } cases[] = {
      {make_zip({{"a.bin", "abcdef", 0, std::nullopt, 4}}), "a.bin: size does not match the archive"},
      {make_zip({{"a.bin", "abcdef", 8, std::nullopt, 9}}), "a.bin: size does not match the archive"},
      {make_zip({{"a.bin", "abcdef", 8, std::nullopt, 3}}), "a.bin: size does not match the archive"},
      {make_zip({{"a.bin", "abcdef", 12}}), "a.bin: zip compression method 12 is not supported"},
      {make_zip({{"a.bin", "abcdef", 8, 1234u}}), "a.bin: checksum does not match the archive"},
      {make_zip({{"a", "1"}}, "", 0xFFFFFFFFu), "zip64 archives are not supported"},
      {make_zip({{"a", "1"}}, "", 3), "broken zip central directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(unzip_all(c.archive).error, c.error);
  std::string broken = make_zip({{"a", "hello"}});
  // This spoils the local header's signature but leaves the directory intact, so the error can
  // still name the entry.
  broken[0] = 'X';
  EXPECT_EQ(unzip_all(broken).error, "broken zip entry a");
  std::string bad_data = make_zip({{"a", std::string(1000, 'z')}});
  // The local header takes 30 bytes and the name "a" one more, which puts the data at 31. The low
  // bits of 0xFF select block type 3, which deflate reserves.
  bad_data[31] = static_cast<char>(0xFF);  // the first byte of the deflated stream
  EXPECT_EQ(unzip_all(bad_data).error.substr(0, 16), "cannot inflate a");
}

TEST(Unzip, CapsEntriesAndUnpackedSize) {
  std::vector<ZipItem> many;
  // The end record's 16-bit count wraps: 65537 entries are written as 1 and 65536 as 0. The limit
  // therefore has to hold without relying on that field.
  for (int i = 0; i < 65537; ++i) many.push_back({std::to_string(i), "", 0});
  EXPECT_EQ(unzip_all(make_zip(many)).error, "the pack has more than 65536 entries");
  many.pop_back();
  EXPECT_EQ(unzip_all(make_zip(many)).files.size(), 65536u);

  // Two sizes of 2^32 - 1 add up to 8 GiB less 2 bytes; the third entry's 3 bytes bring the sum to
  // one byte over.
  const std::vector<ZipItem> huge = {{"a", "x", 0, std::nullopt, 0xFFFFFFFFu},
                                     {"b", "x", 0, std::nullopt, 0xFFFFFFFFu},
                                     {"c", "x", 0, std::nullopt, 3}};
  EXPECT_EQ(unzip_all(make_zip(huge)).error, "the pack would unpack to more than 8 GiB");
}

}  // namespace
}  // namespace hm
