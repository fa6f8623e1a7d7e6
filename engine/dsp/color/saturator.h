#pragma once
// Saturator (device id "saturator"): drives the signal into one of nine curves at two or four
// times the rate through the shared oversampler, colours the console and tape curves with
// fixed shelves around the curve, shapes the saturated signal with a tilt, a low cut and a
// high cut, mixes it with the (equally oversampled) dry signal, evens out the loudness with
// the auto gain and trims the output. A mode change crossfades the two curves over 12 ms.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/color/saturation_curves.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/filters/oversampler.h"
#include "engine/dsp/filters/param_smoother.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

struct SaturatorChannel {
  // Tilt, mode and tone sections run at the oversampled rate, the DC blocker at the host rate.
  enum Section { kTiltLow, kTiltHigh, kModePre, kModePost, kModeBump, kLowCut, kTone, kDcBlock, kSections };
  Oversampler oversampler;
  std::array<Biquad, kSections> sections{};
};

// Scope tap 0: mono output. Readouts: 0 input peak, 1 output peak, 2 peak into the curve,
// 3 the auto gain in force in dB.
class Saturator final : public Device {
 public:
  enum Control { kDrive, kCompensation, kMix, kOutput, kTilt, kLowCutHz, kToneHz, kControls };
  enum Readout { kInputPeak, kOutputPeak, kCurvePeak, kAutoGainDb };

  // [main-thread]
  Saturator();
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
  const SaturatorChannel& channel(std::size_t i) const { return channels_[i]; }
  unsigned factor() const { return factor_; }
  std::uint8_t mode() const { return mode_; }
  std::uint8_t previous_mode() const { return previous_mode_; }
  float crossfade() const { return crossfade_; }
  bool low_cut_active() const { return low_cut_active_; }

 private:
  // [audio-thread, no alloc]
  void design_mode_filters();
  // [audio-thread, no alloc] one glide step of tilt, low cut and tone; redesigns when one moved.
  void update_tone_filters(bool force);
  // [audio-thread, no alloc] one chunk of at most 32 frames in place; raises the three peaks.
  void process_chunk(float* left, float* right, std::size_t frames, float peaks[3]);

  TapWriter meters_;
  std::array<ParamSmoother, kControls> controls_{};
  unsigned factor_ = 2;
  std::array<SaturatorChannel, 2> channels_{};
  float sample_rate_ = 48000.0f;
  float crossfade_ = 0.0f;
  float crossfade_step_ = 0.01f;
  float last_tilt_, last_low_cut_, last_tone_;
  bool low_cut_active_ = false;
  bool applied_ = false;
  std::uint8_t mode_ = 0;
  std::uint8_t previous_mode_ = 0;
};

}  // namespace hm
