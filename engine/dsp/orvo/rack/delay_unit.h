#pragma once
// The rack's stereo echo: tempo sync, ping-pong, repeats filtered and optionally diffused on
// their way back into the lines, and ducking under the dry signal.
#include <array>
#include <cstddef>
#include <vector>

#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/orvo/rack/fx_unit.h"

namespace hm {

// Own values: time_ms, sync, feedback, ping_pong, low_cut (Hz), high_cut (Hz), mix, diffusion, duck.
class DelayUnit final : public FxUnit {
 public:
  void prepare(float sample_rate) override;
  // Clears the sound but keeps the write index, so the lines run on where they were.
  void reset() override;
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;

  const std::vector<float>& memory(std::size_t ch) const { return lines_[ch]; }
  const std::vector<float>& diffusion(std::size_t i) const { return diffusion_[i]; }
  // High-pass left, high-pass right, low-pass left, low-pass right.
  const Biquad& filter(std::size_t i) const { return filters_[i]; }
  std::size_t write_position() const { return write_; }
  float delay_samples() const { return delay_; }

 private:
  std::array<std::vector<float>, 2> lines_;
  // Left repeats pass 0 then 2, right repeats 1 then 3.
  std::array<std::vector<float>, 4> diffusion_;
  std::array<std::size_t, 4> diffusion_at_{};
  std::array<Biquad, 4> filters_{};
  std::size_t write_ = 0;
  float rate_ = 48000.0f;
  // The time glide's and the ducker's per-sample coefficients at this rate.
  float glide_ = 0.0f, attack_ = 0.0f, release_ = 0.0f;
  float low_cut_ = 0.0f, high_cut_ = 0.0f;
  float delay_ = 0.0f;  // smoothed, in samples; 0 = jump to the next target
  float duck_ = 0.0f;
  // Nothing written to the lines or the diffusers since they were last zeroed: a reset (the
  // rack's at every switch-on) then has megabytes less to clear.
  bool silent_ = true;
};

}  // namespace hm
