// The frequency shifter and the resonator by what they do to tones and impulses.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "engine/dsp/orvo/rack/resonator_unit.h"
#include "engine/dsp/orvo/rack/shifter_unit.h"
#include "tests/engine/dsp/orvo/rack/unit_harness.h"

namespace hm {
namespace {

constexpr float kRate = 48000.0f;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
using test::Stereo;

// Feeds 64-sample blocks with a default context. The note matters to the resonator tests, which
// pass their own.
Stereo run(FxUnit& u, const std::vector<float>& values, Stereo in, float note_hz = 220.0f) {
  return test::run_unit(u, values, std::move(in), {}, 64, kRate, note_hz);
}

Stereo noise(std::size_t n) {
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  std::uint32_t seed = 5;
  for (std::size_t j = 0; j < n; ++j) {
    // The unsigned product wraps modulo 2^32 by design. Only the top 24 bits are used, since the
    // low bits of such a generator repeat after short periods.
    seed = seed * 1664525u + 1013904223u;
    s.l[j] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    s.r[j] = -0.5f * s.l[j];
  }
  return s;
}

Stereo sine(double hz, std::size_t n) {
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  for (std::size_t j = 0; j < n; ++j) s.l[j] = s.r[j] = static_cast<float>(0.5 * std::sin(kTwoPi * hz * j / kRate));
  return s;
}

// Amplitude of the hz component over the second half of x.
double level_at(const std::vector<float>& x, double hz) {
  std::complex<double> acc;
  // Skips the first half, where the unit is still settling.
  const std::size_t from = x.size() / 2;
  for (std::size_t j = from; j < x.size(); ++j) acc += double(x[j]) * std::polar(1.0, -kTwoPi * hz * j / kRate);
  // A real sine puts half its amplitude at +hz and half at -hz, hence the factor 2: amplitude 0.5
  // averages to 0.25 and reads 0.5. This is exact only when whole cycles fit the window, as with
  // 1200 Hz over 12000 samples (300 cycles).
  return 2.0 * std::abs(acc) / double(x.size() - from);
}

// shift_hz, mode, feedback, spread, mix
std::vector<float> shifter(float hz, float mode, float spread = 0.0f) { return {hz, mode, 0.0f, spread, 1.0f}; }

TEST(ShifterUnit, RingModeFromAFreshUnitMultipliesByTheSine) {
  ShifterUnit u;
  u.prepare(kRate);
  const Stereo in = noise(4800);
  const Stereo out = run(u, shifter(20.0f, 1.0f), in);
  for (std::size_t n = 0; n < in.l.size(); ++n) {
    // The oscillator steps before it is used, so sample 0 is already multiplied by the sine one
    // step on from phase zero. This holds only for a unit whose phase has not yet moved.
    const double s = std::sin(kTwoPi * 20.0 * double(n + 1) / kRate);
    ASSERT_NEAR(out.l[n], in.l[n] * s, 1e-3) << n;
    ASSERT_NEAR(out.r[n], in.r[n] * s, 1e-3) << n;
  }
}

TEST(ShifterUnit, ShiftZeroIsChainAOneSampleLate) {
  // The reference chain: four stages y[n] = a (x[n] + y[n-2]) - x[n-2].
  const double a[4] = {0.4794009, 0.8762185, 0.97659755, 0.9974992};
  const Stereo in = noise(2000);
  std::vector<double> chain(in.l.size());
  double x1[4] = {}, x2[4] = {}, y1[4] = {}, y2[4] = {};
  for (std::size_t n = 0; n < in.l.size(); ++n) {
    double x = in.l[n];
    for (int i = 0; i < 4; ++i) {
      const double y = a[i] * (x + y2[i]) - x2[i];
      // The older slot must be filled before the newer one is overwritten, and x must be stored
      // before it becomes the stage's output, which feeds the next stage.
      x2[i] = x1[i], x1[i] = x, y2[i] = y1[i], y1[i] = y;
      x = y;
    }
    chain[n] = x;
  }
  ShifterUnit u;
  u.prepare(kRate);
  const Stereo out = run(u, shifter(0.0f, 0.0f), in);
  EXPECT_EQ(out.l[0], 0.0f);
  for (std::size_t n = 1; n < in.l.size(); ++n) ASSERT_NEAR(out.l[n], chain[n - 1], 1e-4) << n;
}

TEST(ShifterUnit, EveryPartialMovesByTheShiftAndSpreadMirrorsTheRight) {
  struct Case {
    float shift, spread;
    double left_hz, right_hz;
  };
  // A 1000 Hz tone shifted by 200 lands at 1200. Full spread turns the right channel's shift
  // around, giving 800.
  for (const Case c : {Case{200, 0, 1200, 1200}, Case{-300, 0, 700, 700}, Case{200, 1, 1200, 800}}) {
    ShifterUnit u;
    u.prepare(kRate);
    const Stereo out = run(u, shifter(c.shift, 0.0f, c.spread), sine(1000.0, 24000));
    SCOPED_TRACE(c.shift);
    EXPECT_NEAR(level_at(out.l, c.left_hz), 0.5, 0.02);
    EXPECT_NEAR(level_at(out.r, c.right_hz), 0.5, 0.02);
    // The mirrored sideband and the input are pushed well down.
    EXPECT_LT(level_at(out.l, 2000.0 - c.left_hz), 0.01);
    EXPECT_LT(level_at(out.l, 1000.0), 0.01);
  }
}

TEST(ShifterUnit, ResetClearsTheChainsAndKeepsTheOscillator) {
  ShifterUnit u;
  u.prepare(kRate);
  // The feedback of 0.8 leaves sound circulating for the reset to clear. 1000 samples at 37 Hz are
  // about 0.77 of a cycle, so the phase is clearly off zero.
  run(u, {37.0f, 0.0f, 0.8f, 0.0f, 1.0f}, noise(1000));
  const float phase = u.phase();
  EXPECT_GT(phase, 0.0f);
  u.reset();
  EXPECT_EQ(u.phase(), phase);
  // Silent input, so anything heard would be left over from before the reset.
  const Stereo out = run(u, {37.0f, 0.0f, 0.8f, 0.0f, 1.0f}, Stereo{std::vector<float>(512), std::vector<float>(512)});
  for (float v : out.l) ASSERT_LT(std::fabs(v), 1e-15f);
}

// tune, chord, decay, damping, mix
std::vector<float> strings(float decay, float chord = 0.0f) { return {0.0f, chord, decay, 0.0f, 1.0f}; }

Stereo click(std::size_t n) {
  Stereo s{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)};
  s.l[0] = s.r[0] = 1.0f;
  return s;
}

// Times are cut down to whole samples, and to_s must not reach past the end of x, since nothing
// here checks it.
float peak_in(const std::vector<float>& x, double from_s, double to_s) {
  float p = 0.0f;
  for (std::size_t j = std::size_t(from_s * kRate); j < std::size_t(to_s * kRate); ++j) p = std::max(p, std::fabs(x[j]));
  return p;
}

TEST(ResonatorUnit, DecayZeroRingsFiftyMillisecondsAndOneAboutSixSeconds) {
  // A 200 Hz note keeps the unison strings on whole-sample delays (240, 120, 60).
  struct Case {
    float decay;
    double at_s, fall_db;
  };
  // Decay 1 takes 6.05 s to fall 60 dB, so one second accounts for about 9.9 dB of it.
  for (const Case c : {Case{0.0f, 0.05, -60.0}, Case{1.0f, 1.0, -60.0 / 6.05}}) {
    ResonatorUnit u;
    u.prepare(kRate);
    // The extra 20 ms keeps the later window, which ends 6 ms after at_s, inside the output.
    const Stereo out = run(u, strings(c.decay), click(std::size_t((c.at_s + 0.02) * kRate)), 200.0f);
    // All five strings meet every 240 samples (5 ms): compare such a meeting with the one at_s later.
    const double fall =
        20.0 * std::log10(peak_in(out.l, c.at_s + 0.004, c.at_s + 0.006) / peak_in(out.l, 0.004, 0.006));
    EXPECT_NEAR(fall, c.fall_db, 3.0) << c.decay;
  }
}

TEST(ResonatorUnit, NotesAboveEightKilohertzAreHeldThere) {
  // Builds a new unit per note, so the strings start on their final delays and no glide can make
  // the outputs differ.
  const auto out = [](float note) {
    ResonatorUnit u;
    u.prepare(kRate);
    const Stereo o = run(u, strings(0.5f), noise(2048), note);
    EXPECT_FLOAT_EQ(u.delay(0), 6.0f);  // 48000 / 8000
    EXPECT_FLOAT_EQ(u.delay(4), 5.0f);  // two octaves up is above 0.2 x rate: held at 9600 Hz
    return o.l;
  };
  EXPECT_EQ(out(8000.0f), out(12000.0f));
  // 30000 Hz is above half the sample rate and must still give the very same samples as 8000 Hz.
  EXPECT_EQ(out(8000.0f), out(30000.0f));
}

TEST(ResonatorUnit, ANewNoteGlidesInTwentyMilliseconds) {
  ResonatorUnit u;
  u.prepare(kRate);
  const Stereo quiet{std::vector<float>(64), std::vector<float>(64)};
  run(u, strings(0.5f), quiet, 200.0f);
  EXPECT_FLOAT_EQ(u.delay(0), 240.0f);  // the first block jumps to the note
  // 960 samples are 20 ms, one time constant: the delay has covered about 63% of the way from 240
  // to 120 and stands near 164.1. It glides even though the input is silent.
  run(u, strings(0.5f), Stereo{std::vector<float>(960), std::vector<float>(960)}, 400.0f);
  EXPECT_NEAR(u.delay(0), 120.0 + 120.0 * std::exp(-1.0), 0.05);  // one time constant on
  u.reset();
  // After a reset the delay reads 0, and the next block goes straight to its note instead of
  // gliding up from there.
  EXPECT_EQ(u.delay(0), 0.0f);
  run(u, strings(0.5f), quiet, 400.0f);
  EXPECT_FLOAT_EQ(u.delay(0), 120.0f);  // after a reset the strings jump again
}

}  // namespace
}  // namespace hm
