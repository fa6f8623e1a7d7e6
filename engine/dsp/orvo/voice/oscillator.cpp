#include "engine/dsp/orvo/voice/oscillator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

#if HM_HAS_VECTOR_CLONES
#include <immintrin.h>
#endif

namespace hm {
namespace {

// Fixed offsets that make the unison spacing irregular, so the copies never beat in step.
constexpr float kDetuneSpread[kOrvoMaxUnison] = {0.0f,   0.031f,  -0.024f, 0.047f, -0.038f, 0.019f,
                                                 -0.051f, 0.027f, -0.013f, 0.042f, -0.029f, 0.011f,
                                                 -0.044f, 0.035f, -0.017f, 0.023f};

constexpr float kPhaseScale = 0x1p-32f;

// The constants of a warp for one block.
struct Warp {
  float a = 0.0f;
  float sync_mult = 1.0f, sync_depth = 0.0f;
  float exponent = 1.0f;
  float pwm_div = 1.0f;
  float dist_c = 0.5f;
  float quant = 2.0f;
  float fm_depth = 0.0f;
  const float* mod = nullptr;
};

Warp warp_constants(std::uint64_t mode, float a, const float* mod) {
  Warp w;
  w.a = a;
  w.mod = mod;
  switch (static_cast<OrvoWarp>(mode)) {
    case OrvoWarp::sync:
      w.sync_mult = 7.0f * a + 1.0f;
      w.sync_depth = std::min(8.0f * a, 1.0f);
      break;
    case OrvoWarp::bend_plus:
    case OrvoWarp::bend_minus:
      w.exponent = std::exp2(2.5f * a);
      break;
    case OrvoWarp::pwm:
      w.pwm_div = 1.0f / (1.0f - 0.92f * a);
      break;
    case OrvoWarp::phase_dist:
      w.dist_c = 0.5f - 0.48f * a;
      break;
    case OrvoWarp::quantize:
      w.quant = std::max(std::round(std::exp2(8.0f - 7.0f * a)), 2.0f);
      break;
    case OrvoWarp::fm:
      w.fm_depth = 4.0f * a * a;
      break;
    default:
      break;
  }
  return w;
}

// How far a warp raises the highest harmonic, for the choice of level only.
float warp_bandwidth(std::uint64_t mode, float a, float f, float mod_freq) {
  switch (static_cast<OrvoWarp>(mode)) {
    case OrvoWarp::sync: return 7.0f * a + 1.0f;
    case OrvoWarp::bend_plus:
    case OrvoWarp::bend_minus: return std::exp2(2.5f * a);
    case OrvoWarp::pwm: return 1.0f / (1.0f - 0.92f * a);
    case OrvoWarp::mirror: return 1.0f + a;
    case OrvoWarp::fm:
      return std::min(mod_freq / std::max(f, 1.0f), 8.0f) * 4.0f * a * a * 2.0f * std::numbers::pi_v<float> + 1.0f;
    case OrvoWarp::phase_dist: return 0.5f / (0.5f - 0.48f * a);
    default: return 1.0f;
  }
}

// A read at a position 0..1 of the frame.
inline float read_at(const float* frame, float pos) {
  const float r = std::clamp(pos * 2048.0f, 0.0f, 2047.999f);
  const auto i = static_cast<std::size_t>(r);
  return frame[i] + (frame[i + 1] - frame[i]) * (r - static_cast<float>(i));
}

// The warped read position of cycle fraction x at sample k; `weight` scales the sample.
template <OrvoWarp W>
inline float warp_position(float x, const Warp& w, std::size_t k, float& weight) {
  if constexpr (W == OrvoWarp::sync) {
    const float edge = std::min({24.0f * x, 1.0f, 24.0f * (1.0f - x)});
    weight = 1.0f - (1.0f - edge) * w.sync_depth;
    const float y = x * w.sync_mult;
    return y - std::floor(y);
  } else if constexpr (W == OrvoWarp::bend_plus) {
    return std::pow(x, w.exponent);
  } else if constexpr (W == OrvoWarp::bend_minus) {
    return 1.0f - std::pow(1.0f - x, w.exponent);
  } else if constexpr (W == OrvoWarp::pwm) {
    return std::min(x * w.pwm_div, 1.0f);
  } else if constexpr (W == OrvoWarp::mirror) {
    return x < 0.5f ? (1.0f + w.a) * x : (1.0f - 3.0f * w.a) * x + 2.0f * w.a;
  } else if constexpr (W == OrvoWarp::fm) {
    float y = std::fmod(w.mod[k] * w.fm_depth + x, 1.0f);
    if (y < 0.0f) y += 1.0f;
    return y;
  } else if constexpr (W == OrvoWarp::phase_dist) {
    return x < w.dist_c ? 0.5f * x / w.dist_c : 0.5f + 0.5f * (x - w.dist_c) / (1.0f - w.dist_c);
  } else {
    static_assert(W == OrvoWarp::quantize);
    return std::floor(x * w.quant) / w.quant;
  }
}

// One block of frame-space context a copy reads from.
struct Frames {
  const float* a;
  const float* b;
  float u;             // warped reads: the fixed morph fraction
  const float* morph;  // plain reads: per-sample fraction, or null for frame A alone
};

struct Copy {
  std::uint32_t phase, start;
  std::int64_t step;
  float gl, gr;
};

// The copies of a plain stack side by side, read where the oscillator keeps them: each copy's
// phase (advanced in place over the block), the increment it starts the block on, its
// per-sample ramp step and its left and right gains.
struct Stack {
  std::uint32_t* phase;
  const std::uint32_t* start;
  const std::int64_t* step;
  const float* gl;
  const float* gr;
  Stack from(std::size_t j) const { return {phase + j, start + j, step + j, gl + j, gr + j}; }
};

// Where a stack may add its sums itself: one bus's two lanes and the output gains, which hold
// for the block. Each sum is scaled and added as orvo_route_add does it.
struct BusOut {
  float* l;
  float* r;
  float gl, gr;
};

inline std::uint32_t advance(const Copy& c, std::size_t k) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(c.start) + static_cast<std::int64_t>(k + 1) * c.step);
}

