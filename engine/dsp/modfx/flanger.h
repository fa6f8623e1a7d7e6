#pragma once
// Flanger (device id "flanger"): the signal mixed with a copy whose delay of a few milliseconds
// a triangle LFO sweeps, with positive or negative feedback. Through zero, the dry path is
// itself delayed by 10 ms and the inverted copy sweeps around that point, so the comb passes
// through zero delay for the deep tape-style cancellation; the 10 ms are reported as latency.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/filters/param_smoother.h"
#include "engine/dsp/modfx/synced_lfo.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Meter taps: 0 input peak, 1 output peak (both channels).
class Flanger final : public Device {
 public:
  // Readouts in the TapSet's values, written after every block once prepared.
  static constexpr std::size_t kLfoPhase = kLfoPhaseReadout;
  static constexpr std::size_t kLfoRate = kLfoRateReadout;
  // Left delay at the block's last frame in ms, less 10 ms times the through-zero glide (the
  // offset from the dry delay when through zero); 0 after an empty block.
  static constexpr std::size_t kDelayMs = 2;

  // kThrough glides 0 (normal) to 1 (through zero); delay in ms, spread in cycles.
  enum Control { kThrough, kDelay, kDepth, kFeedback, kSpread, kMix, kControls };

  // [main-thread]
  Flanger();
  // [main-thread] sizes the lines for 30 ms
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc] processes min(left, right) frames; leaves the audio alone until prepared
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [audio-thread, no alloc] the dry path's 10 ms while through zero is on
  std::uint32_t latency() const override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  std::size_t line_length() const { return lines_[0].size(); }
  bool through_zero() const { return through_zero_; }
  const ParamSmoother& control(Control c) const { return controls_[c]; }

 private:
  // The frame's glided settings, shared by both channels.
  struct Frame {
    float through, delay_ms, depth, feedback, mix;
  };
  // [audio-thread, no alloc] one frame of one channel; returns the output sample and leaves
  // the swept delay in samples in `delay`.
  float run_channel(std::size_t ch, float x, float phase, const Frame& f, float& delay);
  // [audio-thread, no alloc] the line read between slots at `pos`; the slot this frame writes
  // reads as `current`, never as the sample it held a line ago.
  float read(std::size_t ch, float pos, float current) const;
  // [audio-thread, no alloc] silence in the lines and the feedback; the sweep goes on.
  void clear_lines();

  std::array<std::vector<float>, 2> lines_;
  TapWriter taps_;
  std::array<ParamSmoother, kControls> controls_{};
  std::size_t write_ = 0;
  std::array<float, 2> feedback_sample_{};
  SyncedLfo lfo_;
  float sample_rate_ = 48000.0f;
  float rate_hz_ = 0.25f;
  float sync_ = 0.0f;
  bool through_zero_ = false;
};

}  // namespace hm
