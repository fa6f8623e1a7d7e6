/*
 * Tests how load_instrument turns a Manifest and its audio files into a LoadedInstrument ready for
 * playback. The Loaded fixture writes short recordings, parses and normalizes a manifest and loads
 * it, and the tests look at positions, gains, dropped parts, articulation groups and refused
 * sample rates. LongZones works with hours of silence, to test the limits on the length of a file
 * and on the memory a load may take. Its recordings are made once and shared by its tests, as they
 * take long to make.
 */
#include "engine/dsp/sampled/loaded_instrument.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "engine/assets/audio_file.h"
#include "engine/assets/load_budget.h"
#include "support/long_audio.h"

namespace fs = std::filesystem;
using namespace hm;
using namespace hm::sampled;

namespace {

class Loaded : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("hm-loaded-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The assertion ends this helper alone, not the test that called it, so a failed write shows up
  // there as a missing sample too.
  void wav(const std::string& name, std::size_t frames, double rate, int channels = 1) {
    AudioChannels ch(static_cast<std::size_t>(channels), std::vector<float>(frames));
    for (auto& c : ch)
      for (std::size_t i = 0; i < frames; ++i) c[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    ASSERT_FALSE(write_wav_file(dir_ / name, ch, rate, 16));
  }
  // Writes through libsndfile directly, because the WAV helper cannot make the compressed files
  // needed here.
  void flac(const std::string& name, std::size_t frames, int rate, int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open((dir_ / name).c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f) << sf_strerror(nullptr);
    std::vector<float> data(frames * static_cast<std::size_t>(channels), 0.25f);
    sf_writef_float(f, data.data(), static_cast<sf_count_t>(frames));
    sf_close(f);
  }
  Manifest manifest(std::string_view json) {
    auto r = Manifest::from_json(json);
    if (auto* e = std::get_if<std::string>(&r)) ADD_FAILURE() << *e;
    Manifest m = std::get_if<Manifest>(&r) ? std::get<Manifest>(r) : Manifest{};
    // Parsing leaves zones and layers as written, so they are put in order here before loading.
    m.normalize_layers();
    return m;
  }
  LoadedInstrument load(const Manifest& m, double rate = 48000) {
    std::atomic<float> progress{0};
    LoadedInstrument out = load_instrument(7, dir_, m, rate, progress);
    // Progress must end at exactly 1, also when files are missing or refused, or a caller waiting
    // for it would never see the load finish.
    EXPECT_EQ(progress.load(), 1.0f);
    return out;
  }
  fs::path dir_;
};

}  // namespace

TEST_F(Loaded, PositionsAtThePlaybackRate) {
  wav("a44.wav", 88200, 44100);
  flac("b48.flac", 3000, 48000, 2);
  // Offsets, ends and loops are given in frames of the file. a44.wav has 88200 frames at 44100 Hz,
  // which is two seconds or 96000 frames at 48000 Hz, so its offset 44100 becomes 48000. b48.flac
  // is already at the playback rate and keeps its numbers.
  const LoadedInstrument inst = load(manifest(R"({"level_db": 60, "articulations": [
    {"id": "s", "kind": "sustain", "zones": [
      {"root": 60, "layers": [{"vel": [1, 127], "rr": [
        {"files": {"main": "a44.wav"}, "offset": 44100, "end": 80000, "tune_cents": 250},
        {"files": {"main": "b48.flac"}, "loop_frames": [1000, 1050], "root": 62, "gain_db": -30},
        {"files": {"main": "b48.flac"}, "loop_frames": [1000, 1064], "tune_cents": -30},
        {"files": {"main": "b48.flac"}, "loop_frames": [1000, 9000]},
        {"files": {"main": "b48.flac"}, "offset": 2999}]}]}]}]})"));
  ASSERT_EQ(inst.articulations.size(), 1u);
  const auto& rr = inst.articulations[0].zones.at(0).layers.at(0).samples;
  ASSERT_EQ(rr.size(), 4u);  // the last starts on its last frame
  const double r = 48000.0 / 44100.0;
  EXPECT_DOUBLE_EQ(rr[0].start, 48000.0);
  EXPECT_DOUBLE_EQ(rr[0].length, 80000 * r);
  EXPECT_EQ(rr[0].buffers[0]->frames(), 96000u);
  // There is no second output here, so its place holds no buffer.
  EXPECT_FALSE(rr[0].buffers[1]);
  // A recording tuned too high is played slower, hence the minus sign. The 250 cents are held to
  // 100.
  EXPECT_NEAR(rr[0].pitch_ratio, std::pow(2.0, -100.0 / 1200), 1e-12);
  // The level is held to 48 dB, and with a sample's own gain to +24 dB.
  EXPECT_NEAR(rr[0].gain, std::pow(10.0, 24.0 / 20), 1e-4);
  // A loop of 50 frames is too short and is ignored, while the one of 64 frames below is kept.
  EXPECT_FALSE(rr[1].looped);
  // The sample's own root 62 replaces the zone's 60, so note 60 plays it two semitones down.
  EXPECT_NEAR(rr[1].pitch_ratio, std::pow(2.0, -2.0 / 12), 1e-12);
  // The level is held to 48 dB before the sample's -30 dB is added, which gives 18. Adding first
  // would give 60 - 30 = 30, held to 24.
  EXPECT_NEAR(rr[1].gain, std::pow(10.0, 18.0 / 20), 1e-4);
  EXPECT_TRUE(rr[2].looped);
  EXPECT_DOUBLE_EQ(rr[2].loop_end, 1064);
  EXPECT_NEAR(rr[2].pitch_ratio, std::pow(2.0, 30.0 / 1200), 1e-12);
  EXPECT_TRUE(rr[3].looped);
  // The loop end 9000 lies beyond the 3000 frames, so it is drawn back to the last frame, 2999.
  EXPECT_DOUBLE_EQ(rr[3].loop_end, 2999);
  EXPECT_TRUE(rr[3].buffers[0]->stereo());
  EXPECT_EQ(rr[1].buffers[0], rr[2].buffers[0]);  // one file, one buffer
  // Three samples use b48.flac, but its shared buffer is counted once.
  EXPECT_EQ(inst.memory_bytes, rr[0].buffers[0]->bytes() + rr[1].buffers[0]->bytes());
  EXPECT_EQ(inst.key, 7u);
  EXPECT_EQ(inst.outputs_count, 1u);
}

