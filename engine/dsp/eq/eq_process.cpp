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


// Glides a positive value toward its target in the log domain.
double glide_log(double live, double target, double c) {
  if (live == target) return target;
  const double l = std::log(live / target) * c;
  return std::fabs(l) <= 1e-4 ? target : target * std::exp(l);
}

// A span of the host's frames into the working and dry arrays (left and right interleaved), and
// the input tap's values.
HM_VECTOR_CLONES void take_span(const float* left, const float* right, std::size_t n, double* work, double* dry,
                                float* tap) {
  for (std::size_t i = 0; i < n; ++i) {
    tap[i] = (left[i] + right[i]) * 0.5f;
    work[2 * i] = dry[2 * i] = left[i];
    work[2 * i + 1] = dry[2 * i + 1] = right[i];
  }
}

// n worked frames out to the host at a fixed gain, and the output tap's values.
HM_VECTOR_CLONES void give_frames(const double* work, std::size_t n, double gain, float* left, float* right,
                                  float* tap) {
  for (std::size_t i = 0; i < n; ++i) {
    const float l = static_cast<float>(work[2 * i] * gain);
    const float r = static_cast<float>(work[2 * i + 1] * gain);
    left[i] = l;
    right[i] = r;
    tap[i] = (l + r) * 0.5f;
  }
}

void flush(SvfState& s) {
  s.ic1 = flush_tiny(s.ic1);
  s.ic2 = flush_tiny(s.ic2);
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
    ++b.detector_designs;
    b.detector_type = b.live.type;
    b.detector_freq = b.live.freq;
    b.detector_q = b.live.q;
  }
}

void Equalizer::follow_frequency(EqBandState& b) const {
  const double f = clamp_to(b.live.freq, 20.0, 20000.0);
  const double hold = clamp_to(3 / f, 0.004, 0.1);
  b.release_factor = std::exp(-1 / (hold * sample_rate_));
  b.attack_ms = std::min(40.0, std::max(1.0, 2000 / f));
  b.release_ms = std::min(400.0, std::max(80.0, 30000 / f));
  b.attack_chunk = std::exp(-static_cast<double>(kChunk) / (b.attack_ms * 0.001 * sample_rate_));
  b.release_freq = b.live.freq;
}

void Equalizer::set_knee(EqBandState& b, double thresh, double range) {
  // The level (20 log10 of the envelope, less the threshold) is below -3 dB, or beyond both 3 dB
  // and twice the range, by a margin far above its rounding.
  constexpr double kMargin = 1e-6;
  b.knee_low = std::pow(10.0, (thresh - 3) / 20) * (1 - kMargin);
  b.knee_full = std::isfinite(range) ? std::pow(10.0, (thresh + std::max(3.0, 2 * std::fabs(range))) / 20) * (1 + kMargin)
                                     : std::numeric_limits<double>::infinity();
  b.knee_thresh = thresh;
  b.knee_range = range;
}

void Equalizer::move_dynamic_gain(EqBandState& b, const ChunkCoefs& k, double scale, std::size_t n) {
  const EqBandParams& c = b.live;
  const double range = c.dyn_range * scale;
  if (b.knee_thresh != c.dyn_thresh || b.knee_range != range) set_knee(b, c.dyn_thresh, range);
  // Well clear of the knee and of the range's end the goal needs no logarithm.
  const double envelope = nan_max(b.envelope, 1e-9);
  double goal = std::copysign(std::fabs(range), range);
  if (!(envelope > b.knee_full)) {
    const double level = envelope < b.knee_low ? -3 : 20 * std::log10(envelope) - c.dyn_thresh;
    const double x = level <= -3 ? 0 : level < 3 ? (level + 3) * (level + 3) / 12 : level;
    goal = std::copysign(std::min(x / 2, std::fabs(range)), range);
  }
  if (b.release_freq != c.freq) follow_frequency(b);
  // At its goal (held by the range, say) the gain stays exactly where it is; only a zero goal
  // goes the long way round, which settles the sign of the zero.
  if (b.dyn_offset != goal || goal == 0) {
    const bool attack = std::fabs(b.dyn_offset) < std::fabs(goal);
    const double t_ms = attack ? b.attack_ms : (2 * b.activity + 1) * b.release_ms;
    const double decay = attack && n == kChunk
                             ? b.attack_chunk
                             : std::exp(-static_cast<double>(n) / (t_ms * 0.001 * sample_rate_));
    b.dyn_offset = goal + (b.dyn_offset - goal) * decay;
  }
  const double used = std::fabs(range) > 1e-6 ? std::min(std::fabs(b.dyn_offset / range), 1.0) : 0;
  b.activity += (used - b.activity) * k.activity;
}

