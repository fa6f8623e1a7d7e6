// The lo-fi colour box's colour stages, each over a whole chunk with both channels side by side
// where it filters: drive at twice the rate, digital hold and quantisation, the room, tape and
// the master tone.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/dsp/color/retro/retro.h"
#include "engine/dsp/color/retro/retro_span.h"
#include "engine/dsp/filters/biquad_lanes.h"
#include "engine/util/lanes.h"
#include "engine/util/numerics.h"
#include "engine/util/tanh_loop.h"
#include "engine/util/vector_clones.h"

namespace hm {
namespace {

constexpr std::size_t kChunk = RetroSpan::kChunk;
constexpr float kActive = RetroSpan::kActive;
constexpr std::size_t kDistortPart = 16;  // frames a part of the drive

// Both channels' copy of one section over frames from..to of the wet pair; `guarded` adds the
// 1e-20 that keeps a section fed with silence out of denormals.
template <bool guarded>
void run_section(Biquad& left, Biquad& right, RetroSpan& c, std::size_t from, std::size_t to) {
  BiquadLanes s = BiquadLanes::load(left, right);
  for (std::size_t i = from; i < to; ++i) {
    StereoLanes in{c.l[i], c.r[i], 0, 0};
    if constexpr (guarded) in += 1e-20f;
    const StereoLanes out = s.process(in);
    c.l[i] = out[0];
    c.r[i] = out[1];
  }
  s.store(left, right);
}

// Two sections one after the other over frames from..to, both channels, as one pipeline in the
// lanes of one vector (first section left and right, then the second): at each step the second
// works on the frame the first gave at the step before, so neither waits on the other. Each lane
// does Biquad::process's arithmetic, so the results are those of running them in turn.
void run_two_sections(Biquad& first_l, Biquad& first_r, Biquad& second_l, Biquad& second_r, RetroSpan& c,
                      std::size_t from, std::size_t to) {
  BiquadLanes s = BiquadLanes::load(first_l, first_r, second_l, second_r);
  // Both channels share each section's design.
  s.b0 = StereoLanes{s.b0[0], s.b0[0], s.b0[2], s.b0[2]};
  s.b1 = StereoLanes{s.b1[0], s.b1[0], s.b1[2], s.b1[2]};
  s.b2 = StereoLanes{s.b2[0], s.b2[0], s.b2[2], s.b2[2]};
  s.a1 = StereoLanes{s.a1[0], s.a1[0], s.a1[2], s.a1[2]};
  s.a2 = StereoLanes{s.a2[0], s.a2[0], s.a2[2], s.a2[2]};
  using Keep = std::int32_t __attribute__((vector_size(16)));
  auto partial = [&](StereoLanes in, Keep keep) {
    const StereoLanes z1 = s.z1, z2 = s.z2;
    const StereoLanes out = s.process(in);
    s.z1 = keep ? z1 : s.z1;
    s.z2 = keep ? z2 : s.z2;
    return out;
  };
  // The first step fills the pipeline (the second section waits), the last drains it.
  StereoLanes y = partial(StereoLanes{c.l[from], c.r[from], 0, 0}, Keep{0, 0, -1, -1});
  for (std::size_t i = from + 1; i < to; ++i) {
    y = s.process(StereoLanes{c.l[i], c.r[i], y[0], y[1]});
    c.l[i - 1] = y[2];
    c.r[i - 1] = y[3];
  }
  y = partial(StereoLanes{0, 0, y[0], y[1]}, Keep{-1, -1, 0, 0});
  c.l[to - 1] = y[2];
  c.r[to - 1] = y[3];
  s.store(first_l, first_r, second_l, second_r);
}

// The curves as plain loops in a function of their own, so that they get the AVX2 build
// (four tanh in double per step) beside the baseline one. The settled forms take one amount for
// the whole run, the others one per sample.
HM_VECTOR_CLONES void drive_curve(float* __restrict u, const float* __restrict dry, const float* __restrict k,
                                  const float* __restrict dk, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) u[j] = dry[j] * u[j] + dk[j] * tanh_loop(k[j] * u[j]);
}

HM_VECTOR_CLONES void settled_drive_curve(float* __restrict u, float dry, float k, float dk, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) u[j] = dry * u[j] + dk * tanh_loop(k * u[j]);
}

