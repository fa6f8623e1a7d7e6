// Kit pack archives: any file lists without fault, every entry listed lies inside the archive and
// unpacks to at most its declared size (or says why not).
#include <fstream>

#include "engine/dsp/druvon/unzip.h"
#include "fuzz_support.h"

namespace {

// Low byte first, whatever the machine's byte order, and bits above the sixteenth are dropped.
// Through put32, 0x04034b50 comes out as the bytes 50 4b 03 04, the "PK" mark that opens a local
// header.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// The CRC-32 that ZIP uses, computed bit by bit without a table. 0u - (c & 1u) is all ones when
// the low bit is set and zero otherwise, so the polynomial is mixed in only for a set bit. An
// empty body gives 0.
std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A stored (uncompressed) archive of the given files.
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string out, central;
  for (const auto& [name, body] : files) {
    // Taken before the header is appended, because the central record must point at the header's
    // first byte. In the first seed kit.json starts at 0 and takes 30 header bytes, 8 of name and
    // 23 of body, so kick/1.wav starts at 61.
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32(body);
    put32(out, 0x04034b50);
    // The fourth value written after the signature's version and flags group is a time field; the
    // method before it is 0, stored, which is why both sizes below are the body's length.
    put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0);
    put32(out, crc), put32(out, static_cast<std::uint32_t>(body.size())), put32(out, static_cast<std::uint32_t>(body.size()));
    put16(out, static_cast<std::uint32_t>(name.size())), put16(out, 0);
    out += name + body;
    put32(central, 0x02014b50);
    put16(central, 20), put16(central, 20), put16(central, 0), put16(central, 0), put16(central, 0), put16(central, 0);
    put32(central, crc), put32(central, static_cast<std::uint32_t>(body.size())),
        put32(central, static_cast<std::uint32_t>(body.size()));
    put16(central, static_cast<std::uint32_t>(name.size())), put16(central, 0), put16(central, 0);
    put16(central, 0), put16(central, 0), put32(central, 0), put32(central, offset);
    central += name;
  }
  // Must be read before the central directory is appended, since the end record gives the place
  // where the directory starts. With no files both its offset and size are 0, and the archive is
  // the 22-byte end record alone.
  const auto central_at = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0), put16(out, 0), put16(out, static_cast<std::uint32_t>(files.size())),
      put16(out, static_cast<std::uint32_t>(files.size()));
  put32(out, static_cast<std::uint32_t>(central.size())), put32(out, central_at), put16(out, 0);
  return out;
}

}  // namespace

std::vector<std::string> fuzz_seeds() {
  return {stored_zip({{"kit.json", R"({"id":"tiny","pads":[]})"}, {"kick/1.wav", std::string(40, 'R')}}),
          stored_zip({{"a\\b.txt", "hello"}, {"folder/", ""}}), stored_zip({})};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  const std::filesystem::path file = fuzz::write_input_file("pack.zip", fuzz::as_text(data, size));
  const ZipListing listing = read_zip(file);
  if (!listing.error.empty()) return 0;
  std::ifstream archive(file, std::ios::binary);
  for (const ZipEntry& entry : listing.entries) {
    // Equality is allowed, as an entry with no data may start exactly at the end.
    fuzz::check(entry.data_offset <= size, "an entry starts past the archive's end");
    fuzz::check(entry.name.find('\\') == std::string::npos, "a backslash left in an entry name");
    std::uint64_t got = 0;
    // One stream serves all entries. A read that hit the end of the file leaves its fail state
    // set, and without this the next entry's reads would fail too.
    archive.clear();
    const std::string fault = unzip_entry(archive, entry, [&](const char*, std::size_t n) {
      got += n;
      return std::string();
    });
    // The upper bound holds even when unpacking stops with a fault; the exact size is required
    // only without one.
    fuzz::check(got <= entry.size, "an entry unpacked past its declared size");
    if (fault.empty()) fuzz::check(got == entry.size, "an entry unpacked short without a fault");
  }
  return 0;
}