// k(k + 1) / 2 for k = 0..64: the phase before sample k is the start phase plus k starts and
// k(k + 1) / 2 steps, modulo 2^32, so the phase of any sample can be had without walking to it.
constexpr auto kTriangular = [] {
  std::array<std::uint32_t, kOrvoMaxBlock + 1> t{};
  for (std::uint32_t k = 0; k <= kOrvoMaxBlock; ++k) t[k] = k * (k + 1) / 2;
  return t;
}();

// Four neighbouring samples of one copy at a time. The phases of the four lanes move by
// 4 starts + (4k + 10) steps from one group to the next, a distance that itself grows by 16
// steps, so the whole walk is additions on wrapping 32-bit lanes.
using U32x4 = std::uint32_t __attribute__((vector_size(16)));
using I32x4 = std::int32_t __attribute__((vector_size(16)));
using F32x4 = float __attribute__((vector_size(16)));

inline F32x4 load4(const float* p) {
  F32x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, F32x4 v) { std::memcpy(p, &v, sizeof v); }

// orvo_read on four phases at once. The indices are widened first so that each neighbour is
// an address offset rather than a wrapping 32-bit sum of its own.
// Each lane's two neighbours are one 64-bit load; two shuffles sort them into the lower and
// the upper samples of the four lanes.
inline F32x4 read4(const float* frame, U32x4 idx, F32x4 t) {
  using Pairs = double __attribute__((vector_size(16)));
  double p[4];
  for (int k = 0; k < 4; ++k) std::memcpy(&p[k], frame + idx[k], sizeof(double));
  const F32x4 a = reinterpret_cast<F32x4>(Pairs{p[0], p[1]});
  const F32x4 b = reinterpret_cast<F32x4>(Pairs{p[2], p[3]});
  const F32x4 s0 = __builtin_shufflevector(a, b, 0, 2, 4, 6);
  const F32x4 s1 = __builtin_shufflevector(a, b, 1, 3, 5, 7);
  return s0 + (s1 - s0) * t;
}

