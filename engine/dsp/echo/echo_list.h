#pragma once
// The repeats the delay plays for a single click, worked out from its parameter values: when
// each arrives, how loud it is and on which side it sounds. A picture of the pattern for the
// delay panel, not a measurement: filters, saturation, wobble, ducking and width are left out.
#include <cstdint>
#include <vector>

#include "engine/device/params.h"

namespace hm {

struct EchoTap {
  double time = 0.0;        // seconds after the dry sound
  float level = 0.0f;       // dB relative to the first repeat
  std::uint32_t repeat = 0; // repeat number from 0; the head group in the space echo
  std::uint8_t left = 0;    // 1: sounds on the left
  std::uint8_t right = 0;   // 1: sounds on the right
};

// Repeats within `span` seconds, by time ascending, down to -70 dB; names missing from the map
// take the delay's catalogue defaults.
// [any-thread]
std::vector<EchoTap> delay_echo_list(const ParamMap& params, double tempo, double span);

}  // namespace hm
