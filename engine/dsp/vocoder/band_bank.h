#pragma once
// The vocoder's filter banks: 8 to 32 log-spaced bands, each a cascade of three identical
// band-pass sections. The analysis bank follows the voice's band envelopes; the synthesis bank
// splits the excitation into the same bands (shifted by the glided formant), scales each band by
// its envelope and a levelling gain, and spreads neighbouring bands left and right.
//
// Bands run eight at a time in the lanes of one vector (two SSE registers, or one AVX register
// in the build chosen on processors that have it); lanes past the count in use carry
// zero coefficients and zero gains, so they stay silent.
#include <array>

#include "engine/dsp/vocoder/vocoder_settings.h"

namespace hm {

struct StereoSample {
  float left = 0.0f;
  float right = 0.0f;
};

class VocoderBands {
 public:
  static constexpr int kMaxBands = 32;

  // [audio-thread, no alloc] the rate every design uses; the glided formant jumps to its target
  // and the bank is designed (states are left to the owner's reset).
  void prepare(float sample_rate, const VocoderSettings& s);
  // [audio-thread, no alloc] recomputes every design result; states, envelopes, gains and peaks
  // stay. While a band-count change is pending the count in force is kept, so the new count
  // only ever starts from cleared states (change_band_count).
  void design(const VocoderSettings& s);
  // [audio-thread, no alloc] one frame: modulator m and excitation e in, the two band sums out.
  StereoSample process_frame(float m, float e, bool freeze);
  // [audio-thread, no alloc] the same for up to kMaxRun frames in a row: band by band over the
  // run, with the states in registers; results equal to frame-by-frame to the bit.
  void process_run(const float* m, const float* e, float* left, float* right, int frames, bool freeze);
  static constexpr int kMaxRun = 16;
  // [audio-thread, no alloc] control-tick upkeep: pending count change, redesigns, formant
  // glide, band gains.
  void control_upkeep(const VocoderSettings& s);
  // [audio-thread, no alloc] clears every band and designs the new count; nothing pending after.
  void change_band_count(const VocoderSettings& s);
  // [audio-thread, no alloc] filter states, envelopes and output peaks to zero.
  void reset();

  bool change_pending() const { return pending_; }
  // [audio-thread, no alloc]
  void cancel_pending() { pending_ = false; }

  int count() const { return count_; }
  float ratio() const { return ratio_; }
  float q() const { return q_; }
  float makeup() const { return makeup_; }
  float glided_formant() const { return glided_; }
  float centre(int i) const { return centre_[i]; }
  float synthesis_centre(int i) const { return synth_centre_[i]; }
  float tilt_gain(int i) const { return tilt_[i]; }
  float left_gain(int i) const { return lane(left_gain_, i); }
  float right_gain(int i) const { return lane(right_gain_, i); }
  float band_gain(int i) const { return lane(band_gain_, i); }
  float modulator_envelope(int i) const { return lane(mod_env_, i); }
  float carrier_envelope(int i) const { return lane(car_env_, i); }
  float attack_factor() const { return attack_; }
  float release_factor() const { return release_; }
  // [audio-thread, no alloc] the band's largest output magnitude since the last call; cleared.
  float take_peak(int i);

 private:
  using V8 = float __attribute__((vector_size(32)));
  static constexpr int kGroups = kMaxBands / 8;
  using Lanes = std::array<V8, kGroups>;
  static float lane(const Lanes& l, int i) { return l[i / 8][i % 8]; }
  static void set_lane(Lanes& l, int i, float v) { l[i / 8][i % 8] = v; }

  // [audio-thread, no alloc] the design for n bands.
  void design_count(int n, const VocoderSettings& s);
  int groups() const { return (count_ + 7) / 8; }

  float rate_ = 48000.0f;
  int count_ = 20;
  float ratio_ = 1.0f;
  float q_ = 1.0f;
  float makeup_ = 1.0f;
  float attack_ = 1.0f;
  float release_ = 1.0f;
  float carrier_fall_ = 1.0f;
  float glided_ = 0.0f;
  bool pending_ = false;
  // Design markers: what the design in force was made from (cleared until the first design).
  int marker_bands_ = 0;
  float marker_low_ = 0.0f;
  float marker_high_ = 0.0f;
  float marker_sharpness_ = 0.0f;
  float marker_formant_ = 0.0f;

  std::array<float, kMaxBands> centre_{};
  std::array<float, kMaxBands> synth_centre_{};
  std::array<float, kMaxBands> tilt_{};
  Lanes ana_b0_{}, ana_a1_{}, ana_a2_{};
  Lanes syn_b0_{}, syn_a1_{}, syn_a2_{};
  Lanes left_gain_{}, right_gain_{};
  Lanes band_gain_{};
  std::array<Lanes, 3> ana_z1_{}, ana_z2_{}, syn_z1_{}, syn_z2_{};  // held negated: -z1, -z2
  Lanes mod_env_{}, car_env_{}, peak_{};
};

}  // namespace hm
