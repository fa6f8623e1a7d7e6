/*
 * Turns each grain's period into a shift, a pitch ratio and a read rate. GrainSynth calls start
 * before the first grain of a run, then correction_step for the grains that follow. Notes are
 * chosen from the median pitch, while the error, vibrato and glide follow the unfiltered one. Both
 * are relative to grid_st, which is added back for the target readout. Smoothing factors come from
 * dt, so the glide speed does not depend on grain length.
 */
#include "engine/dsp/tune/correction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// The second modulo handles negative notes: -1 gives 11, not -1.
int pitch_class(std::int32_t note) { return ((note % 12) + 12) % 12; }

// Drops a single outlier: 60, 72, 60.2 gives 60.2.
float median3(const std::array<float, 3>& h) {
  return std::max(std::min(h[0], h[1]), std::min(std::max(h[0], h[1]), h[2]));
}

float ramp01(float x) { return smoothstep(clamp_to(x, 0.0f, 1.0f)); }

}  // namespace

void Correction::reset() {
  start();
  target_ = 0;
  smoothed_ = trend_ = residual_ = vib_phase_ = 0.0f;
  sung_out_ = target_out_ = shift_out_ = 0.0f;
}

void Correction::start() {
  has_target_ = false;
  correction_ = 0.0f;
  note_age_ = 0.0f;
  hold_ = false;
  // NaN marks the history as empty; the next step fills all three places with its own pitch, so
  // the median is valid from the first grain.
  history_.fill(kNaN);
}

CorrectionStep Correction::correction_step(float period, float dt, const TuneSettings& s,
                                           const HeldNotes& notes) {
  const float sung = 12.0f * std::log2(s.sample_rate / period / 440.0f) + 69.0f;
  const float u = sung - s.grid_st;

  if (std::isnan(history_[0])) {
    history_.fill(u);
  } else {
    history_[0] = history_[1];
    history_[1] = history_[2];
    history_[2] = u;
  }
  const float med = median3(history_);

  // Candidate pitch classes: the held MIDI notes while any are held in MIDI-target use,
  // else the scale's targets and bypass notes alike.
  const bool from_midi = s.midi_target && notes.total > 0;
  std::uint16_t allowed = 0;
  if (from_midi) {
    allowed = notes.class_bits();
  } else {
    for (int k = 0; k < 12; ++k)
      if (s.note_mask[k] != 0) allowed |= static_cast<std::uint16_t>(1u << k);
  }
  auto is_allowed = [&](std::int32_t n) { return (allowed >> pitch_class(n)) & 1u; };

  const std::int32_t centre = round_to<std::int32_t>(med);
  bool found = false;
  std::int32_t candidate = 0;
  float best = 0.0f;
  // Eleven semitones each way reach every pitch class, so a single allowed class is enough to find
  // a candidate.
  for (std::int32_t n = centre - 11; n <= centre + 11; ++n) {
    if (!is_allowed(n)) continue;
    const float dist = std::fabs(med - static_cast<float>(n));
    if (!found || dist < best) {  // ascending: on equal distance the lower note stays
      found = true;
      candidate = n;
      best = dist;
    }
  }

  auto adopt = [&](std::int32_t note) {
    target_ = note;
    note_age_ = 0.0f;
    smoothed_ = u;
    trend_ = u - static_cast<float>(note);
    residual_ = 0.0f;
    hold_ = false;
  };
  if (found) {
    // A new note must be nearer by more than 0.15 semitone. With target 60 and candidate 61, a
    // median of 60.55 keeps 60 (0.45 + 0.15 >= 0.55), and the switch comes above 60.575.
    const bool keep = has_target_ && is_allowed(target_) &&
                      std::fabs(med - static_cast<float>(candidate)) + 0.15f >=
                          std::fabs(med - static_cast<float>(target_));
    // A fresh voice adopts its first candidate even when it repeats the last voice's note, so
    // no smoothing state of that voice carries over.
    if (!keep && !(has_target_ && candidate == target_)) {
      has_target_ = true;
      adopt(candidate);
    }
  } else if (has_target_) {
    has_target_ = false;
    adopt(centre);
  } else {
    // Still without an allowed note, the target follows the pitch and the note age runs on.
    target_ = centre;
  }

  note_age_ += dt;
  smoothed_ += (1.0f - std::exp(-dt / 0.15f)) * (u - smoothed_);

  const float target = static_cast<float>(target_);
  const bool bypass = !from_midi && s.note_mask[pitch_class(target_)] == 2;
  const bool in_range = !(sung < s.range_low - 0.5f) && !(sung > s.range_high + 0.5f);
  const bool applies = found && !bypass && in_range;

  // Once holding, the limit widens so that the state does not flicker at the edge: tolerance 0.2
  // becomes 0.33.
  const float limit = hold_ ? s.tolerance * 1.5f + 0.03f : s.tolerance;
  hold_ = s.tolerance > 0.0f && std::fabs(target - smoothed_) <= limit;

  const float off = u - target;
  // The slow trend takes out drift and the faster stage smooths what is left, so residual_ carries
  // mainly the vibrato.
  trend_ += (1.0f - std::exp(-kTwoPi * 2.5f * dt)) * (off - trend_);
  residual_ += (1.0f - std::exp(-kTwoPi * 10.0f * dt)) * (off - trend_ - residual_);

  float desired = 0.0f;
  if (!hold_ && applies) {
    // The singer's own vibrato, limited to a semitone and faded in over 60..210 ms of the note.
    const float v = clamp_to(ramp01((note_age_ - 0.06f) / 0.15f) * residual_, -1.0f, 1.0f);
    // With target 60, u 59.6, v 0.1, vibrato_keep 0.5 and amount 1, this is 0.45, which puts the
    // voice at 60.05.
    desired = (v * s.vibrato_keep + target - u) * s.amount;
  }

  const float speed = s.speed_ms + 300.0f * s.humanize * ramp01((note_age_ - 0.12f) / 0.4f);
  // Very short speeds jump straight to the goal, which also avoids dividing by zero.
  if (speed >= 0.5f)
    correction_ += (1.0f - std::exp(-1000.0f * dt / speed)) * (desired - correction_);
  else
    correction_ = desired;
  // An exponential glide only approaches zero, so the last remnant is cut off.
  if (desired == 0.0f && std::fabs(correction_) < 0.0002f) correction_ = 0.0f;

  vib_phase_ += dt * s.vib_rate_hz;
  vib_phase_ -= std::floor(vib_phase_);
  float added = 0.0f;
  if (s.vib_depth > 0.0f) {
    const float fade = ramp01((note_age_ * 1000.0f - s.vib_delay_ms) / 300.0f);
    // The depth is in cents: 50 swings by half a semitone.
    added = std::sin(kTwoPi * vib_phase_) * fade * s.vib_depth * 0.01f;
  }

  const float shift = correction_ + added + s.shift_st;
  sung_out_ = sung;
  target_out_ = applies ? s.grid_st + target : 0.0f;
  shift_out_ = shift;

  // Only the ratio is limited; the returned shift and its readout keep the full value. A shift of
  // 12 gives 2.
  const float rho = clamp_to(std::exp2(shift / 12.0f), 0.45f, 2.3f);
  const float phi = clamp_to(s.formant_follow ? s.formant_ratio * rho : s.formant_ratio, 0.5f, 2.0f);
  return {shift, rho, phi};
}

}  // namespace hm
