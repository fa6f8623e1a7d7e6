// The sampled player's commands on a generated library: which names the family claims, loading
// with and without the instrument's parameters, choosing articulations, and the listing.
#include "engine/commands/sampled.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/dispatch/dispatcher.h"
#include "engine/dsp/sampled/demo_library.h"
#include "engine/dsp/sampled/instrument_jobs.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "engine/dsp/sampled/rows.h"
#include "engine/util/unicode_text.h"
#include "support/scoped_env.h"
#include "support/sfz_overlaps.h"

namespace hm::sampled {
namespace {

// The library is built once for the suite and shared by its tests, so a test that adds a folder to
// it has to take it away again. The context is reset for each test.
class Commands : public testing::DemoLibrary {
 protected:
  static void SetUpTestSuite() {
    // The base set-up has to come first, since the extra instrument is written inside the library
    // it makes.
    DemoLibrary::SetUpTestSuite();
    std::filesystem::create_directories(library() / "matcher");
    // An instrument made for edge cases: a release beyond the player's range, a parameter the
    // player does not have, two ids that share a beginning, and a legato articulation that cannot
    // be chosen. The temporary stream closes at the end of the statement, so the file is complete
    // before any test reads it.
    std::ofstream(library() / "matcher" / "instrument.json") << R"({"id": "matcher", "name": "Matcher",
      "play": {"release_ms": 5000, "reverb": 1, "tone": -0.5},
      "articulations": [
        {"id": "sustain", "kind": "sustain", "zones": []},
        {"id": "sustain_soft", "kind": "sustain", "zones": []},
        {"id": "palm_mute", "name": "Muted", "kind": "oneshot", "zones": []},
        {"id": "legato", "kind": "legato", "zones": []}]})";
  }
  void SetUp() override {
    DemoLibrary::SetUp();
    ctx_.device = "sampled";
    // Not valid JSON, so a load that succeeds shows that it replaces the old state without needing
    // to parse it.
    ctx_.state = "old";
    ctx_.params = {{"level_db", -3.0}};
  }
  CommandResult run(const char* name, const char* args) { return run_sampled_command(name, Json::parse(args), ctx_); }
  CommandContext ctx_;
};

TEST_F(Commands, WhichNamesTheFamilyClaims) {
  EXPECT_TRUE(run("sampled_describe", "{}").is_not_handled());
  EXPECT_TRUE(run_command("sampled_describe", Json::object(), ctx_).is_not_handled());  // nor any family
  ctx_.device = "druvon";
  EXPECT_TRUE(run("sampled_load", R"({"instrument": "demo-keys"})").is_not_handled());
  EXPECT_TRUE(run("sampled_articulation", R"({"articulation": "x"})").is_not_handled());
  // Listing belongs to no device, so it answers here while the context is set to another one. The
  // three are the two demo instruments and the matcher written above.
  const CommandResult listed = run("sampled_instruments", "{}");
  ASSERT_TRUE(listed.is_value());
  EXPECT_EQ(listed.json()["installed"].size(), 3u);
  EXPECT_EQ(listed.json()["folder"], path_text(library()));
}

