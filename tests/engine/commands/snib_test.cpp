/*
 * Drives the snib commands through run_snib_command and snib_audition_note, and checks the JSON
 * answer, the params and the state text each call leaves behind. A test builds a CommandContext,
 * runs commands on it in order, and parses its state back with parse_snib_state, so later steps in
 * a test depend on the edits made by earlier ones. Recordings are synthesised as WAV or FLAC files
 * in a directory of the test's own, and cuts save their copies in a folder below it, named by an
 * environment variable. Calls expected to fail also check that the context did not change.
 */
#include "engine/commands/snib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>

#include "engine/assets/audio_file.h"
#include "engine/dsp/snib/recordings.h"
#include "engine/dsp/snib/rows.h"
#include "engine/dsp/snib/snib_state.h"
#include "engine/jobs/background_jobs.h"
#include "support/long_flac.h"
#include "support/scoped_env.h"
#include "support/stopped_job.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// A tone whose upward zero crossings fall on multiples of 240 frames at 48 kHz.
std::vector<float> tone(std::size_t frames, float amplitude = 0.5f, std::size_t period = 240) {
  std::vector<float> x(frames);
  // The half-sample offset keeps every sample off zero: sample 239 is just below it and sample 240
  // just above, so the crossing falls between them. Taking i modulo the period keeps the float
  // argument small, so a tone of minutes is as exact at its end as at its start.
  for (std::size_t i = 0; i < frames; ++i)
    x[i] = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * (static_cast<float>(i % period) + 0.5f) /
                                static_cast<float>(period));
  return x;
}

// Gives each test its own directory and short ways to run a command that must succeed or must
// fail.
class SnibCommands : public ::testing::Test {
 protected:
  // The process id and test name keep tests running side by side out of each other's files, and
  // remove_all clears what an earlier process with the same id may have left. The "saved" folder
  // is only named here, not created: one test relies on its absence to show that nothing was
  // saved.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("snib_cmd_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    env_.set("QUORVANE_SNIBS_DIR", (dir_ / "saved").string());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The state is left unset, which the commands treat as a Snib with no recording and no slices.
  CommandContext ctx() {
    CommandContext c;
    c.device = "snib";
    c.params = default_param_map(snib_info.params);
    return c;
  }
  // write_wav_file returns something that tests false on success, hence EXPECT_FALSE. Samples are
  // stored in 24 bits, so tests that need values beyond full scale write their own 32-bit file.
  std::string wav(const std::string& name, const AudioChannels& ch, double rate = 48000) {
    const fs::path p = dir_ / name;
    EXPECT_FALSE(write_wav_file(p, ch, rate, 24));
    return p.string();
  }
  // Runs a command that must fail and returns its text. The copy taken first proves that a failure
  // is all or nothing. If the command succeeds after all, the empty return makes a comparison with
  // an expected text fail too.
  std::string error(const char* name, const Json& args, CommandContext& c) {
    const CommandContext before = c;
    auto r = run_snib_command(name, args, c);
    EXPECT_TRUE(r.is_error()) << name << " " << args.dump();
    EXPECT_EQ(c, before) << "a failed command changed the context";
    return r.is_error() ? r.error_text() : "";
  }
  // Runs a command that must succeed. On an error the test is marked failed but goes on with a
  // null Json, so callers that would dereference the resulting state can stop the whole test.
  Json ok(const char* name, const Json& args, CommandContext& c) {
    auto r = run_snib_command(name, args, c);
    EXPECT_TRUE(r.is_value()) << name << " " << args.dump() << ": " << (r.is_error() ? r.error_text() : "");
    return r.is_value() ? r.json() : Json();
  }
  // A context holding a state with slices of the given (start, end) pairs and no recording.
  CommandContext with_slices(std::initializer_list<std::pair<double, double>> spans) {
    CommandContext c = ctx();
    SnibState s;
    // The name reappears in the exact state text compared in
    // RemovingSlicesKeepsTheSelectionInRange, so changing it here breaks that test.
    s.from = "x";
    for (auto [a, b] : spans) s.slices.push_back({a, b, std::nullopt, 0.0f, 0.0f, false, {}});
    c.state = write_snib_state(s);
    return c;
  }

  fs::path dir_;
  testing::ScopedEnv env_;
};