TEST_F(Loaded, OutputsMissingFilesAndDroppedLayers) {
  wav("main.wav", 500, 48000);
  wav("room.wav", 600, 48000);
  wav("close.wav", 700, 48000);
  wav("sub/room2.wav", 300, 48000);  // named with a backslash
  // Covers three cases: a layer whose files are all missing, a sample with just one of its outputs
  // left, and an articulation that ends up with nothing.
  const LoadedInstrument inst = load(manifest(R"({"outputs": ["main", "room", "close"], "articulations": [
    {"id": "s", "kind": "sustain", "zones": [
      {"root": 60, "layers": [
        {"vel": [1, 40], "rr": [{"files": {"main": "gone.wav"}}, {"files": {"main": "gone.wav"}}]},
        {"vel": [41, 127], "rr": [
          {"files": {"main": "main.wav", "room": "room.wav", "close": "close.wav"}},
          {"files": {"main": "gone.wav", "room": "sub\\room2.wav"}}]}]}]},
    {"id": "empty", "kind": "sustain", "keyswitch": 30, "zones": [
      {"root": 61, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "gone.wav"}}]}]}]}]})"));
  // Three outputs are listed, and the first two are loaded.
  EXPECT_EQ(inst.outputs_count, 2u);
  const auto& zones = inst.articulations[0].zones;
  ASSERT_EQ(zones.size(), 1u);
  ASSERT_EQ(zones[0].layers.size(), 1u);
  // Indexes go to the layers that were built, so this one is 0 although it was second in the
  // manifest.
  EXPECT_EQ(zones[0].layers[0].index, 0);
  EXPECT_EQ(zones[0].layers[0].vel_low, 41);
  const auto& rr = zones[0].layers[0].samples;
  ASSERT_EQ(rr.size(), 2u);
  EXPECT_DOUBLE_EQ(rr[0].length, 600);  // the longer of main and room; close is never read
  // A sample without its main file is kept as long as another output has one, so code that plays
  // it must expect an empty buffer here.
  EXPECT_FALSE(rr[1].buffers[0]);
  ASSERT_TRUE(rr[1].buffers[1]);
  EXPECT_EQ(rr[1].buffers[1]->frames(), 300u);
  // The articulation keeps its place in the list, so the indexes of others do not shift. With no
  // zones it is not a main one, and its key 30 selects nothing, which the map marks with 0xFFFF.
  EXPECT_TRUE(inst.articulations[1].zones.empty());
  EXPECT_EQ(inst.main_articulations, std::vector<std::size_t>{0});
  EXPECT_EQ(inst.keyswitch_map[30], 0xFFFF);
}

