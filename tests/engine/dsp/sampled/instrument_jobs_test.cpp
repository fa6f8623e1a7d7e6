// The instrument job table: shared jobs, keys, late finishes, failures and what they leave in the
// slots, pruning, waits, and a real loader thread.
#include "engine/dsp/sampled/instrument_jobs.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "engine/dsp/druvon/kit/kit_fixture.h"
#include "support/stopped_job.h"

namespace hm::sampled {
namespace {

namespace fs = std::filesystem;
using State = InstrumentJobStatus::State;

// Load jobs wait here instead of starting a thread, so that a test decides when each finishes.
class Jobs : public ::testing::Test {
 protected:
  // A returned string is the reason a loader could not start; nullopt means the body was accepted.
  // The lambda captures this fixture, so it must not stay installed after the test.
  void SetUp() override {
    set_instrument_loader_start([this](std::function<void()> body) -> std::optional<std::string> {
      if (refuse_) return std::string("Resource temporarily unavailable");
      pending_.push_back(std::move(body));
      return std::nullopt;
    });
  }
  // Some tests end with a job still queued, so the queue is run dry first, while the test's own
  // decoder is still installed. Then both hooks are cleared, because the start function points
  // into this fixture and a test may leave a throwing decoder behind.
  void TearDown() override {
    finish_all();
    set_instrument_loader_start(nullptr);
    set_instrument_file_decoder_for_tests(nullptr);
  }
  // Runs the oldest queued body on the test's thread, so its results can be checked as soon as
  // this returns. The body leaves the queue before it runs, so the queue is in order whatever the
  // body does.
  void finish_next() {
    ASSERT_FALSE(pending_.empty());
    auto body = std::move(pending_.front());
    pending_.pop_front();
    body();
  }
  void finish_all() {
    while (!pending_.empty()) finish_next();
  }
  // A one-zone instrument of its own in a fresh folder.
  fs::path make(const std::string& name, int files = 1) {
    std::string rr;
    // Each file becomes one entry of the "rr" list, with a comma before every entry but the first:
    // two files give entries for s0.wav and s1.wav.
    for (int i = 0; i < files; ++i) {
      folder_.wav(name + "/s" + std::to_string(i) + ".wav", 48000, 0.02);
      rr += std::string(i ? "," : "") + R"({"files": {"main": "s)" + std::to_string(i) + R"(.wav"}})";
    }
    // The manifest's name differs from the folder's name, "Name waited" against "waited", which
    // lets a test tell which of the two a label came from.
    folder_.text(name + "/instrument.json",
                 R"({"id": ")" + name + R"(", "name": "Name )" + name +
                     R"(", "articulations": [{"id": "s", "kind": "sustain", "zones": [
                       {"root": 60, "layers": [{"vel": [1, 127], "rr": [)" + rr + "]}]}]}]}");
    return folder_.root() / name;
  }
  // The key is set before the load starts, because a finished job only fills a slot whose key
  // still matches its own.
  static std::shared_ptr<InstrumentSlot> slot_for(const InstrumentRequest& r) {
    auto slot = std::make_shared<InstrumentSlot>();
    slot->key = instrument_load_key(r);
    return slot;
  }

  hm::testing::KitFolder folder_;
  std::deque<std::function<void()>> pending_;
  bool refuse_ = false;
};

TEST_F(Jobs, TwoSlotsShareOneJobAndOneInstrument) {
  const InstrumentRequest r{make("shared"), 48000};
  auto a = slot_for(r), b = slot_for(r);
  EXPECT_EQ(start_instrument_load(r, a).state, State::Loading);
  const InstrumentJobStatus joined = start_instrument_load(r, b);
  // The second request reports the running job, still at zero progress because no body has run
  // yet, and the queue stays at one entry.
  EXPECT_EQ(joined.state, State::Loading);
  EXPECT_EQ(joined.progress, 0.0f);
  EXPECT_EQ(pending_.size(), 1u);
  EXPECT_EQ(instrument_job_status(a->key).state, State::Loading);
  finish_all();
  ASSERT_NE(a->instrument.get(), nullptr);
  EXPECT_EQ(a->instrument.get(), b->instrument.get());
  EXPECT_EQ(a->instrument.view().object, a->instrument.get().get());
  EXPECT_EQ(a->instrument.get()->key, a->key.load());
  // Asked again once finished: answered at once, no new job.
  const InstrumentJobStatus again = start_instrument_load(r, nullptr);
  EXPECT_EQ(again.state, State::Ready);
  EXPECT_EQ(again.instrument, a->instrument.get());
  EXPECT_TRUE(pending_.empty());
}

