// The job table: shared loads, keys, late finishes, failures, eviction and the slot steps.
#include "engine/dsp/druvon/kit/kit_jobs.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "engine/dsp/druvon/kit/kit_fixture.h"
#include "support/stopped_job.h"

namespace hm {
namespace {

using State = KitJobStatus::State;

// Load jobs wait here instead of starting a thread, so that a test decides when each finishes.
class HeldLoaders : public ::testing::Test {
 protected:
  void SetUp() override {
    set_kit_loader_start([this](std::function<void()> body) -> std::optional<std::string> {
      if (refuse_) return std::string("Resource temporarily unavailable");
      pending_.push_back(std::move(body));
      return std::nullopt;
    });
  }
  void TearDown() override {
    finish_all();
    set_kit_loader_start(nullptr);
  }
  void finish_next() {
    ASSERT_FALSE(pending_.empty());
    auto body = std::move(pending_.front());
    pending_.pop_front();
    body();
  }
  void finish_all() {
    while (!pending_.empty()) finish_next();
  }

  // A one-pad kit of its own in a fresh folder.
  std::filesystem::path make_kit(const std::string& name) {
    const auto dir = folder_.root() / name;
    folder_.wav(name + "/hit.wav", 48000, 0.02);
    folder_.text(name + "/kit.json",
                 R"({"mics":["Close","Room"],"pads":[{"note":36,"layers":[{"vel":[1,127],"rr":[{"files":{"Close":"hit.wav","Room":"hit.wav"}}]}]}]})");
    return dir;
  }

  testing::KitFolder folder_;
  std::deque<std::function<void()>> pending_;
  bool refuse_ = false;
};

KitLoadRequest request_for(const std::filesystem::path& dir, double rate = 48000) { return {dir, {}, {}, rate}; }

TEST_F(HeldLoaders, TwoSlotsOnOneRequestShareOneJobAndOneKit) {
  const auto dir = make_kit("shared");
  auto a = std::make_shared<KitSlot>(), b = std::make_shared<KitSlot>();
  start_kit_slot_load(a, request_for(dir), 48000, false);
  start_kit_slot_load(b, request_for(dir), 48000, false);
  EXPECT_EQ(pending_.size(), 1u);
  EXPECT_EQ(kit_job_status(a->key.load()).state, State::Loading);
  EXPECT_EQ(a->kit(), nullptr);
  finish_all();
  ASSERT_NE(a->kit(), nullptr);
  EXPECT_EQ(a->kit(), b->kit());
  EXPECT_EQ(a->current().kit, a->kit().get());
  // Asked again once finished: answered at once, no new job.
  auto c = std::make_shared<KitSlot>();
  start_kit_slot_load(c, request_for(dir), 48000, false);
  EXPECT_TRUE(pending_.empty());
  EXPECT_EQ(c->kit(), a->kit());
}

TEST_F(HeldLoaders, ALoadStoppedByItsJobLeavesNoFailureBehind) {
  const auto dir = make_kit("stopped");
  auto slot = std::make_shared<KitSlot>();
  start_kit_slot_load(slot, request_for(dir), 48000, false);
  ASSERT_EQ(pending_.size(), 1u);
  const std::uint64_t key = slot->key.load();
  // The load runs inside a job already told to stop, as one the entry's deinit stopped.
  auto body = std::move(pending_.front());
  pending_.pop_front();
  testing::run_in_stopped_job(body);
  EXPECT_EQ(slot->kit(), nullptr);
  EXPECT_EQ(kit_job_status(key).state, State::Missing);
  // Asked again (the library initialised anew in the same process): a fresh job loads it.
  auto again = std::make_shared<KitSlot>();
  start_kit_slot_load(again, request_for(dir), 48000, false);
  ASSERT_EQ(pending_.size(), 1u);
  finish_all();
  EXPECT_NE(again->kit(), nullptr);
}

TEST_F(HeldLoaders, KeysFollowRateMutesAndTheKitFile) {
  const auto dir = make_kit("keys");
  const KitLoadRequest base = request_for(dir);
  const std::uint64_t key = kit_load_key(base);
  EXPECT_NE(key, 0u);
  EXPECT_EQ(kit_load_key(request_for(dir, 48000.4)), key);
  EXPECT_NE(kit_load_key(request_for(dir, 44100)), key);
  KitLoadRequest muted = base;
  muted.muted_mics = {"Room"};
  EXPECT_NE(kit_load_key(muted), key);
  KitLoadRequest both = base, swapped = base;
  both.muted_mics = {"Close", "Room"};
  swapped.muted_mics = {"Room", "Close"};
  EXPECT_EQ(kit_load_key(both), kit_load_key(swapped));
  KitLoadRequest assigned = base;
  Assign one;
  one.note = 40;
  one.file = "/tmp/x.wav";
  assigned.samples.push_back(one);
  EXPECT_NE(kit_load_key(assigned), key);
  for (double odd : {-5.0, std::nan(""), 1e30}) EXPECT_NE(kit_load_key(request_for(dir, odd)), 0u);
  // kit.json saved again: a new key, and so a new load.
  const auto file = dir / "kit.json";
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(3));
  EXPECT_NE(kit_load_key(base), key);
  std::filesystem::remove(file);
  EXPECT_NE(kit_load_key(base), key);

