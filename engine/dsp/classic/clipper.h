#pragma once
// Clipper (device id "clipper"): drives the signal into a ceiling and clips it at four times
// the rate (a 129-tap Kaiser-windowed low-pass, run as a 4-phase interpolator and a decimator),
// with a knee from a hard corner to a tanh curve; a 16-frame look-ahead gain catches what the
// filters overshoot, so no output sample before the trim exceeds the ceiling. Delta plays
// what is clipped off. A constant 48 frames of latency, matched by the dry path.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/classic/classic.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Meter taps: 0 driven input level, 1 output level, 2 reduction dB.
// Readouts: 0 the block's largest reduction dB, 1 input peak, 2 the smoothed ceiling (linear).
class Clipper final : public Device {
 public:
  static constexpr std::uint32_t kLatency = 48;
  static constexpr std::size_t kTaps = 129;
  // Frames worked together, stage by stage; a multiple of the eight vector lanes.
  static constexpr std::size_t kChunk = 32;

  // [main-thread]
  Clipper();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [audio-thread, no alloc]
  std::uint32_t latency() const override { return kLatency; }
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  enum Control { kInput, kOutput, kCeiling, kShape, kDelta, kControls };
  const SmoothedControl& control(Control c) const { return controls_[c]; }
  const std::array<float, kTaps>& filter() const { return h_; }

 private:
  struct Chunk;
  // [audio-thread, no alloc] one run of at most kChunk frames through every stage.
  void run(float* left, float* right, std::size_t n, float& in_peak, float& most_reduction);
  // [audio-thread, no alloc] the stages that work across eight frames at a time.
  void oversample(Chunk& c, std::size_t n) const;
  void clip(Chunk& c, std::size_t n) const;
  void decimate(Chunk& c, std::size_t n) const;

  TapWriter taps_;
  // Interpolation phases: phase_[j][k] multiplies the j-th oldest of the 33 newest inputs.
  std::array<std::array<float, 4>, 33> phase_{};
  // What the stages carry from one run to the next, oldest first: the last 48 driven inputs
  // per channel (the interpolator's window and the dry path), the last 32 frames of the
  // oversampled signal as four phases per channel, and the last 16 required gains, smoothed
  // gains and decimated outputs of the look-ahead.
  std::array<std::array<float, 48>, 2> driven_{};
  std::array<std::array<std::array<float, 32>, 4>, 2> oversampled_{};
  std::array<float, 16> gain_ring_{};
  std::array<float, 16> smooth_ring_{};
  std::array<std::array<float, 16>, 2> out_delay_{};
  alignas(16) std::array<float, kTaps> h_{};
  float lookahead_gain_ = 1.0f;
  float lookahead_release_ = 0.99f;
  float env_in_ = 0.0f;
  float env_out_ = 0.0f;
  float meter_release_ = 0.999f;
  std::array<SmoothedControl, kControls> controls_{SmoothedControl::at(1.0f), SmoothedControl::at(1.0f),
                                                   SmoothedControl::at(0.8912509f), SmoothedControl::at(0.3f),
                                                   SmoothedControl::at(0.0f)};
  bool initialised_ = false;
};

}  // namespace hm