// kCopies copies (one or two) in one pass over the block, so the stack's running sums are
// loaded and stored once per pair; within a sample the copies still add in copy order. kFresh
// starts the sums from zero instead of reading them, which spares clearing the scratch first.
// Each copy's phase after the block goes back into the stack.
template <bool kMorph, std::size_t kCopies, bool kFresh>
void plain_copies(const Frames& f, const Stack& c, std::size_t n, float* __restrict l, float* __restrict r) {
  const auto count = static_cast<std::uint32_t>(n);
  std::uint32_t step[kCopies];
  for (std::size_t j = 0; j < kCopies; ++j) step[j] = static_cast<std::uint32_t>(c.step[j]);
  std::uint32_t k = 0;
  if (count >= 4) {
    const U32x4 lane{0, 1, 2, 3};
    U32x4 ph[kCopies], delta[kCopies], growth[kCopies];
    for (std::size_t j = 0; j < kCopies; ++j) {
      ph[j] = c.phase[j] + lane * c.start[j] + U32x4{0, 1, 3, 6} * step[j];
      delta[j] = 4 * c.start[j] + (lane * 4 + 10) * step[j];
      growth[j] = U32x4{} + 16 * step[j];
    }
    for (; k + 4 <= count; k += 4) {
      F32x4 lv = kFresh ? F32x4{} : load4(l + k);
      F32x4 rv = kFresh ? F32x4{} : load4(r + k);
      for (std::size_t j = 0; j < kCopies; ++j) {
        const U32x4 idx = ph[j] >> 21;
        const F32x4 t =
            __builtin_convertvector(__builtin_convertvector(ph[j] & 0x1FFFFFu, I32x4), F32x4) * 0x1p-21f;
        F32x4 v = read4(f.a, idx, t);
        if constexpr (kMorph) v += (read4(f.b, idx, t) - v) * load4(f.morph + k);
        lv += c.gl[j] * v;
        rv += c.gr[j] * v;
        ph[j] += delta[j];
        delta[j] += growth[j];
      }
      store4(l + k, lv);
      store4(r + k, rv);
    }
  }
  for (; k < count; ++k) {
    float lk = kFresh ? 0.0f : l[k];
    float rk = kFresh ? 0.0f : r[k];
    for (std::size_t j = 0; j < kCopies; ++j) {
      const std::uint32_t ph = c.phase[j] + k * c.start[j] + kTriangular[k] * step[j];
      float v = orvo_read(f.a, ph);
      if constexpr (kMorph) v += (orvo_read(f.b, ph) - v) * f.morph[k];
      lk += c.gl[j] * v;
      rk += c.gr[j] * v;
    }
    l[k] = lk;
    r[k] = rk;
  }
  for (std::size_t j = 0; j < kCopies; ++j)
    c.phase[j] = c.phase[j] + count * c.start[j] + kTriangular[count] * step[j];
}

#if HM_HAS_VECTOR_CLONES
// Whether the processor runs AVX2, asked once when the library loads.
const bool kCpuHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

// read4 on eight phases whose sample indices are already in general registers: the neighbour
// pairs are 64-bit loads, and one shuffle per half sorts lower from upper samples.
[[gnu::target("avx2")]] inline __m256 read8(const float* frame, const std::uint32_t* ix, __m256 t) {
  // The pairs sit at any float boundary: loaded as two-float halves of a register, the upper
  // one straight into place (one instruction less than a load and an insertion).
  const auto pair = [frame](std::uint32_t i, std::uint32_t j) {
    const __m128 lo = _mm_castsi128_ps(_mm_loadu_si64(frame + i));
    return _mm_loadh_pi(lo, reinterpret_cast<const __m64*>(frame + j));
  };
  const __m256 lo = _mm256_insertf128_ps(_mm256_castps128_ps256(pair(ix[0], ix[1])), pair(ix[4], ix[5]), 1);
  const __m256 hi = _mm256_insertf128_ps(_mm256_castps128_ps256(pair(ix[2], ix[3])), pair(ix[6], ix[7]), 1);
  const __m256 s0 = _mm256_shuffle_ps(lo, hi, 0x88);
  const __m256 s1 = _mm256_shuffle_ps(lo, hi, 0xDD);
  return _mm256_add_ps(s0, _mm256_mul_ps(_mm256_sub_ps(s1, s0), t));
}

