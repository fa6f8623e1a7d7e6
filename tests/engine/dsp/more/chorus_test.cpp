#include <gtest/gtest.h>

#include <cmath>

#include "engine/catalog/catalog.h"
#include "engine/dsp/more/chorus.h"
#include "engine/dsp/more/signals.h"

namespace hm {
namespace {

using namespace hm::testing;

class ChorusTest : public DeviceTest<Chorus> {
 protected:
  void SetUp() override { build({}); }
  void build(ParamMap params, float rate = 48000) { build_device("chorus", rate, std::move(params)); }
  static Stereo impulse(std::size_t n) {
    Stereo s{std::vector<float>(n), std::vector<float>(n)};
    s.left[0] = s.right[0] = 1.0f;
    return s;
  }
};

TEST_F(ChorusTest, DryWetLaw) {
  const auto l = noise(4096, 0.5f, 1), r = noise(4096, 0.5f, 2);
  build({{"mix", 0.0}, {"feedback", 0.5}});
  const Stereo dry = process_blocks(*device, {l, r});
  EXPECT_EQ(dry.left, l);
  EXPECT_EQ(dry.right, r);

  // mix 1 keeps half the dry signal: an impulse is 0.5 now and 1 after the fixed delay.
  build({{"mix", 1.0}, {"depth_ms", 0.0}, {"delay_ms", 10.0}});
  const Stereo out = process_blocks(*device, impulse(1024), 1024);
  for (const auto* ch : {&out.left, &out.right}) {
    EXPECT_FLOAT_EQ((*ch)[0], 0.5f);
    EXPECT_NEAR((*ch)[480], 1.0f, 1e-3f);
    for (std::size_t i = 1; i < 1024; ++i)
      if (i < 479 || i > 481) {
        ASSERT_EQ((*ch)[i], 0.0f) << i;
      }
  }
  EXPECT_NEAR(taps->value(Chorus::kPeak), 1.0f, 1e-3f);
}

TEST_F(ChorusTest, DelayLineLengthAndLimits) {
  EXPECT_EQ(dev->line_length(), 4800u);
  build({{"delay_ms", 1000.0}, {"depth_ms", 10.0}});
  for (float p : {0.0f, 0.25f, 0.5f}) EXPECT_EQ(dev->delay_samples(p), 4798.0f);
  // The 0.5 ms floor flattens the lower half of a deep sweep around a short base delay.
  build({{"delay_ms", 1.0}, {"depth_ms", 10.0}});
  EXPECT_NEAR(dev->delay_samples(0.25f), 528.0f, 1e-2f);  // 11 ms
  EXPECT_NEAR(dev->delay_samples(0.75f), 24.0f, 1e-4f);   // held at 0.5 ms
  EXPECT_NEAR(dev->delay_samples(0.6f), 24.0f, 1e-4f);
  // Nothing reads beyond the line whatever the settings.
  Stereo loud{noise(48000, 1.0f, 3), noise(48000, 1.0f, 4)};
  build({{"delay_ms", 1e6}, {"depth_ms", 1e6}, {"rate_hz", 7.9}, {"feedback", 0.9}, {"mix", 1.0}});
  const Stereo out = process_blocks(*device, loud, 1024);
  EXPECT_TRUE(std::isfinite(out.peak()));

  build({}, 44100.0f);
  EXPECT_EQ(dev->line_length(), 4410u);
  // Below 10 Hz there is no line: audio passes and the readouts stay untouched.
  build({{"mix", 1.0}}, 9.0f);
  EXPECT_EQ(dev->line_length(), 0u);
  const Stereo passed = process_blocks(*device, {noise(64, 0.5f), noise(64, 0.5f, 9)});
  EXPECT_EQ(passed.left, noise(64, 0.5f));
  EXPECT_EQ(taps->value(Chorus::kPeak), 0.0f);
}

TEST_F(ChorusTest, PhaseSurvivesPrepareAndResetWritePositionOnlyReset) {
  build({{"rate_hz", 1.0}});
  process_blocks(*device, {std::vector<float>(12000, 0.1f), std::vector<float>(12000, 0.1f)});
  EXPECT_NEAR(dev->phase(), 0.25f, 1e-4f);
  EXPECT_EQ(taps->value(Chorus::kPhase), dev->phase());
  EXPECT_EQ(dev->write_pos(), 12000u % 4800u);

  const float phase = dev->phase();
  device->reset();
  EXPECT_EQ(dev->phase(), phase);
  EXPECT_EQ(dev->write_pos(), 12000u % 4800u);
  device->prepare(96000, 1024);
  EXPECT_EQ(dev->phase(), phase);
  EXPECT_EQ(dev->write_pos(), 0u);
  EXPECT_EQ(dev->line_length(), 9600u);

  // An empty block republishes the phase with a peak of 0.
  std::vector<float> none;
  device->process(none, none, {});
  EXPECT_EQ(taps->value(Chorus::kPhase), phase);
  EXPECT_EQ(taps->value(Chorus::kPeak), 0.0f);
}

TEST_F(ChorusTest, ResetSilencesTheLines) {
  build({{"mix", 1.0}, {"depth_ms", 0.0}, {"delay_ms", 10.0}, {"feedback", 0.5}});
  process_blocks(*device, {noise(4800, 0.5f), noise(4800, 0.5f, 5)});
  device->reset();
  const auto in = sine(1024, 440.0f, 48000, 0.5f);
  const Stereo out = process_blocks(*device, {in, in});
  for (std::size_t i = 0; i < 470; ++i) ASSERT_EQ(out.left[i], 0.5f * in[i]) << i;
}

TEST_F(ChorusTest, RightSweepLeadsTheLeftByAQuarterCycle) {
  // Clicks every 960 samples; the echo's distance from its click follows each channel's LFO.
  build({{"rate_hz", 1.0}, {"depth_ms", 5.0}, {"delay_ms", 10.0}, {"mix", 1.0}});
  const std::size_t n = 96000, spacing = 960;
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  for (std::size_t i = 0; i < n; i += spacing) s.left[i] = s.right[i] = 1.0f;
  const Stereo out = process_blocks(*device, s);
  auto longest_at = [&](const std::vector<float>& ch) {
    std::size_t best_click = 0;
    float best = 0;
    for (std::size_t c = n / 4; c < n * 3 / 4; c += spacing) {  // one LFO cycle
      float num = 0, den = 0;  // centroid of the wet echo within the slot
      for (std::size_t k = 1; k < spacing; ++k) {
        num += static_cast<float>(k) * std::abs(ch[c + k]);
        den += std::abs(ch[c + k]);
      }
      if (den > 0 && num / den > best) best = num / den, best_click = c;
    }
    return static_cast<double>(best_click) / 48000.0;
  };
  // Right longest at 1 s (phase 0 + a quarter), left at 1.25 s.
  EXPECT_NEAR(longest_at(out.right), 1.0, 0.021);
  EXPECT_NEAR(longest_at(out.left), 1.25, 0.021);
}

TEST_F(ChorusTest, FullFeedbackStillDecays) {
  build({{"feedback", 0.9}, {"mix", 1.0}, {"depth_ms", 0.0}, {"delay_ms", 5.0}});
  const Stereo out = process_blocks(*device, impulse(96000));
  const std::vector<float> first(out.left.begin(), out.left.begin() + 4800);
  const std::vector<float> last(out.left.end() - 4800, out.left.end());
  EXPECT_LT(rms(last), rms(first) * 1e-3f);
}

TEST_F(ChorusTest, CatalogRows) {
  const DeviceInfo* info = device_info("chorus");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name, "Chorus");
  ASSERT_EQ(info->params.size(), 5u);
  EXPECT_EQ(info->params[3].max, 0.9);
  EXPECT_TRUE(taps->taps.empty());
}

}  // namespace
}  // namespace hm
