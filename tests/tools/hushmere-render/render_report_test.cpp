// What hushmere-render's report tells beyond the meters: each command's answer or error, the
// state text kept with --save-state, what did not load, and output samples that are not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/audio_file.h"
#include "engine/dsp/druvon/device/demo_kit.h"
#include "engine/dsp/sampled/demo_instrument.h"
#include "support/scoped_env.h"
#include "support/wav_io.h"
#include "tests/tools/hushmere-render/render_report.h"
#include "tests/tools/hushmere-render/voltarn_rigs.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// The libraries of a fresh user, in the test's own folder.
class RenderReport : public ::testing::Test {
 protected:
  RenderReport() : dir_("render-report") {
    env_.set("QUORVANE_KITS_DIR", dir_.file("kits"));
    env_.set("QUORVANE_INSTRUMENTS_DIR", dir_.file("instruments"));
    env_.set("QUORVANE_SNIBS_DIR", dir_.file("snibs"));
    // A pack server of no packs, so a kit that is not found is not fetched from anywhere.
    std::filesystem::create_directories(dir_.file("packs"));
    write("packs/index.json", "[]");
    env_.set("QUORVANE_PACKS_URL", "file://" + dir_.file("packs") + "/");
  }

  // A recording with three notes a half second apart, to cut.
  std::string phrase() {
    const std::string path = dir_.file("phrase.wav");
    AudioChannels ch(1, std::vector<float>(72000));
    for (std::size_t i = 0; i < ch[0].size(); ++i) {
      const std::size_t at = i % 24000;
      ch[0][i] = at < 12000 ? static_cast<float>(0.5 * std::sin(0.06 * static_cast<double>(i))) : 0.0f;
    }
    EXPECT_FALSE(write_wav_file(path, ch, 48000, 16));
    return path;
  }

  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_.file(name);
    std::ofstream(path) << text;
    return path;
  }

  // A short offline render of the device from the state text, with one note.
  testing::ProgramRun render_state(const std::string& device, const std::string& text) {
    return testing::run_guarded({HUSHMERE_RENDER_PATH, "--device", device, "--state", write("state.json", text),
                                 "--offline", "--note", "0,60,100,0.1", "--seconds", "0.2"});
  }

  testing::ScratchDir dir_;
  testing::ScopedEnv env_;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A cut made by a command is kept with --save-state and plays in a later render from it; the
// report lists the command's answer, in order with the others.
TEST_F(RenderReport, CommandAnswersAreListedAndTheirStateIsSaved) {
  const std::string saved = dir_.file("cut.json");
  const std::string cut = R"({"source": ")" + phrase() + R"(", "how": "transients"})";
  const Json first = testing::render_report("snib", {"--command", "snib", cut, "--command", "snib_slice",
                                                     R"({"slice": 1, "gain_db": -6})", "--save-state", saved,
                                                     "--seconds", "0.1"});
  ASSERT_EQ(first["commands"].size(), 2u);
  EXPECT_EQ(first["commands"][0]["name"], "snib");
  EXPECT_EQ(first["commands"][0]["answer"]["from"], "phrase");
  const auto cuts = first["commands"][0]["answer"]["cuts"].get<int>();
  EXPECT_GE(cuts, 2);
  EXPECT_EQ(first["commands"][1]["name"], "snib_slice");
  EXPECT_EQ(first["commands"][1]["answer"]["cuts"], cuts);
  EXPECT_EQ(first["warnings"].size(), 0u);

  std::string text;
  {
    std::ifstream in(saved);
    std::getline(in, text, '\0');
  }
  const JsonReadResult state = read_json_strict(text);
  ASSERT_TRUE(state.ok()) << text;
  EXPECT_EQ(state.value["slices"].size(), static_cast<std::size_t>(cuts));
  EXPECT_EQ(state.value["slices"][1]["gain_db"], -6.0);

  const Json later = testing::render_report("snib", {"--state", saved, "--offline", "--note", "0,36,100,0.3",
                                                     "--seconds", "0.4"});
  EXPECT_EQ(later["commands"].size(), 0u);
  EXPECT_GT(later["meters"]["peak_db"][0].get<double>(), -20.0);
}

