#include "engine/dsp/tune/pitch_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace hm {
namespace {

struct Frame {
  std::size_t sample;  // input sample on which the frame completed
  bool voiced;
  float period;
  float clarity;
};

// Feeds `signal` and records every completed analysis frame.
std::vector<Frame> frames_of(PitchDetector& d, const std::vector<float>& signal) {
  std::vector<Frame> out;
  for (std::size_t i = 0; i < signal.size(); ++i)
    if (d.push(signal[i])) out.push_back({i, d.voiced(), d.period(), d.clarity()});
  return out;
}

std::vector<float> sine(float hz, float rate, std::size_t n, float amp = 0.5f) {
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i)
    s[i] = amp * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i) / rate);
  return s;
}

PitchDetector prepared(float rate, float low = 90.0f, float high = 720.0f) {
  PitchDetector d;
  d.prepare(rate);
  d.set_range(low, high);
  return d;
}

TEST(PitchDetector, SteadySineVoicesOnTheThirdAcceptedFrameAndThenHopsFaster) {
  PitchDetector d = prepared(48000.0f);
  auto frames = frames_of(d, sine(220.0f, 48000.0f, 48000));
  ASSERT_GT(frames.size(), 20u);

  // The first voiced frame is preceded by exactly two confirming frames within 10 % of it.
  std::size_t first = 0;
  while (first < frames.size() && !frames[first].voiced) ++first;
  ASSERT_LT(first, 8u) << "a clean sine voices within the first few frames";
  ASSERT_GE(first, 2u);
  for (std::size_t k = first - 2; k <= first; ++k) {
    EXPECT_GE(frames[k].clarity, 0.8f);
    EXPECT_GT(frames[k].period, 0.0f);
  }
  if (first >= 3) {
    EXPECT_TRUE(frames[first - 3].period == 0.0f ||
                std::fabs(frames[first - 3].period / frames[first - 2].period - 1) >= 0.1f);
  }

  // Unvoiced frames every 48 decimated samples (192 input), voiced every 24 (96 input).
  for (std::size_t k = 1; k <= first; ++k) EXPECT_EQ(frames[k].sample - frames[k - 1].sample, 192u);
  for (std::size_t k = first + 1; k < frames.size(); ++k) {
    ASSERT_TRUE(frames[k].voiced);
    EXPECT_EQ(frames[k].sample - frames[k - 1].sample, 96u);
  }
  EXPECT_NEAR(frames.back().period, 12000.0f / 220.0f, 0.05f);
  EXPECT_GT(frames.back().clarity, 0.95f);
  EXPECT_EQ(d.decimation(), 4u);
}

TEST(PitchDetector, DecimationAndLagRangesFollowTheRate) {
  struct Case {
    float rate, low, high;
    std::uint64_t decimation;
    float dec_rate;
    std::uint64_t min_lag, max_lag;
  };
  const Case cases[] = {
      {48000, 60, 440, 4, 12000, 27, 200},   {48000, 140, 1200, 4, 12000, 10, 86},
      {44100, 90, 720, 4, 11025, 15, 123},   {96000, 90, 720, 8, 12000, 16, 134},
      {8000, 90, 720, 1, 8000, 11, 89},      {16000, 60, 720, 1, 16000, 22, 258},
      {48000, 1e6f, 0.001f, 4, 12000, 258, 3},  // absurd: the lags stay inside the buffers
  };
  for (const Case& c : cases) {
    PitchDetector d = prepared(c.rate, c.low, c.high);
    EXPECT_EQ(d.decimation(), c.decimation) << c.rate;
    EXPECT_FLOAT_EQ(d.rate(), c.dec_rate) << c.rate;
    EXPECT_EQ(d.min_lag(), c.min_lag) << c.rate << " " << c.low;
    EXPECT_EQ(d.max_lag(), c.max_lag) << c.rate << " " << c.low;
  }
}

TEST(PitchDetector, SilenceIsRejectedAndAHeldVoiceDropsOnTheSecondSilentFrame) {
  PitchDetector d = prepared(48000.0f);
  for (const Frame& f : frames_of(d, std::vector<float>(9600, 0.0f))) {
    EXPECT_FALSE(f.voiced);
    EXPECT_EQ(f.clarity, 0.0f);
    EXPECT_EQ(f.period, 0.0f);
  }
  frames_of(d, sine(220.0f, 48000.0f, 9600));
  ASSERT_TRUE(d.voiced());
  // A voiced frame is rejected when its peak is under 0.55: the first one is bridged with the
  // held period, the second drops the voice. Once the window has left the loud part the mean
  // square is under the floor and every frame reports clarity 0.
  auto quiet = frames_of(d, sine(220.0f, 48000.0f, 4000, 1e-4f));
  std::size_t k = 0;
  while (k < quiet.size() && quiet[k].clarity >= 0.55f) ++k;
  ASSERT_LT(k + 1, quiet.size());
  EXPECT_TRUE(quiet[k].voiced) << "one rejected frame is bridged";
  EXPECT_GT(quiet[k].period, 0.0f);
  if (quiet[k + 1].clarity < 0.55f) {
    EXPECT_FALSE(quiet[k + 1].voiced);
    EXPECT_EQ(quiet[k + 1].period, 0.0f);
  }
  EXPECT_FALSE(quiet.back().voiced);
  EXPECT_EQ(quiet.back().clarity, 0.0f);
  EXPECT_EQ(quiet.back().period, 0.0f);
}

