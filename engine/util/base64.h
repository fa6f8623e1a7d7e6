#pragma once
// Standard base64 (the "+" and "/" alphabet) for binary payloads carried inside text state.
// Reading is strict: padding is required, and anything outside the alphabet (white space
// included), a misplaced "=" or stray bits in the last group refuse the whole text.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

// [any-thread] the bytes, or none when the text is not canonical padded base64.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// [any-thread] padded base64 of the bytes.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// The unpadded form that packed model weights travel in: written without "=", read with any
// trailing "=" dropped first. Stray bits in the last group still refuse the text, and so does a
// last group of one character (it cannot hold a byte).
// [any-thread]
std::optional<std::vector<std::uint8_t>> base64_decode_unpadded(std::string_view text);
// [any-thread]
std::string base64_encode_unpadded(std::span<const std::uint8_t> bytes);

}  // namespace hm
