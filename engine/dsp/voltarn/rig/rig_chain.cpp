#include "engine/dsp/voltarn/rig/rig_chain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/util/tanh_loop.h"
#include "engine/util/vector_clones.h"

namespace hm::voltarn {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kModelPeak = 16.0f;

// The stage shaper: a share of the cubic clipper against tanh.
inline float shape(float s, float hard) {
  const float z = std::clamp(0.8f * s, -1.0f, 1.0f);
  return hard * (1.5f * z - 0.5f * z * z * z) + (1.0f - hard) * tanh_loop(s);
}

inline void flush(Biquad& b) {
  if (std::abs(b.z1) < 1e-20f && std::abs(b.z2) < 1e-20f) b.z1 = b.z2 = 0.0f;
}

}  // namespace

RigChain::RigChain(float sample_rate) : rate_(sample_rate) { os_.set(sample_rate, 4); }

void RigChain::configure(const ChainParams& p, const Voicing& v, RigInstrument instrument) {
  if (designed_ && p == cached_ && instrument == cached_instrument_) return;
  const bool bass = instrument == RigInstrument::bass;
  tight_.coeffs = biquad_design(BiquadKind::HighPass, rate_, p[2], 0.707f, 0.0f);
  push_.coeffs = biquad_design(BiquadKind::Peak, rate_, bass ? 600.0f : 800.0f, 0.5f, p[3]);
  clean_.coeffs = biquad_design(BiquadKind::LowPass, rate_, 160.0f, 0.707f, 0.0f);
  bass_.coeffs = biquad_design(BiquadKind::LowShelf, rate_, bass ? 80.0f : 130.0f, 0.707f, p[6]);
  mid_.coeffs = biquad_design(BiquadKind::Peak, rate_, bass ? 500.0f : 650.0f, 0.7f, p[7]);
  treble_.coeffs = biquad_design(BiquadKind::HighShelf, rate_, bass ? 2500.0f : 3200.0f, 0.707f, p[8]);
  presence_.coeffs = biquad_design(BiquadKind::Peak, rate_, bass ? 3500.0f : 4200.0f, 0.9f, p[9]);
  for (int k = 0; k < 3; ++k) d_[k] = k < v.stages ? std::pow(10.0f, v.stage_gain[k] * p[1] / 20.0f) : 1.0f;
  const float r4 = 4.0f * rate_;
  a_hp_ = 1.0f - std::exp(-kTwoPi * v.couple_hp_hz / r4);
  a_lp_ = 1.0f - std::exp(-kTwoPi * std::min(v.couple_lp_hz, 0.45f * rate_) / r4);
  attack_ = 1.0f - std::exp(-1.0f / (0.002f * r4));
  release_ = 1.0f - std::exp(-1.0f / (0.15f * r4));
  // What each stage gives for silence, taken off its output so a biased stage rests at 0.
  for (int k = 0; k < 3; ++k) rest_[k] = shape(v.stage_bias[k], v.stage_hard[k]);
  cached_ = p;
  cached_instrument_ = instrument;
  designed_ = true;
}

// The four sub-samples go through each stage together: the filters and the envelope in order,
// the shapers (the dear part) on all four at once, which vectorises. Each sub-sample sees the
// same operations in the same order as one run through all stages would give it.
HM_VECTOR_CLONES
float RigChain::amp_step(float h, const Voicing& v) {
  const float c = clean_.process(h);
  drive_peak = std::fmax(drive_peak, std::abs(h * d_[0]));
  const float sag = cached_[4];
  float y[4];
  for (int k = 0; k < 4; ++k) y[k] = os_.filter_up(h, k != 0) * d_[0];
  for (int k = 0; k < 4; ++k) y[k] = shape(y[k] + v.stage_bias[0], v.stage_hard[0]) - rest_[0];
  if (v.stages >= 2) {
    for (int k = 0; k < 4; ++k) {
      hp1_ = hp1_ + (y[k] - hp1_) * a_hp_ + 1e-20f;
      lp1_ = lp1_ + ((y[k] - hp1_) - lp1_) * a_lp_;
      y[k] = d_[1] * lp1_ + v.stage_bias[1];
    }
    for (int k = 0; k < 4; ++k) y[k] = shape(y[k], v.stage_hard[1]) - rest_[1];
  }
  if (v.stages >= 3) {
    for (int k = 0; k < 4; ++k) {
      hp2_ = hp2_ + (y[k] - hp2_) * a_hp_ + 1e-20f;
      lp2_ = lp2_ + ((y[k] - hp2_) - lp2_) * a_lp_;
      y[k] = d_[2] * lp2_ + v.stage_bias[2];
    }
    for (int k = 0; k < 4; ++k) y[k] = shape(y[k], v.stage_hard[2]) - rest_[2];
  }
  float g0 = 1.0f;
  for (int k = 0; k < 4; ++k) {
    const float mag = std::abs(y[k]);
    env_ = env_ + (mag - env_) * (mag > env_ ? attack_ : release_) + 1e-20f;
    const float g = 1.0f / (1.6f * sag * env_ + 1.0f);
    y[k] *= g;
    if (k == 0) g0 = g;
  }
  if (v.out_drive > 0.0f)
    for (int k = 0; k < 4; ++k) y[k] = tanh_loop(y[k] * v.out_drive) / v.out_drive;
  float r = 0.0f;
  for (int k = 0; k < 4; ++k) {
    const float d = os_.filter_down(y[k]);
    if (k == 0) r = d;
  }
  sag_gain = g0;
  const float dc = 0.9975f * dc_out_ + (r - dc_in_);
  dc_in_ = r;
  dc_out_ = dc + 1e-20f;
  return 3.0f * cached_[5] * c + 0.5f * dc;
}

