// synth_patch and synth_preset_save through the dispatcher: loading factory and user presets,
// init, the readable answer, saving, and what other devices and commands get.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/dispatch/dispatcher.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_rows.h"
#include "engine/dsp/orvo/presets/patch_json.h"
#include "engine/dsp/orvo/rows.h"
#include "engine/dsp/orvo/state/orvo_state.h"
#include "engine/presets/temp_settings_dir.h"
#include "engine/presets/user_presets.h"

namespace hm {
namespace {

// Each test starts on an orvo device with every parameter at its default and no state. All calls
// made through patch() share ctx, so a later call sees what an earlier one left, and tests compare
// ctx itself to prove that a failure changed nothing.
class OrvoCommands : public testing::TempSettingsDir {
 protected:
  void SetUp() override {
    TempSettingsDir::SetUp();
    ctx.device = ctx.device_label = "orvo";
    ctx.params = default_param_map(orvo_info.params);
  }

  CommandResult patch(const Json& args) { return run_command("synth_patch", args, ctx); }
  std::string error_of(const CommandResult& r) { return r.is_error() ? r.error_text() : "(no error)"; }
  // Gives nullopt both for a context without state and for a state that names no preset. A state
  // that does not parse makes std::get throw, which fails the test.
  std::optional<std::string> state_preset() const {
    if (!ctx.state) return std::nullopt;
    return std::get<OrvoState>(OrvoState::from_json(*ctx.state)).preset;
  }

