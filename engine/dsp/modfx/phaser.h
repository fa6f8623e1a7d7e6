#pragma once
// Phaser (device id "phaser"): twelve first-order all-pass stages per channel whose corner an
// LFO sweeps +-2.5 octaves around a centre, fed back and mixed with the dry signal so notches
// move through the spectrum. The chain always runs all twelve stages: a change of the stage
// count crossfades over 10 ms between two taps of one warm chain instead of clicking.
#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/filters/param_smoother.h"
#include "engine/dsp/modfx/synced_lfo.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Meter taps: 0 input peak, 1 output peak (both channels).
class Phaser final : public Device {
 public:
  // Readouts in the TapSet's values, written after every block.
  static constexpr std::size_t kLfoPhase = kLfoPhaseReadout;
  static constexpr std::size_t kLfoRate = kLfoRateReadout;
  static constexpr std::size_t kCornerHz = 2;  // left corner at the block's last frame; 0 after an empty block

  static constexpr std::size_t kMaxStages = 12;
  enum Control { kDepth, kFeedback, kCenter, kSpread, kMix, kControls };  // spread in cycles

  // [main-thread]
  Phaser();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc] processes min(left, right) frames
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  std::size_t stages() const { return stages_; }
  std::size_t previous_stages() const { return previous_stages_; }
  float stage_fade() const { return stage_fade_; }
  const ParamSmoother& control(Control c) const { return controls_[c]; }
  // [any-thread, no alloc] the all-pass corner for a centre, depth and LFO phase, as process
  // computes it.
  float corner_hz(float center, float depth, float phase) const;

 private:
  struct Stage {
    float in = 0.0f, out = 0.0f;
  };
  using Pair = std::array<float, 2>;  // left, right
  // [audio-thread, no alloc] frames of both channels through their chains with the all-pass
  // coefficients, feedback amounts and stage fades of each frame; the wet samples go to `wet`.
  // The channels share nothing, so their stages run side by side.
  void run_chains(std::span<float> left, std::span<float> right, std::span<const Pair> a,
                  std::span<const float> feedback, std::span<const float> fade, std::span<Pair> wet);
  // [audio-thread, no alloc] silence in the stages and the feedback; the sweep goes on.
  void clear_chains();

  TapWriter taps_;
  std::array<ParamSmoother, kControls> controls_{};
  std::array<std::array<Stage, 2>, kMaxStages> chains_{};  // stage, then channel
  std::array<float, 2> feedback_sample_{};
  std::size_t stages_ = 6;
  std::size_t previous_stages_ = 6;
  SyncedLfo lfo_;
  float sample_rate_ = 48000.0f;
  float stage_fade_ = 0.0f;  // weight of the previous stage count, 1 down to 0
  float rate_hz_ = 0.4f;
  float sync_ = 0.0f;
};

}  // namespace hm
