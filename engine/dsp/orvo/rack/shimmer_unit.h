#pragma once
// The shimmer reverb: a long eight-line feedback delay network behind input diffusion, with
// slow line modulation, freeze, and a pitch shifter in its feedback path that makes the tail
// climb (or sink) in octaves or fifths.
#include <array>
#include <cstddef>
#include <vector>

#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/orvo/rack/fx_unit.h"

namespace hm {

// Own values: decay_s, size, damping, amount, pitch (0 octave up, 1 fifth up, 2 two octaves
// up, 3 octave down), mod, freeze, predelay_ms, low_cut (Hz), mix.
class ShimmerUnit final : public FxUnit {
 public:
  void prepare(float sample_rate) override;
  void reset() override;
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;
  void meters(std::array<float, 8>& out) override {
    out[0] = level_;
    out[1] = freeze_;
  }

  const std::vector<float>& line(std::size_t k) const { return lines_[k]; }
  const std::vector<float>& diffuser(std::size_t i) const { return diffusers_[i]; }
  const std::vector<float>& predelay() const { return predelay_; }
  const std::vector<float>& shifter() const { return shifter_; }
  float freeze() const { return freeze_; }
  float level() const { return level_; }
  // The predelay of the last block in samples and the shifter's phase step per sample.
  float predelay_samples() const { return predelay_samples_; }
  float shifter_step() const { return shifter_step_; }

 private:
  static constexpr std::size_t kStretch = 128;  // samples whose phases are worked out together
  // What a block's samples share: the settings of process, worked out once per call.
  struct Block {
    const std::array<float, 8>& length;
    const std::array<float, 8>& keep;
    float damp, feedback, scale, longest, window, freeze_step;
  };
  // [audio-thread, no alloc] m samples of a stretch, stage after stage (process checks that none
  // reads what the stretch writes).
  void run_block(const Block& b, const float* fade, const float* mod_sin, const float* mod_cos, const float* heads,
                 std::array<float, 8>& damped, float* left, float* right, std::size_t m, float mix);

  std::array<std::vector<float>, 8> lines_;
  std::array<std::vector<float>, 4> diffusers_;
  std::array<std::size_t, 4> diffuser_at_{};
  std::vector<float> predelay_;
  std::vector<float> shifter_;
  std::size_t shifter_at_ = 0;
  std::size_t counter_ = 0;  // the write position of the lines and the predelay
  std::array<float, 8> damping_{};
  std::array<Biquad, 2> low_cut_{};
  float low_cut_hz_ = 0.0f;
  float rate_ = 48000.0f;
  float shifter_phase_ = 0.0f, shifter_lp_ = 0.0f, mod_phase_ = 0.0f;
  float freeze_ = 0.0f;
  float level_ = 0.0f;
  float predelay_samples_ = 1.0f, shifter_step_ = 0.0f;
};

}  // namespace hm
