// The lo-fi colour box's colour stages, each over a whole chunk with both channels side by side
// where it filters: drive at twice the rate, digital hold and quantisation, the room, tape and
// the master tone.
#include <algorithm>
#include <cmath>

#include "engine/dsp/color/retro/retro.h"
#include "engine/dsp/color/retro/retro_span.h"
#include "engine/dsp/filters/biquad_lanes.h"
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

// The curves as plain loops in a function of their own, so that they get the AVX2 build
// (four tanh in double per step) beside the baseline one.
HM_VECTOR_CLONES void drive_curve(float* __restrict u, const float* __restrict dry, const float* __restrict k,
                                  const float* __restrict dk, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) u[j] = dry[j] * u[j] + dk[j] * tanh_loop(k[j] * u[j]);
}

HM_VECTOR_CLONES void tape_curve(float* __restrict x, const float* __restrict k, const float* __restrict makeup,
                                 const float* __restrict wet, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    const float v = k[j] * x[j], v2 = v * v;
    // The small even term tilts the curve for a touch of second harmonic.
    x[j] = x[j] + wet[j] * (makeup[j] * tanh_loop(v + 0.05f * v2 / (v2 + 1.0f)) - x[j]) + 1e-20f;
  }
}

// The drive curve over one part's sub-samples in place, both channels; the curve runs as one
// plain loop, so that it vectorises.
void shape_part(const float* distort, std::size_t frames, std::size_t f, StereoLanes* work) {
  constexpr std::size_t kSubs = kDistortPart * 4 * 2;
  float u[kSubs], dry[kSubs], k[kSubs], dk[kSubs];
  float last_d = -1.0f, dry_d = 0.0f, k_d = 1.0f, dk_d = 0.0f;
  for (std::size_t i = 0, at = 0; i < frames; ++i) {
    const float d = distort[i];
    if (d != last_d) {
      last_d = d;
      dry_d = 1.0f - d;
      k_d = 1.0f + 12.0f * d * d;
      dk_d = d * std::pow(k_d, -0.75f);
    }
    for (std::size_t sub = 0; sub < f; ++sub, ++at) {
      for (std::size_t ch = 0; ch < 2; ++ch) {
        u[2 * at + ch] = work[at][ch];
        dry[2 * at + ch] = dry_d;
        k[2 * at + ch] = k_d;
        dk[2 * at + ch] = dk_d;
      }
    }
  }
  const std::size_t subs = frames * f;
  drive_curve(u, dry, k, dk, 2 * subs);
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
      if (frames != 0) shape_part(s.distort + at, frames, f, up);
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
  for (std::size_t q = 0; q < c.chunks(); ++q) {
    // The tape filters follow the control as it stood when the chunk began.
    const float tape = c.tape_at_start[q];
    if (std::isnan(last_magnetic_) || std::fabs(tape - last_magnetic_) > 1e-4f) {
      last_magnetic_ = tape;
      design_magnetic(tape);
    }
    for_active_runs(c.magnetic, q * kChunk, c.chunk_end(q), [&](std::size_t from, std::size_t to) {
      // Tape saturation as one plain loop over both channels (it vectorises), then the filters.
      // Zeroed only because the compiler cannot see that the curve reads no more than the run fills.
      float x[kChunk * 2], k[kChunk * 2] = {}, makeup[kChunk * 2] = {}, wet[kChunk * 2] = {};
      float last_m = -1.0f, k_m = 1.0f, makeup_m = 1.0f;
      for (std::size_t i = from; i < to; ++i) {
        const float m = c.magnetic[i];
        if (m != last_m) {
          last_m = m;
          k_m = 1.0f + 3.0f * m;
          makeup_m = std::pow(k_m, -0.8f);
        }
        const std::size_t j = 2 * (i - from);
        x[j] = c.l[i], x[j + 1] = c.r[i];
        k[j] = k[j + 1] = k_m;
        makeup[j] = makeup[j + 1] = makeup_m;
        wet[j] = wet[j + 1] = std::min(m, 1.0f);
      }
      tape_curve(x, k, makeup, wet, 2 * (to - from));
      for (std::size_t i = from; i < to; ++i) c.l[i] = x[2 * (i - from)], c.r[i] = x[2 * (i - from) + 1];
      run_section<false>(channels_[0].head_bump, channels_[1].head_bump, c, from, to);
      run_section<false>(channels_[0].tape_low_pass, channels_[1].tape_low_pass, c, from, to);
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

}  // namespace hm
