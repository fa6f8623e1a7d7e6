/*
 * Plays notes into the basic synth block by block and then checks its voices, its output and its
 * taps. The fixture sets up a 48 kHz synth with an empty map, and a test that needs another rate,
 * other parameters or a fresh start calls build again. Voice state carries over from block to
 * block, so the number of samples run between two checks matters as much as the events sent.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/catalog/catalog.h"
#include "engine/dsp/synth/synth.h"
#include "engine/dsp/tap/tap.h"
#include "engine/registry/registry.h"
#include "engine/dsp/device_harness.h"

namespace hm {
namespace {

using namespace hm::testing;

class SynthTest : public DeviceTest<BasicSynth> {
 protected:
  void SetUp() override { build(48000, {}); }
  void build(float rate, ParamMap params) { build_device("synth", rate, std::move(params)); }
  // A voice in its release still counts here; it drops out once its stage is Idle.
  std::size_t sounding() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < BasicSynth::kVoices; ++i) n += dev->voice(i).stage != EnvStage::Idle;
    return n;
  }
};

TEST_F(SynthTest, CatalogEntryDefaultsMatchAnEmptyMap) {
  const DeviceInfo* info = device_info("synth");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name, "Basic Synth");
  EXPECT_TRUE(info->is_instrument);
  ASSERT_EQ(info->params.size(), 8u);
  EXPECT_EQ(info->params[5].unit, "Hz");

  // Empty map: saw, 5 ms attack, 0.05 s decay constant, 0.7, 250 ms release, 6 kHz, Q 0.8, -12 dB.
  EXPECT_EQ(dev->wave(), 0);
  // 5 ms at 48 kHz is 240 samples, and the attack climbs from 0 to 1 in equal steps.
  EXPECT_FLOAT_EQ(dev->attack_inc(), 1.0f / 240.0f);
  EXPECT_FLOAT_EQ(dev->decay_coef(), std::exp(-1.0f / (0.05f * 48000.0f)));
  EXPECT_FLOAT_EQ(dev->sustain(), 0.7f);
  // Dividing the time by 6.9 makes 250 ms the fall to about a thousandth, since exp(-6.9) is
  // roughly 0.001.
  EXPECT_FLOAT_EQ(dev->release_coef(), std::exp(-1.0f / (0.25f / 6.9f * 48000.0f)));
  EXPECT_FLOAT_EQ(dev->cutoff(), 6000.0f);
  EXPECT_FLOAT_EQ(dev->resonance(), 0.8f);
  EXPECT_NEAR(dev->gain(), 0.251189f, 1e-6f);

  // Kept from the empty map, so that the exact comparisons below catch a catalog default that
  // differs from the built-in one.
  const float attack = dev->attack_inc(), release = dev->release_coef();
  device->apply_params(default_param_map(info->params));
  EXPECT_EQ(dev->attack_inc(), attack);
  EXPECT_EQ(dev->release_coef(), release);
}

TEST_F(SynthTest, NoteStartsAtItsOffsetAndFeedsScopeAndReadouts) {
  auto out = run_block(*device, 512, {note_on(100, 69)});
  for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(out.left[i], 0.0f) << i;
  EXPECT_GT(out.peak(), 0.0f);
  EXPECT_EQ(out.left, out.right);
  EXPECT_EQ(taps->value(0), 1.0f);
  EXPECT_GT(taps->value(1), 0.0f);
  EXPECT_EQ(taps->taps.size(), 1u);
  EXPECT_EQ(taps->taps[0].count(), 512u);
  // The scope tap holds the same 512 samples as the left output, including the silence before the
  // note.
  EXPECT_EQ(taps->taps[0].latest(512), out.left);
}

TEST_F(SynthTest, PitchFollowsTheKey) {
  run_block(*device, 16, {note_on(0, 69), note_on(0, 81)});
  EXPECT_FLOAT_EQ(dev->voice(0).phase_inc, 440.0f / 48000.0f);
  EXPECT_FLOAT_EQ(dev->voice(1).phase_inc, 880.0f / 48000.0f);

  // A sine with the filter wide open crosses zero twice per period.
  build(48000, {{"wave", 2}, {"cutoff", 18000}, {"resonance", 0.707}});
  auto out = run(*device, 48000, {note_on(0, 69)});
  int crossings = 0;
  // Counts sign changes over the second half second: 440 Hz for 0.5 s is 220 periods, hence 440
  // crossings, give or take the ends.
  for (std::size_t i = 24001; i < 48000; ++i) crossings += (out.left[i - 1] < 0) != (out.left[i] < 0);
  EXPECT_NEAR(crossings, 440, 2);
}

TEST_F(SynthTest, SeventeenthNoteStealsTheOldestVoice) {
  std::vector<NoteEvent> notes;
  // Keys 40 to 56 start one sample apart, which gives the voices distinct ages; the last, key 56,
  // finds 16 voices busy.
  for (std::uint8_t k = 0; k < 17; ++k) notes.push_back(note_on(k, static_cast<std::uint8_t>(40 + k)));
  run_block(*device, 64, notes);
  EXPECT_EQ(sounding(), 16u);
  EXPECT_EQ(taps->value(0), 16.0f);
  EXPECT_EQ(dev->voice(0).note, 56);  // key 40 came first and lost its voice
  for (std::size_t i = 1; i < 16; ++i) EXPECT_EQ(dev->voice(i).note, 40 + i);
}

TEST_F(SynthTest, NoteOffsReleaseEveryVoiceOfTheKeyOnAnyChannel) {
  struct Case {
    const char* what;
    std::vector<NoteEvent> ons, offs;
  };
  const Case cases[] = {
      {"two note-ons, one note-off", {note_on(0, 60), note_on(0, 60)}, {note_off(0, 60)}},
      {"velocity 0", {note_on(0, 60, 90, 9)}, {note_on(0, 60, 0, 9)}},
      {"channel 16", {note_on(0, 60, 90, 15)}, {note_off(0, 60, 15)}},
      {"cc 123", {note_on(0, 60), note_on(0, 64)}, {control(0, 123)}},
      {"cc 120", {note_on(0, 60), note_on(0, 64)}, {control(0, 120)}},
  };
  for (const auto& c : cases) {
    build(48000, {});
    run_block(*device, 64, c.ons);
    const std::size_t started = sounding();
    ASSERT_GT(started, 0u) << c.what;
    run_block(*device, 64, c.offs);
    // Voices fill from index 0, so the first ones are those just started. Controllers 120 and 123
    // are both held to a release, not a cut.
    for (std::size_t i = 0; i < started; ++i)
      EXPECT_EQ(dev->voice(i).stage, EnvStage::Release) << c.what;
    // The normal release: still sounding 100 ms later, gone within the 250 ms.
    run(*device, 4800);
    EXPECT_EQ(sounding(), started) << c.what;
    // Brings the time since the note-off to about 400 ms, well past the 250 ms release.
    run(*device, 14400);
    EXPECT_EQ(sounding(), 0u) << c.what;
  }
}

// A data byte with its top bit set is taken as 7-bit data: key 200 plays key 72 (it made a phase
// step past the float range and +157 dBFS), velocity 255 plays 127.
TEST_F(SynthTest, DataBytesAboveSevenBitsPlayAsSevenBitData) {
  auto out = run(*device, 4800, {note_on(0, 200, 100), note_on(0, 60, 255)});
  EXPECT_EQ(dev->voice(0).note, 72);
  // Key 200 less 128 is 72, three semitones above the 440 Hz key 69.
  EXPECT_FLOAT_EQ(dev->voice(0).phase_inc, 440.0f * std::exp2(3.0f / 12.0f) / 48000.0f);
  EXPECT_EQ(dev->voice(1).velocity, 1.0f);
  for (float x : out.left) ASSERT_TRUE(std::isfinite(x));
  EXPECT_GT(out.peak(), 0.0f);
  EXPECT_LT(out.peak(), 1.0f);
  // Its note-off finds it the same way.
  run_block(*device, 16, {note_off(0, 200)});
  EXPECT_EQ(dev->voice(0).stage, EnvStage::Release);
}

TEST_F(SynthTest, EventBeyondTheBlockStartsInTheNextBlock) {
  auto first = run_block(*device, 128, {note_on(500, 69)});
  EXPECT_EQ(first.peak(), 0.0f);
  // The voice is already taken in the first block, though it stays silent until the second.
  EXPECT_EQ(sounding(), 1u);
  auto second = run_block(*device, 128);
  EXPECT_GT(second.peak(), 0.0f);
}

TEST_F(SynthTest, AttackIncrementHasAOneSampleFloor) {
  build(44100, {{"attack_ms", 0.5}});
  EXPECT_FLOAT_EQ(dev->attack_inc(), 1.0f / 22.05f);
  build(1000, {{"attack_ms", 0.5}});
  // Half a millisecond at 1 kHz is half a sample, which would give a step of 2; the floor holds it
  // at 1, so one sample completes the attack.
  EXPECT_EQ(dev->attack_inc(), 1.0f);
  run_block(*device, 1, {note_on(0, 60)});
  EXPECT_EQ(dev->voice(0).level, 1.0f);
  EXPECT_EQ(dev->voice(0).stage, EnvStage::Decay);
}

TEST_F(SynthTest, SustainExtremes) {
  build(48000, {{"sustain", 1}, {"attack_ms", 1}});
  run_block(*device, 1, {note_on(0, 60)});
  // Steps one sample at a time to stop right where the attack ends, after about 48 samples; the
  // limit of 100 keeps a stuck attack from hanging the test.
  for (int i = 0; i < 100 && dev->voice(0).stage == EnvStage::Attack; ++i) run_block(*device, 1);
  ASSERT_EQ(dev->voice(0).stage, EnvStage::Decay);
  run_block(*device, 1);  // the first decay sample
  EXPECT_EQ(dev->voice(0).stage, EnvStage::Sustain);

  build(48000, {{"sustain", 0}, {"decay_ms", 100}});
  run(*device, 48000, {note_on(0, 60)});
  EXPECT_EQ(dev->voice(0).stage, EnvStage::Sustain);
  EXPECT_LT(dev->voice(0).level, 0.001f);
  // A held note at zero sustain keeps its voice, and is counted, until its note-off.
  EXPECT_EQ(taps->value(0), 1.0f);
  run_block(*device, 16, {note_off(0, 60)});
  EXPECT_EQ(dev->voice(0).stage, EnvStage::Release);
}

TEST_F(SynthTest, ResetSilencesAtOnce) {
  run(*device, 2048, {note_on(0, 60), note_on(0, 67)});
  device->reset();
  // No note-off was sent, so a voice that survived the reset would be heard here.
  auto out = run_block(*device, 256);
  EXPECT_EQ(out.peak(), 0.0f);
  EXPECT_EQ(taps->value(0), 0.0f);
  EXPECT_EQ(taps->value(1), 0.0f);
}

}  // namespace
}  // namespace hm
