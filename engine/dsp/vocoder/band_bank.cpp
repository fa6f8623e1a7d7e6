#include "engine/dsp/vocoder/band_bank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "engine/util/decibels.h"
#include "engine/util/lanes.h"
#include "engine/util/vector_clones.h"


namespace hm {
namespace {

// √(2^(1/3) − 1): the half-power width of three cascaded sections relative to one.
constexpr double kCascadeWidth = 0.5098246;

// Power response of one band's three-section cascade at frequency ratio x from its centre.
double cascade_power(double q, double x) {
  const double d = x - 1.0 / x;
  return std::pow(1.0 + q * q * d * d, -3.0);
}

struct BandPass {
  float b0, a1, a2;
};

// A band-pass with 0 dB at its centre; the frequency is held to 10 Hz .. 0.49 × rate.
BandPass band_pass(double freq, double q, double rate) {
  const double f = std::clamp(freq, 10.0, 0.49 * rate);
  const double w = 2.0 * std::numbers::pi * f / rate;
  const double alpha = std::sin(w) / (2.0 * q);
  const double norm = 1.0 + alpha;
  return {static_cast<float>(alpha / norm), static_cast<float>(-2.0 * std::cos(w) / norm),
          static_cast<float>((1.0 - alpha) / norm)};
}

using V8 = float __attribute__((vector_size(32)));
using V8i = std::int32_t __attribute__((vector_size(32)));
constexpr std::int32_t kMagnitudeBits = 0x7fffffff;

// x through three identical band-pass sections (b1 = 0, b2 = -b0 implied), transposed direct
// form II with the states held negated (w = -z): out = b0 x - w1, w1 = w2 + a1 out,
// w2 = b0 x + a2 out gives to the bit what out = b0 x + z1, z1 = z2 - a1 out, z2 = -b0 x - a2 out
// does (rounding is symmetric in sign), without a negation per section.
// Vectors by reference: a 32-byte vector by value would depend on the caller's build.
[[gnu::always_inline]] inline void cascade(V8& x, const V8& b0, const V8& a1, const V8& a2, V8* w1, V8* w2) {
  for (int s = 0; s < 3; ++s) {
    const V8 bx = b0 * x;
    const V8 out = bx - w1[s];
    w1[s] = w2[s] + a1 * out;
    w2[s] = bx + a2 * out;
    x = out;
  }
}

float smoothing_factor(double ms, double rate) {
  return static_cast<float>(1.0 - std::exp(-1.0 / (rate * std::max(ms, 0.01) * 0.001)));
}

}  // namespace

void VocoderBands::prepare(float sample_rate, const VocoderSettings& s) {
  rate_ = sample_rate;
  carrier_fall_ = static_cast<float>(1.0 - std::exp(-1.0 / (0.040 * static_cast<double>(sample_rate))));
  glided_ = s.formant;
  pending_ = false;
  design_count(std::clamp(s.bands, 8, kMaxBands), s);
}

void VocoderBands::design(const VocoderSettings& s) {
  design_count(pending_ ? count_ : std::clamp(s.bands, 8, kMaxBands), s);
}

void VocoderBands::design_count(int n, const VocoderSettings& s) {
  const double rate = rate_;
  const double low = s.low_hz;
  const double top = std::min(std::max(static_cast<double>(s.high_hz), 4.0 * low), 0.45 * rate);
  const double range = top / low;
  const double r = std::pow(range, 1.0 / n);
  const double q =
      std::clamp(std::sqrt(r) / (r - 1.0) * kCascadeWidth * std::exp2(3.0 * (s.sharpness - 0.5)), 0.5, 60.0);
  double at_centre = 0.0, midway = 0.0;
  for (int k = -8; k <= 8; ++k) {
    at_centre += cascade_power(q, std::pow(r, k));
    midway += cascade_power(q, std::pow(r, k + 0.5));
  }
  count_ = n;
  ratio_ = static_cast<float>(r);
  q_ = static_cast<float>(q);
  makeup_ = static_cast<float>(std::clamp(2.0 / (at_centre + midway), 0.25, 8.0));

  const double shift = std::exp2(static_cast<double>(glided_) / 12.0);
  const double middle = std::sqrt(low * top);
  const double octaves = std::max(std::log2(range), 1.0);
  for (int i = 0; i < kMaxBands; ++i) {
    if (i >= n) {
      centre_[i] = synth_centre_[i] = tilt_[i] = 0.0f;
      for (Lanes* l : {&ana_b0_, &ana_a1_, &ana_a2_, &syn_b0_, &syn_a1_, &syn_a2_, &left_gain_, &right_gain_,
                       &band_gain_})
        set_lane(*l, i, 0.0f);
      continue;
    }
    const double f = low * std::pow(range, (i + 0.5) / n);
    const double fs = f * shift;
    centre_[i] = static_cast<float>(f);
    synth_centre_[i] = static_cast<float>(fs);
    const BandPass a = band_pass(f, q, rate), y = band_pass(fs, q, rate);
    set_lane(ana_b0_, i, a.b0), set_lane(ana_a1_, i, a.a1), set_lane(ana_a2_, i, a.a2);
    set_lane(syn_b0_, i, y.b0), set_lane(syn_a1_, i, y.a1), set_lane(syn_a2_, i, y.a2);
    // A band shifted out of the audible range falls silent.
    tilt_[i] = (fs > 20.0 && fs < 0.45 * rate)
                   ? static_cast<float>(std::pow(10.0, s.tilt_db * 2.0 * std::log2(fs / middle) / octaves / 20.0))
                   : 0.0f;
    // Low bands stay centred; the spread is full from 500 Hz.
    const float v = 0.75f * s.width * static_cast<float>(std::clamp((fs - 150.0) / 350.0, 0.0, 1.0));
    const bool even = i % 2 == 0;
    set_lane(left_gain_, i, even ? 1.0f + v : 1.0f - v);
    set_lane(right_gain_, i, even ? 1.0f - v : 1.0f + v);
  }
  marker_bands_ = n;
  marker_low_ = s.low_hz;
  marker_high_ = s.high_hz;
  marker_sharpness_ = s.sharpness;
  marker_formant_ = glided_;
  attack_ = smoothing_factor(s.attack_ms, rate);
  release_ = smoothing_factor(s.release_ms, rate);
}

StereoSample VocoderBands::process_frame(float m, float e, bool freeze) {
  StereoSample out;
  process_run(&m, &e, &out.left, &out.right, 1, freeze);
  return out;
}

HM_VECTOR_CLONES void VocoderBands::process_run(const float* m, const float* e, float* left, float* right, int frames,
                               bool freeze) {
  const int g_end = groups();
  const V8 attack = V8{} + attack_, release = V8{} + release_, fall = V8{} + carrier_fall_;
  V8 sum_l[kMaxRun], sum_r[kMaxRun], env_run[kMaxRun];
  for (int i = 0; i < frames; ++i) sum_l[i] = sum_r[i] = V8{};
  // Analysis and synthesis of a group in two passes, each with all of its states in registers:
  // in one loop they would not fit, and the states that spilled would carry every frame's
  // dependency through memory.
  for (int g = 0; g < g_end; ++g) {
    V8 env = mod_env_[g];
    if (!freeze) {
      const V8 ab0 = ana_b0_[g], aa1 = ana_a1_[g], aa2 = ana_a2_[g];
      V8 az1[3] = {ana_z1_[0][g], ana_z1_[1][g], ana_z1_[2][g]};
      V8 az2[3] = {ana_z2_[0][g], ana_z2_[1][g], ana_z2_[2][g]};
      for (int i = 0; i < frames; ++i) {
        V8 y = V8{} + m[i];
        cascade(y, ab0, aa1, aa2, az1, az2);
        const V8 mag = (V8)((V8i)y & kMagnitudeBits);
        env += (env < mag ? attack : release) * (mag - env);
        env_run[i] = env;
      }
      for (int s = 0; s < 3; ++s) ana_z1_[s][g] = az1[s], ana_z2_[s][g] = az2[s];
      mod_env_[g] = env;
    } else {
      for (int i = 0; i < frames; ++i) env_run[i] = env;
    }

    const V8 sb0 = syn_b0_[g], sa1 = syn_a1_[g], sa2 = syn_a2_[g];
    const V8 gain = band_gain_[g], lg = left_gain_[g], rg = right_gain_[g];
    V8 sz1[3] = {syn_z1_[0][g], syn_z1_[1][g], syn_z1_[2][g]};
    V8 sz2[3] = {syn_z2_[0][g], syn_z2_[1][g], syn_z2_[2][g]};
    V8 cenv = car_env_[g], peak = peak_[g];
    for (int i = 0; i < frames; ++i) {
      V8 z = V8{} + e[i];
      cascade(z, sb0, sa1, sa2, sz1, sz2);
      const V8 zmag = (V8)((V8i)z & kMagnitudeBits);
      cenv = zmag > cenv ? zmag : cenv + fall * (zmag - cenv);  // instant rise, 40 ms fall
      const V8 out = z * env_run[i] * gain;
      const V8 omag = (V8)((V8i)out & kMagnitudeBits);
      peak = omag > peak ? omag : peak;
      sum_l[i] += out * lg;
      sum_r[i] += out * rg;
    }
    for (int s = 0; s < 3; ++s) syn_z1_[s][g] = sz1[s], syn_z2_[s][g] = sz2[s];
    car_env_[g] = cenv;
    peak_[g] = peak;
  }
  int i = 0;
  for (; i + 8 <= frames; i += 8) {
    V8 l, r;
    lane_sums8(sum_l + i, l);
    lane_sums8(sum_r + i, r);
    store_lanes(left + i, l);
    store_lanes(right + i, r);
  }
  for (; i < frames; ++i) {
    const V8 l = sum_l[i], r = sum_r[i];
    left[i] = ((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7]));
    right[i] = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
  }
}

