/*
 * Runs the voltarn commands on a CommandContext and checks the answers, the params and the rig
 * stored as JSON in the context's state. Controls live in the params while the rig lives in the
 * state, and the tests follow which of the two each command replaces, edits or leaves alone.
 * Captures are tiny generated files in a temporary settings directory, and saved rigs are read
 * back through the user presets. Target sections sit in a table shared by the whole process, so
 * the test that uses it clears it before and after.
 */
#include "engine/commands/voltarn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/device/params.h"
#include "engine/dispatch/dispatcher.h"
#include "engine/dsp/voltarn/rigdata/rig.h"
#include "engine/dsp/voltarn/rows.h"
#include "engine/dsp/voltarn/target_sections.h"
#include "engine/util/json_write.h"
#include "engine/presets/temp_settings_dir.h"
#include "engine/presets/user_presets.h"
#include "support/fifo_reader.h"

namespace hm {
namespace {

using voltarn::Rig;
using voltarn::RigInstrument;

// The base class supplies dir, where the capture files are written.
class VoltarnCommands : public testing::TempSettingsDir {
 protected:
  CommandContext ctx() {
    CommandContext c;
    c.device = "voltarn";
    c.params = default_param_map(voltarn_info.params);
    return c;
  }
  CommandResult run(const char* name, const Json& args, CommandContext& c) { return run_voltarn_command(name, args, c); }
  // Compares the whole context before and after, so an error found halfway must not leave earlier
  // edits applied.
  std::string error(const char* name, const Json& args, CommandContext& c) {
    const CommandContext before = c;
    auto r = run(name, args, c);
    EXPECT_TRUE(r.is_error()) << name << " " << args.dump();
    EXPECT_EQ(c, before) << "a failed command changed the context";
    return r.is_error() ? r.error_text() : "";
  }
  // Writes a very small capture: a linear model with one weight and a receptive field of one
  // sample. A different weight changes only the level. The stream is a temporary, so the file is
  // closed before its path is returned.
  std::string nam_file(const std::string& file, double weight = 1.0) {
    const auto path = dir / file;
    std::ofstream(path) << write_json(Json{{"architecture", "Linear"}, {"config", {{"receptive_field", 1}}},
                                           {"weights", {weight}}, {"sample_rate", 48000}});
    return path.string();
  }
};

TEST_F(VoltarnCommands, SetTakesNumbersAndTexts) {
  auto c = ctx();
  c.params["gain"] = 10;
  c.params["mid"] = 2;
  // A text with a sign is added to the present value: 10 + 3 = 13 and 2 - 1.5 = 0.5. Text without
  // a sign and plain numbers replace it, and 30 stops at the bass limit of 12.
  auto r = run("voltarn_set", Json{{"gain", "+3"}, {"mid", "-1.5dB"}, {"treble", "6 dB"}, {"bass", 30}}, c);
  ASSERT_TRUE(r.is_value()) << r.error_text();
  EXPECT_EQ(c.params["gain"], 13);
  EXPECT_EQ(c.params["mid"], 0.5);
  EXPECT_EQ(c.params["treble"], 6);
  EXPECT_EQ(c.params["bass"], 12);
  // The answer lists every control, also those the command did not touch, so a caller sees the
  // complete result.
  std::vector<std::string> keys;
  for (auto it = r.json()["edits"].begin(); it != r.json()["edits"].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"ab", "bass", "cab_blend", "gain", "input_db", "level_db", "mid", "presence",
                                            "tight", "treble"}));
  // 13 + 30 would be 43. The sum is clamped to 24, so the limits apply after the addition.
  ASSERT_TRUE(run("voltarn_set", Json{{"gain", "+30"}}, c).is_value());
  EXPECT_EQ(c.params["gain"], 24);
  c.params["ab"] = 1;
  // The reset runs before the edits, so "+2" counts from the default 0 and not from the 12 set
  // earlier. It spares "ab", which is why that stays at 1.
  ASSERT_TRUE(run("voltarn_set", Json{{"reset", true}, {"bass", "+2"}}, c).is_value());
  EXPECT_EQ(c.params["bass"], 2);
  EXPECT_EQ(c.params["gain"], 0);
  EXPECT_EQ(c.params["cab_blend"], 1);
  EXPECT_EQ(c.params["ab"], 1);
  const std::string nothing =
      "nothing to set: give gain, bass, mid, treble, presence, tight, cab_blend, level_db or input_db";
  // This command does not set "ab", a null counts as not given, and reset must be a real true and
  // not 1. All three therefore end in the same text.
  EXPECT_EQ(error("voltarn_set", Json{{"ab", 1}}, c), nothing);
  EXPECT_EQ(error("voltarn_set", Json{{"gain", nullptr}}, c), nothing);
  EXPECT_EQ(error("voltarn_set", Json{{"reset", 1}}, c), nothing);
  // Both values are wrong, but gain is reported: controls are checked in their own order, not
  // alphabetically.
  EXPECT_EQ(error("voltarn_set", Json{{"gain", true}, {"bass", "x"}}, c), "gain: give a number");
  EXPECT_EQ(error("voltarn_set", Json{{"mid", "dB"}}, c), "mid: 'dB' is not a number (use 3, \"+2\" or \"-1.5\")");
  // A space after the sign, another unit, a second point, an exponent without digits before it and
  // a lone point are each refused, rather than reading the part that would parse.
  for (const char* bad : {"+ 2", "50%", "1.2.3", "e5", "."})
    EXPECT_FALSE(voltarn_text_value(bad, 0).has_value()) << bad;
  // The exponent and the unit are both accepted, and the minus makes it relative: 5 - 20 = -15.
  // Without a sign, ".5" simply replaces the 5.
  EXPECT_EQ(voltarn_text_value("  -2e1 dB ", 5), -15.0);
  EXPECT_EQ(voltarn_text_value(".5", 5), 0.5);
}