// plain_copies eight samples at a time with AVX2: the same
// phases (the lanes move by 8 starts + (8k + 36) steps, a distance growing by 64 steps), the same
// reads and the same sums in the same order, so the output is the plain build's to the bit.
// The fractions come from the phase vectors; the sample indices from the same phases walked one
// sample at a time in general registers, which keeps the vector units free of lane extractions.
template <bool kMorph, std::size_t kCopies, bool kFresh>
[[gnu::target("avx2")]] void plain_copies_avx2(const Frames& f, const Stack& c, std::size_t n, float* __restrict l,
                                               float* __restrict r) {
  const auto count = static_cast<std::uint32_t>(n);
  std::uint32_t step[kCopies];
  for (std::size_t j = 0; j < kCopies; ++j) step[j] = static_cast<std::uint32_t>(c.step[j]);
  std::uint32_t k = 0;
  if (count >= 8) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i tri = _mm256_setr_epi32(0, 1, 3, 6, 10, 15, 21, 28);
    const __m256i reach = _mm256_setr_epi32(36, 44, 52, 60, 68, 76, 84, 92);  // 8 lane + 36
    const __m256i fraction = _mm256_set1_epi32(0x1FFFFF);
    const __m256 scale = _mm256_set1_ps(0x1p-21f);
    __m256i ph[kCopies], delta[kCopies], growth[kCopies];
    __m256 gl[kCopies], gr[kCopies];
    for (std::size_t j = 0; j < kCopies; ++j) {
      const __m256i start = _mm256_set1_epi32(static_cast<int>(c.start[j]));
      const __m256i st = _mm256_set1_epi32(static_cast<int>(step[j]));
      ph[j] = _mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(c.phase[j])),
                                                _mm256_mullo_epi32(lane, start)),
                               _mm256_mullo_epi32(tri, st));
      delta[j] = _mm256_add_epi32(_mm256_slli_epi32(start, 3), _mm256_mullo_epi32(reach, st));
      growth[j] = _mm256_slli_epi32(st, 6);
      gl[j] = _mm256_set1_ps(c.gl[j]);
      gr[j] = _mm256_set1_ps(c.gr[j]);
    }
    // Each copy's phase at the next sample and the increment that takes it one sample further.
    std::uint32_t at[kCopies], inc[kCopies];
    for (std::size_t j = 0; j < kCopies; ++j) {
      at[j] = c.phase[j];
      inc[j] = c.start[j] + step[j];
    }
    for (; k + 8 <= count; k += 8) {
      __m256 lv = kFresh ? _mm256_setzero_ps() : _mm256_loadu_ps(l + k);
      __m256 rv = kFresh ? _mm256_setzero_ps() : _mm256_loadu_ps(r + k);
      for (std::size_t j = 0; j < kCopies; ++j) {
        std::uint32_t idx[8];
        std::uint32_t p = at[j], d = inc[j];
        for (std::uint32_t& i : idx) {
          i = p >> 21;
          p += d;
          d += step[j];
          // Opaque to the vectoriser, which would otherwise walk these in vector lanes again.
          asm("" : "+r"(p), "+r"(d));
        }
        at[j] = p;
        inc[j] = d;
        const __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(ph[j], fraction)), scale);
        __m256 v = read8(f.a, idx, t);
        if constexpr (kMorph)
          v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_sub_ps(read8(f.b, idx, t), v), _mm256_loadu_ps(f.morph + k)));
        lv = _mm256_add_ps(lv, _mm256_mul_ps(gl[j], v));
        rv = _mm256_add_ps(rv, _mm256_mul_ps(gr[j], v));
        ph[j] = _mm256_add_epi32(ph[j], delta[j]);
        delta[j] = _mm256_add_epi32(delta[j], growth[j]);
      }
      _mm256_storeu_ps(l + k, lv);
      _mm256_storeu_ps(r + k, rv);
    }
  }
  for (; k < count; ++k) {
    float lk = kFresh ? 0.0f : l[k];
    float rk = kFresh ? 0.0f : r[k];
    for (std::size_t j = 0; j < kCopies; ++j) {
      const std::uint32_t ph = c.phase[j] + k * c.start[j] + kTriangular[k] * step[j];
      float v = orvo_read(f.a, ph);
      if constexpr (kMorph) v += (orvo_read(f.b, ph) - v) * f.morph[k];
      lk += c.gl[j] * v;
      rk += c.gr[j] * v;
    }
    l[k] = lk;
    r[k] = rk;
  }
  for (std::size_t j = 0; j < kCopies; ++j)
    c.phase[j] = c.phase[j] + count * c.start[j] + kTriangular[count] * step[j];
}

// Eight samples of a held copy from phase p on (its lanes' phases in ph), p moved past them; the
// sample indices are walked just before their reads, so that few of them are live at once.
template <bool kMorph>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 held_half(const Frames& f, std::uint32_t& p,
                                                                    std::uint32_t inc, __m256i ph,
                                                                    [[maybe_unused]] __m256 morph) {
  std::uint32_t idx[8];
  for (std::uint32_t& i : idx) {
    i = p >> 21;
    p += inc;
    asm("" : "+r"(p));  // walked in general registers, not vector lanes
  }
  const __m256 t =
      _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(ph, _mm256_set1_epi32(0x1FFFFF))), _mm256_set1_ps(0x1p-21f));
  __m256 v = read8(f.a, idx, t);
  if constexpr (kMorph) v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_sub_ps(read8(f.b, idx, t), v), morph));
  return v;
}

