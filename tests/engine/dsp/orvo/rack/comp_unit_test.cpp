#include "engine/dsp/orvo/rack/comp_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/engine/dsp/orvo/rack/unit_harness.h"

namespace hm {
namespace {

using test::run_unit;
using test::Stereo;

Stereo sine(std::size_t n, float hz, float amp) {
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  for (std::size_t j = 0; j < n; ++j) {
    s.l[j] = amp * std::sin(2.0f * std::numbers::pi_v<float> * hz * j / 48000.0f);
    s.r[j] = 0.5f * s.l[j];
  }
  return s;
}

float peak(const std::vector<float>& v, std::size_t from) {
  float p = 0.0f;
  for (std::size_t j = from; j < v.size(); ++j) p = std::max(p, std::fabs(v[j]));
  return p;
}

TEST(OttBands, GainLawLiftsQuietBandsPullsLoudOnesAndLeavesSilence) {
  struct Case {
    float level, amount, change;
  };
  const Case cases[] = {
      {-40, 1, 3.6f}, {-6, 1, -7.5f}, {-100, 1, 0.0f}, {-180, 1, 0.0f}, {-25, 1, 0.0f},
      {-70, 1, 9.0f},  // lift 18 dB capped, gate half open
      {-40, 0.5f, 1.8f}, {-6, 0, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(OttBands::gain_change_db(c.level, c.amount), c.change, 1e-5f) << c.level << " " << c.amount;
  }
}

std::vector<float> ott_values(float amount, float attack_ms, float release_ms, float makeup_db = 0, float mix = 1) {
  return {amount, attack_ms, release_ms, makeup_db, mix};
}

TEST(OttUnit, TimesOfZeroActAsOneHundredthOfAMs) {
  OttUnit zero, floor;
  for (OttUnit* u : {&zero, &floor}) {
    u->prepare(48000.0f);
    u->reset();
  }
  const Stereo in = sine(2048, 300.0f, 0.8f);
  EXPECT_EQ(run_unit(zero, ott_values(1, 0, 0), in).l, run_unit(floor, ott_values(1, 0.01f, 0.01f), in).l);
}

TEST(OttUnit, SilenceSinksTheBandLevelsToTheFloorAndTheMetersShowThem) {
  OttUnit u;
  u.prepare(48000.0f);
  u.reset();
  std::array<float, 8> m{};
  u.meters(m);
  EXPECT_EQ(m[0], -90.0f);
  run_unit(u, ott_values(1, 1, 1), sine(4800, 1000.0f, 0.5f));
  u.meters(m);
  EXPECT_GT(m[1], -20.0f);  // the mid band heard the tone
  run_unit(u, ott_values(1, 1, 1), test::constant(48000, 0.0f, 0.0f));
  u.meters(m);
  for (std::size_t b = 0; b < 3; ++b) {
    EXPECT_NEAR(m[b], -180.0f, 0.01f) << b;
    EXPECT_NEAR(m[3 + b], 0.0f, 1e-4f) << b;  // silence is not lifted
  }
}

TEST(OttUnit, AmountZeroRecombinesTheBands) {
  // A tone well inside the mid band comes back at its level, times the makeup, mixed with the dry.
  struct Case {
    float makeup_db, mix, gain;
  };
  for (const Case c : {Case{0, 1, 1.0f}, Case{6, 1, 1.995f}, Case{6, 0.5f, 0.5f + 0.5f * 1.995f}}) {
    OttUnit u;
    u.prepare(48000.0f);
    u.reset();
    const Stereo out = run_unit(u, ott_values(0, 10, 100, c.makeup_db, c.mix), sine(9600, 700.0f, 0.25f));
    EXPECT_NEAR(peak(out.l, 4800), 0.25f * c.gain, 0.25f * c.gain * 0.02f) << c.makeup_db << " " << c.mix;
  }
}

// Rows 409..416: mode, amount, threshold_db, ratio, attack_ms, release_ms, makeup_db, mix.
std::vector<float> comp_values(float ratio, float mix, float mode = 0) { return {mode, 1, -30, ratio, 1, 50, 0, mix}; }

TEST(CompUnit, OnlyTheCompressorsOwnSettingsReconfigureIt) {
  CompUnit u;
  u.prepare(48000.0f);
  u.set_params(comp_values(4, 1));
  EXPECT_EQ(u.reconfigurations(), 1);
  u.set_params(comp_values(4, 0.3f));  // the mix is the unit's own
  u.set_params(comp_values(4, 0.3f, 1));  // and so is the mode
  EXPECT_EQ(u.reconfigurations(), 1);
  u.set_params(comp_values(8, 0.3f));
  u.set_params(comp_values(8, 0.3f));
  EXPECT_EQ(u.reconfigurations(), 2);
}

TEST(CompUnit, BothModesWorkTheWholeBlockAndTheMixBlendsTheDrySignal) {
  const Stereo in = sine(1024, 500.0f, 0.9f);
  for (float mode : {0.0f, 1.0f}) {
    SCOPED_TRACE(mode);
    // One call with the whole block sounds like calls of 64 samples each.
    CompUnit whole, cut;
    for (CompUnit* u : {&whole, &cut}) {
      u->prepare(48000.0f);
      u->reset();
      u->set_params(comp_values(8, 1, mode));
    }
    const Stereo a = run_unit(whole, comp_values(8, 1, mode), in, {}, 1024);
    const Stereo b = run_unit(cut, comp_values(8, 1, mode), in, {}, 64);
    EXPECT_EQ(a.l, b.l);
    EXPECT_EQ(a.r, b.r);
    EXPECT_LT(peak(a.l, 768), 0.6f);  // squeezed right to the end of the block
    CompUnit dry;
    dry.prepare(48000.0f);
    dry.reset();
    dry.set_params(comp_values(8, 0, mode));
    const Stereo d = run_unit(dry, comp_values(8, 0, mode), in, {}, 1024);
    EXPECT_EQ(d.l, in.l);
    EXPECT_EQ(d.r, in.r);
  }
}

TEST(CompUnit, TheCompressorListensToTheSidechain) {
  // A quiet signal under a loud key is pushed down; without the key it passes.
  const Stereo in = sine(4800, 500.0f, 0.01f);  // under the -30 dB threshold
  const Stereo key = sine(4800, 200.0f, 0.9f);
  ProcessContext keyed;
  keyed.sidechain = Sidechain{key.l, key.r};
  for (bool with_key : {false, true}) {
    CompUnit u;
    u.prepare(48000.0f);
    u.reset();
    u.set_params(comp_values(8, 1));
    const Stereo out = run_unit(u, comp_values(8, 1), in, with_key ? keyed : ProcessContext{}, 256);
    if (with_key) {
      EXPECT_LT(peak(out.l, 2400), 0.002f);
    } else {
      EXPECT_NEAR(peak(out.l, 2400), 0.01f, 0.0002f);
    }
  }
}

}  // namespace
}  // namespace hm