TEST_F(Commands, LoadWritesTheStateAndTheInstrumentsParameters) {
  const CommandContext before = ctx_;
  EXPECT_EQ(run("sampled_load", R"({"instrument": 5})").error_text(), "missing 'instrument'");
  EXPECT_EQ(run("sampled_load", R"({"instrument": "zither"})").error_text(),
            "no instrument 'zither' in " + path_text(library()));
  EXPECT_EQ(run("sampled_load", R"({"instrument": "matcher", "articulation": "sus"})").error_text(),
            "Matcher has no articulation 'sus'. Articulations: sustain, sustain_soft, palm_mute");
  EXPECT_EQ(ctx_, before);  // no failure changes the context

  // An articulation that is not text is ignored rather than refused, so the state is written with
  // none chosen.
  const CommandResult loaded = run("sampled_load", R"({"instrument": "Matcher", "articulation": 3})");
  ASSERT_TRUE(loaded.is_value());
  EXPECT_EQ(loaded.json().dump(), R"({"id":"matcher","loaded":"Matcher"})");
  EXPECT_EQ(ctx_.state, PellumState({path_text(library() / "matcher"), "matcher", std::nullopt}).to_json());
  // The load fills in all twelve of the player's rows. The release of 5000 is held to 2000, the
  // level that the instrument does not mention returns to 0, and the unknown reverb is dropped.
  EXPECT_EQ(ctx_.params.size(), 12u);
  EXPECT_EQ(ctx_.params.at("release_ms"), 2000.0);
  EXPECT_EQ(ctx_.params.at("tone"), -0.5);
  EXPECT_EQ(ctx_.params.at("level_db"), 0.0);
  EXPECT_FALSE(ctx_.params.contains("reverb"));

  ctx_.params = {{"level_db", -3.0}};
  // The text "true" is not the boolean, so the parameters are still replaced. The real boolean
  // below leaves the single one that was there.
  ASSERT_TRUE(run("sampled_load", R"({"instrument": "matcher", "keep_params": "true"})").is_value());
  EXPECT_EQ(ctx_.params.size(), 12u);
  ctx_.params = {{"level_db", -3.0}};
  ASSERT_TRUE(run("sampled_load", R"({"instrument": "matcher", "keep_params": true, "articulation": "Palm-Mute"})")
                  .is_value());
  EXPECT_EQ(ctx_.params.size(), 1u);
  EXPECT_EQ(PellumState::read_or_empty(ctx_.state).articulation, "palm_mute");
}

// Every error that repeats a user's text repeats at most 80 characters of it and "…".
TEST_F(Commands, ErrorsCutTheUsersTextTheyRepeat) {
  const std::string x(5000, 'x');
  const std::string cut = "x\u2026";  // and never 81 x in a row: at most 80 characters of the text
  // Two hundred characters are more than an error may repeat but still short enough for a folder
  // name, so this folder can really be created and found empty.
  const std::filesystem::path empty_folder = library() / std::string(200, 'x');
  std::filesystem::create_directories(empty_folder);
  const std::pair<const char*, Json> cases[] = {
      {"sampled_load", {{"instrument", x}}},
      {"sampled_load", {{"instrument", "matcher"}, {"articulation", x}}},
      {"sampled_import_sfz", {{"path", empty_folder.string()}}},
      {"sampled_import_sfz", {{"path", "/" + x + ".sfz"}}},
  };
  for (const auto& [name, args] : cases) {
    const CommandResult r = run_sampled_command(name, args, ctx_);
    ASSERT_TRUE(r.is_error()) << name << " " << args.dump().substr(0, 60);
    // Looks for an x directly before the ellipsis, which shows that the cut fell inside the user's
    // text. The check after it shows that no more than 80 characters got through.
    EXPECT_NE(r.error_text().find(cut), std::string::npos) << name << ": " << r.error_text().substr(0, 200);
    EXPECT_EQ(r.error_text().find(std::string(81, 'x')), std::string::npos) << name;
  }
  std::filesystem::remove_all(empty_folder);
}

