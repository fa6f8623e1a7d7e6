#pragma once
// A block's events in time order, whatever order a host listed them in: sorted where they are
// kept, with no allocation, so the audio thread may do it every block.
#include <cstddef>
#include <span>
#include <utility>

namespace hm {

// [any-thread, no alloc] a stable insertion sort of `items` by `time_of(item)`; true when any
// item moved. A host's list is in order or nearly so, which makes this one pass; equal times keep
// the order they came in.
template <class T, class TimeOf>
bool sort_by_time(std::span<T> items, TimeOf time_of) {
  bool moved = false;
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (!(time_of(items[i]) < time_of(items[i - 1]))) continue;
    moved = true;
    T moving = std::move(items[i]);
    const auto at = time_of(moving);
    std::size_t j = i;
    for (; j > 0 && at < time_of(items[j - 1]); --j) items[j] = std::move(items[j - 1]);
    items[j] = std::move(moving);
  }
  return moved;
}

}  // namespace hm