HM_VECTOR_CLONES void VocoderBands::control_upkeep(const VocoderSettings& s) {
  if (std::clamp(s.bands, 8, kMaxBands) != marker_bands_)
    pending_ = true;
  else if (s.low_hz != marker_low_ || s.high_hz != marker_high_ || s.sharpness != marker_sharpness_)
    design(s);
  const float step = 960.0f / rate_;  // 60 semitones per second
  if (std::fabs(glided_ - s.formant) > 0.0001f) glided_ += std::clamp(s.formant - glided_, -step, step);
  if (std::fabs(glided_ - marker_formant_) > 0.0001f) design(s);

  // At clarity 0 every band is levelled as if its carrier sat at 0.08 (the carrier keeps its
  // tone); at 1 each band is divided by its own carrier level.
  // level^clarity as a gain from dB, with the shared single-precision forms: one loop over
  // every band without a library call (bands past the count have a tilt gain of 0).
  const float k = std::pow(0.08f, 1.0f - s.clarity);
  const float scale = 2.2f * makeup_ / k;
  // Only the groups in use: the design holds the other lanes' gains at 0.
  const int lanes = 8 * groups();
  float env[kMaxBands], gain[kMaxBands];
  std::memcpy(env, car_env_.data(), sizeof env);
  const float clarity = s.clarity;
  for (int i = 0; i < lanes; ++i) {
    const float level = env[i] < 0.008f ? 0.008f : env[i];
    gain[i] = tilt_[i] * scale / gain_from_db_approx(clarity * amplitude_db_approx(level));
  }
  std::memcpy(band_gain_.data(), gain, sizeof(float) * static_cast<std::size_t>(lanes));
}

void VocoderBands::change_band_count(const VocoderSettings& s) {
  reset();
  pending_ = false;
  design_count(std::clamp(s.bands, 8, kMaxBands), s);
}

void VocoderBands::reset() {
  for (auto* set : {&ana_z1_, &ana_z2_, &syn_z1_, &syn_z2_}) *set = {};
  mod_env_ = {};
  car_env_ = {};
  peak_ = {};
}

float VocoderBands::take_peak(int i) {
  const float p = lane(peak_, i);
  set_lane(peak_, i, 0.0f);
  return p;
}

}  // namespace hm
