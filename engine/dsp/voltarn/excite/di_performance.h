#pragma once
// A short, fixed performance of a DI guitar or bass from plucked-string models, the reference
// input for level matching, and the gated level measure used on it and on rig outputs.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/dsp/voltarn/rigdata/rig.h"

namespace hm::voltarn {

struct DiStroke {
  std::vector<float> notes;  // MIDI numbers, one per string struck
  float seconds;
  float mute;  // 0 ringing .. 1 fully damped
  float strum_ms;
};

struct PitchRange {
  bool enabled = false;
  float low_hz = 0.0f;
  float high_hz = 0.0f;
};

struct StrokeSpan {
  std::size_t start;
  std::size_t length;
  float hz;
};

struct DiPerformance {
  std::vector<float> samples;
  std::vector<StrokeSpan> strokes;
  std::string label = "built-in";
  bool recorded = false;
};

// [any-thread] the instrument's stroke table in play order.
const std::vector<DiStroke>& di_strokes(RigInstrument instrument);

// [any-thread] indices of the strokes whose first note lies in the range (all when disabled).
std::vector<std::size_t> select_strokes(const std::vector<DiStroke>& table, const PitchRange& range);

// [any-thread] the performance at the rate, gated level -24 dB; the same samples on every call.
DiPerformance synth_di_performance(RigInstrument instrument, float rate, const PitchRange& range);

// [any-thread] mean square level of the loud blocks of 1024 samples, in dB: blocks 30 dB or more
// below the one at the 5 % rank do not count. -120 for no samples.
float gated_level_db(std::span<const float> x);

}  // namespace hm::voltarn