void Equalizer::steady_dynamic_band(EqBandState& b, const ChunkCoefs& k, double scale, std::size_t n) {
  move_dynamic_gain(b, k, scale, n);
  const double gain = eq_type_has_gain(b.live.type) ? b.live.gain * scale + b.dyn_offset : 0;
  if (b.designed_gain == gain) return;
  if (b.live.type == kEqBell) {
    // Its frequency, Q and detector hold: only the section's gain moves.
    b.sections[0] = design_eq_bell(b.prewarp, b.live.q, gain);
    b.designed_gain = gain;
  } else {
    redesign(b, gain);
  }
}

Equalizer::Control Equalizer::control_band(EqBandState& b, const ChunkCoefs& k, double scale, std::size_t n) {
  EqBandParams& c = b.live;
  const EqBandParams& t = b.target;
  if (b.quiet && b.quiet_scale == scale) return {1, true, false};
  const bool same_shape = c.type == t.type && c.slope == t.slope;
  const bool arrived = same_shape && c.on == t.on && c.freq == t.freq && c.gain == t.gain && c.q == t.q &&
                       c.dyn_thresh == t.dyn_thresh && c.dyn_range == t.dyn_range && c.place == t.place;
  // Most bands most of the time: heard, every glide arrived, not dynamic and no dynamic gain left
  // to release, sections designed for the live values. The chunk would change nothing, nor
  // would the next ones until the parameters or the scale change.
  if (!eq_band_is_dynamic(c) && arrived && t.on && b.fade > 0 && b.dyn_offset == 0 && b.release_freq == c.freq &&
      b.designed_freq == c.freq && b.designed_q == c.q &&
      b.designed_gain == (eq_type_has_gain(c.type) ? c.gain * scale + b.dyn_offset : 0)) {
    b.quiet = true;
    b.quiet_scale = scale;
    return {1, true, false};
  }
  Control out;
  const bool unchanged = arrived && b.fade <= 0;
  if (unchanged) {
  } else if (b.fade <= 0) {
    // Silent, so the band can jump.
    c = t;
    b.envelope = b.dyn_offset = b.activity = 0;
    b.states_a = {};
    b.states_b = {};
    b.detector_states = {};
    redesign(b, eq_type_has_gain(c.type) ? c.gain * scale : 0);
    out.jumped = true;
  } else {
    c.freq = glide_log(c.freq, t.freq, k.glide);
    c.q = glide_log(c.q, t.q, k.glide);
    c.gain = t.gain + (c.gain - t.gain) * k.glide;
    if (std::fabs(c.gain - t.gain) < 0.001) c.gain = t.gain;
    c.dyn_thresh = t.dyn_thresh;
    c.dyn_range = t.dyn_range;
    c.on = t.on;
    const bool dynamic = eq_band_is_dynamic(c);
    if (dynamic) {
      move_dynamic_gain(b, k, scale, n);
    } else if (b.dyn_offset != 0) {
      b.dyn_offset = std::fabs(b.dyn_offset) < 0.001 ? 0 : b.dyn_offset * k.glide;
      b.activity = 0;
    }
    const double gain = eq_type_has_gain(c.type) ? c.gain * scale + b.dyn_offset : 0;
    if (b.designed_freq != c.freq || b.designed_gain != gain || b.designed_q != c.q) {
      redesign(b, gain);
    } else if (dynamic &&
               (b.detector_type != c.type || b.detector_freq != c.freq || b.detector_q != c.q)) {
      // Became dynamic without a redesign: the detector still has to listen to the band.
      redesign(b, gain);
    }
  }
  if (b.release_freq != c.freq) follow_frequency(b);
  // After a snap the live shape is the target's, so the new shape fades in from this chunk on.
  out.fade_target = c.type == t.type && c.slope == t.slope && c.place == t.place && t.on ? 1 : 0;
  // Every glide arrived and heard: from the next chunk on only the dynamic gain moves.
  b.steady = arrived && b.fade > 0 && out.fade_target == 1 && eq_band_is_dynamic(c);
  return out;
}