// Not handled is a third outcome beside value and error. The audition name belongs to it here,
// since its note is worked out by snib_audition_note instead, and another device's context turns
// away even a known name.
TEST_F(SnibCommands, AnswersOnlyItsDeviceAndNames) {
  CommandContext c = ctx();
  EXPECT_TRUE(run_snib_command("snib_audition", Json::object(), c).is_not_handled());
  EXPECT_TRUE(run_snib_command("slice", Json::object(), c).is_not_handled());
  c.device = "druvon";
  EXPECT_TRUE(run_snib_command("snib", Json::object(), c).is_not_handled());
}

TEST_F(SnibCommands, EveryFailureTextLeavesTheContextAsItWas) {
  CommandContext c = ctx();
  EXPECT_EQ(error("snib", Json::object(), c), "this Snib has no recording yet: open or drop an audio file");
  // State text that does not parse reads as an empty Snib rather than giving a parse error, and
  // the failed command leaves the bad text in place.
  c.state = "not json";
  EXPECT_EQ(error("snib", {{"how", "grid"}}, c), "this Snib has no recording yet: open or drop an audio file");
  // The file does not exist, yet the error is about the word, so "how" is checked before the
  // source is opened. Matching is exact: "Notes" fails on its capital and "onset" on its missing
  // s, while "onsets" is taken elsewhere as another word for transients.
  for (const char* word : {"Notes", "onset", "syllable"})
    EXPECT_EQ(error("snib", {{"how", word}, {"source", "/nowhere.wav"}}, c),
              std::string("unknown how '") + word + "': notes, transients, grid");
  EXPECT_FALSE(error("snib", {{"source", (dir_ / "missing.wav").string()}}, c).empty());
  const std::string five = wav("five.wav", {tone(5 * 48000)});
  EXPECT_EQ(error("snib", {{"source", five}, {"start", 10}}, c), "that range of the file is empty");
  // Half a second to 0.55 s holds 2400 frames, so "empty" also covers a range that is merely too
  // short to cut.
  EXPECT_EQ(error("snib", {{"source", five}, {"start", 0.5}, {"end", 0.55}}, c), "that range of the file is empty");
  const std::string silent = wav("silent.wav", {std::vector<float>(48000, 0.0f)});
  EXPECT_EQ(error("snib", {{"source", silent}}, c), "found nothing to cut in that audio (silent?)");
  // A regular file stands where a parent directory is needed, so creating the folder fails
  // whatever permissions the test runs with.
  std::ofstream(dir_ / "blocker") << "x";
  env_.set("QUORVANE_SNIBS_DIR", (dir_ / "blocker" / "saved").string());
  EXPECT_TRUE(error("snib", {{"source", five}, {"how", "grid"}}, c).starts_with("cannot make "));
  // A file name the recordings folder cannot take once the copy adds "_snib_xxxxxx".
  env_.set("QUORVANE_SNIBS_DIR", (dir_ / "saved").string());
  // The name is 254 bytes and fits the usual limit of 255, so the source itself can be written.
  // The copy's stem would be 250 + 12 = 262 bytes before any extension.
  const std::string long_name = wav(std::string(250, 'a') + ".wav", {tone(48000)});
  EXPECT_EQ(error("snib", {{"source", long_name}, {"how", "grid"}}, c),
            "cannot keep a copy of the recording in " + (dir_ / "saved").string() + ": the name is too long");

  CommandContext three = with_slices({{0, 1}, {1, 2}, {2, 3}});
  EXPECT_EQ(error("snib_slice", {{"gain_db", 1}}, three), "missing 'slice'");
  // Arguments that are not an object are answered like an object without the key.
  EXPECT_EQ(error("snib_slice", Json::array(), three), "missing 'slice'");
  // Text is accepted when it is a whole number, so "+" without digits fails although "+2" is a
  // valid index in a later test. The last value has more digits than a 64-bit integer holds and
  // must be refused, not wrapped.
  for (const Json& bad : {Json(-1), Json(2.5), Json("-1"), Json("two"), Json(""), Json("+"), Json(true),
                          Json("99999999999999999999999")})
    EXPECT_EQ(error("snib_slice", {{"slice", bad}}, three), "slice: a number from 0, or \"all\"") << bad.dump();
  EXPECT_EQ(error("snib_slice", {{"slice", 7}}, three), "no cut 7: this Snib has 3 (0 to 2)");
  CommandContext none = ctx();
  // With no slices the upper index in the text stays at 0 instead of becoming -1.
  EXPECT_EQ(error("snib_slice", {{"slice", 0}}, none), "no cut 0: this Snib has 0 (0 to 0)");
}

