// A sample file that cannot be played, as each loader of samples words it: the file once, named
// as the kit or instrument names it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "engine/assets/audio_file.h"
#include "engine/assets/audio_limits.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit/kit_save.h"
#include "engine/dsp/druvon/kit/playable_kit.h"
#include "engine/dsp/druvon/kit_fixture.h"
#include "engine/dsp/druvon/kit_manifest.h"
#include "engine/dsp/sampled/loaded_instrument.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// Moves on by one character after each match, so overlapping matches count separately: "aa" occurs
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(SampleFault, EveryLoaderNamesTheFileOnce) {
  testing::TempFolder lib;
  const fs::path kit = testing::write_kit(lib.path(), "slow", R"({"name": "Slow", "pads": [
    {"note": 38, "name": "Snare", "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "drums/s.wav"}}]}]}]})");
  // One hertz below the lowest rate that can be played, so the file is well formed and fails on
  // its rate alone. write_wav_file returns something that tests true on failure, hence
  // ASSERT_FALSE.
  ASSERT_FALSE(write_wav_file(kit / "drums/s.wav", AudioChannels(1, std::vector<float>(800, 0.5f)), 7999, 16));
  const std::string fault = " has a sample rate of 7999 Hz; 8000 to 768000 Hz can be played";
  // Reading the manifest succeeds, because the fault lies in the audio and appears once a loader
  // opens the file.
  ManifestRead manifest = read_kit_manifest(kit);
  ASSERT_TRUE(manifest.manifest) << manifest.error;

  struct Case {
    const char* loader;
    std::function<std::vector<std::string>()> warnings;
    std::string named;
  };
  // All three loaders are pointed at the same file. The kit loader and kit save name it relative
  // to the kit folder, the instrument loader by its full path.
  const Case cases[] = {
      {"kit loader",
       [&] {
         std::atomic<float> progress{0};
         return build_playable_kit(1, kit, *manifest.manifest, 48000, {}, {}, progress).warnings;
       },
       "drums/s.wav"},
      {"instrument loader",
       [&] {
         auto m = sampled::Manifest::from_json(R"({"articulations": [{"id": "s", "kind": "sustain", "zones": [
           {"root": 60, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "drums/s.wav"}}]}]}]}]})");
         EXPECT_TRUE(std::holds_alternative<sampled::Manifest>(m));
         std::atomic<float> progress{0};
         return sampled::load_instrument(2, kit, std::get<sampled::Manifest>(m), 48000, progress).warnings;
       },
       (kit / "drums/s.wav").string()},
      {"kit save",
       [&] {
         DruvonState state;
         state.kit = kit.string();
         auto r = save_kit(lib.path(), state, "Slower", std::nullopt);
         // A failed save returns its error text, wrapped here as a single warning so that the loop
         // can treat the three alike. A save that succeeded would give an empty list and fail the
         // size check.
         if (auto* e = std::get_if<std::string>(&r)) return std::vector<std::string>{*e};
         return std::vector<std::string>{};
       },
       "drums/s.wav"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> warnings = c.warnings();
    ASSERT_EQ(warnings.size(), 1u) << c.loader;
    EXPECT_EQ(warnings[0], c.named + fault) << c.loader;
    EXPECT_EQ(occurrences(warnings[0], "s.wav"), 1u) << c.loader;
  }
  // The refused save must not leave a folder for the new kit behind.
  EXPECT_FALSE(fs::exists(lib / "user/slower"));
}

// The wording itself: kept when it begins with the name shown, the decoder's bare file name
// given its place, anything else led by the name.
TEST(SampleFault, WordsTheNameOnce) {
  struct Case {
    const char* shown;
    const char* fault;
    const char* worded;
  };
  // A leading name counts only when it ends there, so "s.wavy" is not taken for "s.wav". The
  // second row swaps the decoder's bare name for the longer one shown. In the last, the shown path
  // ends in a slash and has no file name to look for, so the whole fault is kept behind it.
  const Case cases[] = {
      {"s.wav", "s.wav has a sample rate of 1 Hz", "s.wav has a sample rate of 1 Hz"},
      {"drums/s.wav", "s.wav is longer than 9 frames", "drums/s.wav is longer than 9 frames"},
      {"drums/s.wav", "drums/s.wav: gone", "drums/s.wav: gone"},
      {"/kits/a/s.wav", "no audio track in file", "/kits/a/s.wav: no audio track in file"},
      {"s.wav", "s.wavy is no name of it", "s.wav: s.wavy is no name of it"},
      {"drums/", "cannot open drums/", "drums/: cannot open drums/"},
  };
  for (const Case& c : cases) EXPECT_EQ(sample_fault(c.shown, c.fault), c.worded) << c.shown << " / " << c.fault;
}

}  // namespace
}  // namespace hm