HM_VECTOR_CLONES void tape_curve(float* __restrict x, const float* __restrict k, const float* __restrict makeup,
                                 const float* __restrict wet, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    // A square past the float range would make the even term inf / inf; from 1e30 on it is 1.
    const float v = k[j] * x[j], v2 = std::min(v * v, 1e30f);
    // The small even term tilts the curve for a touch of second harmonic.
    x[j] = x[j] + wet[j] * (makeup[j] * tanh_loop(v + 0.05f * v2 / (v2 + 1.0f)) - x[j]) + 1e-20f;
  }
}

HM_VECTOR_CLONES void settled_tape_curve(float* __restrict x, float k, float makeup, float wet, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    const float v = k * x[j], v2 = std::min(v * v, 1e30f);
    x[j] = x[j] + wet * (makeup * tanh_loop(v + 0.05f * v2 / (v2 + 1.0f)) - x[j]) + 1e-20f;
  }
}

// Whether amount[from..to) holds one value throughout.
bool settled(const float* amount, std::size_t from, std::size_t to) {
  bool same = true;
  for (std::size_t i = from + 1; i < to; ++i) same = same && amount[i] == amount[from];
  return same;
}

// The drive curve's terms for an amount d, worked out again only when d moves.
struct DriveTerms {
  float d = -1.0f, dry = 0.0f, k = 1.0f, dk = 0.0f;
  void follow(float amount) {
    if (amount == d) return;
    d = amount;
    dry = 1.0f - d;
    k = 1.0f + 12.0f * d * d;
    dk = d * std::pow(k, -0.75f);
  }
};

// The tape curve's terms for an amount m, likewise.
struct TapeTerms {
  float m = -1.0f, k = 1.0f, makeup = 1.0f;
  void follow(float amount) {
    if (amount == m) return;
    m = amount;
    k = 1.0f + 3.0f * m;
    makeup = std::pow(k, -0.8f);
  }
};

// The drive curve over one part's sub-samples in place, both channels; the curve runs as one
// plain loop, so that it vectorises.
void shape_part(const float* distort, std::size_t frames, std::size_t f, StereoLanes* work, DriveTerms& terms) {
  constexpr std::size_t kSubs = kDistortPart * 4 * 2;
  float u[kSubs];
  const std::size_t subs = frames * f;
  for (std::size_t at = 0; at < subs; ++at) u[2 * at] = work[at][0], u[2 * at + 1] = work[at][1];
  if (settled(distort, 0, frames)) {
    terms.follow(distort[0]);
    settled_drive_curve(u, terms.dry, terms.k, terms.dk, 2 * subs);
  } else {
    float dry[kSubs], k[kSubs], dk[kSubs];
    for (std::size_t i = 0, at = 0; i < frames; ++i) {
      terms.follow(distort[i]);
      for (std::size_t sub = 0; sub < 2 * f; ++sub, ++at) dry[at] = terms.dry, k[at] = terms.k, dk[at] = terms.dk;
    }
    drive_curve(u, dry, k, dk, 2 * subs);
  }
  for (std::size_t at = 0; at < subs; ++at) work[at] = StereoLanes{u[2 * at], u[2 * at + 1], 0, 0};
}

}  // namespace

