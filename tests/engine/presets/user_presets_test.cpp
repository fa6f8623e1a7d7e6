/*
 * Checks the preset store against real files: what saving writes, what listing and finding read
 * back, and which names, ids and file contents are refused or set aside. The fixture tests reach a
 * temporary folder through QUORVANE_SETTINGS_DIR, so nearly every expectation is a path below
 * presets(). The plain tests cover file-name mapping and the folder lookups, and set the
 * environment variables themselves.
 */
#include <sys/resource.h>

#include <csignal>
#include <gtest/gtest.h>

#include "engine/presets/settings.h"
#include "engine/presets/temp_settings_dir.h"
#include "engine/presets/user_presets.h"
#include "support/fifo_reader.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

class UserPresets : public testing::TempSettingsDir {
 protected:
  UserPreset preset(std::string name, std::string type = "calmyr", ParamMap params = {}) {
    UserPreset p;
    p.name = std::move(name);
    p.type = std::move(type);
    p.params = std::move(params);
    return p;
  }
  // Joins type and name in listing order, so one comparison checks both which presets are found
  // and how they are sorted; nullopt asks for the presets of every type.
  std::vector<std::string> names(std::optional<std::string_view> type) {
    std::vector<std::string> out;
    for (const auto& p : list_user_presets(type)) out.push_back(p.type + "/" + p.name);
    return out;
  }
};

TEST(PresetFileStem, MapsEveryUnsafeCharacter) {
  struct Case { const char* name; const char* stem; } cases[] = {
      {"Lead: Big/Wide", "Lead_ Big_Wide"},
      {"???", "___"},
      {"\xE2\x86\x92", "_"},            // an arrow: above U+0080 but no letter
      {"", "preset"},
      {"\xC3\x89t\xC3\xA9 2", "\xC3\x89t\xC3\xA9 2"},  // letters above U+0080 stay
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"a\\b\tc", "a_b_c"},
      {" R&B+'x'-1.0_ ", " R&B+'x'-1.0_ "},  // not trimmed
      {"bad\xFF", "bad_"},
  };
  for (auto c : cases) EXPECT_EQ(preset_file_stem(c.name), c.stem) << c.name;
}