// The slot changes its key while the first job is still queued. That job finishes and stays Ready
// in the table, but its instrument is not put into the slot; only the second one is.
TEST_F(Jobs, ASlotThatMovedOnGetsNothing) {
  const InstrumentRequest first{make("late-a"), 48000}, second{make("late-b"), 48000};
  auto slot = slot_for(first);
  start_instrument_load(first, slot);
  slot->key = instrument_load_key(second);
  start_instrument_load(second, slot);
  finish_next();
  EXPECT_EQ(slot->instrument.get(), nullptr);
  EXPECT_EQ(instrument_job_status(instrument_load_key(first)).state, State::Ready);
  finish_next();
  ASSERT_NE(slot->instrument.get(), nullptr);
  EXPECT_EQ(slot->instrument.get()->folder, second.folder);
}

TEST_F(Jobs, KeysFollowTheFolderTheRateAndTheManifestsTime) {
  const fs::path dir = make("keys");
  const std::uint64_t key = instrument_load_key({dir, 48000});
  EXPECT_NE(key, 0u);
  // A rate that differs by a fraction of a hertz gives the same key, and so do trailing slashes on
  // the folder.
  EXPECT_EQ(instrument_load_key({dir, 48000.4}), key);
  EXPECT_EQ(instrument_load_key({fs::path(dir.string() + "//"), 48000}), key);
  // Backslashes and doubled slashes count as one separator, but the separator itself still
  // matters: "ab" and "a/b" stay apart.
  EXPECT_EQ(instrument_load_key({fs::path("a\\b"), 48000}), instrument_load_key({fs::path("a//b"), 48000}));
  EXPECT_NE(instrument_load_key({fs::path("ab"), 48000}), instrument_load_key({fs::path("a/b"), 48000}));
  // Negative, NaN and huge rates must still give a usable key. Zero is what a slot's key is set to
  // after a failure, so no request may produce it.
  for (double odd : {-5.0, std::nan(""), 1e30}) EXPECT_NE(instrument_load_key({dir, odd}), 0u);
  // Two rates, two jobs and two instruments.
  start_instrument_load({dir, 44100}, nullptr);
  start_instrument_load({dir, 48000}, nullptr);
  EXPECT_EQ(pending_.size(), 2u);
  finish_all();
  EXPECT_NE(instrument_job_status(instrument_load_key({dir, 44100})).instrument,
            instrument_job_status(key).instrument);
  // instrument.json written again (same content): a new key and a new job.
  const fs::path file = dir / "instrument.json";
  // Moving the file time forward by three seconds changes the key without waiting for the clock or
  // touching the content.
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(3));
  EXPECT_NE(instrument_load_key({dir, 48000}), key);
  EXPECT_EQ(start_instrument_load({dir, 48000}, nullptr).state, State::Loading);
  EXPECT_EQ(pending_.size(), 1u);
}

// The requests run p1, p2, p3, p2 again, then p4. When p5 starts, p4 and p2 are the two most
// recent, so p1, the oldest, goes. Without the second request for p2, p3 would be more recent than
// it.
TEST_F(Jobs, PruningKeepsTheTwoLatestUnheldInstruments) {
  std::vector<InstrumentRequest> r;
  for (const char* name : {"p1", "p2", "p3", "p4"}) r.push_back({make(name), 48000});
  auto held = slot_for(r[0]);
  start_instrument_load(r[0], held);
  for (std::size_t i = 1; i < 3; ++i) start_instrument_load(r[i], nullptr);
  finish_all();
  start_instrument_load(r[1], nullptr);  // used again: newer than p3
  start_instrument_load(r[3], nullptr);
  EXPECT_EQ(instrument_job_status(instrument_load_key(r[0])).state, State::Ready);  // held by a slot
  EXPECT_EQ(instrument_job_status(instrument_load_key(r[1])).state, State::Ready);
  EXPECT_EQ(instrument_job_status(instrument_load_key(r[3])).state, State::Loading);
  finish_all();
  // Once the slot lets go, p1 is a candidate too: the next new job keeps the two latest.
  held.reset();
  // Pruning happens when a new job starts, so the checks below hold while p5 is still queued.
  start_instrument_load({make("p5"), 48000}, nullptr);
  EXPECT_EQ(instrument_job_status(instrument_load_key(r[0])).state, State::Unknown);
  EXPECT_EQ(instrument_job_status(instrument_load_key(r[1])).state, State::Ready);
  EXPECT_EQ(instrument_job_status(instrument_load_key(r[3])).state, State::Ready);
}

