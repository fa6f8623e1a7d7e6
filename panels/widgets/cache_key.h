#pragma once
// Keys of cached panel curves: a panel recomputes a curve only when the key of its inputs
// changes. SipHash-1-3 with both key words 0, from the kit's one SipHash.
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/util/siphash.h"

namespace hm {

// [any-thread] SipHash-1-3 of the text's bytes, the byte 0xFF, then `extra`.
std::uint64_t cache_key_id(std::string_view text, std::uint8_t extra);
// [any-thread] SipHash-1-3 of each value's bit pattern as 4 little-endian bytes, in order.
std::uint64_t cache_key_f32(std::span<const float> values);

}  // namespace hm