TEST(SettingsDir, EnvironmentThenConfigurationFolder) {
  const char* saved_xdg = getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv; afterwards
  // saved_xdg only tells whether the variable was set at all.
  std::string xdg = saved_xdg ? saved_xdg : "";
  setenv("QUORVANE_SETTINGS_DIR", "/tmp/somewhere", 1);
  EXPECT_EQ(settings_dir(), fs::path("/tmp/somewhere"));
  unsetenv("QUORVANE_SETTINGS_DIR");
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(settings_dir(), fs::path("/cfg/Quorvane"));
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  if (const char* home = getenv("HOME"); home && *home) {
    EXPECT_EQ(settings_dir(), fs::path(home) / ".config" / "Quorvane");
  }
  if (saved_xdg) setenv("XDG_CONFIG_HOME", xdg.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

TEST(SettingsDir, AnEmptyVariableCountsAsUnset) {
  const char* saved_xdg = getenv("XDG_CONFIG_HOME");
  std::string xdg = saved_xdg ? saved_xdg : "";
  // Gives the fallback a known answer: an empty override has to fall through to /cfg instead of
  // producing an empty path.
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  setenv("QUORVANE_SETTINGS_DIR", "", 1);
  EXPECT_EQ(settings_dir(), fs::path("/cfg/Quorvane"));
  unsetenv("QUORVANE_SETTINGS_DIR");
  if (saved_xdg) setenv("XDG_CONFIG_HOME", xdg.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

TEST(MusicDir, XdgFolderThenUserDirsThenHomeMusic) {
  const fs::path home = testing::make_temp_dir();
  testing::ScopedEnv env;
  env.set("HOME", home.string());
  // Cleared so that the settings of the machine running the test cannot decide the result.
  env.clear("XDG_MUSIC_DIR");
  env.clear("XDG_CONFIG_HOME");
  EXPECT_EQ(music_dir(), home / "Music");
  // The value holds a literal $HOME, which the lookup must expand itself: "$HOME/Audio/Tunes"
  // becomes Audio/Tunes below the temporary home.
  write_text(home / ".config" / "user-dirs.dirs",
             "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Audio/Tunes\"\n");
  EXPECT_EQ(music_dir(), home / "Audio/Tunes");
  env.set("XDG_MUSIC_DIR", "/srv/music");
  EXPECT_EQ(music_dir(), fs::path("/srv/music"));
  env.set("XDG_MUSIC_DIR", "relative");  // not absolute: ignored
  EXPECT_EQ(music_dir(), home / "Audio/Tunes");
  fs::remove_all(home);
}

TEST(ExpandHomePath, OnlyALeadingTildeSlash) {
  testing::ScopedEnv env;
  env.set("HOME", "/home/pat");
  EXPECT_EQ(expand_home_path("~/kits/a.wav"), "/home/pat/kits/a.wav");
  EXPECT_EQ(expand_home_path("~\\kits"), "~\\kits");
  EXPECT_EQ(expand_home_path("~"), "~");
  EXPECT_EQ(expand_home_path("/abs/~/x"), "/abs/~/x");
}

TEST_F(UserPresets, SaveWritesThePrettyFileAndReadsItBack) {
  // cutoff_hz is given first but expected third, as the file lists parameters by name. Whole
  // values keep their decimal point (1.0), and 1e-7 stays in exponent form.
  UserPreset p = preset("Warm Pad", "calmyr", {{"cutoff_hz", 300.0}, {"a_gain", 0.5}, {"b", 1.0}, {"tiny", 1e-7}});
  p.category = "pad";
  p.tags = {"soft", "wide"};
  auto saved = save_user_preset(p);
  ASSERT_TRUE(saved.ok()) << saved.error;
  EXPECT_EQ(saved.path, presets() / "calmyr" / "Warm Pad.json");
  // Comparing the whole text fixes key order, indentation and the absence of a final newline, and
  // shows that an empty 'about' and a missing state are still written.
  EXPECT_EQ(read_text(saved.path),
            "{\n  \"name\": \"Warm Pad\",\n  \"type\": \"calmyr\",\n  \"category\": \"pad\",\n"
            "  \"about\": \"\",\n  \"tags\": [\n    \"soft\",\n    \"wide\"\n  ],\n  \"params\": {\n"
            "    \"a_gain\": 0.5,\n    \"b\": 1.0,\n    \"cutoff_hz\": 300.0,\n    \"tiny\": 1e-7\n  },\n"
            "  \"state\": null\n}");
  // The lookup ignores surrounding blanks and letter case, yet returns the name as it was saved.
  auto back = find_user_preset("calmyr", "  warm PAD ");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "Warm Pad");
  EXPECT_EQ(back->params, p.params);
  EXPECT_EQ(back->tags, p.tags);
  EXPECT_FALSE(back->state);
  EXPECT_FALSE(fs::exists(presets() / "calmyr" / "Warm Pad.json.tmp"));
}

TEST_F(UserPresets, ListSortsByTypeThenLowerCasedName) {
  for (auto [name, type] : {std::pair{"zed", "orvo"}, {"Beta", "calmyr"}, {"alpha", "orvo"}, {"Gamma", "calmyr"}})
    ASSERT_TRUE(save_user_preset(preset(name, type)).ok());
  EXPECT_EQ(names(std::nullopt),
            (std::vector<std::string>{"calmyr/Beta", "calmyr/Gamma", "orvo/alpha", "orvo/zed"}));
  EXPECT_EQ(names("orvo"), (std::vector<std::string>{"orvo/alpha", "orvo/zed"}));
  EXPECT_TRUE(names("voltarn").empty());
}

TEST_F(UserPresets, ReadingIsLenientAboutOptionalKeysOnly) {
  fs::path folder = presets() / "orvo";
  // The only file here that counts as a preset: category, tags and state take their defaults, the
  // unknown key is ignored and the integer 2 is accepted as a number.
  write_text(folder / "minimal.json", R"({"name":"Min","type":"orvo","params":{"x":2},"extra":true})");
  write_text(folder / "text-param.json", R"({"name":"T","type":"orvo","params":{"x":"2"}})");
  write_text(folder / "dup.json", R"({"name":"D","name":"E","type":"orvo","params":{}})");
  write_text(folder / "broken.json", "{not json");
  write_text(folder / "trailing.json", R"({"name":"Tr","type":"orvo","params":{}} x)");
  // The extension is matched with its case, so .JSON is passed over although its content would
  // read.
  write_text(folder / "notes.JSON", R"({"name":"N","type":"orvo","params":{}})");
  write_text(folder / "left.json.tmp", R"({"name":"L","type":"orvo","params":{}})");
  // A name that is only ".json" has no extension in std::filesystem terms; the whole of it is the
  // stem.
  write_text(folder / ".json", R"({"name":"H","type":"orvo","params":{}})");
  auto list = list_user_presets("orvo");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Min");
  EXPECT_EQ(list[0].category, "");
  EXPECT_TRUE(list[0].tags.empty());
  EXPECT_FALSE(list[0].state);
  // Listing skips unreadable files without a word; parsing directly shows the reason for each
  // refusal.
  EXPECT_EQ(parse_user_preset("{not json").preset, std::nullopt);
  EXPECT_EQ(parse_user_preset(R"({"name":"T","type":"orvo","params":{"x":"2"}})").error,
            "'params' must be an object of numbers");
  EXPECT_EQ(parse_user_preset(R"([1])").error, "a preset is a JSON object");
  EXPECT_EQ(parse_user_preset(R"({"type":"orvo","params":{}})").error, "missing 'name'");
}

TEST_F(UserPresets, BlankNameIsRefused) {
  EXPECT_EQ(save_user_preset(preset(" \t ")).error, "the preset needs a name");
  // An empty stem becomes "preset", so this is the file a blank name would leave if it were
  // trimmed and then written.
  EXPECT_FALSE(fs::exists(presets() / "calmyr" / "preset.json"));
}

TEST_F(UserPresets, ResavingInOtherCaseReplacesTheOlderFileAfterWriting) {
  ASSERT_TRUE(save_user_preset(preset("pad", "calmyr", {{"x", 1}})).ok());
  auto saved = save_user_preset(preset("Pad", "calmyr", {{"x", 2}}));
  ASSERT_TRUE(saved.ok());
  // Both spellings are one preset but two file names where the file system keeps case, so the old
  // file must go or the listing would show the preset twice.
  EXPECT_FALSE(fs::exists(presets() / "calmyr" / "pad.json"));
  EXPECT_EQ(names("calmyr"), std::vector<std::string>{"calmyr/Pad"});
}

TEST_F(UserPresets, FailedWriteKeepsTheOlderPreset) {
  ASSERT_TRUE(save_user_preset(preset("pad")).ok());
  // Every write has a temporary file of its own, so a file-size limit is what makes it fail.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit fails with "File too large"; the signal's default
  // action would end the test process.
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit tiny = old_limit;
  // Only the soft limit drops, to 8 bytes. The hard limit is unchanged, so the process may raise
  // the soft one again afterwards.
  tiny.rlim_cur = 8;
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  auto saved = save_user_preset(preset("Pad"));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  // Restored after the limit, so that no write in between can meet the low limit with the default
  // action back in force.
  std::signal(SIGXFSZ, old_handler);
  // The part between "Pad.json." and ".tmp" differs from write to write, so only the two ends of
  // the message are compared.
  const std::string prefix = "could not write " + (presets() / "calmyr" / "Pad.json.").string();
  EXPECT_TRUE(saved.error.starts_with(prefix) && saved.error.ends_with(".tmp: File too large")) << saved.error;
  // A temporary file left behind would have the extension .tmp, so this shows that the failed save
  // removed its own.
  for (const auto& item : fs::directory_iterator(presets() / "calmyr"))
    EXPECT_EQ(item.path().extension(), ".json") << item.path();
  EXPECT_TRUE(fs::exists(presets() / "calmyr" / "pad.json"));
  EXPECT_EQ(names("calmyr"), std::vector<std::string>{"calmyr/pad"});
}

TEST_F(UserPresets, NamesSharingAFileNeverReplaceEachOther) {
  ASSERT_TRUE(save_user_preset(preset("A/B", "calmyr", {{"x", 1}})).ok());
  // A/B, A:B and A_B all map to the stem A_B. The save must compare the name stored inside the
  // existing file, since the path alone cannot tell them apart.
  for (const char* other : {"A:B", "A_B"})
    EXPECT_EQ(save_user_preset(preset(other)).error,
              "'" + std::string(other) + "' would replace the preset 'A/B' (same file name); choose another name");
  auto kept = find_user_preset("calmyr", "A/B");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->params.at("x"), 1);
  EXPECT_TRUE(save_user_preset(preset("a/b")).ok());  // the same preset, renamed in case
}

TEST_F(UserPresets, AFileThatIsNoPresetIsKeptAside) {
  // This text holds no preset name to conflict with, so the save goes ahead, but the old content
  // must survive under the .corrupt name.
  write_text(presets() / "calmyr" / "Pad.json", "my notes, not a preset");
  ASSERT_TRUE(save_user_preset(preset("Pad")).ok());
  EXPECT_EQ(read_text(presets() / "calmyr" / "Pad.json.corrupt"), "my notes, not a preset");
  EXPECT_TRUE(find_user_preset("calmyr", "Pad"));
}

TEST_F(UserPresets, NamesAndIdsCannotLeaveTheirFolder) {
  for (const char* id : {"..", ".", "../x", "a/b"}) {
    auto saved = save_user_preset(preset("../../../escape", id));
    ASSERT_TRUE(saved.ok()) << saved.error;
    // Going up twice from the file must land on presets(), which holds only if the id became
    // exactly one folder below it; an unmapped "." or "a/b" would give another depth.
    EXPECT_EQ(saved.path.parent_path().parent_path(), presets()) << id;
    EXPECT_EQ(saved.path.filename(), ".._.._.._escape.json");
  }
  // Dots are treated differently here than in preset names: the id ".." turns into "__", while the
  // file name above keeps its dots and loses only the slashes.
  EXPECT_EQ(user_presets_dir(".."), presets() / "__");
  EXPECT_EQ(user_presets_dir("a/b"), presets() / "a_b");
  EXPECT_FALSE(fs::exists(dir / "escape.json"));
}

TEST_F(UserPresets, InstalledMovesRunWithThePresetsFolderBeforeAList) {
  static std::vector<fs::path> seen;
  const PresetMigration move = [](const fs::path& root) { seen.push_back(root); };
  set_preset_migrations({&move, 1});
  list_user_presets("calmyr");
  // Only the first listing may run the move, so seen holds presets() once. Clearing the moves also
  // keeps this one out of later tests in the same process.
  set_preset_migrations({});
  list_user_presets("calmyr");
  EXPECT_EQ(seen, std::vector<fs::path>{presets()});
}

// A NUL is a character like "/" in a name or id; a FIFO among the presets is no preset and never
// blocks the listing.
TEST_F(UserPresets, ANulStaysInsideItsFileNameAndAFifoIsNoPreset) {
  // The lengths 12 and 10 are passed because a string built from the bare literal would end at the
  // NUL. The NUL and the slash after it each become an underscore, hence "Pad__" and "calmyr__".
  auto saved = save_user_preset(preset(std::string("Pad\0/../../x", 12), std::string("calmyr\0/..", 10)));
  ASSERT_TRUE(saved.ok()) << saved.error;
  EXPECT_EQ(saved.path, presets() / "calmyr__.." / "Pad__.._.._x.json");
  ASSERT_TRUE(save_user_preset(preset("Lead")).ok());
  // The .json name gets the pipe past a check of the extension, and a plain blocking open for
  // reading would wait until a writer opened the other end.
  ASSERT_TRUE(testing::make_fifo(presets() / "calmyr" / "Pipe.json"));
  EXPECT_EQ(testing::read_beside_fifo(presets() / "calmyr" / "Pipe.json", [&] { return names("calmyr"); }),
            std::vector<std::string>{"calmyr/Lead"});
}

}  // namespace
}  // namespace hm
