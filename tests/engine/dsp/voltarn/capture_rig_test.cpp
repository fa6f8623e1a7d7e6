/*
 * Checks how a capture becomes a playable rig with a matched level and a cabinet. A synthetic
 * performance is brought to a known gated level and rendered through the rig, and the distance of
 * the result from the target becomes level_db. The captures used here are plain gains, so the
 * expected levels can be worked out by hand. Later tests switch the cabinet using levels already
 * found, and compare offline renders with a separate convolution.
 */
#include "engine/dsp/voltarn/capture/capture_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/dsp/voltarn/cab/cab.h"
#include "engine/dsp/voltarn/excite/di_performance.h"

namespace hm::voltarn {
namespace {

// With a receptive field of one sample the model only multiplies by weight: 1 passes the input
// through, 0.5 lowers it by 6 dB and 0 silences it.
Capture linear_capture(float weight, double rate = 48000, std::string gear_type = "") {
  Capture c;
  c.name = "Probe";
  c.architecture = "Linear";
  c.config = Json{{"receptive_field", 1}};
  c.weights = pack_weights({weight});
  c.sample_rate = rate;
  c.gear_type = std::move(gear_type);
  return c;
}

TEST(VoltarnDi, PerformanceLengthsStrokesAndLevel) {
  const auto g = synth_di_performance(RigInstrument::guitar, 48000, {});
  EXPECT_EQ(g.samples.size(), 708544u);
  ASSERT_EQ(g.strokes.size(), 20u);
  EXPECT_EQ(g.strokes[0].start, 0u);
  EXPECT_EQ(g.strokes[0].length, 13440u);
  // At 48 kHz the first stroke lasts 0.28 s and the second starts at 0.32 s, leaving a gap of 40
  // ms.
  EXPECT_EQ(g.strokes[1].start, 15360u);
  EXPECT_NEAR(gated_level_db(g.samples), -24.0f, 0.01f);
  EXPECT_EQ(g.label, "built-in");
  const auto b = synth_di_performance(RigInstrument::bass, 48000, {});
  EXPECT_EQ(b.samples.size(), 457984u);
  EXPECT_NEAR(gated_level_db(b.samples), -24.0f, 0.01f);
  // A second synthesis has to match sample for sample, since level matches are compared exactly
  // further down.
  EXPECT_EQ(synth_di_performance(RigInstrument::guitar, 48000, {}).samples, g.samples);
  // A range keeping fewer than 8 strokes plays the whole table.
  EXPECT_EQ(select_strokes(di_strokes(RigInstrument::guitar), {true, 300, 400}).size(), 6u);
  EXPECT_EQ(synth_di_performance(RigInstrument::guitar, 48000, {true, 300, 400}).strokes.size(), 20u);
  // Sixteen strokes are enough to keep the selection, and the shorter performance still has to
  // come out at -24 dB.
  const auto some = synth_di_performance(RigInstrument::guitar, 48000, {true, 70, 200});
  EXPECT_EQ(some.strokes.size(), 16u);
  EXPECT_NEAR(gated_level_db(some.samples), -24.0f, 0.01f);
}

TEST(VoltarnDi, GatedLevel) {
  // No samples at all and samples that are all zero give different floors, -120 and -200 dB.
  EXPECT_EQ(gated_level_db({}), -120.0f);
  EXPECT_EQ(gated_level_db(std::vector<float>(5000, 0.0f)), -200.0f);
  EXPECT_NEAR(gated_level_db(std::vector<float>(5000, 0.1f)), -20.0f, 1e-4);
  // A long silent tail does not lower the level.
  std::vector<float> tail(5120, 0.1f);
  // Averaged over all 200000 samples the level would drop by 10 * log10(200000 / 5120), about 15.9
  // dB, to -35.9; the gate leaves the silent part out.
  tail.resize(200000, 0.0f);
  EXPECT_NEAR(gated_level_db(tail), -20.0f, 1e-4);
}

TEST(VoltarnCaptureRig, CabinetByGearTypeAndChoice) {
  const std::vector<float> flat(60, 0.0f);
  const auto stock = stock_cab_curve(RigInstrument::guitar);
  // Under automatic, these types get a flat curve, so no second cabinet is laid over the sound.
  // Letter case does not matter, and amp_cab is not taken for a bare amp.
  for (const char* gear : {"FULL_Rig", "studio", "amp_cab", "Cabinet"}) {
    EXPECT_EQ(Rig::from_capture(linear_capture(1, 48000, gear), RigInstrument::guitar, CabChoice::automatic).cab_db,
              flat)
        << gear;
  }
  EXPECT_EQ(Rig::from_capture(linear_capture(1, 48000, "amp"), RigInstrument::guitar, CabChoice::automatic).cab_db,
            stock);
  // An explicit on or off overrides what the gear type would choose.
  EXPECT_EQ(Rig::from_capture(linear_capture(1, 48000, "studio"), RigInstrument::guitar, CabChoice::on).cab_db, stock);
  EXPECT_EQ(Rig::from_capture(linear_capture(1, 48000, "amp"), RigInstrument::guitar, CabChoice::off).cab_db, flat);
}

TEST(VoltarnCaptureRig, LevelMatchAndItsClamps) {
  const Rig identity = Rig::from_capture(linear_capture(1), RigInstrument::guitar, CabChoice::off);
  // A gain of 1 leaves the level as it went in, so these 4 dB are the distance from the match's
  // input level to its output target.
  EXPECT_NEAR(identity.level_db, 4.0, 0.1);
  EXPECT_EQ(identity.name, "Probe");
  EXPECT_EQ(identity.voicing, "linear");
  EXPECT_EQ(identity.tight_hz, 15.0);
  EXPECT_EQ(identity.gain_db, 0.0);
  ASSERT_TRUE(identity.nam.has_value());
  // A weight of 0.001 is -60 dB and would need about +64 dB, so the match stops at 36. A silent
  // capture ends at the same limit, and a weight of 1000 at -36.
  EXPECT_EQ(Rig::from_capture(linear_capture(1e-3f), RigInstrument::guitar, CabChoice::off).level_db, 36.0);
  EXPECT_EQ(Rig::from_capture(linear_capture(0.0f), RigInstrument::guitar, CabChoice::off).level_db, 36.0);
  EXPECT_EQ(Rig::from_capture(linear_capture(1e3f), RigInstrument::bass, CabChoice::off).level_db, -36.0);
  // A capture made at 44.1 kHz is matched through the converter, its level as at 48 kHz.
  EXPECT_NEAR(Rig::from_capture(linear_capture(1, 44100), RigInstrument::guitar, CabChoice::off).level_db, 4.0, 0.1);
}

// One load matches the level for both cabinet choices, each as a render of that rig alone gives
// it; a switch with those levels then plays nothing and makes the rig a fresh load would make.
TEST(VoltarnCaptureRig, MatchesBothCabinetChoicesAndSwitchesWithoutPlaying) {
  for (const RigInstrument inst : {RigInstrument::guitar, RigInstrument::bass}) {
    SCOPED_TRACE(static_cast<int>(inst));
    auto di = synth_di_performance(inst, 48000, {}).samples;
    // The gain is the level difference turned into a factor; a performance 6 dB too quiet, for
    // instance, is multiplied by 10^(6/20), about 2.
    const float gain = std::pow(10.0f, (kMatchInputDb - gated_level_db(di)) / 20.0f);
    for (float& s : di) s *= gain;
    const Rig on = Rig::from_capture(linear_capture(0.5f, 44100), inst, CabChoice::on);
    const Rig off = Rig::from_capture(linear_capture(0.5f, 44100), inst, CabChoice::off);
    for (const Rig* rig : {&on, &off}) {
      Rig unmatched = *rig;
      // The level has to be measured with no correction applied, or the match already stored in
      // the rig would count twice.
      unmatched.level_db = 0.0;
      const float level = gated_level_db(render_rig_offline(unmatched, {}, di, 48000));
      EXPECT_EQ(rig->level_db, std::clamp(kMatchOutputDb - level, -kMatchLimitDb, kMatchLimitDb));
      ASSERT_TRUE(rig->cab_levels.has_value());
    }
    // The pair holds the level with the cabinet first and without it second, whichever choice the
    // rig was loaded with.
    EXPECT_EQ(on.cab_levels, (CabLevels{on.level_db, off.level_db}));
    EXPECT_EQ(off.cab_levels, on.cab_levels);
    // If both levels were equal, a swapped pair would go unnoticed in the switches below.
    EXPECT_NE(on.level_db, off.level_db);
    EXPECT_EQ(capture_rig_with_cabinet(*off.nam, inst, true, off.cab_levels), on);
    EXPECT_EQ(capture_rig_with_cabinet(*on.nam, inst, false, on.cab_levels), off);
    // With no levels handed in, the switch has to arrive at the same rig as a fresh load.
    EXPECT_EQ(capture_rig_with_cabinet(*on.nam, inst, false, std::nullopt), off);
  }
  // Levels handed in are taken as they stand, held to the match's range; nothing is rendered, so
  // a capture that would match elsewhere keeps them.
  const Capture c = linear_capture(1e3f);
  // Matched by itself, a gain of 1000 would end near the lower limit, so getting 3.0 back shows
  // that the given level was used.
  EXPECT_EQ(capture_rig_with_cabinet(c, RigInstrument::guitar, true, CabLevels{3.0, -5.0}).level_db, 3.0);
  EXPECT_EQ(capture_rig_with_cabinet(c, RigInstrument::guitar, false, CabLevels{3.0, -5.0}).level_db, -5.0);
  EXPECT_EQ(capture_rig_with_cabinet(c, RigInstrument::guitar, true, CabLevels{90.0, 0.0}).level_db, 36.0);
}

TEST(VoltarnCaptureRig, OfflineRenderKeepsTheInputLength) {
  std::vector<float> x(3000);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
  Rig rig = Rig::from_capture(linear_capture(1, 44100), RigInstrument::guitar, CabChoice::off);
  EXPECT_EQ(render_rig_offline(rig, {}, x, 48000).size(), x.size());
  EXPECT_EQ(render_rig_offline(rig, {}, x, 44100).size(), x.size());
  EXPECT_TRUE(render_rig_offline(rig, {}, {}, 48000).empty());
  // The parametric path: no cabinet at a blend of 0.0005, the cabinet alone at 1.
  Rig eq = Rig::from_voicing(RigInstrument::guitar, "linear");
  // These settings take level, low cut and push out of the comparison, so the dry render should
  // return the sine at its own peak of 0.3.
  eq.level_db = 0.0;
  eq.tight_hz = 15.0;
  eq.push_db = 0.0;
  LiveControls dry;
  dry.cab_blend = 0.0005f;
  const auto plain = render_rig_offline(eq, dry, x, 48000);
  float peak = 0;
  // The first 1000 samples are skipped to let the filters settle; the 2000 left hold about 16
  // periods of the sine, enough to meet its peak.
  for (std::size_t i = 1000; i < x.size(); ++i) peak = std::max(peak, std::abs(plain[i]));
  EXPECT_NEAR(peak, 0.3f, 0.003f);
  const auto wet = render_rig_offline(eq, {}, x, 48000);
  // The length given here has to be the one the rig uses for a guitar at 48 kHz, 1024.
  const auto want = convolve_ir(plain, build_cab_ir(eq.cab_db, 48000, 1024));
  for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(wet[i], want[i], 1e-5f) << i;
}

}  // namespace
}  // namespace hm::voltarn