void Retro::distort_stage(RetroSpan& s) {
  // shape(u) = (1 - d) u + d k^-0.75 tanh(k u) with k = 1 + 12 d^2, at twice the rate. A run goes
  // in parts: each pass takes one part up while it takes the part before, shaped in between,
  // back down, so the two filter chains run side by side.
  for_active_runs(s.distort, 0, s.n, [&](std::size_t from, std::size_t to) {
    Oversampler& os_l = channels_[0].oversampler;
    Oversampler& os_r = channels_[1].oversampler;
    const std::size_t f = std::max(os_l.factor(), 1u);
    StereoLanes work[2][kDistortPart * 4];
    DriveTerms terms;
    const std::size_t parts = (to - from + kDistortPart - 1) / kDistortPart;
    std::size_t last_from = from, last_frames = 0;
    for (std::size_t p = 0; p <= parts; ++p) {
      const std::size_t at = from + p * kDistortPart, frames = p < parts ? std::min(kDistortPart, to - at) : 0;
      StereoLanes* up = work[p & 1];
      StereoLanes* down = work[(p + 1) & 1];
      Oversampler::up_down_pair(os_l, os_r, s.l + at, s.r + at, frames, up, down, last_frames * f);
      for (std::size_t i = 0; i < last_frames; ++i) {  // the last sub-sample of each frame is the new sample
        const StereoLanes y = down[i * f + f - 1];
        s.l[last_from + i] = y[0];
        s.r[last_from + i] = y[1];
      }
      if (frames != 0) shape_part(s.distort + at, frames, f, up, terms);
      last_from = at, last_frames = frames;
    }
  });
}

void Retro::digital_stage(RetroSpan& c) {
  RetroChannel& cl = channels_[0];
  RetroChannel& cr = channels_[1];
  for (std::size_t i = 0; i < c.n; ++i) {
    const float a = c.digital[i];
    if (!(a > kActive)) continue;
    digital_phase_ += c.rate[i] / sample_rate_;
    if (digital_phase_ >= 1.0f) {
      // A fractional bit depth is a step between two powers of two, so the bits glide too.
      const float q = std::exp2(c.bits[i] - 1.0f);
      cl.held = round_half_away(q * c.l[i]) / q;
      cr.held = round_half_away(q * c.r[i]) / q;
      digital_phase_ -= std::floor(digital_phase_);
    }
    c.l[i] += (cl.held - c.l[i]) * a;
    c.r[i] += (cr.held - c.r[i]) * a;
  }
}

void Retro::space_stage(RetroSpan& c) {
  // The four lines side by side in the lanes of one vector; each lane does the arithmetic of
  // its own line as written out, so the room sounds the same to the bit.
  const float p = room_pole_;
  StereoLanes damp{room_damp_[0], room_damp_[1], room_damp_[2], room_damp_[3]};
  float* line[kRoomLines];
  std::size_t pos[kRoomLines], size[kRoomLines];
  for (std::size_t k = 0; k < kRoomLines; ++k)
    line[k] = room_lines_[k].data(), pos[k] = room_pos_[k], size[k] = room_lines_[k].size();
  for (std::size_t i = 0; i < c.n; ++i) {
    const float amount = c.space[i];
    if (!(amount > kActive)) continue;
    const float a = line[0][pos[0]], b = line[1][pos[1]], cc = line[2][pos[2]], d = line[3][pos[3]];
    const float e = 0.25f * (c.l[i] + c.r[i]);
    // One row each of a 4 x 4 Hadamard mix, damped, fed back at 0.62 per pass.
    const StereoLanes mixed = 0.5f * (StereoLanes{a, a, a, a} + StereoLanes{b, -b, b, -b} +
                                      StereoLanes{cc, cc, -cc, -cc} + StereoLanes{d, -d, -d, d});
    damp = damp * p + mixed * (1.0f - p) + 1e-20f;
    const StereoLanes fed = 0.62f * damp + e;
    for (std::size_t k = 0; k < kRoomLines; ++k) {
      line[k][pos[k]] = fed[k];
      if (++pos[k] == size[k]) pos[k] = 0;
    }
    const float keep = 1.0f - 0.3f * amount;
    c.l[i] = c.l[i] * keep + (a + 0.7f * cc) * amount;
    c.r[i] = c.r[i] * keep + (b + 0.7f * d) * amount;
  }
  for (std::size_t k = 0; k < kRoomLines; ++k) room_damp_[k] = damp[k], room_pos_[k] = pos[k];
}

