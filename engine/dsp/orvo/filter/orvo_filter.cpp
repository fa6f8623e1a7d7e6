#include "engine/dsp/orvo/filter/orvo_filter.h"

#include <algorithm>
#include <array>
#include <utility>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/util/lanes.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kSqrt2 = 1.4142135f;
constexpr float kVowels[5][3] = {
    {730, 1090, 2440}, {530, 1840, 2480}, {270, 2290, 3010}, {570, 840, 2410}, {300, 870, 2240}};

float clamp01(float v) { return nan_min(nan_max(v, 0.0f), 1.0f); }

// A rational tanh reaching exactly +-1 at +-3; the argument is already within [-3, 3].
inline float soft_clip(float u) { return u * (u * u + 27.0f) / (9.0f * u * u + 27.0f); }

inline float drive_input(float x, float drive) {
  const float a = 1.0f + 7.0f * drive;
  const float u = std::clamp(a * x, -3.0f, 3.0f);
  return soft_clip(u) / std::sqrt(a);
}

// One trapezoidal state-variable section; s points at its two integrator states.
struct SvfOut {
  float low, band, in;
};
inline SvfOut svf(float in, float g, float k, float* s) {
  const float a1 = 1.0f / (1.0f + g * (g + k));
  const float a2 = g * a1;
  const float a3 = g * a2;
  const float p = in - s[1];
  const float b = a1 * s[0] + a2 * p;
  const float l = s[1] + a2 * s[0] + a3 * p;
  s[0] = 2.0f * b - s[0];
  s[1] = 2.0f * l - s[1];
  return {l, b, in};
}
[[maybe_unused]] inline float high(const SvfOut& o, float k) { return o.in - k * o.band - o.low; }

using Glide = OrvoFilterGlide;

// What one block's samples need, worked out once per block.
using BlockPlan = OrvoFilterBlock;

// One channel's memories while a block runs over it.
struct Channel {
  float* x;
  float* sections;
  float* ladder;
  float* comb;
  std::size_t w;
  float z;
};

// The sample loop per type and drive state: the type is fixed for the whole block, so each
// type gets a loop of its own rather than a branch per sample. The two channels step side by
// side, so their two recursions overlap in the processor instead of waiting on each other.
template <OrvoFilterKind K, bool kDriven>
void run_block(const BlockPlan& b, Channel (&c)[2]) {
  using enum OrvoFilterKind;
  const Glide& start = b.start;
  const Glide& step = b.step;
  [[maybe_unused]] const std::size_t mask = b.comb_len - 1;
  std::size_t w = c[0].w;
  float z[2] = {c[0].z, c[1].z};
  // The memories live in locals for the block, so the recursions run in registers rather than
  // through a store and a reload every sample.
  float sec[2][6], lads[2][4];
  for (std::size_t ch = 0; ch < 2; ++ch) {
    std::copy_n(c[ch].sections, 6, sec[ch]);
    std::copy_n(c[ch].ladder, 4, lads[ch]);
  }
  for (std::size_t i = 0; i < b.n; ++i) {
    const float t = static_cast<float>(i + 1);
    const float g = start.g + t * step.g;
    const float kk = start.k + t * step.k;
    const float mix = start.mix + t * step.mix;
    const float drive = start.drive + t * step.drive;
    [[maybe_unused]] const float d = b.d0 + t * b.d_step;
    for (std::size_t ch = 0; ch < 2; ++ch) {
      [[maybe_unused]] float* const st = sec[ch];
      [[maybe_unused]] float* const lad = lads[ch];
      [[maybe_unused]] float* const buf = c[ch].comb;
      const float dry = c[ch].x[i];
      float in = dry;
      if constexpr (kDriven) in = drive_input(dry, drive);
      float wet;
      if constexpr (K == lp12) {
        wet = svf(in, g, kk, st).low;
      } else if constexpr (K == hp12) {
        wet = high(svf(in, g, kk, st), kk);
      } else if constexpr (K == bp) {
        wet = kk * svf(in, g, kk, st).band;
      } else if constexpr (K == notch) {
        wet = in - kk * svf(in, g, kk, st).band;
      } else if constexpr (K == peak) {
        const SvfOut o = svf(in, g, kk, st);
        wet = 2.0f * o.low - in + kk * o.band;
      } else if constexpr (K == lp24) {
        const float first = svf(in, g, kk, st).low;
        wet = svf(first, g, kSqrt2, st + 2).low;
      } else if constexpr (K == hp24) {
        const float first = high(svf(in, g, kk, st), kk);
        wet = high(svf(first, g, kSqrt2, st + 2), kSqrt2);
      } else if constexpr (K == ladder) {
        const float G = g / (1.0f + g);
        const float G2 = G * G;
        const float S = (G2 * G * lad[0] + G2 * lad[1] + G * lad[2] + lad[3]) / (1.0f + g);
        const float u =
            std::clamp(((1.0f + 0.5f * kk) * in - kk * S) / (1.0f + kk * G2 * G2), -3.0f, 3.0f);
        float y = soft_clip(u);
        for (std::size_t j = 0; j < 4; ++j) {
          const float v = (y - lad[j]) * G;
          y = lad[j] + v;
          lad[j] = y + v;
        }
        wet = y;
      } else if constexpr (K == comb) {
        const float pos = static_cast<float>(w + b.comb_len) - d;
        const auto ip = static_cast<std::size_t>(pos);
        const float f = pos - static_cast<float>(ip);
        const float a = buf[ip & mask];
        const float tap = a + f * (buf[(ip + 1) & mask] - a);
        z[ch] = tap + b.damping * (z[ch] - tap);
        // The tiny offset keeps the feedback path out of denormal numbers.
        const float y = in + kk * z[ch] + 1e-20f;
        buf[w] = y;
        wet = (1.0f - 0.5f * kk) * y;
      } else {
        const float b1 = svf(in, b.formant_g[0], kk, st).band;
        const float b2 = svf(in, b.formant_g[1], kk, st + 2).band;
        const float b3 = svf(in, b.formant_g[2], kk, st + 4).band;
        wet = 2.0f * kk * (b1 + 0.6f * b2 + 0.35f * b3);
      }
      c[ch].x[i] = dry + mix * (wet - dry);
    }
    if constexpr (K == comb) w = (w + 1) & mask;
  }
  for (std::size_t ch = 0; ch < 2; ++ch) {
    c[ch].w = w;
    c[ch].z = z[ch];
    std::copy_n(sec[ch], 6, c[ch].sections);
    std::copy_n(lads[ch], 4, c[ch].ladder);
  }
}