TEST_F(SnibCommands, CutsANewFileIntoASavedRecordingAndReCutsIt) {
  // 52800 frames are 1.1 s. Grid cells of 0.25 s give four whole cuts, and the remaining 0.1 s is
  // kept as a fifth.
  const std::string take = wav("Take 1.wav", {tone(52800)});
  CommandContext c = ctx();
  // An index past the coming cuts: with five slices the command must pull the selection back from
  // 9 to 4, the last one.
  c.params["slice"] = 9;
  const Json answer = ok("snib", {{"source", take}, {"how", "grid"}}, c);
  EXPECT_EQ(answer, (Json{{"cuts", 5}, {"from", "Take 1"}}));
  EXPECT_EQ(c.params["slice"], 4.0);
  SnibState st = parse_snib_state(c.state);
  ASSERT_TRUE(st.source);
  EXPECT_EQ(fs::path(*st.source).parent_path(), dir_ / "saved");
  EXPECT_EQ(st.how, "grid");
  ASSERT_EQ(st.slices.size(), 5u);
  EXPECT_TRUE(find_cached_sample(*st.source));

  // An edit, then a re-cut of the same recording by transients: source and name stay, edits go.
  ok("snib_slice", {{"slice", 0}, {"gain_db", -6}}, c);
  // Without a source the command cuts the recording the state already names. The word "onsets" is
  // stored as "transients", so the state holds one spelling for both.
  const Json again = ok("snib", {{"how", "onsets"}, {"slices", 2}}, c);
  const SnibState re = parse_snib_state(c.state);
  EXPECT_EQ(again["from"], "Take 1");
  EXPECT_EQ(re.source, st.source);
  EXPECT_EQ(re.how, "transients");
  EXPECT_LE(re.slices.size(), 2u);
  for (const Slice& s : re.slices) EXPECT_EQ(s.gain_db, 0.0f);
  // Counting the folder shows that the re-cut reused the saved copy and did not write a second
  // one.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_ / "saved")) ++files;
  EXPECT_EQ(files, 1u);
}

// A grid finer than the shortest slice still cuts a loud recording.
TEST_F(SnibCommands, FineGridsCutALoudRecording) {
  const std::string take = wav("take.wav", {tone(48000)});
  // At 120 bpm a beat is 500 ms, so the first three grids ask for cells of 50, 31.25 and 5 ms. The
  // last asks for 0.5 * 60 / 1000 s, which is 30 ms, through the tempo instead.
  for (const Json& args : {Json{{"grid", 0.1}}, Json{{"grid", 0.0625}}, Json{{"grid", 0.01}},
                           Json{{"grid", 0.5}, {"bpm", 1000}}}) {
    CommandContext c = ctx();
    Json full = args;
    full["source"] = take;
    full["how"] = "grid";
    const Json answer = ok("snib", full, c);
    EXPECT_GT(answer.value("cuts", 0), 0) << args.dump();
  }
}

TEST_F(SnibCommands, ACutInAJobToldToStopGivesUpAndSavesNothing) {
  const std::string take = wav("take.wav", {tone(48000)});
  CommandContext c = ctx();
  const CommandContext before = c;
  // Optional, so that a job that never ran the command is told apart from one that ran and failed.
  // The ASSERT below relies on this before reading the error text.
  std::optional<CommandResult> result;
  testing::run_in_stopped_job([&] { result = run_snib_command("snib", {{"source", take}}, c); });
  ASSERT_TRUE(result && result->is_error());
  EXPECT_EQ(result->error_text(), kDecodeStopped);
  EXPECT_EQ(c, before);
  // Not even the folder exists, so the stop takes effect before the saving step begins.
  EXPECT_FALSE(fs::exists(dir_ / "saved"));
  // Outside a job the same cut runs to its end.
  EXPECT_EQ(current_job_stop(), nullptr);
  ok("snib", {{"source", take}}, c);
}

