#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/dsp/orvo/voice/envelope.h"
#include "engine/dsp/orvo/voice/lfo.h"
#include "engine/dsp/orvo/voice/voice_context.h"

namespace hm {
namespace {

using Stage = OrvoEnvelopeStage;
constexpr float kBlockMs = 64.0f * 1000.0f / 48000.0f;  // 1.333 ms

OrvoEnvelopeParams linear(float a, float h, float d, float s, float r) {
  return OrvoEnvelopeParams{a, h, d, s, r, 0.0f, 0.0f, 0.0f};
}

Stage stage_of(const OrvoEnvelope& e) { return static_cast<Stage>(e.stage); }

TEST(OrvoEnvelope, CurveShape) {
  EXPECT_NEAR(orvo_curve_shape(0.5f, 1.0f), (1.0 - std::exp(-3.0)) / (1.0 - std::exp(-6.0)), 1e-6);
  EXPECT_NEAR(orvo_curve_shape(0.5f, 1.0f), 0.9526f, 1e-4);
  EXPECT_FLOAT_EQ(orvo_curve_shape(0.37f, 0.0005f), 0.37f);  // near 0 counts as linear
  EXPECT_LT(orvo_curve_shape(0.5f, -1.0f), 0.5f);           // negative starts slowly
  EXPECT_NEAR(orvo_curve_shape(1.0f, -0.7f), 1.0f, 1e-6);
}

TEST(OrvoEnvelope, ZeroAttackCarriesTheBlockIntoHoldOrDecay) {
  // No hold: the whole step but the floored 0.01 ms attack goes into the decay.
  OrvoEnvelope e;
  e.start();
  e.step(kBlockMs, linear(0.0f, 0.0f, 100.0f, 0.5f, 100.0f));
  EXPECT_EQ(stage_of(e), Stage::decay);
  EXPECT_NEAR(e.position, (kBlockMs - 0.01f) / 100.0f, 1e-6);
  EXPECT_NEAR(e.level, 1.0f - 0.5f * e.position, 1e-6);

  // A hold of 5 s keeps the level at 1 that long, then carries on into the decay.
  OrvoEnvelope h;
  h.start();
  const auto p = linear(0.0f, 5000.0f, 100.0f, 0.5f, 100.0f);
  int steps = 0;
  while (h.step(1.0f, p) == 1.0f && steps < 10000) {
    EXPECT_EQ(stage_of(h), Stage::hold);
    ++steps;
  }
  EXPECT_EQ(steps, 5000);  // the 5001st millisecond leaves the hold
  EXPECT_EQ(stage_of(h), Stage::decay);

  // Several stages in one step: 1 ms each of attack, hold and decay inside a 10 ms step.
  OrvoEnvelope m;
  m.start();
  EXPECT_FLOAT_EQ(m.step(10.0f, linear(1.0f, 1.0f, 1.0f, 0.25f, 1.0f)), 0.25f);
  EXPECT_EQ(stage_of(m), Stage::sustain);
}

TEST(OrvoEnvelope, SustainAndRelease) {
  // Sustain 1: the decay ends at 1 and the level never moves.
  OrvoEnvelope e;
  e.start();
  const auto p = linear(0.0f, 0.0f, 50.0f, 1.0f, 100.0f);
  for (int i = 0; i < 100; ++i) EXPECT_FLOAT_EQ(e.step(kBlockMs, p), 1.0f);
  EXPECT_EQ(stage_of(e), Stage::sustain);

  // The sustain level follows its parameter while held.
  auto lower = p;
  lower.sustain = 0.3f;
  EXPECT_FLOAT_EQ(e.step(kBlockMs, lower), 0.3f);

  // A release falls from where it found the envelope, not from the sustain parameter.
  e.release();
  EXPECT_EQ(stage_of(e), Stage::release);
  EXPECT_FLOAT_EQ(e.start_level, 0.3f);
  EXPECT_NEAR(e.step(10.0f, p), 0.3f * 0.9f, 1e-6);  // sustain parameter back at 1
  e.release();  // a second release changes nothing
  EXPECT_NEAR(e.position, 0.1f, 1e-6);
  for (int i = 0; i < 9; ++i) e.step(10.0f, p);
  EXPECT_EQ(stage_of(e), Stage::idle);
  EXPECT_EQ(e.level, 0.0f);
  EXPECT_EQ(e.step(10.0f, p), 0.0f);

  // A decay with curve 1 is at about 1 - (1 - sustain) x 0.9526 halfway.
  OrvoEnvelope d;
  d.start();
  auto curved = linear(0.0f, 0.0f, 100.0f, 0.2f, 100.0f);
  curved.decay_curve = 1.0f;
  d.step(0.01f, curved);  // the floored attack ends exactly here
  d.step(50.0f, curved);
  EXPECT_NEAR(d.level, 1.0f - 0.8f * 0.9526f, 1e-3);

  // A restart attacks from the present level.
  d.restart();
  EXPECT_EQ(stage_of(d), Stage::attack);
  EXPECT_NEAR(d.step(5.0f, linear(10.0f, 0.0f, 10.0f, 1.0f, 10.0f)), d.start_level + (1.0f - d.start_level) * 0.5f, 1e-6);
}

TEST(OrvoLfo, Shapes) {
  std::array<float, 16> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0.1f * static_cast<float>(i + 1);  // s1 = 0.1 ..
  struct Case {
    OrvoLfoShape shape;
    float phase, expected;
    std::uint64_t steps = 8;
    float smooth = 0.0f;
  };
  const Case cases[] = {
      {OrvoLfoShape::sine, 0.25f, 1.0f},
      {OrvoLfoShape::triangle, 0.25f, 1.0f},
      {OrvoLfoShape::triangle, 0.5f, 0.0f},
      {OrvoLfoShape::triangle, 0.875f, -0.5f},
      {OrvoLfoShape::saw_up, 0.0f, -1.0f},
      {OrvoLfoShape::saw_down, 0.75f, -0.5f},
      {OrvoLfoShape::square, 0.4999f, 1.0f},
      {OrvoLfoShape::square, 0.5f, -1.0f},
      {OrvoLfoShape::sample_hold, 0.9f, -0.25f},
      {OrvoLfoShape::smooth_random, 0.5f, (-0.25f + 0.75f) * 0.5f},
      {OrvoLfoShape::steps, 0.99f, 0.8f},                      // s8 of 8
      {OrvoLfoShape::steps, 0.5f + 1.0f / 16.0f, 0.55f, 8, 1.0f},  // midway between s5 and s6
      {OrvoLfoShape::steps, 0.99f, 0.2f, 0},                   // fewer than 2 steps count as 2
      {OrvoLfoShape::steps, 0.99f, 1.6f, 40},                  // never more than the list
      {OrvoLfoShape::steps, 1.5f, 0.8f},                       // phases past the cycle hold the last
      {static_cast<OrvoLfoShape>(12), 0.0f, 0.1f},             // unknown shapes draw the steps
  };
  for (const Case& c : cases) {
    LfoSettings set;
    set.shape = static_cast<std::uint64_t>(c.shape);
    set.steps = c.steps;
    set.smooth = c.smooth;
    EXPECT_NEAR(orvo_lfo_value(-0.25f, 0.75f, set, c.phase, s), c.expected, 1e-5)
        << "shape " << set.shape << " phase " << c.phase;
  }
  LfoSettings steps;
  steps.shape = 7;
  EXPECT_EQ(orvo_lfo_value(0.0f, 0.0f, steps, 0.3f, {}), 0.0f);  // no points, no value
}

TEST(OrvoLfo, ResetDrawsItsPairAndWrapsTheStartPhase) {
  LfoSettings set;
  set.phase = -0.25f;
  OrvoVoiceLfo lfo;
  lfo.reset(0u, set);  // 0 would stall the generator: it is made odd first
  const std::uint32_t h = orvo_xorshift(1u);
  const std::uint32_t l = orvo_xorshift(h);
  EXPECT_EQ(lfo.generator, l);
  EXPECT_EQ(lfo.held, orvo_random_unit(h));
  EXPECT_EQ(lfo.next, orvo_random_unit(l));
  EXPECT_FLOAT_EQ(lfo.phase, 0.75f);
  EXPECT_EQ(lfo.elapsed, 0.0f);

  // Crossing the cycle's end moves the pair on.
  set.shape = static_cast<std::uint64_t>(OrvoLfoShape::sample_hold);
  const float next = lfo.next;
  lfo.step(set, 1.0f, 300.0f, {});
  EXPECT_NEAR(lfo.phase, 0.05f, 1e-6);
  EXPECT_EQ(lfo.held, next);
  EXPECT_EQ(lfo.next, orvo_random_unit(orvo_xorshift(l)));
  EXPECT_EQ(lfo.value, next);
}

TEST(OrvoLfo, FadeInReachesFullDepthAfterItsTime) {
  LfoSettings set;
  set.shape = static_cast<std::uint64_t>(OrvoLfoShape::square);
  set.fade = 1000.0f;
  OrvoVoiceLfo lfo;
  lfo.reset(7u, set);
  int blocks = 0;
  float last = 0.0f;
  while (lfo.step(set, 0.0f, kBlockMs, {}) < 1.0f) {
    EXPECT_GT(lfo.value, last);  // rises block by block
    last = lfo.value;
    ++blocks;
  }
  // Full depth in the block that brings the clock to 1 s, not earlier or later.
  EXPECT_GE(lfo.elapsed, 1000.0f);
  EXPECT_LT(lfo.elapsed - kBlockMs, 1000.0f);
  EXPECT_NEAR(blocks, 1000.0f / kBlockMs, 1.5f);
  set.fade = 0.5f;  // half a millisecond or less: no fade
  lfo.reset(7u, set);
  EXPECT_EQ(lfo.step(set, 0.0f, kBlockMs, {}), 1.0f);
}

}  // namespace
}  // namespace hm
