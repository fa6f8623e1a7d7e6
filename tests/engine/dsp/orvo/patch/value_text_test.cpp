// The short texts of Orvo values.
#include <gtest/gtest.h>

#include <limits>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/value_text.h"

namespace hm {
namespace {

// Checks how a single parameter value is printed, with its unit, as a switch state or as the name
// of a choice. Each case looks its parameter up by name and passes the raw number to
// orvo_format_value, including numbers between, below and beyond the valid ones.
TEST(OrvoFormatValue, Texts) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string_view name;
    double value;
    std::string_view text;
  };
  // The unit is picked before rounding, so 999.96 stays in Hz. Whole-number parameters round
  // halves away from zero, -1.5 to "-2". A switch needs more than 0.5 to read "on". For choices, a
  // negative number or NaN falls back to the first entry, while one past the end reads "?".
  const Case cases[] = {
      {"filter1_cutoff", 20000, "20 kHz"},
      {"filter1_cutoff", 999.96, "1000 Hz"},  // kHz only from the unrounded 1000
      {"filter1_cutoff", 1000, "1 kHz"},
      {"filter1_cutoff", 12345, "12.3 kHz"},
      {"filter1_cutoff", 632.456, "632 Hz"},
      {"env1_decay_ms", 1500, "1.5 s"},
      {"env1_decay_ms", 300, "300 ms"},
      {"env1_attack_ms", 2, "2 ms"},
      {"env1_attack_ms", 0.5, "0.5 ms"},
      {"level_db", -6, "-6 dB"},
      {"level_db", -12.345, "-12.3 dB"},
      {"pitch", 7, "7 st"},
      {"fine", -3.5, "-3.5 ct"},
      {"osc1_level", 0.7, "0.7"},
      {"osc1_width", 1.25, "1.25"},
      {"osc1_pan", -0.0004, "-0"},
      {"fx_comp_ratio", 3, "3"},
      {"fx_eq_mid_q", 0.8, "0.8"},
      {"fx_shimmer_decay_s", 6, "6"},
      {"mono_below", 0, "0 Hz"},
      {"fx_shifter_hz", -2000, "-2000 Hz"},
      {"voices", 12.4, "12"},
      {"osc1_octave", -1.5, "-2"},
      {"voices", kNaN, "0"},
      {"soft_clip", 1, "on"},
      {"soft_clip", 0.5, "off"},
      {"soft_clip", kNaN, "off"},
      {"filter1_type", 7, "ladder"},
      {"filter1_type", 9.6, "?"},  // rounds to 10, past the list
      {"filter1_type", -3, "lp12"},
      {"filter1_type", kNaN, "lp12"},
      {"mod1_dst", 0, "none"},
      {"mod1_dst", 1, "osc1_pos"},
      {"mod1_dst", 200, "?"},
      {"osc1_table", 160, "User 1"},
      {"fx_gate_rate", 13, "1/16"},
  };
  for (const Case& c : cases) EXPECT_EQ(orvo_format_value(*orvo_param_index(c.name), c.value), c.text) << c.name << " " << c.value;
}

}  // namespace
}  // namespace hm
