// What a kit load holds: a small FLAC of an hour's silence costs the pad its stored form, not a
// float copy of the hour; a kit of several such pads is refused by the load budget before it
// holds gigabytes; a sample longer than an hour at the device's rate is refused, never cut.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/assets/load_budget.h"
#include "engine/dsp/druvon/kit/kit_fixture.h"
#include "engine/dsp/druvon/kit/kit_jobs.h"
#include "engine/dsp/druvon/kit/playable_kit.h"
#include "support/long_audio.h"

namespace hm {
namespace {

constexpr std::uint64_t kBound = 1000ull * 1000 * 1000;  // 1 GB, peak resident size of the load

class KitMemory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hm-kit-memory-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return;
    dir_ = tmpl;
    made_ = testing::make_silent_flac(dir_ / "hour.flac", 48000, "stereo", 3600) &&
            testing::make_silent_flac(dir_ / "six-hours.flac", 8000, "mono", 6 * 3600);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  void SetUp() override { ASSERT_TRUE(made_) << "ffmpeg could not make the long fixtures (scripts/setup.sh installs it)"; }

  // A kit of one pad per file, all in a fresh folder that links the fixtures under those names.
  static std::filesystem::path kit_of(const std::string& name, const std::vector<std::pair<std::string, std::string>>& pads) {
    const auto kit = dir_ / name;
    std::filesystem::create_directories(kit);
    std::string json = R"({"mics":["main"],"pads":[)";
    int note = 36;
    for (const auto& [file, fixture] : pads) {
      std::error_code ec;
      std::filesystem::create_hard_link(dir_ / fixture, kit / file, ec);
      if (note > 36) json += ",";
      json += R"({"note":)" + std::to_string(note++) + R"(,"name":")" + file + R"(","layers":[{"vel":[1,127],"rr":[{"files":{"main":")" +
              file + R"("}}]}]})";
    }
    std::ofstream(kit / "kit.json", std::ios::binary | std::ios::trunc) << json << "]}";
    return kit;
  }

  // Loads the kit for a 48 kHz device as a job does.
  static KitJobStatus load(const std::filesystem::path& kit) {
    KitLoadRequest request{kit, {}, {}, 48000};
    const std::uint64_t key = kit_load_key(request);
    run_kit_load(request, std::make_shared<std::atomic<float>>(0.0f), key);
    return kit_job_status(key);
  }

  static inline std::filesystem::path dir_;
  static inline bool made_ = false;
};

TEST_F(KitMemory, AnHourLongPadHoldsItsStoredFormOnly) {
  const auto kit = kit_of("one", {{"hour.flac", "hour.flac"}});
  const testing::ChildRun run = testing::run_in_child([&]() -> std::string {
    const KitJobStatus s = load(kit);
    if (!s.kit) return "no kit: " + s.error;
    if (s.kit->pads.size() != 1 || !s.kit->warnings.empty()) return "the pad did not load";
    const PcmBuffer& b = *s.kit->pads[0].layers[0].round_robins[0].mics[0];
    // Two equal channels of silence are stored once.
    if (b.frames() != 3600ull * 48000 || b.channels() != 1 || !b.stereo()) return "not the hour, stored once";
    return "";
  });
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.text, "");
  if (testing::kResidentSizeIsOurs) {
    EXPECT_LT(run.max_rss, kBound) << run.max_rss;
  }
}

TEST_F(KitMemory, SixHourLongPadsAreRefusedByTheLoadBudget) {
  std::vector<std::pair<std::string, std::string>> pads;
  for (int i = 0; i < 6; ++i) pads.push_back({"hour" + std::to_string(i) + ".flac", "hour.flac"});
  const auto kit = kit_of("six", pads);
  const testing::ChildRun run = testing::run_in_child([&]() -> std::string {
    const KitJobStatus s = load(kit);
    if (s.state != KitJobStatus::State::Failed) return "the kit loaded";
    return load_budget_in_use() == 0 ? s.error : "the budget was not given back";
  });
  ASSERT_TRUE(run.ended);
  // Each pad's header states its hour of stereo: 6 x 2 channels x 172.8 M frames x 2 bytes.
  EXPECT_EQ(run.text, "the kit's samples need 3.9 GB, more than the 1 GB a load may hold");
  if (testing::kResidentSizeIsOurs) {
    EXPECT_LT(run.max_rss, kBound) << run.max_rss;
  }
}

TEST_F(KitMemory, ABufferALiveKitHoldsIsNotCountedAgain) {
  const auto kit = kit_of("grown", {{"hour.flac", "hour.flac"}});
  const testing::ChildRun run = testing::run_in_child([&]() -> std::string {
    const KitJobStatus first = load(kit);
    if (!first.kit) return "first: " + first.error;
    // The kit gains a second hour-long pad: its first hour is the live kit's buffer, shared, and
    // only the new hour counts (both would pass the budget).
    kit_of("grown", {{"hour.flac", "hour.flac"}, {"other.flac", "hour.flac"}});
    std::filesystem::last_write_time(kit / "kit.json",
                                     std::filesystem::last_write_time(kit / "kit.json") + std::chrono::seconds(2));
    const KitJobStatus second = load(kit);
    if (!second.kit) return "second: " + second.error;
    if (second.kit->pads.size() != 2) return "not both pads";
    const auto& shared = second.kit->pads[0].layers[0].round_robins[0].mics[0];
    return shared == first.kit->pads[0].layers[0].round_robins[0].mics[0] ? "" : "the first hour was decoded again";
  });
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.text, "");
  if (testing::kResidentSizeIsOurs) {
    EXPECT_LT(run.max_rss, kBound) << run.max_rss;
  }
}

TEST_F(KitMemory, ASampleLongerThanAnHourAtTheDeviceRateIsRefused) {
  // Six hours at 8 kHz are as many frames as an hour at 48 kHz, and play six hours on the device.
  const auto kit = kit_of("long", {{"six-hours.flac", "six-hours.flac"}});
  const KitJobStatus s = load(kit);
  ASSERT_TRUE(s.kit) << s.error;
  EXPECT_TRUE(s.kit->pads.empty());
  EXPECT_EQ(s.kit->warnings, std::vector<std::string>{"six-hours.flac is longer than 172800000 frames "
                                                      "at 48000 Hz, the most that can be played"});
}

}  // namespace
}  // namespace hm