TEST_F(SnibCommands, SliceLimitsFollowTheSlicesArgument) {
  const std::string ten = wav("ten.wav", {tone(10 * 48000)});
  // Whole numbers are clamped to 1..48 from 0 upwards, and 20.0 counts as whole. A negative
  // number, a fraction or a text is not clamped but ignored, which leaves the default of 16. The
  // 80 cells on offer exceed every limit, so the count of cuts shows the limit itself.
  const std::pair<Json, std::size_t> cases[] = {{Json(0), 1}, {Json(100), 48}, {Json(-3), 16},
                                                {Json(2.5), 16}, {Json("5"), 16}, {Json(20.0), 20}};
  for (const auto& [slices, want] : cases) {
    CommandContext c = ctx();
    // 0.25 beat at 120 bpm: 80 cells of 125 ms.
    const Json a = ok("snib", {{"source", ten}, {"how", "grid"}, {"grid", 0.25}, {"slices", slices}}, c);
    EXPECT_EQ(a["cuts"], want) << slices.dump();
  }
  // The tempo sets the grid: 0.5 beat at 60 bpm is half a second.
  CommandContext c = ctx();
  // Ten seconds in half-second cells give 20 cuts, below the limit of 48, so here the grid decides
  // the count and not the limit.
  EXPECT_EQ(ok("snib", {{"source", ten}, {"how", "grid"}, {"bpm", 60}, {"slices", 48}}, c)["cuts"], 20);
}

TEST_F(SnibCommands, LongFilesKeepTheirFirst120SecondsAndFourChannelsTheirFirstTwo) {
  // A period of 40 frames at 8 kHz is the same 200 Hz as the default tone, and the low rate keeps
  // 130 s of audio small.
  const std::string long_file = wav("long.wav", {tone(130 * 8000, 0.5f, 40)}, 8000);
  CommandContext c = ctx();
  ok("snib", {{"source", long_file}, {"how", "grid"}, {"bpm", 30}}, c);
  // Decodes the copy the cut saved, not the file it was given, because the shortened length and
  // channel count must show in what is kept.
  auto saved = decode_audio_file(*parse_snib_state(c.state).source);
  ASSERT_TRUE(std::holds_alternative<DecodedAudio>(saved));
  EXPECT_EQ(std::get<DecodedAudio>(saved).channels[0].size(), 120u * 8000u);

  // The last two channels are the loudest on purpose. A gain taken from the first two is 0.89 /
  // 0.4 = 2.225, which brings the first channel to 0.445. Taken from all four, the second channel
  // would reach only about 0.396. One gain for both channels keeps their balance.
  const std::string quad = wav("quad.wav", {tone(48000, 0.2f), tone(48000, 0.4f), tone(48000, 0.9f), tone(48000, 0.9f)});
  CommandContext q = ctx();
  ok("snib", {{"source", quad}, {"how", "grid"}, {"start", 0.25}}, q);
  auto two = decode_audio_file(*parse_snib_state(q.state).source);
  ASSERT_TRUE(std::holds_alternative<DecodedAudio>(two));
  const AudioChannels& ch = std::get<DecodedAudio>(two).channels;
  ASSERT_EQ(ch.size(), 2u);
  EXPECT_EQ(ch[0].size(), 36000u);
  float p0 = 0, p1 = 0;
  for (float v : ch[0]) p0 = std::max(p0, std::fabs(v));
  for (float v : ch[1]) p1 = std::max(p1, std::fabs(v));
  EXPECT_NEAR(p1, 0.89f, 1e-3f);  // normalised over the first two channels only
  EXPECT_NEAR(p0, 0.445f, 1e-3f);
}

// An hour-long recording whose pulses grow louder up to 130 s: a re-cut of a state naming it and
// a fresh cut both decode only the 120 s range they cut, not the hour, and slice within it (the
// loudest pulses, past 120 s, are not reached).
// The whole hour took 6.6 s to cut in the release build; a sanitizer slows the range's decode too.
#if defined(__SANITIZE_THREAD__)
constexpr double kRangeCutSeconds = 24.0;
#elif defined(__SANITIZE_ADDRESS__)
constexpr double kRangeCutSeconds = 12.0;
#else
// Less than half of the 6.6 s a whole-hour cut took, so decoding everything shows up while a
// slower machine still has room.
constexpr double kRangeCutSeconds = 3.0;
#endif

