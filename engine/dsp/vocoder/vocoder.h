#pragma once
// Murmel (device id "vocoder"): the track's voice shapes a carrier so that the carrier speaks
// the words. The carrier is the device's own eight-voice synthesizer or the host's second
// stereo input ("Carrier"); both pass through the band bank, with noise on consonants, a level
// gate, a per-band stereo spread, a dry/wet mix and an output gain. No latency.
//
// Readouts: 0 band count in use, 1 detected note (0 unvoiced), 2 lowest carrier pitch (0 none),
// 3 carrier pitch-class bits, 4 consonant measure, 5 input peak and 6 output peak (only ever
// raised), 7 voice gate, 8 = 1 while the host's carrier is in use. Taps (blocks of 32 values,
// one per band, 50 blocks a second): 0 band levels, 1 band output peaks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/filters/biquad_lanes.h"
#include "engine/dsp/tune/pitch_detector.h"
#include "engine/dsp/vocoder/band_bank.h"
#include "engine/dsp/vocoder/carrier.h"
#include "engine/dsp/vocoder/vocoder_settings.h"

namespace hm {

class TapSet;

class Vocoder final : public Device {
 public:
  // [main-thread] ready at 48000 Hz with the catalog defaults.
  Vocoder();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_; }

  const VocoderSettings& settings() const { return settings_; }
  const VocoderBands& bands() const { return bands_; }
  const CarrierSynth& carrier() const { return carrier_; }
  float fade() const { return fade_; }
  float gate() const { return gate_; }
  float consonant_measure() const { return consonant_; }
  float detected_note() const { return detected_; }
  std::uint32_t tap_block_ticks() const { return tap_block_; }

 private:
  static constexpr int kAllPassSections = 5;

  // [audio-thread, no alloc] carrier tick, band upkeep, readouts and tap blocks.
  void control_tick();
  // [audio-thread, no alloc] a note event drives the carrier's voices in midi mode only.
  void take_event(const NoteEvent& ev);

  VocoderSettings settings_;
  PitchDetector detector_;
  float rate_ = 48000.0f;
  Biquad consonant_high_, consonant_low_;
  float env_high_ = 0.0f, env_low_ = 0.0f;
  float consonant_ = 0.0f;
  float power_ = 0.0f;
  float gate_ = 0.0f;
  float detected_ = 0.0f;
  std::array<Biquad, kAllPassSections> all_pass_l_{}, all_pass_r_{};
  float fade_ = 1.0f;
  float mix_smoothed_ = 1.0f;
  float output_smoothed_ = 1.0f;
  float offset_ = 1e-18f;  // keeps the recursive filters off subnormal values in silence
  std::uint32_t noise_state_ = 625341585u;
  std::uint32_t control_phase_ = 0;
  std::uint32_t tap_counter_ = 0;
  std::uint32_t tap_block_ = 60;
  CarrierSynth carrier_;
  VocoderBands bands_;
  std::shared_ptr<TapSet> taps_;
};

}  // namespace hm
