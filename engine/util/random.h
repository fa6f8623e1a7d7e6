#pragma once
// Seeds for ids and generators: not for secrets.
#include <cstdint>

namespace hm {

// A 64-bit value from the clock and the calling thread's identity, mixed so that two threads
// asking in the same instant get different values, and one thread asking twice does too.
// [any-thread]
std::uint64_t random_u64();

}  // namespace hm