TEST_F(SnibCommands, CutsOfAnHourLongFileDecodeOnlyTheirRange) {
  const fs::path hour = dir_ / "hour.flac";
  // The level is 0.004 * t, so a pulse reaches about 0.48 at 120 s and 0.52 near 130 s. There is a
  // 0.2 s pulse every half second, and a cut that looked past its range would prefer the later,
  // louder ones.
  ASSERT_TRUE(testing::make_long_flac(hour, 3600, 48000,
                                      "aevalsrc=0.004*t*sin(2*PI*440*t)*lt(mod(t\\,0.5)\\,0.2):s=48000:d=130"))
      << "ffmpeg is needed (scripts/setup.sh installs it)";
  const auto within_range = [](const CommandContext& c) {
    const SnibState st = parse_snib_state(c.state);
    EXPECT_FALSE(st.slices.empty());
    for (const Slice& s : st.slices) EXPECT_LE(s.e, 120.0) << s.s;
  };
  // Uses the steady clock, so an adjustment of the system time during the cut cannot distort the
  // measurement.
  const auto seconds_of = [](auto&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };

  // The state names the hour-long file directly, with no slices, so the command takes the re-cut
  // path on a long source without a fresh cut having shortened it first.
  CommandContext again = ctx();
  SnibState named;
  named.source = hour.string();
  named.from = "hour";
  again.state = write_snib_state(named);
  const double recut = seconds_of([&] { ok("snib", {{"how", "onsets"}, {"slices", 48}}, again); });
  within_range(again);
  EXPECT_LT(recut, kRangeCutSeconds) << "a re-cut decodes its range, not the hour";

  CommandContext fresh = ctx();
  const double cut = seconds_of([&] { ok("snib", {{"source", hour.string()}, {"how", "onsets"}, {"slices", 48}}, fresh); });
  within_range(fresh);
  EXPECT_LT(cut, kRangeCutSeconds) << "a fresh cut decodes its range, not the hour";
  // The fresh cut must also save just its range: 120 s at 48 kHz is 5,760,000 frames.
  auto saved = decode_audio_file(*parse_snib_state(fresh.state).source);
  ASSERT_TRUE(std::holds_alternative<DecodedAudio>(saved));
  EXPECT_EQ(std::get<DecodedAudio>(saved).channels[0].size(), 120u * 48000u);
}

// A stereo float recording peaking at the float limit cuts as its quiet copy does: the two
// channels no longer mix to infinity and call it silent. NaN samples count as silence, so they
// leave a recording cuttable rather than dropping every region they fall in.
TEST_F(SnibCommands, RecordingsAtTheFloatLimitOrWithNaNsCut) {
  // 32-bit samples are needed because these values lie far beyond full scale. Both channels are
  // identical, so adding two peaks of 3.4e38 passes the largest float, about 3.403e38, unless the
  // mix scales them first.
  const auto float_wav = [&](const std::string& name, float amplitude, bool nans) {
    std::vector<float> x = tone(2 * 48000, amplitude);
    // Every 97th sample is a hole, about one each 2 ms, so no slice can avoid them.
    if (nans)
      for (std::size_t i = 0; i < x.size(); i += 97) x[i] = std::numeric_limits<float>::quiet_NaN();
    const fs::path p = dir_ / name;
    EXPECT_FALSE(write_wav_file(p, {x, x}, 48000, 32));
    return p.string();
  };
  const std::string quiet = float_wav("quiet.wav", 0.5f, false);
  const std::string loud = float_wav("loud.wav", 3.4e38f, false);
  const std::string holed = float_wav("holed.wav", 0.5f, true);
  for (const char* how : {"notes", "transients", "grid"}) {
    CommandContext c = ctx();
    const Json want = ok("snib", {{"source", quiet}, {"how", how}}, c);
    // The quiet copy must yield cuts, or the comparison below would pass with zero on both sides.
    ASSERT_GT(want.value("cuts", 0), 0) << how;
    for (const std::string& file : {loud, holed}) {
      CommandContext d = ctx();
      EXPECT_EQ(ok("snib", {{"source", file}, {"how", how}}, d)["cuts"], want["cuts"]) << how << " " << file;
    }
  }
}

