#include "engine/dsp/classic/stepped.h"

#include <cmath>
#include <span>

#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr float kFetRatio[] = {4.0f, 8.0f, 12.0f, 20.0f};
constexpr float kBusRatio[] = {2.0f, 4.0f, 10.0f};
constexpr float kBusAttackMs[] = {0.1f, 0.3f, 1.0f, 3.0f, 10.0f, 30.0f};
constexpr float kBusReleaseS[] = {0.1f, 0.3f, 0.6f, 1.2f};

// On at 0.5 and above; NaN is off.
double snap_switch(double value) { return value >= 0.5 ? 1.0 : 0.0; }

// Nearest step on a log scale, so the boundary between neighbours is their geometric mean;
// a tie keeps the smaller step. The result is cut to four decimals so 0.1 reads as 0.1.
double snap_nearest(double value, std::span<const float> steps) {
  float v = nan_max(static_cast<float>(value), 0.000001f);
  float best = steps[0];
  float best_distance = std::fabs(std::log(v / steps[0]));
  for (float step : steps.subspan(1)) {
    float distance = std::fabs(std::log(v / step));
    if (distance < best_distance) {
      best = step;
      best_distance = distance;
    }
  }
  return round_half_away(static_cast<double>(best) * 10000.0) / 10000.0;
}

}  // namespace

double snap_fet_param(std::string_view name, double value) {
  if (name == "ratio") return snap_nearest(value, kFetRatio);
  if (name == "all") return snap_switch(value);
  return value;
}

double snap_opto_param(std::string_view name, double value) {
  return name == "limit" ? snap_switch(value) : value;
}

double snap_buscomp_param(std::string_view name, double value) {
  if (name == "ratio") return snap_nearest(value, kBusRatio);
  if (name == "attack_ms") return snap_nearest(value, kBusAttackMs);
  if (name == "release_s") return snap_nearest(value, kBusReleaseS);
  if (name == "auto_release") return snap_switch(value);
  return value;
}

double snap_clipper_param(std::string_view name, double value) {
  return name == "delta" ? snap_switch(value) : value;
}

}  // namespace hm
