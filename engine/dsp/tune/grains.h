#pragma once
// Pitch-synchronous overlap-add: grains centred on the pitch marks are laid out on the output
// time line at the corrected period, read from the stereo history at the formant read rate,
// windowed with a smoothstep bell and summed. With no shift the stream locks onto the marks
// at exactly the device latency and so reproduces the delayed input. The stream is crossfaded
// with the delayed dry input as a voice starts and ends, mixed dry/wet and trimmed.
#include <array>
#include <cstdint>

#include "engine/dsp/tune/correction.h"
#include "engine/dsp/tune/pitch_marks.h"
#include "engine/dsp/tune/tune_settings.h"

namespace hm {

struct GrainSlot {
  double centre = 0.0;  // output time at which the window peaks
  double delay = 0.0;   // output time minus source time at the centre
  float left = 0.0f;    // half-widths of the window before and after the centre
  float right = 0.0f;
  float rate = 1.0f;  // read rate (formant shift; 1 = none)
  float gain = 1.0f;
  bool active = false;
};

// What one frame of the scheduler and the renderer reads of the device.
struct GrainFrame {
  std::uint64_t now;
  std::uint64_t latency;
  RingView left;
  RingView right;
};

class GrainSynth {
 public:
  static constexpr std::size_t kSlots = 4;
  static constexpr std::size_t kPhases = 257;
  static constexpr std::size_t kTaps = 8;
  enum class Fade : std::uint8_t { idle, on, fade_in, fade_out };

  // [main-thread] builds the interpolation table.
  GrainSynth();

  // [audio-thread, no alloc] all slots free, not running, no fade; the smoothers jump to the
  // settings' mix and gain.
  void reset(const TuneSettings& s);
  // [audio-thread, no alloc] stop at once without a fade (a latency change).
  void stop_now();
  // [audio-thread, no alloc] start, stop, plan and launch grains for this frame.
  void schedule_grains(const GrainFrame& f, const MarkChain& marks, Correction& correction,
                       const TuneSettings& s, const HeldNotes& notes);
  // [audio-thread, no alloc] this frame's output from the sounding grains and the dry frame.
  void render_frame(const GrainFrame& f, const TuneSettings& s, float dry_left, float dry_right,
                    float& out_left, float& out_right);

  bool active() const { return active_; }
  Fade fade() const { return fade_; }
  bool locked() const { return locked_; }
  const std::array<GrainSlot, kSlots>& slots() const { return slots_; }
  std::size_t newest() const { return newest_; }
  float mix_smooth() const { return mix_smooth_; }
  float gain_smooth() const { return gain_smooth_; }
  // One row of the 8-tap windowed-sinc interpolator: phase k / 256.
  const float* sinc_row(std::size_t k) const { return &sinc_[k * kTaps]; }

 private:
  std::size_t free_slot() const;

  std::array<float, kPhases * kTaps> sinc_{};
  std::array<GrainSlot, kSlots> slots_{};
  std::size_t newest_ = 0;
  double last_centre_ = 0.0;
  double newest_delay_ = 0.0;
  float p_in_ = 100.0f;
  float p_out_ = 100.0f;
  double next_centre_ = 0.0;
  float next_half_ = 0.0f;
  float next_rate_ = 1.0f;
  float next_gain_ = 1.0f;
  bool locked_ = false;
  bool passthrough_ = false;
  bool pending_ = false;
  bool active_ = false;
  Fade fade_ = Fade::idle;
  double fade_len_ = 1.0;
  double fade_start_ = 0.0;
  float mix_smooth_ = 1.0f;
  float gain_smooth_ = 1.0f;
};

}  // namespace hm