TEST_F(SnibCommands, EditsChooseSlicesAndKeepThemWithinTheirLimits) {
  CommandContext c = with_slices({{0.0, 0.5}, {0.5, 1.0}, {1.0, 1.5}});
  c.params["slice"] = 1;
  // The word "all" is matched without regard to case, and a gain below the range stops at -24 dB
  // rather than being refused.
  EXPECT_EQ(ok("snib_slice", {{"slice", "ALL"}, {"gain_db", -40}}, c), (Json{{"cuts", 3}}));
  for (const Slice& s : parse_snib_state(c.state).slices) EXPECT_EQ(s.gain_db, -24.0f);
  // The sign in "+2" does not make the index relative. Slice 1 is selected, so a step of two would
  // lead to slice 3, which does not exist.
  ok("snib_slice", {{"slice", "+2"}, {"tune", 30}, {"reverse", true}, {"name", "hey"}, {"select", true}}, c);
  SnibState st = parse_snib_state(c.state);
  EXPECT_EQ(st.slices[2].tune, 24.0f);
  EXPECT_TRUE(st.slices[2].rev);
  EXPECT_EQ(st.slices[2].name, "hey");
  EXPECT_FALSE(st.slices[1].rev);
  EXPECT_EQ(c.params["slice"], 2.0);
  // Both times are offsets in milliseconds from the present edges: the start stops at 0 and the
  // end goes from 1.0 to 601 s. A gain that is not a number is ignored and does not fail the
  // command, so the other edits still apply.
  ok("snib_slice", {{"slice", 1}, {"start_ms", -5000}, {"end_ms", 600000}, {"gain_db", "loud"}}, c);
  st = parse_snib_state(c.state);
  EXPECT_EQ(st.slices[1].s, 0.0);
  EXPECT_DOUBLE_EQ(st.slices[1].e, 601.0);  // no recording: the length is unlimited
  EXPECT_EQ(st.slices[1].gain_db, -24.0f);
  // A slice keeps at least 0.02 s. The start asks for 0.9 s but stops at 0.5 - 0.02 = 0.48, and
  // the end then cannot come below 0.48 + 0.02 = 0.5, where it already is.
  ok("snib_slice", {{"slice", 0}, {"start_ms", 900}}, c);
  EXPECT_DOUBLE_EQ(parse_snib_state(c.state).slices[0].s, 0.48);
  ok("snib_slice", {{"slice", 0}, {"end_ms", -900}}, c);
  EXPECT_DOUBLE_EQ(parse_snib_state(c.state).slices[0].e, 0.5);
}

TEST_F(SnibCommands, NudgesStopAtTheRecordingsEndAndNeverCrossTheStart) {
  const std::string take = wav("one.wav", {tone(48000)});
  CommandContext c = ctx();
  ok("snib", {{"source", take}, {"how", "grid"}}, c);
  // With a recording the end stops at its length, 1.0 s. It may run over the slices that follow,
  // as neighbours do not limit each other.
  ok("snib_slice", {{"slice", 1}, {"end_ms", 600000}}, c);
  EXPECT_DOUBLE_EQ(parse_snib_state(c.state).slices[1].e, 1.0);

  // A slice ending before 0.02 s, and one starting within 0.02 s of the recording's end: the
  // limits cross, and the nudge leaves the slice as it was.
  SnibState st = parse_snib_state(c.state);
  // For the first slice the latest allowed start is 0.01 - 0.02, below zero. For the second the
  // earliest allowed end is 0.99 + 0.02 = 1.01, past the 1 s recording. Clamping to such crossed
  // limits would push an edge outside the audio.
  st.slices = {{0.0, 0.01, std::nullopt, 0, 0, false, {}}, {0.99, 0.995, std::nullopt, 0, 0, false, {}}};
  c.state = write_snib_state(st);
  ok("snib_slice", {{"slice", 0}, {"start_ms", 5}, {"end_ms", 50}}, c);
  ok("snib_slice", {{"slice", 1}, {"end_ms", 50}}, c);
  st = parse_snib_state(c.state);
  EXPECT_EQ(st.slices[0].s, 0.0);
  EXPECT_DOUBLE_EQ(st.slices[0].e, 0.06);  // the end still moves: its limits are fine
  EXPECT_EQ(st.slices[1].s, 0.99);
  EXPECT_EQ(st.slices[1].e, 0.995);
  for (const Slice& s : st.slices) EXPECT_GT(s.e, s.s);
}

