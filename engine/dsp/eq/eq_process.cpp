// The EQ's audio path: chunks of at most 16 frames in double precision, control work (glides,
// dynamics, redesigns) once per chunk, filtering once per frame.
#include <algorithm>
#include <cmath>

#include "engine/dsp/eq/equalizer.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

bool is_dynamic(const EqBandParams& p) { return eq_type_has_gain(p.type) && std::fabs(p.dyn_range) > 0.05; }

// Place 0 stereo, 1 left, 2 right filter the channels as they are; 3 mid and 4 side work on the
// sum and difference.
bool filters_a(std::uint8_t place) { return place == 0 || place == 1 || place == 3; }
bool filters_b(std::uint8_t place) { return place == 0 || place == 2 || place == 4; }

// Steps of 1/(0.006 fs) do not add up to exactly 1; within a millionth of a step counts as
// arrived, so a fade takes its 6 ms to the frame.
double toward(double v, double target, double step) {
  const double d = target - v;
  if (std::fabs(d) <= step * (1 + 1e-6)) return target;
  return d > 0 ? v + step : v - step;
}

// Glides a positive value toward its target in the log domain.
double glide_log(double live, double target, double c) {
  if (live == target) return target;
  const double l = std::log(live / target) * c;
  return std::fabs(l) <= 1e-4 ? target : target * std::exp(l);
}

void flush(SvfState& s) {
  s.ic1 = flush_tiny(s.ic1);
  s.ic2 = flush_tiny(s.ic2);
}

// The band's cascade over one channel of the chunk, blended in by the fade.
template <bool OneSection>
void filter_channel(const EqBandState& b, SvfState* states, double* x, double fade, double fade_target,
                    double fade_step, std::size_t n) {
  if (OneSection) {
    const SvfSection s = b.sections[0];
    SvfState st = states[0];
    for (std::size_t i = 0; i < n; ++i) {
      fade = toward(fade, fade_target, fade_step);
      const double y = s.tick(x[i], st);
      x[i] += (y - x[i]) * fade;
    }
    states[0] = st;
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    fade = toward(fade, fade_target, fade_step);
    double y = x[i];
    for (std::size_t k = 0; k < b.section_count; ++k) y = b.sections[k].tick(y, states[k]);
    x[i] += (y - x[i]) * fade;
  }
}

}  // namespace

void Equalizer::redesign(EqBandState& b, double gain) {
  if (b.prewarp_freq != b.live.freq) {
    b.prewarp = eq_prewarp(b.live.freq, sample_rate_);
    b.prewarp_freq = b.live.freq;
  }
  b.section_count = design_eq_band_at(b.live, b.prewarp, gain, b.sections);
  b.designed_freq = b.live.freq;
  b.designed_gain = gain;
  b.designed_q = b.live.q;
  // The detector follows the live type, frequency and Q of a dynamic band; designing it only when
  // those moved gives the same filter as designing it at every redesign.
  if (is_dynamic(b.live) &&
      (b.detector_type != b.live.type || b.detector_freq != b.live.freq || b.detector_q != b.live.q)) {
    b.detector = design_probe_filter(b.live.type, b.live.freq, b.live.q, sample_rate_);
    b.detector_type = b.live.type;
    b.detector_freq = b.live.freq;
    b.detector_q = b.live.q;
  }
}