void Equalizer::run_listen(std::size_t from, std::size_t n) {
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
  for (std::size_t i = from; i < from + n; ++i) {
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
void Equalizer::begin_chunk(Stage& s, std::size_t chunk, std::size_t n) {
  EqBandState& b = *s.band;
  Unit& u = *s.unit;
  const int h = s.lane;
  if (b.steady && dynamic_shape(s.kind)) {
    // Its shape, fade, release and detector stay; only the section follows the gain.
    steady_dynamic_band(b, span_coefs_[chunk], span_scale_[chunk], n);
    set_lanes(u.s[0], h, b.sections[0]);
    return;
  }
  Kind kind = kIdle;
  if (b.target.on || b.fade > 0) {
    const Control c = control_band(b, span_coefs_[chunk], span_scale_[chunk], n);
    if (c.jumped) {
      for (auto& st : u.st) st[0][h] = st[0][h + 1] = st[1][h] = st[1][h + 1] = 0;
      u.det[0][h] = u.det[0][h + 1] = u.det[1][h] = u.det[1][h + 1] = 0;
    }
    s.fade = b.fade;
    s.fade_target = c.fade_target;
    set_pair(u.env + h, b.envelope);
    s.dynamic = eq_band_is_dynamic(b.live);
    if (c.settled && settled_shape(s.kind)) {
      // A settled band in a common shape keeps how it runs.
      kind = s.kind;
    } else if (!c.jumped && s.dynamic && dynamic_shape(s.kind) && s.fade == s.fade_target) {
      // A dynamic band at work keeps its shape (that changes only through silence); its section
      // and release follow its gain and frequency.
      kind = s.kind;
      set_pair(u.release + h, b.release_factor);
      set_lanes(u.s[0], h, b.sections[0]);
      if (s.detector_seen != b.detector_designs) {
        set_lanes(u.d, h, b.detector);
        s.detector_seen = b.detector_designs;
      }
    } else {
      set_pair(u.release + h, b.release_factor);
      set_pair(u.fade + h, s.fade);
      set_pair(u.dyn + h, s.dynamic ? -1LL : 0LL);
      const std::size_t count = b.section_count;
      for (std::size_t k = 0; k < std::min<std::size_t>(count, 2); ++k) set_lanes(u.s[k], h, b.sections[k]);
      // The detector's lanes change only with the band's type, frequency or Q.
      if (s.dynamic && s.detector_seen != b.detector_designs) {
        set_lanes(u.d, h, b.detector);
        s.detector_seen = b.detector_designs;
      }
      const bool second_order = count >= 1 && !b.sections[0].first_order && (count < 2 || !b.sections[1].first_order);
      const std::uint8_t place = b.live.place;
      s.mid_side = place >= 3;
      s.channel = filters_a(place) ? 0 : 1;
      s.on[0] = s.channel == 0 ? -1 : 0;
      s.on[1] = s.channel == 1 ? -1 : 0;
      if (s.fade != s.fade_target || !second_order || count > 2 || (count == 2 && (s.dynamic || place != 0)))
        kind = kGeneral;
      else if (place != 0)
        kind = s.dynamic ? kOneSideDynamic : kOneSide;
      else if (count == 1)
        kind = s.dynamic ? kOneDynamic : kOne;
      else
        kind = kTwo;
    }
  }
  if (kind == s.kind) return;
  s.kind = kind;
  // Until the units are regrouped the band runs alone.
  s.unit->mode = kSplit;
  regroup_pending_ = true;
  units_changed();
}
void Equalizer::end_chunk(Stage& s) {
  EqBandState& b = *s.band;
  Unit& u = *s.unit;
  const int h = s.lane;
  b.fade = s.fade;
  b.envelope = flush_tiny(u.env[h]);
  set_pair(u.env + h, b.envelope);
  taps_.set().set_value(static_cast<std::size_t>(s.band - bands_->data()),
                        eq_band_is_dynamic(b.live) ? static_cast<float>(b.dyn_offset) : 0.0f);
}
void Equalizer::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  const std::size_t frames = std::min(left.size(), right.size());
  TapSet& set = taps_.set();
  Tap& input_tap = set.taps[0];
  Tap& output_tap = set.taps[1];
  const double output_target = db_to_gain(output_db_ + auto_db_);

  for (std::size_t start = 0; start < frames; start += kSpan) {
    const std::size_t m = std::min(kSpan, frames - start);
    take_span(left.data() + start, right.data() + start, m, work_.data(), dry_.data(), tap_values_.data());
    input_tap.write_block(tap_values_.data(), m);
    // The scale glides per chunk, before the bands of that chunk read it.
    for (std::size_t c = 0; c * kChunk < m; ++c) {
      const std::size_t n = std::min(kChunk, m - c * kChunk);
      const ChunkCoefs k = n == kChunk ? full_chunk_ : chunk_coefs(n);
      if (scale_ != scale_target_) {
        scale_ = scale_target_ + (scale_ - scale_target_) * k.scale;
        if (std::fabs(scale_ - scale_target_) < 1e-4) scale_ = scale_target_;
      }
      span_coefs_[c] = k;
      span_scale_[c] = scale_;
    }
    run_bands(m);
    for (std::size_t c = 0; c * kChunk < m; ++c) run_listen(c * kChunk, std::min(kChunk, m - c * kChunk));
    std::size_t i = 0;
    for (; i < m && output_gain_ != output_target; ++i) {
      output_gain_ = output_target + (output_gain_ - output_target) * output_coef_;
      if (std::fabs(output_gain_ - output_target) < 1e-6) output_gain_ = output_target;
      give_frames(work_.data() + 2 * i, 1, output_gain_, left.data() + start + i, right.data() + start + i,
                  tap_values_.data() + i);
    }
    // Once the output gain has arrived the rest of the span goes at once.
    give_frames(work_.data() + 2 * i, m - i, output_gain_, left.data() + start + i, right.data() + start + i,
                tap_values_.data() + i);
    output_tap.write_block(tap_values_.data(), m);
  }
}

}  // namespace hm
