// Threads racing to select different devices: exactly one id wins, and every caller agrees.
#include <gtest/gtest.h>

#include <atomic>
#include <string_view>
#include <thread>
#include <vector>

#include "clap-plugins/device_rows.h"

namespace hm {
namespace {

TEST(Selection, ConcurrentSelectorsAgreeOnOneWinner) {
  constexpr const char* kIds[] = {"resonance", "orvo", "eq", "gate"};
  constexpr int kThreadsPerId = 4;
  // The sixteen threads spin on this flag until all have been started, so that their calls overlap
  // instead of running one after another. The index k is captured by value, as the loop changes it
  // while the threads run.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  std::array<std::atomic<int>, 4> wins{};
  for (std::size_t k = 0; k < std::size(kIds); ++k) {
    for (int t = 0; t < kThreadsPerId; ++t) {
      threads.emplace_back([&, k] {
        while (!go.load()) std::this_thread::yield();
        if (select_device(kIds[k])) wins[k].fetch_add(1);
      });
    }
  }
  go.store(true);
  for (auto& t : threads) t.join();

  auto row = selected_row();
  ASSERT_TRUE(row);
  int winners = 0;
  for (std::size_t k = 0; k < std::size(kIds); ++k) {
    bool won = DEVICE_ROWS[*row].id == kIds[k];
    // Selecting the id that has already won succeeds again, so all four threads of the winning id
    // report true, not just the first one, and the other twelve report false.
    EXPECT_EQ(wins[k].load(), won ? kThreadsPerId : 0) << kIds[k];
    winners += won;
  }
  EXPECT_EQ(winners, 1);
}

}  // namespace
}  // namespace hm
