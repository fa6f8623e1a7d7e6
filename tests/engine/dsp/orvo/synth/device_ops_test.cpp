/*
 * Covers the calls a host makes outside the audio loop: prepare, set_param, apply_params and
 * reset. The recurring question is whether a change jumps or glides: in silence the smoothed
 * values take the target at once, and while a voice sounds they keep the old value and move during
 * later blocks. Reset ends the voices and any glide and puts the random generators back to their
 * starting point.
 */
#include <gtest/gtest.h>

#include "engine/dsp/orvo/tables/bank.h"
#include "engine/dsp/tap/tap.h"
#include "tests/engine/dsp/orvo/synth/probe_voice.h"

namespace hm {
namespace {

std::size_t row(std::string_view name) { return orvo_param_index(name).value(); }

TEST(OrvoDeviceOps, PrepareSetsTheControlBlockAndMeterRate) {
  struct Case {
    float rate;
    std::uint64_t block;
    float decimation;
  };
  // The control block grows with the rate so that it stays near a third of a millisecond. The
  // decimation is a whole number of blocks, 368 / 16 = 23 and 400 / 16 = 25, which gives close to
  // 120 meter points per second at each rate.
  for (const Case& c : {Case{44100, 16, 368}, Case{48000, 16, 400}, Case{96000, 32, 800}, Case{192000, 64, 1600}}) {
    auto s = make_probe_synth({}, c.rate);
    EXPECT_EQ(s->control_block_size(), c.block) << c.rate;
    EXPECT_FLOAT_EQ(s->meters()->points_per_second.load(), c.rate / c.decimation) << c.rate;
    EXPECT_EQ(s->context().sample_rate, c.rate);
  }
}

TEST(OrvoDeviceOps, SetParamClampsRoundsAndDefers) {
  auto s = make_probe_synth();
  struct Case {
    std::string_view name;
    double in;
    float stored;
  };
  // Stepped parameters are rounded, so 7.5 voices become 8, while 0.3 on a continuous one is kept.
  // 100 dB stops at the upper limit of 24, and a value that is not a number is stored here as 0.
  const Case cases[] = {
      {"voices", 7.5, 8},           {"fx_phaser_stages", 5.5, 6}, {"level_db", 100, 24},
      {"fx_comp_amount", 0.3, 0.3f}, {"glide_ms", std::nan(""), 0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(s->set_param(row(c.name), c.in));
    EXPECT_FLOAT_EQ(s->context().values[row(c.name)], c.stored) << c.name;
  }
  // These rows accept the call and return true, but the value that voices read does not change
  // within it.
  for (std::string_view deferred : {"osc1_table", "fx_comp_ratio"}) {
    const float before = s->context().values[row(deferred)];
    EXPECT_TRUE(s->set_param(row(deferred), 9));
    EXPECT_EQ(s->context().values[row(deferred)], before) << deferred;
  }
  EXPECT_TRUE(s->set_param(495, 1.0));
}

TEST(OrvoDeviceOps, SetParamInSilenceLeavesNothingToGlideFrom) {
  auto s = make_probe_synth();
  const std::size_t cutoff = row("filter1_cutoff"), macro = row("macro2");
  s->set_param(cutoff, 300.0);
  s->set_param(macro, 0.7);
  // 0 dB is a gain of 1. The previous gain must follow at once as well, or the first block of the
  // next note would ramp from the old level.
  s->set_param(row("level_db"), 0.0);
  EXPECT_EQ(s->context().smoothed[cutoff], 300.0f);
  EXPECT_EQ(s->context().positions[cutoff], s->target_positions()[cutoff]);
  EXPECT_FLOAT_EQ(s->context().macros[1], 0.7f);
  EXPECT_EQ(s->previous_gain(), 1.0f);
  // With a voice sounding the same change glides.
  run_block(*s, {on(0, 60)}, 16);
  s->set_param(cutoff, 3000.0);
  // Only the target has moved; the smoothed value waits for the next block.
  EXPECT_EQ(s->context().smoothed[cutoff], 300.0f);
}

TEST(OrvoDeviceOps, ApplyParamsStartsFromTheDefaults) {
  // A cutoff that is not a number falls back to the table's default instead of being stored.
  auto s = make_probe_synth({{"osc1_on", 0}, {"voices", 3}, {"filter1_cutoff", std::nan("")}});
  EXPECT_EQ(s->context().values[row("voices")], 3.0f);
  EXPECT_EQ(s->context().values[row("filter1_cutoff")],
            static_cast<float>(OrvoParamTable[row("filter1_cutoff")].default_value));
  // Parameters absent from the map return to their defaults, so an empty map undoes the earlier
  // settings rather than keeping them.
  s->apply_params({});
  EXPECT_EQ(s->context().values[row("osc1_on")], 1.0f);
  EXPECT_EQ(s->context().values[row("voices")], 12.0f);
  EXPECT_EQ(s->context().values[row("level_db")], -6.0f);
}

TEST(OrvoDeviceOps, ApplyParamsGlidesOnlyWhileAVoiceSounds) {
  auto s = make_probe_synth();
  const std::size_t cutoff = row("filter1_cutoff");
  // Key 60 is let go after one sample, so the voice is in its release when the new parameters
  // arrive.
  run_block(*s, {on(0, 60), off(1, 60)}, 16);
  ASSERT_EQ(s->voice(0).state, OrvoVoiceState::releasing);
  s->apply_params({{"filter1_cutoff", 200.0}});
  EXPECT_TRUE(s->smoothing());  // a release tail is still sounding
  EXPECT_NE(s->context().smoothed[cutoff], 200.0f);
  s->reset();
  EXPECT_EQ(s->voice(0).state, OrvoVoiceState::free);
  // Reset finishes the glide by jumping to the target, which the earlier apply_params had only
  // set.
  EXPECT_EQ(s->context().smoothed[cutoff], 200.0f);
  EXPECT_FALSE(s->smoothing());
  EXPECT_TRUE(s->idle());
}

TEST(OrvoDeviceOps, ResetReturnsTheNoteState) {
  auto s = make_probe_synth({{"mode", 1}});
  // Leaves a pedal down, a held key and a filled mono stack, so each kind of note state has
  // something to clear.
  run_block(*s, {cc(0, 64, 127), on(0, 60), on(0, 62), off(0, 62)}, 16);
  s->reset();
  EXPECT_FALSE(s->pedal_down());
  EXPECT_EQ(s->held_keys(), 0u);
  EXPECT_EQ(s->note_counter(), 0u);
  EXPECT_EQ(s->stacked_notes(), 0u);
  EXPECT_EQ(s->last_note(), 60.0f);
  EXPECT_EQ(s->shared_lfo(0).generator, 0x12345678u);
  // The note generator starts over: the same note draws the same seed.
  run_block(*s, {on(0, 64)}, 16);
  // A device that has never played is the reference: equal seeds mean that nothing of the earlier
  // notes is left in the note generator.
  auto fresh = make_probe_synth({{"mode", 1}});
  run_block(*fresh, {on(0, 64)}, 16);
  EXPECT_EQ(s->voice(0).seed, fresh->voice(0).seed);
}

}  // namespace
}  // namespace hm