// A held stack (no copy ramps) in whole groups of 16 samples, the block length at the usual
// rates. The group's running sums stay in registers while every copy in turn adds its 16
// samples, so the sums are stored once per group rather than once per pass of two copies, and
// a copy's setup is a broadcast of its phase and increment. The reads, the fractions and the
// sums in copy order are plain_copies_avx2's, so the output is the same to the bit. With kToBus
// the sums go straight into the bus instead of l and r, scaled by the output gains as the
// routing would scale them.
template <bool kMorph, bool kToBus>
[[gnu::target("avx2")]] void held_groups_avx2(const Frames& f, const Stack& c, std::size_t copies, std::size_t n,
                                              float* __restrict l, float* __restrict r,
                                              [[maybe_unused]] const BusOut& out) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (std::size_t k = 0; k + 16 <= n; k += 16) {
    __m256 l0 = _mm256_setzero_ps(), l1 = _mm256_setzero_ps();
    __m256 r0 = _mm256_setzero_ps(), r1 = _mm256_setzero_ps();
    __m256 m0 = _mm256_setzero_ps(), m1 = m0;
    if constexpr (kMorph) {
      m0 = _mm256_loadu_ps(f.morph + k);
      m1 = _mm256_loadu_ps(f.morph + k + 8);
    }
    for (std::size_t j = 0; j < copies; ++j) {
      const std::uint32_t inc = c.start[j];
      std::uint32_t p = c.phase[j];
      const __m256i step = _mm256_set1_epi32(static_cast<int>(inc));
      const __m256i ph0 = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(p)), _mm256_mullo_epi32(lane, step));
      const __m256i ph1 = _mm256_add_epi32(ph0, _mm256_slli_epi32(step, 3));
      const __m256 v0 = held_half<kMorph>(f, p, inc, ph0, m0);
      const __m256 v1 = held_half<kMorph>(f, p, inc, ph1, m1);
      c.phase[j] = p;
      const __m256 gl = _mm256_set1_ps(c.gl[j]), gr = _mm256_set1_ps(c.gr[j]);
      l0 = _mm256_add_ps(l0, _mm256_mul_ps(gl, v0));
      l1 = _mm256_add_ps(l1, _mm256_mul_ps(gl, v1));
      r0 = _mm256_add_ps(r0, _mm256_mul_ps(gr, v0));
      r1 = _mm256_add_ps(r1, _mm256_mul_ps(gr, v1));
    }
    if constexpr (kToBus) {
      const __m256 gl = _mm256_set1_ps(out.gl), gr = _mm256_set1_ps(out.gr);
      _mm256_storeu_ps(out.l + k, _mm256_add_ps(_mm256_loadu_ps(out.l + k), _mm256_mul_ps(l0, gl)));
      _mm256_storeu_ps(out.l + k + 8, _mm256_add_ps(_mm256_loadu_ps(out.l + k + 8), _mm256_mul_ps(l1, gl)));
      _mm256_storeu_ps(out.r + k, _mm256_add_ps(_mm256_loadu_ps(out.r + k), _mm256_mul_ps(r0, gr)));
      _mm256_storeu_ps(out.r + k + 8, _mm256_add_ps(_mm256_loadu_ps(out.r + k + 8), _mm256_mul_ps(r1, gr)));
    } else {
      _mm256_storeu_ps(l + k, l0);
      _mm256_storeu_ps(l + k + 8, l1);
      _mm256_storeu_ps(r + k, r0);
      _mm256_storeu_ps(r + k + 8, r1);
    }
  }
}

// plain_stack with AVX2. A stack whose pitch holds for the block (no copy ramps) in whole
// groups of 16 takes the held groups, into the bus where one is given (then true); any other
// walks its ramps, zero for a held copy, in passes of two copies.
template <bool kMorph>
[[gnu::target("avx2")]] bool plain_stack_avx2(const Frames& f, const Stack& c, bool held, std::size_t copies,
                                              std::size_t n, float* l, float* r, const BusOut* bus) {
  if (held && n % 16 == 0) {
    if (bus) {
      held_groups_avx2<kMorph, true>(f, c, copies, n, l, r, *bus);
      return true;
    }
    held_groups_avx2<kMorph, false>(f, c, copies, n, l, r, {});
    return false;
  }
  if (copies == 1) {
    plain_copies_avx2<kMorph, 1, true>(f, c, n, l, r);
    return false;
  }
  plain_copies_avx2<kMorph, 2, true>(f, c, n, l, r);
  std::size_t j = 2;
  for (; j + 2 <= copies; j += 2) plain_copies_avx2<kMorph, 2, false>(f, c.from(j), n, l, r);
  if (j < copies) plain_copies_avx2<kMorph, 1, false>(f, c.from(j), n, l, r);
  return false;
}
#endif

// The plain reads of a whole stack (at least one copy), two copies at a time; the first pass
// writes the scratch, the others add to it. `held`: no copy's increment ramps in this block.
// Given a bus, a stack that can add its sums there itself does so and returns true; otherwise
// the sums are in l and r for the routing.
template <bool kMorph>
bool plain_stack(const Frames& f, const Stack& c, [[maybe_unused]] bool held, std::size_t copies, std::size_t n,
                 float* l, float* r, [[maybe_unused]] const BusOut* bus) {
#if HM_HAS_VECTOR_CLONES
  if (kCpuHasAvx2) return plain_stack_avx2<kMorph>(f, c, held, copies, n, l, r, bus);
#endif
  if (copies == 1) {
    plain_copies<kMorph, 1, true>(f, c, n, l, r);
    return false;
  }
  plain_copies<kMorph, 2, true>(f, c, n, l, r);
  std::size_t j = 2;
  for (; j + 2 <= copies; j += 2) plain_copies<kMorph, 2, false>(f, c.from(j), n, l, r);
  if (j < copies) plain_copies<kMorph, 1, false>(f, c.from(j), n, l, r);
  return false;
}

