// Depth texts, display rounding and destination captions.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_text.h"
#include "engine/util/number_text.h"

namespace hm {
namespace {

// Tests the small text builders behind the mods and macros lines. Depths are a signed amount
// turned into the destination's own unit, display rounding trims numbers by their size, and
// captions shorten parameter names for people. The last test drives the cursor that walks a list
// of rows and yields one caption per call for a chosen macro. Names are looked up in the parameter
// table unchecked, so the names in the cases must exist there.
std::size_t row(std::string_view name) { return *orvo_param_index(name); }

TEST(OrvoFormatModAmount, Texts) {
  struct Case {
    std::string_view name;
    double amount;
    std::string_view text;
  };
  // The amount is multiplied by the width of the parameter's range: pan runs from -1 to 1, so 1
  // reads "+2", and pitch spans 48 semitones, so 0.1 reads "+4.8 st". Cutoff is measured in
  // octaves and the envelope time as a percentage of its range. Zero takes a plus sign, negative
  // zero included.
  const Case cases[] = {
      {"filter1_cutoff", -0.25, "-2.49 oct"},
      {"filter1_cutoff", 0.5, "+4.98 oct"},
      {"filter1_cutoff", 0.0, "+0 oct"},
      {"filter1_cutoff", -0.0, "+0 oct"},
      {"pitch", 0.1, "+4.8 st"},
      {"fine", -0.1, "-20 ct"},
      {"env1_attack_ms", 0.25, "+25% of range"},
      {"env1_attack_ms", 0.07, "+7.000000000000001% of range"},  // the share is not rounded
      {"env1_attack_ms", 0.57, "+56.99999999999999% of range"},
      {"env1_attack_ms", 0.0, "+0% of range"},
      {"osc1_level", 0.3, "+0.3"},
      {"osc1_level", 0.0, "+0"},
      {"osc1_pan", 1, "+2"},
      {"osc1_pan", -1, "-2"},
      {"fx_eq_low_db", 0.1, "+3.6 dB"},
      {"fx_eq_low_db", 0.0, "+0 dB"},
      {"fx_shifter_hz", 0.25, "+1000"},   // Hz from below 0: plain
      {"fx_shimmer_decay_s", 0.5, "+19.9"},
      {"fx_eq_mid_q", 0.5, "+3.9"},
  };
  for (const Case& c : cases) EXPECT_EQ(orvo_format_mod_amount(row(c.name), c.amount), c.text) << c.name << " " << c.amount;
  // NaN gets the minus sign, not the plus; the rest of the text is left open.
  EXPECT_TRUE(orvo_format_mod_amount(row("osc1_level"), std::numeric_limits<double>::quiet_NaN()).starts_with("-"));
}

TEST(OrvoRoundDisplay, KeepsDecimalsByMagnitude) {
  // From 100 up no decimals are kept, from 10 one, from 1 two, and below that three. Halves round
  // away from zero, so 0.0005 gives 0.001, and a small negative value keeps its sign as "-0".
  const std::pair<double, std::string_view> cases[] = {
      {249.14, "249"}, {24.914, "24.9"}, {2.4914, "2.49"}, {0.24914, "0.249"}, {0.0004, "0"}, {-0.0004, "-0"},
      {123.45, "123"}, {99.95, "100"},   {0.0005, "0.001"}, {-0.0005, "-0.001"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(format_plain(orvo_round_display(v)), text) << v;
}

TEST(OrvoTargetLabel, Captions) {
  // A level or mix is captioned by its owner, so osc1_level reads "osc1" and fx_reverb_mix reads
  // "reverb". Other names lose their group, and a few get a friendlier word, such as "wave" for
  // pos.
  const std::pair<std::string_view, std::string_view> labels[] = {
      {"osc1_pos", "wave"},          {"osc1_semi", "semi"},          {"osc1_level", "osc1"},
      {"osc1_warp_amt", "warp"},     {"sub_level", "sub"},           {"noise_color", "color"},
      {"filter1_cutoff", "cutoff"},  {"filter1_res", "resonance"},   {"filter1_mix", "filter1"},
      {"filter_balance", "balance"}, {"pitch", "pitch"},             {"level_db", "db"},
      {"glide_ms", "ms"},            {"env1_attack_ms", "attack"},   {"env1_sustain", "sustain"},
      {"lfo1_rate", "rate"},         {"fx_dist_drive_db", "drive"},  {"fx_dist_mix", "dist"},
      {"fx_filter_res", "resonance"}, {"fx_eq_low_db", "low"},       {"fx_eq_mid_q", "mid q"},
      {"fx_delay_low_cut", "low cut"}, {"fx_reverb_mix", "reverb"},  {"fx_shimmer_decay_s", "decay s"},
      {"fx_shimmer_predelay_ms", "predelay"}, {"fx_shifter_hz", "hz"}, {"fx_tape_stop", "stop"},
      {"fx_comp_amount", "amount"}};
  for (const auto& [name, label] : labels) EXPECT_EQ(orvo_target_label(name), label) << name;
  // A unit is cut only after an underscore, so a bare "ms" stays, and "_s" is not cut at all.
  // Repeated "_ms" endings all go, but one uncovered by removing "_db" remains.
  const std::pair<std::string_view, std::string_view> tidy[] = {
      {"attack_ms", "attack"}, {"tone_hz", "tone"}, {"low_cut", "low cut"}, {"decay_s", "decay s"},
      {"ms", "ms"},            {"x_ms_ms", "x"},    {"a_ms_db", "a ms"}};
  for (const auto& [text, out] : tidy) EXPECT_EQ(orvo_tidy_param_text(text), out) << text;
}

TEST(OrvoMacroTargetNext, WalksTheMacrosRows) {
  const std::vector<ModRow> rows = {
      {0, 15, row("filter1_cutoff"), 0.5, 0},
      {1, 5, row("osc1_pos"), 0.5, 15},  // macro1 only as the via
      {2, 16, row("fx_reverb_mix"), 0.5, 0},
      {3, 15, row("filter2_cutoff"), -0.5, 0},
  };
  // The cursor holds the rows, the next position and the macro counted from 0. Each call moves the
  // position on.
  MacroTargetCursor one{rows, 0, 0};
  std::vector<std::string> got;
  while (auto caption = orvo_macro_target_next(one)) got.push_back(*caption);
  // Both cutoffs come out, one per filter: the cursor does not merge equal captions. That is left
  // to the text built from them.
  EXPECT_EQ(got, (std::vector<std::string>{"cutoff", "cutoff"}));
  // A finished cursor stays finished when it is called again.
  EXPECT_FALSE(orvo_macro_target_next(one));
  MacroTargetCursor two{rows, 0, 1};
  EXPECT_EQ(orvo_macro_target_next(two), "reverb");
  MacroTargetCursor four{rows, 0, 3};
  EXPECT_FALSE(orvo_macro_target_next(four));
}

}  // namespace
}  // namespace hm
