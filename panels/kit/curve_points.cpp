/*
 * Every builder here hands a small function to one sampler, which walks a fraction e from 0 to 1
 * and collects the points. Screen y grows downwards, so the negated sine arguments make a curve
 * start upwards.
 */
#include "panels/kit/curve_points.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hm {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Calls f(e) for e = i / n, i = 0..n, collecting its points.
template <class F>
std::vector<ImVec2> sample_points(std::uint64_t n, F&& f) {
  std::vector<ImVec2> out;
  if (n == 0) return out;
  out.reserve(n + 1);
  const auto nf = static_cast<float>(n);
  // The loop includes n, so 4 gives e = 0, 0.25, 0.5, 0.75 and 1.
  for (std::uint64_t i = 0; i <= n; ++i) out.push_back(f(static_cast<float>(i) / nf));
  return out;
}

// A negative count becomes 0 and yields no points; a bare cast would wrap it to a huge one.
std::uint64_t count_of(int n) { return n > 0 ? static_cast<std::uint64_t>(n) : 0; }

}  // namespace

std::vector<ImVec2> chorus_delay_points(const Rect& plot, float lo, float hi, float delay_ms, float depth_ms,
                                        float cycles, float phase, std::uint64_t n) {
  return sample_points(n, [&](float e) {
    // A delay of 5 with depth 6 would swing to -1 and is held at 0.5.
    const float v = std::max(std::sin(2.0f * kPi * (cycles * e + phase)) * depth_ms + delay_ms, 0.5f);
    const float t = std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
    return ImVec2{plot.min.x + (plot.max.x - plot.min.x) * e, plot.max.y - (plot.max.y - plot.min.y) * t};
  });
}

std::vector<ImVec2> orvo_mark_wave_points(float cx, float yc, float hw, int k, float phase, float radius, int n) {
  return sample_points(count_of(n), [&](float e) {
    const float y = yc + 0.07f * radius * std::sin(-kPi * (2.6f * e + 0.7f * static_cast<float>(k) + phase));
    return ImVec2{cx - hw + 2.0f * hw * e, y};
  });
}

std::vector<ImVec2> voltarn_string_points(float cx, float cy, float radius, int n) {
  return sample_points(count_of(n), [&](float e) {
    // The rise ends at e = 1/6, where the decay is still about 0.88 and the sine is at -1, so the
    // first peak stands about 0.42 of the radius above the line.
    const float a = std::min(6.0f * e, 1.0f) * std::pow(1.0f - e, 0.7f);
    return ImVec2{cx - 0.62f * radius + 1.24f * radius * e, cy + 1.5f + 0.48f * radius * a * std::sin(-3.0f * kPi * e)};
  });
}

}  // namespace hm
