#pragma once
// Stereo imager (device id "imager"): mid/side width, a 24 dB/oct high-pass on the side
// below `mono_below` that centres the low end, and an output trim. Publishes its output on
// two scope taps and the correlation and side-to-mid readouts for the vectorscope panel.
#include <array>
#include <memory>

#include "engine/device/device.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

class StereoImager final : public Device {
 public:
  // Readouts in the TapSet's values.
  static constexpr std::size_t kCorrelation = 0;
  static constexpr std::size_t kSideToMidDb = 1;
  static constexpr std::size_t kPeakLeft = 2;
  static constexpr std::size_t kPeakRight = 3;

  // [main-thread]
  StereoImager();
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

  float width() const { return width_; }
  float output() const { return output_; }
  bool mono_low() const { return mono_low_; }
  const std::array<Biquad, 2>& side_hp() const { return side_hp_; }

 private:
  TapWriter taps_;
  std::array<Biquad, 2> side_hp_{};
  float sample_rate_ = 48000.0f;
  float width_ = 1.0f;
  float output_ = 1.0f;
  bool mono_low_ = false;
  // Running averages: left x right, left^2, right^2 of the output, mid^2 before the trim.
  std::array<float, 4> corr_{};
  float side_power_ = 0.0f;  // side^2 after the width, before the trim
};

}  // namespace hm
