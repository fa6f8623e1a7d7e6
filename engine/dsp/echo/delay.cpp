// The delay's life cycle and its once-per-block decisions: target time, glide or crossfade,
// and the style's tone filter. The per-sample path is in delay_path.cpp.
#include "engine/dsp/echo/delay.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/echo/delay_common.h"
#include "engine/util/numerics.h"

namespace hm {

namespace {

constexpr double kSmoothSeconds = 0.03;
constexpr double kCrossfadeSeconds = 0.05;
// At 48 kHz this is 216,000 samples. With the room of 1.5 kept in set_up_block the longest delay
// is about 3 s, and with a space echo head at 3 times the delay about 1.5 s.
constexpr double kLineSeconds = 4.5;

}  // namespace

Delay::Delay() : taps_(TapSet::make(2, 0)) {
  for (auto& c : controls_) c.coef = 0.002f;
}

void Delay::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  const double rate = sample_rate;
  const auto n = saturating_cast<std::size_t>(std::floor(kLineSeconds * rate));
  // Swapping in a fresh vector clears the line and also releases the old storage when the new rate
  // needs less.
  for (auto& line : lines_) std::vector<float>(n, 0.0f).swap(line);
  write_ = 0;
  // 2000 samples at 48 kHz: 1/24 s at any rate.
  glide_ = static_cast<float>(1.0 - std::exp(-1.0 / (2000.0 * rate / 48000.0)));
  // The share of the crossfade covered per sample: 1/2400 at 48 kHz.
  crossfade_step_ = static_cast<float>(1.0 / (kCrossfadeSeconds * rate));
  crossfade_ = 1.0f;
  duck_.prepare(sample_rate);
  tone_hz_ = 0.0f;  // the next block designs the tone sections for this rate
  const auto smooth = static_cast<float>(1.0 - std::exp(-1.0 / (kSmoothSeconds * rate)));
  for (auto& c : controls_) c.coef = smooth;
  taps_.prepare(sample_rate);
}

// Smoothed controls only get new targets here and move during the sample loop. The cut filters are
// designed at once for the current sample rate, so prepare comes first, and a new rate needs
// another call.
void Delay::apply_params(const ParamMap& params) {
  time_ms_ = param_f32(params, "time_ms", 350.0);
  sync_beats_ = param_f32(params, "sync", 0.0);
  controls_[kFeedback].set_target(param_f32(params, "feedback", 0.35));
  controls_[kMix].set_target(param_f32(params, "mix", 0.25));
  controls_[kFeel].set_target(static_cast<float>(param_or(params, "feel", 0.0) / 100.0));
  controls_[kSaturation].set_target(param_f32(params, "saturation", 0.0));
  controls_[kWobble].set_target(param_f32(params, "wobble", 0.0));
  controls_[kDuck].set_target(param_f32(params, "duck", 0.0));
  controls_[kWidth].set_target(param_f32(params, "width", 1.0));
  ping_pong_ = param_or(params, "ping_pong", 0.0) > 0.5;
  style_ = enum_setting(params, "style", 0.0, kPingPong);
  heads_ = enum_setting(params, "heads", 6.0, HEAD_SETS.size() - 1);
  const float low_cut_hz = param_f32(params, "low_cut", 150.0), high_cut_hz = param_f32(params, "high_cut", 7000.0);
  const BiquadCoeffs low_cut = biquad_design(BiquadKind::HighPass, sample_rate_, low_cut_hz, 0.707f, 0.0f);
  const BiquadCoeffs high_cut = biquad_design(BiquadKind::LowPass, sample_rate_, high_cut_hz, 0.707f, 0.0f);
  for (std::size_t l = 0; l < kLines; ++l) {
    filters_[kLowCut][l].coeffs = low_cut;
    filters_[kHighCut][l].coeffs = high_cut;
  }
}

// Clears the sound but keeps the settings. The zero delay makes the next block take its target
// directly, and the controls snap so that no old ramp is heard. The tone frequency stays because
// its coefficients are still valid.
void Delay::reset() {
  for (auto& line : lines_) std::fill(line.begin(), line.end(), 0.0f);
  for (auto& group : filters_)
    for (auto& section : group) section.clear();
  duck_.clear();
  delay_ = 0.0f;
  crossfade_ = 1.0f;
  write_ = 0;
  wow_phase_ = flutter_phase_ = 0.0f;
  for (auto& c : controls_) c.snap();
}

Delay::Route Delay::set_up_block(double tempo) {
  const double rate = sample_rate_;
  // Half a beat at 120 BPM is 0.25 s.
  const double seconds = sync_beats_ > 0.0f ? static_cast<double>(sync_beats_) * 60.0 / tempo
                                            : static_cast<double>(time_ms_) * 0.001;
  // Room for the swing of `feel` (up to 1.5 x the time), or for the space echo's longest head.
  const double room = style_ == kSpaceEcho ? HEAD_SETS[heads_].longest() : 1.5;
  // The 2 samples held back match the limit run() puts on each read.
  const double longest = (static_cast<double>(line_length()) - 2.0) / room;
  target_ = static_cast<float>(nan_min(nan_max(seconds * rate, 1.0), longest));
  if (delay_ == 0.0f) delay_ = target_;

  // Digital echoes jump to a clearly new time through a crossfade rather than a pitch bend.
  const bool crossfading_style = style_ == kDigital || style_ == kPingPong;
  // A new crossfade waits for the running one to end, since only one previous time is kept. The
  // move must exceed both 4 % of the delay and 2 ms: from 4,800 samples at 48 kHz, more than 192.
  // Smaller moves glide.
  if (crossfading_style && crossfade_ >= 1.0f &&
      std::fabs(target_ - delay_) > std::max(0.04f * delay_, 0.002f * sample_rate_)) {
    previous_ = delay_;
    delay_ = target_;
    crossfade_ = 0.0f;
  }

  // Takes the target, not the gliding delay, so a glide doesn't redesign the filter block after
  // block.
  const float tone = delay_style_tone_hz(style_, target_ / sample_rate_);
  if (std::fabs(tone - tone_hz_) > 1.0f) {
    // Coming from off, the sections hold stale state that would sound. When only the frequency
    // changes the state is kept, so the sound carries on.
    if (tone_hz_ == 0.0f)
      for (auto& section : filters_[kTone]) section.clear();
    tone_hz_ = tone;
    if (tone > 0.0f) {
      const float q = style_ == kAnalog ? 0.62f : 0.5f;
      const BiquadCoeffs c = biquad_design(BiquadKind::LowPass, sample_rate_, tone, q, 0.0f);
      for (auto& section : filters_[kTone]) section.coeffs = c;
    }
  }

  // Tested first, so the ping_pong switch has no effect on the space echo.
  if (style_ == kSpaceEcho) return Route::Space;
  return style_ == kPingPong || ping_pong_ ? Route::PingPong : Route::Stereo;
}

}  // namespace hm