template <OrvoWarp W>
std::uint32_t warped_copy(const Frames& f, const Warp& w, Copy c, std::size_t n, float* l, float* r) {
  std::uint32_t ph = c.phase;
  const bool use_b = f.u > 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    float weight = 1.0f;
    const float x = static_cast<float>(ph) * kPhaseScale;
    const float pos = warp_position<W>(x, w, k, weight);
    float s = read_at(f.a, pos);
    if (use_b) s += (read_at(f.b, pos) - s) * f.u;
    s *= weight;
    l[k] += c.gl * s;
    r[k] += c.gr * s;
    ph += advance(c, k);
  }
  return ph;
}

// Out of line, so that the plain stack's caller stays compact.
[[gnu::noinline]] std::uint32_t warped_render(std::uint64_t mode, const Frames& f, const Warp& w, const Copy& c,
                            std::size_t n, float* l, float* r) {
  switch (static_cast<OrvoWarp>(mode)) {
    case OrvoWarp::sync: return warped_copy<OrvoWarp::sync>(f, w, c, n, l, r);
    case OrvoWarp::bend_plus: return warped_copy<OrvoWarp::bend_plus>(f, w, c, n, l, r);
    case OrvoWarp::bend_minus: return warped_copy<OrvoWarp::bend_minus>(f, w, c, n, l, r);
    case OrvoWarp::pwm: return warped_copy<OrvoWarp::pwm>(f, w, c, n, l, r);
    case OrvoWarp::mirror: return warped_copy<OrvoWarp::mirror>(f, w, c, n, l, r);
    case OrvoWarp::fm: return warped_copy<OrvoWarp::fm>(f, w, c, n, l, r);
    case OrvoWarp::phase_dist: return warped_copy<OrvoWarp::phase_dist>(f, w, c, n, l, r);
    case OrvoWarp::quantize: return warped_copy<OrvoWarp::quantize>(f, w, c, n, l, r);
    default: {  // off, ring and unknown modes; a whole stack of them goes through plain_stack
      std::uint32_t phase = c.phase;
      const Stack one{&phase, &c.start, &c.step, &c.gl, &c.gr};
      if (f.morph)
        plain_copies<true, 1, false>(f, one, n, l, r);
      else
        plain_copies<false, 1, false>(f, one, n, l, r);
      return phase;
    }
  }
}

bool is_plain(std::uint64_t mode) {
  return mode == std::uint64_t(OrvoWarp::off) || mode == std::uint64_t(OrvoWarp::ring) || mode > 9;
}

}  // namespace

float orvo_unison_position(std::size_t unison, std::size_t i) {
  if (unison <= 1) return 0.0f;
  const float u = static_cast<float>(unison);
  const float x = 2.0f * static_cast<float>(i) / (u - 1.0f) - 1.0f;
  const float ax = std::fabs(x);
  return std::clamp(x + (1.0f - ax) * ax * kDetuneSpread[i % kOrvoMaxUnison] * 8.0f / u, -1.0f, 1.0f);
}

float orvo_unison_gain(std::size_t unison, float blend, std::size_t i) {
  if (unison <= 1) return 1.0f;
  const float u = static_cast<float>(unison);
  const float side = blend / std::sqrt(u);
  const bool odd = unison % 2 == 1;
  const float centres = odd ? 1.0f : 2.0f;
  const bool centre = odd ? i == (unison - 1) / 2 : (i == unison / 2 - 1 || i == unison / 2);
  if (!centre) return side;
  return std::sqrt(std::max((1.0f - (u - centres) * side * side) / centres, 0.0f));
}

std::array<float, 2> orvo_unison_pan(std::size_t unison, float blend, float width, std::size_t i) {
  if (unison <= 1) return {1.0f, 1.0f};
  const float p = orvo_unison_position(unison, i);
  const auto m = static_cast<std::size_t>(
      std::llabs(2 * static_cast<long long>(i) - static_cast<long long>(unison - 1)) + 1);
  const float sign = p < 0.0f ? -1.0f : 1.0f;
  const float sg = (m & 2u) == 0 ? sign : -sign;
  const float r = std::sqrt(std::fabs(p));
  const float pan = std::clamp(((1.0f - r) * std::clamp(width - 1.0f, 0.0f, 1.0f) + std::min(width, 1.0f) * r) * sg,
                               -1.0f, 1.0f);
  const float angle = (pan + 1.0f) * std::numbers::pi_v<float> * 0.25f;
  const float g = orvo_unison_gain(unison, blend, i) * std::numbers::sqrt2_v<float>;
  return {std::cos(angle) * g, std::sin(angle) * g};
}