TEST_F(VoltarnCommands, AbNeedsASectionThatPlays) {
  auto c = ctx();
  EXPECT_EQ(error("voltarn_ab", Json{{"target", "yes"}}, c), "target: true or false");
  const std::string none = "this rig has no target section to play (it was loaded, not captured in this project)";
  EXPECT_EQ(error("voltarn_ab", Json{{"target", true}}, c), none);
  // Naming a target in the rig is not enough. The section must also be registered under that name,
  // so the command fails until register_target_section has run.
  Rig rig = Rig::from_voicing(RigInstrument::guitar, "crunch");
  rig.target = "take-1";
  c.state = rig.to_json();
  voltarn::clear_target_sections();
  EXPECT_EQ(error("voltarn_ab", Json{{"target", true}}, c), none);  // named, but not in the table
  voltarn::register_target_section("take-1", std::vector<float>(100, 0.1f));
  ASSERT_TRUE(run("voltarn_ab", Json{{"target", true}}, c).is_value());
  EXPECT_EQ(c.params["ab"], 1);
  ASSERT_TRUE(run("voltarn_ab", Json{{"target", false}}, c).is_value());
  EXPECT_EQ(c.params["ab"], 0);
  // Leaves the shared table empty for whatever test runs next in this process.
  voltarn::clear_target_sections();
}

TEST_F(VoltarnCommands, LoadsRigsByName) {
  auto c = ctx();
  // Matching ignores case and outer blanks and takes a space or an underscore between words. An
  // instrument alone gives its clean rig, a voicing alone finds the rig that has it, and an empty
  // name gives the first starting rig.
  const std::pair<const char*, const char*> names[] = {
      {"crunch", "Crunch guitar"}, {"BASS", "Clean bass"}, {"high gain", "High gain guitar"},
      {"high_gain", "High gain guitar"}, {"", "Clean guitar"}, {" driven ", "Driven bass"}};
  for (const auto& [name, rig] : names) {
    // Both controls are moved off their defaults in each round, so the comparison below proves
    // that loading a rig resets all params, "ab" included.
    c.params["gain"] = 5;
    c.params["ab"] = 1;
    auto r = run("voltarn_load", Json{{"rig", name}}, c);
    ASSERT_TRUE(r.is_value()) << name << r.error_text();
    EXPECT_EQ(r.json()["rig"], rig);
    EXPECT_EQ(c.params, default_param_map(voltarn_info.params));
    EXPECT_EQ(std::get<Rig>(Rig::from_json(*c.state)).name, rig);
  }
  EXPECT_EQ(error("voltarn_load", Json{{"rig", "nope"}}, c),
            "no rig 'nope'. Starting rigs: Clean guitar, Edge guitar, Crunch guitar, High gain guitar, Fuzz guitar, "
            "Clean bass, Grit bass, Driven bass. User rigs: ");
  // A rig of the wrong type is an error of its own and is not dropped, which would have left "cab"
  // alone and switched the cabinet.
  EXPECT_EQ(error("voltarn_load", Json{{"cab", true}, {"rig", 3}}, c), "give rig (a rig name) or file (a .nam capture)");
  EXPECT_EQ(error("voltarn_load", Json::object(), c), "give rig (a rig name) or file (a .nam capture)");
  EXPECT_EQ(error("voltarn_load", Json{{"cab", true}}, c),
            "cab alone switches the cabinet after a NAM capture; this Voltarn plays no NAM capture");
  // A blank file counts as not given, so the rig name is used.
  ASSERT_TRUE(run("voltarn_load", Json{{"file", "  "}, {"rig", "fuzz"}}, c).is_value());
  EXPECT_EQ(std::get<Rig>(Rig::from_json(*c.state)).voicing, "fuzz");
}

