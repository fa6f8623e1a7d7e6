/*
 * Converts between bytes and base64 text, four characters to three bytes, by way of a 24-bit word.
 * The decoder refuses a faulty text as a whole and returns no partial bytes. The unpadded pair
 * wraps the padded one, so the checks live in one place.
 */
#include "engine/util/base64.h"

#include <algorithm>
#include <array>

namespace hm {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Builds the reverse table at compile time: the place in the alphabet for its 64 characters, -1
// for every other byte, "=" included. Indexing by unsigned char keeps bytes above 127 from
// becoming negative indexes.
constexpr std::array<std::int8_t, 256> make_values() {
  std::array<std::int8_t, 256> v{};
  for (auto& x : v) x = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return v;
}
constexpr auto kValues = make_values();

}  // namespace

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  // An empty text passes and decodes to no bytes.
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t g = 0; g < text.size(); g += 4) {
    const bool last = g + 4 == text.size();
    std::size_t pad = 0;
    // Padding is recognised only at the end of the last group. A "=" anywhere else is looked up
    // like a character, gets -1 and refuses the text.
    if (last) pad = text[g + 3] == '=' ? (text[g + 2] == '=' ? 2 : 1) : 0;
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const int v = kValues[static_cast<unsigned char>(text[g + i])];
      if (i >= 4 - pad) continue;  // a padding position, already checked to hold "="
      if (v < 0) return std::nullopt;
      bits |= static_cast<std::uint32_t>(v) << (18 - 6 * i);
    }
    // Bits below the last whole byte must be zero, so each byte sequence has one text.
    if (pad == 1 && (bits & 0xFFu) != 0) return std::nullopt;
    // "QQ==" decodes to the byte 0x41, while "QR==" would give the same byte with a stray bit left
    // over and is refused.
    if (pad == 2 && (bits & 0xFFFFu) != 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(bits >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(bits));
  }
  return out;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t bits = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (n > 1) bits |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) bits |= bytes[i + 2];
    // n bytes fill n + 1 characters and "=" takes the remaining places: the single byte 0x41
    // becomes "QQ==".
    for (std::size_t c = 0; c < 4; ++c)
      out += c <= n ? kAlphabet[(bits >> (18 - 6 * c)) & 63u] : '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode_unpadded(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // A tail of two characters holds one byte and a tail of three holds two; a single character has
  // just six bits.
  const std::size_t tail = text.size() % 4;
  if (tail == 1) return std::nullopt;
  // Padding the tail back out lets the strict reader check the alphabet and the stray bits.
  if (tail == 0) return base64_decode(text);
  std::string padded(text);
  padded.append(4 - tail, '=');
  return base64_decode(padded);
}

std::string base64_encode_unpadded(std::span<const std::uint8_t> bytes) {
  std::string out = base64_encode(bytes);
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

}  // namespace hm
