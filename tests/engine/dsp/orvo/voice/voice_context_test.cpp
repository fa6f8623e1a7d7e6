/*
 * Checks how knob positions from 0 to 1 become parameter values, and how a voice context applies
 * modulation on top. Each parameter row has a curve; resolve adds an offset to the row's stored
 * position and reads the curve there, but returns the smoothed value when the offset is 0. The
 * random helpers are checked against fixed numbers.
 */
#include "engine/dsp/orvo/voice/voice_context.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/orvo/mod/param_table.h"

namespace hm {
namespace {

std::size_t row_of(std::string_view name) { return orvo_param_index(name).value(); }

TEST(OrvoRowCurves, KindsFollowUnitAndMinimum) {
  const OrvoRowCurves& curves = orvo_row_curves();
  struct Case {
    std::string_view row;
    OrvoCurveKind kind;
  };
  const Case cases[] = {
      {"level_db", OrvoCurveKind::linear},      {"filter1_cutoff", OrvoCurveKind::log},
      {"lfo1_rate", OrvoCurveKind::log},        {"env1_attack_ms", OrvoCurveKind::cubic},
      {"glide_ms", OrvoCurveKind::cubic},       {"osc1_pos", OrvoCurveKind::linear},
      {"mono_below", OrvoCurveKind::linear},  // Hz, but its minimum is 0
  };
  for (const Case& c : cases) EXPECT_EQ(curves[row_of(c.row)].kind, c.kind) << c.row;
  // The same address both times: the curves are one shared table, not rebuilt per call.
  EXPECT_EQ(&curves, &orvo_row_curves());
}

TEST(OrvoRowCurves, InvertTheKnobCurveOnEveryRow) {
  const OrvoRowCurves& curves = orvo_row_curves();
  for (std::size_t row = 0; row < kOrvoParamCount; ++row) {
    const OrvoRowCurve& c = curves[row];
    EXPECT_NEAR(c.at(0.0f), c.min, 1e-6f * (1.0f + std::fabs(c.min))) << row;
    EXPECT_NEAR(c.at(1.0f), c.max, 1e-4f * (1.0f + std::fabs(c.max))) << row;
    // The ends alone cannot tell a linear, log or cubic curve apart; a point between them can. The
    // tolerance grows with the value, about 0.1 at 1000.
    const float mid = orvo_from_norm(row, 0.37f);
    EXPECT_NEAR(c.at(0.37f), mid, 1e-4f * (1.0f + std::fabs(mid))) << row;
  }
}

TEST(OrvoVoiceContext, StartsAtTheDefaults) {
  OrvoVoiceContext ctx;
  const std::size_t cutoff = row_of("filter1_cutoff");
  EXPECT_EQ(ctx.values[cutoff], static_cast<float>(OrvoParamTable[cutoff].default_value));
  EXPECT_EQ(ctx.smoothed[cutoff], ctx.values[cutoff]);
  EXPECT_FLOAT_EQ(ctx.positions[cutoff], orvo_to_norm(cutoff, ctx.values[cutoff]));
  EXPECT_EQ(ctx.smoothed[kOrvoSmoothedFollower], 0.0f);
  EXPECT_TRUE(ctx.envelope_needed[0]);
  EXPECT_FALSE(ctx.envelope_needed[1]);
  EXPECT_EQ(ctx.sample_rate, 48000.0f);
  EXPECT_EQ(ctx.tempo, 120.0f);
}

TEST(OrvoVoiceContext, ResolveAddsInKnobSpaceAndPinsAtTheEnds) {
  OrvoVoiceContext ctx;
  const std::size_t cutoff = row_of("filter1_cutoff");
  const OrvoRowCurve& c = (*ctx.curves)[cutoff];
  // Only the smoothed value is changed, not the position, so getting exactly 1234 back shows that
  // a zero offset bypasses the curve.
  ctx.smoothed[cutoff] = 1234.0f;
  EXPECT_EQ(ctx.resolve(cutoff, 0.0f), 1234.0f);
  EXPECT_FLOAT_EQ(ctx.resolve(cutoff, 5.0f), c.max);
  EXPECT_FLOAT_EQ(ctx.resolve(cutoff, -5.0f), c.min);
  ctx.positions[cutoff] = 0.25f;
  // Half the logarithmic range up from a quarter is three quarters of the way.
  EXPECT_FLOAT_EQ(ctx.resolve(cutoff, 0.5f), c.min * std::pow(c.max / c.min, 0.75f));
}

TEST(OrvoRandom, XorshiftAndUnitScale) {
  // With shifts 13, 17 and 5: 1 becomes 8193, the right shift adds nothing, and 8193 ^ 262176 =
  // 270369.
  EXPECT_EQ(orvo_xorshift(1u), 270369u);
  EXPECT_EQ(orvo_random_unit(0u), -1.0f);
  // The largest input rounds up to 2^32 when converted to float, which plain scaling would turn
  // into exactly 1.
  EXPECT_LT(orvo_random_unit(0xFFFFFFFFu), 1.0f);
  EXPECT_EQ(orvo_random_unit(0x80000000u), 0.0f);
}

}  // namespace
}  // namespace hm