  CommandContext ctx;
};

// Every row named, each at the preset's value or its default.
ParamMap filled(const ParamMap& sparse) {
  ParamMap m = default_param_map(orvo_info.params);
  for (const auto& [k, v] : sparse) m[k] = v;
  return m;
}

TEST_F(OrvoCommands, LoadsFactoryPresetsByLooseNameAndCategory) {
  // Names match without regard to case, a preset can answer to a name other than its own, and a
  // category alone picks one preset from it. With both given, the name is looked up within the
  // category.
  const std::pair<Json, std::string> cases[] = {
      {{{"preset", "warm pad"}}, "Warm Pad"},
      {{{"preset", "Moog Bass"}}, "Ladder Bass"},
      {{{"category", "BASS"}}, "Sub Sine"},
      {{{"preset", "reese"}, {"category", "dnb"}}, "Classic Reese"},
  };
  for (const auto& [args, name] : cases) {
    // Moves a row before each load. A load that merely laid the sparse preset over the old values
    // would leave 0.5 behind wherever the preset does not name this row.
    ctx.params["osc1_pos"] = 0.5;
    auto r = patch(args);
    ASSERT_TRUE(r.is_value()) << args << ": " << error_of(r);
    EXPECT_EQ(r.json()["preset"], name);
    EXPECT_TRUE(r.json()["summary"].get<std::string>().starts_with("\"" + name + "\": "));
    EXPECT_EQ(state_preset(), name);
    // Factory maps stay sparse; the context names every row, so nothing of the old sound stays.
    const auto* loaded = std::get<const FactoryPreset*>(orvo_find_preset(name));
    EXPECT_EQ(ctx.params, filled(loaded->params)) << name;
    EXPECT_EQ(ctx.params.size(), kOrvoParamCount);
  }
}

TEST_F(OrvoCommands, FailuresAndTheirTexts) {
  ctx.state = R"({"preset":"Warm Pad","user":[]})";
  const ParamMap before = ctx.params;
  // The last case puts a valid parameter in front of a broken mod row. The parameter must not
  // reach the context, so a call has to be checked as a whole before any of it is written.
  const std::pair<Json, std::string> cases[] = {
      {{{"preset", "pad"}},
       "'pad' matches several presets: Supersaw Pad, Warm Pad, Evolving Pad, Choir Pad, Glass Pad, Dark Pad, PWM Pad, "
       "Sweep Pad, Airy Pad, Analog Brass Pad"},
      {{{"category", "basses"}},
       "unknown category 'basses'. Categories: bass, lead, supersaw, pluck, keys, pad, strings, brass, bell, arp, fx, "
       "drums, vocal, texture, huge, funk, house, electro, dubstep, dnb, drone, edm, synthwave"},
      {{{"params", {{"nope", "x"}}}}, "Orvo has no parameter 'nope'"},
      {{{"fx_order", {"verb"}}},
       "unknown effects unit 'verb'. Units: dist, filter, chorus, phaser, flanger, eq, comp, delay, reverb, shimmer, "
       "dimension, shifter, resonator, gate, tape, wah, pump"},
      {{{"params", {{"osc1_pos", 0.3}}}, {"mods", {{{"from", "lfo1"}}}}},
       "each mod needs \"to\" (a parameter name such as filter1_cutoff)"},
  };
  for (const auto& [args, error] : cases) {
    EXPECT_EQ(error_of(patch(args)), error) << args;
    EXPECT_EQ(ctx.params, before) << args;
    EXPECT_EQ(ctx.state, R"({"preset":"Warm Pad","user":[]})");
  }
}

TEST_F(OrvoCommands, EditsKeepThePresetInitForgetsIt) {
  ASSERT_TRUE(patch({{"preset", "Warm Pad"}}).is_value());
  // Unit names are accepted with or without the fx_ prefix, and the repeated reverb is ignored.
  // The named units take positions 1 and 2, and the others follow in their usual order: dist moves
  // to 3 and pump, the last of seventeen, stays at 17.
  auto r = patch(Json::parse(R"({"fx_order":["reverb","fx_delay","reverb"],
                                 "mods":[{"from":"lfo2","to":"filter1_cutoff","amount":-0.25}]})"));
  ASSERT_TRUE(r.is_value()) << error_of(r);
  EXPECT_EQ(state_preset(), "Warm Pad");
  EXPECT_EQ(ctx.params.at("fx_reverb_pos"), 1);
  EXPECT_EQ(ctx.params.at("fx_delay_pos"), 2);
  EXPECT_EQ(ctx.params.at("fx_dist_pos"), 3);
  EXPECT_EQ(ctx.params.at("fx_pump_pos"), 17);
  // The summary gives the depth in the target's own unit, octaves for a cutoff, and not as the
  // -0.25 that was sent.
  EXPECT_NE(r.json()["summary"].get<std::string>().find("lfo2 -> filter1_cutoff -2.49 oct"), std::string::npos);
  // The preset's own rows and the new one.
  const auto warm_pad = std::get<const FactoryPreset*>(orvo_find_preset("Warm Pad"));
  // Of the 32 mod slots, one went to the row just added, which leaves 31 less the preset's own
  // rows.
  EXPECT_EQ(r.json()["free_mod_slots"], 31 - orvo_mod_rows(warm_pad->params, 0, 32).size());

  for (const Json& nothing : {Json(nullptr), Json(3)}) {
    const ParamMap kept = ctx.params;
    EXPECT_EQ(patch(nothing), CommandResult::error("arguments must be a JSON object"));
    EXPECT_EQ(ctx.params, kept);
    EXPECT_EQ(state_preset(), "Warm Pad");
  }

  // With no user tables to keep, init removes the state altogether instead of storing an empty
  // one. The save test below covers the case where tables have to survive.
  r = patch({{"init", true}});
  ASSERT_TRUE(r.is_value());
  EXPECT_EQ(ctx.params, default_param_map(orvo_info.params));
  EXPECT_FALSE(ctx.state);
  EXPECT_TRUE(r.json()["preset"].is_null());
}

TEST_F(OrvoCommands, DefaultDescriptionHasFourLines) {
  auto r = patch(Json::object());
  ASSERT_TRUE(r.is_value());
  const std::string summary = r.json()["summary"];
  // Four lines have three line breaks between them, so the summary must not end in one.
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 3);
  EXPECT_EQ(r.json()["mods"], Json::array());
  EXPECT_TRUE(r.json()["preset"].is_null());
}

TEST_F(OrvoCommands, OnlyOrvoAndOnlyItsTwoCommands) {
  EXPECT_TRUE(run_command("synth_describe", Json::object(), ctx).is_not_handled());
  EXPECT_TRUE(run_command("synth_presets", Json::object(), ctx).is_not_handled());
  // Command names are matched exactly, including case, unlike preset names.
  EXPECT_TRUE(run_command("Synth_Patch", Json::object(), ctx).is_not_handled());
  CommandContext other = ctx;
  other.device = "resonance";
  EXPECT_TRUE(run_command("synth_patch", {{"preset", "warm pad"}}, other).is_not_handled());
  EXPECT_TRUE(run_command("synth_preset_save", {{"name", "x"}}, other).is_not_handled());
}

TEST_F(OrvoCommands, SavesAUserPresetAndLoadsItWithItsTables) {
  // The name is trimmed and compared without case before it is checked against the factory
  // presets, but the message repeats it just as typed. A missing name and a blank one get
  // different errors, and none of the three failures leaves a state behind.
  EXPECT_EQ(error_of(run_command("synth_preset_save", {{"name", "  warm pad "}}, ctx)),
            "'  warm pad ' is a factory preset; save yours under another name");
  EXPECT_EQ(error_of(run_command("synth_preset_save", Json::object(), ctx)), "missing 'name'");
  EXPECT_EQ(error_of(run_command("synth_preset_save", {{"name", "   "}}, ctx)), "the preset needs a name");
  EXPECT_FALSE(ctx.state);

  OrvoState tables;
  tables.preset = "Warm Pad";
  // The first table slot is left empty on purpose: a table has to come back in the same slot, not
  // moved to the front.
  tables.user = {std::nullopt, UserTable{"Mine", "drawn", "AAAAAA==", 1, 1}};
  ctx.state = OrvoState::to_json(tables);
  ASSERT_TRUE(patch({{"params", {{"osc1_pos", 0.4}, {"osc2_on", true}}}}).is_value());
  // The category is stored in lower case, and the tag that is not text is dropped without failing
  // the save.
  auto saved = run_command("synth_preset_save",
                           Json::parse(R"({"name":"Warm Pad 2","category":"PAD","tags":["soft",7,"wide"]})"), ctx);
  ASSERT_TRUE(saved.is_value()) << error_of(saved);
  EXPECT_EQ(saved.json()["saved"], "Warm Pad 2");
  const std::filesystem::path file = saved.json()["file"].get<std::string>();
  EXPECT_TRUE(std::filesystem::exists(file));
  // Saving renames the sound being edited, so the context now carries the new preset's name and
  // later answers report it.
  EXPECT_EQ(state_preset(), "Warm Pad 2");
  auto r = patch(Json::object());
  EXPECT_EQ(r.json()["preset"], "Warm Pad 2");

  const auto stored = find_user_preset("orvo", "warm pad 2");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->category, "pad");
  EXPECT_EQ(stored->tags, (std::vector<std::string>{"soft", "wide"}));
  ASSERT_TRUE(stored->state);
  // The stored state holds the tables but no preset name. The name is put into the context's state
  // when the preset is loaded, as the check on the fresh context shows.
  EXPECT_FALSE(std::get<OrvoState>(OrvoState::from_json(*stored->state)).preset);

