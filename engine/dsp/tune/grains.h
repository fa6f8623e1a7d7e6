#pragma once
// Pitch-synchronous overlap-add: grains centred on the pitch marks are laid out on the output
// time line at the corrected period, read from the stereo history at the formant read rate,
// windowed with a smoothstep bell and summed. With no shift the stream locks onto the marks
// at exactly the device latency and so reproduces the delayed input. Grains that read less
// than an input period on a side (the pitch moved up, formants kept) carry the mean of the part
// of the waveform they see; while they sound, the mean of the output over the last output
// period is taken off, and their gain keeps the level. The stream is crossfaded with the
// delayed dry input as a voice starts and ends, mixed dry/wet and trimmed.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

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
  bool short_read = false;  // reads less than an input period on a side: its bias is removed
};

// A grain that moves the pitch: its distance from the previous grain, its window half-width
// and gain, and whether it reads less than an input period on a side; if so, the bias a steady
// run of it would carry (with the gain applied) per channel.
struct ShiftedGrain {
  float p_out = 0.0f;
  float half = 0.0f;
  float gain = 1.0f;
  bool short_read = false;
  float bias_left = 0.0f;
  float bias_right = 0.0f;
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
  // History of the grains' output: more than the longest output period at 192 kHz.
  static constexpr std::size_t kOutHistory = 16384;
  enum class Fade : std::uint8_t { idle, on, fade_in, fade_out };

  // [main-thread] builds the interpolation table and the grains' output history.
  GrainSynth();

  // [audio-thread, no alloc] all slots free, not running, no fade; the smoothers jump to the
  // settings' mix and gain.
  void reset(const TuneSettings& s);
  // [audio-thread, no alloc] stop at once without a fade (a latency change).
  void stop_now();
  // [audio-thread, no alloc] start, stop, plan and launch grains for this frame.
  void schedule_grains(const GrainFrame& f, const MarkChain& marks, Correction& correction,
                       const TuneSettings& s, const HeldNotes& notes);
  // [audio-thread, no alloc] the grain that follows `previous`, cut at analysis period
  // `period`, moving the pitch by `pitch_ratio` and read at `read_rate` (the formant shift):
  // the shaping of every shifted grain. One that reads less than a whole input period on a
  // side sees only part of the waveform, so a run of them carries that part's mean, a DC
  // offset that comes and goes with each phrase. Such a grain is marked short_read (while one
  // sounds, the renderer takes the mean of the grains' output over one output period off) and
  // gets the gain that gives a steady run of it, offset removed, the power of one input period,
  // moving at most a quarter from the previous grain's. It is measured on the grain's own mark
  // once its span is written, else on the newest earlier mark whose span is.
  ShiftedGrain shift_grain(const GrainFrame& f, const MarkChain& marks, const GrainSlot& previous,
                           float period, float pitch_ratio, float read_rate) const;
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
  // How far before its centre a grain that is not locked to the latency may be read from.
  static double read_back(float half, float rate, double latency, bool passthrough) {
    return std::fabs(rate - 1.0f) * half * 1.1 + latency + (passthrough ? 0.0 : 4.0);
  }
  // [audio-thread, no alloc] the running sum over the last `out_len_` frames of the grains'
  // output, summed afresh; when nothing was being taken off, those frames are taken to have
  // carried `bias`, so a run of short grains starts with its expected bias taken off.
  void sum_out_history(std::uint64_t now, const ShiftedGrain& bias);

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
  bool next_short_ = false;
  bool locked_ = false;
  bool passthrough_ = false;
  bool pending_ = false;
  bool active_ = false;
  Fade fade_ = Fade::idle;
  double fade_len_ = 1.0;
  double fade_start_ = 0.0;
  float mix_smooth_ = 1.0f;
  float gain_smooth_ = 1.0f;
  // The grains' output per frame, its length of one output period and its running sum over
  // that length (the whole frames of it), and for how many more frames its mean is taken off
  // (while short grains sound and one output period after).
  std::vector<float> out_left_, out_right_;
  double out_len_ = 8.0;
  double out_sum_left_ = 0.0, out_sum_right_ = 0.0;
  std::uint32_t unbias_tail_ = 0;
};

}  // namespace hm
