#include "engine/util/random.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace hm {
namespace {

// SplitMix64's finaliser: every input bit reaches every output bit.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace

std::uint64_t random_u64() {
  // The counter keeps two calls in one clock tick on one thread apart.
  static std::atomic<std::uint64_t> calls{0};
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const auto wall = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  const auto thread = static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  const std::uint64_t n = calls.fetch_add(1, std::memory_order_relaxed);
  return mix(mix(now ^ mix(wall)) ^ mix(thread + 0x9e3779b97f4a7c15ull * (n + 1)));
}

}  // namespace hm