TEST_F(VoltarnCommands, LoadsCapturesFromFiles) {
  auto c = ctx();
  const std::string path = nam_file("Plexi.nam");
  // When both are given, the file wins over the rig name. The rig takes its name from the file
  // without the extension.
  auto r = run("voltarn_load", Json{{"file", path}, {"rig", "crunch"}, {"instrument", "Bass Guitar"}, {"cab", false}}, c);
  ASSERT_TRUE(r.is_value()) << r.error_text();
  EXPECT_EQ(r.json()["rig"], "Plexi");
  Rig rig = std::get<Rig>(Rig::from_json(*c.state));
  EXPECT_EQ(rig.instrument, RigInstrument::bass);
  EXPECT_TRUE(rig.nam.has_value());
  // With no cabinet the curve is 60 bands of 0 dB, which changes nothing. The switch below is
  // recognised by the curve no longer being flat.
  EXPECT_EQ(rig.cab_db, std::vector<float>(60, 0.0f));
  // The cabinet alone: the controls and the rig's name stay.
  c.params["gain"] = 7;
  c.params["ab"] = 1;
  ASSERT_TRUE(run("voltarn_load", Json{{"cab", true}}, c).is_value());
  EXPECT_EQ(c.params["gain"], 7);
  EXPECT_EQ(c.params["ab"], 1);
  rig = std::get<Rig>(Rig::from_json(*c.state));
  EXPECT_EQ(rig.name, "Plexi");
  EXPECT_NE(rig.cab_db, std::vector<float>(60, 0.0f));
  // "~/" reads below HOME; without HOME the text is opened as written.
  const char* old_home = std::getenv("HOME");
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  // HOME belongs to the whole process, so it is restored once the two cases are done.
  const std::string saved_home = old_home ? old_home : "";
  setenv("HOME", dir.c_str(), 1);
  EXPECT_TRUE(run("voltarn_load", Json{{"file", "~/Plexi.nam"}}, c).is_value());
  unsetenv("HOME");
  EXPECT_TRUE(error("voltarn_load", Json{{"file", "~/Plexi.nam"}}, c).starts_with("can't read ~/Plexi.nam: "));
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
  EXPECT_EQ(error("voltarn_load", Json{{"file", (dir / "none.nam").string()}}, c),
            "can't read " + (dir / "none.nam").string() + ": No such file or directory");
  EXPECT_TRUE(error("voltarn_load", Json{{"file", dir.string()}}, c).starts_with("can't read "));
  // A pipe is no capture and is never opened (opening it would wait for a writer).
  const auto fifo = dir / "pipe.nam";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(testing::read_beside_fifo(fifo, [&] { return error("voltarn_load", Json{{"file", fifo.string()}}, c); }),
            "can't read " + fifo.string() + ": not a regular file");
  // This device never reaches an end, so reading until the end of the file would not finish. The
  // check of the file's kind has to come before any reading.
  EXPECT_EQ(error("voltarn_load", Json{{"file", "/dev/zero"}}, c), "can't read /dev/zero: not a regular file");
  // The text before the NUL names a capture; the whole text names no file.
  const std::string nul_path = (dir / "Plexi.nam").string() + std::string(1, '\0') + ".txt";
  EXPECT_EQ(error("voltarn_load", Json{{"file", nul_path}}, c), "can't read " + nul_path + ": No such file or directory");
  // Valid JSON but an array, so it gets past the parser and must fail at the missing key with a
  // clear text.
  std::ofstream(dir / "bad.nam") << "[1]";
  EXPECT_EQ(error("voltarn_load", Json{{"file", (dir / "bad.nam").string()}}, c),
            "not a NAM capture: no \"architecture\"");
}

