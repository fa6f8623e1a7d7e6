#pragma once
// Multiband compressor (device id "multiband"): 4th-order Linkwitz-Riley crossovers split the
// signal into low, mid and high; each band has its own threshold, ratio and make-up (attack
// and release shared) and the bands are summed again. The low band passes an all-pass at the
// high crossover so the three bands sum flat. A sidechain key is split the same way and each
// band follows its band of the key.
#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Meter taps: 0..2 reduction dB of low, mid, high; 3..5 their detector levels (linear).
// Scope taps: 6 input, 7 output, as (left + right) / 2.
// Readouts: 0..2 the reduction envelopes dB; 3..5 the block's largest detector level in dB.
class MultibandCompressor final : public Device {
 public:
  // Four sections for one channel at one crossover: low-pass twice, then high-pass twice.
  struct Crossover {
    std::array<Biquad, 4> s{};
    // [audio-thread, no alloc]
    float low(float x) { return s[1].process(s[0].process(x)); }
    // [audio-thread, no alloc]
    float high(float x) { return s[3].process(s[2].process(x)); }
  };
  // One crossover frequency for both channels.
  using Pair = std::array<Crossover, 2>;

  // [main-thread]
  MultibandCompressor();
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

  // [any-thread, no alloc] the mid/high crossover used: never closer than 1.5x the low one.
  static float high_crossover(float low_hz, float high_hz);

  float envelope_db(std::size_t band) const { return envelope_db_[band]; }
  // Groups: 0 low crossover, 1 high crossover, 2 the low band's all-pass, 3 and 4 the key's.
  const Pair& group(std::size_t g) const { return groups_[g]; }

 private:
  TapWriter taps_;
  std::array<Pair, 5> groups_{};
  float sample_rate_ = 48000.0f;
  std::array<float, 3> threshold_db_{-20.0f, -20.0f, -20.0f};
  std::array<float, 3> ratio_{2.0f, 2.0f, 2.0f};
  std::array<float, 3> makeup_{1.0f, 1.0f, 1.0f};
  std::array<float, 3> envelope_db_{};
  float attack_coef_ = 0.0f;
  float release_coef_ = 0.0f;
};

}  // namespace hm
