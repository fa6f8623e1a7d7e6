#include "engine/dsp/vocal_rhythm/halftime.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "engine/tempo/tempo_map.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

// The shortest crossfade: below this a jump still clicks.
constexpr std::uint32_t kMinFade = 8;

}  // namespace

std::uint64_t halftime_history_length(float sample_rate) {
  const auto want = saturating_cast<std::uint64_t>(6.0 * static_cast<double>(sample_rate));
  // A floor keeps the readable range (the newest mask - 4 samples) meaningful at absurd rates.
  return std::bit_ceil(std::max<std::uint64_t>(want, 64));
}

double halftime_window_cap_seconds(float sample_rate) {
  return 0.45 * static_cast<double>(halftime_history_length(sample_rate) - 1) / static_cast<double>(sample_rate);
}

Halftime::Halftime() : meter_writer_(TapSet::make(2, 0)) { prepare(48000.0f, 1024); }

void Halftime::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  const std::uint64_t n = halftime_history_length(sample_rate);
  history_left_.assign(n, 0.0f);
  history_right_.assign(n, 0.0f);
  mask_ = n - 1;
  meter_writer_.prepare(sample_rate);
  wet_coef_ = static_cast<float>(1.0 - std::exp(-1.0 / std::max(static_cast<double>(sample_rate) * 0.005, 1.0)));
  reset();
}

void Halftime::reset() {
  std::fill(history_left_.begin(), history_left_.end(), 0.0f);
  std::fill(history_right_.begin(), history_right_.end(), 0.0f);
  write_pos_ = valid_from_ = 2 * (mask_ + 1);
  window_index_ = kNoWindow;
  started_ = false;
  fade_left_ = 0;
  expected_pos_ = -1;
  free_beat_ = 0.0;
}

void Halftime::apply_params(const ParamMap& p) {
  const auto limited = [&](std::string_view name, double fallback, float lo, float hi) {
    return nan_min(nan_max(param_f32(p, name, fallback), lo), hi);  // NaN takes the low end
  };
  mode_ = static_cast<std::uint8_t>(std::clamp(round_to<int>(param_f32(p, "mode", 0.0)), 0, 3));
  length_beats_ = limited("length_beats", 4.0, 0.25f, 8.0f);
  slice_beats_ = limited("slice_beats", 0.25, 0.0625f, 2.0f);
  active_ = param_f32(p, "active", 1.0) > 0.5f;
  pattern_ = static_cast<std::uint32_t>(std::clamp(round_to<int>(param_f32(p, "pattern", 255.0)), 0, 255));
  mix_ = limited("mix", 1.0, 0.0f, 1.0f);
  smooth_ms_ = limited("smooth_ms", 4.0, 1.0f, 20.0f);
}

bool Halftime::pattern_hit(std::int64_t window) const {
  return active_ && ((pattern_ >> static_cast<std::uint32_t>(window & 7)) & 1u) != 0;
}

Halftime::Head Halftime::head_at(double ws, double len, double e) const {
  const double s = std::min(len, std::max(slice_beats_ / length_beats_ * len, 16.0));
  switch (mode_) {
    case 1: {  // stutter: the first slice plays live, then repeats from the window start
      const double k = std::floor(e / s);
      return {ws + e - k * s, 1.0, 1.0f, saturating_cast<std::int64_t>(k)};
    }
    case 2: {  // reverse: each slice plays the slice of audio before its start, backwards
      const double k = std::floor(e / s);
      return {ws + k * s - 1.0 - (e - k * s), -1.0, 1.0f, saturating_cast<std::int64_t>(k)};
    }
    case 3: {  // tape stop: from full speed to a halt over the window, L / 2.5 travelled
      const double u = 1.0 - std::clamp(e / len, 0.0, 1.0);
      const double speed = std::pow(u, 1.5);
      const float gain = std::min(std::sqrt(static_cast<float>(speed)), 1.0f);
      return {ws + len * (1.0 - std::pow(u, 2.5)) / 2.5, speed, gain, 0};
    }
    default:  // halftime: the window's first half at half speed
      return {ws + 0.5 * e, 0.5, 1.0f, 0};
  }
}

void Halftime::start_fade(double ws, double len, double e) {
  const Head h = head_at(ws, len, e);
  fade_pos_ = h.pos + h.step;
  fade_step_ = h.step;
  fade_gain_ = h.gain;
  // Divided by 1000 rather than times 0.001 (not exact in binary), so that a whole number of
  // samples stays whole instead of truncating to one short.
  const auto n = saturating_cast<std::uint32_t>(static_cast<double>(smooth_ms_) * sample_rate_ / 1000.0);
  fade_len_ = fade_left_ = n < kMinFade + 1 ? kMinFade : n;
}