  // A muted mic's job loads its own kit.
  auto slot = std::make_shared<KitSlot>();
  const auto dir2 = make_kit("keys2");
  start_kit_slot_load(slot, request_for(dir2, 44100), 44100, false);
  start_kit_slot_load(slot, request_for(dir2, 48000), 48000, false);
  EXPECT_EQ(pending_.size(), 2u);
}

TEST_F(HeldLoaders, ALateFinishLeavesANewerKeysKitAlone) {
  const auto first = make_kit("late-a"), second = make_kit("late-b");
  auto slot = std::make_shared<KitSlot>();
  start_kit_slot_load(slot, request_for(first), 48000, false);
  start_kit_slot_load(slot, request_for(second), 48000, false);
  ASSERT_EQ(pending_.size(), 2u);
  finish_next();  // the first kit arrives after the slot moved on
  EXPECT_EQ(slot->kit(), nullptr);
  EXPECT_EQ(kit_job_status(kit_load_key(request_for(first))).state, State::Ready);
  finish_next();
  ASSERT_NE(slot->kit(), nullptr);
  EXPECT_EQ(slot->kit()->dir, second);
  // A dropped device's slot is skipped.
  const auto third = make_kit("late-c");
  auto gone = std::make_shared<KitSlot>();
  start_kit_slot_load(gone, request_for(third), 48000, false);
  gone.reset();
  finish_all();
  EXPECT_EQ(kit_job_status(kit_load_key(request_for(third))).state, State::Ready);
}

TEST_F(HeldLoaders, FailuresAreAnsweredAgain) {
  auto slot = std::make_shared<KitSlot>();
  const auto nowhere = folder_.root() / "no-such-kit";
  start_kit_slot_load(slot, request_for(nowhere), 48000, false);
  finish_all();
  const KitJobStatus failed = kit_job_status(slot->key.load());
  ASSERT_EQ(failed.state, State::Failed);
  EXPECT_EQ(failed.error.rfind("cannot read ", 0), 0u) << failed.error;
  const KitJobStatus again = start_kit_load(request_for(nowhere), slot);
  EXPECT_EQ(again.state, State::Failed);
  EXPECT_EQ(again.error, failed.error);
  EXPECT_TRUE(pending_.empty());

  // A loader that cannot start ends Failed at once, with the stored text.
  refuse_ = true;
  const auto dir = make_kit("unstarted");
  auto other = std::make_shared<KitSlot>();
  start_kit_slot_load(other, request_for(dir), 48000, false);
  const KitJobStatus s = kit_job_status(other->key.load());
  EXPECT_EQ(s.state, State::Failed);
  EXPECT_EQ(s.error, "could not start the kit loader: Resource temporarily unavailable");
  EXPECT_EQ(start_kit_load(request_for(dir), nullptr).error, s.error);
}

TEST_F(HeldLoaders, EvictionDropsTheLeastRecentlyAskedAndFailuresFirst) {
  const auto a = make_kit("ev-a"), b = make_kit("ev-b"), c = make_kit("ev-c"), d = make_kit("ev-d");
  const auto broken = folder_.root() / "ev-missing";
  for (const auto& dir : {a, b}) start_kit_load(request_for(dir), nullptr);
  start_kit_load(request_for(broken), nullptr);
  finish_all();
  const auto key = [](const std::filesystem::path& dir) { return kit_load_key(request_for(dir)); };
  ASSERT_EQ(kit_job_status(key(broken)).state, State::Failed);
  start_kit_load(request_for(c), nullptr);  // a new job: the failure goes before any kit
  EXPECT_EQ(kit_job_status(key(broken)).state, State::Missing);
  EXPECT_EQ(kit_job_status(key(a)).state, State::Ready);
  EXPECT_EQ(kit_job_status(key(b)).state, State::Ready);
  finish_all();

  start_kit_load(request_for(a), nullptr);  // a is asked for again: b is now the oldest
  start_kit_load(request_for(d), nullptr);
  EXPECT_EQ(kit_job_status(key(b)).state, State::Missing);
  EXPECT_EQ(kit_job_status(key(a)).state, State::Ready);
  EXPECT_EQ(kit_job_status(key(c)).state, State::Ready);
  EXPECT_EQ(kit_job_status(key(d)).state, State::Loading);  // a loading job is never removed

  // A kit a slot holds stays however many others come and go.
  auto slot = std::make_shared<KitSlot>();
  start_kit_slot_load(slot, request_for(c), 48000, false);
  finish_all();
  for (const char* name : {"ev-e", "ev-f", "ev-g"}) {
    start_kit_load(request_for(make_kit(name)), nullptr);
    finish_all();
  }
  EXPECT_EQ(kit_job_status(key(c)).state, State::Ready);
  EXPECT_EQ(kit_job_status(key(a)).state, State::Missing);
}

TEST_F(HeldLoaders, WaitingForAKit) {
  KitSlot empty;
  EXPECT_TRUE(wait_for_kit(empty, std::chrono::seconds(0)));  // key 0: nothing to wait for
  const auto dir = make_kit("wait");
  auto slot = std::make_shared<KitSlot>();
  start_kit_slot_load(slot, request_for(dir), 48000, false);
  EXPECT_FALSE(wait_for_kit(*slot, std::chrono::milliseconds(5)));
  EXPECT_EQ(wait_kit_job(slot->key.load(), std::chrono::milliseconds(1)).state, State::Loading);
  std::thread later([this] { finish_next(); });
  EXPECT_TRUE(wait_for_kit(*slot, std::chrono::seconds(30)));
  later.join();
  ASSERT_NE(slot->kit(), nullptr);
  EXPECT_EQ(wait_kit_job(12345, std::chrono::seconds(1)).state, State::Missing);
  // No request: the slot lets go of its kit.
  start_kit_slot_load(slot, std::nullopt, 48000, false);
  EXPECT_EQ(slot->key.load(), 0u);
  EXPECT_EQ(slot->kit(), nullptr);
}

TEST(KitJobs, ARealLoaderThreadPublishesAndOfflineWaits) {
  testing::KitFolder folder;
  folder.wav("hit.wav", 48000, 0.02);
  folder.text("kit.json", R"({"pads":[{"note":38,"layers":[{"vel":[1,127],"rr":[{"files":{"main":"hit.wav"}}]}]}]})");
  auto slot = std::make_shared<KitSlot>();
  start_kit_slot_load(slot, KitLoadRequest{folder.root(), {}, {}, 0}, 32000, true);
  ASSERT_NE(slot->kit(), nullptr);
  EXPECT_EQ(slot->kit()->rate, 32000.0f);
  EXPECT_EQ(slot->kit()->pads.size(), 1u);
  EXPECT_TRUE(drain_jobs());  // as the entry's deinit does: the loader thread is joined
}

}  // namespace
}  // namespace hm
