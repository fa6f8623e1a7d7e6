/*
 * Hashes at most 1024 bytes however long the text is. Up to 512 bytes both runs cover the whole
 * text; beyond 1024 the middle is not read.
 */
#include "panels/orvo/modview/text_fingerprint.h"

#include <algorithm>
#include <string_view>

#include "engine/util/siphash.h"

namespace hm {

std::uint64_t text_fingerprint(const std::optional<std::string>& text) {
  if (!text) return 0xd1fba762150c532cULL;
  const std::string_view t = *text;
  const std::size_t n = t.size(), m = std::min<std::size_t>(n, 512);
  return SipHasher::sip13()
      .write_u64_le(n)
      .write_u64_le(m)
      .write(t.substr(0, m))
      .write_u64_le(m)
      .write(t.substr(n - m))
      .finish();
}

}  // namespace hm
