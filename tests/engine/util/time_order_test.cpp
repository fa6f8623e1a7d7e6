#include "engine/util/time_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace hm {
namespace {

struct Ev {
  unsigned time;
  int listed;  // where the host listed it, to see equal times keep their order
};

// Whatever order a host lists events in, they come out as a stable sort gives them, with room to
// merge and without it; a list already in order is left as it is and says so.
TEST(TimeOrder, EveryListingComesOutStablySorted) {
  std::mt19937 rng(7);
  const auto listing = [&](int kind, std::size_t n) {
    std::vector<Ev> v(n);
    for (std::size_t i = 0; i < n; ++i) {
      const auto k = static_cast<unsigned>(i);
      switch (kind) {
        case 0: v[i].time = k; break;                         // in order
        case 1: v[i].time = static_cast<unsigned>(n) - k; break;  // reversed
        case 2: v[i].time = rng() % 64; break;                // shuffled, many equal times
        case 3: v[i].time = (k * 37) % 101; break;            // a few sorted runs
        default: v[i].time = 5; break;                        // all at one time
      }
      v[i].listed = static_cast<int>(i);
    }
    return v;
  };
  for (int kind = 0; kind < 5; ++kind)
    for (std::size_t n : {0u, 1u, 2u, 3u, 17u, 256u, 4096u})
      for (bool room : {true, false}) {
        std::vector<Ev> v = listing(kind, n), expected = v, scratch(room ? n : 0);
        std::stable_sort(expected.begin(), expected.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
        const bool sorted_already = std::is_sorted(v.begin(), v.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
        const bool moved = sort_by_time(std::span(v), std::span(scratch), [](const Ev& e) { return e.time; });
        EXPECT_EQ(moved, !sorted_already) << kind << " " << n;
        ASSERT_EQ(v.size(), expected.size());
        for (std::size_t i = 0; i < n; ++i) {
          ASSERT_EQ(v[i].time, expected[i].time) << kind << " " << n << " at " << i;
          ASSERT_EQ(v[i].listed, expected[i].listed) << kind << " " << n << " at " << i;
        }
      }
}

}  // namespace
}  // namespace hm