// A cabinet switch plays nothing, yet leaves the rig (its level, so its sound) a fresh load with
// that cabinet gives; a rig saved without the matched levels is matched once and keeps them.
TEST_F(VoltarnCommands, CabinetSwitchGivesTheRigOfAFreshLoad) {
  const std::string path = nam_file("Plexi.nam", 0.5);
  auto loaded = [&](bool cab) {
    auto c = ctx();
    EXPECT_TRUE(run("voltarn_load", Json{{"file", path}, {"instrument", "bass"}, {"cab", cab}}, c).is_value());
    return *c.state;
  };
  // The two states differ in level as well as in cabinet curve, which the next check confirms.
  // Otherwise the comparisons that follow could pass without the level being switched at all.
  const std::string with = loaded(true), without = loaded(false);
  EXPECT_NE(std::get<Rig>(Rig::from_json(with)).level_db, std::get<Rig>(Rig::from_json(without)).level_db);
  // Switches on and off again. Comparing whole state texts shows that a round trip loses nothing
  // and ends exactly where a fresh load would.
  auto c = ctx();
  c.state = without;
  ASSERT_TRUE(run("voltarn_load", Json{{"cab", true}}, c).is_value());
  EXPECT_EQ(*c.state, with);
  ASSERT_TRUE(run("voltarn_load", Json{{"cab", false}}, c).is_value());
  EXPECT_EQ(*c.state, without);
  Rig older = std::get<Rig>(Rig::from_json(without));
  // Stands for a rig stored without the pair of levels. The switch has to work them out, and the
  // equal text shows that it also writes them into the state.
  older.cab_levels.reset();
  c.state = older.to_json();
  ASSERT_TRUE(run("voltarn_load", Json{{"cab", true}}, c).is_value());
  EXPECT_EQ(*c.state, with);
  // The levels the rig carries are the ones picked: no match runs.
  older.cab_levels = voltarn::CabLevels{3.0, -5.0};
  // These levels are not what matching would give, so getting 3.0 back proves the stored pair was
  // used. The first of the two belongs to the cabinet being on.
  c.state = older.to_json();
  ASSERT_TRUE(run("voltarn_load", Json{{"cab", true}}, c).is_value());
  EXPECT_EQ(std::get<Rig>(Rig::from_json(*c.state)).level_db, 3.0);
}

TEST_F(VoltarnCommands, FilesAtTheSizeLimit) {
  auto c = ctx();
  const auto at_limit = dir / "big.nam";
  // The comma expression creates the empty file first and then yields its path, because
  // resize_file needs an existing file. Growing it fills it with zero bytes, which is why the
  // content is no JSON.
  std::filesystem::resize_file((std::ofstream(at_limit) << "", at_limit), 67108864);
  // Exactly the limit is read and handed on (and is no JSON); one byte more is refused unread.
  EXPECT_TRUE(error("voltarn_load", Json{{"file", at_limit.string()}}, c).starts_with("not a NAM capture (the file"));
  std::filesystem::resize_file(at_limit, 67108865);
  EXPECT_EQ(error("voltarn_load", Json{{"file", at_limit.string()}}, c), "that file is far too big for a NAM capture");
}

