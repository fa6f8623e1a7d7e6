#pragma once
// Compressor (device id "compressor"): feed-forward, stereo-linked peak compressor with a soft
// knee, make-up, parallel mix, a cap on the reduction and a high-passed, optionally external
// key. Also driven directly, outside the device box, by instruments that keep one of their own:
// apply_params and process depend only on the object, the map and the context.
#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/builtin/dynamics.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Reduction in dB of the gain computer for a level `over_db` above the threshold, with the
// knee's quadratic piece where the knee is wider than twice the distance. slope = 1 - 1/ratio.
// [any-thread, no alloc]
inline float compressor_gain_reduction(float over_db, float slope, float knee_db) {
  if (knee_db > 0.0f && knee_db >= 2.0f * (over_db < 0.0f ? -over_db : over_db)) {
    const float k = over_db + knee_db / 2.0f;
    return slope * k * k / (2.0f * knee_db);
  }
  return over_db > 0.0f ? slope * over_db : 0.0f;
}

// Meter taps: 0 input level, 1 output level, 2 reduction dB, 3 key level (sidechain only).
// Readouts: 0 reduction dB, 1 = 1 while the sidechain pair is in use.
class Compressor final : public Device {
 public:
  // [main-thread]
  Compressor();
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
  bool key_filter_on() const { return key_hpf_on_; }
  const Biquad& key_filter(std::size_t ch) const { return key_filter_[ch]; }

 private:
  // [audio-thread, no alloc] one chunk of at most kChunk frames; the key pair is null without
  // a usable sidechain.
  void compress(float* left, float* right, const float* key_left, const float* key_right, std::size_t n);

  TapWriter taps_;
  std::array<Biquad, 2> key_filter_{};
  float sample_rate_ = 48000.0f;
  float threshold_db_ = -18.0f;
  float ratio_ = 3.0f;
  float knee_db_ = 6.0f;
  float attack_coef_ = 0.0f;
  float release_coef_ = 0.0f;
  float makeup_gain_ = 1.0f;
  float mix_ = 1.0f;
  float reduction_db_ = 0.0f;
  float range_db_ = 60.0f;
  float quiet_key_ = 0.0f;  // key levels below this get no reduction
  bool key_hpf_on_ = false;
  bool key_listen_ = false;
};

}  // namespace hm