// A command's own error is its entry's and changes nothing; the render still runs, and the run
// fails naming the command. Saving a state the device does not keep is refused before it.
TEST_F(RenderReport, AFailedCommandIsReportedAndFailsTheRun) {
  const std::string saved = dir_.file("state.json");
  const auto run = testing::run_guarded({HUSHMERE_RENDER_PATH, "--device", "snib", "--command", "snib_slice",
                                           R"({"slice": 7})", "--save-state", saved, "--seconds", "0.1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lines(run.err), std::vector<std::string>{"hushmere-render: snib_slice: no cut 7: this Snib has 0 (0 to 0)"});
  const JsonReadResult report = read_json_strict(run.out);
  ASSERT_TRUE(report.ok()) << run.out;
  EXPECT_EQ(report.value["commands"][0]["error"], "no cut 7: this Snib has 0 (0 to 0)");
  EXPECT_FALSE(report.value["commands"][0].contains("answer"));
  EXPECT_EQ(report.value["frames"], 4800);
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_EQ(fs::file_size(saved), 0u);  // no state: the failed edit left none

  const auto eq = testing::run_guarded({HUSHMERE_RENDER_PATH, "--device", "eq", "--save-state", saved});
  EXPECT_EQ(eq.status, 1);
  EXPECT_EQ(eq.err, "hushmere-render: eq keeps no state\n");
  EXPECT_EQ(eq.out, "");
}

// Whatever a state names and does not get is a warning, in the report and on the error stream,
// and the render goes on without it; a state that reads, with all it names loaded, gives none.
TEST_F(RenderReport, WhatDidNotLoadIsWarned) {
  const fs::path kit = dir_.file("kits/demo");
  ASSERT_FALSE(write_demo_kit(kit));
  fs::path gone_sample;
  for (const auto& e : fs::recursive_directory_iterator(kit))
    if (e.is_regular_file() && e.path().filename() != "kit.json") gone_sample = e.path();
  ASSERT_FALSE(gone_sample.empty());
  fs::remove(gone_sample);

  const fs::path organ = dir_.file("instruments/organ");
  ASSERT_FALSE(sampled::write_demo_instrument(organ, sampled::DemoInstrument::keys));
  fs::path gone_file;
  for (const auto& e : fs::recursive_directory_iterator(organ))
    if (e.is_regular_file() && e.path().extension() != ".json") gone_file = e.path();
  ASSERT_FALSE(gone_file.empty());
  fs::remove(gone_file);

  std::filesystem::create_directories(dir_.file("kits/broken"));
  write("kits/broken/kit.json", R"({"name": "B" "pads": []})");

  voltarn::Rig short_cabinet = voltarn::Rig::from_voicing(voltarn::RigInstrument::guitar, "crunch");
  short_cabinet.cab_db.resize(3);

  struct Case {
    std::string device, state;
    std::string warning;  // what the first warning holds; none expected when empty
    std::string second = "";  // and the second, if any
  };
  const Case cases[] = {
      // The missing kit is asked of the pack server too.
      {"druvon", R"({"kit_id": "nope"})", "no kit 'nope' in " + dir_.file("kits") + "; playing nothing",
       "the pack 'nope' did not install: no pack 'nope' in the index"},
      {"druvon", "{not json", "the state text is not a Druvon state"},
      // A kit whose kit.json does not read is found, and says why.
      {"druvon", R"({"kit_id": "broken"})",
       dir_.file("kits/broken/kit.json") + " is not a valid kit: expected `,` or `}` at line 1 column 14"},
      {"snib", "garbage", "the state text is not a Snib state (expected value at line 1 column 1); playing no recording"},
      {"harlune", "{\"set\": 1 2}", "the state text is not a Harlune state (expected `,` or `}` at line 1 column 11)"},
      {"druvon", R"({"kit": ")" + kit.string() + R"("})", gone_sample.filename().string()},
      {"sampled", R"({"id": "nope"})", "no instrument 'nope' in " + dir_.file("instruments") + "; playing nothing"},
      {"sampled", R"({"instrument": 5})", "the state text is not a Pellum state ("},
      {"sampled", R"({"instrument": ")" + organ.string() + R"("})", gone_file.string() + ": "},
      {"snib", R"({"source": ")" + dir_.file("missing.wav") + R"("})", "the recording " + dir_.file("missing.wav") + " did not load: "},
      {"snib", "[1, 2", "the state text is not a Snib state ("},
      {"voltarn", "{not json", "the state text is not a Voltarn rig ("},
      {"voltarn", short_cabinet.to_json(),
       "the state text is not a Voltarn rig (its cabinet has 3 points, not 60); playing the crunch guitar rig"},
      // A model rate below the import range does not build.
      {"voltarn", testing::capture_rig(1000), "the rig's capture did not load; playing the rig without it"},
      {"orvo", "[1]", "the state text is not an Orvo state ("},
      {"calmyr", R"({"preset": 3})",
       "the state text is not a Calmyr state; the sound plays from its values and names no preset"},
      {"harlune", "{oops", "the state text is not a Harlune state ("},
      {"voltarn", voltarn::Rig::from_voicing(voltarn::RigInstrument::bass, "clean").to_json(), ""},
      {"voltarn", testing::capture_rig(48000), ""},
      {"orvo", R"({"preset": "Init", "user": [null]})", ""},
      {"calmyr", R"({"preset": "Init"})", ""},
      {"harlune", R"({"set": "deep-house", "tonic": "A"})", ""},
      {"snib", R"({"slices": []})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device + " " + c.state);
    const testing::ProgramRun run = render_state(c.device, c.state);
    ASSERT_EQ(run.status, 0) << run.err;
    const JsonReadResult report = read_json_strict(run.out);
    ASSERT_TRUE(report.ok()) << run.out;
    const Json& warnings = report.value["warnings"];
    ASSERT_EQ(warnings.size(), c.warning.empty() ? 0u : c.second.empty() ? 1u : 2u) << warnings.dump();
    std::vector<std::string> err_lines;
    for (const Json& w : warnings) err_lines.push_back("hushmere-render: " + w.get<std::string>());
    EXPECT_EQ(lines(run.err), err_lines);
    if (c.warning.empty()) continue;
    EXPECT_NE(warnings[0].get<std::string>().find(c.warning), std::string::npos) << warnings.dump();
    if (!c.second.empty()) {
      EXPECT_NE(warnings[1].get<std::string>().find(c.second), std::string::npos) << warnings.dump();
    }
  }
}

// Samples that are not finite are counted, warned and never metered as silence. A finite value
// beyond a row's range reaches the device as given, which makes them here.
TEST_F(RenderReport, NonFiniteOutputIsCountedAndNotMeteredAsSilence) {
  const std::string out = dir_.file("out.wav");
  const auto run = testing::run_guarded({HUSHMERE_RENDER_PATH, "--device", "saturator", "--set", "output_db=1e30",
                                           "--seconds", "0.1", "--out", out});
  ASSERT_EQ(run.status, 0) << run.err;
  const JsonReadResult report = read_json_strict(run.out);
  ASSERT_TRUE(report.ok()) << run.out;
  const testing::Wav wav = testing::read_wav(out);
  std::size_t non_finite = 0;
  for (const auto* ch : {&wav.left, &wav.right})
    for (float v : *ch) non_finite += !std::isfinite(v);
  ASSERT_GT(non_finite, 0u);
  EXPECT_EQ(report.value["non_finite_samples"], non_finite);
  EXPECT_TRUE(report.value["meters"]["peak_db"][0].is_null());
  EXPECT_TRUE(report.value["meters"]["rms_db"][1].is_null());
  const std::string warning = std::to_string(non_finite) + " output samples are not finite (NaN or infinite)";
  EXPECT_EQ(report.value["warnings"], Json::array({warning}));
  EXPECT_EQ(lines(run.err), std::vector<std::string>{"hushmere-render: " + warning});

  const Json clean = testing::render_report("saturator", {"--seconds", "0.1"});
  EXPECT_EQ(clean["non_finite_samples"], 0);
  EXPECT_TRUE(clean["meters"]["peak_db"][0].is_number());
  EXPECT_EQ(clean["warnings"].size(), 0u);
}

}  // namespace
}  // namespace hm