TEST_F(VoltarnCommands, SavesListsAndLoadsUserRigs) {
  auto c = ctx();
  Rig rig = Rig::from_voicing(RigInstrument::guitar, "crunch");
  // The target and its level are set here so that the save can be seen to drop them, and "ab" is
  // set to 1 for the same reason.
  rig.target = "take-2";
  rig.target_rms = 0.2;
  c.state = rig.to_json();
  c.params["gain"] = 4;
  c.params["ab"] = 1;
  EXPECT_EQ(error("voltarn_save", Json::object(), c), "missing 'name'");
  EXPECT_EQ(error("voltarn_save", Json{{"name", "  "}}, c), "the preset needs a name");
  // Saving trims the name and changes only the stored copy. The rig in use keeps its own name and
  // its target.
  const CommandContext before = c;
  auto r = run("voltarn_save", Json{{"name", "  My Crunch "}}, c);
  ASSERT_TRUE(r.is_value()) << r.error_text();
  EXPECT_EQ(c, before);
  EXPECT_EQ(r.json()["saved"], "My Crunch");
  const auto presets = list_user_presets("voltarn");
  ASSERT_EQ(presets.size(), 1u);
  EXPECT_EQ(presets[0].about, "Crunch voicing");
  EXPECT_EQ(presets[0].tags, (std::vector<std::string>{"guitar", "crunch"}));
  // "ab" is absent from the preset rather than stored as 0, so a loaded rig falls back to the
  // default.
  EXPECT_EQ(presets[0].params.count("ab"), 0u);
  const Rig stored = std::get<Rig>(Rig::from_json(*presets[0].state));
  EXPECT_FALSE(stored.target.has_value());
  EXPECT_EQ(stored.target_rms, 0.0);
  EXPECT_EQ(stored.name, "My Crunch");
  // A capture rig with a report, then the list.
  Rig captured = Rig::from_voicing(RigInstrument::bass, "grit");
  // The presence of a report is what makes the list show a rig as captured, with the score and
  // source taken from it.
  captured.report = voltarn::Report{};
  captured.report->score = 81.5;
  captured.report->source = "Song B";
  c.state = captured.to_json();
  ASSERT_TRUE(run("voltarn_save", Json{{"name", "Grit take"}}, c).is_value());
  // The filter covers both lists: three of the starting rigs are for bass, and the guitar rig
  // saved earlier is left out.
  auto list = run("voltarn_rigs", Json{{"instrument", "BASS guitar"}}, c);
  ASSERT_TRUE(list.is_value());
  EXPECT_EQ(list.json()["starting_rigs"].size(), 3u);
  ASSERT_EQ(list.json()["user_rigs"].size(), 1u);
  EXPECT_EQ(list.json()["user_rigs"][0],
            (Json{{"captured", true}, {"instrument", "bass"}, {"nam", nullptr}, {"name", "Grit take"},
                  {"score", 81.5}, {"source", "Song B"}, {"voicing", "grit"}}));
  // An unknown instrument does not fail and does not empty the lists. It filters nothing, so all
  // eight starting rigs and both user rigs appear.
  auto all = run("voltarn_rigs", Json{{"instrument", "kazoo"}}, c).json();
  EXPECT_EQ(all["starting_rigs"].size(), 8u);
  EXPECT_EQ(all["starting_rigs"][0],
            (Json{{"about", "one soft stage; headroom, a little warmth when hit"}, {"instrument", "guitar"},
                  {"name", "Clean guitar"}, {"voicing", "clean"}}));
  EXPECT_EQ(all["user_rigs"].size(), 2u);
  EXPECT_EQ(all["folder"], user_presets_dir("voltarn").string());
  // A user rig named like a starting rig wins, with its own values.
  c.state.reset();
  // There is no state at this point, yet saving works. The controls come from the params, where
  // gain is still 4 and "ab" still 1.
  ASSERT_TRUE(run("voltarn_save", Json{{"name", "Crunch"}}, c).is_value());
  auto loaded = run("voltarn_load", Json{{"rig", "crunch"}}, c);
  ASSERT_TRUE(loaded.is_value());
  EXPECT_EQ(loaded.json()["rig"], "Crunch");
  // Gain 4 comes from the preset, since the starting rig would have given the default 0. "ab" was
  // not saved and so goes back to 0.
  EXPECT_EQ(c.params["gain"], 4);
  EXPECT_EQ(c.params["ab"], 0);
  // The names come sorted and not in the order they were saved, which was My Crunch, Grit take,
  // Crunch.
  EXPECT_TRUE(error("voltarn_load", Json{{"rig", "zzz"}}, c).ends_with("User rigs: Crunch, Grit take, My Crunch"));
}

TEST_F(VoltarnCommands, OtherNamesAreNotHandled) {
  auto c = ctx();
  // Names must match exactly, including case. The first three begin with the same prefix but are
  // still left unhandled, not answered with an error.
  for (const char* name : {"voltarn_capture", "voltarn_scan", "voltarn_describe", "Voltarn_set"})
    EXPECT_TRUE(run(name, Json::object(), c).is_not_handled()) << name;
  // 0 stands for guitar and 1 for bass. Blanks and case are ignored, and an unknown word gives no
  // value instead of falling back to guitar.
  EXPECT_EQ(parse_instrument_word(" Electric Guitar "), 0);
  EXPECT_EQ(parse_instrument_word("gtr"), 0);
  EXPECT_EQ(parse_instrument_word("bass"), 1);
  EXPECT_FALSE(parse_instrument_word("uke").has_value());
}

}  // namespace
}  // namespace hm
