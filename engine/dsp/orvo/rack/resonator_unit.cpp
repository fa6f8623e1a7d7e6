/*
 * Feeds the mono input into five tuned delay lines and mixes their ringing back in stereo. Each
 * block turns note, tune and chord into target delays; each sample glides towards them, reads the
 * lines, and writes back the damped, attenuated result plus fresh input. One write index and the
 * first line's length serve all five, so the lines must be equally long.
 */
#include "engine/dsp/orvo/rack/resonator_unit.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/orvo/rack/line_read.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

// Semitones of the five strings over the base pitch, by chord.
constexpr float kChords[6][5] = {
    {0, 0, 12, 12, 24},  // unison
    {0, 12, 24, -12, 36},  // octaves
    {0, 7, 12, 19, 24},  // fifths
    {0, 4, 7, 12, 16},   // major
    {0, 3, 7, 12, 15},   // minor
    {0, 5, 7, 12, 17},   // sus
};

}  // namespace

void ResonatorUnit::reset() {
  DelayLinesUnit::reset();
  damping_.fill(0.0f);
  // Zero marks a string without a pitch yet; the next process call then jumps straight to its
  // target instead of gliding.
  delay_.fill(0.0f);
  low_ = 0.0f;
}

void ResonatorUnit::process(std::span<const float> values, std::span<float> left,
                            std::span<float> right, const FxUnitContext& ctx) {
  const std::size_t len = memory_[0].size();
  // Also keeps len - 4 below from wrapping and the longest delay at 2 samples or more.
  if (len < 6) return;
  const float tune = values[0];
  const std::size_t chord = std::min(saturating_cast<std::size_t>(values[1]), std::size_t{5});
  const float decay = values[2];
  // Staying below 1 keeps the loop's low-pass moving; at 1 it would hold its old value for good.
  const float damp = clamp_to(values[3], 0.0f, 1.0f) * 0.85f;
  const float mix = values[4];
  const float base = std::exp2(tune / 12.0f) * std::min(std::max(ctx.note_hz, 20.0f), 8000.0f);
  const float t60 = (6.0f * decay * decay + 0.05f) * rate_;
  const float glide = 1.0f - std::exp(-1.0f / (0.02f * rate_));
  const float longest = static_cast<float>(len - 4);
  std::array<float, 5> target{};
  for (std::size_t k = 0; k < 5; ++k) {
    // The cap keeps every string at 5 samples or longer, line length permitting. At 48 kHz, 220 Hz
    // gives about 218 samples.
    const float hz = std::min(base * std::exp2(kChords[chord][k] / 12.0f), 0.2f * rate_);
    target[k] = std::min(longest, std::max(2.0f, rate_ / hz));
  }
  // 10^(-3 d / T): the per-pass gain that makes a string fall 60 dB in T samples.
  const float loss_per_sample = -3.0f * std::log(10.0f) / t60;
  const std::size_t mask = len - 1;
  const std::size_t n = std::min(left.size(), right.size());
  for (std::size_t j = 0; j < n; ++j) {
    const float xl = left[j], xr = right[j];
    const float m = (xl + xr) * 0.5f;
    low_ += (m - low_) * 0.002f;  // keeps DC and rumble out of the strings
    const float ex = (m - low_) * 0.3f;
    float sum_l = 0.0f, sum_r = 0.0f;
    for (std::size_t k = 0; k < 5; ++k) {
      float& d = delay_[k];
      d = d == 0.0f ? target[k] : d + (target[k] - d) * glide;
      std::vector<float>& line = memory_[k];
      const float r = read_line(line, mask, write_, d);
      damping_[k] = r + (damping_[k] - r) * damp;
      // Scaling the loss by the delay lets short and long strings fade alike. At 48 kHz and decay
      // 0, T is 2400 samples: a 240-sample string keeps about 0.501 per pass, so ten passes make
      // 60 dB before damping.
      line[write_] = std::exp(loss_per_sample * d) * damping_[k] + ex + 1e-20f;
      const float kf = static_cast<float>(k);
      // Spreads the strings from left to right: the first weighs 1 and 0.3, the last 0.3 and 1.
      sum_l += (1.0f - 0.175f * kf) * r;
      sum_r += (0.3f + 0.175f * kf) * r;
    }
    write_ = (write_ + 1) & mask;
    left[j] = xl + (0.5f * sum_l - xl) * mix;
    right[j] = xr + (0.5f * sum_r - xr) * mix;
  }
}

}  // namespace hm
