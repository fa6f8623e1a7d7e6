/*
 * Exercises the rack's effect units and checks what their prepare, set_params and process calls
 * leave behind. The preparation tests build an OrvoRack and reach its units by slot, while the
 * sound tests make a unit directly, prepare it at a rate and feed it blocks that process
 * overwrites in place. Peaks, sums, samples or coefficients are then compared. prepare comes
 * before the first block in each test, because memory sizes, filter designs and remembered
 * settings depend on the rate. Small builder functions put the settings in the order a unit reads
 * them.
 */
#include "engine/dsp/orvo/rack/units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/dsp/orvo/rack/phaser_unit.h"
#include "engine/dsp/orvo/rack/rack.h"
#include "panels/fx/color/distortion_preview.h"

namespace hm {
namespace {

// A default context shared by the tests that call process directly. No test assigns it, so the
// song position stands still from block to block.
ProcessContext g_ctx;

template <class U>
U& unit_of(OrvoRack& rack, std::size_t i) {
  // Slot numbers in the tests are tied to unit types. The cast turns a changed rack order into a
  // failure that names the slot.
  auto* u = dynamic_cast<U*>(&rack.unit(i));
  EXPECT_NE(u, nullptr) << i;
  return *u;
}

TEST(RackPreparation, MemoriesAndMeterDecimationFollowTheRate) {
  struct Case {
    float rate;
    std::size_t chorus, dimension, resonator, delay, tape;
    std::vector<std::size_t> diffusion;
    std::uint32_t decimation;
  };
  // Memory lengths are powers of two that double with the rate, and 44100 shares the 48000 sizes.
  // Diffusion lengths scale from the 48000 row and are cut to whole samples: 347 * 44100 / 48000 =
  // 318.8 gives 318. The decimation is rate / 120 rounded to nearest: 44100 / 120 = 367.5 gives
  // 368.
  const Case cases[] = {
      {48000, 4096, 4096, 4096, 262144, 262144, {347, 389, 113, 131}, 400},
      {44100, 4096, 4096, 4096, 262144, 262144, {318, 357, 103, 120}, 368},
      {96000, 8192, 8192, 8192, 524288, 524288, {694, 778, 226, 262}, 800},
      {24000, 2048, 2048, 2048, 131072, 131072, {173, 194, 56, 65}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    OrvoRack rack;
    EXPECT_EQ(unit_of<DelayLinesUnit>(rack, 2).memory(0).size(), 0u);  // nothing before prepare
    rack.prepare(c.rate);
    for (std::size_t i : {2, 4}) {
      for (std::size_t ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(unit_of<DelayLinesUnit>(rack, i).memory(ch).size(), c.chorus);
      }
    }
    EXPECT_EQ(unit_of<DelayLinesUnit>(rack, 10).memory(1).size(), c.dimension);
    // The unit in slot 12 has five separate memories, where the other delay-line units are read
    // per channel.
    for (std::size_t s = 0; s < 5; ++s) {
      EXPECT_EQ(unit_of<DelayLinesUnit>(rack, 12).memory(s).size(), c.resonator);
    }
    auto& delay = unit_of<DelayUnit>(rack, 7);
    EXPECT_EQ(delay.memory(0).size(), c.delay);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(delay.diffusion(k).size(), c.diffusion[k]);
    EXPECT_EQ(unit_of<TapeStopUnit>(rack, 14).memory(1).size(), c.tape);
    EXPECT_EQ(unit_of<CompUnit>(rack, 6).meter_decimation(), c.decimation);
    EXPECT_EQ(unit_of<FilterUnit>(rack, 1).filter().sample_rate(), c.rate);
    EXPECT_EQ(rack.sample_rate(), c.rate);
    EXPECT_GT(unit_of<ReverbUnit>(rack, 8).room().predelay_length(), 0u);
  }
}

// Exact comparison is right here: equal inputs to the same design must give equal bits, and a
// section never designed still holds the default BiquadCoeffs, which pass the signal unchanged.
bool same_coeffs(const BiquadCoeffs& a, const BiquadCoeffs& b) {
  return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

TEST(RackPreparation, UnitsStartAtRestAndPrepareDesignsTheirSections) {
  OrvoRack rack;
  auto& comp = unit_of<CompUnit>(rack, 6);
  auto& delay = unit_of<DelayUnit>(rack, 7);
  auto& reverb = unit_of<ReverbUnit>(rack, 8);
  // Built: every crossover section passes, the band levels rest at -90 dB, nothing applied.
  for (const Biquad& b : comp.bands().crossover().sections) EXPECT_TRUE(same_coeffs(b.coeffs, BiquadCoeffs{}));
  for (float level : comp.bands().levels()) EXPECT_EQ(level, -90.0f);
  // NaN marks a setting as not yet applied. It compares unequal to every number, itself included,
  // so the first real value counts as a change, and the test has to ask isnan rather than compare.
  for (float v : reverb.applied()) EXPECT_TRUE(std::isnan(v));
  EXPECT_EQ(comp.meter_set().taps.size(), 4u);

  rack.prepare(44100.0f);
  const auto& x = comp.bands().crossover().sections;
  const BiquadKind kinds[4] = {BiquadKind::LowPass, BiquadKind::LowPass, BiquadKind::HighPass, BiquadKind::HighPass};
  for (std::size_t ch = 0; ch < 2; ++ch) {
    for (std::size_t k = 0; k < 8; ++k) {
      // Each channel owns eight sections: four at 120 Hz, then four at 2500 Hz, and in each four
      // two low-passes before two high-passes. For example x[14] is channel 1, k = 6, a high-pass
      // at 2500 Hz. Two cascaded sections with Q 0.707 form a fourth-order Linkwitz-Riley slope, 6
      // dB down at the crossover.
      const auto want = biquad_design(kinds[k % 4], 44100.0f, k < 4 ? 120.0f : 2500.0f, 0.707f, 0.0f);
      EXPECT_TRUE(same_coeffs(x[8 * ch + k].coeffs, want)) << ch << " " << k;
    }
  }
  // The meter set rests: nothing written yet, readouts at about 120 a second.
  for (const Tap& t : comp.meter_set().taps) EXPECT_EQ(t.count(), 0u);
  EXPECT_EQ(comp.meter_set().sample_rate.load(), 44100.0f);
  EXPECT_FLOAT_EQ(comp.meter_set().points_per_second.load(), 44100.0f / 368.0f);
  // The delay's repeat filters pass until the first block designs them.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(same_coeffs(delay.filter(i).coeffs, BiquadCoeffs{}));

  // After prepare the first settings always reconfigure, equal ones later do not.
  const std::vector<float> comp_values = {0, 1, -18, 3, 10, 120, 0, 1};
  comp.set_params(comp_values);
  comp.set_params(comp_values);
  // Two equal calls count once, so the unit compares the new values with the ones it applied last.
  EXPECT_EQ(comp.reconfigurations(), 1);
  rack.prepare(44100.0f);
  comp.set_params(comp_values);
  // prepare forgets the applied values but keeps the counter, so the same settings count again and
  // 1 becomes 2. Without that, sections designed for the old rate would stay in use.
  EXPECT_EQ(comp.reconfigurations(), 2);
  const std::vector<float> reverb_values = {0.6f, 0.4f, 20, 200, 1, 0.2f};
  reverb.set_params(reverb_values);
  EXPECT_EQ(reverb.applied()[2], 20.0f);
  rack.prepare(44100.0f);
  for (float v : reverb.applied()) EXPECT_TRUE(std::isnan(v));
}

// The distortion with pre, tone and mix chosen per test; values in row order.
std::vector<float> dist_values(float type, float drive, float pre, float dynamics = 0.0f) {
  // Tone stays at 20 kHz and mix at 1, so the shaped signal is heard alone and almost unfiltered.
  return {type, drive, 20000.0f, 1.0f, pre, dynamics};
}

// Plays 300 blocks, 0.4 s at 48 kHz, and takes the left peak over the last 100 only. The first
// 12800 samples let the filters and the level follower settle. t runs on across blocks, which
// keeps the sine's phase unbroken.
float run_sine_peak(FxUnit& u, const std::vector<float>& values, float hz, float amp) {
  const float rate = 48000.0f;
  float peak = 0.0f;
  std::vector<float> l(64), r(64);
  std::size_t t = 0;
  for (int b = 0; b < 300; ++b) {
    for (std::size_t j = 0; j < 64; ++j, ++t) {
      l[j] = r[j] = amp * std::sin(2.0f * std::numbers::pi_v<float> * hz * t / rate);
    }
    u.process(values, l, r, {g_ctx, rate, 220.0f});
    if (b >= 200) {
      for (float v : l) peak = std::max(peak, std::fabs(v));
    }
  }
  return peak;
}

// Runs one impulse of `amp` at sample k through a fresh unit and sums what comes out.
float dist_impulse_sum(float type, float drive, std::size_t k, float amp) {
  DistUnit u;
  u.prepare(48000.0f);
  // The 64 samples after the impulse leave room for a held value and the filter tail to come out
  // before the sum is taken.
  std::vector<float> l(k + 64, 0.0f);
  l[k] = amp;
  std::vector<float> r = l;
  u.process(dist_values(type, drive, 20.0f), l, r, {g_ctx, 48000.0f, 220.0f});
  float sum = 0.0f;
  for (float v : l) sum += v;
  return sum;
}

TEST(DistUnit, SampleAndHoldTakesEveryHoldLength) {
  // An impulse only gets through when it lands on a take, which happens every L samples.
  struct Case {
    float type;
    std::size_t hold;
  };
  for (const Case c : {Case{8, 61}, Case{5, 25}}) {
    // The samples sit on both sides of each take. With a hold of 25, the unit takes samples 24, 49
    // and 74 counted from 0, while 23, 25 and 50 fall between takes and must give exactly zero.
    for (std::size_t k : {c.hold - 2, c.hold - 1, c.hold, 2 * c.hold - 1, 2 * c.hold, 3 * c.hold - 1}) {
      const bool taken = (k + 1) % c.hold == 0;
      EXPECT_EQ(dist_impulse_sum(c.type, 36.0f, k, 0.5f) != 0.0f, taken)
          << "type " << c.type << " sample " << k;
    }
  }
}

TEST(DistUnit, BitcrushAtNoDriveQuantisesTo4096Steps) {
  const float q = 1.0f / 4096.0f;
  struct Case {
    float in, held;
  };
  // Values go to the nearest step: 0.4 q drops to 0, 0.6 q rises to q, and the half step -1.5 q
  // goes to -2 q. The sum equals one held value, so at drive 0 the hold lasts a single sample; a
  // longer one would repeat the value and multiply the sum.
  for (const Case c : {Case{0.4f * q, 0.0f}, Case{0.6f * q, q}, Case{2.6f * q, 3.0f * q}, Case{-1.5f * q, -2.0f * q}}) {
    // The tone filter keeps an impulse's area; the 12 Hz DC tracker takes back a little of it.
    EXPECT_NEAR(dist_impulse_sum(5, 0.0f, 3, c.in), c.held, 0.02f * q + 0.15f * std::fabs(c.held)) << c.in;
  }
}

TEST(DistUnit, PreAtOrBelow25HzDoesNotSplit) {
  // A 60 Hz tone under heavy clipping: with the split the low band bypasses the shaper and
  // stays loud; without it everything is clipped down to about 1 / sqrt(G) = 0.126.
  struct Case {
    float pre;
    bool split;
  };
  // 25 is the boundary itself and must still count as no split. At 36 dB the gain G is about 63,
  // so the 0.5 tone reaches 31.5, clips at 1 and is scaled to 0.126, well under 0.2. In the split
  // case 60 Hz lies far below 2000 Hz and keeps nearly its full 0.5.
  for (const Case c : {Case{20, false}, Case{25, false}, Case{2000, true}}) {
    DistUnit u;
    u.prepare(48000.0f);
    const float peak = run_sine_peak(u, dist_values(2, 36, c.pre), 60.0f, 0.5f);
    if (c.split) {
      EXPECT_GT(peak, 0.3f) << c.pre;
    } else {
      EXPECT_LT(peak, 0.2f) << c.pre;
    }
  }
}

TEST(DistUnit, DynamicsGainIsHeldBetweenTwentiethAndEightfold) {
  // Hard clip at 36 dB of a loud tone loses about 20x in level; dynamics 1 gives back only 8x.
  // Sine fold at 36 dB makes a faint tone about 35x louder; dynamics 1 takes back only 20x.
  struct Case {
    float type, amp, ratio;
  };
  for (const Case c : {Case{2, 4.0f, 8.0f}, Case{7, 0.001f, 0.05f}}) {
    DistUnit plain, followed;
    plain.prepare(48000.0f);
    followed.prepare(48000.0f);
    const float p = run_sine_peak(plain, dist_values(c.type, 36, 20), 1000.0f, c.amp);
    const float f = run_sine_peak(followed, dist_values(c.type, 36, 20, 1.0f), 1000.0f, c.amp);
    // Dividing by the run without dynamics cancels the shaper's own level change and leaves just
    // the follower's gain, which must sit at its limit: 8 for the clipped tone, 1 / 20 = 0.05 for
    // the folded one.
    EXPECT_NEAR(f / p, c.ratio, c.ratio * 0.03f) << c.type;
  }
}

TEST(DistUnit, PrepareAtANewRateRedesignsTheFilters) {
  // A unit that ran at 48 kHz and is prepared for 96 kHz must sound exactly like a fresh one.
  DistUnit used, fresh;
  used.prepare(48000.0f);
  const std::vector<float> values = {0, 12, 5000, 1, 300, 0};
  std::vector<float> l(64, 0.3f), r(64, -0.2f);
  // This block leaves non-zero filter and tracker state behind at 48 kHz. The exact match further
  // down therefore needs prepare to clear that state as well as to redesign the filters.
  used.process(values, l, r, {g_ctx, 48000.0f, 220.0f});
  used.prepare(96000.0f);
  fresh.prepare(96000.0f);
  std::vector<float> a(64), b(64);
  for (std::size_t j = 0; j < a.size(); ++j) a[j] = b[j] = std::sin(0.05f * j);
  auto a2 = a, b2 = b;
  used.process(values, a, a2, {g_ctx, 96000.0f, 220.0f});
  fresh.process(values, b, b2, {g_ctx, 96000.0f, 220.0f});
  EXPECT_EQ(a, b);
}

TEST(DistUnit, MemorylessShapersMatchThePanelCurve) {
  // Types 5 and 8 are left out because they sample and hold, so their output depends on earlier
  // input and no single curve describes them. For the others the audio code and the curve drawn on
  // the panel must agree over the whole range from -1 to 1.
  for (unsigned type : {0u, 1u, 2u, 3u, 4u, 6u, 7u, 9u}) {
    for (float drive : {0.0f, 7.5f, 18.0f, 36.0f}) {
      for (int k = -100; k <= 100; ++k) {
        const float x = static_cast<float>(k) / 100.0f;
        EXPECT_NEAR(DistUnit::shape(type, x, drive), distortion_curve_preview(type, x, drive), 2e-6f)
            << "type " << type << " drive " << drive << " x " << x;
      }
    }
  }
}

std::vector<float> eq_values(float low_db, float mid_db, float high_db, float q) {
  // Order: low frequency and gain, mid frequency, gain and Q, high frequency and gain. The
  // frequencies are fixed so that the tests vary just gains and Q.
  return {100.0f, low_db, 1000.0f, mid_db, q, 8000.0f, high_db};
}

TEST(EqUnit, FlatAtZeroDbAndRedesignedAfterPrepareAndOnAQChange) {
  EqUnit eq;
  eq.prepare(48000.0f);
  std::vector<float> l(256), r(256);
  for (std::size_t j = 0; j < l.size(); ++j) l[j] = std::sin(0.3f * j), r[j] = std::cos(0.05f * j);
  const auto l0 = l, r0 = r;
  eq.process(eq_values(0, 0, 0, 0.7f), l, r, {g_ctx, 48000.0f, 220.0f});
  for (std::size_t j = 0; j < l.size(); ++j) {
    EXPECT_NEAR(l[j], l0[j], 1e-5f);
    EXPECT_NEAR(r[j], r0[j], 1e-5f);
  }
  // Sections are numbered three per channel: 0 is the left low band, 1 the left bell, 3 the right
  // low band and 4 the right bell. Both channels get the same design, so a right section may be
  // compared with a left one.
  const auto coeffs = [&](std::size_t i) { return eq.section(i).coeffs; };
  const auto v = eq_values(6, -4, 3, 1.0f);
  eq.process(v, l, r, {g_ctx, 48000.0f, 220.0f});
  const BiquadCoeffs bell48 = coeffs(1), low48 = coeffs(0);
  eq.prepare(96000.0f);
  // The settings equal those of the previous block, so only the call to prepare can cause the new
  // design.
  eq.process(v, l, r, {g_ctx, 96000.0f, 220.0f});
  EXPECT_FALSE(same_coeffs(coeffs(1), bell48));
  EXPECT_FALSE(same_coeffs(coeffs(3), low48));
  const BiquadCoeffs bell96 = coeffs(4);
  eq.process(eq_values(6, -4, 3, 2.0f), l, r, {g_ctx, 96000.0f, 220.0f});
  EXPECT_FALSE(same_coeffs(coeffs(1), bell96));
  EXPECT_TRUE(same_coeffs(coeffs(1), coeffs(4)));
}

std::vector<float> wah_values(float direction, float sensitivity = 1.0f) {
  // low_hz, range, sensitivity, res, direction, type, speed_ms, mix
  return {350.0f, 2.5f, sensitivity, 0.5f, direction, 0.0f, 50.0f, 1.0f};
}

TEST(WahUnit, CutoffFollowsTheEnvelope) {
  struct Case {
    float direction, level, cutoff;
  };
  const float top = 350.0f * std::exp2(2.5f);  // about 1979.9 Hz
  // Direction 0 rises from 350 Hz with the level, and direction 1 falls from the top towards 350
  // Hz. A level far above the full-range point, such as 4, must not push the cutoff past the top.
  const Case cases[] = {
      {0, 0.0f, 350.0f},
      {1, 0.0f, top},
      {0, 1.0f / 14.5f, top},         // sensitivity 1 reaches the full range here
      {0, 4.0f, top},                 // and stays there
      {1, 1.0f / 14.5f, 350.0f},
  };
  for (const Case& c : cases) {
    WahUnit wah;
    wah.prepare(48000.0f);
    wah.reset();
    std::vector<float> l(64), r(64);
    for (int b = 0; b < 200; ++b) {
      // process writes its output into l and r, so the input has to be filled in again before each
      // block. 200 blocks give the envelope 267 ms to settle.
      std::fill(l.begin(), l.end(), c.level);
      std::fill(r.begin(), r.end(), c.level);
      wah.process(wah_values(c.direction), l, r, {g_ctx, 48000.0f, 220.0f});
    }
    EXPECT_NEAR(wah.cutoff(), c.cutoff, c.cutoff * 1e-3f) << c.direction << " " << c.level;
    std::array<float, 8> m{};
    wah.meters(m);
    EXPECT_EQ(m[0], wah.cutoff());
  }
  EXPECT_NEAR(top, 1979.9f, 0.05f);
}

TEST(WahUnit, SilenceDecaysNoFasterThanFiveMs) {
  WahUnit fast, slow;
  for (WahUnit* w : {&fast, &slow}) w->prepare(48000.0f);
  auto vf = wah_values(0), vs = wah_values(0);
  vf[6] = 0.0f;  // held to 5 ms
  vs[6] = 5.0f;
  // One loud block charges both envelopes and one silent block lets them fall. The silence lasts
  // 64 samples, 1.3 ms, so an envelope held to 5 ms is still above zero, and a speed of 0 must end
  // at the same value as 5.
  for (float level : {0.5f, 0.0f}) {
    for (auto [w, v] : {std::pair{&fast, &vf}, std::pair{&slow, &vs}}) {
      std::vector<float> l(64, level), r(64, level);
      w->process(*v, l, r, {g_ctx, 48000.0f, 220.0f});
    }
  }
  EXPECT_GT(fast.envelope(), 0.0f);
  EXPECT_FLOAT_EQ(fast.envelope(), slow.envelope());
}

TEST(FilterUnit, MixZeroGivesTheDrySignal) {
  for (float type : {0.0f, 1.0f, 2.0f, 3.0f, 7.0f}) {
    FilterUnit f;
    f.prepare(48000.0f);
    std::vector<float> l(64), r(64);
    // The two channels carry different signals, so swapped or mixed channels would fail as well.
    for (std::size_t j = 0; j < l.size(); ++j) l[j] = std::sin(0.2f * j), r[j] = 0.5f - l[j];
    const auto l0 = l, r0 = r;
    f.process(std::vector<float>{type, 800.0f, 0.7f, 0.0f}, l, r, {g_ctx, 48000.0f, 220.0f});
    for (std::size_t j = 0; j < l.size(); ++j) {
      EXPECT_NEAR(l[j], l0[j], 1e-6f) << type;
      EXPECT_NEAR(r[j], r0[j], 1e-6f) << type;
    }
  }
}

}  // namespace
}  // namespace hm
