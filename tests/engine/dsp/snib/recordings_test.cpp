/*
 * Checks that recordings are saved to disk under cleaned names and loaded back through a cache
 * keyed by path, using real files in temporary folders. A load looks in the cache before it
 * decodes, and a SampleRef held by a caller keeps its entry from being evicted. No test empties
 * the cache, so the tests rely on paths that differ between them and on dropping their handles in
 * time. The last tests share long FLAC files, built once, to check the length limit and the memory
 * a load takes.
 */
#include "engine/dsp/snib/recordings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/assets/audio_file.h"
#include "support/fifo_reader.h"
#include "support/long_audio.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// SetUp only picks the folder and does not create it. Tests that write files themselves call
// create_directories first, while saving has to make its own folder.
class Recordings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs apart, and keep one test's paths from
    // hitting cache entries left by another.
    dir_ = fs::temp_directory_path() / ("snib_rec_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    env_.set("QUORVANE_SNIBS_DIR", (dir_ / "saved").string());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Needs dir_ to exist already. The result of write_wav_file tests true on failure, hence
  // EXPECT_FALSE.
  std::string write_tone(const std::string& name, float amplitude, std::size_t frames = 4800) {
    std::vector<float> ch(frames);
    for (std::size_t i = 0; i < frames; ++i) ch[i] = amplitude * std::sin(0.05f * static_cast<float>(i));
    const fs::path p = dir_ / name;
    EXPECT_FALSE(write_wav_file(p, {ch}, 48000, 24));
    return p.string();
  }

  fs::path dir_;
  testing::ScopedEnv env_;
};

// Takes the peak over all channels. A file that fails to decode makes std::get throw, which fails
// the calling test.
float file_peak(const std::string& path) {
  auto d = decode_audio_file(path);
  float peak = 0;
  for (const auto& ch : std::get<DecodedAudio>(d).channels)
    for (float v : ch) peak = std::max(peak, std::abs(v));
  return peak;
}

TEST_F(Recordings, SavesIntoTheFolderUnderACleanedNameNormalised) {
  // The NaN must not upset the search for the peak: 0.5 is the loudest sample, so the gain is 0.89
  // / 0.5 = 1.78.
  const std::vector<float> half{0.0f, 0.5f, -0.25f, NAN, 0.1f};
  const std::vector<std::vector<float>> channels{half, half};
  const SavedRecording a = save_recording(channels, 44100, "Take 1 (final)");
  ASSERT_TRUE(a.ok()) << a.error;
  const fs::path pa(a.path);
  EXPECT_EQ(pa.parent_path(), dir_ / "saved");
  const std::string name = pa.filename().string();
  ASSERT_EQ(name.size(), std::string("Take_1__final_snib_xxxxxx.wav").size());
  // Space and brackets each become an underscore and the trailing one is trimmed, leaving 13
  // characters. "_snib_" adds 6, so the random id starts at index 19.
  EXPECT_EQ(name.substr(0, 19), "Take_1__final_snib_");
  for (char c : name.substr(19, 6)) EXPECT_NE(snib_id_alphabet.find(c), std::string_view::npos) << name;
  EXPECT_NEAR(file_peak(a.path), 0.89f, 1e-4f);
  EXPECT_EQ(half[1], 0.5f);  // the caller's samples stay as they were
  EXPECT_TRUE(find_cached_sample(a.path));

  // The same name saved twice must give two files; the id tells them apart.
  const SavedRecording b = save_recording(channels, 44100, "Take 1 (final)");
  ASSERT_TRUE(b.ok());
  EXPECT_NE(a.path, b.path);

  const SavedRecording c = save_recording(std::vector<std::vector<float>>{{0.0f, 0.00001f}}, 48000, "???");
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(fs::path(c.path).filename().string().substr(0, 6), "_snib_");
  EXPECT_NEAR(file_peak(c.path), 0.00001f, 1e-6f);  // too quiet to normalise
}

