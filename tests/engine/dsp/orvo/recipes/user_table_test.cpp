/*
 * Feeds hand-built payloads of 16-bit amplitude and phase records to user_table_spectra and checks
 * the complex bins that come back. The cases cover clamped frame and harmonic counts, the
 * conversion of one record into one bin, and payloads that end early or cannot be decoded. In each
 * case the result keeps its full shape, and bins without a record stay zero.
 */
#include "engine/dsp/orvo/recipes/user_table.h"

#include <gtest/gtest.h>

#include "engine/dsp/orvo/recipes/user_payload.h"

namespace hm {
namespace {

using testing::payload;
using testing::user_table;

TEST(UserTableSpectra, CountsAreClampedAndEachRecordLandsOnItsHarmonic) {
  struct Case {
    std::uint64_t frames, harm, want_frames, stride;
  };
  // Zero counts become 1 and 1, 40 frames become 32, and 2000 harmonics become 1023, which is what
  // a 1024-bin frame holds besides bin 0.
  for (const Case c : {Case{0, 0, 1, 1}, Case{40, 3, 32, 3}, Case{2, 2000, 2, 1023}}) {
    // Frame f, harmonic k carries amplitude f * 1000 + k + 1 at phase 0.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> records;
    // Records are packed with the clamped stride, not the requested count: with harm at 2000,
    // frame 1 starts at record 1023.
    for (std::uint64_t f = 0; f < c.want_frames; ++f)
      for (std::uint64_t k = 0; k < c.stride; ++k)
        records.emplace_back(static_cast<std::uint16_t>(f * 1000 + k + 1), 0);
    const auto spectra = user_table_spectra(user_table(c.frames, c.harm, payload(records)));
    ASSERT_EQ(spectra.size(), c.want_frames) << c.frames;
    for (std::uint64_t f = 0; f < c.want_frames; ++f) {
      ASSERT_EQ(spectra[f].size(), 1024u);
      EXPECT_EQ(spectra[f][0], Complex{});
      // The first and last harmonic of a frame show a wrong stride or an offset of one.
      for (const std::uint64_t k : {std::uint64_t{0}, c.stride - 1})
        EXPECT_FLOAT_EQ(spectra[f][k + 1].real(), static_cast<float>(f * 1000 + k + 1) / 65535.0f)
            << "frame " << f << " harmonic " << k + 1;
      if (c.stride < 1023) { EXPECT_EQ(spectra[f][c.stride + 1], Complex{}); }
    }
  }
}

TEST(UserTableSpectra, AmplitudeAndPhaseBecomeOneComplexBin) {
  struct Case {
    std::uint16_t amp, phase;
    Complex bin;
  };
  // Phase counts 65536 to the turn: 16384 is a quarter turn, so full amplitude lands on +i, and
  // 32768 is half a turn, so 32768 / 65535 lands near -0.5.
  for (const Case c : {Case{65535, 16384, {0.0f, 1.0f}}, Case{65535, 0, {1.0f, 0.0f}},
                       Case{32768, 32768, {-0.5f, 0.0f}}, Case{0, 12345, {0.0f, 0.0f}}}) {
    const auto s = user_table_spectra(user_table(1, 1, payload({{c.amp, c.phase}})));
    EXPECT_NEAR(s[0][1].real(), c.bin.real(), 1e-4f) << c.amp << " " << c.phase;
    EXPECT_NEAR(s[0][1].imag(), c.bin.imag(), 1e-4f) << c.amp << " " << c.phase;
  }
}

TEST(UserTableSpectra, MissingOrUnreadableBytesLeaveBinsSilent) {
  // Four bytes for two harmonics: the first is read, the second is past the end.
  const auto short_payload = user_table_spectra(user_table(1, 2, payload({{65535, 0}})));
  EXPECT_NEAR(short_payload[0][1].real(), 1.0f, 1e-6f);
  EXPECT_EQ(short_payload[0][2], Complex{});
  // Only the first frame's records: the second frame is silent.
  const auto one_frame = user_table_spectra(user_table(2, 1, payload({{65535, 0}})));
  ASSERT_EQ(one_frame.size(), 2u);
  EXPECT_EQ(one_frame[1][1], Complex{});
  for (const char* bad : {"not base64!", "AAA", "AAAA AAAA"}) {
    const auto s = user_table_spectra(user_table(3, 4, bad));
    ASSERT_EQ(s.size(), 3u);
    for (const auto& frame : s)
      for (const Complex c : frame) ASSERT_EQ(c, Complex{}) << bad;
  }
}

}  // namespace
}  // namespace hm
