/*
 * Computes a target gain from the place in the beat cycle or from the sidechain level, smooths it
 * and applies it to both channels alike. The clock supplies the starting position and takes back
 * the final one, in keyed blocks too. Gain and envelope carry over from block to block.
 */
#include "engine/dsp/orvo/rack/pump_unit.h"

#include <numbers>

namespace hm {

float PumpUnit::opening(unsigned shape, float h) {
  switch (shape) {
    case 0:  // sidechain
      // Fully open from h = 0.625, where 1.6 h reaches 1.
      return std::pow(std::min(1.6f * h, 1.0f), 1.6f);
    case 1:  // hard
      // Shut up to h = 0.3 and fully open from 0.55.
      return clamp_to((h - 0.3f) * 4.0f, 0.0f, 1.0f);
    case 2:  // swell
      return h * h;
    case 3:  // reverse
      return std::pow(1.0f - h, 1.5f);
    case 4: {  // offbeat
      const float s = std::sin(std::numbers::pi_v<float> * h);
      return s * s;
    }
    case 5:  // snib
      return h < 0.5f ? 1.0f : 0.0f;
    default:  // tremolo
      return 0.5f + 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * h);
  }
}

void PumpUnit::process(std::span<const float> values, std::span<float> left, std::span<float> right,
                       const FxUnitContext& ctx) {
  const double cycle = rack_cycle_beats(values[0]);
  const unsigned shape = std::min(saturating_cast<unsigned>(values[1]), 6u);
  const float depth = values[2], smooth = values[3], mix = values[4];
  const double sr = ctx.sample_rate;
  const double b = rack_tempo(ctx.ctx.tempo) / 60.0 / sr;
  // Even smooth 0 leaves a time constant of 1.5 ms, which rounds off the jumps of shape 5.
  const float follow = 1.0f - static_cast<float>(std::exp(-1.0 / ((0.03 * smooth + 0.0015) * sr)));
  // Trigger 1 without a sidechain falls back to the tempo cycle.
  const Sidechain* key = values[5] > 0.5f && ctx.ctx.sidechain ? &*ctx.ctx.sidechain : nullptr;
  keyed_ = key != nullptr;
  // Sidechain follower: 2 ms up, 60 ms plus 400 ms x smooth down.
  const float up = static_cast<float>(std::exp(-1.0 / (0.002 * sr)));
  const float down = static_cast<float>(std::exp(-1.0 / ((0.4 * smooth + 0.06) * sr)));
  const double per_beat = 1.0 / cycle;
  double pos = clock_.start(ctx, b);
  float gain = gain_, env = envelope_;
  const std::size_t n = std::min(left.size(), right.size());
  for (std::size_t j = 0; j < n; ++j, pos += b) {
    float target;
    if (key) {
      // Past the end of a short key the input counts as silence, so the envelope releases.
      const float kl = j < key->left.size() ? std::fabs(key->left[j]) : 0.0f;
      const float kr = j < key->right.size() ? std::fabs(key->right[j]) : 0.0f;
      float x = nan_max(kl, kr);
      x = x == x ? x : 0.0f;  // a key that is no number at all must not stick the follower
      env += (1.0f - (env < x ? up : down)) * (x - env);
      // An envelope of 0.25 already ducks fully; 0.1 at depth 0.5 gives 1 - 0.4 x 0.5 = 0.8.
      target = 1.0f - std::min(4.0f * env, 1.0f) * depth;
    } else {
      const double c = pos * per_beat;
      // The cast to float can round a fraction just under 1 up to 1, so the curves must accept
      // both ends.
      const float h = clamp_to(static_cast<float>(c - std::floor(c)), 0.0f, 1.0f);
      target = 1.0f - (1.0f - opening(shape, h)) * depth;
    }
    gain += (target - gain) * follow;
    const float g = (gain - 1.0f) * mix + 1.0f;
    left[j] *= g;
    right[j] *= g;
  }
  gain_ = gain;
  envelope_ = env;
  clock_.finish(ctx, pos);
}

}  // namespace hm
