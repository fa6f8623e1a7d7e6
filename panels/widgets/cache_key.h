#pragma once
// Keys of cached panel curves: a panel recomputes a curve only when the key of its inputs
// changes. SipHash with both key words 0.
#include <cstdint>
#include <span>
#include <string_view>

namespace hm {

// [any-thread] SipHash with `c` compression and `d` finalisation rounds, keys k0 and k1.
std::uint64_t siphash(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1, int c, int d);

// [any-thread] SipHash-1-3 of the text's bytes, the byte 0xFF, then `extra`.
std::uint64_t cache_key_id(std::string_view text, std::uint8_t extra);
// [any-thread] SipHash-1-3 of each value's bit pattern as 4 little-endian bytes, in order.
std::uint64_t cache_key_f32(std::span<const float> values);

}  // namespace hm