// The state-variable types, with the two channels side by side in the lanes of one vector: both
// run the same coefficients, so every step is one instruction for the pair. The gliding values
// and the section coefficients of up to 64 samples are worked out in a pass of their own ahead of
// the recursion, four samples to an instruction. The arithmetic is the scalar path's, step for step.
using F32x4 = float __attribute__((vector_size(16)));

template <typename V>
struct SvfLanes {
  V low, band;
};
// The section with its coefficients doubled (d1 = 2 a1, d2 = 2 a2, d3 = 2 a3): doubling is exact
// in floating point, so 2b and 2l come out bit for bit as twice the band and low values, and
// the state update loses its separate doubling step, which sat on the recursion's critical path.
// The coefficients are one for all lanes or one per lane.
template <typename V, typename D>
[[gnu::always_inline]] inline SvfLanes<V> svf_doubled(V in, D d1, D d2, D d3, V& s0, V& s1) {
  const V p = in - s1;
  const V b2 = d1 * s0 + d2 * p;
  const V l2 = (s1 + s1) + d2 * s0 + d3 * p;
  s0 = b2 - s0;
  s1 = l2 - s1;
  return {0.5f * l2, 0.5f * b2};
}
using Svf4 = SvfLanes<F32x4>;
inline Svf4 svf4(F32x4 in, float d1, float d2, float d3, F32x4& s0, F32x4& s1) {
  return svf_doubled(in, d1, d2, d3, s0, s1);
}

// The output of a one-section type from its input and the section's low and band values.
template <OrvoFilterKind K, typename V, typename Kv>
[[gnu::always_inline]] inline V one_section_wet(V in, V low, V band, Kv k) {
  using enum OrvoFilterKind;
  if constexpr (K == lp12) {
    return low;
  } else if constexpr (K == hp12) {
    return in - k * band - low;
  } else if constexpr (K == bp) {
    return k * band;
  } else if constexpr (K == notch) {
    return in - k * band;
  } else {
    static_assert(K == peak);
    return 2.0f * low - in + k * band;
  }
}

inline F32x4 drive_input4(F32x4 x, float drive) {
  const float a = 1.0f + 7.0f * drive;
  const F32x4 lo = F32x4{} - 3.0f, hi = F32x4{} + 3.0f;
  F32x4 u = a * x;
  u = u < lo ? lo : u;
  u = hi < u ? hi : u;
  return u * (u * u + 27.0f) / (9.0f * u * u + 27.0f) / std::sqrt(a);
}