  // Loaded elsewhere: its values, its tables and its name; a category searches the factory only.
  CommandContext fresh;
  fresh.device = "orvo";
  // A row that the saved sound left at its default. The load has to put it back, or the result
  // would depend on what was playing before.
  fresh.params = {{"mode", 1}};
  r = run_command("synth_patch", {{"preset", "WARM PAD 2 "}}, fresh);
  ASSERT_TRUE(r.is_value()) << error_of(r);
  EXPECT_EQ(r.json()["preset"], "Warm Pad 2");
  EXPECT_EQ(fresh.params, filled({{"osc1_pos", 0.4}, {"osc2_on", 1}}));
  const OrvoState loaded = std::get<OrvoState>(OrvoState::from_json(*fresh.state));
  EXPECT_EQ(loaded.user, tables.user);
  EXPECT_EQ(loaded.preset, "Warm Pad 2");
  EXPECT_EQ(error_of(run_command("synth_patch", {{"preset", "Warm Pad 2"}, {"category", "pad"}}, fresh)),
            "no 'pad' preset matches 'Warm Pad 2' (synth_presets category=pad lists them)");
  // init keeps the user tables and forgets the name.
  ASSERT_TRUE(run_command("synth_patch", {{"init", true}}, fresh).is_value());
  const OrvoState reset = std::get<OrvoState>(OrvoState::from_json(*fresh.state));
  EXPECT_FALSE(reset.preset);
  EXPECT_EQ(reset.user, tables.user);
}

}  // namespace
}  // namespace hm
