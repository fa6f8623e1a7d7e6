#include "panels/kit/filter_curve.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/orvo/filter/orvo_filter_response.h"

namespace hm {
namespace {

constexpr float kCurveRate = 48000.0f;

// Calls f(hz, level) for n + 1 frequencies spread evenly in log from 20 Hz to 20 kHz.
template <class F>
std::vector<ImVec2> sweep(int n, const OrvoFilterSettings& s, F&& f) {
  std::vector<ImVec2> out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double hz = 20.0 * std::pow(1000.0, static_cast<double>(i) / n);
    out.push_back(f(hz, orvo_filter_response_db(s, kCurveRate, static_cast<float>(hz))));
  }
  return out;
}

}  // namespace

std::vector<ImVec2> filter_curve_points(const FreqAxis& axis, const OrvoFilterSettings& setting, float lo, float hi,
                                        const Rect& rect) {
  const float bottom = rect.max.y - 4.0f, span = rect.max.y - rect.min.y - 8.0f;
  // A zero range puts every point on the floor rather than dividing by zero.
  const float range = hi > lo ? hi - lo : 1.0f;
  return sweep(120, setting, [&](double hz, float level) {
    return ImVec2{axis.x_of(hz), bottom - span * (std::clamp(level, lo, std::max(lo, hi)) - lo) / range};
  });
}

std::vector<ImVec2> filter_curve_points_fixed(const FreqAxis& axis, const OrvoFilterSettings& setting,
                                              const Rect& rect) {
  OrvoFilterSettings s = setting;
  s.morph = 0.0f;
  s.mix = 1.0f;
  return sweep(140, s, [&](double hz, float level) {
    return ImVec2{axis.x_of(hz), rect.max.y - rect.height() * std::clamp((level + 36.0f) / 60.0f, 0.0f, 1.0f)};
  });
}

}  // namespace hm
