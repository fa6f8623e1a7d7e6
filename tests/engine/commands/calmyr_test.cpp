// calmyr_patch through the dispatcher: loading by name and category, init, parameter words,
// modulation rows, patterns, the state text, and failures that change nothing.
#include <gtest/gtest.h>

#include "engine/commands/calmyr.h"
#include "engine/dispatch/dispatcher.h"
#include "engine/dsp/calmyr/rows.h"

namespace hm {
namespace {

// Starts from the full default map, so a test that changes one value can compare the whole map
// afterwards. Without an argument the state is absent, which is not the same as an empty text.
CommandContext calmyr_context(std::optional<std::string> state = {}) {
  CommandContext ctx;
  ctx.device = ctx.device_label = "calmyr";
  ctx.params = default_param_map(calmyr_info.params);
  ctx.state = std::move(state);
  return ctx;
}

CommandResult patch(CommandContext& ctx, const Json& args) { return run_command("calmyr_patch", args, ctx); }

TEST(CalmyrPatch, LoadsByNameOrCategoryAndNamesItInTheState) {
  // The cases cover a name in another letter case, a category alone, a partial name within a
  // category, and init together with a factory preset. The last one shows that a category that is
  // not text, here 3, does not stop the load.
  const std::pair<Json, const char*> cases[] = {
      {{{"preset", "acid wire"}}, "Acid Wire"},
      {{{"category", "Bass"}}, "Rubber Funk"},
      {{{"category", "bass"}, {"preset", "reese"}}, "Reese Harlune"},
      {{{"category", "bass"}, {"preset", "funk slap"}}, "Rubber Funk"},
      {{{"init", true}, {"preset", "Long Solo"}}, "Long Solo"},
      {{{"preset", "calmyr organ"}, {"category", 3}}, "Hearth Organ"},
  };
  for (const auto& [args, name] : cases) {
    // The old state is not valid JSON, and loading must replace it rather than fail on it.
    auto ctx = calmyr_context("not json");
    auto r = patch(ctx, args);
    ASSERT_TRUE(r.is_value()) << args << ": " << r.error_text();
    EXPECT_EQ(r.json()["preset"], name);
    EXPECT_EQ(ctx.state, std::string(R"({"preset":")") + name + "\"}");
    // std::get throws if the lookup returned its other alternative, so a name that is not found
    // ends the test here instead of comparing against nothing.
    const auto& loaded = std::get<const CalmyrPreset*>(calmyr_find_preset(name))->params;
    EXPECT_EQ(ctx.params, loaded) << name;
  }
}

TEST(CalmyrPatch, InitResetsAndForgetsThePreset) {
  auto ctx = calmyr_context(R"({"preset":"Acid Wire"})");
  ctx.params["cutoff"] = 300;
  // Removing a key as well as changing one shows that init rebuilds the whole map: resetting just
  // the keys still present would leave "age" missing.
  ctx.params.erase("age");
  auto r = patch(ctx, {{"init", true}});
  ASSERT_TRUE(r.is_value());
  EXPECT_EQ(ctx.params, default_param_map(calmyr_info.params));
  EXPECT_FALSE(ctx.state);
  EXPECT_TRUE(r.json()["preset"].is_null());
  // Edits keep the preset the sound came from.
  ctx.state = R"({"preset":"Acid Wire"})";
  ASSERT_TRUE(patch(ctx, {{"params", {{"cutoff", 900}}}}).is_value());
  EXPECT_EQ(ctx.state, R"({"preset":"Acid Wire"})");
}

TEST(CalmyrPatch, ParamsTakeLabelsWordsAndNumbers) {
  auto ctx = calmyr_context();
  // Stepped parameters are given by label and stored as the position of that label. The slopes are
  // 6, 12, 18 and 24, so 12 is stored as 1; the sub octaves are -1 and -2, so -2 is stored as 1
  // too. cutoff is continuous and keeps its number.
  auto r = patch(ctx, {{"params", {{"cutoff", 800}, {"slope", 12}, {"osc1_octave", 16}, {"sub_octave", -2},
                                   {"voicing", "duo"}, {"osc2_sync", true}}}});
  ASSERT_TRUE(r.is_value()) << r.error_text();
  EXPECT_EQ(ctx.params["cutoff"], 800);
  EXPECT_EQ(ctx.params["slope"], 1);
  EXPECT_EQ(ctx.params["osc1_octave"], 1);
  EXPECT_EQ(ctx.params["sub_octave"], 1);
  EXPECT_EQ(ctx.params["voicing"], 1);
  EXPECT_EQ(ctx.params["osc2_sync"], 1);
  EXPECT_EQ(r.json()["changed"]["cutoff"], 800);
}

TEST(CalmyrPatch, ModsAndPattern) {
  auto ctx = calmyr_context();
  ASSERT_TRUE(patch(ctx, {{"mods", {{{"from", "lfo1"}, {"to", "pitch"}, {"amount", 0.3}}}}}).is_value());
  EXPECT_EQ(ctx.params["mod1_amount"], 0.3);
  ASSERT_TRUE(patch(ctx, {{"mods", {{{"from", "fenv"}, {"to", "cut"}, {"amount", 2}}}}}).is_value());
  // "fenv" and "cut" are stored as numbers in the second row, since the first already holds lfo1
  // to pitch. The amount 2 is limited to 1.
  EXPECT_EQ(ctx.params["mod2_src"], 4);
  EXPECT_EQ(ctx.params["mod2_dst"], 3);
  EXPECT_EQ(ctx.params["mod2_amount"], 1);
  // Amount 0 frees the row that has the same source and destination. All four of its fields go to
  // 0, not just the amount, while row 2 is not named.
  ASSERT_TRUE(patch(ctx, {{"mods", {{{"from", "lfo1"}, {"to", "pitch"}, {"amount", 0}}}}}).is_value());
  for (const char* n : {"mod1_src", "mod1_dst", "mod1_amount", "mod1_wheel"}) EXPECT_EQ(ctx.params[n], 0) << n;
  // Four words make four steps, so seq_length becomes 4 without being set by the caller.
  // Parameters and a pattern can come in one call.
  auto r = patch(ctx, {{"pattern", "0 12 r 7!"}, {"params", {{"seq_on", 1}}}});
  ASSERT_TRUE(r.is_value());
  EXPECT_EQ(ctx.params["seq_length"], 4);
  EXPECT_EQ(r.json()["seq"], "4 steps of 1/16, gate 0.50: 0 12 r 7!");
}

TEST(CalmyrPatch, FailuresChangeNothing) {
  // Six different sources for one destination cannot share rows. Started from the default
  // parameters, the batch runs out of rows partway, after some of its routes could already have
  // been placed.
  Json full_mods = Json::array();
  for (const char* from : {"lfo2", "osc3", "noise", "velocity", "keytrack", "aftertouch"})
    full_mods.push_back({{"from", from}, {"to", "cutoff"}, {"amount", 0.1}});
  // Several cases put a valid edit such as cutoff 500 or a preset before the part that fails, to
  // show that the good part is not kept. The texts are compared whole: the misspelt "cutof" gets a
  // suggestion when its value is a number and none when its value is text.
  const std::pair<Json, std::string> cases[] = {
      {{{"category", "lead"}, {"preset", "acid"}}, "no lead preset like 'acid'"},
      {{{"category", "Drums"}},
       "no category 'drums'. Categories: bass, lead, brass, keys, pad, sequence, arp, sync, fx, perc, modern"},
      {{{"preset", "xx"}}, "no Calmyr preset 'xx' (calmyr_presets lists them)"},
      {{{"params", {{"slope", 3}}}}, "slope is one of: 6, 12, 18, 24"},
      {{{"params", {{"osc2_octave", 8.5}}}}, "osc2_octave is one of: 32, 16, 8, 4, 2"},
      {{{"params", {{"sub_octave", 1e300}}}}, "sub_octave is one of: -1, -2"},
      {{{"params", {{"cutof", 800}}}}, "Calmyr has no parameter 'cutof'. Close: cutoff"},
      {{{"params", {{"cutof", "800"}}}}, "Calmyr has no parameter 'cutof'"},
      {{{"params", {{"cutoff", nullptr}}}}, "'cutoff' needs a number or a name"},
      {{{"params", {{"cutoff", 500}}}, {"mods", full_mods}},
       "all six modulation rows are in use; set one's amount to 0 to free it"},
      {{{"params", {{"cutoff", 500}}}, {"pattern", ""}}, "the pattern is empty"},
      {{{"preset", "Acid Wire"}, {"mods", {{{"to", "cutoff"}}}}}, "each mod needs 'from'"},
  };
  for (const auto& [args, text] : cases) {
    auto ctx = calmyr_context(R"({"preset":"Before"})");
    auto copy = ctx;
    auto r = patch(ctx, args);
    ASSERT_TRUE(r.is_error()) << args;
    EXPECT_EQ(r.error_text(), text) << args;
    // Compares the entire context, so parameters, state and labels must all be as they were before
    // the call.
    EXPECT_EQ(ctx, copy);
  }
}

TEST(CalmyrState, ReadsOnlyOnePresetKey) {
  // Unknown keys are ignored, and a null or absent preset is a valid state without a preset. A
  // repeated key, text after the object, a value that is not an object, or a preset that is not
  // text makes the whole state unreadable.
  EXPECT_EQ(CalmyrState::from_json(R"({"preset":"A","x":1})")->preset, "A");
  EXPECT_FALSE(CalmyrState::from_json(R"({"preset":null})")->preset);
  EXPECT_FALSE(CalmyrState::from_json("{}")->preset);
  for (const char* bad : {R"({"preset":"A","preset":"B"})", R"({"preset":"A"} x)", "[1]", "nope", R"({"preset":3})"})
    EXPECT_FALSE(CalmyrState::from_json(bad)) << bad;
  EXPECT_EQ(CalmyrState{"A \"B\""}.to_json(), R"({"preset":"A \"B\""})");
  // Without a preset there is no text at all, not "{}", which matches init leaving the context's
  // state empty.
  EXPECT_FALSE(CalmyrState{}.to_json());
}

}  // namespace
}  // namespace hm
