/*
 * Drives the snib device through saved state text, parameter maps and short blocks of notes, then
 * checks its voices, slice entries, meters and output samples. Helpers chain together: a list of
 * cuts becomes state text, and that text and a parameter map become a prepared device. Two
 * constant 0.5 recordings are written and cached once for the suite, so tests using them find
 * their source already loaded. Tests needing an uncached source write another file first and
 * either wait for the background loader or switch the device offline.
 */
#include "engine/dsp/snib/snib.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include "engine/assets/audio_file.h"
#include "engine/catalog/catalog.h"
#include "engine/dsp/snib/rows.h"
#include "engine/dsp/snib/snib_state.h"
#include "engine/dsp/tap/tap.h"
#include "engine/jobs/background_jobs.h"
#include "engine/dsp/device_harness.h"
#include "support/alloc_count.h"
#include "support/play_check.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using testing::note_off;
using testing::note_on;
using testing::control;

// Recordings of a constant value show the gain stages directly in the output.
class SnibDeviceTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. The directory has to exist before the recordings are
  // written, and the recordings before they are loaded into the cache.
  static void SetUpTestSuite() {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    dir_ = new fs::path(fs::temp_directory_path() / ("snib_dev_" + std::to_string(::getpid())));
    fs::create_directories(*dir_);
    dc_ = new std::string(write("dc.wav", 0.5f, 48000, 48000));
    dc44_ = new std::string(write("dc44.wav", 0.5f, 44100, 44100));
    // std::get throws if a load yielded anything but a sample, so a failed load stops the setup
    // here instead of surfacing later as odd levels. The references are held until the suite ends.
    held_ = new std::vector<SampleRef>{std::get<SampleRef>(load_cached_sample(*dc_)),
                                       std::get<SampleRef>(load_cached_sample(*dc44_))};
  }
  static void TearDownTestSuite() {
    delete held_;
    // Must come before dir_ is deleted, since it still reads the path through that pointer.
    fs::remove_all(*dir_);
    delete dir_;
    delete dc_;
    delete dc44_;
  }

  static std::string write(const std::string& name, float value, std::size_t frames, double rate) {
    const fs::path p = *dir_ / name;
    // One channel at 24 bits. The result tests true on failure. EXPECT rather than ASSERT because
    // ASSERT returns without a value, which a function returning a string cannot do; the path is
    // therefore returned even when the write failed.
    EXPECT_FALSE(write_wav_file(p, {std::vector<float>(frames, value)}, rate, 24));
    return p.string();
  }

  static std::string state(const std::string& source, std::vector<Slice> slices) {
    SnibState s;
    s.source = source;
    s.from = "Take";
    s.how = "notes";
    s.slices = std::move(slices);
    return write_snib_state(s);
  }

  // Every cut 0.1 s long, one after another.
  static std::vector<Slice> cuts(std::size_t n, std::optional<float> pitch = std::nullopt) {
    std::vector<Slice> out;
    // Positions are in seconds and do not stop at the recording's end: cuts(50) reaches 5.0 s
    // although dc.wav lasts one second. Fields after the pitch keep their defaults.
    for (std::size_t i = 0; i < n; ++i) out.push_back({0.1 * i, 0.1 * i + 0.1, pitch});
    return out;
  }

  // The device stays in its real-time mode, so a source that is not cached is still loading when
  // this returns. Tests wanting it at once call set_offline(true).
  static std::unique_ptr<SnibDevice> make(const std::string& text, const ParamMap& params = {}) {
    auto d = std::make_unique<SnibDevice>();
    d->prepare(48000, 1024);
    d->load_state(text);
    d->apply_params(params);
    return d;
  }

  // Full-level voices straight through: no velocity, attack, pan, compressor or level change.
  static ParamMap plain(ParamMap extra = {}) {
    ParamMap p{{"velocity", 0}, {"attack_ms", 0}, {"width", 0}, {"comp", 0}, {"level_db", 0}};
    // Assignment rather than insert, so a caller's value replaces the one above: level_db at -3
    // wins over 0.
    for (const auto& [k, v] : extra) p[k] = v;
    return p;
  }

  // Plain pointers, so that the suite's setup and teardown decide when these objects live and die,
  // not the order of static initialisation.
  static inline fs::path* dir_;
  static inline std::string* dc_;
  static inline std::string* dc44_;
  static inline std::vector<SampleRef>* held_;
};

