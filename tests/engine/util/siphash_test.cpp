/*
 * Checks SipHash in its one-call and incremental forms against known results, then against each
 * other. A hasher takes its input through chained writes and gives the value on finish; how the
 * input is cut into writes must not change that value. The messages come from one run of counting
 * bytes, so a prefix of it serves as the message of any tested length.
 */
#include "engine/util/siphash.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

namespace hm {
namespace {

// The key bytes 00 to 0f as two little-endian words: byte 00 is the lowest of the first, 08 the
// lowest of the second.
constexpr std::uint64_t kK0 = 0x0706050403020100ULL, kK1 = 0x0f0e0d0c0b0a0908ULL;

std::array<std::uint8_t, 64> counting_bytes() {
  std::array<std::uint8_t, 64> msg{};
  std::iota(msg.begin(), msg.end(), 0);
  return msg;
}

TEST(SipHash, ReferenceVectors) {
  // Key 00..0f, message 00..(n-1): the published SipHash-2-4 table, and SipHash-1-3 as OpenSSL
  // computes it.
  struct Case {
    std::size_t n;
    std::uint64_t sip24, sip13;
  };
  // SipHash works on 8-byte blocks, so the lengths fall on and just beside block borders, with the
  // empty message as well.
  const Case cases[] = {{0, 0x726fdb47dd0e0e31ULL, 0xabac0158050fc4dcULL},  {1, 0x74f839c593dc67fdULL, 0xc9f49bf37d57ca93ULL},
                        {7, 0xab0200f58b01d137ULL, 0xd3927d989bb11140ULL},  {8, 0x93f5f5799a932462ULL, 0x369095118d299a8eULL},
                        {15, 0xa129ca6149be45e5ULL, 0xd320d86d2a519956ULL}, {16, 0x3f2acc7f57c29bdbULL, 0xcc4fdd1a7d908b66ULL},
                        {63, 0x958a324ceb064572ULL, 0x9d199062b7bbb3a8ULL}};
  const auto msg = counting_bytes();
  for (const Case& c : cases) {
    const std::span<const std::uint8_t> m(msg.data(), c.n);
    EXPECT_EQ(siphash24(m, kK0, kK1), c.sip24) << c.n;
    // The last two arguments are the rounds per block and the closing rounds, 1 and 3 for
    // SipHash-1-3.
    EXPECT_EQ(siphash(m, kK0, kK1, 1, 3), c.sip13) << c.n;
    EXPECT_EQ(SipHasher::sip24(kK0, kK1).write(m).finish(), c.sip24) << c.n;
  }
}

TEST(SipHash, PiecesGiveTheValueOfTheWhole) {
  const auto msg = counting_bytes();
  const std::uint64_t whole = SipHasher::sip13().write(msg).finish();
  for (std::size_t a = 0; a <= msg.size(); a += 3) {
    // The cuts at a and b may coincide or fall on an end, so empty pieces are covered too.
    for (std::size_t b = a; b <= msg.size(); b += 5) {
      SipHasher h = SipHasher::sip13();
      h.write(std::span(msg.data(), a)).write(std::span(msg.data() + a, b - a));
      h.write(std::span(msg.data() + b, msg.size() - b));
      ASSERT_EQ(h.finish(), whole) << a << " " << b;
    }
  }
  // Byte by byte too, and finishing midway leaves the hasher usable.
  SipHasher h = SipHasher::sip13();
  for (std::size_t i = 0; i < msg.size(); ++i) {
    h.write_u8(msg[i]);
    if (i == 10) {
      EXPECT_EQ(h.finish(), siphash13(std::span(msg.data(), 11)));
    }
  }
  EXPECT_EQ(h.finish(), whole);
}

TEST(SipHash, IntegersAreLittleEndianAndTextIsItsBytes) {
  SipHasher h = SipHasher::sip24(kK0, kK1);
  // The writes add 1 + 4 + 8 + 2 bytes, which in little-endian order are 00 to 0e. The result must
  // therefore equal the 15-byte SipHash-2-4 entry of the table above.
  h.write_u8(0).write_u32_le(0x04030201u).write_u64_le(0x0c0b0a0908070605ULL).write(std::string_view("\x0d\x0e", 2));
  EXPECT_EQ(h.finish(), 0xa129ca6149be45e5ULL);
  EXPECT_EQ(SipHasher::sip13().write(std::string_view("abc")).finish(),
            siphash13(std::array<std::uint8_t, 3>{'a', 'b', 'c'}));
}

}  // namespace
}  // namespace hm
