// Pellum rendered by hushmere-render offline from states naming generated instruments: a keys
// instrument and a six-string guitar.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/assets/audio_file.h"

#include "engine/dsp/sampled/demo_instrument.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "engine/dsp/sampled/sfz/sfz_import.h"
#include "tests/tools/hushmere-render/render_report.h"

namespace hm {
namespace {

// Renders sampled instruments offline and checks the reported values for the notes, strings and
// layers that played. The instruments are generated or imported into a scratch folder, and a JSON
// state file naming the instrument's folder is handed to the renderer with --state. That folder
// must therefore outlive the render, which holds because each test owns its ScratchDir. The
// writers return something false on success, hence the EXPECT_FALSE and ASSERT_FALSE around them.
std::string state_file(const testing::ScratchDir& dir, const std::string& name, sampled::DemoInstrument which) {
  const std::filesystem::path folder = dir.file(name);
  EXPECT_FALSE(sampled::write_demo_instrument(folder, which));
  sampled::PellumState state;
  state.instrument = folder.string();
  const std::string file = dir.file(name + ".json");
  std::ofstream(file) << *state.to_json();
  return file;
}

TEST(PellumRender, OfflineRenderPlaysTheKeysFromItsFirstBlock) {
  testing::ScratchDir dir("pellum-render-keys");
  const std::string state = state_file(dir, "keys", sampled::DemoInstrument::keys);
  // Status 144 is a note-on and 128 a note-off. Three note-ons are sent but two are counted below,
  // since key 24 is the keyswitch and selects an articulation instead of sounding.
  const Json j = testing::render_report("sampled", {"--state", state, "--offline", "--seconds", "1", "--midi",
                                                    "0,144,60,100", "--midi", "0.2,144,64,120", "--midi",
                                                    "0.4,128,60,0", "--midi", "0.5,144,24,100"});
  EXPECT_EQ(j["values"][0], 1.0);   // the instrument plays
  EXPECT_EQ(j["values"][2], 1.0);   // the keyswitch chose staccato
  EXPECT_EQ(j["values"][26], 1.0);  // velocity 120: the loud layer
  EXPECT_EQ(j["values"][28], 2.0);  // two notes played
  EXPECT_GT(j["values"][3].get<double>(), 0.05);
}

TEST(PellumRender, AGuitarPlaysAStringPerChannel) {
  testing::ScratchDir dir("pellum-render-guitar");
  const std::string state = state_file(dir, "guitar", sampled::DemoInstrument::guitar);
  // MIDI channel 3 plays string index 3 (G, open 55) at fret 2.
  const Json j = testing::render_report("sampled", {"--state", state, "--offline", "--seconds", "0.5", "--set",
                                                    "chan_strings=1", "--midi", "0,146,57,100"});
  EXPECT_EQ(j["values"][0], 1.0);
  EXPECT_EQ(j["values"][4], 2.0);       // fret of the newest note
  // The offset of one keeps an open string, which would read 1, apart from a string that is not
  // playing, which reads 0 as string index 2 does below.
  EXPECT_EQ(j["values"][8 + 3], 3.0);   // string index 3: fret + 1
  EXPECT_GT(j["values"][16 + 3].get<double>(), 0.0);
  EXPECT_EQ(j["values"][8 + 2], 0.0);
  EXPECT_GT(j["values"][3].get<double>(), 0.01);
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// An SFZ library imported in place and with its samples copied, each played offline.
TEST(PellumRender, ImportedSfzInstrumentsPlay) {
  testing::ScratchDir dir("pellum-render-sfz");
  const std::filesystem::path src = dir.file("src");
  AudioChannels tone(1, std::vector<float>(44100));
  // A step of 0.0627 radians at 44100 Hz is a sine of about 440 Hz, here at half of full scale.
  for (std::size_t i = 0; i < tone[0].size(); ++i) tone[0][i] = 0.5f * static_cast<float>(std::sin(0.0627 * i));
  ASSERT_FALSE(write_wav_file(src / "c4.wav", tone, 44100, 16));
  // The sample path is relative to the SFZ file, so both sit in src. The loop points lie inside
  // the 44100 frames written, and key 64, played below, falls within 48 to 72.
  std::ofstream(src / "Organ.sfz") << "<region> sample=c4.wav lokey=48 hikey=72 pitch_keycenter=60 "
                                      "loop_mode=loop_continuous loop_start=1000 loop_end=40000\n";
  // Both imports go into one library folder, so each gets its own id. The uncopied one still reads
  // its sample from src, which has to stay in place until the render is done.
  for (bool copy : {false, true}) {
    sfz::ImportOptions options;
    options.copy = copy;
    options.id = copy ? "organ-copied" : "organ";
    auto imported = sfz::import_sfz(src / "Organ.sfz", dir.file("library"), options);
    // The import yields either a result or an error text. The text is fetched only when the
    // assertion fails; on success std::get<std::string> would throw.
    ASSERT_TRUE(std::holds_alternative<sfz::ImportResult>(imported)) << std::get<std::string>(imported);
    sampled::PellumState state;
    state.instrument = std::get<sfz::ImportResult>(imported).folder.string();
    const std::string file = dir.file(*options.id + ".json");
    std::ofstream(file) << *state.to_json();
    const Json j = testing::render_report("sampled", {"--state", file, "--offline", "--seconds", "0.5", "--midi",
                                                      "0,144,64,100"});
    EXPECT_EQ(j["values"][0], 1.0) << copy;
    EXPECT_GT(j["values"][3].get<double>(), 0.1) << copy;
  }
}

}  // namespace
}  // namespace hm
