// The delay's life cycle and once-per-block decisions: target times (free, tempo-synced, limited
// by the lines), glide against crossfade, the style tone filter, readouts and meters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/catalog/catalog.h"
#include "engine/dsp/echo/delay.h"
#include "engine/dsp/echo/echo_signals.h"

namespace hm {
namespace {

using namespace hm::testing;

class DelayTest : public DeviceTest<Delay> {
 protected:
  void build(ParamMap params, float rate = 48000.0f) { build_device("delay", rate, std::move(params)); }
  // One block of silence: runs the block set-up and `frames` samples.
  void step(std::size_t frames = 256, ProcessContext ctx = {}) { run_block(*device, frames, {}, ctx); }
};

TEST(DelayDevice, PassesAudioUntouchedUntilPrepared) {
  Delay d;
  d.apply_params({{"mix", 1.0}});
  Stereo s{{0.5f, -0.25f, 1.0f}, {0.1f, 0.2f, 0.3f}};
  const Stereo in = s;
  d.process(s.left, s.right, {});
  EXPECT_EQ(s.left, in.left);
  EXPECT_EQ(s.right, in.right);
  EXPECT_EQ(d.line_length(), 0u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(d.meters()->value(i), 0.0f) << i;
}

TEST_F(DelayTest, LinesHoldFourAndAHalfSeconds) {
  for (const auto& [rate, frames] : {std::pair{48000.0f, 216000u}, {44100.0f, 198450u}, {8000.0f, 36000u}}) {
    build({}, rate);
    EXPECT_EQ(dev->line_length(), frames) << rate;
    for (auto l : {Delay::kLeft1, Delay::kLeft2, Delay::kRight1, Delay::kRight2}) EXPECT_EQ(dev->line(l).size(), frames);
  }
}

// The delay in use after the first block, in samples at 48 kHz.
TEST_F(DelayTest, TargetTimeIsFreeOrTempoSyncedAndFitsTheLines) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    ParamMap params;
    double tempo;
    double samples;
  };
  const Case cases[] = {
      {{}, 120, 16800},
      {{{"time_ms", 1.0}}, 120, 48},
      {{{"time_ms", 0.001}}, 120, 1},  // never below one sample
      {{{"sync", 1.0}, {"time_ms", 10.0}}, 120, 24000},
      {{{"sync", 0.75}}, 140, 0.75 * 60 / 140 * 48000},
      {{{"sync", 1.0 / 3.0}}, 90, 48000.0 * 60 / 90 / 3},
      // Four beats at 60 BPM ask for 4 s; the swing of `feel` needs room for 1.5 x the time.
      {{{"sync", 4.0}}, 60, 215998.0 / 1.5},
      {{{"sync", 4.0}, {"style", 4.0}}, 60, 215998.0 / 1.5},
      // The space echo keeps room for its longest head.
      {{{"sync", 4.0}, {"style", 3.0}}, 60, 215998.0 / 3},
      {{{"sync", 4.0}, {"style", 3.0}, {"heads", 3.0}}, 60, 215998.0 / 2},
      {{{"sync", 4.0}, {"style", 3.0}, {"heads", 0.0}}, 60, 192000},
      {{{"sync", 4.0}, {"style", 3.0}, {"heads", 1.0}}, 60, 215998.0 / 2},
      {{{"time_ms", 2000.0}, {"style", 3.0}, {"heads", 1.0}}, 60, 96000},
      // A host or an inner device without a usable tempo runs at 120.
      {{{"sync", 1.0}}, 0, 24000},
      {{{"sync", 1.0}}, -90, 24000},
      {{{"sync", 1.0}}, nan, 24000},
      {{{"sync", 1.0}}, inf, 24000},
      {{{"time_ms", 100.0}}, nan, 4800},
  };
  for (const Case& c : cases) {
    build(c.params);
    step(64, at_tempo(c.tempo));
    SCOPED_TRACE(::testing::Message() << "tempo " << c.tempo << ", expect " << c.samples);
    EXPECT_FLOAT_EQ(dev->target(), static_cast<float>(c.samples));
    EXPECT_FLOAT_EQ(dev->delay_in_use(), static_cast<float>(c.samples));  // a new device jumps to it
    EXPECT_FLOAT_EQ(taps->value(Delay::kDelaySeconds), static_cast<float>(c.samples) / 48000.0f);
  }
  build({{"sync", 1.0}}, 44100.0f);
  step(64, at_tempo(120));
  EXPECT_FLOAT_EQ(dev->delay_in_use(), 22050.0f);
}

TEST_F(DelayTest, EnumsRoundHalfAwayAndStayInRange) {
  const std::pair<double, unsigned> styles[] = {{2.5, 3}, {2.49, 2}, {-0.4, 0}, {-3.0, 0}, {9.0, 4}};
  for (const auto& [v, want] : styles) {
    build({{"style", v}});
    EXPECT_EQ(dev->style(), want) << v;
  }
  const std::pair<double, unsigned> heads[] = {{3.5, 4}, {6.6, 6}, {-1.0, 0}, {99.0, 6}};
  for (const auto& [v, want] : heads) {
    build({{"heads", v}});
    EXPECT_EQ(dev->heads(), want) << v;
  }
  build(ParamMap{});
  EXPECT_EQ(dev->heads(), 6u);
  EXPECT_EQ(dev->style(), 0u);
}

TEST_F(DelayTest, DigitalTimeMovesGlideWhenSmallAndCrossfadeWhenLarge) {
  build({{"time_ms", 350.0}});
  step();
  ASSERT_FLOAT_EQ(dev->delay_in_use(), 16800.0f);

  // 350 -> 360 ms is under 4 %: a glide, no crossfade.
  device->apply_params({{"time_ms", 360.0}});
  step();
  EXPECT_EQ(dev->crossfade_position(), 1.0f);
  EXPECT_GT(dev->delay_in_use(), 16800.0f);
  EXPECT_LT(dev->delay_in_use(), 17000.0f);
  for (int i = 0; i < 40; ++i) step(1024);
  // An f32 glide settles within a couple of samples of its target.
  EXPECT_NEAR(dev->delay_in_use(), 17280.0f, 2.5f);

  // To 500 ms: the new time at once, the old one fading out over 50 ms.
  device->apply_params({{"time_ms", 500.0}});
  step(240);
  EXPECT_FLOAT_EQ(dev->delay_in_use(), 24000.0f);
  EXPECT_NEAR(dev->previous_delay(), 17280.0f, 2.5f);
  EXPECT_NEAR(dev->crossfade_position(), 0.1f, 1e-4f);
  step(2159);
  EXPECT_LT(dev->crossfade_position(), 1.0f);
  step(2);
  EXPECT_EQ(dev->crossfade_position(), 1.0f);

  // A move while a crossfade runs only glides.
  device->apply_params({{"time_ms", 1000.0}});
  step(64);
  ASSERT_NEAR(dev->crossfade_position(), 64.0f / 2400.0f, 1e-6f);
  device->apply_params({{"time_ms", 200.0}});
  step(64);
  EXPECT_EQ(dev->previous_delay(), 24000.0f);
  EXPECT_LT(dev->delay_in_use(), 48000.0f);
  EXPECT_GT(dev->delay_in_use(), 46500.0f);
}

TEST_F(DelayTest, TapeAnalogAndSpaceEchoAlwaysGlide) {
  for (double style : {1.0, 2.0, 3.0}) {
    build({{"time_ms", 350.0}, {"style", style}});
    step();
    device->apply_params({{"time_ms", 500.0}, {"style", style}});
    step(2400);
    EXPECT_EQ(dev->crossfade_position(), 1.0f) << style;
    EXPECT_GT(dev->delay_in_use(), 16800.0f) << style;
    EXPECT_LT(dev->delay_in_use(), 24000.0f - 100.0f) << style;
  }
}

TEST_F(DelayTest, FirstBlockAfterResetPlaysAtTheTarget) {
  build({{"time_ms", 350.0}, {"style", 1.0}, {"feedback", 0.8}});
  render(*device, click(9600));
  device->apply_params({{"time_ms", 1000.0}, {"style", 1.0}, {"feedback", 0.8}});
  step();
  ASSERT_LT(dev->delay_in_use(), 25000.0f);
  device->reset();
  for (auto l : {Delay::kLeft1, Delay::kLeft2, Delay::kRight1, Delay::kRight2})
    for (float v : dev->line(l)) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(dev->write_index(), 0u);
  step(16);
  EXPECT_FLOAT_EQ(dev->delay_in_use(), 48000.0f);
}

TEST_F(DelayTest, StyleChoosesTheToneFilter) {
  struct Case {
    double style, time_ms;
    float tone_hz;
  };
  const Case cases[] = {
      {0, 350, 0},        {4, 350, 0},      {1, 350, 5200},   {3, 350, 4200},
      {2, 250, 2800},     {2, 500, 2800 * std::sqrt(0.5f)},  // darker for longer times
      {2, 1000, 1500},    {2, 40, 6500},    {2, 10, 6500},
  };
  for (const Case& c : cases) {
    build({{"style", c.style}, {"time_ms", c.time_ms}});
    step(1);
    EXPECT_NEAR(dev->tone_hz(), c.tone_hz, 0.01f) << c.style << " " << c.time_ms;
  }
}

TEST_F(DelayTest, ToneFilterSwitchesOffAndStartsAfreshFromSilence) {
  const ParamMap analog{{"style", 2.0}, {"time_ms", 20.0}, {"feedback", 0.9}, {"mix", 1.0}};
  build(analog);
  render(*device, click(4800));
  ASSERT_NE(dev->section(2, Delay::kLeft1).z1, 0.0f);
  const float z1 = dev->section(2, Delay::kLeft1).z1;

  ParamMap digital = analog;
  digital["style"] = 0;
  device->apply_params(digital);
  step(0);
  EXPECT_EQ(dev->tone_hz(), 0.0f);
  EXPECT_EQ(dev->section(2, Delay::kLeft1).z1, z1);  // idle, untouched

  device->apply_params(analog);
  step(0);
  EXPECT_EQ(dev->tone_hz(), 6500.0f);
  const BiquadCoeffs want = biquad_design(BiquadKind::LowPass, 48000.0f, 6500.0f, 0.62f, 0.0f);
  for (auto l : {Delay::kLeft1, Delay::kLeft2, Delay::kRight1, Delay::kRight2}) {
    const Biquad& tone = dev->section(2, l);
    EXPECT_EQ(tone.z1, 0.0f);
    EXPECT_EQ(tone.z2, 0.0f);
    EXPECT_EQ(tone.coeffs.b0, want.b0);
    EXPECT_EQ(tone.coeffs.a2, want.a2);
  }
}

TEST_F(DelayTest, LoopFiltersFollowTheirParameters) {
  build({{"low_cut", 300.0}, {"high_cut", 5000.0}});
  const BiquadCoeffs hp = biquad_design(BiquadKind::HighPass, 48000.0f, 300.0f, 0.707f, 0.0f);
  const BiquadCoeffs lp = biquad_design(BiquadKind::LowPass, 48000.0f, 5000.0f, 0.707f, 0.0f);
  for (auto l : {Delay::kLeft1, Delay::kLeft2, Delay::kRight1, Delay::kRight2}) {
    EXPECT_EQ(dev->section(0, l).coeffs.b1, hp.b1);
    EXPECT_EQ(dev->section(0, l).coeffs.a1, hp.a1);
    EXPECT_EQ(dev->section(1, l).coeffs.b1, lp.b1);
    EXPECT_EQ(dev->section(1, l).coeffs.a1, lp.a1);
  }
}

TEST_F(DelayTest, SettingsGlideFromTheFirstMapOnwards) {
  build({{"mix", 0.8}, {"feel", 20.0}});
  EXPECT_EQ(dev->control(Delay::kMix).value, 0.8f);  // no glide in from zero
  EXPECT_FLOAT_EQ(dev->control(Delay::kFeel).value, 0.2f);
  device->apply_params({{"mix", 0.2}, {"feel", -40.0}});
  step(1440);  // 30 ms: one time constant
  EXPECT_NEAR(dev->control(Delay::kMix).value, 0.2f + 0.6f * std::exp(-1.0f), 2e-3f);
  EXPECT_NEAR(taps->value(Delay::kFeelFraction), -0.4f + 0.6f * std::exp(-1.0f), 2e-3f);
  device->reset();
  EXPECT_EQ(dev->control(Delay::kMix).value, 0.2f);
}

TEST_F(DelayTest, MetersAndWowReadout) {
  build({{"mix", 1.0}, {"time_ms", 1.0}, {"feedback", 0.0}});
  Stereo s{std::vector<float>(800, 0.5f), std::vector<float>(800, -0.25f)};
  render(*device, s);
  ASSERT_EQ(taps->taps.size(), 2u);
  EXPECT_EQ(taps->taps[0].count(), 2u);  // one point per 400 samples at 48 kHz
  EXPECT_EQ(taps->taps[0].latest(1)[0], 0.5f);
  EXPECT_EQ(taps->taps[1].latest(1)[0], 0.5f);
  EXPECT_EQ(taps->value(Delay::kWowPhase), 0.0f);  // no wobble: the phases stand still

  device->apply_params({{"wobble", 0.5}});
  step(24000);
  EXPECT_NEAR(taps->value(Delay::kWowPhase), 0.275f, 1e-3f);
  device->apply_params({{"wobble", 0.0}});
  step(48000);  // the smoother reaches 0.0001 within a few hundred ms, then the phases stop
  const float stopped = taps->value(Delay::kWowPhase);
  step(4800);
  EXPECT_EQ(taps->value(Delay::kWowPhase), stopped);
}

}  // namespace
}  // namespace hm
