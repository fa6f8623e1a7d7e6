/*
 * Pins the sample rate conversion of in-memory audio: which rates leave the input as it is, how
 * long the result is, and that events, level and frequency survive. The tests feed synthetic sines
 * or a single impulse to resample_channels and check the returned channels directly, so no audio
 * file is read. The length arithmetic is also checked on its own through converted_frames, for
 * frame counts too large to allocate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/assets/audio_file.h"
#include "engine/assets/audio_limits.h"

namespace hm {
namespace {

// Phase starts at zero for frame 0 whatever the rate, so a sine made at the target rate can serve
// as the expected result of a conversion.
std::vector<float> sine(std::size_t n, double freq, double rate, float amp = 0.5f) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = amp * static_cast<float>(std::sin(2 * M_PI * freq * i / rate));
  return v;
}

TEST(Resample, CloseOrUnusableRatesReturnTheInput) {
  const AudioChannels in{sine(1000, 440, 44100), sine(1000, 220, 44100)};
  EXPECT_EQ(resample_channels(in, 44100, 44100.3), in);
  EXPECT_EQ(resample_channels(in, 44100, 44099.6), in);
  EXPECT_EQ(resample_channels(in, 0, 48000), in);
  EXPECT_EQ(resample_channels(in, 44100, -1), in);
  EXPECT_EQ(resample_channels(in, std::numeric_limits<double>::quiet_NaN(), 48000), in);
  EXPECT_TRUE(resample_channels({}, 44100, 48000).empty());
}

TEST(Resample, LengthIsExactlyTheConvertedLength) {
  struct Case {
    std::size_t n;
    double from, to;
    std::size_t want;
  };
  // The exact length is rounded to a whole frame: 4095 * 48000 / 22050 = 8914.29 gives 8914, and
  // one frame at 44100 (1.09) stays one.
  for (const auto& c : {Case{44100, 44100, 48000, 48000}, Case{48000, 48000, 44100, 44100},
                        Case{1, 44100, 48000, 1}, Case{4095, 22050, 48000, 8914},
                        Case{4097, 96000, 44100, 1882}, Case{100000, 44100, 96000, 217687},
                        Case{10, 8000, 192000, 240}}) {
    const auto out = resample_channels({sine(c.n, 440, c.from), sine(c.n, 440, c.from)}, c.from, c.to);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].size(), c.want) << c.n << " " << c.from << " -> " << c.to;
    EXPECT_EQ(out[1].size(), c.want);
  }
}

// A conversion keeps every frame whatever the rates, up from the lowest playable rate to the
// highest a file grows 96-fold: the length is judged before it (by decoding at the rate converted
// to), never cut here.
TEST(Resample, TheConvertedLengthIsNeverCut) {
  EXPECT_EQ(resample_channels({sine(2000, 440, 8000)}, kLowestPlayableRate, kHighestPlayableRate).at(0).size(),
            192000u);
  EXPECT_EQ(converted_frames(kLongestPlayableFrames, 8000, 48000), 6 * kLongestPlayableFrames);
  EXPECT_EQ(converted_frames(kLongestPlayableFrames, 44100, 48000), 188081633u);
  // Growing 96-fold would overflow 64 bits, so the count saturates instead of wrapping.
  EXPECT_EQ(converted_frames(UINT64_MAX, 8000, 768000), UINT64_MAX);
  EXPECT_EQ(converted_frames(44100, 44100, 48000), 48000u);
  EXPECT_EQ(converted_frames(1000, 0, 48000), 1000u);
}

// An impulse half-way through keeps its time: the converter's delay is gone.
TEST(Resample, EventsKeepTheirTimePosition) {
  std::vector<float> click(44100, 0.0f);
  click[22050] = 1.0f;
  const auto out = resample_channels({click}, 44100, 48000);
  ASSERT_EQ(out[0].size(), 48000u);
  std::size_t peak = 0;
  for (std::size_t i = 0; i < out[0].size(); ++i)
    if (std::abs(out[0][i]) > std::abs(out[0][peak])) peak = i;
  EXPECT_EQ(peak, 24000u);
}

TEST(Resample, SineKeepsItsLevelAndFrequency) {
  const auto out = resample_channels({sine(44100, 1000, 44100)}, 44100, 48000);
  const auto want = sine(48000, 1000, 48000);
  double err = 0;
  // The 2000 frames at either end are left out, where the signal starts and stops abruptly.
  // Comparing sample by sample also catches a shift in time.
  for (std::size_t i = 2000; i < 46000; ++i) err = std::max(err, double(std::abs(out[0][i] - want[i])));
  EXPECT_LT(err, 1e-4);
}

}  // namespace
}  // namespace hm
