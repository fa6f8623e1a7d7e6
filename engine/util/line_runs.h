#pragma once
// A stretch of a circular line (a delay memory) walked as straight runs, so the loops over
// it need no wrap test per sample and can run in vectors.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace hm {

// [audio-thread, no alloc] the position n samples on from `index` in a line of `size` (n at
// most size).
inline std::uint64_t run_end(std::size_t size, std::uint64_t index, std::size_t n) {
  return index + n >= size ? index + n - size : index + n;
}

// [audio-thread, no alloc] n samples of a line of `size` from `index` on (n at most size), as
// one or two runs around its end: f(run start in the line, offset in the stretch, run length).
// Returns the position after them.
template <typename F>
[[gnu::always_inline]] inline std::uint64_t each_run(std::size_t size, std::uint64_t index, std::size_t n, F&& f) {
  const std::size_t first = std::min<std::size_t>(n, size - index);
  f(index, 0, first);
  if (first < n) f(0, first, n - first);
  return run_end(size, index, n);
}

}  // namespace hm
