#pragma once
// Eight lanes of single floats for the reverb's eight network lines (or eight taps of one
// line), held as two four-lane SSE vectors, which plain x86-64 runs natively (eight-lane vector
// types without AVX are broken up lane by lane by the compiler). Lane arithmetic is the scalar
// arithmetic, lane by lane.
#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace hm::lanes {

using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));
using U4 = std::uint32_t __attribute__((vector_size(16)));
using F2 = float __attribute__((vector_size(8)));

#define HM_LANES_INLINE [[gnu::always_inline]] inline

struct F8 {
  F4 lo, hi;
  float operator[](int k) const { return k < 4 ? lo[k] : hi[k - 4]; }
};
struct I8 {
  I4 lo, hi;
  std::int32_t operator[](int k) const { return k < 4 ? lo[k] : hi[k - 4]; }
};

// [any-thread, no alloc] lane-wise arithmetic
HM_LANES_INLINE F8 operator+(const F8& a, const F8& b) { return {a.lo + b.lo, a.hi + b.hi}; }
HM_LANES_INLINE F8 operator-(const F8& a, const F8& b) { return {a.lo - b.lo, a.hi - b.hi}; }
HM_LANES_INLINE F8 operator*(const F8& a, const F8& b) { return {a.lo * b.lo, a.hi * b.hi}; }
HM_LANES_INLINE F8 operator+(float a, const F8& b) { return {a + b.lo, a + b.hi}; }
HM_LANES_INLINE F8 operator-(const F8& a, float b) { return {a.lo - b, a.hi - b}; }
HM_LANES_INLINE F8 operator-(float a, const F8& b) { return {a - b.lo, a - b.hi}; }
HM_LANES_INLINE F8 operator*(float a, const F8& b) { return {a * b.lo, a * b.hi}; }
HM_LANES_INLINE F8 operator*(const F8& a, float b) { return {a.lo * b, a.hi * b}; }
HM_LANES_INLINE F8& operator+=(F8& a, const F8& b) { return a = a + b; }

// [any-thread, no alloc]
HM_LANES_INLINE F8 load(const std::array<float, 8>& a) {
  F8 v;
  std::memcpy(&v.lo, a.data(), sizeof v.lo);
  std::memcpy(&v.hi, a.data() + 4, sizeof v.hi);
  return v;
}
// [any-thread, no alloc]
HM_LANES_INLINE void store(std::array<float, 8>& a, const F8& v) {
  std::memcpy(a.data(), &v.lo, sizeof v.lo);
  std::memcpy(a.data() + 4, &v.hi, sizeof v.hi);
}

// Values below 1e-20 in magnitude (and NaN) become 0.
// [any-thread, no alloc]
HM_LANES_INLINE F4 flush(F4 v) {
  // A cast between vectors of one size reinterprets the bits.
  const I4 bits = (I4)v;
  const I4 keep = (F4)(bits & 0x7fffffff) >= 1e-20f;
  return (F4)(bits & keep);
}
HM_LANES_INLINE F8 flush(const F8& v) { return {flush(v.lo), flush(v.hi)}; }

// Between lo and hi; NaN gives lo (the SSE maximum answers its second operand then).
// [any-thread, no alloc]
HM_LANES_INLINE F4 clamp(F4 v, float lo, float hi) {
#if defined(__SSE__)
  return _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(lo)), _mm_set1_ps(hi));
#else
  const F4 low = v > lo ? v : F4{} + lo;
  return low < hi ? low : F4{} + hi;
#endif
}
HM_LANES_INLINE F8 clamp(const F8& v, float lo, float hi) { return {clamp(v.lo, lo, hi), clamp(v.hi, lo, hi)}; }

// [any-thread, no alloc]
HM_LANES_INLINE float sum(const F8& v) {
  const F4 s = v.lo + v.hi;
  return (s[0] + s[1]) + (s[2] + s[3]);
}

// Four linear reads of delay d (already held to 1 .. len - 2, so truncation is the floor)
// behind the write index, with end = write index + len, from lines at base + offset[k]; each
// line is len samples plus a guard copy of its first. The position end - d splits exactly as
// (end - ceil(d)) + (ceil(d) - d).
// [any-thread, no alloc]
HM_LANES_INLINE F4 read(const float* base, I4 offset, std::int32_t end, std::int32_t len, F4 d) {
  const I4 whole = __builtin_convertvector(d, I4);
  const I4 back = whole + (__builtin_convertvector(whole, F4) < d ? I4{} + 1 : I4{});
  const F4 a = __builtin_convertvector(back, F4) - d;
  I4 i = end - back;
  i -= i >= len ? I4{} + len : I4{};
  // Never negative: read as unsigned, the lanes index without sign extension.
  const U4 at = (U4)(i + offset);
  // Each lane's two neighbours come in one 8-byte load, then are sorted into x0 and x1.
  F2 p0, p1, p2, p3;
  std::memcpy(&p0, base + at[0], sizeof p0);
  std::memcpy(&p1, base + at[1], sizeof p1);
  std::memcpy(&p2, base + at[2], sizeof p2);
  std::memcpy(&p3, base + at[3], sizeof p3);
  const F4 p01 = __builtin_shufflevector(p0, p1, 0, 2, 1, 3);
  const F4 p23 = __builtin_shufflevector(p2, p3, 0, 2, 1, 3);
  const F4 x0 = __builtin_shufflevector(p01, p23, 0, 1, 4, 5);
  const F4 x1 = __builtin_shufflevector(p01, p23, 2, 3, 6, 7);
  return x0 + (x1 - x0) * a;
}
HM_LANES_INLINE F8 read(const float* base, const I8& offset, std::int32_t end, std::int32_t len, const F8& d) {
  return {read(base, offset.lo, end, len, d.lo), read(base, offset.hi, end, len, d.hi)};
}

// One value per lane written at `at` + offset[k]; the offsets as plain integers, so that each
// store takes its lane straight from the vector.
// [any-thread, no alloc]
HM_LANES_INLINE void scatter(float* base, const std::array<std::int32_t, 8>& offset, std::int32_t at, const F8& v) {
  for (int k = 0; k < 4; ++k) {
    base[offset[static_cast<std::size_t>(k)] + at] = v.lo[k];
    base[offset[static_cast<std::size_t>(k) + 4] + at] = v.hi[k];
  }
}

#undef HM_LANES_INLINE

}  // namespace hm::lanes
