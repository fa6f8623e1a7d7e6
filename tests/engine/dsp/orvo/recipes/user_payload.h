#pragma once
// Builds user wavetable payloads for tests: records of (amplitude, phase) as the state keeps them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/dsp/orvo/recipes/user_table.h"
#include "engine/util/base64.h"

namespace hm::testing {

inline std::string payload(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& records) {
  std::vector<std::uint8_t> bytes;
  for (const auto& [amp, phase] : records)
    for (const std::uint16_t v : {amp, phase}) {
      bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  return base64_encode(bytes);
}

inline UserTable user_table(std::uint64_t frames, std::uint64_t harm, std::string data) {
  return UserTable{.name = "mine", .about = "", .data = std::move(data), .frames = frames, .harm = harm};
}

}  // namespace hm::testing
