#pragma once
// SipHash, the one keyed 64-bit hash of the system: cache keys, change keys and load keys all
// come from here. Keys built from several parts feed them in pieces to a `SipHasher`.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace hm {

// Incremental SipHash with `c` compression and `d` finalisation rounds. Feeding the bytes in any
// split gives the value of feeding them at once.
class SipHasher {
 public:
  // [any-thread]
  SipHasher(std::uint64_t k0, std::uint64_t k1, int c, int d);

  // [any-thread] SipHash-1-3 and SipHash-2-4, both keys 0 unless given.
  static SipHasher sip13(std::uint64_t k0 = 0, std::uint64_t k1 = 0) { return {k0, k1, 1, 3}; }
  static SipHasher sip24(std::uint64_t k0 = 0, std::uint64_t k1 = 0) { return {k0, k1, 2, 4}; }

  // [any-thread]
  SipHasher& write(std::span<const std::uint8_t> bytes);
  // [any-thread] The text's bytes as they are.
  SipHasher& write(std::string_view text);
  // [any-thread] One byte.
  SipHasher& write_u8(std::uint8_t v);
  // [any-thread] The value as 4 and 8 little-endian bytes.
  SipHasher& write_u32_le(std::uint32_t v);
  SipHasher& write_u64_le(std::uint64_t v);

  // [any-thread] The hash of everything fed so far; the hasher may go on being fed afterwards.
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t m);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;  // bytes of the unfinished word, little-endian
  std::uint64_t length_ = 0;
  int c_, d_;
};

// [any-thread] SipHash of one run of bytes.
std::uint64_t siphash(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1, int c, int d);
// [any-thread] SipHash-1-3 with both keys 0.
std::uint64_t siphash13(std::span<const std::uint8_t> data);
// [any-thread] SipHash-2-4 with keys k0 and k1.
std::uint64_t siphash24(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1);

}  // namespace hm
