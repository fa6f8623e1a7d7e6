/*
 * Plays a DrumKit through short rendered blocks and checks both the sound and the state of its
 * voices, patches and meters. The fixture builds the device at 48 kHz before each test, and a test
 * that needs other parameters builds it again, which replaces the device with its voices and taps.
 * Notes go in through run_block, and voice state is read afterwards, so the length of each block
 * decides the moment a check looks at. Expected frame counts are tied to the 48 kHz rate.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/catalog/catalog.h"
#include "engine/dsp/device_harness.h"
#include "engine/dsp/drums/drums.h"
#include "engine/dsp/tap/tap.h"
#include "engine/registry/registry.h"

namespace hm {
namespace {

using namespace hm::testing;

// Pad indices as drum_pad_for_key returns them; the same numbers index voice(), patch(),
// pad_gain() and the meter values.
constexpr std::size_t kKick = 0, kSnare = 1, kClap = 2, kHat = 4, kOpenHat = 5, kTomLow = 6, kCrash = 9;

class DrumsTest : public DeviceTest<DrumKit> {
 protected:
  void SetUp() override { build({}); }
  // An empty map with apply true still calls apply_params, because the optional holds a value;
  // only apply false leaves the constructor's values untouched.
  void build(ParamMap params, bool apply = true) {
    build_device("drums", 48000, apply ? std::optional<ParamMap>(std::move(params)) : std::nullopt);
  }
  // Frames until the pad falls silent, rendered in blocks of 64.
  std::size_t frames_until_silent(std::size_t pad, std::size_t limit = 48000 * 8) {
    // Counts in whole blocks, so the result is a multiple of 64 and can overshoot the real end by
    // up to 63 frames. A pad already silent gives 0, and the limit of 8 seconds ends the loop for
    // one that never stops.
    std::size_t n = 0;
    while (dev->voice(pad).active && n < limit) {
      run_block(*device, 64);
      n += 64;
    }
    return n;
  }
};

TEST_F(DrumsTest, NewKitPlaysStudioWithCatalogDefaults) {
  const DeviceInfo* info = device_info("drums");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name, "Drum Kit");
  EXPECT_TRUE(info->is_instrument);
  ASSERT_EQ(info->params.size(), 12u);
  EXPECT_EQ(info->params[11].name, "gain_db");

  build({}, false);  // the constructor alone
  EXPECT_EQ(dev->patch(kKick).start_hz, 150.0f);
  // 0.501187 is 10^(-6/20), a gain of -6 dB.
  EXPECT_NEAR(dev->gain(), 0.501187f, 1e-6f);
  EXPECT_EQ(dev->tune(), 1.0f);
  auto out = run_block(*device, 2048, {note_on(0, 36)});
  EXPECT_GT(out.peak(), 0.05f);
}

TEST_F(DrumsTest, NoteMapStrikesTheRightPads) {
  struct Case {
    std::uint8_t key;
    int pad;
  };
  const Case cases[] = {{35, 0}, {36, 0}, {37, 3},  {38, 1},  {40, 1},  {39, 2},  {41, 6},  {43, 6},
                        {42, 4}, {44, 4}, {45, 7},  {47, 7},  {46, 5},  {48, 8},  {50, 8},  {49, 9},
                        {57, 9}, {51, 10}, {53, 10}, {59, 10}, {56, 11}, {52, -1}, {54, -1}, {55, -1},
                        {58, -1}, {34, -1}, {60, -1}, {0, -1}, {127, -1}};
  for (const auto& c : cases) EXPECT_EQ(drum_pad_for_key(c.key), c.pad) << int(c.key);
  // Channel 9 makes the status byte 0x99, so this also checks that a strike is not tied to channel
  // 0.
  run_block(*device, 16, {note_on(0, 35, 100, 9)});
  EXPECT_TRUE(dev->voice(kKick).active);
  device->reset();
  auto out = run_block(*device, 512, {note_on(0, 52), note_on(0, 60)});
  EXPECT_EQ(out.peak(), 0.0f);
  for (std::size_t p = 0; p < kDrumPads; ++p) EXPECT_FALSE(dev->voice(p).active);
}

TEST_F(DrumsTest, RetriggerFadesTheOldSoundUnderTheNewHit) {
  run_block(*device, 2000, {note_on(0, 36)});
  const float last = dev->voice(kKick).last_out;
  ASSERT_NE(last, 0.0f);
  run_block(*device, 50, {note_on(0, 36)});
  EXPECT_EQ(dev->voice(kKick).tail_value, last);
  // 50 frames played and 46 left make a fade of 96 frames, 2 ms at 48 kHz. The held value stays at
  // the old sample while the count runs down, and the next 64 frames use up the rest.
  EXPECT_EQ(dev->voice(kKick).tail_count, 46u);
  run_block(*device, 64);
  EXPECT_EQ(dev->voice(kKick).tail_count, 0u);
}

TEST_F(DrumsTest, ClosedHatChokesTheOpenHat) {
  run_block(*device, 64, {note_on(0, 42), note_on(10, 46)});  // closed first: the open one rings
  EXPECT_EQ(dev->voice(kOpenHat).choke, 1.0f);

  run_block(*device, 64, {note_on(0, 42)});
  EXPECT_LT(dev->voice(kOpenHat).choke, 0.999f);
  const std::size_t gone = frames_until_silent(kOpenHat);
  // The 64 frames rendered above are not in this count. A fade of 1838 frames ends in the 29th
  // block, at 1856, so about 1792 is returned, inside the tolerance of one block.
  EXPECT_NEAR(double(gone), 1838.0, 64.0);

  // The last strike comes after the choke in the same block, so it must bring the choke gain back
  // to 1.
  run_block(*device, 64, {note_on(0, 46), note_on(5, 42), note_on(20, 46)});
  EXPECT_EQ(dev->voice(kOpenHat).choke, 1.0f);
}

TEST_F(DrumsTest, AllNotesOffChokesEveryPadAndNoteOffsDoNothing) {
  for (std::uint8_t cc : {120, 123}) {
    device->reset();
    run_block(*device, 64, {note_on(0, 36), note_on(0, 49), note_off(10, 36), note_off(10, 49)});
    EXPECT_TRUE(dev->voice(kKick).active);
    EXPECT_EQ(dev->voice(kKick).choke, 1.0f);
    // After the control the fade falls below 1e-4 within 1838 frames.
    std::size_t frames = 1;
    // Single-frame blocks make the count exact enough for a tolerance of 2; frames starts at 1 for
    // this one.
    run_block(*device, 1, {control(0, cc)});
    for (; dev->voice(kCrash).active && frames < 4000; ++frames) run_block(*device, 1);
    EXPECT_NEAR(double(frames), 1838.0, 2.0) << int(cc);
    EXPECT_FALSE(dev->voice(kKick).active);
  }
}

TEST_F(DrumsTest, LevelsAtMinusSixtyFallSilent) {
  // Plain conversion would give 10^(-60/20) = 0.001, still audible, so -60 has to be treated as
  // exact zero.
  build({{"kick_db", -60}});
  EXPECT_EQ(dev->pad_gain(kKick), 0.0f);
  EXPECT_EQ(run_block(*device, 4096, {note_on(0, 36)}).peak(), 0.0f);
  EXPECT_GT(run_block(*device, 4096, {note_on(0, 38)}).peak(), 0.0f);

  build({{"gain_db", -61}});
  EXPECT_EQ(run_block(*device, 4096, {note_on(0, 36), note_on(0, 38)}).peak(), 0.0f);
}

TEST_F(DrumsTest, DecayStretchesEnvelopesButNotTheGlide) {
  std::size_t lengths[2];
  float phases[2];
  for (int i = 0; i < 2; ++i) {
    build({{"decay", i == 0 ? 1.0 : 2.5}});
    run_block(*device, 480, {note_on(0, 41)});
    // Read the phase before frames_until_silent, which moves the voice on. Equal phases after 480
    // frames show that the pitch followed the same path at both decays.
    phases[i] = dev->voice(kTomLow).tone_phase;
    lengths[i] = 480 + frames_until_silent(kTomLow);
  }
  EXPECT_EQ(phases[0], phases[1]);
  EXPECT_NEAR(double(lengths[1]) / double(lengths[0]), 2.5, 0.15);
}

TEST_F(DrumsTest, ToneBrightensTheCymbals) {
  // Energy of the sample-to-sample difference over the energy of the signal: 0 for a constant,
  // near 4 for a signal that flips sign each frame. Being a ratio, it ignores overall level.
  auto high_share = [&](double tone) {
    build({{"tone", tone}});
    auto out = run_block(*device, 9600, {note_on(0, 42)});
    double diff = 0, all = 0;
    for (std::size_t i = 1; i < out.left.size(); ++i) {
      diff += std::pow(out.left[i] - out.left[i - 1], 2);
      all += std::pow(out.left[i], 2);
    }
    return diff / all;
  };
  EXPECT_GT(high_share(1), high_share(0) * 1.2);
  EXPECT_LT(high_share(-1), high_share(0) / 1.2);
}

TEST_F(DrumsTest, ClapBurstsHoldTheNoiseEnvelope) {
  build({{"decay", 0.3}});
  const std::uint32_t burst = 528;  // 11 ms at 48 kHz
  run_block(*device, 3 * burst, {note_on(0, 39)});
  // The envelope is still exactly 1 after 3 * 528 = 1584 frames, and has begun to fall 10 frames
  // later.
  EXPECT_EQ(dev->voice(kClap).noise_env, 1.0f);
  EXPECT_TRUE(dev->voice(kClap).active);
  run_block(*device, 10);
  EXPECT_LT(dev->voice(kClap).noise_env, 1.0f);
}

TEST_F(DrumsTest, SaturationScalesSmallSignalsAndBoundsPeaks) {
  build({{"drive", 0}, {"gain_db", 0}});
  // Velocity 8 keeps the signal small enough for the curve to be almost straight. 0.9638 equals
  // 0.64 / tanh(0.8), the slope at zero of 0.8 * tanh(0.8x) / tanh(0.8).
  auto out = run_block(*device, 200, {note_on(0, 36, 8)});
  const float x = dev->voice(kKick).last_out;  // the kick is centred
  ASSERT_GT(std::abs(x), 1e-4f);
  EXPECT_NEAR(out.left.back() / x, 0.9638f, 0.002f);

  build({{"drive", 1}, {"gain_db", 0}, {"kick_db", 12}, {"snare_db", 12}, {"toms_db", 12}});
  std::vector<NoteEvent> all;
  for (std::uint8_t k = 35; k <= 59; ++k) all.push_back(note_on(0, k, 127));
  // tanh never exceeds 1, so this is the ceiling at full drive, about 0.8001, however many pads
  // sound together.
  const float bound = 0.8f / std::tanh(0.8f * 6.0f);
  EXPECT_LE(run_block(*device, 4800, all).peak(), bound);
}

TEST_F(DrumsTest, PadsStartFromTheSameNoiseSeedAfterReset) {
  // Strikes the snare but not the clap, so their generators could differ if reset did not put both
  // back to one seed.
  run_block(*device, 1000, {note_on(0, 38)});
  device->reset();
  run_block(*device, 300, {note_on(0, 38), note_on(0, 39)});
  EXPECT_EQ(dev->voice(kSnare).rng, dev->voice(kClap).rng);
}

TEST_F(DrumsTest, ScopeAndReadouts) {
  auto out = run_block(*device, 1024, {note_on(0, 36, 127), note_on(0, 42, 64)});
  // Exactly one tap entry per frame, which lets latest(1024) line up with the block index for
  // index.
  EXPECT_EQ(taps->taps[0].count(), 1024u);
  const auto scope = taps->taps[0].latest(1024);
  for (std::size_t i = 0; i < 1024; i += 97) EXPECT_FLOAT_EQ(scope[i], (out.left[i] + out.right[i]) * 0.5f);
  EXPECT_GT(taps->value(kKick), 0.5f);
  EXPECT_LE(taps->value(kKick), 1.0f);
  EXPECT_GT(taps->value(kHat), 0.0f);
  EXPECT_LT(taps->value(kHat), taps->value(kKick));
  EXPECT_EQ(taps->value(kSnare), 0.0f);
  device->reset();
  run_block(*device, 64);
  EXPECT_EQ(taps->value(kKick), 0.0f);
  // The seed is unchanged after 64 frames without a strike, so an idle pad draws no noise.
  EXPECT_EQ(dev->voice(kKick).rng, 0x12345678u);
}

TEST_F(DrumsTest, KitStylesChangeTheirPads) {
  struct Case {
    int kit;
    std::size_t pad;
    float DrumPatch::*field;
    float want;
  };
  // Products show a base value times the style's factor: the snare cutoff is 4200 in kit 0 and
  // 4200 * 0.62 = 2604 in kit 3. Kit 7 expects the same kick click as kit 3.
  const Case cases[] = {
      {1, kKick, &DrumPatch::start_hz, 120},     {1, kTomLow, &DrumPatch::tone_decay, 0.3f * 1.4f},
      {1, kTomLow, &DrumPatch::end_hz, 86 * 0.85f}, {1, kHat, &DrumPatch::metal_decay, 0.03f},
      {2, kKick, &DrumPatch::click_level, 0.9f}, {2, kTomLow, &DrumPatch::start_hz, 150 * 1.9f},
      {2, kCrash, &DrumPatch::metal_hz, 47 * 1.12f}, {2, 11, &DrumPatch::start_hz, 820},
      {3, kKick, &DrumPatch::end_hz, 56},        {3, kSnare, &DrumPatch::noise_cutoff, 4200 * 0.62f},
      {3, kCrash, &DrumPatch::metal_hz, 47 * 0.86f}, {3, kKick, &DrumPatch::click_level, 0.225f},
      {0, kSnare, &DrumPatch::noise_cutoff, 4200}, {7, kKick, &DrumPatch::click_level, 0.225f},
  };
  for (const auto& c : cases) {
    build({{"kit", double(c.kit)}});
    EXPECT_FLOAT_EQ(dev->patch(c.pad).*c.field, c.want) << c.kit << " " << c.pad;
  }
  build({{"kit", 2}});
  EXPECT_EQ(dev->patch(kSnare).noise_mode, NoiseMode::HighPass);
}

}  // namespace
}  // namespace hm
