/*
 * Checks two base64 forms: a padded one that accepts just the canonical text, and an unpadded one
 * whose decoder also takes trailing padding. Both decoders return an optional, so refused text
 * differs from empty text, which decodes to no bytes.
 */
#include "engine/util/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hm {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, RoundTripsEveryTailLength) {
  // The RFC 4648 test vectors cover no padding, one "=" and two.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, coded] : cases) {
    EXPECT_EQ(base64_encode(bytes_of(plain)), coded);
    const auto back = base64_decode(coded);
    ASSERT_TRUE(back.has_value()) << coded;
    EXPECT_EQ(*back, bytes_of(plain)) << coded;
  }
  // Adds a zero byte and bytes above 0x7F, which the text cases lack.
  const std::vector<std::uint8_t> high{0xFF, 0xFE, 0x00, 0x80};
  EXPECT_EQ(base64_decode(base64_encode(high)), high);
}

TEST(Base64, RefusesAnythingButCanonicalPaddedText) {
  // `Zh==` and `Zm9=` have the right shape, but their last letter sets bits that belong to no
  // byte. `Zg==` is the one spelling of "f".
  for (const char* bad : {"Zg", "Zm8", "Zg=", "Z===", "Zm9v\n", " Zm9v", "Zm-v", "Zm_v", "Zg==Zg==",
                          "Z=g=", "Zh==", "Zm9=", "====", "Zm9vY"}) {
    EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
  }
}

TEST(Base64, UnpaddedFormDropsPaddingAndStillRefusesStrayBits) {
  const float one = 1.0f;
  const auto* p = reinterpret_cast<const std::uint8_t*>(&one);
  // 1.0f is 0x3F800000, stored as 00 00 80 3F on a little-endian machine.
  EXPECT_EQ(base64_encode_unpadded(std::span<const std::uint8_t>(p, 4)), "AACAPw");
  // The number of trailing `=` signs does not matter, but one inside the text, as in `Zg=g` below,
  // is refused.
  for (const char* coded : {"AACAPw", "AACAPw==", "AACAPw=", "AACAPw===="}) {
    const auto back = base64_decode_unpadded(coded);
    ASSERT_TRUE(back.has_value()) << coded;
    EXPECT_EQ(*back, (std::vector<std::uint8_t>{0, 0, 0x80, 0x3F})) << coded;
  }
  EXPECT_EQ(base64_encode_unpadded(bytes_of("foobar")), "Zm9vYmFy");
  EXPECT_EQ(base64_decode_unpadded(""), std::vector<std::uint8_t>{});
  for (const char* bad : {"Zh", "Zm9", "Z", "Zm9vY", "Zm-v", "Zg=g", " Zm9v"})
    EXPECT_FALSE(base64_decode_unpadded(bad).has_value()) << bad;
}

}  // namespace
}  // namespace hm