TEST_F(Jobs, AFailedJobSticksAndEmptiesTheSlotsStillAskingForIt) {
  const fs::path dir = folder_.root() / "missing";
  fs::create_directories(dir);
  const InstrumentRequest r{dir, 48000};
  // The slot plays another instrument and now asks for this one.
  const InstrumentRequest good{make("before"), 48000};
  auto slot = slot_for(good);
  start_instrument_load(good, slot);
  finish_all();
  ASSERT_NE(slot->instrument.get(), nullptr);
  slot->key = instrument_load_key(r);
  auto other = std::make_shared<InstrumentSlot>();  // joined, then moved on: left alone
  // Any key other than the job's own will do; the failure must leave it as it is.
  other->key = 99;
  start_instrument_load(r, slot);
  start_instrument_load(r, other);
  finish_all();
  const InstrumentJobStatus failed = instrument_job_status(instrument_load_key(r));
  ASSERT_EQ(failed.state, State::Failed);
  // Searching from position 0 only makes this a prefix test; the system's reason after the colon
  // is left open.
  EXPECT_EQ(failed.text.rfind("cannot read " + path_text(dir / "instrument.json") + ": ", 0), 0u) << failed.text;
  // The failure clears the key and also drops the earlier instrument, so the slot does not go on
  // playing something it no longer asks for.
  EXPECT_EQ(slot->key.load(), 0u);
  EXPECT_EQ(slot->instrument.get(), nullptr);
  EXPECT_EQ(other->key.load(), 99u);
  // Asked again: the same failure, no new job.
  const InstrumentJobStatus again = start_instrument_load(r, nullptr);
  EXPECT_EQ(again.state, State::Failed);
  EXPECT_EQ(again.text, failed.text);
  EXPECT_TRUE(pending_.empty());
  EXPECT_EQ(instrument_job_status(12345).state, State::Unknown);
}

TEST_F(Jobs, ALoadStoppedByItsJobLeavesNoFailureBehind) {
  const InstrumentRequest r{make("stopped", 2), 48000};
  auto slot = slot_for(r);
  start_instrument_load(r, slot);
  ASSERT_EQ(pending_.size(), 1u);
  // The body is taken out by hand, because it has to run inside the stopped job and not through
  // finish_next.
  auto body = std::move(pending_.front());
  pending_.pop_front();
  hm::testing::run_in_stopped_job(body);
  EXPECT_EQ(slot->instrument.get(), nullptr);
  // Unknown, not Failed: a recorded failure would be given as the answer to every later request
  // for this key.
  EXPECT_EQ(instrument_job_status(instrument_load_key(r)).state, State::Unknown);
  // Asked again (the library initialised anew in the same process): a fresh job loads it.
  auto again = slot_for(r);
  EXPECT_EQ(start_instrument_load(r, again).state, State::Loading);
  ASSERT_EQ(pending_.size(), 1u);
  finish_all();
  EXPECT_NE(again->instrument.get(), nullptr);
}

TEST_F(Jobs, ALoaderThatCannotStartOrThrowsFails) {
  const InstrumentRequest r{make("refused"), 48000};
  auto slot = slot_for(r);
  refuse_ = true;
  // The refusal is known at once, so the call itself returns Failed and the slot's key is already
  // cleared, with nothing queued.
  const InstrumentJobStatus s = start_instrument_load(r, slot);
  EXPECT_EQ(s.state, State::Failed);
  EXPECT_EQ(s.text, "could not start the instrument loader: Resource temporarily unavailable");
  EXPECT_EQ(slot->key.load(), 0u);
  refuse_ = false;

  // The exception must not leave the job's body; its message ends up in the status text.
  set_instrument_file_decoder_for_tests([](const fs::path&, double) -> std::variant<DecodedInstrumentFile, std::string> {
    throw std::runtime_error("decoder broke");
  });
  const InstrumentRequest t{make("throws"), 48000};
  auto slot2 = slot_for(t);
  start_instrument_load(t, slot2);
  finish_all();
  const InstrumentJobStatus f = instrument_job_status(instrument_load_key(t));
  EXPECT_EQ(f.state, State::Failed);
  EXPECT_EQ(f.text, "the instrument could not be loaded: decoder broke");
  EXPECT_EQ(slot2->key.load(), 0u);
}