TEST_F(Commands, ArticulationMatching) {
  ASSERT_TRUE(run("sampled_load", R"({"instrument": "matcher"})").is_value());
  struct Case {
    const char* text;
    const char* chosen;  // empty: the error
  };
  // "Sustain" equals one id and wins although it also begins another; "soft" is part of just one.
  // "sus" is part of two and is refused instead of guessed. "muted" matches by display name, and
  // legato is not offered at all.
  const Case cases[] = {{"Sustain", "sustain"}, {"soft", "sustain_soft"}, {"Palm-Mute", "palm_mute"},
                        {"muted", "palm_mute"}, {"sus", ""},             {"legato", ""},
                        {"", "sustain"}};  // an empty name has no letters or digits either
  for (const Case& c : cases) {
    const std::string args = Json{{"articulation", c.text}}.dump();
    const CommandResult r = run_sampled_command("sampled_articulation", Json::parse(args), ctx_);
    if (*c.chosen) {
      ASSERT_TRUE(r.is_value()) << c.text;
      EXPECT_EQ(r.json()["articulation"], c.chosen);
      EXPECT_EQ(PellumState::read_or_empty(ctx_.state).articulation, c.chosen);
      // Choosing an articulation must keep the loaded instrument in the state, since both live in
      // the same text.
      EXPECT_EQ(PellumState::read_or_empty(ctx_.state).id, "matcher");
    } else {
      ASSERT_TRUE(r.is_error()) << c.text << " " << (r.is_value() ? r.json().dump() : "");
      EXPECT_EQ(r.error_text(), std::string("Matcher has no articulation '") + c.text +
                                    "'. Articulations: sustain, sustain_soft, palm_mute");
    }
  }
  // A second load without an articulation drops the chosen one.
  ASSERT_TRUE(run("sampled_load", R"({"instrument": "matcher"})").is_value());
  EXPECT_EQ(PellumState::read_or_empty(ctx_.state).articulation, std::nullopt);
  // No state, an empty one and a broken one are all taken as no instrument loaded, not as separate
  // errors.
  for (std::optional<std::string> state : {std::optional<std::string>(), std::optional<std::string>(""),
                                           std::optional<std::string>("{")}) {
    ctx_.state = state;
    EXPECT_EQ(run("sampled_articulation", "{}").error_text(), "this Pellum has no instrument loaded");
  }
}

TEST_F(Commands, Listing) {
  // Each word of the query has to be found, in any order, case or spacing, so "guitar zither"
  // below finds nothing. The family has to match as a whole apart from case, so "guitars" finds
  // nothing either.
  const CommandResult r = run("sampled_instruments", R"({"query": "  GUITAR   demo ", "family": "Guitar"})");
  ASSERT_TRUE(r.is_value());
  ASSERT_EQ(r.json()["installed"].size(), 1u);
  const Json& g = r.json()["installed"][0];
  EXPECT_EQ(g["id"], "demo-guitar");
  EXPECT_EQ(g["range"], Json::array({"E2", "E6"}));
  EXPECT_EQ(g["strings"], Json::array({"E2", "A2", "D3", "G3", "B3", "E4"}));
  EXPECT_FALSE(g.contains("problems"));
  // The memory figure is left out, not shown as zero, while the instrument is not loaded.
  EXPECT_FALSE(g.contains("memory_mb"));
  EXPECT_EQ(run("sampled_instruments", R"({"family": "guitars"})").json()["installed"].size(), 0u);
  EXPECT_EQ(run("sampled_instruments", R"({"query": "guitar zither"})").json()["installed"].size(), 0u);

  LibraryEntry e;
  // The two sides of the rounding to one decimal. Half a tenth of a megabyte is 0.05 * 1048576 =
  // 52428.8 bytes, so 52429 rounds up to 0.1 and 52428 down to 0.0.
  e.disk_bytes = 52429;
  EXPECT_EQ(instrument_listing(e, {}).dump().find("\"disk_mb\":0.1") != std::string::npos, true);
  e.disk_bytes = 52428;
  EXPECT_EQ(instrument_listing(e, {})["disk_mb"], 0.0);
  e.name = "Held";
  // The entry still loading has a different name and must not be picked. The other gives 1572864 /
  // 1048576 = 1.5.
  EXPECT_EQ(instrument_listing(e, {{"Held (loading)", 0, 0}, {"Held", 1572864, 1}})["memory_mb"], 1.5);

  // Loaded and held by a caller: the listing shows its memory.
  const InstrumentRequest request{guitar(), 48000};
  start_instrument_load(request, nullptr);
  // Loading runs as a job, so the test waits on the same request's key before it lists. Without
  // the wait, the listing could be taken before there is any memory to show.
  const InstrumentJobStatus ready = wait_instrument_job(instrument_load_key(request), std::chrono::seconds(60));
  ASSERT_EQ(ready.state, InstrumentJobStatus::State::Ready);
  const Json again = run("sampled_instruments", R"({"query": "guitar"})").json()["installed"][0];
  EXPECT_EQ(again["memory_mb"],
            std::round(static_cast<double>(ready.instrument->memory_bytes) / 1048576.0 * 10.0) / 10.0);
}

}  // namespace
}  // namespace hm::sampled

