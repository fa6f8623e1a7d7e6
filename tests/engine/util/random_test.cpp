/*
 * Draws 108 values from random_u64, eight on threads started together and a hundred on the main
 * thread, and expects no two alike.
 */
#include "engine/util/random.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace hm {
namespace {

TEST(RandomU64, ThreadsStartedTogetherAndRepeatedCallsDiffer) {
  constexpr int kThreads = 8;
  std::vector<std::uint64_t> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([&seen, i] { seen[i] = random_u64(); });
  // Each thread writes its own element, so no lock is needed, but push_back may move the storage
  // and must wait for the joins.
  for (auto& t : threads) t.join();
  for (int i = 0; i < 100; ++i) seen.push_back(random_u64());
  EXPECT_EQ(std::set<std::uint64_t>(seen.begin(), seen.end()).size(), seen.size());
}

}  // namespace
}  // namespace hm
