/*
 * Drives commands from name, JSON arguments and context to a result, both directly through
 * run_command() and on a worker thread that answers through a reply channel. Around that path it
 * checks the argument readers, the error texts, the parameter setters, preset saving and loading,
 * and the registry and command ring of running instances. Tests of the Commands fixture share one
 * temporary settings folder for the whole suite, so a preset saved by one test is still there for
 * the next and needs a name of its own.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <future>
#include <thread>

#include "engine/commands/args.h"
#include "engine/dispatch/dispatcher.h"
#include "engine/dispatch/jobs.h"
#include "engine/commands/running_instances.h"
#include "engine/dispatch/set_params.h"
#include "engine/presets/temp_settings_dir.h"
#include "engine/presets/user_presets.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// The process-wide sound store reads the settings folder once: every test here shares one.
class Commands : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so the variable is set before any of these
  // tests makes the store read its folder. Setting it per test would come too late for the second
  // one.
  static void SetUpTestSuite() {
    dir = new fs::path(testing::make_temp_dir());
    setenv("QUORVANE_SETTINGS_DIR", dir->c_str(), 1);
  }
  static void TearDownTestSuite() {
    // The folder is removed before the path object that names it is deleted.
    fs::remove_all(*dir);
    unsetenv("QUORVANE_SETTINGS_DIR");
    delete dir;
  }
  // Gives the same two parameters to whatever device is named, without regard to its catalog rows.
  // Tests below rely on that: "mix" is a stray key for calmyr, and "level_db" is off its default
  // there.
  static CommandContext context(std::string device, std::optional<std::string> state = {}) {
    std::vector<InstanceParam> params = {{"level_db", -3}, {"mix", 0.5}};
    return build_command_context(device, params, state);
  }
  // Runs a command on a worker and waits for its reply by polling, 500 times 10 ms, so about five
  // seconds at most. The channel is held here for the whole wait; once it were gone, the reply
  // would be dropped.
  static JobReply run_in_background(const std::string& command, const Json& args, CommandContext ctx) {
    auto channel = std::make_shared<JobReplyChannel>();
    // The start returns an error or nothing, so false means that the job was started.
    EXPECT_FALSE(start_command_job({JobSender(channel), std::move(ctx), command, "job-1", args}));
    for (int i = 0; i < 500; ++i) {
      auto replies = channel->take_all();
      if (!replies.empty()) return std::move(replies.front());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no reply";
    // ADD_FAILURE records the failure but does not leave the function, so a placeholder reply is
    // still needed. Its empty key and unhandled result then fail the caller's checks as well.
    return {"", {}, {}, CommandResult::not_handled()};
  }
  static inline fs::path* dir = nullptr;
};

TEST_F(Commands, DomainsClaimOnlyTheirNamesAndDevices) {
  struct Case { const char* name; const char* device; bool handled; } cases[] = {
      {"calmyr_patch", "orvo", false},
      {"calmyr_patch", "calmyr", true},
      {"calmyr_preset_save", "orvo", false},
      {"eq_band_add", "compressor", false},
      {"sound_list", "eq", true},
      {"sound_list", "calmyr", true},
      {"Sound_list", "eq", false},
      {"no_such_command", "resonance", false},
  };
  for (auto c : cases) {
    auto ctx = context(c.device);
    auto r = run_command(c.name, Json::object(), ctx);
    // Handled means claimed by a domain, not successful: a claimed command given no fields may
    // still answer with an error. Names are matched with their case, so "Sound_list" is nobody's.
    EXPECT_EQ(!r.is_not_handled(), c.handled) << c.name << " on " << c.device;
  }
}

// A command that reads fields refuses any other JSON value than an object, leaving the context
// as it came, instead of reading it as an empty object (a patch that changes nothing, a listing of
// everything). Each command here is one its domain claims.
TEST_F(Commands, FieldsComeOnlyInAnObject) {
  const std::pair<const char*, const char*> commands[] = {
      {"synth_patch", "orvo"},           {"synth_preset_save", "orvo"},     {"calmyr_patch", "calmyr"},
      {"calmyr_preset_save", "calmyr"},  {"druvon_mix", "druvon"},          {"druvon_pad_set", "druvon"},
      {"druvon_mic_set", "druvon"},      {"druvon_sample_assign", "druvon"}, {"druvon_pack_install", "druvon"},
      {"druvon_kit_load", "druvon"},     {"druvon_kit_save", "druvon"},     {"druvon_kits", "druvon"},
      {"eq_band_add", "eq"},             {"harlune_set", "harlune"},        {"sampled_load", "sampled"},
      {"sampled_articulation", "sampled"}, {"sampled_instruments", "sampled"}, {"sampled_import_sfz", "sampled"},
      {"snib", "snib"},                  {"snib_slice", "snib"},            {"voltarn_set", "voltarn"},
      {"voltarn_ab", "voltarn"},         {"voltarn_load", "voltarn"},       {"voltarn_rigs", "voltarn"},
      {"voltarn_save", "voltarn"},       {"sound_favorite", "eq"},
  };
  const Json not_objects[] = {Json(3), Json(-0.5), Json::array(), Json::array({1, 2}), Json("preset"), Json(""),
                              Json(nullptr), Json(true)};
  for (const auto& [name, device] : commands) {
    SCOPED_TRACE(name);
    auto ctx = context(device, "before");
    // An object with a field no command reads: claimed, whatever the command then answers.
    EXPECT_FALSE(run_command(name, Json{{"unread_field", 1}}, ctx).is_not_handled());
    for (const Json& args : not_objects) {
      // A fresh pair for each value, because ctx may have been changed by the call above and an
      // earlier value must not affect a later one.
      auto before = context(device, "before");
      auto after = before;
      EXPECT_EQ(run_command(name, args, after), CommandResult::error("arguments must be a JSON object")) << args;
      EXPECT_EQ(after, before) << args;
    }
  }
  // The sound list reads no fields, so takes any value.
  auto ctx = context("eq");
  EXPECT_TRUE(run_command("sound_list", nullptr, ctx).is_value());
  EXPECT_TRUE(run_command("sound_list", Json(3), ctx).is_value());
}

// On the worker path nobody is left to pass an unclaimed command to, so not-handled turns into an
// error with a fixed text. The reply carries the context from before and after the run, equal here
// because nothing was changed.
TEST_F(Commands, WorkerPathAnswersUnclaimedCommandsAndLeavesTheContext) {
  auto ctx = context("resonance", "state");
  JobReply reply = run_in_background("no_such_command", Json::object(), ctx);
  EXPECT_EQ(reply.key, "job-1");
  EXPECT_EQ(reply.result, CommandResult::error("That lives in Quorvane"));
  EXPECT_EQ(reply.before, ctx);
  EXPECT_EQ(reply.after, ctx);

  JobReply listed = run_in_background("sound_list", nullptr, ctx);
  ASSERT_TRUE(listed.result.is_value());
  EXPECT_TRUE(listed.result.json().contains("items"));
}

TEST_F(Commands, WorkersAreNamedAndRepliesToAClosedEditorAreDropped) {
  // Held through a shared pointer because the worker uses the promise on its own thread, and the
  // copy in the lambda keeps it alive until the name is set.
  auto name = std::make_shared<std::promise<std::string>>();
  auto named = name->get_future();
  ASSERT_FALSE(start_panel_worker([name] {
    char buf[32] = {};
    // Linux keeps at most 15 characters of a thread name. The expected one has 14, so a longer
    // name needs care.
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    name->set_value(buf);
  }));
  EXPECT_EQ(named.get(), "quorvane-panel");

  auto channel = std::make_shared<JobReplyChannel>();
  JobSender sender(channel);
  // Drops the last owner of the channel. send() returning false shows that a sender does not keep
  // its channel alive, so a job that ends after its editor has closed neither delivers nor
  // crashes.
  channel.reset();
  EXPECT_FALSE(sender.send({"k", {}, {}, CommandResult::not_handled()}));
}

TEST_F(Commands, ContextFromInstance) {
  // The switch counts as on from 0.5 upward: 0.49 gives no sidechain and 0.5 gives one. With the
  // name given twice, 0.2 and then 1, the first value decides and there is none.
  struct Case { std::vector<InstanceParam> params; bool sidechain; } cases[] = {
      {{{"mix", 1}}, false},
      {{{"sc_external", 0.49}}, false},
      {{{"sc_external", 0.5}}, true},
      {{{"sc_external", 0.2}, {"sc_external", 1}}, false},  // the first record of that name decides
  };
  for (const auto& c : cases) {
    auto ctx = build_command_context("compressor", c.params, std::string("s"));
    EXPECT_EQ(ctx.sidechain.has_value(), c.sidechain);
    if (ctx.sidechain) {
      // The sidechain is a fixed source, not something read from the parameters, which merely
      // decide whether it exists.
      EXPECT_EQ(*ctx.sidechain, (CommandSidechain{"host", 0}));
    }
    EXPECT_EQ(ctx.track, "plugin");
    EXPECT_EQ(ctx.device_label, "compressor");
    EXPECT_EQ(ctx.state, "s");
  }
  auto ctx = context("eq");
  EXPECT_EQ(ctx.params, (ParamMap{{"level_db", -3}, {"mix", 0.5}}));
  EXPECT_FALSE(context("eq").state);
}

TEST(CommandArgs, RequiredArgumentsNameTheirKey) {
  // A value of the wrong type is reported just like an absent one. Text is not converted to a
  // number, so "1000" is refused, and an array holding the word "name" does not count as having
  // that key.
  EXPECT_EQ(required_str_arg(Json{{"name", 5}}, "name").error, "missing 'name'");
  EXPECT_EQ(required_str_arg(Json::array({"name"}), "name").error, "missing 'name'");
  EXPECT_EQ(required_str_arg(Json{{"name", "Pad"}}, "name").value, "Pad");
  EXPECT_EQ(required_number_arg(Json{{"freq", "1000"}}, "freq").error, "missing number 'freq'");
  EXPECT_EQ(required_number_arg(Json::object(), "freq").error, "missing number 'freq'");
  EXPECT_EQ(required_number_arg(Json{{"freq", 1000}}, "freq").value, 1000.0);
  EXPECT_EQ(required_number_arg(Json{{"freq", 2.5}}, "freq").value, 2.5);
}

TEST(CommandArgs, TextArgumentsAreReadStrictly) {
  // Blank text stands for a command without arguments, not for bad JSON.
  EXPECT_EQ(parse_command_args("  ").value, Json::object());
  EXPECT_EQ(parse_command_args(R"({"a":1})").value, (Json{{"a", 1}}));
}

// Bad JSON is named in the system's own words with its place, never in the JSON library's.
TEST(CommandArgs, BadJsonNamesItsPlace) {
  // 64 levels are allowed, so the 65th bracket, at column 65, is the first one refused.
  const std::string deep = std::string(65, '[') + std::string(65, ']');
  const std::string long_key = std::string(100, 'k');
  // Columns count from 1. A number out of range is placed at its first character: in
  // {"slice":1e400} the 1 is at column 10. A duplicate key is placed at its closing quote, so two
  // 100-letter keys give column 208. Text that ends early is placed one past its last character.
  // The word "trailing" starts at column 9 but is reported at 11, its third letter, where it stops
  // matching "true".
  const std::pair<std::string, std::string> cases[] = {
      {R"({"slice":1e400})", "bad JSON at line 1 column 10: number out of range"},
      {"{\n  \"gain\": -1e999\n}", "bad JSON at line 2 column 11: number out of range"},
      {"{bad", "bad JSON at line 1 column 2: not a JSON value"},
      {R"({"a":1,"a":2})", "bad JSON at line 1 column 10: duplicate key 'a'"},
      {R"({"a":1} trailing)", "bad JSON at line 1 column 11: more text after the value"},
      {R"({"a":1} 2)", "bad JSON at line 1 column 9: more text after the value"},
      {R"({"a":"x)", "bad JSON at line 1 column 8: the text ends early"},
      {R"({"a":)", "bad JSON at line 1 column 6: the text ends early"},
      {R"({"a":-})", "bad JSON at line 1 column 7: bad number"},
      {"{\"a\":\"\x01\"}", "bad JSON at line 1 column 7: bad string"},
      {R"({"a" 1})", "bad JSON at line 1 column 6: unexpected character"},
      {deep, "bad JSON at line 1 column 65: nesting deeper than 64 levels"},
      {"{\"" + long_key + "\":1,\"" + long_key + "\":2}",
       "bad JSON at line 1 column 208: duplicate key '" + std::string(80, 'k') + "\u2026'"},
  };
  for (const auto& [text, error] : cases) {
    const auto r = parse_command_args(text);
    EXPECT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error, error) << text;
  }
}

// Every error that repeats a user's text repeats at most 80 characters of it and "…".
TEST_F(Commands, ErrorsCutTheUsersTextTheyRepeat) {
  const std::string long_text(5000, 'x');
  // Finding this shows that the text was repeated and ended with the mark; the check for 81 in a
  // row then limits its length. The exact number of x is left open because some inputs put other
  // characters first, such as "/" or "bass ", which use up part of the 80.
  const std::string cut = "x\u2026";  // and never 81 x in a row: at most 80 characters of the text
  struct Case {
    const char* device;
    const char* command;
    Json args;
  };
  const Case cases[] = {
      {"calmyr", "calmyr_patch", {{"category", long_text}}},
      {"calmyr", "calmyr_patch", {{"preset", long_text}}},
      {"calmyr", "calmyr_patch", {{"category", "bass"}, {"preset", long_text}}},
      {"calmyr", "calmyr_patch", {{"preset", "bass " + long_text}}},
      {"calmyr", "calmyr_patch", {{"params", {{long_text, 1}}}}},
      {"eq", "eq_band_add", {{"type", long_text}, {"freq", 100}}},
      {"eq", "eq_band_add", {{"place", long_text}, {"freq", 100}}},
      {"harlune", "harlune_set", {{"set", long_text}}},
      {"harlune", "harlune_set", {{"key", long_text}}},
      {"harlune", "harlune_set", {{"key", "C" + long_text}}},
      {"harlune", "harlune_set", {{"scale", long_text}}},
      {"orvo", "synth_patch", {{"preset", long_text}}},
      {"orvo", "synth_patch", {{"params", {{long_text, 1}}}}},
      {"orvo", "synth_patch", {{"fx_order", {long_text}}}},
      {"snib", "snib", {{"how", long_text}}},
      {"snib", "snib", {{"source", "/" + long_text}}},
      {"voltarn", "voltarn_load", {{"rig", long_text}}},
      {"voltarn", "voltarn_load", {{"file", "/" + long_text}}},
      {"voltarn", "voltarn_set", {{"gain", long_text}}},
      {"voltarn", "voltarn_save", {{"name", long_text + "/"}}},
      {"calmyr", "calmyr_preset_save", {{"name", long_text}}},
      {"orvo", "synth_preset_save", {{"name", long_text}}},
  };
  for (const Case& c : cases) {
    // Only the device is set, with no parameters and no state, so the error has to come from the
    // arguments.
    CommandContext ctx;
    ctx.device = c.device;
    const CommandResult r = run_command(c.command, c.args, ctx);
    // Cuts the arguments in failure messages, which would otherwise print 5000 characters for each
    // case.
    const std::string shown = c.args.dump().substr(0, 60);
    ASSERT_TRUE(r.is_error()) << c.command << " " << shown;
    EXPECT_NE(r.error_text().find(cut), std::string::npos) << c.command << " " << shown << ": " << r.error_text().substr(0, 200);
    EXPECT_EQ(r.error_text().find(std::string(81, 'x')), std::string::npos) << c.command << " " << shown;
  }
  // A number out of range is named as the user wrote it.
  CommandContext snib;
  snib.device = "snib";
  // A context without state has no cuts, so every number is out of range and the text shows how it
  // is echoed. 1e20 does not fit in 64 bits and 18446744073709551615 is the largest unsigned value
  // that does; neither may wrap or be reformatted.
  EXPECT_EQ(run_command("snib_slice", Json{{"slice", 1e20}}, snib).error_text(), "no cut 1e20: this Snib has 0 (0 to 0)");
  EXPECT_EQ(run_command("snib_slice", Json{{"slice", 18446744073709551615u}}, snib).error_text(),
            "no cut 18446744073709551615: this Snib has 0 (0 to 0)");
  EXPECT_EQ(run_command("snib_slice", Json{{"slice", "+7"}}, snib).error_text(), "no cut +7: this Snib has 0 (0 to 0)");
  // The plus sign counts toward the 80 characters, which leaves room for 79 zeros before the mark.
  // The final 7 is cut off.
  EXPECT_EQ(run_command("snib_slice", Json{{"slice", "+" + std::string(5000, '0') + "7"}}, snib).error_text(),
            "no cut +" + std::string(79, '0') + "\u2026: this Snib has 0 (0 to 0)");
}

TEST(SetDeviceParams, ClampsSnapsAndNamesUnknownParameters) {
  ParamMap map;
  // The setter returns an error text or nothing, so false is success. Values beyond a limit are
  // accepted and moved to it: gain 99 becomes 24 and bass -50 becomes -12.
  EXPECT_FALSE(set_device_params("voltarn", map, {{"gain", 99}, {"bass", -50}}));
  EXPECT_EQ(map, (ParamMap{{"bass", -12}, {"gain", 24}}));
  // Edits are handled in key order, so of two unknown names the first in the alphabet is the one
  // reported.
  auto err = set_device_params("voltarn", map, {{"aaa", 1}, {"zzz", 1}});
  EXPECT_EQ(err, "'voltarn' has no parameter 'aaa'. Valid: gain, bass, mid, treble, presence, tight, "
                 "cab_blend, level_db, input_db, ab");
  // Edits made before the failing one are not undone here, unlike in calmyr_patch. A caller that
  // needs all or nothing has to work on a copy of the map.
  map.clear();
  err = set_device_params("voltarn", map, {{"gain", 3}, {"zzz", 1}});  // gain sorts first and stays
  EXPECT_TRUE(err);
  EXPECT_EQ(map, (ParamMap{{"gain", 3}}));
  // The device is checked first, so an unknown one is an error even with no edits to make.
  EXPECT_EQ(set_device_params("nope", map, {}), "unknown builtin 'nope'");
  ParamMap bus;
  // Both values lie between allowed steps: ratio 3 goes to 4 and auto_release 0.7 to 1.
  EXPECT_FALSE(set_device_params("buscomp", bus, {{"ratio", 3}, {"auto_release", 0.7}}));
  EXPECT_EQ(bus, (ParamMap{{"auto_release", 1}, {"ratio", 4}}));  // onto the allowed steps
  EXPECT_FALSE(set_device_params("voltarn", map, {}));
}

// Calmyr's edits go through its own setter: its close-name text, its rounding of stepped rows.
TEST(SetDeviceParams, CalmyrUsesItsOwnSetter) {
  ParamMap map;
  // A half step rounds up, so transpose 2.5 becomes 3, and cutoff stops at its limit of 20000.
  EXPECT_FALSE(set_device_params("calmyr", map, {{"transpose", 2.5}, {"cutoff", 1e9}}));
  EXPECT_EQ(map, (ParamMap{{"cutoff", 20000}, {"transpose", 3}}));
  EXPECT_EQ(set_device_params("calmyr", map, {{"filter_cutoff", 1}}),
            "Calmyr has no parameter 'filter_cutoff'. Close: filter_velocity");
}

TEST_F(Commands, CalmyrPresetSaveStoresThePresetAndNamesItInTheState) {
  auto ctx = context("calmyr", R"({"preset":"Old"})");
  Json args = {{"name", "My Lead/1"}, {"category", "Bass"}, {"tags", "solo"}, {"about", "bright"}};
  auto r = run_command("calmyr_preset_save", args, ctx);
  ASSERT_TRUE(r.is_value()) << r.error_text();
  // The slash becomes an underscore in the file name, where it would otherwise start a subfolder.
  // The reply, the state and the stored preset keep the name as typed, and the lookup below
  // ignores its letter case.
  fs::path file = *dir / "presets" / "calmyr" / "My Lead_1.json";
  EXPECT_EQ(r.json(), (Json{{"file", file.string()}, {"saved", "My Lead/1"}, {"type", "calmyr"}}));
  EXPECT_EQ(ctx.state, R"({"preset":"My Lead/1"})");
  auto saved = find_user_preset("calmyr", "my lead/1");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->category, "bass");
  EXPECT_TRUE(saved->tags.empty());  // a single text is not a tag list
  EXPECT_EQ(saved->about, "bright");
  // Only values off their catalog defaults are kept: "mix" is no Calmyr row, "level_db" is -6 by default.
  EXPECT_EQ(saved->params, (ParamMap{{"level_db", -3}}));
  // The context's state named "Old" before the save; none of that text goes into the preset.
  EXPECT_FALSE(saved->state);
}

TEST_F(Commands, CalmyrPresetSaveFailuresLeaveTheContext) {
  for (const Json& args : {Json{{"name", 5}}, Json::array(), Json{{"name", "  "}}}) {
    auto ctx = context("calmyr", "before");
    auto copy = ctx;
    auto r = run_command("calmyr_preset_save", args, ctx);
    ASSERT_TRUE(r.is_error()) << args;
    // The expected text is chosen in order: arguments that are no object, then a name that is text
    // but blank, then a name of another type. Testing for an object first matters, since the later
    // checks look up a key.
    EXPECT_EQ(r.error_text(), !args.is_object()                                   ? "arguments must be a JSON object"
                              : args.contains("name") && args["name"].is_string() ? "the preset needs a name"
                                                                                  : "missing 'name'");
    EXPECT_EQ(ctx, copy);
  }
}

// A user preset wins over the factory preset of its name, and cannot be reset away by "init".
TEST_F(Commands, CalmyrPatchLoadsUserPresets) {
  auto ctx = context("calmyr");
  ctx.params["cutoff"] = 640;
  ASSERT_TRUE(run_command("calmyr_preset_save", Json{{"name", "Dark Acid"}}, ctx).is_value());
  auto load = context("calmyr", R"({"preset":"Other"})");
  // The name is matched without its outer spaces and letter case, and the state then takes the
  // stored spelling. The given parameters are applied on top of the loaded preset.
  auto r = run_command("calmyr_patch", Json{{"preset", " dark acid "}, {"params", {{"resonance", 0.7}}}}, load);
  ASSERT_TRUE(r.is_value()) << r.error_text();
  EXPECT_EQ(load.params["cutoff"], 640);
  EXPECT_EQ(load.params["resonance"], 0.7);
  // The preset was saved without "age", since only values off their defaults are stored, so 0.2
  // has to come from the catalog default when loading.
  EXPECT_EQ(load.params["age"], 0.2);
  EXPECT_EQ(load.state, R"({"preset":"Dark Acid"})");

  auto init = context("calmyr", R"({"preset":"Other"})");
  auto copy = init;
  r = run_command("calmyr_patch", Json{{"preset", "Dark Acid"}, {"init", true}}, init);
  ASSERT_TRUE(r.is_error());
  EXPECT_EQ(r.error_text(), "init cannot be combined with the user preset 'Dark Acid'");
  EXPECT_EQ(init, copy);
}

TEST(RunningInstances, FindsTheLiveEntryOfAState) {
  auto first = std::make_shared<int>(1);
  auto second = std::make_shared<int>(2);
  // Registers an instance under the address of its display record. Only the producer half of the
  // ring is kept, as nothing here reads commands.
  auto entry = [](const std::shared_ptr<int>& display) {
    auto e = std::make_shared<HarluneInstance>();
    e->display = display;
    e->producer = make_ring<UiCommand>(kHarluneRingSlots).producer;
    register_running_instance(e);
    return e;
  };
  auto a = entry(first);
  auto b = entry(second);
  EXPECT_EQ(find_running_instance(second.get()), b);
  EXPECT_EQ(find_running_instance(first.get()), a);
  // Kept purely as an address to search for and never dereferenced. Once its record is destroyed
  // the search must find nothing, although the instance itself is still alive through a. An entry
  // therefore does not own its display.
  const void* gone = first.get();
  first.reset();
  EXPECT_EQ(find_running_instance(gone), nullptr);
  std::weak_ptr<HarluneInstance> old_entry = a;
  // Gives up the test's own reference first; while a existed, old_entry could not expire whatever
  // the registry did.
  a.reset();
  auto third = std::make_shared<int>(3);
  entry(third);  // prunes the entry of the destroyed display record
  EXPECT_TRUE(old_entry.expired());
}

TEST(RunningInstances, PushesAllOrNothingUnderTheLock) {
  auto ring = make_ring<UiCommand>(kHarluneRingSlots);
  HarluneInstance instance;
  instance.producer = std::move(ring.producer);
  // Fills every slot, so the next push must be refused rather than overwrite or wait.
  for (std::uint32_t i = 0; i < kHarluneRingSlots; ++i) ASSERT_TRUE(push_command(instance, UiCommand::start_queue()));
  EXPECT_FALSE(push_command(instance, UiCommand::start_queue()));  // 257: the ring holds 256
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ring.consumer.pop());
  const std::vector<UiCommand> four(4, UiCommand::stop_queue());
  EXPECT_FALSE(push_commands(instance, four));  // room for three: none of the four goes in
  // Exactly three slots are free, so this fits only if the refused batch of four left nothing
  // behind.
  EXPECT_TRUE(push_commands(instance, std::span(four).first(3)));
  std::vector<std::thread> producers;
  // The ring is full again when the threads start, so each push may succeed or fail depending on
  // how far the loop below has drained it. The results are ignored: this part exercises several
  // producers against one consumer rather than checking a count.
  for (int i = 0; i < 4; ++i) producers.emplace_back([&] { (void)push_command(instance, UiCommand::start_queue()); });
  while (ring.consumer.pop()) {
  }
  // The threads refer to instance on this stack, and destroying a thread that was not joined ends
  // the program.
  for (auto& t : producers) t.join();
}

}  // namespace
}  // namespace hm
