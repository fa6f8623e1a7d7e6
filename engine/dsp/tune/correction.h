#pragma once
// Once per grain: which note the voice goes to and how far the grain is shifted. The sung
// pitch is median-filtered over three grains, snapped to the nearest allowed note with
// hysteresis, left alone within the tolerance, outside the note range or on a bypass note,
// and glided at the retune speed (slower on held notes with humanize), keeping part of the
// singer's vibrato and adding a synthetic one, plus transpose and formant settings.
#include <array>
#include <cstdint>

#include "engine/dsp/tune/tune_settings.h"

namespace hm {

struct CorrectionStep {
  float shift_st;     // total shift in semitones
  float pitch_ratio;  // rho, 0.45 .. 2.3
  float read_rate;    // phi, the grain read rate (formant shift), 0.5 .. 2
};

class Correction {
 public:
  Correction() { reset(); }

  // [audio-thread, no alloc] everything cleared, as after the device's reset.
  void reset();
  // [audio-thread, no alloc] a resynthesis starts: no target, no correction, empty history.
  void start();
  // [audio-thread, no alloc] `period` is the grain's analysis period in samples, `dt` the
  // time since the previous grain in seconds.
  CorrectionStep correction_step(float period, float dt, const TuneSettings& s,
                                 const HeldNotes& notes);

  // Readouts of the last step: sung pitch (absolute), target pitch (0 = none), total shift.
  float sung_out() const { return sung_out_; }
  float target_out() const { return target_out_; }
  float shift_out() const { return shift_out_; }
  // The glide correction now applied, in semitones.
  float correction() const { return correction_; }
  bool has_target() const { return has_target_; }
  // The target note on the grid (MIDI numbering relative to grid_st).
  std::int32_t target() const { return target_; }
  bool hold() const { return hold_; }

 private:
  bool has_target_ = false;
  std::int32_t target_ = 0;
  float correction_ = 0.0f;
  float note_age_ = 0.0f;
  float smoothed_ = 0.0f;
  float trend_ = 0.0f;
  float residual_ = 0.0f;
  float vib_phase_ = 0.0f;
  std::array<float, 3> history_{};
  bool hold_ = false;
  float sung_out_ = 0.0f;
  float target_out_ = 0.0f;
  float shift_out_ = 0.0f;
};

}  // namespace hm