inline constexpr bool is_svf(OrvoFilterKind k) {
  using enum OrvoFilterKind;
  return k == lp12 || k == lp24 || k == hp12 || k == hp24 || k == bp || k == notch || k == peak;
}

template <OrvoFilterKind K, bool kDriven>
void run_svf_block(const BlockPlan& b, Channel (&c)[2]) {
  using enum OrvoFilterKind;
  constexpr bool kTwo = K == lp24 || K == hp24;
  constexpr std::size_t kChunk = 64;
  F32x4 st[4];
  for (std::size_t j = 0; j < 4; ++j) st[j] = F32x4{c[0].sections[j], c[1].sections[j], 0.0f, 0.0f};
  float* const x0 = c[0].x;
  float* const x1 = c[1].x;
  for (std::size_t base = 0; base < b.n; base += kChunk) {
    const auto m = static_cast<std::int32_t>(std::min(kChunk, b.n - base));
    const auto first = static_cast<std::int32_t>(base);
    // Section coefficients, doubled (see svf4).
    float kk[kChunk], mix[kChunk], drive[kChunk], a1[kChunk], a2[kChunk], a3[kChunk];
    [[maybe_unused]] float c1[kChunk], c2[kChunk], c3[kChunk];
    for (std::int32_t i = 0; i < m; ++i) {
      const float t = static_cast<float>(first + i + 1);
      const float g = b.start.g + t * b.step.g;
      kk[i] = b.start.k + t * b.step.k;
      mix[i] = b.start.mix + t * b.step.mix;
      drive[i] = b.start.drive + t * b.step.drive;
      const float a = 1.0f / (1.0f + g * (g + kk[i]));
      a1[i] = 2.0f * a;
      a2[i] = 2.0f * (g * a);
      a3[i] = 2.0f * (g * (g * a));
      if constexpr (kTwo) {
        const float c = 1.0f / (1.0f + g * (g + kSqrt2));
        c1[i] = 2.0f * c;
        c2[i] = 2.0f * (g * c);
        c3[i] = 2.0f * (g * (g * c));
      }
    }
    for (std::int32_t i = 0; i < m; ++i) {
      const std::size_t at = base + static_cast<std::size_t>(i);
      const F32x4 dry{x0[at], x1[at], 0.0f, 0.0f};
      F32x4 in = dry;
      if constexpr (kDriven) in = drive_input4(dry, drive[i]);
      const float k = kk[i];
      const Svf4 o = svf4(in, a1[i], a2[i], a3[i], st[0], st[1]);
      F32x4 wet;
      if constexpr (!kTwo) {
        wet = one_section_wet<K>(in, o.low, o.band, k);
      } else if constexpr (K == lp24) {
        wet = svf4(o.low, c1[i], c2[i], c3[i], st[2], st[3]).low;
      } else {
        static_assert(K == hp24);
        const F32x4 first_high = in - k * o.band - o.low;
        const Svf4 o2 = svf4(first_high, c1[i], c2[i], c3[i], st[2], st[3]);
        wet = first_high - kSqrt2 * o2.band - o2.low;
      }
      const F32x4 out = dry + mix[i] * (wet - dry);
      x0[at] = out[0];
      x1[at] = out[1];
    }
  }
  for (std::size_t j = 0; j < 4; ++j) {
    c[0].sections[j] = st[j][0];
    c[1].sections[j] = st[j][1];
  }
}

// Up to eight filters of one state-variable type side by side: lane 2f + c of the group is
// channel c of filter f, with that filter's glides, so a lane does what run_svf_block does for
// its channel, step for step, while the sixteen recursions overlap. The lanes are two vectors of
// eight; lanes past the filters run on zeros and are dropped.
constexpr std::size_t kGroupFilters = kOrvoFilterGroup;
constexpr std::size_t kLanes = 8;
constexpr std::size_t kHalves = 2 * kGroupFilters / kLanes;
using F32x8 = Lanes8;
using I32x8 = std::int32_t __attribute__((vector_size(kLanes * sizeof(float))));

using Svf8 = SvfLanes<F32x8>;
[[gnu::always_inline]] inline Svf8 svf8(F32x8 in, F32x8 d1, F32x8 d2, F32x8 d3, F32x8& s0, F32x8& s1) {
  return svf_doubled(in, d1, d2, d3, s0, s1);
}

