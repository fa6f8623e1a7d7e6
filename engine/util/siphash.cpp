/*
 * Hashes a byte stream with SipHash, one little-endian 64-bit word at a time. The constructor
 * mixes the keys into four state words; writes fold whole words into them through compress and
 * keep leftover bytes in tail_, while length_ counts every byte fed. The final word and rounds run
 * on copies of the state, so finish changes nothing in the hasher.
 */
#include "engine/util/siphash.h"

namespace hm {
namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
  v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
  v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
  v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
}

}  // namespace

SipHasher::SipHasher(std::uint64_t k0, std::uint64_t k1, int c, int d)
    : v0_(k0 ^ 0x736f6d6570736575ULL),
      v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL),
      v3_(k1 ^ 0x7465646279746573ULL),
      c_(c),
      d_(d) {}

void SipHasher::compress(std::uint64_t m) {
  v3_ ^= m;
  for (int r = 0; r < c_; ++r) sip_round(v0_, v1_, v2_, v3_);
  v0_ ^= m;
}

SipHasher& SipHasher::write(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  // Fill the unfinished word first, then take whole words straight from the input.
  for (; i < bytes.size() && (length_ & 7) != 0; ++i) {
    // length_ & 7 is the byte's place in the word: with length_ at 10, the byte lands in bits 16
    // to 23.
    tail_ |= static_cast<std::uint64_t>(bytes[i]) << (8 * (length_ & 7));
    if ((++length_ & 7) == 0) {
      compress(tail_);
      tail_ = 0;
    }
  }
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t m = 0;
    for (int b = 0; b < 8; ++b) m |= static_cast<std::uint64_t>(bytes[i + b]) << (8 * b);
    compress(m);
    length_ += 8;
  }
  // At most seven bytes are left here, and if there are any, they start from an empty tail_.
  for (; i < bytes.size(); ++i) {
    tail_ |= static_cast<std::uint64_t>(bytes[i]) << (8 * (length_ & 7));
    ++length_;
  }
  return *this;
}

// No length or terminator is added, so "ab" then "c" hashes like "a" then "bc".
SipHasher& SipHasher::write(std::string_view text) {
  return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

SipHasher& SipHasher::write_u8(std::uint8_t v) { return write(std::span(&v, 1)); }

SipHasher& SipHasher::write_u32_le(std::uint32_t v) {
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return write(b);
}

SipHasher& SipHasher::write_u64_le(std::uint64_t v) {
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return write(b);
}

std::uint64_t SipHasher::finish() const {
  std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  // tail_ holds at most seven bytes, so the top byte is free for the length modulo 256: after
  // "abc" the word is 0x0300000000636261.
  const std::uint64_t last = tail_ | ((length_ & 0xff) << 56);
  v3 ^= last;
  for (int r = 0; r < c_; ++r) sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  for (int r = 0; r < d_; ++r) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t siphash(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1, int c, int d) {
  return SipHasher(k0, k1, c, d).write(data).finish();
}

std::uint64_t siphash13(std::span<const std::uint8_t> data) { return siphash(data, 0, 0, 1, 3); }

std::uint64_t siphash24(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1) {
  return siphash(data, k0, k1, 2, 4);
}

}  // namespace hm
