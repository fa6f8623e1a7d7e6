// Snib through hushmere-render, as a user renders it offline: a recording the test writes, a
// state text naming it, notes and settings on the command line, the WAV and readouts out.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "engine/assets/audio_file.h"
#include "engine/dsp/snib/snib_state.h"
#include "engine/util/json_strict.h"
#include "support/run_program.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

struct Rendered {
  std::vector<float> left, right;
  Json values;
};

class SnibRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(fs::temp_directory_path() / ("hm-snib-render-" + std::to_string(getpid())));
    fs::create_directories(*dir_);
    // A constant 0.5 shows every gain; a 441 Hz sine at 44.1 kHz shows the pitch.
    dc_ = new std::string(write("dc.wav", 48000, [](std::size_t) { return 0.5f; }, 96000));
    tone_ = new std::string(write("tone.wav", 44100, [](std::size_t i) {
      return 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 441.0 * static_cast<double>(i) / 44100.0));
    }, 88200));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
    delete dc_;
    delete tone_;
  }

  template <class F>
  static std::string write(const std::string& name, double rate, F f, std::size_t frames) {
    std::vector<float> ch(frames);
    for (std::size_t i = 0; i < frames; ++i) ch[i] = f(i);
    const fs::path p = *dir_ / name;
    EXPECT_FALSE(write_wav_file(p, {ch}, rate, 24));
    return p.string();
  }

  static std::string state_file(const std::string& source, const std::vector<Slice>& slices) {
    SnibState st;
    st.source = source;
    st.slices = slices;
    const fs::path p = *dir_ / ("state" + std::to_string(counter_++) + ".json");
    std::ofstream(p) << write_snib_state(st);
    return p.string();
  }

  static Rendered render(const std::string& state, std::vector<std::string> extra, double seconds = 1.0) {
    const std::string out = (*dir_ / "out.wav").string();
    std::vector<std::string> args = {HUSHMERE_RENDER_PATH, "--device", "snib", "--state", state, "--offline",
                                     "--out", out, "--seconds", std::to_string(seconds)};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto run = testing::run_capturing(args);
    EXPECT_EQ(run.status, 0) << run.out;
    Rendered r;
    const auto j = read_json_strict(run.out);
    EXPECT_TRUE(j.ok()) << run.out;
    if (j.ok()) r.values = j.value["values"];
    SF_INFO info{};
    SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
    if (!f) return r;
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, frames.data(), info.frames);
    sf_close(f);
    for (std::size_t i = 0; i + 1 < frames.size(); i += 2) {
      r.left.push_back(frames[i]);
      r.right.push_back(frames[i + 1]);
    }
    return r;
  }

  // Cycles per second over [from, to) samples of 48 kHz output, by rising zero crossings.
  static double frequency(const std::vector<float>& x, std::size_t from, std::size_t to) {
    std::size_t first = 0, last = 0, n = 0;
    for (std::size_t i = from + 1; i < to; ++i)
      if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
        if (n == 0) first = i;
        last = i;
        ++n;
      }
    return n < 2 ? 0.0 : (n - 1) * 48000.0 / static_cast<double>(last - first);
  }

  static inline fs::path* dir_;
  static inline std::string* dc_;
  static inline std::string* tone_;
  static inline int counter_ = 0;
};