TEST_F(SnibCommands, RemovingSlicesKeepsTheSelectionInRange) {
  CommandContext c = with_slices({{0, 1}});
  c.params["slice"] = 0;
  EXPECT_EQ(ok("snib_slice", {{"slice", 0}, {"remove", true}}, c), (Json{{"cuts", 0}}));
  EXPECT_EQ(c.params["slice"], 0.0);
  // Compares the whole text, so the order of the keys and the explicit null are part of what is
  // checked.
  EXPECT_EQ(*c.state, R"({"source":null,"from":"x","how":"","slices":[]})");
  CommandContext four = with_slices({{0, 1}, {1, 2}, {2, 3}, {3, 4}});
  four.params["slice"] = 3;
  // Selecting and removing the same slice leaves index 2 selected, which now holds the former
  // fourth slice and is the last of three.
  ok("snib_slice", {{"slice", 2}, {"select", true}, {"remove", true}}, four);
  EXPECT_EQ(four.params["slice"], 2.0);
  ok("snib_slice", {{"slice", "all"}, {"remove", true}, {"select", true}}, four);
  EXPECT_EQ(four.params["slice"], 0.0);
  // "select" with "all" on an empty list has nothing to pick.
  four.params["slice"] = 0;
  // "all" succeeds on an empty list where a numbered slice gives an error, since it asks for no
  // particular slice.
  EXPECT_EQ(ok("snib_slice", {{"slice", "all"}, {"select", true}}, four), (Json{{"cuts", 0}}));
  EXPECT_EQ(four.params["slice"], 0.0);
  // No state text at all becomes the full default document.
  CommandContext empty = ctx();
  ok("snib_slice", {{"slice", "all"}}, empty);
  EXPECT_EQ(*empty.state, R"({"source":null,"from":"","how":"","slices":[]})");
}

TEST_F(SnibCommands, AuditionKeysAndLengthsComeFromTheSlices) {
  // The slices last 0.05, 10, 0.5 and 0.3 s, chosen so that the first falls below the shortest
  // audition of 0.1 s and the second above the longest of 4 s.
  CommandContext c = with_slices({{0, 0.05}, {1, 11}, {11, 11.5}, {12, 12.3}});
  struct Case {
    Json args;
    double selected;
    std::uint8_t key;
    double seconds;
  };
  // Slice n plays key 36 + n, capped at 127, so slice 200 gives 127 and takes its length from the
  // last slice. A note wins over a slice and uses the selected slice's length: note 60 with slice
  // 2 selected lasts 0.5 s. Selections of -4 and 9 are pulled to the first and last slice.
  const Case cases[] = {
      {{{"slice", 3}}, 0, 39, 0.3},   {{{"slice", 200}}, 0, 127, 0.3}, {{{"slice", 0}}, 3, 36, 0.1},
      {{{"slice", 1}}, 0, 37, 4.0},   {{{"note", 60}, {"slice", 3}}, 2, 60, 0.5},
      {{{"note", 300}}, -4, 127, 0.1}, {{{"note", 20}}, 9, 20, 0.3},
  };
  for (const Case& k : cases) {
    c.params["slice"] = k.selected;
    const auto a = snib_audition_note(c, k.args);
    ASSERT_TRUE(a) << k.args.dump();
    EXPECT_EQ(a->key, k.key) << k.args.dump();
    EXPECT_NEAR(a->seconds, k.seconds, 1e-9) << k.args.dump();
  }
  // Arguments that give no usable index or note yield no audition at all, and neither does a Snib
  // without slices. Nothing is rounded or clamped from below here.
  EXPECT_FALSE(snib_audition_note(c, Json::array()));
  EXPECT_FALSE(snib_audition_note(c, {{"slice", -1}}));
  EXPECT_FALSE(snib_audition_note(c, {{"note", 1.5}}));
  CommandContext none = ctx();
  EXPECT_FALSE(snib_audition_note(none, {{"slice", 0}}));
}

}  // namespace
}  // namespace hm
