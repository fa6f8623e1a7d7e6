#pragma once
// What a neural model may cost, counted from its layout before anything of it is allocated: one
// cost model for NAM captures and learned networks alike. A model is refused when it holds more
// memory than kMaxModelBytes, when one core cannot step it at twice real time at 96 kHz (or at its
// own rate, when higher), or when reading and warming it up takes longer than kMaxBuildNs.
//
// The time figures are one idle core of the build machine (Xeon at 2.0 GHz, the SSE2 and AVX2
// code the plug-in ships), fitted to the steps of fifteen layouts of every kind and rounded up;
// bench/voltarn_limits.cpp finds the heaviest models they accept and loads and plays them beside
// the standard capture. The level match of a `.nam` load plays 15 s of DI through the model on
// top, once with the cabinet and once without, side by side: it costs what playing those 15 s
// costs, at most 4 s for a 48 kHz model at the step bound and 8 s for one at 96 kHz. It runs on
// the load's worker; a cabinet switch afterwards picks one of the two levels and plays nothing.
#include <cstdint>
#include <string_view>

#include "engine/util/numerics.h"

namespace hm::voltarn {

inline constexpr std::uint64_t kMaxModelBytes = std::uint64_t{64} << 20;
// The highest rate a capture is imported at; the LSTM prewarm follows a stored rate up to it.
inline constexpr double kMaxCaptureRate = 384000.0;

// Nanoseconds of one idle core per unit of work.
inline constexpr double kNsPerKernelMac = 0.16;   // a multiply-add of a matrix kernel held in registers
inline constexpr double kNsPerLoopMac = 0.3;      // one of the general matrix loop, through memory
inline constexpr double kNsPerChainedMac = 1.1;   // one that waits for the sum before it
inline constexpr double kNsPerCall = 26.0;        // entering a matrix kernel on a history frame
inline constexpr double kNsPerActivation = 1.25;  // one tanh or sigmoid
inline constexpr double kNsPerWeight = 4.0;       // decoding, checking and laying out one weight
// A sum's start and end weigh about as much as this many chained terms.
inline constexpr double kChainedMacsPerSum = 4.0;

// One step may take what a core can spare for a sample at twice real time: at 96 kHz 5.2 us, at a
// capture's own higher rate less.
inline constexpr double kMinPlayRate = 96000.0;
inline constexpr double kMaxStepNs = 0.5e9 / kMinPlayRate;
// Reading and warming up one model. A `.nam` load builds the model three times (the import's
// check and the two level matches, those side by side) and the rebuild that plays it once more:
// together under a second.
inline constexpr double kMaxBuildNs = 0.25e9;

inline constexpr std::string_view kTooSlowText = "the capture is too heavy to play in real time";
inline constexpr std::string_view kTooLongText = "the capture is too heavy to load in under a second";

// The work of one model, summed as its builder walks its layout.
struct ModelCost {
  double kernel_macs = 0;
  double loop_macs = 0;
  double chained_macs = 0;
  double calls = 0;
  double activations = 0;
  double warm_steps = 0;
  double weights = 0;
  double bytes = 0;
  double rate = 48000;  // the steps a second it plays

  double step_ns() const {
    return kernel_macs * kNsPerKernelMac + loop_macs * kNsPerLoopMac + chained_macs * kNsPerChainedMac +
           calls * kNsPerCall + activations * kNsPerActivation;
  }
  double build_ns() const { return weights * kNsPerWeight + warm_steps * step_ns(); }
};

enum class ModelFit : std::uint8_t { fits, too_big, too_slow, too_long };

// [any-thread] whether a model of this cost may be built, and if not why.
inline ModelFit model_fit(const ModelCost& c) {
  if (!(c.bytes <= static_cast<double>(kMaxModelBytes))) return ModelFit::too_big;
  if (!(c.step_ns() <= kMaxStepNs * kMinPlayRate / nan_max(c.rate, kMinPlayRate))) return ModelFit::too_slow;
  if (!(c.build_ns() <= kMaxBuildNs)) return ModelFit::too_long;
  return ModelFit::fits;
}

}  // namespace hm::voltarn
