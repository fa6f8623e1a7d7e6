#pragma once
// A cheap key for noticing that a long text changed: its length and its two ends, hashed.
#include <cstdint>
#include <optional>
#include <string>

namespace hm {

// [any-thread] SipHash-1-3 (zero key) of the length, then up to 512 bytes from the start and as
// many from the end, each run preceded by its length; a fixed key when there is no text.
std::uint64_t text_fingerprint(const std::optional<std::string>& text);

}  // namespace hm