// The group as gathered filter by filter, and the same spread over its lanes for the run.
struct SvfGroup {
  // Filter f's block and its section memories (channel c's first four in mem[f][c]), read and
  // written in place; slots past the filters point at zeros.
  const BlockPlan* plan[kGroupFilters];
  float (*mem[kGroupFilters])[6];
  // Lane by lane.
  F32x8 g0[kHalves], gs[kHalves], k0[kHalves], ks[kHalves], mix0[kHalves], mixs[kHalves], drive0[kHalves],
      drives[kHalves];
  I32x8 driven[kHalves];  // -1 in the lanes of a driven filter
  F32x8 st[4][kHalves];
  F32x8 x[kOrvoFilterMaxGroupBlock][kHalves];
  float* io[kHalves * kLanes];  // each lane's samples, read before the run and written after it
  std::size_t n;
};

// A 4 x 4 transpose in each half of the four vectors: v[j] takes element j of each of the four
// (in each half). With rows i and i + 4 of an 8 x 4 table in the halves of v[i], v comes out
// as the table's four columns, and the same step takes the columns back to the rows.
[[gnu::always_inline]] inline void transpose_halves(F32x8 (&v)[4]) {
  const F32x8 t0 = __builtin_shufflevector(v[0], v[1], 0, 8, 1, 9, 4, 12, 5, 13);
  const F32x8 t1 = __builtin_shufflevector(v[0], v[1], 2, 10, 3, 11, 6, 14, 7, 15);
  const F32x8 t2 = __builtin_shufflevector(v[2], v[3], 0, 8, 1, 9, 4, 12, 5, 13);
  const F32x8 t3 = __builtin_shufflevector(v[2], v[3], 2, 10, 3, 11, 6, 14, 7, 15);
  v[0] = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
  v[1] = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
  v[2] = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
  v[3] = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

// Four values of a and four of b side by side.
[[gnu::always_inline]] inline F32x8 join(const void* a, const void* b) {
  F32x4 lo, hi;
  load_lanes(lo, a);
  load_lanes(hi, b);
  return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}

// Spreads the gathered filters over the lanes: lane 2f + c is channel c of filter f. The lanes'
// drive flags are read only when some filter is driven.
[[gnu::always_inline]] inline void spread(SvfGroup& q, bool driven) {
  for (std::size_t h = 0; h < kHalves; ++h) {
    const std::size_t f = 4 * h;
    const BlockPlan* const* p = q.plan + f;
    // Rows f, f, f + 1, f + 1, ...: each filter's values in both its lanes.
    for (auto [glide, out] : {std::pair{&BlockPlan::start, std::array{q.g0, q.k0, q.drive0, q.mix0}},
                              std::pair{&BlockPlan::step, std::array{q.gs, q.ks, q.drives, q.mixs}}}) {
      const F32x8 a = join(&(p[0]->*glide), &(p[2]->*glide)), c = join(&(p[1]->*glide), &(p[3]->*glide));
      F32x8 v[4] = {a, a, c, c};
      transpose_halves(v);
      for (std::size_t j = 0; j < 4; ++j) out[j][h] = v[j];
    }
    F32x8 v[4] = {join(q.mem[f][0], q.mem[f + 2][0]), join(q.mem[f][1], q.mem[f + 2][1]),
                  join(q.mem[f + 1][0], q.mem[f + 3][0]), join(q.mem[f + 1][1], q.mem[f + 3][1])};
    transpose_halves(v);
    for (std::size_t j = 0; j < 4; ++j) q.st[j][h] = v[j];
    if (driven)
      for (std::size_t l = 0; l < kLanes; ++l) q.driven[h][l] = p[l / 2]->driven ? -1 : 0;
  }
}

// The lanes' memories back to their filters.
[[gnu::always_inline]] inline void gather_memories(SvfGroup& q) {
  for (std::size_t h = 0; h < kHalves; ++h) {
    const std::size_t f = 4 * h;
    F32x8 v[4] = {q.st[0][h], q.st[1][h], q.st[2][h], q.st[3][h]};
    transpose_halves(v);
    float* const rows[8] = {q.mem[f][0], q.mem[f][1], q.mem[f + 1][0], q.mem[f + 1][1],
                            q.mem[f + 2][0], q.mem[f + 2][1], q.mem[f + 3][0], q.mem[f + 3][1]};
    for (std::size_t i = 0; i < 4; ++i) {
      const F32x4 lo = __builtin_shufflevector(v[i], v[i], 0, 1, 2, 3);
      const F32x4 hi = __builtin_shufflevector(v[i], v[i], 4, 5, 6, 7);
      store_lanes(rows[i], lo);
      store_lanes(rows[i + 4], hi);
    }
  }
}

// A sample's section coefficients, doubled (see svf4), from its g and k.
struct SvfCoefficients {
  F32x8 k, a1, a2, a3, c1, c2, c3;
};
template <bool kTwo>
[[gnu::always_inline]] inline SvfCoefficients svf_coefficients(F32x8 g, F32x8 k) {
  SvfCoefficients c;
  c.k = k;
  const F32x8 a = 1.0f / (1.0f + g * (g + k));
  c.a1 = 2.0f * a;
  c.a2 = 2.0f * (g * a);
  c.a3 = 2.0f * (g * (g * a));
  if constexpr (kTwo) {
    const F32x8 b = 1.0f / (1.0f + g * (g + kSqrt2));
    c.c1 = 2.0f * b;
    c.c2 = 2.0f * (g * b);
    c.c3 = 2.0f * (g * (g * b));
  }
  return c;
}

// What moves across a block in some lane of the group: nothing, the mix and drive levels only, or
// the coefficients' g or k too. What moves in no lane has a step of 0 in all of them, and x0 + t x 0
// is x0 (no start is -0: g and k are positive, the levels clamped to [0, 1], and lanes without a
// filter hold +0), so the first sample's values serve the whole block.
enum class SvfMoves { none, levels, all };

template <OrvoFilterKind K, bool kDriven, SvfMoves M>
[[gnu::always_inline]] inline void run_svf_group(SvfGroup& q) {
  using enum OrvoFilterKind;
  constexpr bool kTwo = K == lp24 || K == hp24;
  const auto m = static_cast<std::int32_t>(q.n);
  F32x8 st[4][kHalves];
  for (std::size_t j = 0; j < 4; ++j)
    for (std::size_t h = 0; h < kHalves; ++h) st[j][h] = q.st[j][h];
  constexpr bool kGlides = M == SvfMoves::all, kRamps = M != SvfMoves::none;
  SvfCoefficients held[kHalves];
  if constexpr (!kGlides)
    for (std::size_t h = 0; h < kHalves; ++h) held[h] = svf_coefficients<kTwo>(q.g0[h], q.k0[h]);
  for (std::int32_t i = 0; i < m; ++i) {
    const float t = static_cast<float>(i + 1);
    for (std::size_t h = 0; h < kHalves; ++h) {
      SvfCoefficients co;
      if constexpr (kGlides)
        co = svf_coefficients<kTwo>(q.g0[h] + t * q.gs[h], q.k0[h] + t * q.ks[h]);
      else
        co = held[h];
      const F32x8 k = co.k, a1 = co.a1, a2 = co.a2, a3 = co.a3;
      const F32x8 mix = kRamps ? q.mix0[h] + t * q.mixs[h] : q.mix0[h];
      const F32x8 dry = q.x[i][h];
      F32x8 in = dry;
      if constexpr (kDriven) {
        const F32x8 drive = kRamps ? q.drive0[h] + t * q.drives[h] : q.drive0[h];
        const F32x8 lo = F32x8{} - 3.0f, hi = F32x8{} + 3.0f;
        const F32x8 da = 1.0f + 7.0f * drive;
        F32x8 u = da * dry;
        u = u < lo ? lo : u;
        u = hi < u ? hi : u;
        F32x8 root;
        for (std::size_t j = 0; j < kLanes; ++j) root[j] = std::sqrt(da[j]);
        const F32x8 shaped = u * (u * u + 27.0f) / (9.0f * u * u + 27.0f) / root;
        in = q.driven[h] ? shaped : dry;
      }
      const Svf8 o = svf8(in, a1, a2, a3, st[0][h], st[1][h]);
      F32x8 wet;
      if constexpr (!kTwo) {
        wet = one_section_wet<K>(in, o.low, o.band, k);
      } else {
        const F32x8 c1 = co.c1, c2 = co.c2, c3 = co.c3;
        if constexpr (K == lp24) {
          wet = svf8(o.low, c1, c2, c3, st[2][h], st[3][h]).low;
        } else {
          const F32x8 first_high = in - k * o.band - o.low;
          const Svf8 o2 = svf8(first_high, c1, c2, c3, st[2][h], st[3][h]);
          wet = first_high - kSqrt2 * o2.band - o2.low;
        }
      }
      q.x[i][h] = dry + mix * (wet - dry);
    }
  }
  for (std::size_t j = 0; j < 4; ++j)
    for (std::size_t h = 0; h < kHalves; ++h) q.st[j][h] = st[j][h];
}

template <bool kDriven, SvfMoves M>
[[gnu::always_inline]] inline void run_svf_group_kind(OrvoFilterKind kind, SvfGroup& q) {
  using enum OrvoFilterKind;
  switch (kind) {
    case lp12: return run_svf_group<lp12, kDriven, M>(q);
    case lp24: return run_svf_group<lp24, kDriven, M>(q);
    case hp12: return run_svf_group<hp12, kDriven, M>(q);
    case hp24: return run_svf_group<hp24, kDriven, M>(q);
    case bp: return run_svf_group<bp, kDriven, M>(q);
    case notch: return run_svf_group<notch, kDriven, M>(q);
    default: return run_svf_group<peak, kDriven, M>(q);
  }
}

template <SvfMoves M>
[[gnu::always_inline]] inline void run_svf_group_moving(OrvoFilterKind kind, bool driven, SvfGroup& q) {
  if (driven)
    run_svf_group_kind<true, M>(kind, q);
  else
    run_svf_group_kind<false, M>(kind, q);
}

// Moves the lanes' samples between their buffers and the group, eight samples of eight lanes
// at a time; kIn reads them in, otherwise they are written back.
template <bool kIn>
[[gnu::always_inline]] inline void move_lanes(SvfGroup& q) {
  for (std::size_t h = 0; h < kHalves; ++h) {
    float* const* io = q.io + h * kLanes;
    std::size_t i = 0;
    for (; i + kLanes <= q.n; i += kLanes) {
      // Unrolled, so the rows stay in registers through the transpose.
      F32x8 r[kLanes];
#pragma GCC unroll 8
      for (std::size_t j = 0; j < kLanes; ++j) {
        if constexpr (kIn)
          load_lanes(r[j], io[j] + i);
        else
          r[j] = q.x[i + j][h];
      }
      transpose8(r);
#pragma GCC unroll 8
      for (std::size_t j = 0; j < kLanes; ++j) {
        if constexpr (kIn)
          q.x[i + j][h] = r[j];
        else
          store_lanes(io[j] + i, r[j]);
      }
    }
    for (; i < q.n; ++i)
      for (std::size_t j = 0; j < kLanes; ++j) {
        if constexpr (kIn)
          q.x[i][h][j] = io[j][i];
        else
          io[j][i] = q.x[i][h][j];
      }
  }
}

// Whether any lane of v is set.
[[gnu::always_inline]] inline bool any_lane(I32x8 v) {
  std::uint64_t w[4];
  std::memcpy(w, &v, sizeof v);
  return (w[0] | w[1] | w[2] | w[3]) != 0;
}

HM_VECTOR_CLONES void run_svf_group_any(OrvoFilterKind kind, bool driven, SvfGroup& q) {
  spread(q, driven);
  move_lanes<true>(q);
  // What moves, from the lanes' steps (NaN counts as moving).
  I32x8 glides{}, ramps{};
  for (std::size_t h = 0; h < kHalves; ++h) {
    glides |= (q.gs[h] != 0.0f) | (q.ks[h] != 0.0f);
    ramps |= (q.mixs[h] != 0.0f) | (q.drives[h] != 0.0f);
  }
  const SvfMoves moves = any_lane(glides) ? SvfMoves::all : any_lane(ramps) ? SvfMoves::levels : SvfMoves::none;
  switch (moves) {
    case SvfMoves::none: run_svf_group_moving<SvfMoves::none>(kind, driven, q); break;
    case SvfMoves::levels: run_svf_group_moving<SvfMoves::levels>(kind, driven, q); break;
    default: run_svf_group_moving<SvfMoves::all>(kind, driven, q);
  }
  move_lanes<false>(q);
  gather_memories(q);
}

using Runner = void (*)(const BlockPlan&, Channel (&)[2]);
template <OrvoFilterKind K, bool kDriven>
constexpr Runner runner() {
  if constexpr (is_svf(K))
    return &run_svf_block<K, kDriven>;
  else
    return &run_block<K, kDriven>;
}
template <bool kDriven, std::size_t... I>
constexpr std::array<Runner, sizeof...(I)> runners(std::index_sequence<I...>) {
  return {runner<static_cast<OrvoFilterKind>(I), kDriven>()...};
}

}  // namespace