TEST(PitchDetector, ALargeDropBelowThePeakCountsAsSilenceUntilThePeakDecays) {
  PitchDetector d = prepared(48000.0f);
  frames_of(d, sine(220.0f, 48000.0f, 9600, 0.5f));
  // 0.5 -> 0.005 is 40 dB down: mean square 1.25e-5 is above the absolute floor but under
  // 2.5e-4 of the peak, until 0.98 per frame has brought the peak down (about 80 frames).
  auto frames = frames_of(d, sine(220.0f, 48000.0f, 48000, 0.005f));
  ASSERT_GT(frames.size(), 100u);
  std::size_t silent = 0;
  for (const Frame& f : frames) silent += f.clarity == 0.0f ? 1 : 0;
  EXPECT_GT(silent, 40u);
  EXPECT_FALSE(frames[10].voiced);
  EXPECT_TRUE(frames.back().voiced);
  EXPECT_NEAR(frames.back().period, 12000.0f / 220.0f, 0.1f);
}

TEST(PitchDetector, AVoiceMovingAnOctaveDownEndsOnTheNewPeriod) {
  PitchDetector d = prepared(48000.0f, 60.0f, 720.0f);
  frames_of(d, sine(200.0f, 48000.0f, 9600));
  ASSERT_TRUE(d.voiced());
  EXPECT_NEAR(d.period(), 60.0f, 0.1f);
  auto frames = frames_of(d, sine(100.0f, 48000.0f, 9600));
  EXPECT_TRUE(frames.back().voiced);
  EXPECT_NEAR(frames.back().period, 120.0f, 0.1f);
}

// A 100 Hz fundamental fades in under a 200 Hz tone: once the peak at the old period falls under
// 0.85 of the new one, the old period is held for two frames and the new one is taken on the
// third frame that agrees.
TEST(PitchDetector, AJumpIsBelievedOnlyOnTheThirdAgreeingFrame) {
  PitchDetector d = prepared(48000.0f, 60.0f, 720.0f);
  frames_of(d, sine(200.0f, 48000.0f, 9600, 0.3f));
  std::vector<float> fading(14400);
  for (std::size_t i = 0; i < fading.size(); ++i) {
    const double t = static_cast<double>(9600 + i) / 48000.0;
    const double a = 1.5 * std::min(1.0, static_cast<double>(i) / 4800.0);
    fading[i] = static_cast<float>(0.3 * (std::sin(2 * std::numbers::pi * 200 * t) +
                                          a * std::sin(2 * std::numbers::pi * 100 * t)));
  }
  auto frames = frames_of(d, fading);
  std::size_t k = 0;
  while (k < frames.size() && frames[k].period < 100.0f) ++k;
  ASSERT_GE(k, 3u);
  ASSERT_LT(k, frames.size());
  EXPECT_NEAR(frames[k].period, 120.0f, 1.0f);
  EXPECT_EQ(frames[k - 1].period, frames[k - 3].period) << "held";
  EXPECT_EQ(frames[k - 2].period, frames[k - 3].period) << "held";
  for (std::size_t j = k - 2; j <= k; ++j) {
    EXPECT_TRUE(frames[j].voiced);
    EXPECT_GT(frames[j].clarity, 0.9f) << "the height of the new peak";
  }
  EXPECT_NEAR(frames.back().period, 120.0f, 0.5f);
}

TEST(PitchDetector, AbsurdRangeStaysInsideItsBuffers) {
  PitchDetector d = prepared(48000.0f, 1e6f, 0.001f);
  auto frames = frames_of(d, sine(47.0f, 48000.0f, 9600));
  EXPECT_FALSE(frames.empty());
}

TEST(PitchDetector, ANonFiniteSampleDoesNotStopTheTracking) {
  PitchDetector d = prepared(48000.0f);
  auto signal = sine(220.0f, 48000.0f, 19200);
  signal[4800] = std::numeric_limits<float>::quiet_NaN();
  signal[4900] = std::numeric_limits<float>::infinity();
  frames_of(d, signal);
  EXPECT_TRUE(d.voiced());
  EXPECT_NEAR(d.period(), 12000.0f / 220.0f, 0.05f);
}

TEST(PitchDetector, ResetForgetsTheVoiceButKeepsTheRange) {
  PitchDetector d = prepared(48000.0f, 60.0f, 440.0f);
  frames_of(d, sine(220.0f, 48000.0f, 9600));
  ASSERT_TRUE(d.voiced());
  d.reset();
  EXPECT_FALSE(d.voiced());
  EXPECT_EQ(d.period(), 0.0f);
  EXPECT_EQ(d.clarity(), 0.0f);
  EXPECT_EQ(d.min_lag(), 27u);
  EXPECT_EQ(d.max_lag(), 200u);
}

}  // namespace
}  // namespace hm