TEST_F(Loaded, GroupsKeyswitchesAndStrings) {
  wav("x.wav", 200, 48000);
  std::string strings;
  // Nine strings, one more than the eight that are kept, open at 40 to 48.
  for (int i = 0; i < 9; ++i) strings += std::string(i ? "," : "") + "[\"s\", " + std::to_string(40 + i) + "]";
  const std::string zone = R"([{"root": 60, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "x.wav"}}]}]}])";
  Manifest m = manifest(R"({"profile": "fretted", "fretted": {"strings": [)" + strings + R"(], "frets": 19},
    "articulations": [
      {"id": "a", "name": "Sustain", "kind": "sustain", "keyswitch": 24, "zones": )" + zone + R"(},
      {"id": "b", "kind": "oneshot", "keyswitch": 140, "zones": )" + zone + R"(},
      {"id": "c", "kind": "sustain", "keyswitch": 24, "via": "pull", "zones": )" + zone + R"(},
      {"id": "rel", "kind": "release", "keyswitch": 50, "for": "pizz", "zones": )" + zone + R"(},
      {"id": "leg", "kind": "legato", "for": "b", "via": "hammer", "zones": )" + zone + R"(},
      {"id": "n", "kind": "noise", "on": "shift", "zones": )" + zone + R"(},
      {"id": "odd", "kind": "whistle", "zones": []}]})");
  const LoadedInstrument inst = load(m);
  // Sustains and oneshots that have zones are the main ones. odd is taken as a sustain further
  // down but has no zones, so it is not among them.
  EXPECT_EQ(inst.main_articulations, (std::vector<std::size_t>{0, 1, 2}));
  // a and c both ask for key 24, and the later one gets it.
  EXPECT_EQ(inst.keyswitch_map[24], 2);
  // The keyswitch 140 lies above the 128 MIDI notes and wraps to 140 - 128 = 12.
  EXPECT_EQ(inst.keyswitch_map[12], 1);
  // Key 50 belongs to a release, which cannot be selected by a key.
  EXPECT_EQ(inst.keyswitch_map[50], 0xFFFF);
  // pizz names no articulation, so the release is not tied to one and serves the others, even odd,
  // which has no zones.
  EXPECT_EQ(inst.release_for[0], std::vector<std::size_t>{3});
  EXPECT_EQ(inst.release_for[6], std::vector<std::size_t>{3});
  // leg names b, which exists, so b alone of the two checked here gets it.
  EXPECT_EQ(inst.legato_for[1], std::vector<std::size_t>{4});
  EXPECT_TRUE(inst.legato_for[0].empty());
  EXPECT_EQ(inst.noise_for[2], std::vector<std::size_t>{5});
  EXPECT_EQ(inst.articulations[4].via, kHammer);
  EXPECT_EQ(inst.articulations[2].via, kPull);
  EXPECT_EQ(inst.articulations[5].on, kOnShift);
  EXPECT_EQ(inst.articulations[6].kind, kSustain);
  EXPECT_EQ(inst.articulations[1].name, "b");
  EXPECT_EQ(inst.string_count, 8u);
  EXPECT_EQ(inst.open_notes[7], 47);
  EXPECT_EQ(inst.frets, 19);
  // index within all layers built
  EXPECT_EQ(inst.articulations[2].zones[0].layers[0].index, 2);

  // Names and ids are both searched without regard to case: Sustain is the name of a, leg is an
  // id. Spaces are not trimmed.
  EXPECT_EQ(find_articulation(inst, "SUSTAIN"), 0u);
  EXPECT_EQ(find_articulation(inst, "LEG"), 4u);
  EXPECT_EQ(find_articulation(inst, " leg"), std::nullopt);
  // The strings are still in the manifest, but they count only with the fretted profile.
  m.profile = "generic";
  EXPECT_EQ(load(m).string_count, 0u);
}

// A file whose header states a rate that cannot be played (1 Hz: 2,000 frames would become 1.5 G
// at 768 kHz) is refused with the reason and loads nothing; the files beside it still load.
TEST_F(Loaded, FilesAtRatesThatCannotBePlayedAreRefused) {
  // Two files lie outside the range, one on each side, while ok.wav at 8000 Hz and the playback
  // rate of 768000 Hz sit exactly on its ends, which are allowed.
  wav("t.wav", 2000, 1);
  wav("fast.wav", 2000, 1000000);
  wav("ok.wav", 2000, 8000);
  const LoadedInstrument inst = load(manifest(R"({"articulations": [
    {"id": "s", "kind": "sustain", "zones": [
      {"root": 60, "layers": [{"vel": [1, 127], "rr": [
        {"files": {"main": "t.wav"}}, {"files": {"main": "fast.wav"}}, {"files": {"main": "ok.wav"}}]}]}]}]})"),
                                     768000);
  const auto& rr = inst.articulations.at(0).zones.at(0).layers.at(0).samples;
  ASSERT_EQ(rr.size(), 1u);
  EXPECT_EQ(rr[0].buffers[0]->frames(), 192000u);  // 8 kHz to 768 kHz
  std::vector<std::string> warnings = inst.warnings;
  // Sorted so that the test does not depend on the order in which the files were handled.
  std::sort(warnings.begin(), warnings.end());
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          (dir_ / "fast.wav").string() +
                              " has a sample rate of 1000000 Hz; 8000 to 768000 Hz can be played",
                          (dir_ / "t.wav").string() + " has a sample rate of 1 Hz; 8000 to 768000 Hz can be played"}));
  // Decoding by itself names the file without its folder; the warning of the whole load gives the
  // full path.
  EXPECT_EQ(std::get<std::string>(decode_instrument_file(dir_ / "t.wav", 768000)),
            "t.wav has a sample rate of 1 Hz; 8000 to 768000 Hz can be played");
}

