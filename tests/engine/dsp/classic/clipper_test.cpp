#include "engine/dsp/classic/clipper.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/dsp/builtin/dynamics_fixture.h"

namespace hm::testing {
namespace {

Clipper& clipper(Rig& rig) { return dynamic_cast<Clipper&>(*rig.device); }

TEST(Clipper, FourTimesOversamplingFilterAndItsPhases) {
  Rig rig("clipper");
  const auto& h = clipper(rig).filter();
  const double sum = std::accumulate(h.begin(), h.end(), 0.0);
  EXPECT_NEAR(sum, 1.0, 1e-6);
  for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(h[i], h[128 - i]) << i;  // linear phase
  // Every fourth tap but the centre is a zero of the sinc; each polyphase branch has unity gain.
  EXPECT_NEAR(h[60], 0.0f, 1e-9f);
  EXPECT_NEAR(h[64], 0.25f, 0.01f);
  for (std::size_t k = 0; k < 4; ++k) {
    double branch = 0.0;
    for (std::size_t m = 0; 4 * m + k < h.size(); ++m) branch += 4.0 * h[4 * m + k];
    EXPECT_NEAR(branch, 1.0, 1e-3) << "phase " << k;
  }
}

TEST(Clipper, LatencyIsFortyEightFramesAtEveryRate) {
  for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
    Rig rig("clipper", rate, params_of("clipper"));
    EXPECT_EQ(rig.device->latency(), 48u);
    Signal impulse(256, 0.0f);
    impulse[10] = 0.5f;  // below the knee: passes unclipped
    const Signal out = rig.run(impulse).first;
    const auto peak = std::max_element(out.begin(), out.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_EQ(peak - out.begin(), 58) << rate;
    EXPECT_NEAR(*peak, 0.5f, 0.02f);  // the two filters' band edge takes a little of a lone impulse
  }
}

TEST(Clipper, NoOutputSampleExceedsTheCeiling) {
  struct Case {
    double input_db, ceiling_db, shape, output_db;
  } cases[] = {{12, -1, 0.3, 0}, {12, -1, 0, 0}, {12, -1, 1, 0}, {24, -12, 0.5, 0}, {24, 0, 0, 0}, {12, -1, 0.3, -6}};
  for (const Case& c : cases) {
    Rig rig("clipper", 48000.0f,
            params_of("clipper", {{"input_db", c.input_db}, {"ceiling_db", c.ceiling_db}, {"shape", c.shape},
                                  {"output_db", c.output_db}}));
    Signal l = sine(48000, 1.0f, 997, 48000), r = noise(48000, 1.0f);
    const auto [out_l, out_r] = rig.run(l, &r);
    const float limit = static_cast<float>(std::pow(10.0, c.ceiling_db / 20) * std::pow(10.0, c.output_db / 20));
    EXPECT_LE(std::max(peak_of(out_l), peak_of(out_r)), limit * 1.000001f) << c.input_db << " " << c.ceiling_db;
    // The look-ahead gain also pulls the filters' overshoot under the ceiling, so peaks sit a
    // little below it.
    EXPECT_GT(peak_of(out_l), limit * 0.75f);
    EXPECT_GT(rig.value(0), 1.0f);  // it did reduce
  }
}

TEST(Clipper, ShapeSetsTheKneeBelowTheCeiling) {
  // Shape 1 bends from 0: a level well under the ceiling already comes out lower; shape 0
  // leaves it alone.
  auto out_peak = [](double shape) {
    Rig rig("clipper", 48000.0f, params_of("clipper", {{"shape", shape}, {"ceiling_db", 0}}));
    return peak_of(rig.run(sine(9600, 0.5f, 200, 48000)).first, 4800);
  };
  EXPECT_NEAR(out_peak(0), 0.5f, 0.002f);
  EXPECT_NEAR(out_peak(1), std::tanh(0.5f), 0.002f);
}

TEST(Clipper, DeltaOfAnUnclippedSignalIsNearlySilent) {
  Rig rig("clipper", 48000.0f, params_of("clipper", {{"delta", 1}}));
  const Signal out = rig.run(sine(9600, 0.3f, 1000, 48000)).first;
  EXPECT_LT(peak_of(out, 200), 0.001f);
  // Clipped hard, delta plays what was taken off.
  Rig hot("clipper", 48000.0f, params_of("clipper", {{"delta", 1}, {"input_db", 12}}));
  EXPECT_GT(peak_of(hot.run(sine(9600, 1.0f, 1000, 48000)).first, 200), 1.0f);
}

TEST(Clipper, SmoothedControlsArePrimedOnTheFirstApply) {
  Rig rig("clipper", 48000.0f, params_of("clipper", {{"ceiling_db", -6}, {"delta", 1}}));
  EXPECT_FLOAT_EQ(clipper(rig).control(Clipper::kCeiling).value, std::pow(10.0f, -6.0f / 20.0f));
  EXPECT_EQ(clipper(rig).control(Clipper::kDelta).value, 1.0f);
  rig.device->apply_params(params_of("clipper", {{"delta", 0}}));
  EXPECT_EQ(clipper(rig).control(Clipper::kDelta).value, 1.0f);
  rig.run(constant(960, 0.0f));
  EXPECT_NEAR(clipper(rig).control(Clipper::kDelta).value, std::exp(-1.0f), 0.01f);
  // A ceiling that is not a number is taken as 0 dB.
  rig.device->prepare(48000.0f, 1024);
  rig.device->apply_params(params_of("clipper", {{"ceiling_db", std::nan("")}}));
  EXPECT_EQ(clipper(rig).control(Clipper::kCeiling).value, 1.0f);
}

TEST(Clipper, EmptyBlockChangesNoSignalState) {
  const Signal in = sine(2048, 1.0f, 440, 48000);
  Rig plain("clipper", 48000.0f, params_of("clipper", {{"input_db", 6}}));
  Rig gapped("clipper", 48000.0f, params_of("clipper", {{"input_db", 6}}));
  Signal a = in, b = in;
  plain.device->process(std::span(a).first(1024), std::span(a).first(1024), {});
  gapped.device->process(std::span(b).first(1024), std::span(b).first(1024), {});
  std::vector<float> none;
  gapped.device->process(none, none, {});
  EXPECT_EQ(gapped.value(0), 0.0f);
  Signal ar(in.begin() + 1024, in.end()), br = ar;
  Signal al = ar, bl = br;
  plain.device->process(al, ar, {});
  gapped.device->process(bl, br, {});
  EXPECT_EQ(al, bl);
}

TEST(Clipper, SilenceZeroesTheMeterEnvelopes) {
  Rig rig("clipper", 48000.0f, params_of("clipper", {{"input_db", 12}}));
  rig.run(sine(4800, 1.0f, 440, 48000));
  ASSERT_GT(rig.value(0), 0.0f);
  rig.run(constant(48000, 0.0f));
  EXPECT_EQ(rig.value(0), 0.0f);   // an input envelope under 1e-5 reports no reduction
  EXPECT_GT(rig.value(1), 0.0f);   // still releasing over 60 ms steps
  rig.run(constant(48000, 0.0f));
  EXPECT_EQ(rig.value(1), 0.0f);   // under 1e-9 both envelopes are cleared
}

}  // namespace
}  // namespace hm::testing