double Equalizer::control_band(EqBandState& b, const ChunkCoefs& k, std::size_t n) {
  EqBandParams& c = b.live;
  const EqBandParams& t = b.target;
  const bool same_shape = c.type == t.type && c.slope == t.slope;
  const bool unchanged = same_shape && b.fade <= 0 && c.on == t.on && c.freq == t.freq && c.gain == t.gain &&
                         c.q == t.q && c.dyn_thresh == t.dyn_thresh && c.dyn_range == t.dyn_range &&
                         c.place == t.place;
  if (unchanged) {
  } else if (b.fade <= 0) {
    // Silent, so the band can jump.
    c = t;
    b.envelope = b.dyn_offset = b.activity = 0;
    b.states_a = {};
    b.states_b = {};
    b.detector_states = {};
    redesign(b, eq_type_has_gain(c.type) ? c.gain * scale_ : 0);
  } else {
    c.freq = glide_log(c.freq, t.freq, k.glide);
    c.q = glide_log(c.q, t.q, k.glide);
    c.gain = t.gain + (c.gain - t.gain) * k.glide;
    if (std::fabs(c.gain - t.gain) < 0.001) c.gain = t.gain;
    c.dyn_thresh = t.dyn_thresh;
    c.dyn_range = t.dyn_range;
    c.on = t.on;
    if (is_dynamic(c)) {
      const double level = 20 * std::log10(nan_max(b.envelope, 1e-9)) - c.dyn_thresh;
      const double x = level <= -3 ? 0 : level < 3 ? (level + 3) * (level + 3) / 12 : level;
      const double range = c.dyn_range * scale_;
      const double goal = std::copysign(std::min(x / 2, std::fabs(range)), range);
      const double f = clamp_to(c.freq, 20.0, 20000.0);
      const double t_ms = std::fabs(b.dyn_offset) < std::fabs(goal)
                              ? std::min(40.0, std::max(1.0, 2000 / f))
                              : (2 * b.activity + 1) * std::min(400.0, std::max(80.0, 30000 / f));
      b.dyn_offset = goal + (b.dyn_offset - goal) * std::exp(-static_cast<double>(n) / (t_ms * 0.001 * sample_rate_));
      const double used = std::fabs(range) > 1e-6 ? std::min(std::fabs(b.dyn_offset / range), 1.0) : 0;
      b.activity += (used - b.activity) * k.activity;
    } else if (b.dyn_offset != 0) {
      b.dyn_offset = std::fabs(b.dyn_offset) < 0.001 ? 0 : b.dyn_offset * k.glide;
      b.activity = 0;
    }
    const double gain = eq_type_has_gain(c.type) ? c.gain * scale_ + b.dyn_offset : 0;
    if (b.designed_freq != c.freq || b.designed_gain != gain || b.designed_q != c.q) {
      redesign(b, gain);
    } else if (is_dynamic(c) && (b.detector_type != c.type || b.detector_freq != c.freq || b.detector_q != c.q)) {
      // Became dynamic without a redesign: the detector still has to listen to the band.
      redesign(b, gain);
    }
  }
  if (b.release_freq != c.freq) {
    const double hold = clamp_to(3 / clamp_to(c.freq, 20.0, 20000.0), 0.004, 0.1);
    b.release_factor = std::exp(-1 / (hold * sample_rate_));
    b.release_freq = c.freq;
  }
  return same_shape && c.place == t.place && t.on ? 1 : 0;
}

void Equalizer::run_band(EqBandState& b, double fade_target, std::size_t n) {
  const std::uint8_t place = b.live.place;
  double* a = work_l_.data();
  double* s = work_r_.data();
  if (place >= 3) {
    for (std::size_t i = 0; i < n; ++i) {
      const double l = work_l_[i], r = work_r_[i];
      work_l_[i] = (l + r) / 2;
      work_r_[i] = (l - r) / 2;
    }
  }
  if (is_dynamic(b.live)) {
    const SvfSection det = b.detector;
    const double r = b.release_factor;
    double env = b.envelope;
    for (std::size_t i = 0; i < n; ++i) {
      double level;
      if (place == 0)
        level = std::max(std::fabs(det.tick(a[i], b.detector_states[0])), std::fabs(det.tick(s[i], b.detector_states[1])));
      else if (filters_a(place))
        level = std::fabs(det.tick(a[i], b.detector_states[0]));
      else
        level = std::fabs(det.tick(s[i], b.detector_states[1]));
      env = env < level ? level : env * r;
    }
    b.envelope = env;
  }
  const double fade = b.fade;
  const bool one = b.section_count == 1 && !b.sections[0].first_order;
  for (int ch = 0; ch < 2; ++ch) {
    const bool on = ch == 0 ? filters_a(place) : filters_b(place);
    if (!on) continue;
    SvfState* states = ch == 0 ? b.states_a.data() : b.states_b.data();
    double* x = ch == 0 ? a : s;
    if (one)
      filter_channel<true>(b, states, x, fade, fade_target, fade_step_, n);
    else
      filter_channel<false>(b, states, x, fade, fade_target, fade_step_, n);
  }
  double f = fade;
  for (std::size_t i = 0; i < n; ++i) f = toward(f, fade_target, fade_step_);
  b.fade = f;
  if (place >= 3) {
    for (std::size_t i = 0; i < n; ++i) {
      const double m = work_l_[i], d = work_r_[i];
      work_l_[i] = m + d;
      work_r_[i] = m - d;
    }
  }
  for (std::size_t k = 0; k < b.section_count; ++k) {
    flush(b.states_a[k]);
    flush(b.states_b[k]);
  }
  // Detector states decay toward zero in silence like the sections'.
  flush(b.detector_states[0]);
  flush(b.detector_states[1]);
  b.envelope = flush_tiny(b.envelope);
}

