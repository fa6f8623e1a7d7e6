// hushmere-render given what a new user may give it: streams without a length, damaged files,
// folders, values out of any sensible range and non-finite numbers. Each ends in a render or in
// one short line and a failed exit, never in an abort, a hang or a runaway allocation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/assets/fixtures.h"
#include "engine/util/json_strict.h"
#include "engine/util/numerics.h"
#include "support/run_program.h"
#include "support/wav_io.h"
#include "tests/tools/hushmere-render/render_report.h"

namespace hm {
namespace {

using testing::ProgramRun;
using testing::Wav;

// The tool under a time limit and an address-space cap, so that the faults these tests look
// for fail the test instead of stalling or exhausting the machine.
ProgramRun render(std::vector<std::string> args, long memory_mb = 4096) {
  args.insert(args.begin(), HUSHMERE_RENDER_PATH);
  return testing::run_guarded(std::move(args), 30, memory_mb);
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class RenderInput : public testing::AudioFixtureDir {
 protected:
  // What ffmpeg writes to a pipe for `seconds` of a 48 kHz sine in `format`: no length in the header.
  std::string piped(const std::string& name, const std::string& format, const std::string& seconds) {
    const auto run = testing::run_capturing({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f",
                                             "lavfi", "-i", "sine=f=440:r=48000:d=" + seconds, "-f", format,
                                             "pipe:1"});
    EXPECT_EQ(run.status, 0);
    write_bytes(path(name), {run.out.begin(), run.out.end()});
    return path(name).string();
  }
  // A clean file made by ffmpeg from `args`, then harmed.
  std::string damaged(const std::string& name, const std::string& args,
                      const std::function<void(std::vector<unsigned char>&)>& harm) {
    auto bytes = read_bytes(make("clean-" + name, args));
    EXPECT_GT(bytes.size(), 2000u);
    harm(bytes);
    write_bytes(path(name), bytes);
    return path(name).string();
  }
};

// The header's frame count is not trusted: a stream without one reads to its end, and a stream
// damaged part-way keeps what came before the damage and says where decoding stopped.
TEST_F(RenderInput, ReadsToTheEndOfWhatDecodes) {
  const std::string sine2s = "-f lavfi -i sine=f=440:d=2:r=44100";
  struct Case {
    std::string file;
    std::size_t min_frames, max_frames;
    std::string note;  // what the tool says on its error stream
  };
  const std::string middle = damaged("middle.mp3", sine2s, [](auto& b) {
    for (std::size_t i = b.size() / 2; i < b.size() / 2 + 3000; i += 3) b[i] ^= 0xFF;
  });
  const Case cases[] = {
      {piped("pipe.flac", "flac", "0.5"), 24000, 24000, ""},
      {piped("one-frame.flac", "flac", "0.01"), 480, 480, ""},
      {middle, 30000, 80000, "hushmere-render: " + middle + " stops decoding after "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto run = render({"--device", "eq", "--in", c.file});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto report = read_json_strict(run.out);
    ASSERT_TRUE(report.ok()) << run.out;
    const auto frames = report.value["frames"].get<std::size_t>();
    EXPECT_GE(frames, c.min_frames);
    EXPECT_LE(frames, c.max_frames);
    if (c.note.empty()) {
      EXPECT_EQ(run.err, "");
    } else {  // one line of ours; the MP3 decoder's own notes stay out
      EXPECT_EQ(first_line(run.err).rfind(c.note, 0), 0u) << run.err;
      EXPECT_NE(first_line(run.err).find(std::to_string(frames) + " frames"), std::string::npos) << run.err;
      EXPECT_EQ(line_count(run.err), 1u) << run.err;
    }
  }
}

TEST_F(RenderInput, WhatDoesNotDecodeIsOneLineNamingTheFile) {
  const std::string sine = "-f lavfi -i sine=f=440:d=0.5:r=44100";
  const std::string flac = damaged("no-sync.flac", sine, [](auto& b) {  // every frame's sync code gone
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
      if (b[i] == 0xFF && b[i + 1] == 0xF8) b[i] = b[i + 1] = 0;
  });
  const std::string mp3 = damaged("tag-only.mp3", sine, [](auto& b) {  // zeros after the ID3 tag
    ASSERT_EQ(std::string(b.begin(), b.begin() + 3), "ID3");
    const std::size_t tag = 10 + ((b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9]);
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(std::min(tag, b.size())), b.end(), 0);
  });
  const std::string folder = path("folder.wav").string();
  std::filesystem::create_directory(folder);
  const std::string missing = path("missing.wav").string();
  const std::string no_frames = path("no-frames.wav").string();
  ASSERT_TRUE(testing::write_wav(no_frames, Wav{48000, {}, {}}));
  const std::string fast = path("fast.wav").string();
  ASSERT_TRUE(testing::write_wav(fast, Wav{1000000000, std::vector<float>(100), std::vector<float>(100)}));
  const std::string state_folder = path("state").string();
  std::filesystem::create_directory(state_folder);

  struct Case {
    std::vector<std::string> args;
    std::string line;  // the start of the one line on the error stream
    std::string device = "eq";  // the device of the case's run with --device
  };
  const Case cases[] = {
      {{"--in", flac}, "cannot decode " + flac + ": "},
      {{"--in", mp3}, "cannot decode " + mp3 + ": not an audio file, or a damaged one"},
      {{"--in", no_frames}, no_frames + " decodes to no audio"},
      {{"--in", folder}, "cannot read " + folder + ": is a directory"},
      {{"--in", missing}, "cannot read " + missing + ": no such file or directory"},
      {{"--in", fast}, fast + " is at 1000000000 Hz; a render runs at 8000 to 768000 Hz"},
      {{"--seconds", "0.1", "--sidechain", folder}, "cannot read " + folder + ": is a directory"},
      {{"--seconds", "0.1", "--state", state_folder}, "cannot read " + state_folder + ": is a directory", "snib"},
  };
  for (const auto& c : cases) {
    for (const bool device : {false, true}) {
      auto args = c.args;
      if (device) args.insert(args.end(), {"--device", c.device});
      SCOPED_TRACE(::testing::PrintToString(args));
      const auto run = render(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err.rfind("hushmere-render: " + c.line, 0), 0u) << run.err;
      EXPECT_EQ(line_count(run.err), 1u) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
}

// A render whose output or saved state cannot be written fails, saying where and why; an
// output stream only flushed on closing once lost the state silently.
TEST_F(RenderInput, WhatCannotBeWrittenIsOneLineNamingTheFile) {
  const std::string folder = path("out-folder").string();
  std::filesystem::create_directory(folder);
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{"--save-state", "/dev/full"}, "cannot write /dev/full: no space left on device"},
      {{"--save-state", folder}, "cannot write " + folder + ": is a directory"},
      {{"--out", "/dev/full"}, "cannot write /dev/full: no space left on device"},
      {{"--out", folder, "--device", "eq"}, "cannot write " + folder + ": is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto args = c.args;
    args.insert(args.end(), {"--seconds", "0.1"});
    const auto run = render(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "hushmere-render: " + c.line + "\n");
  }
}

TEST(RenderArguments, HelpPrintsTheUsage) {
  for (const char* flag : {"--help", "-h"}) {
    const auto run = render({"--seconds", "0.1", flag});
    EXPECT_EQ(run.status, 0) << flag;
    EXPECT_EQ(run.out.rfind("usage: hushmere-render", 0), 0u) << flag;
    EXPECT_EQ(run.err, "") << flag;
  }
}

// Values no host would use end in a usage error naming them, before anything is allocated for
// them; the bounds themselves render.
TEST(RenderArguments, RatesBlocksAndLengthsAreBounded) {
  const std::string block = "': the block must be a whole number of frames, 1 to 65536";
  const std::string rate = "': the rate must be 8000 to 768000 Hz";
  struct Case {
    std::vector<std::string> args;
    std::string line;  // empty: renders
  };
  const Case cases[] = {
      {{"--block", "0.5"}, "bad --block '0.5" + block},
      {{"--block", "1e-300"}, "bad --block '1e-300" + block},
      {{"--device", "eq", "--block", "0"}, "bad --block '0" + block},
      {{"--block", "65537"}, "bad --block '65537" + block},
      {{"--block", "64.5"}, "bad --block '64.5" + block},
      {{"--rate", "1e12"}, "bad --rate '1e12" + rate},
      {{"--device", "reverb", "--rate", "1e9"}, "bad --rate '1e9" + rate},
      {{"--rate", "7999"}, "bad --rate '7999" + rate},
      {{"--seconds", "1e9"}, "bad --seconds '1e9': a render is at most 172800000 frames (3600 s at 48000 Hz)"},
      {{"--device", "eq", "--seconds", "1e308"},
       "bad --seconds '1e308': a render is at most 172800000 frames (3600 s at 48000 Hz)"},
      {{"--seconds", "3600", "--rate", "96000"},
       "bad --seconds '3600': a render is at most 172800000 frames (1800 s at 96000 Hz)"},
      {{"--seconds", "1e-9"}, "bad --seconds '1e-9': shorter than one frame at 48000 Hz"},
      {{"--seconds", "0.1", "--bogus"}, "unknown option --bogus"},
      {{"--device", "eq", "--seconds", "0.1", "--rate", "8000", "--block", "65536"}, ""},
      {{"--device", "reverb", "--seconds", "0.02", "--rate", "768000", "--block", "1"}, ""},
      {{"--seconds", "0.02", "--rate", "768000", "--block", "65536"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto run = render(c.args);
    if (c.line.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(read_json_strict(run.out).ok()) << run.out;
      continue;
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(first_line(run.err), "hushmere-render: " + c.line);
    EXPECT_EQ(run.out, "");
  }
}

// Every number of an event option is finite, reached by the render and, for keys, velocities and
// MIDI bytes, a whole number in range; anything else is refused naming the option, before a NaN
// key could be cast to an int or a huge time to a frame count. A user's text comes back cut.
TEST(RenderArguments, EventNumbersAreRefusedNamingTheOption) {
  const std::string cut = std::string(80, 'x') + "\xE2\x80\xA6";
  const std::string finite = "': every number must be finite";
  const std::string past = "': past the longest render, 3600 s at 48000 Hz";
  struct Case {
    std::vector<std::string> args;
    std::string line;  // empty: renders
    int status = 2;
  };
  const Case cases[] = {
      {{"--note", "0,nan,100,1"}, "bad --note '0,nan,100,1" + finite},
      {{"--note", "0,60,nan,1"}, "bad --note '0,60,nan,1" + finite},
      {{"--note", "inf,60,100,1"}, "bad --note 'inf,60,100,1" + finite},
      {{"--note", "0,60,100,-inf"}, "bad --note '0,60,100,-inf" + finite},
      {{"--note", "0,60.5,100,1"}, "bad --note '0,60.5,100,1': the key must be a whole number, 0 to 127"},
      {{"--note", "0,128,100,1"}, "bad --note '0,128,100,1': the key must be a whole number, 0 to 127"},
      {{"--note", "0,60,127.5,1"}, "bad --note '0,60,127.5,1': the velocity must be a whole number, 0 to 127"},
      {{"--note", "0,60,-1,1"}, "bad --note '0,60,-1,1': the velocity must be a whole number, 0 to 127"},
      {{"--note", "-1,60,100,1"}, "bad --note '-1,60,100,1': the start and the length must be 0 or more"},
      {{"--note", "0,60,100"}, "bad --note '0,60,100': takes SEC,KEY,VEL,LEN"},
      {{"--note", "3600.001,60,100,1"}, "bad --note '3600.001,60,100,1" + past},
      {{"--note", "0,60,100,1e300"}, "bad --note '0,60,100,1e300" + past},
      {{"--rate", "96000", "--note", "1801,60,100,1"},
       "bad --note '1801,60,100,1': past the longest render, 1800 s at 96000 Hz"},
      {{"--midi", "0,144,nan,100"}, "bad --midi '0,144,nan,100" + finite},
      {{"--midi", "0,256,0,0"}, "bad --midi '0,256,0,0': each byte must be a whole number, 0 to 255"},
      {{"--midi", "0,144.5,60,100"}, "bad --midi '0,144.5,60,100': each byte must be a whole number, 0 to 255"},
      {{"--midi", "-0.5,144,60,100"}, "bad --midi '-0.5,144,60,100': the time must be 0 or more"},
      {{"--midi", "1e20,144,60,100"}, "bad --midi '1e20,144,60,100" + past},
      {{"--midi", "0,144,60"}, "bad --midi '0,144,60': takes SEC,STATUS,DATA1,DATA2"},
      {{"--locate", "nan=0"}, "bad --locate 'nan=0': both times must be finite"},
      {{"--locate", "0=inf"}, "bad --locate '0=inf': both times must be finite"},
      {{"--locate", "1=-1"}, "bad --locate '1=-1': both times must be 0 or more"},
      {{"--locate", "0=1e9"}, "bad --locate '0=1e9" + past},
      {{"--locate", "1"}, "bad --locate '1': takes SEC=TO"},
      {{"--auto", "mix@nan=0.5"}, "bad --auto 'mix@nan=0.5': the time must be finite"},
      {{"--auto", "mix@-1=0.5"}, "bad --auto 'mix@-1=0.5': the time must be 0 or more"},
      {{"--auto", "mix@1e12=0.5"}, "bad --auto 'mix@1e12=0.5" + past},
      {{"--auto", "mix=0.5"}, "bad --auto 'mix=0.5': takes NAME@SEC=VALUE"},
      {{"--set", "mix"}, "bad --set 'mix': takes NAME=VALUE"},
      {{"--note", std::string(200, 'x')}, "bad --note '" + cut + "': takes SEC,KEY,VEL,LEN"},
      {{"--" + std::string(200, 'x')}, "unknown option --" + std::string(78, 'x') + "\xE2\x80\xA6"},
      {{"--device", "eq", "--set", std::string(120000, 'x') + "=1"}, "unknown parameter '" + cut + "'", 1},
      {{"--set", std::string(120000, 'x') + "=1"}, "unknown parameter '" + cut + "'", 1},
      {{"--device", "eq", "--state", "/dev/null"}, "eq keeps no state", 1},
      {{"--device", "eq", "--note", "3600,60,100,0", "--midi", "0,144,60,127", "--locate", "0.01=3600",
        "--auto", "output_db@0.05=nan"},
       ""},
      {{"--rate", "8000", "--note", "21600,60,100,1"}, ""},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    args.insert(args.end(), {"--seconds", "0.1"});
    SCOPED_TRACE(::testing::PrintToString(args).substr(0, 300));
    const auto run = render(args);
    if (c.line.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(read_json_strict(run.out).ok()) << run.out;
      continue;
    }
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(first_line(run.err), "hushmere-render: " + c.line);
    EXPECT_EQ(run.out, "");
  }
}

// The last guard: an exception nothing else catches (here a state file larger than an
// address-space cap, read whole) ends in one line and a failed exit, not in an abort.
TEST(RenderArguments, NoExceptionEscapesMain) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's new ends the program when memory runs out instead of throwing";
#elif defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer cannot start under an address-space cap";
#endif
  testing::ScratchDir dir("render-oom");
  const std::string state = dir.file("huge-state.json");
  std::ofstream(state).close();
  std::filesystem::resize_file(state, 768ull << 20);  // sparse: no disk taken
  const auto run = render({"--device", "snib", "--state", state, "--seconds", "0.1"}, 512);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "hushmere-render: out of memory\n");
}

// Every option given a negative, huge, empty or non-numeric value ends in a render or in a failed
// exit with one line, never by a signal or an exception that escapes.
TEST(RenderArguments, NoValueOfAnyOptionEndsTheProcessBySignal) {
  testing::ScratchDir dir("render-any-value");
  const std::string values[] = {"-1", "-1e308", "1e308", "99999999999999999999", "", "abc", "nan", "-"};
  const std::vector<std::vector<std::string>> options = {
      {"--plugin"}, {"--device"}, {"--in"},     {"--sidechain"}, {"--out"},  {"--state"},  {"--save-state"},
      {"--rate"},   {"--block"},  {"--seconds"}, {"--set"},      {"--auto"}, {"--note"},   {"--midi"},
      {"--tempo"},  {"--locate"}, {"--describe"}, {"--device", "snib", "--command", "snib"},
      {"--device", "snib", "--command"}, {"--set", "depth_db="}, {"--auto", "depth_db@"}, {"--note", "0,60,100,"}};
  for (const auto& option : options) {
    for (const std::string& value : values) {
      std::vector<std::string> args = option;
      // A file the tool writes goes to the scratch folder.
      const bool written = option.back() == "--out" || option.back() == "--save-state";
      const bool joined = option.back().back() == '=' || option.back().back() == '@' || option.back().back() == ',';
      if (joined) args.back() += value;
      else args.push_back(written ? dir.file("x" + value) : value);
      if (option.back() == "snib") args.push_back("{}");
      if (option.back() == "--command") args.push_back(value);
      if (option.front() != "--seconds" && option.front() != "--describe") args.insert(args.end(), {"--seconds", "0.05"});
      SCOPED_TRACE(::testing::PrintToString(args));
      const auto run = render(args);
      EXPECT_GE(run.status, 0) << run.err;
      EXPECT_LE(run.status, 2) << run.err;
      EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err;
    }
  }
}

// A bare file name given to --plugin or --describe is the file of that name in the working
// folder, as a user means it, not a name the library path is searched for.
TEST(RenderArguments, ABareLibraryNameIsTheFileInTheWorkingFolder) {
  testing::ScratchDir dir("render-bare-name");
  std::filesystem::copy_file(HUSHMERE_CLAP_PATH, dir.file("h.clap"));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.file(""));
  const auto described = render({"--describe", "h.clap"});
  const auto rendered = render({"--plugin", "h.clap", "--seconds", "0.05"});
  const auto missing = render({"--plugin", "nothing.clap", "--seconds", "0.05"});
  std::filesystem::current_path(before);
  EXPECT_EQ(described.status, 0) << described.err;
  EXPECT_NE(described.out.find("plug-ins: 1"), std::string::npos) << described.out;
  EXPECT_EQ(rendered.status, 0) << rendered.err;
  EXPECT_TRUE(read_json_strict(rendered.out).ok()) << rendered.out;
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("./nothing.clap: cannot open shared object file"), std::string::npos) << missing.err;
}

// --device drives a device as the shell does: a NaN or infinite value counts as its row's
// default, a NaN or infinite input or sidechain sample as silence. Each of these devices
// otherwise turns one bad number into NaN for the rest of the render.
class RenderNonFinite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("hm-render-nonfinite-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    Wav w{48000, std::vector<float>(24000), std::vector<float>(24000)};
    for (std::size_t i = 0; i < w.left.size(); ++i) {
      w.left[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * i / 48000.0));
      w.right[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 660 * i / 48000.0));
    }
    clean_ = (dir_ / "clean.wav").string();
    ASSERT_TRUE(testing::write_wav(clean_, w));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    w.left[1000] = nan, w.right[1000] = inf;
    w.left[2000] = -inf, w.right[2000] = nan;
    bad_ = (dir_ / "bad.wav").string();
    ASSERT_TRUE(testing::write_wav(bad_, w));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  Wav render_to_wav(std::vector<std::string> args) {
    const std::string out = (dir_ / "out.wav").string();
    args.insert(args.end(), {"--out", out});
    const auto run = render(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return testing::read_wav(out);
  }

  std::filesystem::path dir_;
  std::string clean_, bad_;
};

TEST_F(RenderNonFinite, ValuesAndSamplesAreMadeFiniteBeforeTheDeviceSeesThem) {
  const std::vector<std::string> cases[] = {
      {"--device", "saturator", "--in", clean_, "--set", "drive_db=nan"},
      {"--device", "saturator", "--in", clean_, "--set", "output_db=inf"},
      {"--device", "tubeeq", "--in", clean_, "--set", "low_boost_db=-inf"},
      {"--device", "tubeeq", "--in", clean_, "--auto", "drive@0.1=nan"},
      {"--device", "deesser", "--in", clean_, "--set", "amount_db=-inf"},
      {"--device", "saturator", "--in", bad_},
      {"--device", "phaser", "--in", bad_},
      {"--device", "flanger", "--in", bad_},
      {"--device", "vocoder", "--in", clean_, "--sidechain", bad_, "--set", "carrier=1"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Wav out = render_to_wav(args);
    EXPECT_EQ(out.left.size(), 24000u);
    std::size_t non_finite = 0;
    float peak = 0.0f;
    for (const auto* ch : {&out.left, &out.right}) {
      for (float v : *ch) {
        non_finite += !std::isfinite(v);
        peak = nan_max(peak, std::fabs(v));
      }
    }
    EXPECT_EQ(non_finite, 0u);
    EXPECT_GT(peak, 0.01f);  // the device still plays
  }
}

TEST_F(RenderNonFinite, ANonFiniteValueIsTheRowsDefault) {
  const Wav as_nan = render_to_wav({"--device", "saturator", "--in", clean_, "--set", "drive_db=nan"});
  const Wav as_default = render_to_wav({"--device", "saturator", "--in", clean_});
  ASSERT_EQ(as_nan.left.size(), 24000u);
  EXPECT_EQ(as_nan.left, as_default.left);
  EXPECT_EQ(as_nan.right, as_default.right);
}

}  // namespace
}  // namespace hm
