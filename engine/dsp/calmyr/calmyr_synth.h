#pragma once
// The Calmyr instrument as a device: one mono/duo voice at four times the sample rate, a tape
// delay and a spring after it, the arpeggiator and sequencer in front of it, and the editor's
// readouts beside it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/calmyr/calmyr_voice.h"
#include "engine/dsp/calmyr/pattern_clock.h"
#include "engine/dsp/calmyr/rows.h"
#include "engine/dsp/calmyr/spring_reverb.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Indexes of the values the device publishes in its TapSet.
enum CalmyrReadout : std::size_t {
  kReadLoad = 0,
  kReadPeak = 1,
  kReadAmpEnv = 2,
  kReadFilterEnv = 3,
  kReadCutoffHz = 4,
  kReadStep = 5,
  kReadNoteOns = 6,
  kReadLastNote = 7,
  kReadHeld = 8,
  kReadPitch1 = 9,
  kReadPitch2 = 10,
  kReadLfo1 = 11,
  kReadLfo2 = 12,
  kReadOsc3Mod = 13,
  kReadIdle = 14,
  kReadVoices = 15,
  kReadClockRunning = 16,
  kReadResonance = 17,
  kReadDrive = 18,
};

// The tempo every Calmyr timing reads: a host tempo that is not finite counts as 120, one below
// 1 as 1.
inline double calmyr_tempo(double bpm) { return std::isfinite(bpm) ? (bpm < 1.0 ? 1.0 : bpm) : 120.0; }

// The smoothed settings, in the render's order.
enum SmoothSlot : std::size_t {
  kSmCutoff, kSmResonance, kSmMix1, kSmMix2, kSmMix3, kSmMixSub, kSmMixNoise, kSmFeedback, kSmDrive,
  kSmOutDrive, kSmShape1, kSmShape2, kSmShape3, kSmLevel, kSmEnvAmount, kSmDelayMix, kSmDelayFeedback,
  kSmSpringMix, kSmBassComp, kSmCount
};

class CalmyrSynth final : public Device {
 public:
  CalmyrSynth();

  void prepare(float sample_rate, std::size_t max_block) override;  // [main-thread]
  void apply_params(const ParamMap& params) override;                // [audio-thread, no alloc] after the first
  bool set_param(std::size_t row, double value) override;           // [audio-thread, no alloc]
  void load_state(std::optional<std::string_view> state) override;  // [main-thread]
  std::vector<std::string> load_warnings() const override;           // [main-thread]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;  // [audio-thread, no alloc]
  void reset() override;                                              // [audio-thread, no alloc]
  std::uint32_t latency() const override { return 24; }  // the two decimators' group delay
  std::shared_ptr<TapSet> meters() override { return meters_.shared(); }  // [main-thread]

  // Read access for tests and the editor's neighbours.
  float value(std::size_t row) const { return values_[row]; }
  bool idle() const { return idle_; }
  std::size_t held_count() const { return held_count_; }
  const GlideState& glide(std::size_t voice) const { return glides_[voice]; }
  const CalmyrEnvelope& amp_envelope() const { return amp_env_; }

 private:
  struct Held {
    std::uint8_t note, velocity;
  };

  // [audio-thread, no alloc] the voice and its effects for one stretch between events.
  void render(float* left, float* right, std::size_t n, float tempo);
  void compute_targets(std::array<float, kSmCount>& out) const;
  void snap_smoothing();
  void clear_dsp();
  void clear_tails();

  void configure_clock();
  void apply_note_event(const NoteEvent& e, std::uint64_t position, bool playing);
  void apply_clock_event(const ClockEvent& e);
  void note_on(std::uint8_t note, std::uint8_t velocity);
  void note_released(std::uint8_t note);
  void all_notes_off();
  void retarget_voices(bool glide, float glide_ms);
  void set_glides(float note1, float note2, float glide_ms);
  void trigger_envelopes();
  void release_envelopes();
  bool remove_held(std::uint8_t note);
  void append_held(Held h);
  std::uint8_t priority_note() const;
  void wake();
  float v(std::size_t row) const { return values_[row]; }

  // The state only names the preset the sound came from, for the editor; the device keeps
  // whether it read.
  bool state_unread_ = false;
  PatternClock clock_;
  CalmyrDelay delay_;
  SpringReverb spring_;
  TapWriter meters_;
  std::array<BlepOscillator, 3> osc_{};
  CalmyrEnvelope filter_env_, amp_env_;
  std::uint32_t noise_state_ = 0xC0FFEFu;
  float pink_b0_ = 0.0f, pink_b1_ = 0.0f, pink_b2_ = 0.0f;
  std::uint32_t matrix_noise_ = 0xBAD5EEDu;
  std::array<DriftSource, 4> drift_{};
  double s1_ = 0.0, s2_ = 0.0, s3_ = 0.0, s4_ = 0.0;
  std::array<CalmyrLfo, 2> lfo_{};
  HalfbandDecimator stage_a_, stage_b_;
  std::array<Held, 16> held_{};
  std::size_t held_count_ = 0;
  std::uint64_t free_run_position_ = 0;
  std::uint64_t silence_ = 0;
  std::array<GlideState, 2> glides_{};
  float sample_rate_ = 48000.0f;
  std::array<float, kCalmyrParamCount> values_{};
  std::array<float, kSmCount> smooth_out_{};
  std::array<float, kSmCount> smooth_1_{};
  float sub_phase_ = 0.0f;
  float velocity_ = 0.8f, accent_ = 0.0f, key_pitch_ = 60.0f;
  float bend_ = 0.0f, wheel_ = 0.0f, aftertouch_ = 0.0f, feedback_sample_ = 0.0f;
  std::uint32_t note_on_count_ = 0;
  std::uint32_t drift_tick_ = 0;
  float cpu_load_ = 0.0f;
  bool applied_ = false, has_sounded_ = false, previous_playing_ = false, idle_ = true;
  bool pattern_was_on_ = false;
  std::uint8_t last_note_ = 60;
};

// [any-thread] Test seam: runs at the start of every block, inside the block's floating-point mode
// (to read which mode that is); none takes it away.
void set_calmyr_block_probe(void (*probe)());

}  // namespace hm