const std::vector<std::string> kPlain = {"--set", "velocity=0", "--set", "attack_ms=0", "--set", "width=0",
                                         "--set", "comp=0",     "--set", "level_db=0"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(SnibRender, SplitPadsPickTheCutAndKeysPlayIt) {
  std::vector<Slice> eight;
  for (int i = 0; i < 8; ++i) eight.push_back({0.2 * i, 0.2 * i + 0.2});
  const std::string st = state_file(*dc_, eight);
  const Rendered pad = render(st, {"--note", "0,38,100,0.1"});
  EXPECT_EQ(pad.values[0], 1.0);  // a recording is loaded
  EXPECT_EQ(pad.values[1], 2.0);  // the pad made slice 2 the selected one
  EXPECT_EQ(pad.values[4], 2.0);
  EXPECT_EQ(pad.values[6], 8.0);
  EXPECT_GT(pad.values[3].get<double>(), 0.1);
  const Rendered none = render(st, {"--note", "0,44,100,0.1", "--note", "0,35,100,0.1"});
  EXPECT_EQ(none.values[3], 0.0);  // keys past the cuts and below C2 play nothing
}

TEST_F(SnibRender, KeysPlayTheRecordingAtPitchFromAnyRate) {
  const std::string raw = state_file(*tone_, {{0.0, 1.9}});
  const auto at = [&](std::vector<std::string> sets, int key, const std::string& st) {
    sets.insert(sets.end(), {"--note", "0," + std::to_string(key) + ",100,0.9"});
    const Rendered r = render(st, sets);
    return frequency(r.left, 4800, 38400);
  };
  // Played as recorded at `root`, although the recording is at 44.1 kHz and the output at 48.
  EXPECT_NEAR(at({"--set", "keymap=2", "--set", "pitch_lock=0", "--set", "root=60"}, 60, raw), 441.0, 0.5);
  EXPECT_NEAR(at({"--set", "keymap=2", "--set", "pitch_lock=0", "--set", "root=60"}, 72, raw), 882.0, 1.0);
  // A cut sung at 62.3: key 62 plays it 0.3 semitone down, its pad lands on 62 too.
  const std::string sung = state_file(*tone_, {{0.0, 1.9, 62.3f}});
  const double down = 441.0 * std::exp2(-0.3 / 12.0);
  EXPECT_NEAR(at({"--set", "keymap=2"}, 62, sung), down, 0.5);
  EXPECT_NEAR(at({"--set", "keymap=1"}, 36, sung), down, 0.5);
  EXPECT_NEAR(at({"--set", "keymap=2"}, 74, sung), 2 * down, 1.0);
}

TEST_F(SnibRender, StutterVelocityAndTheOutputLimit) {
  const std::string st = state_file(*dc_, {{0.0, 1.9}});
  // Stutter 1/16 at 120: a restart every 6000 samples, ramped to 0 over the 192 before it.
  const Rendered s = render(st, with(kPlain, {"--set", "stutter=2", "--note", "0,36,100,0.9"}));
  for (std::size_t k = 1; k <= 6; ++k) {
    EXPECT_NEAR(s.left[6000 * k - 1], 0.0f, 1e-6f) << k;
    EXPECT_NEAR(s.left[6000 * k - 97], 0.5f * 96.0f / 192.0f, 2e-3f) << k;
    EXPECT_NEAR(s.left[6000 * k - 300], 0.5f, 2e-3f) << k;
  }
  // Velocity 64 with full velocity response: about 0.36 of the full gain.
  const Rendered v = render(st, with(kPlain, {"--set", "velocity=1", "--note", "0,36,64,0.5"}));
  EXPECT_NEAR(v.left[12000] / 0.5f, 0.358f, 2e-3f);
  // A level of 1.5 after the level stage leaves as about 0.9996.
  const std::string loud = state_file(*dc_, {{0.0, 1.9, std::nullopt, 20.0f * std::log10(3.0f)}});
  const Rendered l = render(loud, with(kPlain, {"--note", "0,36,100,0.5"}));
  EXPECT_NEAR(l.left[12000], 0.99963f, 2e-4f);
}

TEST_F(SnibRender, WobbleFollowsTheSong) {
  // A 3 kHz tone under a low-pass at 1 kHz: wobble 1 at 1/8 and 120 bpm opens it four times a
  // second, closed at every quarter second of the song and open half way between.
  const std::string tone = write("tone3k.wav", 48000, [](std::size_t i) {
    return 0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * 3000.0 * static_cast<double>(i) / 48000.0));
  }, 96000);
  const std::string st = state_file(tone, {{0.0, 1.9}});
  const Rendered r = render(st, with(kPlain, {"--set", "filter=1", "--set", "cutoff=1000", "--set", "wobble=1",
                                              "--set", "wobble_rate=3", "--play", "--note", "0,36,100,1.5"}),
                              1.1);  // the last window reaches past the first second
  auto rms = [&](double at) {
    double sum = 0;
    const auto c = static_cast<std::size_t>(at * 48000);
    for (std::size_t i = c - 240; i < c + 240; ++i) sum += r.left[i] * r.left[i];
    return std::sqrt(sum / 480);
  };
  for (int k = 1; k <= 4; ++k) EXPECT_GT(rms(0.25 * k - 0.125), 10 * rms(0.25 * k)) << k;
}

TEST_F(SnibRender, VoicesLegatoStealingAndAllNotesOff) {
  const std::string st = state_file(*dc_, {{0.0, 1.9}});
  const std::vector<std::string> two = {"--set", "keymap=2", "--note", "0,60,100,0.5", "--note", "0.1,64,100,0.5"};
  EXPECT_EQ(render(st, with(two, {"--set", "mono=1"}), 0.3).values[2], 1.0);
  EXPECT_EQ(render(st, two, 0.3).values[2], 2.0);
  std::vector<std::string> many = {"--set", "keymap=2"};
  for (int k = 0; k < 17; ++k) many.insert(many.end(), {"--note", "0," + std::to_string(50 + k) + ",100,0.5"});
  EXPECT_EQ(render(st, many, 0.3).values[2], 16.0);
  // Oneshot plays past the note's end, but controller 123 releases it.
  const std::vector<std::string> shot = with(kPlain, {"--set", "play=1", "--set", "release_ms=20", "--note", "0,36,100,0.1"});
  const Rendered on = render(st, shot);
  EXPECT_NEAR(on.left[36000], 0.5f, 2e-3f);
  const Rendered off = render(st, with(shot, {"--midi", "0.2,176,123,0"}));
  EXPECT_NEAR(off.left[36000], 0.0f, 1e-4f);
  EXPECT_EQ(off.values[5], -1.0);
}

}  // namespace
}  // namespace hm
