// hushmere-render run as a user runs it: its JSON report, the WAV it writes and the state it
// saves, in plug-in mode and in direct device mode.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/registry/registry.h"
#include "engine/util/json_strict.h"
#include "support/run_program.h"

namespace hm {
namespace {

using Run = testing::ProgramRun;

// Runs the tool without a shell and collects its standard output.
Run render(std::vector<std::string> args) {
  args.insert(args.begin(), HUSHMERE_RENDER_PATH);
  return testing::run_capturing(std::move(args));
}

Json report(const Run& r) {
  auto j = read_json_strict(r.out);
  EXPECT_TRUE(j.ok()) << r.out;
  return j.value;
}

TEST(RenderTool, RendersThroughThePluginAndSavesItsState) {
  const auto dir = std::filesystem::temp_directory_path() / ("hm-render-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string wav = (dir / "out.wav").string(), state = (dir / "state.json").string();
  auto r = render({"--seconds", "0.25", "--block", "37", "--set", "depth_db=12", "--auto",
                   "mix@0.1=0.5", "--play", "--out", wav, "--save-state", state});
  ASSERT_EQ(r.status, 0);
  Json j = report(r);
  DeviceBox sothren = create_device("resonance");
  sothren->prepare(48000.0f, 1024);
  EXPECT_EQ(j["plugin"], "com.quorvane.resonance");
  EXPECT_EQ(j["frames"], 12000);
  EXPECT_EQ(j["latency"], sothren->latency());
  EXPECT_EQ(j["tail"], 2147483647u);
  EXPECT_LT(j["meters"]["peak_db"][0].get<double>(), 0.0);

  SF_INFO info{};
  SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  sf_close(f);
  EXPECT_EQ(info.frames, 12000);
  EXPECT_EQ(info.channels, 2);

  std::ifstream s(state);
  auto saved = read_json_strict(std::string(std::istreambuf_iterator<char>(s), {}));
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.value["params"]["depth_db"], 12.0);
  EXPECT_EQ(saved.value["params"]["mix"], 0.5);  // the automation point was applied
  std::filesystem::remove_all(dir);
}

TEST(RenderTool, RendersADeviceDirectlyWithNotes) {
  auto silent = render({"--device", "synth", "--seconds", "0.5"});
  auto played = render({"--device", "synth", "--seconds", "0.5", "--note", "0.05,60,100,0.2"});
  ASSERT_EQ(silent.status, 0);
  ASSERT_EQ(played.status, 0);
  Json a = report(silent), b = report(played);
  EXPECT_EQ(b["device"], "synth");
  EXPECT_EQ(b["values"].size(), 48u);
  EXPECT_LT(a["meters"]["peak_db"][0].get<double>(), -150.0);
  EXPECT_GT(b["meters"]["peak_db"][0].get<double>(), -60.0);
}

// Raw MIDI reaches the device at its second: Calmyr's readouts say whether a key is still held.
TEST(RenderTool, SendsRawMidiToADevice) {
  struct Case {
    std::vector<std::string> midi;
    double held;
  };
  const Case cases[] = {
      {{}, 1.0},
      {{"--midi", "0.1,176,123,0"}, 0.0},  // all notes off
      {{"--midi", "0.1,144,60,0"}, 0.0},   // a note-on of velocity 0 is a release
      {{"--midi", "0,176,64,127", "--midi", "0.2,128,60,0"}, 0.0},  // the pedal holds nothing
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--device", "calmyr", "--seconds", "0.3", "--note", "0,60,100,1"};
    args.insert(args.end(), c.midi.begin(), c.midi.end());
    auto run = render(args);
    ASSERT_EQ(run.status, 0) << run.err;
    Json j = report(run);
    EXPECT_EQ(j["latency"], 24);
    EXPECT_EQ(j["values"][8], c.held) << (c.midi.empty() ? "" : c.midi[1]);
    EXPECT_EQ(j["values"][6], 1.0);
  }
  for (const char* bad : {"0,256,1,1", "0,144,1", "-1,144,60,0", "0,144.5,60,1"})
    EXPECT_EQ(render({"--device", "calmyr", "--midi", bad}).status, 2) << bad;
}

TEST(RenderTool, DrivesTheTransportWithTempoAndSongPositionJumps) {
  // Halftime's readouts tell the beat grid it saw: windows of one beat at 120 bpm.
  const std::vector<std::string> base = {"--device", "halftime", "--seconds", "1", "--tempo", "120", "--play",
                                         "--set", "length_beats=1"};
  auto straight = render(base);
  auto args = base;
  args.insert(args.end(), {"--locate", "0.5=10.25"});
  auto jumped = render(args);
  ASSERT_EQ(straight.status, 0);
  ASSERT_EQ(jumped.status, 0);
  Json a = report(straight), b = report(jumped);
  EXPECT_EQ(a["values"][2], 1.0);  // the last frame sits in window 1
  EXPECT_EQ(b["values"][2], 5.0);  // 10.25 s + 0.5 s: beat 21.5, window 21, place 5 of 8
  EXPECT_NEAR(b["values"][0].get<double>(), 0.5, 1e-3);
  EXPECT_EQ(render({"--locate", "x=1"}).status, 2);
}

TEST(RenderTool, RefusesBadArguments) {
  EXPECT_EQ(render({"--bogus", "1"}).status, 2);
  EXPECT_EQ(render({"--note", "0,200,1,1"}).status, 2);
  EXPECT_EQ(render({"--seconds", "0.1", "--set", "no_such=1"}).status, 1);
  EXPECT_EQ(render({"--device", "no-such-device"}).status, 1);
}

}  // namespace
}  // namespace hm
