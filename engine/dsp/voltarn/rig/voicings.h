#pragma once
// The voicing table of the parametric amp: five guitar rows, three bass rows and the EQ-only
// "linear" row, looked up by name with a fallback, and the built-in rigs made from them.
#include <span>
#include <string_view>

#include "engine/dsp/voltarn/rigdata/rig.h"

namespace hm::voltarn {

struct Voicing {
  std::string_view name;
  std::string_view label;
  std::string_view about;
  int stages = 0;
  float stage_gain[3] = {};  // each stage's share of the drive in dB
  float stage_bias[3] = {};
  float stage_hard[3] = {};  // share of the cubic clipper against tanh
  float couple_hp_hz = 20.0f;
  float couple_lp_hz = 20000.0f;
  float out_drive = 0.0f;  // 0 or less: no limiter
};

// [any-thread] the instrument's rows in table order (linear not among them).
std::span<const Voicing> voicing_rows(RigInstrument instrument);

// [any-thread] "linear" for either instrument, else the instrument's row of that exact name, else
// its row 2 (crunch for guitar, driven for bass). Never fails.
const Voicing& find_voicing(RigInstrument instrument, std::string_view name);

}  // namespace hm::voltarn
