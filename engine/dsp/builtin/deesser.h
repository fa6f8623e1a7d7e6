#pragma once
// De-esser (device id "deesser"): splits each channel at `freq` into a low band and the rest,
// follows the level of the high band and turns the rest down by as many dB as that level
// exceeds the threshold, up to `amount_db`. The low band passes untouched.
#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Meter taps: 0 reduction dB, 1 detector envelope; scope taps: 2 input mid, 3 output mid.
// Readouts: 0 reduction dB, 1 detector level dB.
class DeEsser final : public Device {
 public:
  // [main-thread]
  DeEsser();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  static constexpr std::size_t kChunk = 64;

  float reduction_db() const { return reduction_db_; }
  float envelope() const { return envelope_; }

 private:
  // [audio-thread, no alloc] one chunk of at most kChunk frames.
  void split(float* left, float* right, std::size_t n);

  TapWriter taps_;
  // Left stage 1, left stage 2, right stage 1, right stage 2.
  std::array<Biquad, 4> low_split_{};
  std::array<Biquad, 4> high_split_{};
  float sample_rate_ = 48000.0f;
  float threshold_db_ = -30.0f;
  float amount_db_ = 8.0f;
  float envelope_ = 0.0f;
  float reduction_db_ = 0.0f;
  float quiet_envelope_ = 0.0f;  // detector levels below this are under the threshold
  // 0.5 ms attack and 40 ms release of the detector, fixed per rate.
  float attack_coef_ = 0.0f;
  float release_coef_ = 0.0f;
};

}  // namespace hm
