// A patch in words: which lines appear, and how each reads.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/dsp/orvo/patch/describe.h"
#include "engine/dsp/orvo/patch/mod_text.h"

namespace hm {
namespace {

// Checks the patch description as a reader sees it: parameter maps go into describe_patch, and the
// summary text, the mods array and the free slot count that come back are compared with fixed
// strings. The helper lines cuts the summary into lines, line_starting picks one by its head, and
// slot fills in a modulation row as raw numbers. Maps hold just the parameters a case changes, so
// expected texts also pin the default values. The macro caption text is tested directly as well as
// through the summary's macros line.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Cuts the summary at each newline. The erase runs after the loop body, so cut still points at the
// newline just used; what remains after the last newline is pushed separately, as the summary does
// not end in one.
std::vector<std::string> lines(const ParamMap& m, std::optional<std::string> preset = std::nullopt) {
  std::vector<std::string> out;
  std::string text = describe_patch(m, preset)["summary"].get<std::string>();
  for (std::size_t cut; (cut = text.find('\n')) != std::string::npos; text.erase(0, cut + 1))
    out.push_back(text.substr(0, cut));
  out.push_back(text);
  return out;
}

// Gives the first line with this head. When there is none it returns a readable placeholder
// instead of an empty string, so a test can assert absence by comparing with "(no env1: line)".
std::string line_starting(const ParamMap& m, std::string_view head) {
  for (const std::string& l : lines(m))
    if (l.starts_with(head)) return l;
  return "(no " + std::string(head) + " line)";
}

// A slot written as the stored numbers: source, destination list value, amount, via.
void slot(ParamMap& m, int i, double src, double dst, double amt, double via = 0) {
  // Slots count from 1 here because the parameter names do: i = 5 writes mod5_src, mod5_dst and
  // mod5_amt.
  const std::string s = "mod" + std::to_string(i);
  m[s + "_src"] = src;
  m[s + "_dst"] = dst;
  m[s + "_amt"] = amt;
  // A via of 0 means none and leaves the key out, so the map looks like one in which no via was
  // ever set.
  if (via != 0) m[s + "_via"] = via;
}

TEST(OrvoDescribe, EmptyMapIsTheDefaultPatch) {
  const Json d = describe_patch({}, std::nullopt);
  EXPECT_EQ(d["summary"],
            "poly 12 voices, level -6 dB\n"
            "osc1: Basic Shapes pos 0, level 0.7 -> filter1\n"
            "env1 (amp): A 2 ms D 300 ms S 1 R 120 ms, velocity->level 0.6\n"
            "fx: none");
  EXPECT_EQ(d["mods"], Json::array());
  EXPECT_EQ(d["free_mod_slots"], 32);
  EXPECT_TRUE(d["preset"].is_null());
  // Only the first line carries the preset name, in quotes before the voice mode. Legato, like
  // mono, shows no voice count.
  EXPECT_EQ(lines({{"mode", 2}}, "Test")[0], "\"Test\": legato, level -6 dB");
}

TEST(OrvoDescribe, LinesAndParts) {
  // Each text is a fragment that must occur inside one summary line. Some cases sit on a
  // threshold: glide_legato 0.5 still reads as off while osc1_phase_rand 0.5 already counts as
  // random and 0.49 as fixed. A step count of 4.9 shows four steps, and the unset fourth one reads
  // 0. The NaN pitch case checks just the label, leaving the printed number open.
  const std::pair<ParamMap, std::string> cases[] = {
      {{{"mode", 1}}, "mono, level -6 dB"},
      {{{"voices", 8}}, "poly 8 voices, level -6 dB"},
      {{{"glide_legato", 1}}, "poly 12 voices, level -6 dB"},
      {{{"glide_ms", 80}, {"glide_legato", 1}}, "poly 12 voices, glide 80 ms (legato only), level -6 dB"},
      {{{"glide_ms", 80}, {"glide_legato", 0.5}}, "poly 12 voices, glide 80 ms, level -6 dB"},
      {{{"pitch", -12}}, "poly 12 voices, level -6 dB, pitch -12 st"},
      {{{"pitch", kNaN}}, "poly 12 voices, level -6 dB, pitch "},
      {{{"osc2_on", 1}}, "osc2: Basic Shapes pos 0, level 0.7 -> filter1"},
      {{{"osc1_octave", -1}, {"osc1_semi", 7}, {"osc1_fine", 12.5}},
       "osc1: Basic Shapes pos 0, -1 oct, +7 st, +12.5 ct, level 0.7 -> filter1"},
      {{{"osc1_unison", 7}}, "osc1: Basic Shapes pos 0, unison 7 detune 0.2 blend 0.8 width 0.8, level 0.7 -> filter1"},
      {{{"osc1_warp", 6}, {"osc1_warp_src", 1}}, "osc1: Basic Shapes pos 0, warp fm 0 from osc2, level 0.7 -> filter1"},
      {{{"osc1_phase_rand", 0.49}, {"osc1_pan", -0.333333}},
       "osc1: Basic Shapes pos 0, level 0.7, pan -0.333, fixed phase -> filter1"},
      {{{"osc1_phase_rand", 0.5}}, "osc1: Basic Shapes pos 0, level 0.7 -> filter1"},
      {{{"sub_on", 1}}, "sub: sine -1 oct, level 0.6 -> direct"},
      {{{"filter1_on", 1}, {"filter1_type", 8}}, "filter1: comb 20 kHz res 0.1 morph 0"},
      {{{"filter2_on", 1}, {"filter2_mix", 0.999}}, "filter2: lp12 20 kHz res 0.1 mix 0.999"},
      {{{"env3_attack_ms", 1}, {"mod1_src", 3}, {"mod1_dst", 1}, {"mod1_amt", 0.5}}, "env3: A 1 ms D "},
      {{{"lfo1_shape", 7}, {"lfo1_steps", 4.9}, {"lfo1_s1", 1}, {"lfo1_s2", -1}, {"lfo1_s3", 0.5},
        {"mod1_src", 5}, {"mod1_dst", 1}, {"mod1_amt", 0.5}},
       " [1 -1 0.5 0]"},
  };
  for (const auto& [map, expected] : cases) {
    bool found = false;
    // The fragment is searched per line, so a match cannot span a line break.
    for (const std::string& l : lines(map)) found = found || l.find(expected) != std::string::npos;
    EXPECT_TRUE(found) << expected << "\n" << describe_patch(map, std::nullopt)["summary"].get<std::string>();
  }
  // The unison, glide, routing and warp source parts stay out when they do nothing.
  EXPECT_EQ(line_starting({{"osc1_warp", 8}}, "osc1").find(" from "), std::string::npos);
  // The routing line needs both filters on; with filter2 alone there is nothing to route between
  // them.
  EXPECT_EQ(line_starting({{"filter2_on", 1}}, "filters:"), "(no filters: line)");
  EXPECT_EQ(line_starting({{"filter2_on", 1}, {"filter1_on", 1}}, "filters:").substr(0, 9), "filters: ");
}

TEST(OrvoDescribe, EnvelopesAndLfosShowOnlyWhenARowUsesThem) {
  ParamMap m;
  // Source 1 is env1, which already has its "env1 (amp):" line. That head differs from "env1:", so
  // the lookup below finds nothing unless a second line appears.
  slot(m, 1, 1, 1, 0.5);  // env1 never gets a second line
  slot(m, 2, 5, 1, 0.5, 3);  // env3 only as a via
  EXPECT_EQ(line_starting(m, "env1:"), "(no env1: line)");
  EXPECT_EQ(line_starting(m, "env3:").find("env3: A "), 0u);
  // No sustain is set in this map, so the 0 is env3's default, unlike the 1 that env1 shows in the
  // default patch.
  EXPECT_NE(line_starting(m, "env3:").find(" S 0 "), std::string::npos);
  EXPECT_EQ(line_starting(m, "lfo1:").substr(0, 11), "lfo1: sine ");
  EXPECT_EQ(line_starting(m, "lfo2:"), "(no lfo2: line)");
}

TEST(OrvoDescribe, ModRowsAndMacros) {
  ParamMap m;
  // The amount is a share of the cutoff's range in octaves, a little under 10, so -0.25 reads as
  // -2.49 oct.
  slot(m, 5, 6, 33, -0.25);  // lfo2 -> filter1_cutoff
  const Json d = describe_patch(m, std::nullopt);
  EXPECT_EQ(line_starting(m, "mods:"), "mods: lfo2 -> filter1_cutoff -2.49 oct");
  ASSERT_EQ(d["mods"].size(), 1u);
  // The whole object is compared, so a row without a via must not carry a "via" key. The slot
  // number is the one from the parameter names, 5 and not 4.
  EXPECT_EQ(d["mods"][0], (Json{{"amount", -0.25}, {"from", "lfo2"}, {"slot", 5}, {"to", "filter1_cutoff"}}));
  EXPECT_EQ(d["free_mod_slots"], 31);

  ParamMap via_only;
  slot(via_only, 1, 5, 33, 0.5, 16);  // macro2 as the via only
  // Use as a via is enough to give macro2 a line, but the parentheses list destinations of rows
  // whose source is the macro, so they stay empty.
  EXPECT_EQ(line_starting(via_only, "macros:"), "macros: macro2 = 0 ()");
  EXPECT_NE(line_starting(via_only, "mods:").find(" via macro2"), std::string::npos);
  EXPECT_EQ(describe_patch(via_only, std::nullopt)["mods"][0]["via"], "macro2");

  ParamMap full;
  // The source runs through 1 to 22 and never hits 0: i = 21 gives 22 and i = 22 gives 1. A 0
  // would mean no source and leave that slot free.
  for (int i = 1; i <= 32; ++i) slot(full, i, 1 + (i % 22), i, 0.5);
  const Json all = describe_patch(full, std::nullopt);
  EXPECT_EQ(all["free_mod_slots"], 0);
  EXPECT_EQ(all["mods"].size(), 32u);
  const std::string mods = line_starting(full, "mods:");
  // Rows are joined by semicolons, so 32 rows give 31 of them.
  EXPECT_EQ(std::count(mods.begin(), mods.end(), ';'), 31);
}

TEST(OrvoDescribe, MacroTargetsText) {
  ParamMap m;
  slot(m, 1, 15, 33, 0.5);   // macro1 -> filter1_cutoff
  slot(m, 2, 15, 33 + 40, 0.5);
  slot(m, 3, 16, 1, 0.5);  // macro2 -> the first destination
  // The macro index counts from 0, so 1 asks for macro2, which is source 16. The macro1 rows must
  // not leak in.
  EXPECT_EQ(orvo_macro_targets_text(m, 1), "wave");
  EXPECT_EQ(orvo_macro_targets_text(m, 2), "");
  ParamMap twice;
  slot(twice, 1, 5, 35, 0.5, 15);  // a via does not count
  slot(twice, 2, 15, 33, 0.5);
  slot(twice, 3, 15, 33, -0.5);  // a repeated caption is shown once
  slot(twice, 4, 15, 34, -0.5);
  slot(twice, 5, 15, 1, -0.5);  // only the first two are shown
  // Slot 1 is skipped as a via, slots 2 and 3 merge into one "cutoff", slot 4 adds "resonance",
  // and the "wave" of slot 5 falls past the limit of two.
  EXPECT_EQ(orvo_macro_targets_text(twice, 0), "cutoff + resonance");
  EXPECT_EQ(line_starting(twice, "macros:"), "macros: macro1 = 0 (cutoff + resonance)");
}

TEST(OrvoDescribe, EffectsInRackOrder) {
  EXPECT_EQ(line_starting({{"fx_reverb_on", 1}, {"fx_dist_on", 1}, {"fx_reverb_pos", 1}, {"fx_dist_pos", 2}}, "fx:"),
            "fx: reverb size 0.6 mix 0.2 > dist soft 12 dB mix 1");
  EXPECT_EQ(line_starting({{"fx_comp_on", 1}}, "fx:"), "fx: comp -18 dB 3:1");
  EXPECT_EQ(line_starting({{"fx_comp_on", 1}, {"fx_comp_mode", 1}}, "fx:"), "fx: multiband comp amount 0.5 mix 1");
  EXPECT_EQ(line_starting({{"fx_delay_on", 1}, {"fx_delay_ping_pong", 1}}, "fx:"), "fx: delay 350 ms fb 0.35 ping-pong mix 0.25");
  // Every unit has a text of its own.
  ParamMap all;
  // Switches on every rack unit by its own name, so a unit added to the rack joins this test
  // without an edit to the loop.
  for (std::size_t u = 0; u < kRackUnits; ++u) all["fx_" + std::string(orvo_rack_unit_name(u)) + "_on"] = 1;
  const std::string fx = line_starting(all, "fx:");
  // The separator stands between units, so 16 of them mean 17 units. A new unit changes this
  // count.
  EXPECT_EQ(std::count(fx.begin(), fx.end(), '>'), 16);
  for (std::string_view word : {"shimmer", "dimension", "shifter", "resonator", "gate", "tape", "wah", "pump"})
    EXPECT_NE(fx.find(std::string(word) + " "), std::string::npos) << word;
}

}  // namespace
}  // namespace hm