TEST_F(Recordings, NamesAndFolders) {
  // Letters outside ASCII stay, while the check mark, the space and the outer underscores go.
  EXPECT_EQ(clean_recording_name("__Grüße-1 ✓__"), "Grüße-1");
  EXPECT_EQ(clean_recording_name("..."), "");
  env_.set("QUORVANE_SNIBS_DIR", "/x/y");
  EXPECT_EQ(saved_slices_dir(), fs::path("/x/y"));
  env_.clear("QUORVANE_SNIBS_DIR");
  env_.set("XDG_MUSIC_DIR", (dir_ / "Music").string());
  EXPECT_EQ(saved_slices_dir(), dir_ / "Music" / "Quorvane" / "Snibs");

  std::set<std::string> ids;
  for (int i = 0; i < 200; ++i) ids.insert(make_recording_id());
  // Ids are random, so a few repeats among 200 are tolerated: up to four still pass.
  EXPECT_GT(ids.size(), 195u);

  // The folder cannot be made: a file stands where it should be.
  fs::create_directories(dir_);
  { std::ofstream(dir_ / "file") << "x"; }
  env_.set("QUORVANE_SNIBS_DIR", (dir_ / "file" / "sub").string());
  const SavedRecording r = save_recording(std::vector<std::vector<float>>{{0.1f}}, 48000, "a");
  EXPECT_FALSE(r.ok());
  // rfind with position 0 is a prefix test; the system's own reason follows the colon and is left
  // open.
  EXPECT_EQ(r.error.rfind("cannot make " + (dir_ / "file" / "sub").string() + ": ", 0), 0u) << r.error;
}

TEST_F(Recordings, CacheSharesEntriesAndEvictsOnlyUnheldOnes) {
  fs::create_directories(dir_);
  const std::string p = write_tone("one.wav", 0.5f);
  {
    // The inner block matters: its handles die at the closing brace, so this entry can be evicted
    // further down.
    auto first = load_cached_sample(p);
    ASSERT_TRUE(std::holds_alternative<SampleRef>(first)) << std::get<std::string>(first);
    const SampleRef a = std::get<SampleRef>(first);
    EXPECT_EQ(a->data.frames(), 4800u);
    fs::remove(p);  // a hit never touches the file
    auto again = load_cached_sample(p);
    ASSERT_TRUE(std::holds_alternative<SampleRef>(again));
    // The same pointer shows that the entry is shared, not decoded a second time.
    EXPECT_EQ(std::get<SampleRef>(again).get(), a.get());
  }

  // Thirteen held: all stay.
  std::vector<SampleRef> held;
  for (int i = 0; i < 13; ++i) {
    auto r = load_cached_sample(write_tone("held" + std::to_string(i) + ".wav", 0.3f));
    // Keeping the handle is what lets the cache grow past its usual twelve entries.
    held.push_back(std::get<SampleRef>(r));
  }
  for (const auto& h : held) EXPECT_TRUE(find_cached_sample(h->path));
  // At least, not exactly, because entries from earlier loads may still be there.
  EXPECT_GE(recording_cache_size(), 13u);
  held.clear();

  // Thirteen unheld: twelve stay, the first one loaded is gone.
  std::vector<std::string> paths;
  for (int i = 0; i < 13; ++i) {
    paths.push_back(write_tone("free" + std::to_string(i) + ".wav", 0.2f));
    // The returned handle is a temporary that dies with this statement, so the entry is unheld
    // when the next load comes.
    ASSERT_TRUE(std::holds_alternative<SampleRef>(load_cached_sample(paths.back())));
  }
  EXPECT_EQ(recording_cache_size(), 12u);
  EXPECT_FALSE(find_cached_sample(paths[0]));
  EXPECT_FALSE(find_cached_sample(p));
  for (std::size_t i = 1; i < paths.size(); ++i) EXPECT_TRUE(find_cached_sample(paths[i]));
  // Gone from the cache: decoded again from the file.
  auto back = load_cached_sample(paths[0]);
  EXPECT_TRUE(std::holds_alternative<SampleRef>(back));
}

TEST_F(Recordings, AStoppedLoadGivesUpBetweenPacketsAndCachesNothing) {
  fs::create_directories(dir_);
  const std::size_t frames = 10 * 48000;
  const std::string p = write_tone("long.wav", 0.5f, frames);
  int asked = 0;
  // Says stop on the third question. The count staying at 3 shows that the loader does not ask
  // again after a yes.
  auto stopped = load_cached_sample(p, [&] { return ++asked == 3; });
  ASSERT_TRUE(std::holds_alternative<std::string>(stopped));
  EXPECT_EQ(std::get<std::string>(stopped), kDecodeStopped);
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(find_cached_sample(p));

  // The next load decodes the whole file, asked many more times on the way.
  asked = 0;
  // Never true, so this callback just counts the questions.
  auto whole = load_cached_sample(p, [&] { return ++asked < 0; });
  ASSERT_TRUE(std::holds_alternative<SampleRef>(whole)) << std::get<std::string>(whole);
  EXPECT_EQ(std::get<SampleRef>(whole)->data.frames(), frames);
  EXPECT_GT(asked, 10);
}