namespace {

// The ramp steps of a stack whose copies all hold their increments.
constexpr std::array<std::int64_t, kOrvoMaxUnison> kNoSteps{};

// The per-sample change of an increment ramp, truncated towards zero. A held pitch needs no
// division, and a full block divides by a constant, which the compiler turns into shifts.
std::int64_t ramp_step(std::uint32_t inc, std::uint32_t start, std::size_t n) {
  const std::int64_t diff = static_cast<std::int64_t>(inc) - static_cast<std::int64_t>(start);
  if (diff == 0) return 0;
  if (n == kOrvoMaxBlock) return diff / static_cast<std::int64_t>(kOrvoMaxBlock);
  return diff / static_cast<std::int64_t>(n);
}

// Whether two whole sets of increments agree: a branch-free sweep the compiler does in vector lanes.
bool same_increments(const std::array<std::uint32_t, kOrvoMaxUnison>& a,
                     const std::array<std::uint32_t, kOrvoMaxUnison>& b) {
  std::uint32_t diff = 0;
  for (std::size_t i = 0; i < kOrvoMaxUnison; ++i) diff |= a[i] ^ b[i];
  return diff == 0;
}

// Recomputes the kept pans and increments whose inputs moved since the last block.
void refresh_unison(OrvoUnisonCache& c, std::size_t unison, const OrvoOscSettings& s, float rate) {
  if (c.pan_unison != unison || c.blend != s.blend || c.width != s.width) {
    for (std::size_t copy = 0; copy < unison; ++copy) {
      const auto [gl, gr] = orvo_unison_pan(unison, s.blend, s.width, copy);
      c.gain_left[copy] = gl;
      c.gain_right[copy] = gr;
    }
    c.pan_unison = unison;
    c.blend = s.blend;
    c.width = s.width;
  }
  if (c.inc_unison != unison || c.detune != s.detune || c.freq != s.freq || c.rate != rate) {
    for (std::size_t copy = 0; copy < unison; ++copy) {
      const float p = orvo_unison_position(unison, copy);
      const double e = static_cast<double>(s.detune) * p * std::numbers::ln2 / 12.0;
      const double ratio = 1.0 + e + e * e * 0.5;
      c.increments[copy] = orvo_phase_increment(ratio * s.freq, rate);
    }
    c.inc_unison = unison;
    c.detune = s.detune;
    c.freq = s.freq;
    c.rate = rate;
  }
}

}  // namespace

