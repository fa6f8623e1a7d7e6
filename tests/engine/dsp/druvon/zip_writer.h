/*
 * Builds a zip archive in a string by growing two buffers together: local headers with their data,
 * and the central directory that points back at them. The directory and the end record are then
 * appended. Overrides for checksum, size and directory offset go into the headers without changing
 * the data, which is how a test gets an archive that contradicts itself.
 */
#pragma once
// Zip archives written by the tests: stored or deflated entries, with sizes and checksums that a
// test may falsify.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hm::testing {

struct ZipItem {
  // The constructor lets tests write short brace lists such as {"a", "1"}; what is left out is
  // deflated and gets its true checksum and size.
  ZipItem(std::string name, std::string data, int method = 8, std::optional<std::uint32_t> crc = {},
          std::optional<std::uint32_t> size = {})
      : name(std::move(name)), data(std::move(data)), method(method), crc(crc), size(size) {}
  std::string name;
  std::string data;
  int method;                          // 0 stored, 8 deflated, others written as stored
  std::optional<std::uint32_t> crc;    // a wrong checksum
  std::optional<std::uint32_t> size;   // a wrong declared size
};

// Zip numbers are little-endian: 0x0403 becomes the bytes 03 04. Higher bits are dropped.
inline void put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

inline std::string deflate_raw(const std::string& data) {
  z_stream z{};
  // Negative window bits give a raw deflate stream without zlib's header and trailer, the form a
  // zip entry holds.
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Sized from deflateBound so that a single Z_FINISH call can write the whole stream; the string
  // is cut to the real length afterwards.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The archive's bytes; `comment` is appended after the end record, `directory_offset` replaces
// the real one.
inline std::string make_zip(const std::vector<ZipItem>& items, const std::string& comment = "",
                            std::optional<std::uint32_t> directory_offset = std::nullopt) {
  std::string out, directory;
  for (const ZipItem& it : items) {
    const std::string body = it.method == 8 ? deflate_raw(it.data) : it.data;
    // The checksum and declared size describe the unpacked data, even when the body is deflated.
    const std::uint32_t crc = it.crc.value_or(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(it.data.data()), static_cast<uInt>(it.data.size()))));
    const std::uint32_t size = it.size.value_or(static_cast<std::uint32_t>(it.data.size()));
    // Taken before the local header is written, because the directory entry must point at that
    // header's first byte.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(it.method));
    // Modification time and date, two 16-bit fields written as one zero.
    put32(out, 0);
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(body.size()));
    put32(out, size);
    put16(out, static_cast<std::uint32_t>(it.name.size()));
    put16(out, 0);
    out += it.name + body;
    put32(directory, 0x02014b50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, static_cast<std::uint32_t>(it.method));
    put32(directory, 0);
    put32(directory, crc);
    put32(directory, static_cast<std::uint32_t>(body.size()));
    put32(directory, size);
    put16(directory, static_cast<std::uint32_t>(it.name.size()));
    // No extra field, no entry comment, disk 0 and no attributes; the last number before the name
    // is the local header's offset.
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory += it.name;
  }
  const std::uint32_t start = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The mask keeps the low 16 bits, so 65537 items are recorded as 1.
  put16(out, static_cast<std::uint32_t>(items.size() & 0xFFFF));
  put16(out, static_cast<std::uint32_t>(items.size() & 0xFFFF));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_offset.value_or(start));
  // The length field has 16 bits, so it matches the comment only up to 65535 bytes.
  put16(out, static_cast<std::uint32_t>(comment.size()));
  out += comment;
  return out;
}

}  // namespace hm::testing