namespace hm::sampled {
namespace {

namespace fs = std::filesystem;

// sampled_import_sfz into a library of each test's own, from SFZ files the test writes.
class ImportCommand : public ::testing::Test {
 protected:
  // Points the instrument library into the test's own folder, so imports never touch a library
  // installed on the machine.
  void SetUp() override { env_.set("QUORVANE_INSTRUMENTS_DIR", (folder_.root() / "library").string()); }
  // Also puts a short tone.wav beside the SFZ unless one is there, so the default region has a
  // sample to play. A test that wants a missing sample names another file in its text.
  fs::path sfz(const std::string& relative, const std::string& text = "<region> sample=tone.wav key=60\n") {
    const fs::path file = folder_.text(relative, text);
    if (!fs::exists(file.parent_path() / "tone.wav")) folder_.wav(fs::relative(file.parent_path() / "tone.wav", folder_.root()).string(), 48000, 0.05);
    return file;
  }
  CommandResult run(const Json& args) {
    CommandContext ctx;
    ctx.device = "druvon";  // any device
    // An import writes to the library and not to the device, so each call is also checked to leave
    // the context as it was, whichever device it names.
    const CommandContext before = ctx;
    CommandResult r = run_sampled_command("sampled_import_sfz", args, ctx);
    EXPECT_EQ(ctx, before);
    return r;
  }
  static std::vector<std::string> ids(const CommandResult& r) {
    std::vector<std::string> out;
    for (const Json& j : r.json()["imported"]) out.push_back(j["id"]);
    return out;
  }
  hm::testing::KitFolder folder_;
  hm::testing::ScopedEnv env_;
};

// An id the file system cannot take is echoed cut, like any text of the user's.
TEST_F(ImportCommand, AnIdTooLongForAFolderIsEchoedCut) {
  // Three hundred characters are over the 255 that common file systems allow in one name. The
  // refusal comes from the system, whose own wording ends the message.
  const CommandResult r = run({{"path", sfz("lib/A.sfz").string()}, {"id", std::string(300, 'a')}});
  ASSERT_TRUE(r.is_error());
  EXPECT_EQ(r.error_text(), "cannot make " + (folder_.root() / "library").string() + "/" + std::string(80, 'a') +
                                "\u2026: File name too long");
}

TEST_F(ImportCommand, FindsFilesThreeLevelsDownInPathOrder) {
  sfz("lib/B.sfz");
  sfz("lib/a.sfz");
  sfz("lib/x/Piano.SFZ");
  sfz("lib/x/y/z/Organ.Sfz");  // three levels below
  sfz("lib/x/y/z/w/Deep.sfz");  // four: not entered
  sfz("lib/kit.sfz/Inner.sfz");  // a folder named like a file is searched
  sfz("lib/.sfz");
  const auto found = find_sfz_files(folder_.root() / "lib");
  std::vector<std::string> names;
  for (const fs::path& p : found) names.push_back(fs::relative(p, folder_.root() / "lib").string());
  // Sorted by character code, so the capital B comes before the small a. The extension matches in
  // any case, and a file called just ".sfz" is left out.
  EXPECT_EQ(names, (std::vector<std::string>{"B.sfz", "a.sfz", "kit.sfz/Inner.sfz", "x/Piano.SFZ", "x/y/z/Organ.Sfz"}));
  // This file lies four folders below the one searched, one too deep, so the import finds nothing
  // and fails.
  sfz("deep/1/2/3/4/5.sfz");
  EXPECT_EQ(run(Json{{"path", (folder_.root() / "deep").string()}}).error_text(),
            "no .sfz files in " + (folder_.root() / "deep").string());
  EXPECT_EQ(run(Json::object()).error_text(), "missing 'path'");
  EXPECT_EQ(run(Json{{"path", 3}}).error_text(), "missing 'path'");
}

// The text before a NUL names a folder of SFZ files, or one file: the whole text names neither.
TEST_F(ImportCommand, APathWithANulIsNoSfzFile) {
  sfz("grand/Soft.sfz");
  const std::string folder = (folder_.root() / "grand").string();
  // The lengths are passed explicitly because a string built from a literal alone would stop at
  // the NUL, and the test would then hand over a perfectly good path.
  for (const std::string& text : {folder + std::string("\0/x", 3), folder + std::string("/Soft.sfz\0.txt", 14)}) {
    EXPECT_EQ(run(Json{{"path", text}}).error_text(), text + " is not an SFZ file");
  }
  EXPECT_FALSE(fs::exists(folder_.root() / "library/soft"));
}

TEST_F(ImportCommand, FolderIdsAndNamesARelativePathAndTheAnswer) {
  sfz("grand/Soft.sfz");
  sfz("grand/Hard.sfz");
  const fs::path here = fs::current_path();
  // The working directory belongs to the whole process. It is put back straight after the call,
  // before any ASSERT can leave the test early.
  fs::current_path(folder_.root());
  const CommandResult r = run(Json{{"path", "grand"}, {"id", "grand"}, {"copy", "true"}});
  fs::current_path(here);
  ASSERT_TRUE(r.is_value()) << r.error_text();
  // For a folder, the given id is a prefix to each file's stem, since one id cannot serve several
  // instruments. The order is that of the paths, Hard before Soft.
  EXPECT_EQ(ids(r), (std::vector<std::string>{"grand-hard", "grand-soft"}));
  EXPECT_EQ(r.json()["imported"][0]["name"], "Hard");
  // The report holds the full path although the call was given a relative one, so it still makes
  // sense from another working directory.
  EXPECT_EQ(r.json()["imported"][0]["report"]["sfz"], (folder_.root() / "grand/Hard.sfz").string());
  EXPECT_FALSE(r.json()["imported"][0].contains("problems"));
  EXPECT_FALSE(fs::exists(folder_.root() / "library/grand-hard/samples"));  // "true" is not true
  EXPECT_EQ(r.json()["failed"], Json::array());
  EXPECT_EQ(r.json()["folder"], (folder_.root() / "library").string());
  const CommandResult named = run(Json{{"path", (folder_.root() / "grand").string()}, {"name", "Grand"}});
  EXPECT_EQ(named.json()["imported"][1]["name"], "Grand Soft");
  EXPECT_EQ(ids(named), (std::vector<std::string>{"hard", "soft"}));  // no id: the stems
  // A single file keeps the id it is given.
  const CommandResult one = run(Json{{"path", (folder_.root() / "grand/Soft.sfz").string()}, {"id", "grand"}, {"copy", true}});
  EXPECT_EQ(ids(one), std::vector<std::string>{"grand"});
  // With the real boolean, the sample is copied into the instrument's folder, numbered and stored
  // as FLAC.
  EXPECT_TRUE(fs::exists(folder_.root() / "library/grand/samples/0000-tone.flac"));
}

TEST_F(ImportCommand, ProblemsFailuresAndSharedIds) {
  // An instrument with 15 problems answers the first 12; one without problems has no key.
  Manifest m;
  m.name = "Missing";
  Articulation a;
  a.id = "s";
  a.kind = "sustain";
  // Keys 40 to 54, each with a missing file of its own, make the fifteen problems. The twelfth and
  // last to be listed is 40 + 11 = 51.
  for (std::uint8_t k = 40; k < 55; ++k) {
    Zone z;
    z.root = k;
    Sample sample;
    sample.files["main"] = "gone-" + std::to_string(k) + ".wav";
    z.layers.push_back(Layer{{1, 127}, {sample}});
    a.zones.push_back(z);
  }
  m.articulations.push_back(a);
  const Json listed = imported_listing(folder_.root(), m, OrderedJson::object(), {});
  ASSERT_EQ(listed["problems"].size(), 12u);
  EXPECT_EQ(listed["problems"][0], "missing sample gone-40.wav");
  EXPECT_EQ(listed["problems"][11], "missing sample gone-51.wav");
  EXPECT_FALSE(imported_listing(folder_.root(), Manifest{}, OrderedJson::object(), {}).contains("problems"));

  // Every file failing: their texts joined; one failing among others: listed.
  sfz("bad/One.sfz", "<group> x=1\n");
  sfz("bad/Two.sfz", "<region> sample=gone.wav\n");
  const CommandResult all = run(Json{{"path", (folder_.root() / "bad").string()}});
  EXPECT_EQ(all.error_text(),
            (folder_.root() / "bad/One.sfz").string() +
                " gave no playable instrument: it has no <region>s (an #include fragment?); " +
                (folder_.root() / "bad/Two.sfz").string() +
                " gave no playable instrument: none of its 1 regions could be used ({\"sample file not found\": 1})");
  // Adds one good file to the same folder. The call now succeeds, and the two earlier failures
  // move into the answer's failed list.
  sfz("bad/Three.sfz");
  const CommandResult some = run(Json{{"path", (folder_.root() / "bad").string()}});
  ASSERT_TRUE(some.is_value());
  EXPECT_EQ(some.json()["failed"].size(), 2u);
  EXPECT_EQ(some.json()["failed"][0]["sfz"], (folder_.root() / "bad/One.sfz").string());

  // Two stems giving one id; a folder of that id holding someone else's instrument.
  sfz("same/Piano.sfz");
  sfz("same/piano.sfz");
  folder_.text("library/organ/instrument.json", R"({"id": "organ", "name": "Recorded Organ", "articulations": []})");
  sfz("same/Organ.sfz");
  const CommandResult shared = run(Json{{"path", (folder_.root() / "same").string()}});
  ASSERT_TRUE(shared.is_value());
  // The new organ steps aside to organ-2 because the folder organ already holds an instrument that
  // did not come from this file. The manifest read below confirms that the older one was left
  // alone.
  EXPECT_EQ(ids(shared), (std::vector<std::string>{"organ-2", "piano", "piano-2"}));
  EXPECT_EQ(shared.json()["imported"][2]["report"]["notes"].back(),
            "another file of this import took the id piano: imported as piano-2");
  auto recorded = read_manifest(folder_.root() / "library/organ");
  ASSERT_TRUE(std::holds_alternative<Manifest>(recorded));
  EXPECT_EQ(std::get<Manifest>(recorded).name, "Recorded Organ");
}

// A folder holding one SFZ too dense to import: the others import, it is answered with its
// reason, and nothing of it is written.
TEST_F(ImportCommand, ADenseFileOfAFolderIsSkippedWithItsReason) {
  sfz("mixed/Piano.sfz");
  // The message checked below contains an exact count, so the generator has to produce the same
  // regions on every run.
  const fs::path dense = sfz("mixed/Dense.sfz", hm::testing::random_overlap_sfz(1000, 1000, "tone.wav"));
  // Copying is on so that the missing folder at the end means something: the dense file has to be
  // turned down before any of its samples are written.
  const CommandResult r = run(Json{{"path", (folder_.root() / "mixed").string()}, {"copy", true}});
  ASSERT_TRUE(r.is_value()) << r.error_text();
  EXPECT_EQ(ids(r), std::vector<std::string>{"piano"});
  EXPECT_EQ(r.json()["failed"],
            Json::array({Json{{"sfz", dense.string()},
                              {"error", echoed_text(dense.string()) + ": its regions overlap into 1825204 zone "
                                                                      "samples; at most 1000000 can be imported"}}}));
  EXPECT_FALSE(fs::exists(folder_.root() / "library/dense"));
}

}  // namespace
}  // namespace hm::sampled