void OrvoFilter::prepare(float sample_rate) {
  rate_ = sample_rate;
  const auto need = static_cast<std::size_t>(std::floor(sample_rate / 25.0f)) + 8;
  comb_len_ = std::bit_ceil(need);
  comb_.assign(2 * comb_len_, 0.0f);
  tan_fc_ = -1.0f;  // the tangent depends on the rate
  reset();
}

void OrvoFilter::reset() {
  std::fill(comb_.begin(), comb_.end(), 0.0f);
  comb_write_ = 0;
  for (auto& ch : sections_) std::fill(std::begin(ch), std::end(ch), 0.0f);
  for (auto& ch : ladder_) std::fill(std::begin(ch), std::end(ch), 0.0f);
  damp_[0] = damp_[1] = 0.0f;
  primed_ = false;
}

void OrvoFilter::process(const OrvoFilterSettings& s, std::span<float> left,
                         std::span<float> right) {
  // A right channel longer than the left would run past the glide's end; both channels
  // cover the samples they share.
  const std::size_t n = std::min(left.size(), right.size());
  if (n == 0) return;
  run_block(begin_block(s, n), left.data(), right.data());
}

namespace {

// The same bits in every field, so a kept result of the one serves the other exactly. The fields
// lie back to back from kind to mix, so their bytes are compared in one go.
bool same_bits(const OrvoFilterSettings& a, const OrvoFilterSettings& b) {
  constexpr std::size_t kFields = offsetof(OrvoFilterSettings, mix) + sizeof(float);
  static_assert(kFields == sizeof(std::uint64_t) + 5 * sizeof(float));
  return std::memcmp(&a, &b, kFields) == 0;
}

}  // namespace

