/*
 * Drives a stereo imager at 48 kHz and compares its output, filter coefficients, meter readouts
 * and scope taps with values worked out from its input. The fixture builds the device,
 * process_blocks feeds it 256 samples at a time, and the results come back as returned audio or
 * through the taps. Averages and filter states carry over from one block to the next, so several
 * tests depend on the order of their runs, and reset separates the runs that must not affect each
 * other.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/catalog/catalog.h"
#include "engine/dsp/more/imager.h"
#include "engine/dsp/more/signals.h"

namespace hm {
namespace {

using namespace hm::testing;

// Each test starts with a device built from an empty parameter map and calls build again for other
// settings. The rate is fixed at 48000, which the tones and the expected filter designs below
// repeat.
class ImagerTest : public DeviceTest<StereoImager> {
 protected:
  void SetUp() override { build({}); }
  void build(ParamMap params) { build_device("imager", 48000, std::move(params)); }
  float readout(std::size_t i) const { return taps->value(i); }
  // process_blocks makes no call at all for an empty signal, so a zero-length block has to be sent
  // to the device directly.
  void run_empty() {
    std::vector<float> none;
    device->process(none, none, {});
  }
};

TEST_F(ImagerTest, WidthScalesTheSideAroundAnUnchangedMid) {
  const auto l = noise(2048, 0.5f, 1), r = noise(2048, 0.5f, 2);
  struct Case {
    double width, output_db;
  };
  // The gain applies after the width: 6 dB multiplies both channels by 10^(6/20) = 1.995, and -3
  // dB by 0.708.
  for (const Case c : {Case{1, 6}, Case{0, 0}, Case{2, 0}, Case{-1, 0}, Case{0.5, -3}}) {
    build({{"width", c.width}, {"output_db", c.output_db}});
    const Stereo out = process_blocks(*device, {l, r});
    const float g = std::pow(10.0f, static_cast<float>(c.output_db) / 20.0f);
    for (std::size_t i = 0; i < l.size(); ++i) {
      const float mid = (l[i] + r[i]) * 0.5f, side = (l[i] - r[i]) * 0.5f * static_cast<float>(c.width);
      ASSERT_NEAR(out.left[i], (mid + side) * g, 1e-6f) << c.width << " " << i;
      ASSERT_NEAR(out.right[i], (mid - side) * g, 1e-6f) << c.width << " " << i;
    }
    if (c.width == -1) {  // polarity of the side swapped: the channels trade places
      EXPECT_NEAR(out.left[10], r[10], 1e-6f);
      EXPECT_NEAR(out.right[10], l[10], 1e-6f);
    }
    if (c.width == 0) {
      // With no side left both channels are the same mid, so they must match exactly, without a
      // tolerance.
      EXPECT_EQ(out.left, out.right);
    }
  }
}

TEST_F(ImagerTest, MonoBelowSwitchesOnAtTwentyHertz) {
  struct Case {
    double mono_below;
    bool on;
    float corner;
  };
  // Below 20 Hz the switch is off, yet the filters are still designed with the corner held at 20
  // Hz: 19.9 gives off and 20.
  for (const Case c : {Case{0, false, 20}, Case{19.9, false, 20}, Case{20, true, 20}, Case{150, true, 150}}) {
    build({{"mono_below", c.mono_below}});
    EXPECT_EQ(dev->mono_low(), c.on) << c.mono_below;
    const BiquadCoeffs want = biquad_design(BiquadKind::HighPass, 48000, c.corner, 0.707f, 0);
    for (const Biquad& s : dev->side_hp()) {
      EXPECT_EQ(s.coeffs.b0, want.b0);
      EXPECT_EQ(s.coeffs.a1, want.a1);
    }
  }
}

TEST_F(ImagerTest, BassMonoRemovesLowSideAndKeepsHighSide) {
  build({{"mono_below", 200.0}});
  auto side_out = [&](float freq) {
    // Without the reset the 2000 Hz run would start on the filter state left by the 40 Hz run.
    device->reset();
    const auto s = sine(48000, freq, 48000, 0.5f);
    // Opposite channels cancel in the mid, so the whole signal is side and the ratio below
    // measures the side path alone.
    const Stereo out = process_blocks(*device, {s, scaled(s, -1.0f)});
    std::vector<float> side(out.left.size());
    for (std::size_t i = 0; i < side.size(); ++i) side[i] = (out.left[i] - out.right[i]) * 0.5f;
    // The first half second is skipped on both sides of the ratio so that the filter's settling
    // does not count.
    return rms(side, 24000) / rms(s, 24000);
  };
  EXPECT_LT(side_out(40.0f), 0.01f);     // two octaves under the corner: about -56 dB
  EXPECT_GT(side_out(2000.0f), 0.99f);
  // The mid is never filtered.
  device->reset();
  const auto m = sine(4800, 40.0f, 48000, 0.5f);
  const Stereo out = process_blocks(*device, {m, m});
  // Equal channels give a side of exactly 0, and (m + m) * 0.5 is exact in floating point, so the
  // output can be compared bit for bit.
  EXPECT_EQ(out.left, m);
}

TEST_F(ImagerTest, CorrelationAndSideToMidReadouts) {
  // Identical channels: correlation +1, no side, so the ratio sinks to 10 log10(1e-12 / mid^2).
  const std::vector<float> dc(48000 * 5, 0.1f);
  process_blocks(*device, {dc, dc});
  // The mid is 0.1, so mid^2 is 0.01 and the ratio is 10 log10(1e-12 / 0.01) = -100 dB.
  EXPECT_NEAR(readout(StereoImager::kCorrelation), 1.0f, 1e-5f);
  EXPECT_NEAR(readout(StereoImager::kSideToMidDb), -100.0f, 0.01f);
  EXPECT_FLOAT_EQ(readout(StereoImager::kPeakLeft), 0.1f);

  // Opposite channels: no mid at all, correlation falls towards -1 and the ratio reads -120
  // once the mid^2 average has decayed to 1e-12.
  const auto s = sine(48000 * 5, 300.0f, 48000, 0.5f);
  // There is no reset here: the averages start from the constant signal above and need the five
  // seconds to forget it.
  process_blocks(*device, {s, scaled(s, -1.0f)});
  EXPECT_NEAR(readout(StereoImager::kCorrelation), -1.0f, 1e-3f);
  EXPECT_EQ(readout(StereoImager::kSideToMidDb), -120.0f);

  // Silence: the averages decay until left^2 x right^2 <= 1e-24, then correlation 0.
  const std::vector<float> zero(48000 * 4, 0.0f);
  process_blocks(*device, {zero, zero});
  EXPECT_EQ(readout(StereoImager::kCorrelation), 0.0f);
  // The peak covers the latest block only, so it is 0 after a silent one.
  EXPECT_EQ(readout(StereoImager::kPeakLeft), 0.0f);
}

TEST_F(ImagerTest, EmptyBlockRecomputesReadoutsFromStoredAveragesAndWritesNoScope) {
  const auto l = noise(9600, 0.3f, 3);
  // Halving one channel keeps a side: mid 0.75 l and side 0.25 l, a ratio near -9.5 dB, well away
  // from the floor.
  const auto r = scaled(l, 0.5f);
  process_blocks(*device, {l, r});
  const float corr = readout(StereoImager::kCorrelation), ratio = readout(StereoImager::kSideToMidDb);
  // A peak above 0 here gives the zero peaks after the empty blocks their meaning.
  ASSERT_GT(readout(StereoImager::kPeakLeft), 0.0f);
  const auto count = taps->taps[0].count();
  EXPECT_EQ(count, 9600u);
  // Three empty blocks in a row would expose an average that decays a little on each call.
  for (int k = 0; k < 3; ++k) run_empty();
  EXPECT_EQ(taps->taps[0].count(), count);
  EXPECT_EQ(taps->taps[1].count(), count);
  EXPECT_EQ(readout(StereoImager::kCorrelation), corr);
  EXPECT_EQ(readout(StereoImager::kSideToMidDb), ratio);
  EXPECT_EQ(readout(StereoImager::kPeakLeft), 0.0f);
  EXPECT_EQ(readout(StereoImager::kPeakRight), 0.0f);

  // The scope taps hold the output, left on tap 0, right on tap 1.
  const Stereo out = process_blocks(*device, {l, r});
  EXPECT_EQ(taps->taps[0].latest(100), std::vector<float>(out.left.end() - 100, out.left.end()));
  EXPECT_EQ(taps->taps[1].latest(100), std::vector<float>(out.right.end() - 100, out.right.end()));

  // reset clears the averages: an empty block then reads no correlation and no mid.
  device->reset();
  run_empty();
  EXPECT_EQ(readout(StereoImager::kCorrelation), 0.0f);
  // With side and mid both 0 the ratio reads its -120 dB floor.
  EXPECT_EQ(readout(StereoImager::kSideToMidDb), -120.0f);
}

TEST_F(ImagerTest, ComesFromTheRegistryWithItsCatalogRows) {
  const DeviceInfo* info = device_info("imager");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name, "Stereo Imager");
  // The size is asserted first because the next line indexes the rows.
  ASSERT_EQ(info->params.size(), 3u);
  EXPECT_EQ(info->params[1].unit, "Hz");
  EXPECT_EQ(taps->taps.size(), 2u);
  EXPECT_EQ(taps->taps[0].length(), 8192u);
  // The sample-by-sample comparisons above line up input and output at the same index, which holds
  // only without latency.
  EXPECT_EQ(device->latency(), 0u);
}

}  // namespace
}  // namespace hm
