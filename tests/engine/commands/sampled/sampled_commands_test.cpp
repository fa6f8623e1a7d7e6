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

namespace hm::sampled {
namespace {

class Commands : public testing::DemoLibrary {
 protected:
  static void SetUpTestSuite() {
    DemoLibrary::SetUpTestSuite();
    std::filesystem::create_directories(library() / "matcher");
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

  const CommandResult loaded = run("sampled_load", R"({"instrument": "Matcher", "articulation": 3})");
  ASSERT_TRUE(loaded.is_value());
  EXPECT_EQ(loaded.json().dump(), R"({"id":"matcher","loaded":"Matcher"})");
  EXPECT_EQ(ctx_.state, PellumState({path_text(library() / "matcher"), "matcher", std::nullopt}).to_json());
  EXPECT_EQ(ctx_.params.size(), 12u);
  EXPECT_EQ(ctx_.params.at("release_ms"), 2000.0);
  EXPECT_EQ(ctx_.params.at("tone"), -0.5);
  EXPECT_EQ(ctx_.params.at("level_db"), 0.0);
  EXPECT_FALSE(ctx_.params.contains("reverb"));

  ctx_.params = {{"level_db", -3.0}};
  ASSERT_TRUE(run("sampled_load", R"({"instrument": "matcher", "keep_params": "true"})").is_value());
  EXPECT_EQ(ctx_.params.size(), 12u);
  ctx_.params = {{"level_db", -3.0}};
  ASSERT_TRUE(run("sampled_load", R"({"instrument": "matcher", "keep_params": true, "articulation": "Palm-Mute"})")
                  .is_value());
  EXPECT_EQ(ctx_.params.size(), 1u);
  EXPECT_EQ(PellumState::read_or_empty(ctx_.state).articulation, "palm_mute");
}

TEST_F(Commands, ArticulationMatching) {
  ASSERT_TRUE(run("sampled_load", R"({"instrument": "matcher"})").is_value());
  struct Case {
    const char* text;
    const char* chosen;  // empty: the error
  };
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
  for (std::optional<std::string> state : {std::optional<std::string>(), std::optional<std::string>(""),
                                           std::optional<std::string>("{")}) {
    ctx_.state = state;
    EXPECT_EQ(run("sampled_articulation", "{}").error_text(), "this Pellum has no instrument loaded");
  }
}

TEST_F(Commands, Listing) {
  const CommandResult r = run("sampled_instruments", R"({"query": "  GUITAR   demo ", "family": "Guitar"})");
  ASSERT_TRUE(r.is_value());
  ASSERT_EQ(r.json()["installed"].size(), 1u);
  const Json& g = r.json()["installed"][0];
  EXPECT_EQ(g["id"], "demo-guitar");
  EXPECT_EQ(g["range"], Json::array({"E2", "E6"}));
  EXPECT_EQ(g["strings"], Json::array({"E2", "A2", "D3", "G3", "B3", "E4"}));
  EXPECT_FALSE(g.contains("problems"));
  EXPECT_FALSE(g.contains("memory_mb"));
  EXPECT_EQ(run("sampled_instruments", R"({"family": "guitars"})").json()["installed"].size(), 0u);
  EXPECT_EQ(run("sampled_instruments", R"({"query": "guitar zither"})").json()["installed"].size(), 0u);

  LibraryEntry e;
  e.disk_bytes = 52429;
  EXPECT_EQ(instrument_listing(e, {}).dump().find("\"disk_mb\":0.1") != std::string::npos, true);
  e.disk_bytes = 52428;
  EXPECT_EQ(instrument_listing(e, {})["disk_mb"], 0.0);
  e.name = "Held";
  EXPECT_EQ(instrument_listing(e, {{"Held (loading)", 0, 0}, {"Held", 1572864, 1}})["memory_mb"], 1.5);

  // Loaded and held by a caller: the listing shows its memory.
  const InstrumentRequest request{guitar(), 48000};
  start_instrument_load(request, nullptr);
  const InstrumentJobStatus ready = wait_instrument_job(instrument_load_key(request), std::chrono::seconds(60));
  ASSERT_EQ(ready.state, InstrumentJobStatus::State::Ready);
  const Json again = run("sampled_instruments", R"({"query": "guitar"})").json()["installed"][0];
  EXPECT_EQ(again["memory_mb"],
            std::round(static_cast<double>(ready.instrument->memory_bytes) / 1048576.0 * 10.0) / 10.0);
}

}  // namespace
}  // namespace hm::sampled
