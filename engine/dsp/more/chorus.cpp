/*
 * Mixes each channel with a delayed copy of itself whose delay swings with a sine. prepare must
 * size the lines before process has any effect. For each frame process reads both lines, writes
 * input plus feedback at the shared write position, then moves that position and the phase on.
 */
#include "engine/dsp/more/chorus.h"

#include <cmath>
#include <numbers>

#include "engine/util/numerics.h"

namespace hm {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Linear interpolation between two neighbouring slots of a line of length n.
float read_line(const std::vector<float>& line, float pos) {
  const std::size_t n = line.size();
  const std::size_t i0 = std::min(saturating_cast<std::size_t>(pos), n - 1);
  const float f = pos - static_cast<float>(i0);
  // The line is a ring, so the last slot's neighbour is slot 0. With 4800 slots, position 4799.25
  // takes 0.75 of slot 4799 and 0.25 of slot 0.
  const std::size_t i1 = i0 + 1 == n ? 0 : i0 + 1;
  return (1.0f - f) * line[i0] + f * line[i1];
}

}  // namespace

Chorus::Chorus() : taps_(TapSet::make(0, 0)) {}

void Chorus::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  const std::size_t n = saturating_cast<std::size_t>(std::floor(0.1 * static_cast<double>(sample_rate)));
  // Swapping in a new vector gives the line its exact new size, filled with zeros.
  for (auto& line : lines_) std::vector<float>(n, 0.0f).swap(line);
  write_pos_ = 0;
  taps_.prepare(sample_rate);
}

void Chorus::apply_params(const ParamMap& params) {
  rate_hz_ = param_f32(params, "rate_hz", 0.8);
  depth_ms_ = param_f32(params, "depth_ms", 3.0);
  delay_ms_ = param_f32(params, "delay_ms", 12.0);
  feedback_ = param_f32(params, "feedback", 0.0);
  mix_ = param_f32(params, "mix", 0.4);
}

float Chorus::delay_samples(float phase) const {
  const float longest = static_cast<float>(line_length()) - 2.0f;
  // The floor of 0.5 ms holds when depth exceeds the base delay. At 48 kHz a 12 ms delay with 3 ms
  // depth peaks at 15 ms, or 720 samples.
  const float d = nan_max(std::sin(kTwoPi * phase) * depth_ms_ + delay_ms_, 0.5f) * 0.001f * sample_rate_;
  return nan_min(d, longest);
}

void Chorus::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  const std::size_t n = line_length();
  // Without lines the audio passes through unchanged.
  if (n == 0) return;
  const float nf = static_cast<float>(n);
  const float inc = rate_hz_ / sample_rate_;
  // Dry never drops out within the mix range: mix 0.4 leaves 0.8 of it, and mix 1 leaves 0.5.
  const float dry = 1.0f - 0.5f * mix_;
  auto& line_l = lines_[0];
  auto& line_r = lines_[1];
  float peak = 0.0f;
  for (std::size_t j = 0; j < left.size(); ++j) {
    const float in_l = left[j], in_r = right[j];
    const std::size_t w = static_cast<std::size_t>(write_pos_);
    const float wf = static_cast<float>(w);
    // Adding the length first keeps the position positive: slot 10 less 720 samples in a line of
    // 4800 reads at 4090.
    const float wet_l = read_line(line_l, std::fmod(wf + nf - delay_samples(phase_), nf));
    const float wet_r = read_line(line_r, std::fmod(wf + nf - delay_samples(phase_ + 0.25f), nf));
    line_l[w] = in_l + feedback_ * wet_l;
    line_r[w] = in_r + feedback_ * wet_r;
    write_pos_ = w + 1 == n ? 0 : w + 1;
    phase_ = std::fmod(phase_ + inc, 1.0f);
    const float out_l = wet_l * mix_ + in_l * dry;
    const float out_r = wet_r * mix_ + in_r * dry;
    left[j] = out_l;
    right[j] = out_r;
    peak = nan_max(nan_max(peak, std::abs(out_l)), std::abs(out_r));
  }
  taps_.set().set_value(kPhase, phase_);
  taps_.set().set_value(kPeak, peak);
}

void Chorus::reset() {
  // Silences the echoes but leaves the LFO phase and write position where they are.
  for (auto& line : lines_) std::fill(line.begin(), line.end(), 0.0f);
}

}  // namespace hm