Halftime::Pair Halftime::read_history(double x) const {
  const std::uint64_t w = write_pos_;
  const std::uint64_t lo = std::max(w - mask_ + 4, valid_from_);
  if (!(x >= static_cast<double>(lo))) x = static_cast<double>(lo);
  if (x > static_cast<double>(w)) x = static_cast<double>(w);
  const double whole = std::floor(x);
  const auto i = static_cast<std::uint64_t>(whole);
  const auto f = static_cast<float>(x - whole);
  if (f < 0.000001f) return {history_left_[i & mask_], history_right_[i & mask_]};
  const auto at = [&](std::uint64_t p) { return std::clamp(p, lo, w) & mask_; };
  const std::uint64_t ia = at(i - 1), ib = at(i), ic = at(i + 1), id = at(i + 2);
  const auto cubic = [f](float a, float b, float c, float d) {
    return ((((b - c) * 1.5f + (d - a) * 0.5f) * f + (2.0f * c + a - 2.5f * b - 0.5f * d)) * f + (c - a) * 0.5f) * f + b;
  };
  return {cubic(history_left_[ia], history_left_[ib], history_left_[ic], history_left_[id]),
          cubic(history_right_[ia], history_right_[ib], history_right_[ic], history_right_[id])};
}

void Halftime::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  const std::size_t n = left.size();
  const double r = sample_rate_;
  // A tempo given directly may be anything: 1 or below counts as 1, a non-finite one as 120, and
  // one far past any host's as 100000 (still a window of a few samples), so no window length or
  // beat step is zero or infinite.
  const double tempo = std::isfinite(ctx.tempo) ? clamp_to(ctx.tempo, kSlowestTempo, 100000.0) : 120.0;
  double beat;
  if (ctx.playing) {
    const double t = static_cast<double>(ctx.position) / r;
    beat = ctx.tempo_map ? ctx.tempo_map->seconds_to_beats(t) : t * tempo / 60.0;
    if (expected_pos_ != -1) {
      if (ctx.position == static_cast<std::uint64_t>(expected_pos_)) {
        // The block follows on: keep the running beat so rounding does not shift the grid.
        if (std::fabs(beat - last_beat_) < 0.001) beat = last_beat_;
      } else {
        window_index_ = kNoWindow;  // a jump starts a new window at once
      }
    }
  } else {
    beat = free_beat_;
  }
  expected_pos_ = static_cast<std::int64_t>(ctx.position + n);

  const double requested = r * length_beats_ * 60.0 / tempo;
  const double cap = 0.45 * static_cast<double>(mask_);
  capped_ = requested > cap;
  const double w_len = nan_min(requested, cap);
  const double beat_step = tempo / 60.0 / r;

  TapSet& set = meter_writer_.set();
  double frac = 0.0, head = 0.0;
  std::int64_t window = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float dl = left[i], dr = right[i];
    history_left_[write_pos_ & mask_] = dl;
    history_right_[write_pos_ & mask_] = dr;

    const double x = beat / length_beats_;
    window = saturating_cast<std::int64_t>(std::floor(x + 1e-9));
    frac = std::clamp(x - static_cast<double>(window), 0.0, 1.0);
    if (window != window_index_) {
      if (started_) start_fade(window_start_, window_len_, static_cast<double>(write_pos_) - window_start_ - 1.0);
      window_index_ = window;
      window_len_ = w_len;
      // A window joined late is placed back where it began on the grid.
      window_start_ = std::max(static_cast<double>(write_pos_) - w_len * frac, static_cast<double>(valid_from_));
      slice_index_ = 0;
      started_ = true;
    }
    hit_ = pattern_hit(window);

    const double e = static_cast<double>(write_pos_) - window_start_;
    const Head h = head_at(window_start_, window_len_, e);
    if (h.slice != slice_index_) {
      start_fade(window_start_, window_len_, e - 1.0);
      slice_index_ = h.slice;
    }
    head = h.pos;
    Pair y = read_history(h.pos);
    y.l *= h.gain;
    y.r *= h.gain;
    if (fade_left_ > 0) {
      // Equal-power: the outgoing head starts at full level, the incoming one at zero.
      const float a = static_cast<float>(fade_left_) / static_cast<float>(fade_len_) * (std::numbers::pi_v<float> / 2.0f);
      const float c = std::cos(a), s = std::sin(a);
      const Pair old = read_history(fade_pos_);
      y.l = y.l * c + fade_gain_ * old.l * s;
      y.r = y.r * c + fade_gain_ * old.r * s;
      fade_pos_ += fade_step_;
      --fade_left_;
    }

    const float target = hit_ ? mix_ : 0.0f;
    wet_ = std::fabs(target - wet_) < 1e-7f ? target : wet_ + (target - wet_) * wet_coef_;
    const float ol = dl + (y.l - dl) * wet_;
    const float orr = dr + (y.r - dr) * wet_;
    left[i] = ol;
    right[i] = orr;
    meter_writer_.push(0, nan_max(std::fabs(dl), std::fabs(dr)));
    meter_writer_.push(1, nan_max(std::fabs(ol), std::fabs(orr)));
    ++write_pos_;
    beat += beat_step;
  }
  if (n > 0) {
    set.set_value(0, static_cast<float>(frac));
    set.set_value(1, static_cast<float>((head - window_start_) / std::max(window_len_, 1.0)));
    set.set_value(2, static_cast<float>(window & 7));
    set.set_value(3, wet_);
    set.set_value(4, static_cast<float>(window_len_ / r));
    set.set_value(5, capped_ ? 1.0f : 0.0f);
  }
  if (!ctx.playing) free_beat_ = beat;
  last_beat_ = beat;
}

}  // namespace hm
