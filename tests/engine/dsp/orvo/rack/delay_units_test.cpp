#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/dsp/orvo/rack/delay_unit.h"
#include "engine/dsp/orvo/rack/tape_unit.h"
#include "tests/engine/dsp/orvo/rack/unit_harness.h"

namespace hm {
namespace {

using test::constant;
using test::run_unit;
using test::Stereo;

// time_ms, sync, feedback, ping_pong, low_cut, high_cut, mix, diffusion, duck
std::vector<float> delay_values(float time_ms, float sync = 0, float feedback = 0, float ping_pong = 0,
                                float mix = 1, float duck = 0, float diffusion = 0) {
  return {time_ms, sync, feedback, ping_pong, 20.0f, 20000.0f, mix, diffusion, duck};
}

ProcessContext at_tempo(double bpm) {
  ProcessContext c;
  c.tempo = bpm;
  return c;
}

DelayUnit fresh_delay() {
  DelayUnit d;
  d.prepare(48000.0f);
  d.reset();
  return d;
}

TEST(DelayUnit, SyncedTimesFollowTheTempo) {
  struct Case {
    float sync;
    double bpm, seconds;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {{10, 120, 0.25}, {10, 90, 1.0 / 3.0}, {13, 120, 0.125}, {10, 0, 1.5},
                        {10, nan, 0.25}, {40, 120, 0.0625}, {0, 120, 0.3}};
  for (const Case& c : cases) {
    DelayUnit d = fresh_delay();
    run_unit(d, delay_values(300, c.sync), constant(64, 0, 0), at_tempo(c.bpm));
    EXPECT_NEAR(d.delay_samples(), c.seconds * 48000.0, 0.01) << c.sync << " " << c.bpm;
  }
}

TEST(DelayUnit, LongTimesAreHeldInsideTheLine) {
  DelayUnit d = fresh_delay();
  run_unit(d, delay_values(60000), constant(64, 0, 0));
  EXPECT_EQ(d.delay_samples(), static_cast<float>(d.memory(0).size() - 4));
}

TEST(DelayUnit, ATimeChangeGlidesOverAbout30Ms) {
  DelayUnit d = fresh_delay();
  run_unit(d, delay_values(100), constant(64, 0, 0));
  EXPECT_EQ(d.delay_samples(), 4800.0f);  // the first block starts on the time
  run_unit(d, delay_values(200), constant(1440, 0, 0));
  EXPECT_NEAR(d.delay_samples(), 4800.0f + 4800.0f * (1.0f - std::exp(-1.0f)), 5.0f);
  d.reset();
  run_unit(d, delay_values(50), constant(64, 0, 0));
  EXPECT_EQ(d.delay_samples(), 2400.0f);  // and so does the first after a reset
}

// Where the impulse's echoes land: (sample, amplitude) of everything above 1e-3 on a channel.
std::vector<std::pair<std::size_t, float>> echoes(const std::vector<float>& v) {
  std::vector<std::pair<std::size_t, float>> out;
  for (std::size_t j = 0; j < v.size(); ++j) {
    if (std::fabs(v[j]) > 1e-3f) out.emplace_back(j, v[j]);
  }
  return out;
}

TEST(DelayUnit, FeedbackZeroGivesOneUnfilteredEcho) {
  DelayUnit d = fresh_delay();
  Stereo in = constant(4800, 0, 0);
  in.l[10] = 1.0f;
  in.r[20] = -0.5f;
  auto v = delay_values(20);
  v[4] = 2000.0f;  // filters that would change a filtered echo
  v[5] = 3000.0f;
  const Stereo out = run_unit(d, v, in);
  EXPECT_EQ(echoes(out.l), (std::vector<std::pair<std::size_t, float>>{{970, 1.0f}}));
  EXPECT_EQ(echoes(out.r), (std::vector<std::pair<std::size_t, float>>{{980, -0.5f}}));
}

TEST(DelayUnit, PingPongSendsTheFirstEchoLeftAndTheNextRight) {
  DelayUnit d = fresh_delay();
  Stereo in = constant(4800, 0, 0);
  in.l[0] = 1.0f;  // left only
  const Stereo out = run_unit(d, delay_values(20, 0, 1, 1), in);
  const auto left = echoes(out.l), right = echoes(out.r);
  ASSERT_FALSE(left.empty());
  ASSERT_FALSE(right.empty());
  EXPECT_EQ(left.front().first, 960u);
  EXPECT_NEAR(left.front().second, 0.5f, 1e-6f);  // the input entered in mono
  EXPECT_GE(right.front().first, 1920u);          // a line later, filtered
  EXPECT_LT(right.front().first, 1930u);
}

TEST(DelayUnit, DuckingSilencesTheEchoWhileTheInputIsLoud) {
  for (float duck : {0.0f, 1.0f}) {
    DelayUnit d = fresh_delay();
    const Stereo out = run_unit(d, delay_values(10, 0, 0, 0, 1, duck), constant(9600, 0.5f, 0.5f));
    // With mix 1 the output is the echo alone: the input delayed by 480 samples.
    EXPECT_NEAR(out.l[9000], duck > 0 ? 0.0f : 0.5f, 1e-6f) << duck;
  }
  // Released, the echo returns over about 250 ms.
  DelayUnit d = fresh_delay();
  Stereo in = constant(48000, 0.0f, 0.0f);
  std::fill(in.l.begin(), in.l.begin() + 4800, 0.5f);
  std::fill(in.l.begin() + 24000, in.l.end(), 0.01f);  // a quiet tail to echo
  const Stereo out = run_unit(d, delay_values(10, 0, 0, 0, 1, 1), in);
  EXPECT_LT(out.l[5000], 0.1f * 0.5f);  // the loud part's last echo is ducked
  EXPECT_LT(out.l[24500], 0.005f);    // 0.4 s after the loud part: still mostly ducked
  EXPECT_GT(out.l[47999], 0.008f);    // 0.9 s after: nearly back
}

TEST(DelayUnit, DiffusionSmearsTheRepeats) {
  Stereo in = constant(9600, 0, 0);
  in.l[0] = 1.0f;
  DelayUnit plain = fresh_delay(), smeared = fresh_delay();
  const Stereo a = run_unit(plain, delay_values(20, 0, 0.8f, 0, 1, 0, 0), in);
  const Stereo b = run_unit(smeared, delay_values(20, 0, 0.8f, 0, 1, 0, 1), in);
  EXPECT_EQ(a.l[960], b.l[960]);  // the first echo is never diffused
  EXPECT_GT(echoes(b.l).size(), echoes(a.l).size() + 20);
}

TEST(DelayUnit, ResetSilencesButKeepsTheWriteIndex) {
  DelayUnit d = fresh_delay();
  run_unit(d, delay_values(20, 0, 0.5f), constant(1000, 0.3f, 0.3f));
  const std::size_t w = d.write_position();
  EXPECT_EQ(w, 1000u);
  d.reset();
  EXPECT_EQ(d.write_position(), w);
  for (std::size_t ch = 0; ch < 2; ++ch) {
    EXPECT_TRUE(std::all_of(d.memory(ch).begin(), d.memory(ch).end(), [](float v) { return v == 0.0f; }));
  }
}

TapeStopUnit fresh_tape() {
  TapeStopUnit t;
  t.prepare(48000.0f);
  t.reset();
  return t;
}

TEST(TapeStopUnit, StopZeroLeavesTheSignal) {
  TapeStopUnit t = fresh_tape();
  Stereo in = constant(1000, 0, 0);
  for (std::size_t j = 0; j < in.l.size(); ++j) in.l[j] = std::sin(0.01f * j), in.r[j] = 0.2f;
  const Stereo out = run_unit(t, {0.0f}, in);
  EXPECT_EQ(out.l, in.l);
  EXPECT_EQ(out.r, in.r);
}

TEST(TapeStopUnit, HalfStopReadsAtQuarterSpeedAndHalfLevel) {
  TapeStopUnit t = fresh_tape();
  Stereo ramp = constant(4800, 0, 0);
  for (std::size_t j = 0; j < ramp.l.size(); ++j) ramp.l[j] = ramp.r[j] = 0.001f * j;
  const Stereo out = run_unit(t, {0.5f}, ramp);
  EXPECT_EQ(t.engagement(), 1.0f);  // 20 ms in
  // The head moves a quarter sample per sample through a ramp, at half level.
  for (std::size_t j : {2000u, 3000u, 4700u}) {
    EXPECT_NEAR(out.l[j + 1] - out.l[j], 0.5f * 0.25f * 0.001f, 1e-6f) << j;
  }
  // Releasing fades back to the live signal in 20 ms (960 samples and a rounding step).
  const Stereo back = run_unit(t, {0.0f}, constant(1024, 0.1f, 0.1f));
  EXPECT_EQ(back.l.back(), 0.1f);
  EXPECT_EQ(t.engagement(), 0.0f);
  EXPECT_EQ(t.lag(), 0.0f);
}

TEST(TapeStopUnit, TheLagStaysInsideTheLine) {
  TapeStopUnit t = fresh_tape();
  const std::size_t len = t.memory(0).size();
  run_unit(t, {1.0f}, constant(len + 4800, 0.5f, 0.5f), {}, 4096);
  EXPECT_EQ(t.lag(), static_cast<float>(len - 8));
}

}  // namespace
}  // namespace hm
