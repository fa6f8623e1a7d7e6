// The EQ's audio path: chunks of at most 16 frames in double precision, control work (glides,
// dynamics, redesigns) once per chunk, filtering once per frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dsp/eq/equalizer.h"
#include "engine/dsp/eq/svf_lanes.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {
namespace {

using namespace eq_lanes;

// Place 0 stereo, 1 left, 2 right filter the channels as they are; 3 mid and 4 side work on the
// sum and difference.
bool filters_a(std::uint8_t place) { return place == 0 || place == 1 || place == 3; }
bool filters_b(std::uint8_t place) { return place == 0 || place == 2 || place == 4; }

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

// Where a band reads and writes its frames in the interleaved chunk: both channels as a pair, or
// one channel.
struct PairFrames {
  double* x;
  Pair load(std::size_t i) const {
    Pair v;
    std::memcpy(&v, x + 2 * i, sizeof v);
    return v;
  }
  void store(std::size_t i, Pair v) const { std::memcpy(x + 2 * i, &v, sizeof v); }
  // A stereo band's detector hears the louder channel.
  static double level(Pair d) { return std::max(std::fabs(d[0]), std::fabs(d[1])); }
};
struct OneFrames {
  double* x;  // the channel's first value
  double load(std::size_t i) const { return x[2 * i]; }
  void store(std::size_t i, double v) const { x[2 * i] = v; }
  static double level(double d) { return std::fabs(d); }
};

// A band's frames of the chunk: detector, fade, cascade and blend. With `Fixed` second-order
// sections (one for most bands, two for a 24 dB/oct cut) states and coefficients sit in locals
// for the run; 0 loops over whatever the band has. A fade already at its target stays there.
template <bool Dynamic, int Fixed, bool Steady, class Frames, class S>
[[gnu::always_inline]] inline void band_frames(const Frames io, const EqBandState& b, S* states, S& detector,
                                               double& fade, double& envelope, double fade_target, double fade_step,
                                               std::size_t n) {
  const SvfSection s0 = b.sections[0], s1 = b.sections[1];
  const SvfSection det = b.detector;
  const double release = b.release_factor;
  S st0 = states[0], st1 = states[1], dst = detector;
  double f = fade, env = envelope;
  for (std::size_t i = 0; i < n; ++i) {
    auto x = io.load(i);
    if constexpr (Dynamic) {
      const double level = Frames::level(tick(det, dst, x));
      env = follow_peak(Pair{env, 0}, Pair{level, 0}, Pair{release, 0})[0];
    }
    if constexpr (!Steady) f = toward(f, fade_target, fade_step);
    auto y = x;
    if constexpr (Fixed >= 1) y = tick(s0, st0, y);
    if constexpr (Fixed == 2) y = tick(s1, st1, y);
    if constexpr (Fixed == 0) {
      for (std::size_t k = 0; k < b.section_count; ++k) y = tick(b.sections[k], states[k], y);
    }
    x += (y - x) * f;
    io.store(i, x);
  }
  if constexpr (Fixed >= 1) states[0] = st0;
  if constexpr (Fixed == 2) states[1] = st1;
  if constexpr (Dynamic) detector = dst;
  fade = f;
  envelope = env;
}

template <bool Dynamic, int Fixed, class Frames, class S>
[[gnu::always_inline]] inline void band_frames(const Frames io, const EqBandState& b, S* states, S& detector,
                                               double& fade, double& envelope, double fade_target, double fade_step,
                                               std::size_t n) {
  if (fade == fade_target)
    band_frames<Dynamic, Fixed, true>(io, b, states, detector, fade, envelope, fade_target, fade_step, n);
  else
    band_frames<Dynamic, Fixed, false>(io, b, states, detector, fade, envelope, fade_target, fade_step, n);
}

template <class Frames, class S>
[[gnu::always_inline]] inline void band_frames(const Frames io, bool dynamic, const EqBandState& b, S* states,
                                               S& detector, double& fade, double& envelope, double fade_target,
                                               double fade_step, std::size_t n) {
  const bool second_order = !b.sections[0].first_order;
  const bool short_run = b.section_count == 1 || b.section_count == 2;
  const int fixed = second_order && short_run ? static_cast<int>(b.section_count) : 0;
  // Only bands with a gain (one section) can be dynamic.
  if (dynamic && fixed == 1)
    band_frames<true, 1>(io, b, states, detector, fade, envelope, fade_target, fade_step, n);
  else if (dynamic)
    band_frames<true, 0>(io, b, states, detector, fade, envelope, fade_target, fade_step, n);
  else if (fixed == 1)
    band_frames<false, 1>(io, b, states, detector, fade, envelope, fade_target, fade_step, n);
  else if (fixed == 2)
    band_frames<false, 2>(io, b, states, detector, fade, envelope, fade_target, fade_step, n);
  else
    band_frames<false, 0>(io, b, states, detector, fade, envelope, fade_target, fade_step, n);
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
  if (eq_band_is_dynamic(b.live) &&
      (b.detector_type != b.live.type || b.detector_freq != b.live.freq || b.detector_q != b.live.q)) {
    b.detector = design_probe_filter(b.live.type, b.live.freq, b.live.q, sample_rate_);
    b.detector_type = b.live.type;
    b.detector_freq = b.live.freq;
    b.detector_q = b.live.q;
  }
}

void Equalizer::follow_frequency(EqBandState& b) const {
  if (b.release_freq == b.live.freq) return;
  const double f = clamp_to(b.live.freq, 20.0, 20000.0);
  const double hold = clamp_to(3 / f, 0.004, 0.1);
  b.release_factor = std::exp(-1 / (hold * sample_rate_));
  b.attack_ms = std::min(40.0, std::max(1.0, 2000 / f));
  b.release_ms = std::min(400.0, std::max(80.0, 30000 / f));
  b.release_freq = b.live.freq;
}

double Equalizer::control_band(EqBandState& b, const ChunkCoefs& k, std::size_t n) {
  EqBandParams& c = b.live;
  const EqBandParams& t = b.target;
  const bool same_shape = c.type == t.type && c.slope == t.slope;
  const bool arrived = same_shape && c.on == t.on && c.freq == t.freq && c.gain == t.gain && c.q == t.q &&
                       c.dyn_thresh == t.dyn_thresh && c.dyn_range == t.dyn_range && c.place == t.place;
  // Most bands most of the time: heard, every glide arrived, not dynamic and no dynamic gain left
  // to release, sections designed for the live values. The chunk would change nothing.
  if (arrived && t.on && b.fade > 0 && b.dyn_offset == 0 && !eq_band_is_dynamic(c) && b.release_freq == c.freq &&
      b.designed_freq == c.freq && b.designed_q == c.q &&
      b.designed_gain == (eq_type_has_gain(c.type) ? c.gain * scale_ + b.dyn_offset : 0))
    return 1;
  const bool unchanged = arrived && b.fade <= 0;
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
    if (eq_band_is_dynamic(c)) {
      const double level = 20 * std::log10(nan_max(b.envelope, 1e-9)) - c.dyn_thresh;
      const double x = level <= -3 ? 0 : level < 3 ? (level + 3) * (level + 3) / 12 : level;
      const double range = c.dyn_range * scale_;
      const double goal = std::copysign(std::min(x / 2, std::fabs(range)), range);
      follow_frequency(b);
      const double t_ms = std::fabs(b.dyn_offset) < std::fabs(goal) ? b.attack_ms : (2 * b.activity + 1) * b.release_ms;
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
    } else if (eq_band_is_dynamic(c) &&
               (b.detector_type != c.type || b.detector_freq != c.freq || b.detector_q != c.q)) {
      // Became dynamic without a redesign: the detector still has to listen to the band.
      redesign(b, gain);
    }
  }
  follow_frequency(b);
  return same_shape && c.place == t.place && t.on ? 1 : 0;
}