void Equalizer::run_listen(std::size_t n) {
  if (solo_target_ != solo_ && solo_fade_ <= 0) {
    solo_ = solo_target_;
    listen_states_ = {};
  }
  if (solo_ == 0) return;
  const EqBandParams& t = (*bands_)[solo_ - 1].target;
  if (listen_type_ != t.type || listen_freq_ != t.freq || listen_q_ != t.q) {
    listen_ = design_probe_filter(t.type, t.freq, t.q, sample_rate_);
    listen_type_ = t.type;
    listen_freq_ = t.freq;
    listen_q_ = t.q;
  }
  const double target = solo_target_ == solo_ ? 1 : 0;
  const bool mid_side = t.place >= 3;
  for (std::size_t i = 0; i < n; ++i) {
    solo_fade_ = toward(solo_fade_, target, fade_step_);
    const double a = mid_side ? (dry_l_[i] + dry_r_[i]) / 2 : dry_l_[i];
    const double b = mid_side ? (dry_l_[i] - dry_r_[i]) / 2 : dry_r_[i];
    const double ya = filters_a(t.place) ? listen_.tick(a, listen_states_[0]) : 0;
    const double yb = filters_b(t.place) ? listen_.tick(b, listen_states_[1]) : 0;
    const double out_l = mid_side ? ya + yb : ya;
    const double out_r = mid_side ? ya - yb : yb;
    work_l_[i] += (out_l - work_l_[i]) * solo_fade_;
    work_r_[i] += (out_r - work_r_[i]) * solo_fade_;
  }
  flush(listen_states_[0]);
  flush(listen_states_[1]);
}

void Equalizer::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  const std::size_t frames = std::min(left.size(), right.size());
  TapSet& set = taps_.set();
  for (std::size_t i = 0; i < frames; ++i) set.taps[0].write((left[i] + right[i]) * 0.5f);
  const double output_target = db_to_gain(output_db_ + auto_db_);

  for (std::size_t start = 0; start < frames; start += kChunk) {
    const std::size_t n = std::min(kChunk, frames - start);
    for (std::size_t i = 0; i < n; ++i) {
      work_l_[i] = dry_l_[i] = left[start + i];
      work_r_[i] = dry_r_[i] = right[start + i];
    }
    const ChunkCoefs k = n == kChunk ? full_chunk_ : chunk_coefs(n);
    if (scale_ != scale_target_) {
      scale_ = scale_target_ + (scale_ - scale_target_) * k.scale;
      if (std::fabs(scale_ - scale_target_) < 1e-4) scale_ = scale_target_;
    }
    for (std::size_t i = 0; i < kEqBands; ++i) {
      EqBandState& b = (*bands_)[i];
      if (!b.target.on && b.fade <= 0) continue;
      const double fade_target = control_band(b, k, n);
      run_band(b, fade_target, n);
      set.set_value(i, is_dynamic(b.live) ? static_cast<float>(b.dyn_offset) : 0.0f);
    }
    run_listen(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (output_gain_ != output_target) {
        output_gain_ = output_target + (output_gain_ - output_target) * output_coef_;
        if (std::fabs(output_gain_ - output_target) < 1e-6) output_gain_ = output_target;
      }
      left[start + i] = static_cast<float>(work_l_[i] * output_gain_);
      right[start + i] = static_cast<float>(work_r_[i] * output_gain_);
    }
  }
  for (std::size_t i = 0; i < frames; ++i) set.taps[1].write((left[i] + right[i]) * 0.5f);
}

}  // namespace hm
