#include "engine/dsp/tune/grains.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/util/numerics.h"

namespace hm {
namespace {

double blackman(double u) {
  return 0.42 + 0.5 * std::cos(std::numbers::pi * u) + 0.08 * std::cos(2.0 * std::numbers::pi * u);
}

// Both channels at fractional position s of the history, never reading past `now`: exact on
// whole samples, 8-tap windowed sinc between them, linear within 4 samples of the newest.
inline void read_both(const float* sinc, const GrainFrame& f, double s, float& left, float& right) {
  constexpr std::size_t kTaps = GrainSynth::kTaps;
  const std::int64_t i = floor_to<std::int64_t>(s);
  const double frac = s - static_cast<double>(i);
  const int k = saturating_cast<int>(frac * 256.0 + 0.5);
  const std::int64_t now = static_cast<std::int64_t>(f.now);
  if (k >= 256 || k == 0) {
    const std::int64_t at = k == 0 ? i : i + 1;
    left = f.left.at(at);
    right = f.right.at(at);
    return;
  }
  if (i + 4 <= now) {
    const float* w = sinc + static_cast<std::size_t>(k) * kTaps;
    const std::uint64_t first = static_cast<std::uint64_t>(i - 3) & f.left.mask;
    float pl[kTaps], pr[kTaps];
    if (first + kTaps <= f.left.mask + 1) {
      // The usual case: the eight samples lie in one stretch of the rings.
      for (std::size_t j = 0; j < kTaps; ++j) {
        pl[j] = w[j] * f.left.data[first + j];
        pr[j] = w[j] * f.right.data[first + j];
      }
    } else {
      for (std::size_t j = 0; j < kTaps; ++j) {
        const auto at = i - 3 + static_cast<std::int64_t>(j);
        pl[j] = w[j] * f.left.at(at);
        pr[j] = w[j] * f.right.at(at);
      }
    }
    // Summed as a tree: four independent adds instead of a chain of eight.
    left = ((pl[0] + pl[4]) + (pl[2] + pl[6])) + ((pl[1] + pl[5]) + (pl[3] + pl[7]));
    right = ((pr[0] + pr[4]) + (pr[2] + pr[6])) + ((pr[1] + pr[5]) + (pr[3] + pr[7]));
    return;
  }
  // Too close to the newest sample for the full kernel.
  const std::int64_t next = std::min(i + 1, now);
  const auto t = static_cast<float>(frac);
  left = f.left.at(i) + (f.left.at(next) - f.left.at(i)) * t;
  right = f.right.at(i) + (f.right.at(next) - f.right.at(i)) * t;
}

// Both channels at fractional position s by straight-line interpolation: enough for measuring
// a grain's mean and power, at a fraction of the cost of the sinc.
inline void read_linear(const GrainFrame& f, double s, float& left, float& right) {
  const std::int64_t i = floor_to<std::int64_t>(s);
  const auto t = static_cast<float>(s - static_cast<double>(i));
  left = f.left.at(i) + (f.left.at(i + 1) - f.left.at(i)) * t;
  right = f.right.at(i) + (f.right.at(i + 1) - f.right.at(i)) * t;
}

}  // namespace

GrainSynth::GrainSynth() : out_left_(kOutHistory, 0.0f), out_right_(kOutHistory, 0.0f) {
  for (std::size_t k = 0; k < kPhases; ++k) {
    const double c = static_cast<double>(k) / 256.0;
    double w[kTaps];
    double sum = 0.0;
    for (std::size_t j = 0; j < kTaps; ++j) {
      const double d = static_cast<double>(j) - 3.0 - c;
      const double sinc = std::fabs(d) < 1e-6 ? 1.0 : std::sin(std::numbers::pi * d) / (std::numbers::pi * d);
      w[j] = sinc * blackman(std::clamp(d / 4.0, -1.0, 1.0));
      sum += w[j];
    }
    for (std::size_t j = 0; j < kTaps; ++j) sinc_[k * kTaps + j] = static_cast<float>(w[j] / sum);
  }
}

void GrainSynth::reset(const TuneSettings& s) {
  stop_now();
  p_in_ = p_out_ = 100.0f;
  mix_smooth_ = s.mix;
  gain_smooth_ = s.out_gain;
}

void GrainSynth::stop_now() {
  for (GrainSlot& g : slots_) g.active = false;
  active_ = false;
  pending_ = false;
  fade_ = Fade::idle;
  std::fill(out_left_.begin(), out_left_.end(), 0.0f);
  std::fill(out_right_.begin(), out_right_.end(), 0.0f);
  out_sum_left_ = out_sum_right_ = 0.0;
  unbias_tail_ = 0;
}

std::size_t GrainSynth::free_slot() const {
  for (std::size_t i = 0; i < kSlots; ++i)
    if (!slots_[i].active) return i;
  return (newest_ + 1) % kSlots;
}

void GrainSynth::schedule_grains(const GrainFrame& f, const MarkChain& marks,
                                 Correction& correction, const TuneSettings& s,
                                 const HeldNotes& notes) {
  const auto now = static_cast<double>(f.now);
  const auto lat = static_cast<double>(f.latency);

  if (!active_ && marks.valid() && fade_ == Fade::idle) {
    // First grain on the first mark whose window still lies wholly ahead, faded in over the
    // distance to it.
    const double e = marks.expected();
    const double t1 = now + e - lat;
    MarkRef m = marks.mark_at_or_before(t1 + e);
    while (m.pos < t1) m.pos += std::max(m.period, 8.0f);
    correction.start();
    p_in_ = p_out_ = m.period;
    const double centre = m.pos + lat;
    const std::size_t slot = free_slot();
    const auto left = static_cast<float>(std::max(centre - now, 1.0));
    slots_[slot] = {centre, lat, left, m.period, 1.0f, 1.0f, true};
    newest_ = slot;
    last_centre_ = centre;
    newest_delay_ = lat;
    fade_ = Fade::fade_in;
    fade_len_ = left;
    fade_start_ = now;
    active_ = true;
    pending_ = false;
    return;
  }

  if (active_ && !pending_ && now >= last_centre_ && !marks.valid()) {
    // A short grain left alone would no longer be completed by a neighbour, so it is not
    // stretched: it and the fade end where its window ends.
    GrainSlot& last = slots_[newest_];
    const float h = last.short_read ? last.right : std::max(p_in_, 8.0f);
    last.right = h;
    fade_ = Fade::fade_out;
    fade_len_ = h;
    fade_start_ = last_centre_;
    active_ = false;
  }

  if (active_ && !pending_ && now >= last_centre_) {
    const double src = last_centre_ - newest_delay_;
    const MarkRef m = marks.mark_at_or_before(src + 1.5 * p_in_);
    const bool new_mark = m.pos > src + 0.5 * p_in_;
    const float period = std::max(new_mark ? m.period : p_in_, 8.0f);
    const CorrectionStep c = correction.correction_step(period, p_out_ / s.sample_rate, s, notes);
    ShiftedGrain next;
    if (std::fabs(c.shift_st) >= 0.0005f || std::fabs(c.read_rate - 1.0f) >= 1e-6f) {
      next = shift_grain(f, marks, slots_[newest_], period, c.pitch_ratio, c.read_rate);
      locked_ = passthrough_ = false;
    } else {
      const double drift = newest_delay_ - lat;
      double centre = 0.0;
      if (std::fabs(drift) < 0.5) {
        centre = new_mark ? m.pos + lat : src + p_in_ + lat;
        locked_ = true;
      } else {
        // Creep towards the nearest mark alignment by at most 0.35 % of a period per grain.
        const double p = period;
        const double step = drift <= 0.5 * p ? p - std::min(drift, 0.0035 * p)
                                             : p + std::min(0.0035 * p, std::max(p - drift, 0.0)) + 0.001;
        centre = last_centre_ + step;
        locked_ = false;
      }
      next.p_out = static_cast<float>(std::max(centre - last_centre_, 8.0));
      next.half = next.p_out;
      next.gain = std::sqrt(next.p_out / next.half);
      passthrough_ = true;
    }
    slots_[newest_].right = next.half;
    p_in_ = period;
    p_out_ = next.p_out;
    next_centre_ = last_centre_ + next.p_out;
    next_half_ = next.half;
    next_rate_ = c.read_rate;
    next_gain_ = next.gain;
    next_short_ = next.short_read;
    pending_ = true;
    if (next.short_read || unbias_tail_ > 0) {
      out_len_ = std::min(static_cast<double>(next.p_out), static_cast<double>(kOutHistory - 2));
      sum_out_history(f.now, next);
    }
  }

  if (pending_ && now >= next_centre_ - next_half_) {
    double delay = lat;
    if (!locked_) {
      // Read from the newest mark that keeps every sample the grain reads written, never
      // closer than the latency.
      const double t = next_centre_ - read_back(next_half_, next_rate_, lat, passthrough_) + 0.001;
      delay = std::max(next_centre_ - marks.mark_at_or_before(t).pos, lat);
    }
    const std::size_t slot = free_slot();
    slots_[slot] = {next_centre_, delay, next_half_, next_half_, next_rate_, next_gain_, true, next_short_};
    newest_ = slot;
    last_centre_ = next_centre_;
    newest_delay_ = delay;
    pending_ = false;
  }
}

ShiftedGrain GrainSynth::shift_grain(const GrainFrame& f, const MarkChain& marks,
                                      const GrainSlot& previous, float period, float pitch_ratio,
                                      float read_rate) const {
  ShiftedGrain g;
  g.p_out = std::max(period / pitch_ratio, 8.0f);
  const float whole = period / read_rate;  // output span of one input period at the read rate
  g.half = std::max(std::min(whole, g.p_out), 6.0f);
  g.gain = std::sqrt(g.p_out / g.half);
  // With a whole period on each side of its mark the window weighs every part of the waveform
  // alike: there is no bias to remove.
  if (whole <= g.p_out) return g;
  g.short_read = true;

  // Here half = p_out, so this window and its neighbour's sum to one and a steady run of these
  // grains repeats y(t) = a(t) x(t) + (1 - a(t)) x(t - half) every half, 0 <= t < half.
  const double h = g.half;
  const double phi = read_rate;
  // The grain's own mark (as its launch will find it) once its span and one period around it
  // are written, else the newest earlier mark that is.
  const double lat = static_cast<double>(f.latency);
  const double own = previous.centre + g.p_out - read_back(g.half, read_rate, lat, false) + 0.001;
  const double reach = std::max(h * phi, 0.5 * static_cast<double>(period)) + 5.0;
  const double m = marks.mark_at_or_before(std::min(own, static_cast<double>(f.now) - reach)).pos;
  const auto points = static_cast<int>(std::ceil(h));
  const double step = h / points;
  double out_l = 0.0, out_r = 0.0, out_power = 0.0;
  for (int j = 0; j < points; ++j) {
    const double t = (j + 0.5) * step;
    const double a = 1.0 - static_cast<double>(smoothstep(static_cast<float>(t / h)));
    float l1 = 0.0f, r1 = 0.0f, l0 = 0.0f, r0 = 0.0f;
    read_linear(f, m + phi * t, l1, r1);
    read_linear(f, m + phi * (t - h), l0, r0);
    const double yl = a * l1 + (1.0 - a) * l0, yr = a * r1 + (1.0 - a) * r0;
    out_l += yl;
    out_r += yr;
    out_power += yl * yl + yr * yr;
  }
  // One input period around the same mark: the power the run should carry.
  const auto in_points = static_cast<int>(std::ceil(period));
  const double in_step = static_cast<double>(period) / in_points;
  double in_l = 0.0, in_r = 0.0, in_power = 0.0;
  for (int j = 0; j < in_points; ++j) {
    float l = 0.0f, r = 0.0f;
    read_linear(f, m - 0.5 * period + (j + 0.5) * in_step, l, r);
    in_l += l;
    in_r += r;
    in_power += static_cast<double>(l) * l + static_cast<double>(r) * r;
  }
  out_l /= points;
  out_r /= points;
  in_l /= in_points;
  in_r /= in_points;
  out_power = out_power / points - out_l * out_l - out_r * out_r;
  in_power = in_power / in_points - in_l * in_l - in_r * in_r;
  if (out_power > 1e-12)
    g.gain = static_cast<float>(std::clamp(std::sqrt(std::max(in_power, 0.0) / out_power), 0.25, 4.0));
  // Overlapping grains of unequal gain no longer add up to the steady shape, so the gain moves
  // by at most a quarter from one grain to the next.
  g.gain = std::clamp(g.gain, previous.gain * 0.8f, previous.gain * 1.25f);
  g.bias_left = static_cast<float>(g.gain * out_l);
  g.bias_right = static_cast<float>(g.gain * out_r);
  return g;
}

void GrainSynth::sum_out_history(std::uint64_t now, const ShiftedGrain& bias) {
  const auto whole = static_cast<std::uint64_t>(out_len_);
  const bool seed = unbias_tail_ == 0;
  out_sum_left_ = out_sum_right_ = 0.0;
  for (std::uint64_t j = 1; j <= whole + 1; ++j) {
    const std::size_t at = (now - j) & (kOutHistory - 1);
    if (seed) {
      out_left_[at] = bias.bias_left;
      out_right_[at] = bias.bias_right;
    }
    if (j <= whole) {
      out_sum_left_ += out_left_[at];
      out_sum_right_ += out_right_[at];
    }
  }
  if (seed) unbias_tail_ = static_cast<std::uint32_t>(whole) + 2;
}

void GrainSynth::render_frame(const GrainFrame& f, const TuneSettings& s, float dry_left,
                              float dry_right, float& out_left, float& out_right) {
  const auto now = static_cast<double>(f.now);
  float sum_l = 0.0f, sum_r = 0.0f;
  bool contributed = false, short_contributed = false;
  for (GrainSlot& g : slots_) {
    if (!g.active) continue;
    const auto t = static_cast<float>(now - g.centre);
    if (t >= g.right) {
      g.active = false;
      continue;
    }
    const float x = t < 0.0f ? -t / g.left : t / g.right;
    if (x >= 1.0f) continue;
    const double src = std::min((now - g.delay) + static_cast<double>(t) * (g.rate - 1.0f), now);
    const float w = g.gain * (1.0f - smoothstep(x));
    float l = 0.0f, r = 0.0f;
    read_both(sinc_.data(), f, src, l, r);
    sum_l += w * l;
    sum_r += w * r;
    contributed = true;
    short_contributed = short_contributed || g.short_read;
  }

  // The grains' bias while short ones sound: the mean of their output over the last output
  // period. Over exactly one period every harmonic of the output pitch averages out, so only
  // the offset is taken off.
  const auto whole = static_cast<std::uint64_t>(out_len_);
  const std::size_t at = f.now & (kOutHistory - 1);
  const std::size_t oldest = (f.now - whole) & (kOutHistory - 1);
  const float old_l = out_left_[oldest], old_r = out_right_[oldest];
  out_left_[at] = sum_l;
  out_right_[at] = sum_r;
  out_sum_left_ += static_cast<double>(sum_l) - old_l;
  out_sum_right_ += static_cast<double>(sum_r) - old_r;
  if (short_contributed) unbias_tail_ = static_cast<std::uint32_t>(whole) + 2;
  float bias_l = 0.0f, bias_r = 0.0f;
  const bool biased = unbias_tail_ > 0;
  if (biased) {
    --unbias_tail_;
    const double part = out_len_ - static_cast<double>(whole);
    bias_l = static_cast<float>((out_sum_left_ + part * old_l) / out_len_);
    bias_r = static_cast<float>((out_sum_right_ + part * old_r) / out_len_);
  }

  float d = 1.0f;  // share of the dry signal inside the wet path
  switch (fade_) {
    case Fade::idle: d = 1.0f; break;
    case Fade::on: d = 0.0f; break;
    case Fade::fade_in:
    case Fade::fade_out: {
      const double y = (now - fade_start_) / fade_len_;
      const bool in = fade_ == Fade::fade_in;
      if (y >= 1.0) {
        fade_ = in ? Fade::on : Fade::idle;
        d = in ? 0.0f : 1.0f;
      } else {
        const float sm = smoothstep(static_cast<float>(y));
        d = in ? 1.0f - sm : sm;
      }
      break;
    }
  }

  if (biased) {
    // Taken off in the grains' share of the wet path, so it fades with them.
    sum_l -= (1.0f - d) * bias_l;
    sum_r -= (1.0f - d) * bias_r;
  }

  out_left = dry_left;
  out_right = dry_right;
  if (fade_ == Fade::on || contributed || d < 1.0f) {
    mix_smooth_ += (s.mix - mix_smooth_) * 0.004f;
    out_left = dry_left + ((sum_l + dry_left * d) - dry_left) * mix_smooth_;
    out_right = dry_right + ((sum_r + dry_right * d) - dry_right) * mix_smooth_;
  }
  if (std::fabs(s.out_gain - gain_smooth_) > 1e-6f)
    gain_smooth_ += (s.out_gain - gain_smooth_) * 0.004f;
  else
    gain_smooth_ = s.out_gain;
  out_left *= gain_smooth_;
  out_right *= gain_smooth_;
}

}  // namespace hm
