#pragma once
// Vocal Rider (device id "rider"): rides the voice's gain slowly toward a target level within
// a limited range either way; below the gate a boost is taken back and never raised, so
// breaths and silence are not pulled up. No latency.
#include <cstddef>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Meter taps: 0 detector RMS (linear), 1 that RMS times the gain applied, 2 the ride in dB
// (each point the window's last value). Readouts: 0 ride dB, 1 = 1 while gated, 2 detector dBFS.
class VocalRider final : public Device {
 public:
  // [main-thread] ready at 48000 Hz with the catalog defaults.
  VocalRider();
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

  float ride_db() const { return ride_db_; }
  bool gated() const { return gated_; }
  float ride_coeff() const { return ride_coeff_; }
  float output_gain_smoothed() const { return output_gain_smoothed_; }

 private:
  // [audio-thread, no alloc] the four one-pole coefficients and the key filter for the stored rate.
  void design();
  // [audio-thread, no alloc]
  void clear_state();

  TapWriter meters_;
  float sample_rate_ = 48000.0f;
  float target_db_ = -18.0f;
  float range_db_ = 6.0f;
  float speed_ms_ = 250.0f;
  float ride_coeff_ = 0.0f;
  float slow_coeff_ = 0.0f;
  float gate_db_ = -50.0f;
  float output_gain_ = 1.0f;
  float output_gain_smoothed_ = 1.0f;
  Biquad key_filter_;
  float slow_power_ = 0.0f;
  float fast_power_ = 0.0f;
  float fast_coeff_ = 0.0f;
  float release_coeff_ = 0.0f;
  float ride_db_ = 0.0f;
  bool voice_only_ = true;
  bool gated_ = true;
};

}  // namespace hm