float RigChain::step(float x, const ChainParams& p, const Voicing& v) {
  const float x1 = x * p[0];
  const float h = push_.process(tight_.process(x1));
  const float a = v.stages > 0 ? amp_step(h, v) : h;
  float y = a;
  if (nam) {
    float in = a * p[12];
    drive_peak = std::fmax(drive_peak, std::abs(in));
    if (std::abs(in) < 1e-18f) in = 0.0f;
    y = nam->step(in);
  } else if (learned && learned->solo) {
    float in = a * p[12];
    if (std::abs(in) < 1e-18f) in = 0.0f;
    y = learned->step({&in, 1}) - learned->silence_offset;
  } else if (learned) {
    float in[2] = {x1, a};
    for (float& i : in)
      if (std::abs(i) < 1e-18f) i = 0.0f;
    y = a + (learned->step(in) - learned->silence_offset);
  }
  // A model sample that overflowed plays 0, and one far past full scale (a capture's weights may
  // hold anything) is held at 16 (+24 dB), so neither drives the filters after it to overflow.
  y = std::isfinite(y) ? std::clamp(y, -kModelPeak, kModelPeak) : 0.0f;
  const float t = presence_.process(treble_.process(mid_.process(bass_.process(y))));
  const float w = cab_.step(t);
  const float b = p[kCabBlend];
  const float out = b > 0.0005f ? t * (1.0f - b) + w * b : t;
  return out * p[11];
}

std::vector<float> RigChain::amp_block(std::span<const float> in, const ChainParams& p, const Voicing& v) {
  std::vector<float> out(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const float h = push_.process(tight_.process(in[i] * p[0]));
    const float a = v.stages > 0 ? amp_step(h, v) : h;
    out[i] = presence_.process(treble_.process(mid_.process(bass_.process(a))));
  }
  return out;
}

void RigChain::reset() {
  for (Biquad* b : {&tight_, &push_, &clean_, &bass_, &mid_, &treble_, &presence_}) b->clear();
  os_.clear();
  hp1_ = lp1_ = hp2_ = lp2_ = env_ = dc_in_ = dc_out_ = 0.0f;
  cab_.clear();
  if (learned) learned->reset();
  if (nam) nam->reset();
}

void RigChain::copy_state_from(const RigChain& o) {
  tight_ = o.tight_;
  push_ = o.push_;
  clean_ = o.clean_;
  bass_ = o.bass_;
  mid_ = o.mid_;
  treble_ = o.treble_;
  presence_ = o.presence_;
  os_ = o.os_;
  hp1_ = o.hp1_;
  lp1_ = o.lp1_;
  hp2_ = o.hp2_;
  lp2_ = o.lp2_;
  env_ = o.env_;
  dc_in_ = o.dc_in_;
  dc_out_ = o.dc_out_;
  cab_.copy_state_from(o.cab_);
  if (learned && o.learned) learned->copy_state_from(*o.learned);
  if (nam && o.nam) nam->copy_state_from(*o.nam);
}

void RigChain::flush_small_states() {
  for (Biquad* b : {&tight_, &push_, &clean_, &bass_, &mid_, &treble_, &presence_}) flush(*b);
  // Absurd input driven in directly can leave the filters ahead of the model at NaN, which the
  // model's guard would then play as silence for good.
  if (!std::isfinite(tight_.z1 + push_.z1 + env_ + dc_out_)) reset();
}

}  // namespace hm::voltarn
