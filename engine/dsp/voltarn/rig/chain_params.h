#pragma once
// The 13 per-sample parameters of a rig chain and the one rule that derives them from a rig and
// the live control offsets, shared by the device and the offline render.
#include <array>

#include "engine/dsp/voltarn/rigdata/rig.h"

namespace hm::voltarn {

// 0 input gain (linear), 1 drive dB, 2 tight Hz, 3 push dB, 4 sag, 5 low clean, 6..9 bass, mid,
// treble, presence dB, 10 cabinet blend, 11 output gain (linear), 12 neural drive (linear).
using ChainParams = std::array<float, 13>;

inline constexpr std::size_t kCabBlend = 10;

// The live offsets on top of a rig, in the device's parameter order (without `ab`).
struct LiveControls {
  float gain = 0.0f;
  float bass = 0.0f;
  float mid = 0.0f;
  float treble = 0.0f;
  float presence = 0.0f;
  float tight = 0.0f;
  float cab_blend = 1.0f;
  float level_db = 0.0f;
  float input_db = 0.0f;
};

// [any-thread, no alloc]
ChainParams chain_params_of(const Rig& rig, const LiveControls& live);

}  // namespace hm::voltarn
