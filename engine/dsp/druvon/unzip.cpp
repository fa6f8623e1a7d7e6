/*
 * Lists the file entries of a ZIP archive and unpacks them one at a time through a sink. read_zip
 * finds the end record, walks the central directory from there and visits each file's local header
 * to learn where its data starts. unzip_entry relies on the offset, sizes and checksum gathered
 * that way, so it needs a stream on the same archive the entry was listed from. Both report a
 * fault as text, and an empty text means success.
 */
#include "engine/dsp/druvon/unzip.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>

#include "engine/util/unicode_text.h"

namespace hm {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint64_t kEndRecord = 22;
constexpr std::uint64_t kMaxComment = 65535;

// Fields are put together byte by byte as little-endian, so the host's byte order and the buffer's
// alignment don't matter.
std::uint32_t u16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p) {
  // Each byte is widened before its shift: a top byte of 0x80 or more shifted by 24 would not fit
  // a signed int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads `n` bytes at `offset`; false when the file holds fewer.
bool read_at(std::istream& in, std::uint64_t offset, unsigned char* out, std::size_t n) {
  // An earlier short read leaves the stream's eof and fail bits set, and the next read would fail
  // without this.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
  return in.gcount() == static_cast<std::streamsize>(n);
}

std::string entry_name(std::string_view raw) {
  std::string name = map_characters(raw, [](long code, std::string_view bytes) {
    return code < 0 ? std::string("\xEF\xBF\xBD") : std::string(bytes);
  });
  // Done before the caller looks for a trailing "/", so a folder written as "kick\" is recognised
  // too.
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

}  // namespace

ZipListing read_zip(const fs::path& archive) {
  ZipListing out;
  std::ifstream in(archive, std::ios::binary);
  std::error_code ec;
  const std::uint64_t n = in ? fs::file_size(archive, ec) : 0;
  if (!in || ec || n < kEndRecord) return {{}, "not a zip archive"};

  // The end record lies in the last 22 bytes plus a comment of at most 65,535.
  const std::uint64_t window = std::min<std::uint64_t>(n, kEndRecord + kMaxComment);
  std::vector<unsigned char> tail(static_cast<std::size_t>(window));
  if (!read_at(in, n - window, tail.data(), tail.size())) return {{}, "not a zip archive"};
  std::uint64_t end = UINT64_MAX;
  // Searches backwards, so the signature nearest the file's end wins. The test runs before the
  // decrement, so offset 0 is tried and the unsigned index never wraps inside the loop: a 22-byte
  // file starts at 1 and tests offset 0 only.
  for (std::uint64_t i = window - kEndRecord + 1; i-- > 0;)
    if (u32(&tail[static_cast<std::size_t>(i)]) == kEndSignature) {
      end = n - window + i;
      break;
    }
  if (end == UINT64_MAX) return {{}, "not a zip archive"};
  const unsigned char* e = &tail[static_cast<std::size_t>(end - (n - window))];
  const std::uint32_t count = u16(e + 10);
  const std::uint32_t directory = u32(e + 16);
  // An offset of all ones is ZIP's mark that the real value is in a zip64 record.
  if (directory == 0xFFFFFFFFu) return {{}, "zip64 archives are not supported"};

  // The entry count is 16 bits: a writer that wraps it past 65,535 is read on up to the end
  // record, so an archive cannot hide entries beyond the cap.
  std::uint64_t pos = directory;
  std::uint64_t listed = 0, unpacked = 0;
  // Only peeks: pos stays put, and a signature must end at or before the end record to count.
  auto another_record = [&] {
    unsigned char sig[4];
    return pos + 4 <= end && read_at(in, pos, sig, 4) && u32(sig) == kCentralSignature;
  };
  while (listed < count || another_record()) {
    unsigned char fixed[46];
    // The signature is read alone first, so a wrong record near the file's end is reported as
    // broken rather than truncated.
    if (pos + 46 > n || !read_at(in, pos, fixed, 4)) return {{}, "zip is truncated"};
    if (u32(fixed) != kCentralSignature) return {{}, "broken zip central directory"};
    if (!read_at(in, pos, fixed, 46)) return {{}, "zip is truncated"};
    const std::uint32_t name_len = u16(fixed + 28), extra = u16(fixed + 30), comment = u16(fixed + 32);
    std::string raw(name_len, '\0');
    if (pos + 46 + name_len > n || !read_at(in, pos + 46, reinterpret_cast<unsigned char*>(raw.data()), name_len))
      return {{}, "zip is truncated"};
    // Moves on before the folder test below, whose `continue` would otherwise read the same record
    // again.
    pos += 46ull + name_len + extra + comment;
    // Folders count towards the cap as well. Entry 65,536 still passes and the next one is
    // refused.
    if (++listed > kMaxZipEntries)
      return {{}, "the pack has more than " + std::to_string(kMaxZipEntries) + " entries"};
    ZipEntry entry;
    entry.name = entry_name(raw);
    if (!entry.name.empty() && entry.name.back() == '/') continue;
    entry.method = static_cast<std::uint16_t>(u16(fixed + 10));
    entry.crc32 = u32(fixed + 16);
    entry.compressed_size = u32(fixed + 20);
    entry.size = u32(fixed + 24);
    const std::uint64_t local = u32(fixed + 42);
    unsigned char header[30];
    if (local + 4 > n || !read_at(in, local, header, 4)) return {{}, "zip is truncated"};
    if (u32(header) != kLocalSignature) return {{}, "broken zip entry " + entry.name};
    if (local + 30 > n || !read_at(in, local, header, 30)) return {{}, "zip is truncated"};
    // The local header has its own name and extra lengths, which may differ from the directory's,
    // so the data start comes from these. A header at 0 with an 8-byte name and no extra field
    // puts the data at 38.
    entry.data_offset = local + 30 + u16(header + 26) + u16(header + 28);
    if (entry.data_offset + entry.compressed_size > n) return {{}, "zip is truncated"};
    if (entry.method != 0 && entry.method != 8)
      return {{}, entry.name + ": zip compression method " + std::to_string(entry.method) + " is not supported"};
    // Summed in 64 bits and tested after each entry, so 32-bit sizes can't wrap the total before
    // the cap stops it.
    unpacked += entry.size;
    if (unpacked > kMaxZipUnpackedBytes)
      return {{}, "the pack would unpack to more than " + std::to_string(kMaxZipUnpackedBytes >> 30) + " GiB"};
    out.entries.push_back(std::move(entry));
  }
  // Compared modulo 65,536 because the stored count is 16 bits: 65,536 records with a stored count
  // of 0 pass, 5 records with a count of 3 don't.
  if (listed % 65536 != count) return {{}, "broken zip central directory"};
  return out;
}

std::string unzip_entry(std::istream& in, const ZipEntry& entry,
                        const std::function<std::string(const char*, std::size_t)>& sink) {
  const std::string size_fault = entry.name + ": size does not match the archive";
  constexpr std::size_t kChunk = 32 * 1024;
  std::array<char, kChunk> input{};
  std::array<char, 4 * kChunk> output{};
  std::uint64_t remaining_in = entry.compressed_size, produced = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  in.clear();
  in.seekg(static_cast<std::streamoff>(entry.data_offset));

  // An entry stops at its declared size: a longer one is refused before it is written.
  auto deliver = [&](const char* data, std::size_t len) -> std::string {
    // Every piece goes through here before the sink, so the size and checksum tests at the end
    // cover exactly the bytes handed over.
    if (produced + len > entry.size) return size_fault;
    produced += len;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(len));
    return sink(data, len);
  };

  if (entry.method == 0) {
    if (entry.compressed_size != entry.size) return size_fault;
    while (remaining_in > 0) {
      const std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_in, kChunk));
      in.read(input.data(), static_cast<std::streamsize>(len));
      if (in.gcount() != static_cast<std::streamsize>(len)) return "zip is truncated";
      remaining_in -= len;
      if (std::string fault = deliver(input.data(), len); !fault.empty()) return fault;
    }
  } else {
    z_stream z{};
    // Negative window bits select raw deflate data, since ZIP entries carry no zlib header or
    // trailer.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return "cannot inflate " + entry.name + ": out of memory";
    // Frees the inflate state on every return below, including faults from the sink.
    struct Closer {
      z_stream* z;
      ~Closer() { inflateEnd(z); }
    } closer{&z};
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      // Refills only once zlib has used up the chunk, because next_in points into this same
      // buffer.
      if (z.avail_in == 0 && remaining_in > 0) {
        const std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_in, kChunk));
        in.read(input.data(), static_cast<std::streamsize>(len));
        if (in.gcount() != static_cast<std::streamsize>(len)) return "zip is truncated";
        remaining_in -= len;
        z.next_in = reinterpret_cast<Bytef*>(input.data());
        z.avail_in = static_cast<uInt>(len);
      }
      const bool more_input = z.avail_in > 0 || remaining_in > 0;
      z.next_out = reinterpret_cast<Bytef*>(output.data());
      z.avail_out = static_cast<uInt>(output.size());
      rc = inflate(&z, more_input ? Z_NO_FLUSH : Z_FINISH);
      const std::size_t got = output.size() - z.avail_out;
      if (got > 0)
        if (std::string fault = deliver(output.data(), got); !fault.empty()) return fault;
      if (rc == Z_STREAM_END) break;
      // With no input left and nothing produced, another round would change nothing, so the loop
      // must end here. In other cases Z_BUF_ERROR isn't fatal and the loop goes on.
      if (rc == Z_BUF_ERROR && !more_input && got == 0)
        return "cannot inflate " + entry.name + ": unexpected end of data";
      if (rc != Z_OK && rc != Z_BUF_ERROR)
        return "cannot inflate " + entry.name + ": " + (z.msg ? z.msg : "invalid data");
    }
  }
  // Too many bytes were refused in deliver; this catches a stream that ended early.
  if (produced != entry.size) return size_fault;
  if (static_cast<std::uint32_t>(crc) != entry.crc32) return entry.name + ": checksum does not match the archive";
  return "";
}

}  // namespace hm