TEST_F(SnibDeviceTest, SliceParameterSelectsTheNearestSlice) {
  // A half rounds up (3.5 gives 4) and negatives stop at 0. No state is loaded here, so 47 is
  // accepted without 48 slices being present.
  const std::pair<double, std::size_t> cases[] = {{3.4, 3}, {3.5, 4}, {-5, 0}, {47, 47}};
  for (auto [value, want] : cases) {
    SnibDevice d;
    d.apply_params({{"slice", value}});
    EXPECT_EQ(d.selected_slice(), want) << value;
  }
}

TEST_F(SnibDeviceTest, InnerDevicesGetTheirSettingsOnlyWhenTheirSourcesChange) {
  SnibDevice d;
  d.prepare(48000, 8192);
  // Settings are already there after prepare, before any apply_params call.
  const ParamMap& comp = d.inner_settings(1);
  EXPECT_NEAR(comp.at("threshold_db"), -14.4, 1e-9);
  EXPECT_NEAR(comp.at("ratio"), 4.1, 1e-9);
  EXPECT_NEAR(comp.at("makeup_db"), 2.1, 1e-9);

  d.apply_params({{"reverb_size", 0.4}, {"delay", 0.5}});
  EXPECT_EQ(d.inner_settings(3).at("algo"), 1);
  EXPECT_NEAR(d.inner_settings(2).at("mix"), 0.3, 1e-12);
  EXPECT_EQ(d.inner_settings(2).at("style"), 4);
  EXPECT_EQ(d.inner_settings(2).at("sync"), 0.75);
  // Counted after the first edit, so the checks below see just what the second edit and the second
  // prepare send.
  std::uint64_t before[4];
  for (std::size_t i = 0; i < 4; ++i) before[i] = d.inner_sends(i);

  d.apply_params({{"reverb_size", 0.6}, {"delay", 0.5}});
  // The delay amount is given again with the same value, which must not count as a change; the new
  // size reaches inner device 3 alone. Between 0.4 and 0.6 the size also switches that device's
  // algo from 1 to 2.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(d.inner_sends(i), before[i]) << i;
  EXPECT_EQ(d.inner_sends(3), before[3] + 1);
  EXPECT_EQ(d.inner_settings(3).at("algo"), 2);
  EXPECT_NEAR(d.inner_settings(3).at("size"), 0.66, 1e-12);
  EXPECT_NEAR(d.inner_settings(3).at("decay_s"), 3.2, 1e-12);

  // A new rate resends everything although no parameter moved. Device 3 ends at +2: one send for
  // its size, one for this.
  d.prepare(44100, 512);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(d.inner_sends(i), before[i] + 1) << i;
  EXPECT_EQ(d.inner_sends(3), before[3] + 2);
}