namespace {

// Instruments of long recordings, as small FLAC files of silence made once for the suite.
class LongZones : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("hm-long-zones-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // Silence compresses to almost nothing, so hours of it take little disk space.
    made_ = hm::testing::make_silent_flac(dir_ / "hour.flac", 48000, "stereo", 3600) &&
            hm::testing::make_silent_flac(dir_ / "six-hours.flac", 8000, "mono", 6 * 3600);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  // A failed assertion in SetUp keeps the test body from running, so the tests never load
  // recordings that were not made.
  void SetUp() override { ASSERT_TRUE(made_) << "ffmpeg could not make the long fixtures"; }

  // One zone a file, each its own key.
  static Manifest zones_of(const std::vector<std::string>& files) {
    std::string json = R"({"articulations": [{"id": "s", "kind": "sustain", "zones": [)";
    for (std::size_t i = 0; i < files.size(); ++i)
      json += (i ? "," : "") + std::string(R"({"root": )") + std::to_string(60 + i) +
              R"(, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": ")" + files[i] + R"("}}]}]})";
    auto r = Manifest::from_json(json + "]}]}");
    Manifest m = std::get_if<Manifest>(&r) ? std::get<Manifest>(r) : Manifest{};
    m.normalize_layers();
    return m;
  }

  static inline fs::path dir_;
  // Stays false until both files exist.
  static inline bool made_ = false;
};

TEST_F(LongZones, AnHourLongZoneHoldsItsStoredFormOnly) {
  // Peak memory belongs to a process and never goes down, so the load runs in a child where
  // earlier tests cannot have raised it. The child answers with the reason for a failure as text,
  // and an empty text means success.
  const hm::testing::ChildRun run = hm::testing::run_in_child([&]() -> std::string {
    std::atomic<float> progress{0};
    const LoadedInstrument inst = load_instrument(7, dir_, zones_of({"hour.flac"}), 48000, progress);
    if (!inst.warnings.empty()) return inst.warnings.front();
    const auto& rr = inst.articulations.at(0).zones.at(0).layers.at(0).samples;
    if (rr.size() != 1 || rr[0].buffers[0]->frames() != 3600ull * 48000) return "not the hour";
    return "";
  });
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.text, "");
  if (hm::testing::kResidentSizeIsOurs) {
    // The hour is 3600 x 48000 = 172,800,000 frames of stereo. As 32-bit floats that is about 1.38
    // GB, above this bound, so the load cannot pass by keeping the decoded floats in memory.
    EXPECT_LT(run.max_rss, 1000ull * 1000 * 1000) << run.max_rss;
  }
}

TEST_F(LongZones, TooLongAndTooMuchAreRefused) {
  std::atomic<float> progress{0};
  // Six hours at 8 kHz, converted to 48 kHz, would be six hours of frames: the zone goes, with why.
  const LoadedInstrument inst = load_instrument(7, dir_, zones_of({"six-hours.flac"}), 48000, progress);
  EXPECT_TRUE(inst.articulations.at(0).zones.empty());
  EXPECT_EQ(inst.warnings, std::vector<std::string>{(dir_ / "six-hours.flac").string() +
                                                    " is longer than 172800000 frames at 48000 Hz, "
                                                    "the most that can be played"});
  // Two hours of stereo are more than a load may hold: the instrument is refused, not half loaded.
  fs::create_hard_link(dir_ / "hour.flac", dir_ / "again.flac");
  // A file that is too long costs its zone and leaves a warning, but going over the memory limit
  // ends the whole load with an exception.
  try {
    load_instrument(7, dir_, zones_of({"hour.flac", "again.flac"}), 48000, progress);
    ADD_FAILURE() << "the instrument loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the instrument's samples need 1.3 GB, more than the 1 GB a load may hold");
  }
  // What the failed load had reserved must be given back, or later loads would find less room.
  // inst is still alive here but holds no samples.
  EXPECT_EQ(hm::load_budget_in_use(), 0u);
}
}  // namespace
