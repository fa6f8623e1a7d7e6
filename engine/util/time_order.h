#pragma once
// A block's events in time order, whatever order a host listed them in: sorted where they are
// kept, with no allocation, so the audio thread may do it every block.
#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>

namespace hm {

// [any-thread, no alloc] a stable sort of `items` by `time_of(item)`; true when any item moved.
// Equal times keep the order they came in. A host's list is in order, or a few sorted runs, so the
// runs are found and merged pairwise through `scratch` (at least as long as `items`): one pass when
// sorted, n log n however the host listed them. Without room to merge it sorts by insertion.
template <class T, class TimeOf>
bool sort_by_time(std::span<T> items, std::span<T> scratch, TimeOf time_of) {
  const std::size_t n = items.size();
  std::size_t first_descent = 1;
  while (first_descent < n && !(time_of(items[first_descent]) < time_of(items[first_descent - 1]))) ++first_descent;
  if (first_descent >= n) return false;
  if (scratch.size() < n) {
    for (std::size_t i = first_descent; i < n; ++i) {
      if (!(time_of(items[i]) < time_of(items[i - 1]))) continue;
      T moving = std::move(items[i]);
      const auto at = time_of(moving);
      std::size_t j = i;
      for (; j > 0 && at < time_of(items[j - 1]); --j) items[j] = std::move(items[j - 1]);
      items[j] = std::move(moving);
    }
    return true;
  }
  // Each pass merges neighbouring sorted runs of `from` into `to`, until one run is left.
  std::span<T> from = items, to = scratch.first(n);
  const auto run_end = [&](std::size_t at) {
    while (++at < n && !(time_of(from[at]) < time_of(from[at - 1]))) {}
    return at;
  };
  for (std::size_t runs = 2; runs > 1; std::swap(from, to)) {
    runs = 0;
    for (std::size_t start = 0; start < n; ++runs) {
      const std::size_t mid = run_end(start);
      const std::size_t end = mid < n ? run_end(mid) : n;
      std::size_t a = start, b = mid, out = start;
      while (a < mid && b < end) to[out++] = std::move(time_of(from[b]) < time_of(from[a]) ? from[b++] : from[a++]);
      while (a < mid) to[out++] = std::move(from[a++]);
      while (b < end) to[out++] = std::move(from[b++]);
      start = end;
    }
  }
  if (from.data() != items.data()) std::move(from.begin(), from.end(), items.begin());
  return true;
}

}  // namespace hm