TEST_F(SnibDeviceTest, StateLoadsSlicesAndTheirRecording) {
  // Cached: positions in samples at once; 50 slices play as 48.
  auto d = make(state(*dc_, cuts(50)));
  EXPECT_TRUE(d->has_recording());
  EXPECT_EQ(d->slice_count(), 48u);
  EXPECT_EQ(d->meters()->value(6), 48.0f);
  // 0.3 s x 48000 = sample 14400.
  EXPECT_NEAR(d->slice_entry(3).start, 0.3 * 48000, 1e-6);
  EXPECT_FLOAT_EQ(d->slice_entry(0).gain, 1.0f);

  // The same source again keeps the recording.
  d->load_state(state(*dc_, cuts(2)));
  EXPECT_TRUE(d->has_recording());
  EXPECT_EQ(d->slice_count(), 2u);

  // Not cached: unresolved while the loader runs, resolved at the first block after it.
  const std::string fresh = write("fresh.wav", 0.25f, 24000, 24000);
  auto e = make(state(fresh, cuts(2)));
  EXPECT_FALSE(e->has_recording());
  // A loader quick enough to have cached the file before the slices are filled lets them
  // resolve at once, as a cached source does.
  if (const double early = e->slice_entry(1).start; std::abs(early - 0.1 * 24000) > 1e-6) {
    // An unresolved start is negative, so it cannot pass for a sample position: 0.1 s reads as -1
    // - 0.1 = -1.1.
    EXPECT_NEAR(early, -1.1, 1e-12);
  }
  // Meter 7 is nonzero while a load runs. The wait gives up after 4000 x 5 ms, about 20 s, and the
  // ASSERT then reports it.
  for (int i = 0; i < 4000 && e->meters()->value(7) != 0.0f; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(e->meters()->value(7), 0.0f);
  testing::run_block(*e, 64);
  EXPECT_TRUE(e->has_recording());
  // Positions count in the recording's own rate: sample 2400 of a 24 kHz file, though the device
  // runs at 48 kHz.
  EXPECT_NEAR(e->slice_entry(1).start, 0.1 * 24000, 1e-6);
  EXPECT_EQ(e->meters()->value(0), 1.0f);

  // Offline: loaded at once, by load_state or by the switch.
  auto f = std::make_unique<SnibDevice>();
  f->set_offline(true);
  f->load_state(state(write("off1.wav", 0.25f, 4800, 48000), cuts(1)));
  EXPECT_TRUE(f->has_recording());
  auto g = make(state(write("off2.wav", 0.25f, 4800, 48000), cuts(1)));
  g->set_offline(true);
  EXPECT_TRUE(g->has_recording());
  EXPECT_GT(testing::run_block(*g, 2000, {note_on(0, 36)}).peak(), 0.01f);

  // A FIFO named by a state is never opened; nothing else is there either.
  const std::string fifo = (*dir_ / "pipe.wav").string();
  // Opening a FIFO for reading normally blocks until a writer appears, so a loader that opened
  // this one would hang the test rather than fail it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto h = std::make_unique<SnibDevice>();
  h->set_offline(true);
  h->load_state(state(fifo, cuts(3)));
  EXPECT_FALSE(h->has_recording());
  // The slices survive a source that cannot be loaded.
  EXPECT_EQ(h->slice_count(), 3u);
  auto none = make(state((*dir_ / "missing.wav").string(), cuts(1)));
  none->set_offline(true);
  EXPECT_FALSE(none->has_recording());
  EXPECT_EQ(testing::run_block(*none, 256, {note_on(0, 36)}).peak(), 0.0f);
}

TEST_F(SnibDeviceTest, AStopDuringALongLoadEndsSoonAndEachDeviceKeepsWhatItHad) {
  auto playing = make(state(*dc_, cuts(1)), plain());
  ASSERT_TRUE(playing->has_recording());
  // Two minutes: far longer to decode than the moment before the stop below.
  const std::size_t frames = 120 * 48000;
  const std::string long_take = write("long.wav", 0.25f, frames, 48000);
  auto loading = make(state(long_take, cuts(1)), plain());
  // Shows that the load is still under way, without which the stop below would prove nothing.
  EXPECT_EQ(loading->meters()->value(7), 1.0f);

  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(drain_jobs(std::chrono::milliseconds(0)));  // as the entry's deinit stops it
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  EXPECT_FALSE(find_cached_sample(long_take)) << "the load ran to its end instead of stopping";
  EXPECT_EQ(loading->meters()->value(7), 0.0f);
  // A block is run before has_recording is asked, because a finished load is taken up at a block:
  // one that had slipped through would show here.
  EXPECT_EQ(testing::run_block(*loading, 512, {note_on(0, 36)}).peak(), 0.0f);
  EXPECT_FALSE(loading->has_recording());
  EXPECT_GT(testing::run_block(*playing, 512, {note_on(0, 36)}).peak(), 0.1f);

  // Nothing half-decoded was kept: the next load gets the whole recording.
  auto whole = load_cached_sample(long_take);
  ASSERT_TRUE(std::holds_alternative<SampleRef>(whole));
  EXPECT_EQ(std::get<SampleRef>(whole)->data.frames(), frames);
}

TEST_F(SnibDeviceTest, KeymapsPickSlicesAndPitches) {
  // Eight slices sit on keys 36 to 43, so 44 finds none and 35 lies below the first pad. From the
  // split at 60 upward, keys play the selected slice, still 0 here.
  auto d = make(state(*dc_, cuts(8)), {{"keymap", 0}, {"split", 60}});
  struct Case { std::uint8_t key; std::optional<std::size_t> slice; KeyTarget::Kind kind; };
  const Case cases[] = {{36, 0, KeyTarget::pad}, {43, 7, KeyTarget::pad}, {44, {}, KeyTarget::pad},
                        {35, {}, KeyTarget::pad}, {60, 0, KeyTarget::key}, {90, 0, KeyTarget::key}};
  for (const Case& c : cases) {
    const auto t = d->map_key(c.key);
    ASSERT_EQ(t.has_value(), c.slice.has_value()) << int(c.key);
    if (!t) continue;
    EXPECT_EQ(t->slice, *c.slice) << int(c.key);
    EXPECT_EQ(t->kind, c.kind) << int(c.key);
  }
  // Pad 38 is slice 38 - 36 = 2. Playing it also selects it, so the keys above the split follow.
  testing::run_block(*d, 64, {note_on(0, 38)});
  EXPECT_EQ(d->selected_slice(), 2u);
  EXPECT_EQ(d->map_key(60)->slice, 2u);

  std::vector<Slice> sung = cuts(2, 62.3f);
  // Only slice 1 is tuned. The keys below play slice 0 and do not show it; pad 37 does.
  sung[1].tune = 2.0f;
  auto keys = make(state(*dc_, sung), {{"keymap", 2}});
  // With the pitch lock at its default, the offset is the key minus the detected pitch: 62 - 62.3
  // = -0.3, and 74 - 62.3 = 11.7.
  EXPECT_NEAR(keys->map_key(62)->offset, -0.3f, 1e-5f);
  EXPECT_NEAR(keys->map_key(74)->offset, 11.7f, 1e-5f);
  EXPECT_TRUE(keys->map_key(20));  // keys mode plays below C2 too
  keys->apply_params({{"keymap", 2}, {"pitch_lock", 0}, {"root", 60}});
  EXPECT_NEAR(keys->map_key(60)->offset, 0.0f, 1e-6f);

  auto pads = make(state(*dc_, sung), {{"keymap", 1}});
  EXPECT_NEAR(pads->map_key(36)->offset, -0.3f, 1e-5f);
  // The pad's -0.3 plus the slice's tune of 2 gives 1.7.
  EXPECT_NEAR(pads->map_key(37)->offset, 1.7f, 1e-5f);
}

TEST_F(SnibDeviceTest, VoicesPlayAtTheRecordingsRateAndVelocity) {
  auto d = make(state(*dc44_, cuts(2)), {{"keymap", 2}, {"pitch_lock", 0}, {"root", 60}, {"velocity", 1}});
  testing::run_block(*d, 16, {note_on(0, 60, 64), note_on(0, 61, 127)});
  // At the root key the rate is just the ratio of sample rates, 44100 / 48000 = 0.91875.
  EXPECT_NEAR(d->voice(0).rate, 0.91875, 1e-9);
  // Matches (64 / 127)^1.5, about 0.358; velocity 127 gives exactly full gain.
  EXPECT_NEAR(d->voice(0).gain, 0.3578f, 1e-3f);
  EXPECT_NEAR(d->voice(1).gain, 1.0f, 1e-6f);
  d->apply_params({{"keymap", 2}, {"pitch_lock", 0}, {"velocity", 0}});
  testing::run_block(*d, 16, {note_on(0, 62, 1)});
  EXPECT_NEAR(d->voice(2).gain, 1.0f, 1e-6f);
  // The first two notes were never released and their 0.1 s cuts have not run out, so three voices
  // sound.
  EXPECT_EQ(d->meters()->value(2), 3.0f);
  EXPECT_EQ(d->meters()->value(4), 0.0f);
  EXPECT_GE(d->meters()->value(5), 0.0f);
  EXPECT_GT(d->meters()->value(8), 0.0f);
}

TEST_F(SnibDeviceTest, OutputStageAppliesSliceGainOnceAndLimitsSoftly) {
  auto level = [&](float slice_db) {
    std::vector<Slice> s{{0.0, 0.9}};
    s[0].gain_db = slice_db;
    auto d = make(state(*dc_, s), plain());
    testing::run_block(*d, 8000);  // the level smoothing settles
    return testing::run_block(*d, 2000, {note_on(0, 36)}).left[1500];
  };
  EXPECT_NEAR(level(0.0f), 0.5f, 1e-3f);
  // About 0.251. A slice gain applied twice would give about 0.126.
  EXPECT_NEAR(level(-6.0f), 0.5f * std::pow(10.0f, -6.0f / 20.0f), 1e-3f);
  // A gain of three would bring 0.5 to 1.5; the limiter holds it just under 1.
  EXPECT_NEAR(level(20.0f * std::log10(3.0f)), 0.99963f, 2e-4f);
}

// Drive and crush run only above 0.001: at exactly 0.001 the output is that of 0, just above it
// changes (the drive's saturation; the crush's quantising of 0.5 to a grid that is not binary).
TEST_F(SnibDeviceTest, DriveAndCrushRunOnlyAbove0001) {
  for (const char* stage : {"drive", "crush"}) {
    auto level = [&](double value) {
      auto d = make(state(*dc_, {{0.0, 0.9}}), plain({{stage, value}}));
      testing::run_block(*d, 8000);
      return testing::run_block(*d, 2000, {note_on(0, 36)}).left[1500];
    };
    const float off = level(0.0);
    EXPECT_NEAR(off, 0.5f, 1e-3f);
    EXPECT_EQ(level(0.001), off) << stage;
    // The next double above 0.001 rounds to the same float, so the threshold has to be compared in
    // double precision for this to differ.
    EXPECT_NE(level(std::nextafter(0.001, 1.0)), off) << stage;
  }
}

TEST_F(SnibDeviceTest, StutterRestartsTheCutOnTheBeatGrid) {
  for (double tempo : {120.0, std::nan(""), -5.0}) {
    auto d = make(state(*dc_, {{0.0, 0.9}}), plain({{"stutter", 2}, {"level_db", -3}}));
    ProcessContext ctx;
    ctx.tempo = tempo;
    // At 120 bpm and 48 kHz a beat is 24000 samples, and this setting restarts every 6000, a
    // quarter of a beat. Two whole repeats fit into the 12100 frames.
    const auto out = testing::run_block(*d, 12100, {note_on(0, 36)}, ctx);
    const float full = out.left[3000];
    EXPECT_GT(full, 0.3f) << tempo;
    EXPECT_NEAR(out.left[5999], 0.0f, 1e-6f) << tempo;
    // Each repeat fades out over its last 192 samples, reaching zero at 5999. Sample 5904 is 95
    // before that, hence 95 / 192, and 5807 is 192 before it, still at full level.
    EXPECT_NEAR(out.left[5904] / full, 95.0f / 192.0f, 1e-3f) << tempo;
    EXPECT_NEAR(out.left[5807], full, 1e-4f) << tempo;
    EXPECT_NEAR(out.left[11999], 0.0f, 1e-6f) << tempo;
    EXPECT_LT(out.left[6001], 0.1f * full) << tempo;  // the restart fades in again
  }
}

// A tempo that is no tempo (not finite, not above 0) plays as 120 in the wobble too, running or
// locked to the song.
TEST_F(SnibDeviceTest, ANonTempoWobblesAt120) {
  const auto render = [&](double tempo, bool playing) {
    auto d = make(state(*dc_, {{0.0, 0.9}}), plain({{"filter", 2}, {"cutoff", 200}, {"wobble", 1}, {"wobble_rate", 4}}));
    ProcessContext ctx;
    ctx.tempo = tempo;
    ctx.playing = playing;
    ctx.position = 12345;
    return testing::run_block(*d, 9000, {note_on(0, 36)}, ctx).left;
  };
  for (const bool playing : {false, true}) {
    const std::vector<float> at120 = render(120.0, playing);
    // Whole outputs are compared for exact equality, so a NaN sample would fail as well, being
    // unequal to itself.
    for (const double tempo : {std::nan(""), 0.0, -5.0, std::numeric_limits<double>::infinity()}) EXPECT_EQ(render(tempo, playing), at120) << tempo;
  }
}

TEST_F(SnibDeviceTest, MonoLegatoMovesOneVoice) {
  auto d = make(state(*dc_, cuts(4)), {{"keymap", 0}, {"mono", 1}});
  testing::run_block(*d, 64, {note_on(0, 60)});
  const double rate60 = d->voice(0).rate;
  const double position = d->voice(0).position;
  testing::run_block(*d, 64, {note_on(0, 67)});
  EXPECT_EQ(d->voice(1).state, VoiceState::free);
  // Seven semitones up, a factor of about 1.498.
  EXPECT_NEAR(d->voice(0).rate, rate60 * std::exp2(7.0 / 12.0), 1e-9);
  EXPECT_GT(d->voice(0).position, position);  // the cut ran on
  // Key 60 is still held, so the voice glides back to its pitch instead of releasing.
  testing::run_block(*d, 64, {note_off(0, 67)});
  EXPECT_NEAR(d->voice(0).rate, rate60, 1e-9);
  EXPECT_EQ(d->voice(0).state, VoiceState::playing);
  testing::run_block(*d, 64, {note_on(0, 38)});  // a pad restarts the voice on its cut
  EXPECT_EQ(d->voice(0).slice, 2u);
  // Slice 2 starts at sample 9600. One block of 64 frames cannot move far from it, whereas a voice
  // that had run on from another cut would not be there.
  EXPECT_LT(d->voice(0).position, 0.2 * 48000 + 100);
  testing::run_block(*d, 64, {note_off(0, 38), note_off(0, 60)});
  EXPECT_EQ(d->voice(0).state, VoiceState::released);
}

TEST_F(SnibDeviceTest, StealsTheOldestReleasedVoiceFirst) {
  auto d = make(state(*dc_, {{0.0, 0.9}}), {{"keymap", 2}});
  std::vector<NoteEvent> notes;
  // Sixteen notes take all the voices, key 50 + k landing in voice k.
  for (std::uint8_t k = 0; k < 16; ++k) notes.push_back(note_on(0, 50 + k));
  testing::run_block(*d, 32, notes);
  testing::run_block(*d, 32, {note_on(0, 80)});
  EXPECT_EQ(d->voice(0).key, 80);  // none released: the oldest playing one
  // Key 55 is let go before 53, yet voice 3 (key 53) is taken first below: age counts from the
  // note's start, not from its release.
  testing::run_block(*d, 32, {note_off(0, 55), note_off(0, 53)});
  testing::run_block(*d, 32, {note_on(0, 81)});
  EXPECT_EQ(d->voice(3).key, 81);  // the oldest released one
  testing::run_block(*d, 32, {note_on(0, 81)});  // the same key again: the first fades
  EXPECT_LT(d->voice(3).fade, 1.0f);
  // Voice 5, the other released one, takes the repeated note while voice 3 fades out.
  EXPECT_EQ(d->voice(5).key, 81);
}

TEST_F(SnibDeviceTest, OneshotIgnoresNoteOffButNotAllNotesOff) {
  auto d = make(state(*dc_, {{0.0, 0.9}}), {{"keymap", 2}, {"play", 1}});
  testing::run_block(*d, 32, {note_on(0, 60), note_off(10, 60)});
  EXPECT_EQ(d->voice(0).state, VoiceState::playing);
  // The note-off is still recorded in held; it just does not end the voice.
  EXPECT_FALSE(d->voice(0).held);
  // Controller 123 is MIDI's All Notes Off.
  testing::run_block(*d, 32, {control(0, 123)});
  EXPECT_EQ(d->voice(0).state, VoiceState::released);
  // One second, enough for the release to run out and free the voice.
  testing::run_block(*d, 48000);
  EXPECT_EQ(d->voice(0).state, VoiceState::free);
  EXPECT_EQ(d->meters()->value(5), -1.0f);
}

// Whatever a state text's slices say, they play finite sound at a sane level, through the
// compressor, squash, delay and reverb too; the state keeps the values as written.
TEST_F(SnibDeviceTest, ExtremeSlicesPlayFiniteSound) {
  const std::string head = R"({"source":")" + *dc_ + R"(","slices":[)";
  // The first gain lies past f32: it reads as infinite and has no text to write back as.
  const std::string slices[] = {
      R"({"s":0,"e":0.5,"gain_db":1e39})",
      R"({"s":0,"e":0.5,"gain_db":1e30,"tune":1e30},{"s":0,"e":0.5,"gain_db":-1e30,"tune":-1e30})",
      R"({"s":0,"e":0.5,"pitch":1e30},{"s":0,"e":0.5,"pitch":-1e30,"gain_db":40})",
      R"({"s":1e308,"e":-1e308},{"s":-1e308,"e":1e308,"gain_db":1e38},{"s":0.9,"e":0.1,"rev":true,"gain_db":1e38})",
  };
  ParamMap every_effect = default_param_map(snib_info.params);
  // These six go to their maximum on top of the defaults, so the stages run together at their
  // strongest.
  for (const char* name : {"comp", "squash", "delay", "reverb", "drive", "level_db"}) {
    const ParamSpec& row = snib_info.params[*param_index(snib_info.params, name)];
    every_effect[std::string(name)] = row.max;
  }
  for (const std::string& list : slices) {
    const std::string text = head + list + "]}";
    // The loop variable is a reference into the array, so comparing addresses identifies the first
    // entry. With a copy this would be true for every text.
    const bool within_f32 = &list != &slices[0];
    for (const ParamMap& params : {default_param_map(snib_info.params), every_effect}) {
      const testing::PlayReport played = testing::play_and_check("snib", params, text);
      EXPECT_TRUE(played.sound()) << played.text() << "\n" << text;
      EXPECT_GT(played.peak, 0.0f) << text;
    }
    const SnibState state = parse_snib_state(text);
    // A text the reader refuses comes back as the default state, which has no slices; this tells a
    // refused text from an accepted one.
    ASSERT_FALSE(state.slices.empty()) << text;
    if (within_f32) {
      EXPECT_EQ(write_snib_state(parse_snib_state(write_snib_state(state))), write_snib_state(state));
    }
  }
  // Only the sound is limited: the state reads the gain as written.
  EXPECT_EQ(parse_snib_state(head + R"({"s":0,"e":0.5,"gain_db":400})" + "]}").slices[0].gain_db, 400.0f);
}

TEST_F(SnibDeviceTest, AudioSideAllocatesNothing) {
  auto d = make(state(*dc_, cuts(8)), {{"filter", 1}, {"wobble", 1}, {"drive", 0.5}, {"crush", 0.5}});
  std::vector<float> l(1024), r(1024);
  const std::vector<NoteEvent> notes{note_on(0, 36), note_on(10, 60), note_off(500, 36), control(900, 120)};
  ProcessContext ctx;
  ctx.playing = true;
  ParamMap edits{{"comp", 0.8}, {"reverb", 0.5}, {"reverb_size", 0.9}, {"delay", 0.5}, {"squash", 0.7},
                 {"filter", 3}, {"wobble", 1}, {"drive", 0.5}, {"crush", 0.5}, {"slice", 3}, {"delay_sync", 0.5}};
  // Run before counting starts, so that work done just once at the first block is not counted. The
  // buffers, notes and edits are built beforehand for the same reason.
  d->process(l, r, ctx);
  test::start_counting_allocations();
  d->apply_params(edits);
  ctx.events = notes;
  d->process(l, r, ctx);
  // Both keys are already in the map, so these assignments change values without inserting entries
  // while allocations are being counted.
  edits["reverb_size"] = 0.1;
  edits["delay_sync"] = 1.0;
  d->apply_params(edits);
  // Cleared so that the second counted block does not play the same notes again.
  ctx.events = {};
  d->process(l, r, ctx);
  EXPECT_EQ(test::stop_counting_allocations(), 0);
  for (float v : l) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace hm