HM_VECTOR_CLONES void Equalizer::run_band(EqBandState& b, double fade_target, std::size_t n) {
  const std::uint8_t place = b.live.place;
  double* w = work_.data();
  if (place >= 3) {
    for (std::size_t i = 0; i < n; ++i) {
      const double l = w[2 * i], r = w[2 * i + 1];
      w[2 * i] = (l + r) / 2;
      w[2 * i + 1] = (l - r) / 2;
    }
  }
  const bool dynamic = eq_band_is_dynamic(b.live);
  if (place == 0) {
    std::array<PairState, kEqMaxSections> st;
    for (std::size_t k = 0; k < b.section_count; ++k)
      st[k] = PairState{Pair{b.states_a[k].ic1, b.states_b[k].ic1}, Pair{b.states_a[k].ic2, b.states_b[k].ic2}};
    PairState det{Pair{b.detector_states[0].ic1, b.detector_states[1].ic1},
                  Pair{b.detector_states[0].ic2, b.detector_states[1].ic2}};
    band_frames(PairFrames{w}, dynamic, b, st.data(), det, b.fade, b.envelope, fade_target, fade_step_, n);
    for (std::size_t k = 0; k < b.section_count; ++k) {
      b.states_a[k] = {st[k].ic1[0], st[k].ic2[0]};
      b.states_b[k] = {st[k].ic1[1], st[k].ic2[1]};
    }
    b.detector_states[0] = {det.ic1[0], det.ic2[0]};
    b.detector_states[1] = {det.ic1[1], det.ic2[1]};
  } else if (filters_a(place)) {
    band_frames(OneFrames{w}, dynamic, b, b.states_a.data(), b.detector_states[0], b.fade, b.envelope, fade_target,
                fade_step_, n);
  } else {
    band_frames(OneFrames{w + 1}, dynamic, b, b.states_b.data(), b.detector_states[1], b.fade, b.envelope,
                fade_target, fade_step_, n);
  }
  if (place >= 3) {
    for (std::size_t i = 0; i < n; ++i) {
      const double mid = w[2 * i], side = w[2 * i + 1];
      w[2 * i] = mid + side;
      w[2 * i + 1] = mid - side;
    }
  }
}

