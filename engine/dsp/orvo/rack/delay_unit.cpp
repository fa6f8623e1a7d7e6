#include "engine/dsp/orvo/rack/delay_unit.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/orvo/rack/line_read.h"
#include "engine/dsp/orvo/rack/tempo_sync.h"
#include "engine/dsp/orvo/rack/units.h"
#include "engine/dsp/builtin/dynamics.h"
#include "engine/util/numerics.h"

namespace hm {

void DelayUnit::prepare(float sample_rate) {
  rate_ = sample_rate;
  glide_ = 1.0f - std::exp(-1.0f / (0.03f * rate_));
  attack_ = std::exp(-1.0f / (0.005f * rate_));
  release_ = std::exp(-1.0f / (0.25f * rate_));
  const std::size_t len = rack_delay_length(4.1, sample_rate);
  for (auto& line : lines_) std::vector<float>(len, 0.0f).swap(line);
  constexpr std::array<double, 4> at48k = {347.0, 389.0, 113.0, 131.0};
  for (std::size_t i = 0; i < diffusion_.size(); ++i) {
    const auto n = saturating_cast<std::size_t>(at48k[i] * sample_rate / 48000.0);
    std::vector<float>(n, 0.0f).swap(diffusion_[i]);
  }
  diffusion_at_.fill(0);
  for (Biquad& f : filters_) f = Biquad{};
  write_ = 0;
  low_cut_ = high_cut_ = 0.0f;
  delay_ = duck_ = 0.0f;
}

void DelayUnit::reset() {
  for (auto& line : lines_) std::fill(line.begin(), line.end(), 0.0f);
  for (auto& d : diffusion_) std::fill(d.begin(), d.end(), 0.0f);
  for (Biquad& f : filters_) f.clear();
  delay_ = duck_ = 0.0f;
}

void DelayUnit::process(std::span<const float> values, std::span<float> left, std::span<float> right,
                        const FxUnitContext& ctx) {
  if (lines_[0].empty()) return;
  const float time_ms = values[0], feedback = values[2], low_cut = values[4], high_cut = values[5];
  const float mix = values[6], diffusion = values[7], duck = values[8];
  const bool ping_pong = values[3] > 0.5f;
  const std::size_t sync = saturating_cast<std::size_t>(values[1]);
  const double seconds = sync >= 1 ? kRackCycleBeats[std::min(sync, std::size_t{15}) - 1] * 60.0 / rack_tempo(ctx.ctx.tempo)
                                   : time_ms * 0.001;
  const std::size_t len = lines_[0].size();
  const float target = std::min(static_cast<float>(len - 4), nan_max(1.0f, static_cast<float>(seconds * rate_)));
  if (delay_ == 0.0f) delay_ = target;  // fresh: start on the time instead of gliding to it
  const float glide = glide_;
  if (low_cut != low_cut_ || high_cut != high_cut_) {
    low_cut_ = low_cut;
    high_cut_ = high_cut;
    const BiquadCoeffs hp = biquad_design(BiquadKind::HighPass, rate_, low_cut, 0.707f, 0.0f);
    const BiquadCoeffs lp = biquad_design(BiquadKind::LowPass, rate_, high_cut, 0.707f, 0.0f);
    filters_[0].coeffs = filters_[1].coeffs = hp;
    filters_[2].coeffs = filters_[3].coeffs = lp;
  }
  const float attack = attack_, release = release_;
  const bool diffuse = diffusion > 0.0f && !diffusion_[0].empty() && !diffusion_[1].empty() &&
                       !diffusion_[2].empty() && !diffusion_[3].empty();
  // One diffusion stage: an all-pass whose output is blended with its input by `diffusion`.
  const auto stage = [&](std::size_t i, float in) {
    float& s = diffusion_[i][diffusion_at_[i]];
    const float v = s - 0.6f * in;
    s = 0.6f * v + in;
    return in + (v - in) * diffusion;
  };
  const std::size_t mask = len - 1;
  float* line_l = lines_[0].data();
  float* line_r = lines_[1].data();
  const std::size_t n = std::min(left.size(), right.size());
  for (std::size_t j = 0; j < n; ++j) {
    delay_ += (target - delay_) * glide;
    const float xl = left[j], xr = right[j];
    const float rl = read_long_line(line_l, mask, write_, delay_);
    const float rr = read_long_line(line_r, mask, write_, delay_);
    float fl = feedback * filters_[2].process(filters_[0].process(rl)) + 1e-20f;
    float fr = feedback * filters_[3].process(filters_[1].process(rr)) + 1e-20f;
    if (diffuse) {
      fl = stage(2, stage(0, fl));
      fr = stage(3, stage(1, fr));
      for (std::size_t i = 0; i < 4; ++i) {
        if (++diffusion_at_[i] == diffusion_[i].size()) diffusion_at_[i] = 0;
      }
    }
    if (ping_pong) {  // the input enters the left line in mono and the repeats cross sides
      line_l[write_] = fr + (xl + xr) * 0.5f;
      line_r[write_] = fl;
    } else {
      line_l[write_] = fl + xl;
      line_r[write_] = fr + xr;
    }
    write_ = (write_ + 1) & mask;
    const float x = linked_peak(xl, xr);
    duck_ += (1.0f - (duck_ < x ? attack : release)) * (x - duck_);
    const float wet = (1.0f - std::min(6.0f * duck_, 1.0f) * duck) * mix;
    left[j] = rl * wet + xl * (1.0f - mix);
    right[j] = rr * wet + xr * (1.0f - mix);
  }
}

}  // namespace hm