void orvo_osc_render(OrvoOscState& st, const Wavetable& table, const OrvoOscSettings& s,
                     float sample_rate, std::size_t n, OrvoMixBuses& buses) {
  n = std::min(n, kOrvoMaxBlock);
  if (n == 0 || table.frames == 0) return;
  // The plain stack writes its scratch in its first pass; the warped reads add into a cleared one.
  float left[kOrvoMaxBlock], right[kOrvoMaxBlock];
  const std::size_t unison = std::clamp<std::size_t>(s.unison, 1, kOrvoMaxUnison);
  const float a = s.warp_amt;
  const bool first = st.first_block != 0;

  // The detune term covers the highest copy, about a semitone above f at full detune.
  const float q = std::min((s.detune * 0.06f + 1.0f) * s.freq / sample_rate, 0.49f) *
                  std::min(warp_bandwidth(s.warp, a, s.freq, s.mod_freq), 16.0f);
  if (q != st.cache.level_q) {
    st.cache.level_q = q;
    st.cache.level = orvo_mip_level(q);
  }
  const std::size_t level = st.cache.level;

  const auto last = static_cast<std::size_t>(table.frames - 1);
  const float c = std::clamp(s.pos, 0.0f, 1.0f) * static_cast<float>(last);
  const std::size_t i = std::min(static_cast<std::size_t>(c), last);
  const std::size_t j = std::min(i + 1, last);
  const float u = j != i ? c - static_cast<float>(i) : 0.0f;
  // Within one frame pair the morph glides from where the last block left it; across pairs
  // it starts on its target.
  float u0 = u;
  if (!first && j != i && std::min(floor_to<std::size_t>(st.frame_position), last) == i)
    u0 = st.frame_position - static_cast<float>(i);
  st.frame_position = c;

  Frames frames{table.frame(level, i), table.frame(level, j), u, nullptr};
  float morph[kOrvoMaxBlock];
  if (is_plain(s.warp) && (u0 > 0.0f || u > 0.0f)) {
    const float step = (u - u0) / static_cast<float>(n);
    orvo_ramp(u0, step, n, morph);
    frames.morph = morph;
  }
  const Warp warp = warp_constants(s.warp, a, s.mod);

  OrvoUnisonCache& cache = st.cache;
  refresh_unison(cache, unison, s, sample_rate);
  // Each copy starts the block on its stored increment (the target itself in the first block)
  // and ramps to the target. Mostly every copy already sits on its target: the stack then reads
  // the kept increments with no steps, and nothing is divided.
  // All 16 are compared and kept, not only the copies sounding: past the stack's size the two
  // hold the same stale values, so the answer is the same, and a whole-array compare and copy
  // cost a few vector instructions instead of two library calls.
  const std::uint32_t* targets = cache.increments.data();
  const bool held = first || same_increments(cache.increments, st.increments);
  std::uint32_t starts[kOrvoMaxUnison];
  std::int64_t steps[kOrvoMaxUnison];
  if (!held)
    for (std::size_t copy = 0; copy < unison; ++copy) {
      starts[copy] = st.increments[copy];
      steps[copy] = ramp_step(targets[copy], starts[copy], n);
    }
  st.increments = cache.increments;
  // A held stack starts on the stored increments, which now are the targets.
  const Stack stack{st.phases.data(), held ? st.increments.data() : starts, held ? kNoSteps.data() : steps,
                    cache.gain_left.data(), cache.gain_right.data()};

  if (!cache.out_kept || cache.out_level != s.level || cache.out_pan != s.pan) {
    cache.out_gains = orvo_pan_gains(s.level, s.pan);
    cache.out_kept = true;
    cache.out_level = s.level;
    cache.out_pan = s.pan;
  }
  const auto g = cache.out_gains;
  const auto g0 = first ? g : st.gains;
  st.gains = g;
  st.first_block = 0;
  const bool ring = s.warp == std::uint64_t(OrvoWarp::ring) && a > 0.0f && s.mod;

  if (is_plain(s.warp)) {
    // Output gains that hold (and are finite, so that the routing's zero step is zero) on one
    // bus: the stack may add into the bus itself, its sums scaled as the routing would.
    BusOut out{};
    const BusOut* bus = nullptr;
    const std::size_t b = orvo_route_bus(s.route);
    if (!ring && b != kOrvoBothBuses && g0 == g && std::isfinite(g[0]) && std::isfinite(g[1])) {
      out = {buses.lane[b][0], buses.lane[b][1], g[0] + 0.0f, g[1] + 0.0f};
      bus = &out;
    }
    const bool routed = frames.morph ? plain_stack<true>(frames, stack, held, unison, n, left, right, bus)
                                     : plain_stack<false>(frames, stack, held, unison, n, left, right, bus);
    if (routed) return;
  } else {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    for (std::size_t copy = 0; copy < unison; ++copy)
      st.phases[copy] = warped_render(s.warp, frames, warp,
                                      Copy{st.phases[copy], stack.start[copy], stack.step[copy], stack.gl[copy],
                                           stack.gr[copy]},
                                      n, left, right);
  }

  if (ring) {
    for (std::size_t k = 0; k < n; ++k) {
      const float m = s.mod[k] * a + (1.0f - a);
      left[k] *= m;
      right[k] *= m;
    }
  }
  orvo_route_add(buses, s.route, left, right, n, g0, g);
}

std::size_t orvo_nearest_frame(const Wavetable& table, float pos) {
  const auto last = static_cast<std::size_t>(table.frames == 0 ? 0 : table.frames - 1);
  return std::min(round_to<std::size_t>(std::clamp(pos, 0.0f, 1.0f) * static_cast<float>(last)), last);
}

std::uint32_t orvo_modulator_read(const Wavetable& table, std::size_t frame, float freq,
                                  float sample_rate, std::uint32_t phase, std::size_t n, float* out) {
  const std::uint32_t inc = orvo_phase_increment(freq, sample_rate);
  if (table.frames == 0) {  // an empty table modulates nothing
    std::fill(out, out + n, 0.0f);
    return phase + static_cast<std::uint32_t>(n) * inc;
  }
  const std::size_t level = orvo_mip_level(static_cast<float>(inc) * kPhaseScale);
  const float* f = table.frame(level, std::min<std::size_t>(frame, table.frames - 1));
  for (std::size_t k = 0; k < n; ++k) {
    out[k] = orvo_read(f, phase);
    phase += inc;
  }
  return phase;
}

}  // namespace hm