TEST_F(Jobs, WaitsAndTheLockedRead) {
  const InstrumentRequest r{make("waited"), 48000};
  const std::uint64_t key = instrument_load_key(r);
  start_instrument_load(r, nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  // Nothing runs the queued body during the wait, so it has to use its full 30 milliseconds and
  // then report Loading.
  const InstrumentJobStatus timed_out = wait_instrument_job(key, std::chrono::milliseconds(30));
  EXPECT_EQ(timed_out.state, State::Loading);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30));
  bool loading_listed = false;
  for (const InstrumentJobItem& item : instrument_job_items())
    loading_listed = loading_listed || (item.loading && item.label == "waited");
  EXPECT_TRUE(loading_listed);
  finish_all();
  const InstrumentJobStatus ready = wait_instrument_job(key, std::chrono::hours(1));
  ASSERT_EQ(ready.state, State::Ready);
  EXPECT_GT(ready.instrument->memory_bytes, 0u);
  bool ready_listed = false;
  // While loading, the item was listed under its folder's name; now it carries the name from the
  // manifest.
  for (const InstrumentJobItem& item : instrument_job_items())
    if (!item.loading && item.label == "Name waited") {
      ready_listed = true;
      EXPECT_EQ(item.memory, ready.instrument->memory_bytes);
      EXPECT_EQ(item.holders, 1u);  // the status answer held here
    }
  EXPECT_TRUE(ready_listed);
  // A key without a job is answered at once, despite the limit of an hour.
  EXPECT_EQ(wait_instrument_job(777, std::chrono::hours(1)).state, State::Unknown);
}

// The ordinary loader: a thread named "sampled-load", each file decoded once, by at most four
// decoding workers at a time.
TEST(InstrumentLoader, RunsOnItsOwnThreadAndDecodesEachFileOnce) {
  hm::testing::KitFolder folder;
  std::string rr;
  for (int i = 0; i < 12; ++i) {
    folder.wav("real/s" + std::to_string(i) + ".wav", 48000, 0.01);
    // Each file twice, and in a second layer again.
    rr += std::string(i ? "," : "") + R"({"files": {"main": "s)" + std::to_string(i) + R"(.wav"}})";
  }
  // The first layer lists the twelve files twice and the second once more: 36 samples, but only 12
  // files to decode.
  folder.text("real/instrument.json", R"({"articulations": [{"id": "s", "kind": "sustain", "zones": [
      {"root": 60, "layers": [{"vel": [1, 64], "rr": [)" + rr + "," + rr + R"(]},
                              {"vel": [65, 127], "rr": [)" + rr + "]}]}]}]}");
  std::mutex lock;
  std::map<fs::path, int> calls;
  std::atomic<int> running{0}, most{0};
  std::atomic<bool> named{false};
  set_instrument_file_decoder_for_tests([&](const fs::path& p, double rate) {
    const int now = running.fetch_add(1) + 1;
    // Raises the maximum without a lock. If another thread stores 4 while this one tries to
    // replace 2 with 3, the exchange fails, reloads 4 into seen, and the loop ends.
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    // Linux lists each thread's name here, so a decoding worker can see the loader thread while it
    // is alive.
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      if (name == "sampled-load") named = true;
    }
    // The pause makes the calls overlap; with very short files they might otherwise run one after
    // another and never show two workers at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
      // Several workers call this decoder, and the map is not safe for concurrent writes.
      std::lock_guard g(lock);
      ++calls[p];
    }
    running.fetch_sub(1);
    return decode_instrument_file(p, rate);
  });
  const InstrumentRequest r{folder.root() / "real", 48000};
  auto slot = std::make_shared<InstrumentSlot>();
  slot->key = instrument_load_key(r);
  start_instrument_load(r, slot);
  const InstrumentJobStatus s = wait_instrument_job(slot->key, std::chrono::seconds(60));
  // The decoder refers to local variables of this test, so it has to be removed before they go out
  // of scope.
  set_instrument_file_decoder_for_tests(nullptr);
  ASSERT_EQ(s.state, State::Ready);
  EXPECT_EQ(slot->instrument.get(), s.instrument);
  EXPECT_EQ(calls.size(), 12u);
  for (const auto& [path, n] : calls) EXPECT_EQ(n, 1) << path;
  EXPECT_LE(most.load(), 4);
  // One core lowers the expected overlap to 1. hardware_concurrency may also return 0 when the
  // count is unknown, and then the check always passes.
  EXPECT_GE(most.load(), std::min(2u, std::thread::hardware_concurrency()));
  EXPECT_TRUE(named.load());
  const auto& layers = s.instrument->articulations.at(0).zones.at(0).layers;
  // Sample 12 is where the list of files starts over, so it names s0.wav again and must share its
  // buffer; the second layer's first sample does too.
  EXPECT_EQ(layers.at(0).samples.at(0).buffers[0], layers.at(0).samples.at(12).buffers[0]);
  EXPECT_EQ(layers.at(0).samples.at(0).buffers[0], layers.at(1).samples.at(0).buffers[0]);
}

}  // namespace
}  // namespace hm::sampled
