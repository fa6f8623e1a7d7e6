#pragma once
// Bass enhancer (device id "bassenh"): a fourth-order Linkwitz-Riley split at the crossover;
// the mono band below it, divided by its own peak envelope, goes through the Chebyshev
// polynomials T2, T3 and T4, which turn a tone into its 2nd, 3rd and 4th harmonics (heard as
// the missing fundamental). Those are band-passed between the crossover and six times it and
// added to both channels, while the dry low band can be turned down.
#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/filters/param_smoother.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Scope taps: 0 mono input, 1 mono output, 2 the added harmonics.
// Readouts: 0 envelope of the low band, 1 peak of the added harmonics, 2 output peak.
class BassEnhancer final : public Device {
 public:
  // Two sections per band: left low, left high, right low, right high, then the harmonic
  // path's high-pass pair and low-pass pair.
  enum Section { kLeftLow = 0, kLeftHigh = 2, kRightLow = 4, kRightHigh = 6, kHarmHigh = 8, kHarmLow = 10,
                 kSections = 12 };
  enum Control { kFreq, kHarmonics, kBass, kOutput, kControls };

  // [main-thread]
  BassEnhancer();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return meters_.shared(); }

  const ParamSmoother& control(Control c) const { return controls_[c]; }
  const Biquad& section(std::size_t i) const { return sections_[i]; }
  float envelope() const { return envelope_; }

 private:
  // [audio-thread, no alloc] the crossover at f; filter states stay.
  void design_filters(float f);

  TapWriter meters_;
  std::array<ParamSmoother, kControls> controls_{};
  std::array<Biquad, kSections> sections_{};
  float sample_rate_ = 48000.0f;
  float envelope_ = 0.0f;
  float release_ = 0.999f;
  float designed_freq_;
};

}  // namespace hm
