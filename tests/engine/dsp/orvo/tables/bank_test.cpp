/*
 * Tests the factory table bank: clamped indices, sharing, rebuilding, frame and preview positions,
 * and concurrent requests. One call, table, builds when needed and returns a shared reference; the
 * other, find, only reports a table that is currently held. The bank does not keep tables alive
 * itself, so the tests control lifetime through their own references and use the build counter to
 * tell sharing from rebuilding. Expected samples are computed directly from the recipe spectra.
 */
#include "engine/dsp/orvo/tables/bank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/dsp/orvo/recipes/catalogue.h"
#include "engine/dsp/orvo/recipes/recipe_driver.h"

namespace hm {
namespace {

// Looks the index up by frame count, so the preview test does not depend on catalogue order. A
// miss is recorded as a failure and 0 is returned, which keeps the caller on a valid index.
std::size_t first_table_with_frames(std::uint64_t frames) {
  for (std::size_t i = 0; i < kFactoryTableCount; ++i)
    if (factory_table_facts(i).frames == frames) return i;
  ADD_FAILURE() << "no factory table of " << frames << " frames";
  return 0;
}

// Reference cycle with harmonics limited to h, made without going through the bank.
std::vector<float> cycle_of(const Spectrum& s, std::size_t h) {
  std::vector<float> out(kCycleLength);
  band_limited_cycle(s, h, out);
  return out;
}

TEST(WavetableBank, IndicesAbove159AreTable159) {
  const auto a = WavetableBank::table(159);
  EXPECT_EQ(WavetableBank::table(200), a);
  // The lookup succeeds only because a still holds table 159.
  EXPECT_EQ(WavetableBank::find(1000), a);
}

TEST(WavetableBank, AHeldTableIsSharedAndOnceDroppedIsBuiltAgainEqual) {
  auto first = WavetableBank::table(5);
  // Read after the first request, since only differences count: other tests may have built this
  // table in the same process.
  const auto builds = WavetableBank::build_count(5);
  EXPECT_EQ(WavetableBank::table(5), first);
  EXPECT_EQ(WavetableBank::find(5), first);
  EXPECT_EQ(WavetableBank::build_count(5), builds);

  // Copied, because the reset below lets the table and its samples go.
  const std::vector<float> kept = first->samples;
  first.reset();
  EXPECT_EQ(WavetableBank::find(5), nullptr);  // the audio side never builds
  const auto again = WavetableBank::table(5);
  EXPECT_EQ(WavetableBank::build_count(5), builds + 1);
  EXPECT_EQ(again->samples, kept);
}

TEST(WavetableBank, FramesSitAtEvenPositionsFromZeroToOne) {
  const std::size_t index = 0;  // four frames
  const auto t = WavetableBank::table(index);
  ASSERT_EQ(t->frames, 4u);
  for (std::size_t j = 0; j < 4; ++j) {
    // Dividing by 3, not 4, puts the frames at 0, 1/3, 2/3 and 1, so both ends of the range are
    // included.
    const auto want = cycle_of(factory_frame_spectrum(index, j / 3.0f), kSpectrumBins - 1);
    for (std::size_t n = 0; n < kCycleLength; n += 97)
      EXPECT_NEAR(t->frame(0, j)[n], want[n], 1e-5f) << "frame " << j;
  }
}

TEST(WavetableBank, PreviewsSampleAtMost48PositionsEvenly) {
  struct Case {
    std::uint64_t table_frames, preview_frames;
  };
  // One table lies above the limit and is thinned from 64 to 48 positions; the other keeps its 4.
  for (const Case c : {Case{64, 48}, Case{4, 4}}) {
    const std::size_t index = first_table_with_frames(c.table_frames);
    const auto p = WavetableBank::preview(index);
    ASSERT_EQ(p->frames, c.preview_frames);
    ASSERT_EQ(p->points.size(), c.preview_frames * kPreviewPoints);
    EXPECT_EQ(WavetableBank::preview(index), p);
    const std::size_t last = c.preview_frames - 1;
    // The first and last frames pin the ends and the second pins the spacing.
    for (const std::size_t j : {std::size_t{0}, std::size_t{1}, last}) {
      const auto want = cycle_of(
          factory_frame_spectrum(index, recipes::frame_position(j, c.preview_frames)), 100);
      // Preview point q is sample 8q of a cycle limited to 100 harmonics.
      for (std::size_t q = 0; q < kPreviewPoints; q += 17)
        EXPECT_NEAR(p->points[j * kPreviewPoints + q], want[q * 8], 1e-5f) << index << " " << j;
    }
  }
}

TEST(WavetableBank, ConcurrentCallersShareOneBuildAndTheAudioSideNeverWaits) {
  const std::size_t index = 126;  // the dearest recipe: a build long enough to overlap
  // If anything still held this table, no build would run and the test would show nothing.
  ASSERT_EQ(WavetableBank::find(index), nullptr);
  const auto builds = WavetableBank::build_count(index);

  // Holds the threads back until all exist, so that their requests overlap.
  std::atomic<bool> go{false};
  std::vector<std::shared_ptr<const Wavetable>> got(4);
  std::vector<std::thread> callers;
  for (std::size_t t = 0; t < got.size(); ++t)
    callers.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      // Each thread writes only its own element, so the vector needs no lock; it is read after the
      // joins.
      got[t] = WavetableBank::table(index);
    });
  // Another table requested meanwhile is not held up by the build above.
  std::atomic<bool> other_first{false};
  callers.emplace_back([&] {
    while (!go.load()) std::this_thread::yield();
    const auto other = WavetableBank::table(0);
    // An unchanged count means table 0 arrived before the long build was counted as done.
    other_first.store(other != nullptr && WavetableBank::build_count(index) == builds);
  });
  go.store(true);

  // The audio side keeps getting "not yet" answers while the build runs, then the table.
  std::uint64_t misses = 0;
  std::shared_ptr<const Wavetable> seen;
  while (!(seen = WavetableBank::find(index))) {
    ++misses;
    std::this_thread::yield();
  }
  for (auto& t : callers) t.join();
  // Many empty answers show that find returned at once; a lookup that waited for the build would
  // hardly miss at all.
  EXPECT_GT(misses, 10u);
  EXPECT_TRUE(other_first.load());
  // Four callers, one build: the later ones received the result of the first.
  EXPECT_EQ(WavetableBank::build_count(index), builds + 1);
  for (const auto& t : got) EXPECT_EQ(t, got[0]);
  EXPECT_EQ(seen, got[0]);
}

}  // namespace
}  // namespace hm
