/*
 * Hashes the inputs of cached curves into 64-bit keys; floats count by bit pattern, so 0.0 and
 * -0.0 give different keys.
 */
#include "panels/widgets/cache_key.h"

#include <bit>

namespace hm {

std::uint64_t cache_key_id(std::string_view text, std::uint8_t extra) {
  return SipHasher::sip13().write(text).write_u8(0xFF).write_u8(extra).finish();
}

std::uint64_t cache_key_f32(std::span<const float> values) {
  SipHasher h = SipHasher::sip13();
  for (float v : values) h.write_u32_le(std::bit_cast<std::uint32_t>(v));
  return h.finish();
}

}  // namespace hm