const OrvoFilterBlock& OrvoFilter::begin_block(const OrvoFilterSettings& s, std::size_t n) {
  // The last block's settings again: its targets, where its glides ended, hold for this one.
  if (primed_ && same_bits(s, held_for_)) {
    held_.n = n;
    return held_;
  }
  return plan_block(s, n);
}

const OrvoFilterBlock& OrvoFilter::plan_block(const OrvoFilterSettings& s, std::size_t n) {
  // Type numbers past the list act as its last type, as every other option list of the synth does.
  const auto kind = static_cast<OrvoFilterKind>(std::min(s.kind, kOrvoFilterKinds - 1));

  // Block set-up: every transcendental function of the block is here.
  const float fc = nan_min(nan_max(s.cutoff, 16.0f), 0.46f * rate_);
  const float r = clamp01(s.resonance);
  // The laws group the types: all state-variable types share one, so the key is the group.
  const std::uint64_t law = kind >= OrvoFilterKind::ladder ? static_cast<std::uint64_t>(kind) : 0;
  if (law != law_kind_ || r != law_r_) {
    switch (kind) {
      case OrvoFilterKind::ladder: law_k_ = 3.9f * r; break;
      case OrvoFilterKind::comb: law_k_ = 0.985f * r; break;
      case OrvoFilterKind::formant: law_k_ = 1.0f / (16.0f * r + 4.0f); break;
      default: law_k_ = 1.0f / (0.707f * std::pow(40.0f, r)); break;
    }
    law_kind_ = law;
    law_r_ = r;
  }
  if (fc != tan_fc_) {
    tan_g_ = std::tan(kPi * fc / rate_);
    tan_fc_ = fc;
  }
  const Glide target{tan_g_, law_k_, clamp01(s.drive), clamp01(s.mix)};
  const float morph = clamp01(s.morph);
  Glide start = target;
  float start_cutoff = fc;
  if (primed_) {
    start = prev_;
    start_cutoff = prev_cutoff_;
  }
  primed_ = true;
  prev_ = target;
  prev_cutoff_ = fc;

  // Divided, not multiplied by 1/n: the two round apart for a short last block.
  const float nf = static_cast<float>(n);
  const Glide step{(target.g - start.g) / nf, (target.k - start.k) / nf, (target.drive - start.drive) / nf,
                   (target.mix - start.mix) / nf};

  float formant_g[3] = {};
  if (kind == OrvoFilterKind::formant) {
    const float p = 4.0f * morph;
    const std::size_t j = std::min<std::size_t>(static_cast<std::size_t>(p), 3);
    const float f = p - static_cast<float>(j);
    for (std::size_t m = 0; m < 3; ++m) {
      const float hz = (kVowels[j][m] + f * (kVowels[j + 1][m] - kVowels[j][m])) * fc / 1000.0f;
      formant_g[m] = std::tan(kPi * nan_min(nan_max(hz, 30.0f), 0.45f * rate_) / rate_);
    }
  }
  BlockPlan& plan = plan_;
  plan.start = start;
  plan.step = step;
  std::copy(std::begin(formant_g), std::end(formant_g), std::begin(plan.formant_g));
  // The comb's delay glide; the other types leave it unread.
  plan.d0 = plan.d_step = 0.0f;
  float d1 = 0.0f;
  if (kind == OrvoFilterKind::comb) {
    const float comb_max = static_cast<float>(comb_len_) - 2.0f;
    plan.d0 = nan_min(comb_max, nan_max(2.0f, rate_ / start_cutoff));
    d1 = nan_min(comb_max, nan_max(2.0f, rate_ / fc));
    plan.d_step = (d1 - plan.d0) / nf;
  }
  plan.damping = 0.9f * morph;
  plan.n = n;
  plan.comb_len = comb_len_;
  plan.kind = static_cast<std::uint64_t>(kind);
  plan.driven = start.drive > 0.0f || target.drive > 0.0f;

  // A following block on the same settings glides from this one's targets to themselves: its
  // steps are (x - x) / n, which is x - x (zero, as x is finite) whatever n is.
  held_ = plan;
  held_.start = target;
  held_.step = Glide{target.g - target.g, target.k - target.k, target.drive - target.drive, target.mix - target.mix};
  held_.d0 = d1;
  held_.d_step = d1 - d1;
  held_.driven = target.drive > 0.0f;
  held_for_ = s;
  return plan;
}