// A recording at a rate that cannot be played is refused with the reason, before it is decoded.
TEST_F(Recordings, RatesThatCannotBePlayedAreRefusedAndNothingIsCached) {
  fs::create_directories(dir_);
  const fs::path p = dir_ / "t.wav";
  ASSERT_FALSE(write_wav_file(p, {std::vector<float>(2000, 0.25f)}, 1, 16));
  int asked = 0;
  // The comma operator counts the call and then answers false; a count of 0 proves that refusal
  // comes before decoding.
  auto r = load_cached_sample(p.string(), [&] { return ++asked, false; });
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_EQ(std::get<std::string>(r), "t.wav has a sample rate of 1 Hz; 8000 to 768000 Hz can be played");
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(find_cached_sample(p.string()));
}

TEST_F(Recordings, OpensOnlyRegularFiles) {
  fs::create_directories(dir_);
  const std::string fifo = (dir_ / "pipe.wav").string();
  // Opening a FIFO for reading normally blocks until a writer appears, so the loader has to reject
  // it by file type.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto r = testing::read_beside_fifo(fifo, [&] { return load_cached_sample(fifo); });
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_EQ(std::get<std::string>(r), "cannot open " + fifo + ": not a regular file");
  auto missing = load_cached_sample((dir_ / "none.wav").string());
  EXPECT_TRUE(std::holds_alternative<std::string>(missing));
  // A saved state's path whose text before a NUL names a recording names none.
  const std::string tone = write_tone("tone.wav", 0.2f);
  // A C string ends at the NUL, so a plain open would find tone.wav, which exists. The NUL is
  // built with std::string because appending the literal "\0" would add nothing.
  auto cut = load_cached_sample(tone + std::string(1, '\0') + ".x");
  ASSERT_TRUE(std::holds_alternative<std::string>(cut));
  EXPECT_EQ(std::get<std::string>(cut), "cannot open " + tone + std::string(1, '\0') + ".x: No such file or directory");
}


// Long recordings, as small FLAC files of silence made once for the suite.
class LongRecordings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("snib_long_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // Both files hold 172800000 frames at their own rates: 48000 x 3600 and 8000 x 21600. The
    // second is six times over the limit only once counted at 48000 Hz.
    made_ = testing::make_silent_flac(dir_ / "hour.flac", 48000, "stereo", 3600) &&
            testing::make_silent_flac(dir_ / "six-hours.flac", 8000, "mono", 6 * 3600);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  // A fatal failure here skips the test body, so no test runs on missing files.
  void SetUp() override { ASSERT_TRUE(made_) << "ffmpeg could not make the long fixtures"; }

  static inline fs::path dir_;
  static inline bool made_ = false;
};

TEST_F(LongRecordings, AnHourLongRecordingHoldsItsStoredFormOnly) {
  const std::string path = (dir_ / "hour.flac").string();
  // A child process gives a peak memory figure that earlier tests have not raised. The lambda
  // returns an empty text for success, otherwise the reason.
  const testing::ChildRun run = testing::run_in_child([&]() -> std::string {
    auto loaded = load_cached_sample(path);
    if (auto* error = std::get_if<std::string>(&loaded)) return *error;
    const PcmBuffer& data = std::get<SampleRef>(loaded)->data;
    // The file is stereo but one channel is expected back.
    return data.frames() == 3600ull * 48000 && data.channels() == 1 && data.rate() == 48000.0f ? "" : "not the hour";
  });
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.text, "");
  if (testing::kResidentSizeIsOurs) {
    // Two channels of 32-bit floats would take 172800000 x 8 bytes, about 1382 MB, so holding the
    // whole decoded stereo sound at once would break this bound.
    EXPECT_LT(run.max_rss, 1000ull * 1000 * 1000) << run.max_rss;
  }
}

TEST_F(LongRecordings, ARecordingLongerThanAnHourIsRefused) {
  const std::string path = (dir_ / "six-hours.flac").string();
  auto loaded = load_cached_sample(path);
  ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
  EXPECT_EQ(std::get<std::string>(loaded),
            "six-hours.flac is longer than 172800000 frames at 48000 Hz, the most that can be played");
  EXPECT_FALSE(find_cached_sample(path));
}

}  // namespace
}  // namespace hm
