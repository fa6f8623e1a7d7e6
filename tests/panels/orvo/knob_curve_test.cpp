// A drag on Orvo's curve handed to the generic curve of the host-facing parameter.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/orvo/mod/param_table.h"
#include "panels/orvo/knob_curve.h"

namespace hm {
namespace {

const ParamSpec& spec(std::string_view name) { return OrvoParamTable[*orvo_param_index(name)]; }
std::size_t row(std::string_view name) { return *orvo_param_index(name); }

TEST(OrvoNormToSpecNorm, MovesBetweenTheTwoCurves) {
  // Frequencies are logarithmic on both.
  EXPECT_NEAR(orvo_norm_to_spec_norm(spec("filter1_cutoff"), row("filter1_cutoff"), 0.5f), 0.5f, 1e-5f);
  // Orvo's times are cubic, the generic ms curve logarithmic from a minimum above 0 and linear from 0.
  EXPECT_NEAR(orvo_norm_to_spec_norm(spec("env1_attack_ms"), row("env1_attack_ms"), 0.5f), 0.125f, 1e-6f);
  const float decay = orvo_norm_to_spec_norm(spec("env1_decay_ms"), row("env1_decay_ms"), 0.5f);
  const double decay_ms = 1.0 + 14999.0 * 0.125;
  EXPECT_NEAR(decay, std::log(decay_ms) / std::log(15000.0), 1e-5);
  // The Q is linear on Orvo's curve and logarithmic on the generic one.
  EXPECT_NEAR(orvo_norm_to_spec_norm(spec("fx_eq_mid_q"), row("fx_eq_mid_q"), 0.5f),
              std::log(4.1 / 0.2) / std::log(8.0 / 0.2), 1e-5);
  EXPECT_EQ(orvo_norm_to_spec_norm(spec("osc1_pan"), row("osc1_pan"), 7.0f), 1.0f);
  EXPECT_EQ(orvo_norm_to_spec_norm(spec("osc1_pan"), row("osc1_pan"), -1.0f), 0.0f);
}

}  // namespace
}  // namespace hm