void OrvoFilter::run_block(const OrvoFilterBlock& plan, float* left, float* right) {
  static constexpr auto kPlain = runners<false>(std::make_index_sequence<kOrvoFilterKinds>{});
  static constexpr auto kDriven = runners<true>(std::make_index_sequence<kOrvoFilterKinds>{});
  const Runner run = (plan.driven ? kDriven : kPlain)[plan.kind];
  Channel channels[2];
  for (std::size_t ch = 0; ch < 2; ++ch)
    channels[ch] = Channel{ch == 0 ? left : right, sections_[ch], ladder_[ch],
                           comb_.data() + ch * comb_len_, comb_write_, damp_[ch]};
  run(plan, channels);
  for (std::size_t ch = 0; ch < 2; ++ch) damp_[ch] = channels[ch].z;
  comb_write_ = channels[1].w;
}

void OrvoFilter::process_group(std::span<OrvoFilter* const> filters, std::span<const OrvoFilterSettings> settings,
                               std::span<float* const> left, std::span<float* const> right, std::size_t n) {
  n = std::min(n, kOrvoFilterMaxGroupBlock);
  if (n == 0) return;
  SvfGroup q;
  std::size_t count = 0;
  auto kind = OrvoFilterKind::lp12;
  bool driven = false;
  // Runs the gathered filters side by side, their memories and samples in place.
  const auto flush = [&] {
    if (count == 0) return;
    q.n = n;
    // Slots without a filter run on zeros and write into scratch.
    static constexpr BlockPlan kNone{};
    float spare[kOrvoFilterMaxGroupBlock], spare_mem[2][6] = {};
    if (count < kGroupFilters) std::fill(spare, spare + n, 0.0f);
    for (std::size_t f = count; f < kGroupFilters; ++f) {
      q.plan[f] = &kNone;
      q.mem[f] = spare_mem;
      q.io[2 * f] = q.io[2 * f + 1] = spare;
    }
    run_svf_group_any(kind, driven, q);
    count = 0;
    driven = false;
  };
  for (std::size_t i = 0; i < filters.size(); ++i) {
    OrvoFilter& filter = *filters[i];
    const OrvoFilterBlock& b = filter.begin_block(settings[i], n);
    const auto k = static_cast<OrvoFilterKind>(b.kind);
    if (!is_svf(k)) {
      filter.run_block(b, left[i], right[i]);
      continue;
    }
    if (count > 0 && (k != kind || count == kGroupFilters)) flush();
    kind = k;
    driven = driven || b.driven;
    q.plan[count] = &b;
    q.mem[count] = filter.sections_;
    q.io[2 * count] = left[i];
    q.io[2 * count + 1] = right[i];
    ++count;
  }
  flush();
}

}  // namespace hm
