/*
 * Checks how parameter values become modulation rows, needed-flags, rack order and shared LFO
 * motion. The tests write straight into the values of a voice context, call one routing or LFO
 * function and read the results back from the context, the global rows or the LFO states. No synth
 * or voice runs. The LFO tests share a small rig that refreshes the settings from the values
 * before each step, because the stepping works on those derived settings.
 */
#include "engine/dsp/orvo/synth/routing.h"

#include <gtest/gtest.h>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/orvo/synth/shared_lfo.h"
#include "engine/tempo/tempo_map.h"

namespace hm {
namespace {

// An unknown name makes value() throw, so a misspelt parameter fails the test instead of
// addressing a wrong row.
std::size_t row(std::string_view name) { return orvo_param_index(name).value(); }
float dst(std::string_view name) { return static_cast<float>(orvo_destination_of_row(row(name)).value()); }

// Slot n owns four consecutive rows in the order source, destination, amount, via; slot 2
// therefore starts 8 rows after the first.
void slot(OrvoVoiceContext& c, std::size_t n, float src, float to, float amt, float via = 0) {
  const std::size_t first = kOrvoModFirstRow + 4 * n;
  c.values[first] = src;
  c.values[first + 1] = to;
  c.values[first + 2] = amt;
  c.values[first + 3] = via;
}

// Of the eight slots four survive, and each list keeps slot order: slots 0 and 7 go to the voice,
// 1 and 2 to the global rows. Slots 3 to 6 each break one condition and must leave no row.
TEST(OrvoRouting, SlotsSplitIntoVoiceAndGlobalRows) {
  OrvoVoiceContext c;
  OrvoModRows global;
  slot(c, 0, 1, dst("filter1_cutoff"), 0.5f);
  slot(c, 1, 1, dst("fx_delay_mix"), 0.5f);
  slot(c, 2, 15, dst("level_db"), -0.25f, 12);
  slot(c, 3, 23, dst("filter1_cutoff"), 0.5f);  // no such source
  slot(c, 4, 3, dst("filter1_cutoff"), 0.0f);   // no amount
  slot(c, 5, 4, 0, 0.5f);                       // no destination
  slot(c, 6, 9, 143, 0.5f);                     // beyond the list
  slot(c, 7, 9, dst("osc1_pos"), 0.3f, 7);      // LFO 3 only as via
  orvo_route_modulation(c, global);
  ASSERT_EQ(c.voice_rows.count, 2u);
  EXPECT_EQ(c.voice_rows.rows[0].dst, row("filter1_cutoff"));
  EXPECT_EQ(c.voice_rows.rows[1].via, 7);
  ASSERT_EQ(global.count, 2u);
  EXPECT_EQ(global.rows[0].dst, row("fx_delay_mix"));
  // This is level_db, whose row index is 0. Row 0 is a real target, while destination number 0 in
  // a slot means none, so the two numberings must not be mixed.
  EXPECT_EQ(global.rows[1].dst, 0);
  EXPECT_EQ(global.rows[1].via, 12);
  // Sources 3 and 4 appear only in dropped slots, so they must not mark their envelopes as needed.
  EXPECT_EQ(c.envelope_needed, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(c.lfo_needed, (std::array<bool, 4>{false, false, true, false}));
}

TEST(OrvoRouting, WarpModulatorsAreMarkedEvenWhenSwitchedOff) {
  OrvoVoiceContext c;
  OrvoModRows global;
  c.values[row("osc2_on")] = 1;
  c.values[row("osc2_warp")] = 7;  // ring
  c.values[row("osc2_warp_src")] = 3;
  c.values[row("sub_on")] = 0;
  c.values[row("osc3_on")] = 0;
  c.values[row("osc3_warp")] = 6;  // fm, but oscillator 3 is off
  c.values[row("osc3_warp_src")] = 0;
  orvo_route_modulation(c, global);
  // Entry 3 is set although sub_on is 0, because the active oscillator 2 reads it. Entry 0 stays
  // clear, since the only oscillator naming it is off.
  EXPECT_EQ(c.warp_source_needed, (std::array<bool, 4>{false, false, false, true}));
}

TEST(OrvoRouting, RackOrderSortsByPositionTiesByIndex) {
  OrvoVoiceContext c;
  // Moves unit 0 behind units 1 to 3; it still comes before unit 4 because equal positions fall
  // back to index order.
  c.values[row("fx_dist_pos")] = 5;
  const RackOrder order = rack_order_from_values(c.values);
  EXPECT_EQ(order[0], 1u);
  EXPECT_EQ(order[1], 2u);
  EXPECT_EQ(order[2], 3u);
  EXPECT_EQ(order[3], 0u);
  EXPECT_EQ(order[4], 4u);
}

struct Lfo1 {
  OrvoVoiceContext c;
  LfoStates lfos{};
  OrvoSourceValues live{};
  Lfo1() {
    c.lfo_needed[0] = true;
    c.values[row("lfo1_shape")] = 2;  // saw up: the value shows the phase
  }
  // Refreshing here lets a test edit a row and step at once; the edit takes effect in that same
  // step.
  void step(double ms, std::uint64_t song = 0, bool playing = false, const TempoMap* map = nullptr) {
    refresh_lfo_settings(c);
    step_shared_lfos(c, lfos, live, LfoClock{ms, song, playing, map});
  }
};

TEST(OrvoSharedLfo, SyncedRateAndSongLock) {
  Lfo1 l;
  l.c.values[row("lfo1_sync")] = 7;  // 1/4
  refresh_lfo_settings(l.c);
  // With no tempo map the tempo is 120, so a quarter note lasts 0.5 s and the rate is 2 Hz.
  EXPECT_FLOAT_EQ(l.c.lfo_settings[0].rate, 2.0f);
  l.c.values[row("lfo1_retrig")] = 0;
  l.c.values[row("lfo1_phase")] = 0.25f;
  l.c.values[row("lfo1_fade_ms")] = 100;
  l.step(1.0, 36000, true);  // 0.75 s = 1.5 beats
  // 1.5 beats are 1.5 cycles; adding the start phase 0.25 gives 1.75, which wraps to 0.75.
  EXPECT_FLOAT_EQ(l.lfos[0].phase, 0.75f);
  EXPECT_EQ(l.lfos[0].fade_clock, 0.0f);  // locked: the fade does not grow
  // A rising saw at phase 0.75 would read 0.5; the zero comes from the fade, whose clock is still
  // at 0.
  EXPECT_EQ(l.c.lfo_outputs[0], 0.0f);
  // The song wrapping back below the phase starts a new cycle.
  l.step(1.0, 38400, true);
  // 38400 frames are 0.8 s or 1.6 beats, so 1.85 wraps to 0.85.
  EXPECT_FLOAT_EQ(l.lfos[0].phase, 0.85f);
  // Saved before the jump back, because the new cycle moves next into held and draws a fresh next.
  const float next = l.lfos[0].next;
  l.step(1.0, 0, true);
  EXPECT_FLOAT_EQ(l.lfos[0].phase, 0.25f);
  EXPECT_EQ(l.lfos[0].held, next);
}

TEST(OrvoSharedLfo, ModulatedSyncStepsThroughTheList) {
  struct Case {
    float m;
    float rate;
  };
  // From 1/4 (2 Hz at 120): +0.14 one step up the list (1/4t), -0.25 three down (1/2), far down stops at 4/1.
  for (const Case& k : {Case{0.14f, 3.0f}, Case{-0.25f, 1.0f}, Case{-5.0f, 0.125f}}) {
    Lfo1 l;
    l.c.values[row("lfo1_sync")] = 7;
    // The row targets the rate, yet with sync on it moves along the list of note lengths. The
    // macro is set to 1 below, so the amount arrives unscaled.
    l.c.voice_rows.rows[0] = {k.m, static_cast<std::uint16_t>(row("lfo1_rate")), orvo_source::macro1, 0};
    l.c.voice_rows.count = 1;
    l.live[orvo_source::macro1] = 1.0f;
    l.step(100.0);
    // 100 ms turn the rate into a phase: 3 Hz gives 0.3, 1 Hz gives 0.1 and 0.125 Hz gives 0.0125.
    EXPECT_NEAR(l.lfos[0].phase, k.rate * 0.1f, 1e-5f) << k.m;
  }
}

TEST(OrvoSharedLfo, UnneededOrPolyLfosStandStill) {
  Lfo1 l;
  l.step(100.0);
  // Proves the LFO does run first, 0.2 of a cycle in 100 ms; otherwise the unchanged phases below
  // would mean nothing.
  EXPECT_NEAR(l.lfos[0].phase, 0.2f, 1e-6f);
  l.c.lfo_needed[0] = false;
  l.step(100.0);
  EXPECT_NEAR(l.lfos[0].phase, 0.2f, 1e-6f);
  l.c.lfo_needed[0] = true;
  l.c.values[row("lfo1_poly")] = 1;
  l.step(100.0);
  EXPECT_NEAR(l.lfos[0].phase, 0.2f, 1e-6f);
}

TEST(OrvoSharedLfo, RetriggerDrawsFromTheNoteGenerator) {
  Lfo1 l;
  l.c.values[row("lfo2_retrig")] = 1;
  l.c.values[row("lfo2_phase")] = -0.25f;
  // LFOs 3 and 4 are switched off so that exactly two draws are taken from the note generator.
  l.c.values[row("lfo3_retrig")] = 0;
  l.c.values[row("lfo4_retrig")] = 0;
  l.lfos[1].phase = 0.6f;
  l.lfos[1].fade_clock = 50.0f;
  std::uint32_t gen = 0x2F6E2B1Du;
  retrigger_lfos(l.c, l.lfos, gen);
  // LFO 1 retriggers by default and draws first.
  const std::uint32_t first = orvo_xorshift(0x2F6E2B1Du), second = orvo_xorshift(first);
  EXPECT_EQ(gen, second);
  // LFO 2 seeds its own generator with the second draw, made odd because xorshift never leaves 0.
  // Its next two values become held and next, and the last one stays as the generator.
  const std::uint32_t a = orvo_xorshift(second | 1u), b = orvo_xorshift(a);
  EXPECT_FLOAT_EQ(l.lfos[1].phase, 0.75f);
  EXPECT_EQ(l.lfos[1].fade_clock, 0.0f);
  EXPECT_EQ(l.lfos[1].held, orvo_random_unit(a));
  EXPECT_EQ(l.lfos[1].generator, b);
}

}  // namespace
}  // namespace hm