void Equalizer::finish_band(EqBandState& b) {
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
    const double dl = dry_[2 * i], dr = dry_[2 * i + 1];
    const double a = mid_side ? (dl + dr) / 2 : dl;
    const double b = mid_side ? (dl - dr) / 2 : dr;
    const double ya = filters_a(t.place) ? listen_.tick(a, listen_states_[0]) : 0;
    const double yb = filters_b(t.place) ? listen_.tick(b, listen_states_[1]) : 0;
    const double out_l = mid_side ? ya + yb : ya;
    const double out_r = mid_side ? ya - yb : yb;
    work_[2 * i] += (out_l - work_[2 * i]) * solo_fade_;
    work_[2 * i + 1] += (out_r - work_[2 * i + 1]) * solo_fade_;
  }
  flush(listen_states_[0]);
  flush(listen_states_[1]);
}

void Equalizer::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  const std::size_t frames = std::min(left.size(), right.size());
  TapSet& set = taps_.set();
  Tap& input_tap = set.taps[0];
  Tap& output_tap = set.taps[1];
  const double output_target = db_to_gain(output_db_ + auto_db_);

  for (std::size_t start = 0; start < frames; start += kChunk) {
    const std::size_t n = std::min(kChunk, frames - start);
    for (std::size_t i = 0; i < n; ++i) {
      input_tap.write((left[start + i] + right[start + i]) * 0.5f);
      work_[2 * i] = dry_[2 * i] = left[start + i];
      work_[2 * i + 1] = dry_[2 * i + 1] = right[start + i];
    }
    const ChunkCoefs k = n == kChunk ? full_chunk_ : chunk_coefs(n);
    if (scale_ != scale_target_) {
      scale_ = scale_target_ + (scale_ - scale_target_) * k.scale;
      if (std::fabs(scale_ - scale_target_) < 1e-4) scale_ = scale_target_;
    }
    // Control first (it reads only each band's own state), then the frames band after band.
    std::array<std::uint8_t, kEqBands> active;
    std::array<double, kEqBands> fade_target;
    std::size_t count = 0;
    for (std::size_t i = 0; i < kEqBands; ++i) {
      EqBandState& b = (*bands_)[i];
      if (!b.target.on && b.fade <= 0) continue;
      fade_target[count] = control_band(b, k, n);
      active[count++] = static_cast<std::uint8_t>(i);
    }
    for (std::size_t j = 0; j < count;) {
      EqBandState& b = (*bands_)[active[j]];
      if (j + 1 < count && pairable(b, fade_target[j]) && pairable((*bands_)[active[j + 1]], fade_target[j + 1])) {
        run_band_pair(b, (*bands_)[active[j + 1]], n);
        j += 2;
      } else if (cascadable(b, fade_target[j])) {
        run_band_cascade(b, n);
        ++j;
      } else {
        run_band(b, fade_target[j], n);
        ++j;
      }
    }
    for (std::size_t j = 0; j < count; ++j) {
      EqBandState& b = (*bands_)[active[j]];
      finish_band(b);
      set.set_value(active[j], eq_band_is_dynamic(b.live) ? static_cast<float>(b.dyn_offset) : 0.0f);
    }
    run_listen(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (output_gain_ != output_target) {
        output_gain_ = output_target + (output_gain_ - output_target) * output_coef_;
        if (std::fabs(output_gain_ - output_target) < 1e-6) output_gain_ = output_target;
      }
      const float l = static_cast<float>(work_[2 * i] * output_gain_);
      const float r = static_cast<float>(work_[2 * i + 1] * output_gain_);
      left[start + i] = l;
      right[start + i] = r;
      output_tap.write((l + r) * 0.5f);
    }
  }
}

}  // namespace hm