void Retro::magnetic_stage(RetroSpan& c) {
  TapeTerms terms;
  for (std::size_t q = 0; q < c.chunks(); ++q) {
    // The tape filters follow the control as it stood when the chunk began.
    const float tape = c.tape_at_start[q];
    if (std::isnan(last_magnetic_) || std::fabs(tape - last_magnetic_) > 1e-4f) {
      last_magnetic_ = tape;
      design_magnetic(tape);
    }
    for_active_runs(c.magnetic, q * kChunk, c.chunk_end(q), [&](std::size_t from, std::size_t to) {
      // Tape saturation as one plain loop over both channels (it vectorises), then the filters.
      float x[kChunk * 2];
      for (std::size_t i = from; i < to; ++i) x[2 * (i - from)] = c.l[i], x[2 * (i - from) + 1] = c.r[i];
      if (settled(c.magnetic, from, to)) {
        terms.follow(c.magnetic[from]);
        settled_tape_curve(x, terms.k, terms.makeup, std::min(terms.m, 1.0f), 2 * (to - from));
      } else {
        // Zeroed only because the compiler cannot see that the curve reads no more than the run fills.
        float k[kChunk * 2] = {}, makeup[kChunk * 2] = {}, wet[kChunk * 2] = {};
        for (std::size_t i = from; i < to; ++i) {
          terms.follow(c.magnetic[i]);
          const std::size_t j = 2 * (i - from);
          k[j] = k[j + 1] = terms.k;
          makeup[j] = makeup[j + 1] = terms.makeup;
          wet[j] = wet[j + 1] = std::min(terms.m, 1.0f);
        }
        tape_curve(x, k, makeup, wet, 2 * (to - from));
      }
      for (std::size_t i = from; i < to; ++i) c.l[i] = x[2 * (i - from)], c.r[i] = x[2 * (i - from) + 1];
      run_two_sections(channels_[0].head_bump, channels_[1].head_bump, channels_[0].tape_low_pass,
                       channels_[1].tape_low_pass, c, from, to);
    });
  }
}

void Retro::tone_stage(RetroSpan& c) {
  for (std::size_t q = 0; q < c.chunks(); ++q) {
    const float tone = c.tone[q];
    if (std::isnan(last_tone_) || std::fabs(tone - last_tone_) > 1e-4f) {
      last_tone_ = tone;
      design_tone(tone);
    }
    const std::size_t from = q * kChunk, to = c.chunk_end(q);
    if (tone_low_pass_on_) run_section<true>(channels_[0].tone_low_pass, channels_[1].tone_low_pass, c, from, to);
    if (tone_high_pass_on_) run_section<true>(channels_[0].tone_high_pass, channels_[1].tone_high_pass, c, from, to);
  }
}

void apply_dropout(RetroSpan& s) {
  for (std::size_t i = 0; i < s.n; ++i) {
    s.l[i] *= s.dropout[i];
    s.r[i] *= s.dropout[i];
  }
}

float mix_out(const RetroSpan& s, float* left, float* right, float* scope, float peak) {
  for (std::size_t i = 0; i < s.n; ++i) {
    const float mix = s.mix[i], output = s.output[i];
    left[i] = (s.l[i] * mix + s.dry_l[i] * (1.0f - mix)) * output;
    right[i] = (s.r[i] * mix + s.dry_r[i] * (1.0f - mix)) * output;
    scope[i] = (left[i] + right[i]) / 2.0f;
  }
  // The largest magnitude, four lanes at a time; a NaN never wins, as with nan_max.
  StereoLanes lanes = StereoLanes{} + peak;
  std::size_t i = 0;
  for (; i + 4 <= s.n; i += 4) {
    StereoLanes l, r;
    load_lanes(l, left + i);
    load_lanes(r, right + i);
    l = l < 0.0f ? -l : l;
    r = r < 0.0f ? -r : r;
    lanes = l > lanes ? l : lanes;
    lanes = r > lanes ? r : lanes;
  }
  for (std::size_t k = 0; k < 4; ++k) peak = lanes[k] > peak ? lanes[k] : peak;
  for (; i < s.n; ++i) peak = nan_max(nan_max(peak, std::fabs(left[i])), std::fabs(right[i]));
  return peak;
}

}  // namespace hm
