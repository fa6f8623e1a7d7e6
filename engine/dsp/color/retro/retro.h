#pragma once
// Retro (device id "retro"): a lo-fi colour box. Six modules of vintage damage, each off at 0:
// generated noise (vinyl crackle, tape hiss or mains hum), wow and flutter through a modulated
// delay, soft drive at twice the rate, bit and rate reduction, a short dark room, and tape
// (saturation, head bump, a softer top, dropouts); then a master tone, a dry/wet mix and an
// output trim. The whole device runs 6 ms late, reported as latency, so that the wobble can
// swing both ways around its rest delay and the dry path can be held back to match it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/filters/oversampler.h"
#include "engine/dsp/filters/param_smoother.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

struct RetroSpan;

// The device's one random source, a 32-bit xorshift. Noise, wow drift and dropouts draw from it
// in a fixed order, so the same seed always gives the same noise.
struct RetroRng {
  static constexpr std::uint32_t kSeed = 0x2545F491u;
  std::uint32_t state = kSeed;

  // [audio-thread, no alloc]
  std::uint32_t next() {
    std::uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
  }
  // [audio-thread, no alloc] uniform in [-1, 1)
  float bipolar() { return static_cast<float>(next() >> 8) * 0x1p-23f - 1.0f; }
  // [audio-thread, no alloc] uniform in [0, 1)
  float unit() { return static_cast<float>(next() >> 8) * 0x1p-24f; }
};

// One channel's filters; both channels share every design and keep their own states.
struct RetroChannel {
  Oversampler oversampler;  // the drive runs at twice the rate
  Biquad hiss_high_pass, hiss_shelf;
  Biquad dust_band_pass, rumble_low_pass;
  float held = 0.0f;  // the digital module's sample-and-hold
  Biquad head_bump, tape_low_pass;
  Biquad tone_low_pass, tone_high_pass;
};

// Meter taps: 0 wobble pitch in cents (plain samples), 1 noise level, 2 dropout depth; scope
// tap 3: mono output. Readouts: 0 pitch in cents, 1 dropout gain, 2 noise peak, 3 input peak,
// 4 output peak.
class Retro final : public Device {
 public:
  enum Control {
    kNoise, kWobble, kDistort, kDigital, kSpace, kMagnetic,  // module amounts, times the master
    kMix, kOutput, kBits, kRate, kTransport, kTone, kControls
  };
  enum Readout { kPitchCents, kDropoutGain, kNoisePeak, kInputPeak, kOutputPeak };
  enum NoiseType : std::uint8_t { kVinyl, kTapeHiss, kHum50, kHum60 };
  static constexpr std::size_t kRoomLines = 4;
  static constexpr std::size_t kLineGuard = 3;  // samples past the end of a wobble line that repeat its start

  // [main-thread]
  Retro();
  ~Retro() override;
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [audio-thread, no alloc]
  std::uint32_t latency() const override { return static_cast<std::uint32_t>(latency_samples_); }
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return meters_.shared(); }

  const ParamSmoother& control(Control c) const { return controls_[c]; }
  const RetroChannel& channel(std::size_t i) const { return channels_[i]; }
  std::size_t line_length() const { return dry_lines_[0].size(); }
  std::size_t room_length(std::size_t i) const { return room_lines_[i].size(); }
  std::uint8_t noise_type() const { return noise_type_; }
  float wobble_rate() const { return wobble_rate_; }
  bool tone_low_pass_on() const { return tone_low_pass_on_; }
  bool tone_high_pass_on() const { return tone_high_pass_on_; }
  std::uint32_t drift_countdown() const { return drift_countdown_; }
  float dropout_gain() const { return dropout_gain_; }
  std::uint32_t rng_state() const { return rng_.state; }

 private:
  // [audio-thread, no alloc] both channels' tone sections and their switches
  void design_tone(float tone);
  // [audio-thread, no alloc] both channels' head bump and tape low-pass
  void design_magnetic(float amount);
  // [audio-thread, no alloc] The first pass over one chunk of a span (frames from..from + count),
  // frame by frame: controls, noise, wobble and the dropout gain, which between them make every
  // random draw in frame order.
  void control_pass(RetroSpan& s, std::size_t from, std::size_t count, const float* left, const float* right);
  void noise_stage(float amount, float transport, float out[2]);
  // One frame's wobble delay (the drift draws from the generator); the pitch readout follows it.
  float wobble_delay(float wobble, float wow_sine, float flutter_sine);
  // The chunk's input and noise into the wobble and dry lines and the wet and dry pair out,
  // frame by frame at the delays of wobble_delay.
  void wobble_lines(RetroSpan& s, std::size_t from, std::size_t count, const float* left, const float* right,
                    const float* noise_l, const float* noise_r, const float* delay);
  void dropout_step(float amount);
  // [audio-thread, no alloc] The second pass: each colour stage over the whole span in turn;
  // the tape and tone stages design their filters chunk by chunk as they go.
  void distort_stage(RetroSpan& s);
  void digital_stage(RetroSpan& s);
  void space_stage(RetroSpan& s);
  void magnetic_stage(RetroSpan& s);
  void tone_stage(RetroSpan& s);

  std::unique_ptr<RetroSpan> span_;  // made with the device, so that process needs no room of its own
  std::array<std::vector<float>, 2> wobble_lines_;
  std::array<std::vector<float>, 2> dry_lines_;
  std::array<std::vector<float>, kRoomLines> room_lines_;
  TapWriter meters_;
  std::array<ParamSmoother, kControls> controls_{};
  std::array<RetroChannel, 2> channels_{};
  std::array<float, 2> crackle_gain_{1.0f, 1.0f};
  std::size_t write_pos_ = 0;
  std::size_t mask_ = 0;
  std::uint64_t latency_samples_ = 0;
  float drift_1_ = 0.0f, drift_2_ = 0.0f;
  std::array<std::size_t, kRoomLines> room_pos_{};
  std::array<float, kRoomLines> room_damp_{};
  float sample_rate_ = 48000.0f;
  RetroRng rng_;
  float wobble_rate_ = 0.6f;
  float crackle_ = 0.0f;
  float hum_phase_ = 0.0f;
  float pitch_cents_ = 0.0f;
  float wow_phase_ = 0.0f, flutter_phase_ = 0.0f;
  float drift_target_ = 0.0f;
  std::uint32_t drift_countdown_ = 0;
  float delay_ = 0.0f;  // wobble delay in force, in frames
  float digital_phase_ = 0.0f;
  float dropout_gain_ = 1.0f;
  float dropout_target_ = 1.0f;
  std::uint32_t dropout_countdown_ = 0;
  float last_tone_, last_magnetic_;  // NaN: design on the next chunk
  bool tone_low_pass_on_ = false;
  bool tone_high_pass_on_ = false;
  std::uint8_t noise_type_ = kVinyl;

  // Rate-dependent constants worked out in prepare.
  float drift_coef_ = 0.0f;    // the wow drift's two 350 ms smoothing stages
  float dropout_coef_ = 0.0f;  // the dropout gain's 15 ms glide
  float room_pole_ = 0.0f;     // the room's 2600 Hz damping
};

}  // namespace hm
