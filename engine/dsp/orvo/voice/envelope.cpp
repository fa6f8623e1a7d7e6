#include "engine/dsp/orvo/voice/envelope.h"

#include <algorithm>
#include <cmath>

namespace hm {
namespace {

// Zero-length stages would divide by zero; a hundredth of a millisecond is below one sample.
constexpr float kMinStageMs = 0.01f;
float stage_time(float ms) { return std::max(ms, kMinStageMs); }

}  // namespace

float orvo_curve_shape(float x, float c) {
  if (std::fabs(c) < 0.001f) return x;
  const float k = -6.0f * c;
  return (1.0f - std::exp(k * x)) / (1.0f - std::exp(k));
}

float OrvoEnvelope::step(float dt, const OrvoEnvelopeParams& p) {
  using S = OrvoEnvelopeStage;
  // Time carried into the decay from a stage that ended inside this step; dt when the decay
  // was already running.
  float carried = dt;
  switch (static_cast<S>(stage)) {
    case S::attack: {
      const float t = stage_time(p.attack_ms);
      position += dt / t;
      if (position < 1.0f) {
        level = start_level + (1.0f - start_level) * orvo_curve_shape(position, p.attack_curve);
        return level;
      }
      carried = (position - 1.0f) * t;
      position = 0.0f;
      if (!(p.hold_ms > kMinStageMs)) {
        stage = std::uint8_t(S::decay);
        break;
      }
      stage = std::uint8_t(S::hold);
      dt = carried;
      [[fallthrough]];
    }
    case S::hold: {
      const float h = stage_time(p.hold_ms);
      position += dt / h;
      level = 1.0f;
      if (position < 1.0f) return level;
      carried = (position - 1.0f) * h;
      stage = std::uint8_t(S::decay);
      position = 0.0f;
      break;
    }
    case S::decay:
      break;
    case S::sustain:
      level = p.sustain;
      return level;
    case S::release: {
      position += dt / stage_time(p.release_ms);
      if (position < 1.0f) {
        level = start_level * (1.0f - orvo_curve_shape(position, p.release_curve));
      } else {
        level = 0.0f;
        stage = std::uint8_t(S::idle);
      }
      return level;
    }
    default:  // idle, or a stage number past the release
      level = 0.0f;
      return 0.0f;
  }
  position += carried / stage_time(p.decay_ms);
  if (position < 1.0f) {
    level = 1.0f - (1.0f - p.sustain) * orvo_curve_shape(position, p.decay_curve);
  } else {
    level = p.sustain;
    stage = std::uint8_t(S::sustain);
  }
  return level;
}

}  // namespace hm
