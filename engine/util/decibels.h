#pragma once
// Decibel conversions for per-bin loops: 10·log10 of a power and 10^(dB / 20) as a gain.
// Worked in double and rounded once to f32, so they agree with the correctly rounded value
// (checked against std::log10 / std::pow in double) at least as closely as the C library's
// f32 functions do; written without branches or tables so that a loop of them vectorises.
// Same answers on every platform: no libm call is involved.
#include <bit>
#include <cstdint>
#include <limits>

namespace hm {

// [any-thread, no alloc] 10 × log10(power): 0 gives -inf, +inf gives +inf, a negative
// power or NaN gives NaN; subnormal powers are handled.
inline float db_from_power(float power) {
  constexpr float kMinNormal = std::numeric_limits<float>::min();
  const bool tiny = power < kMinNormal;
  const float x = tiny ? power * 8388608.0f : power;  // 2^23 lifts any subnormal to a normal
  const auto bits = std::bit_cast<std::int32_t>(x);
  // Split x = 2^e × m with m in [√½, √2), so the series below converges fast.
  const std::int32_t shifted = bits - 0x3f3504f3;
  const std::int32_t e = shifted >> 23;
  const float m = std::bit_cast<float>(bits - (e << 23));
  // ln m = 2 atanh(s) with s = (m − 1) / (m + 1), |s| ≤ 0.1716: the terms left out are
  // below 1e-12 of the result.
  const double md = m;
  const double s = (md - 1.0) / (md + 1.0), s2 = s * s;
  const double series =
      1.0 + s2 * (1.0 / 3 + s2 * (1.0 / 5 + s2 * (1.0 / 7 + s2 * (1.0 / 9 + s2 * (1.0 / 11 + s2 * (1.0 / 13))))));
  constexpr double kLn2 = 0.69314718055994530942;
  constexpr double kDbPerNeper = 4.3429448190325182765;  // 10 / ln 10
  const double ln = static_cast<double>(e - (tiny ? 23 : 0)) * kLn2 + 2.0 * s * series;
  const float db = static_cast<float>(ln * kDbPerNeper);
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float edge = power == 0.0f ? -kInf : (power == kInf ? kInf : std::numeric_limits<float>::quiet_NaN());
  return power > 0.0f && power < kInf ? db : edge;
}

// [any-thread, no alloc] 10^(db / 20): the linear gain of a level in dB. NaN gives NaN;
// levels beyond ±3000 dB are taken as ±3000 dB (the f32 result is 0 or +inf long before).
inline float gain_from_db(float db) {
  // 10^(db/20) = 2^t with t = db × log2(10) / 20, split into a whole n and f in [−½, ½].
  double t = static_cast<double>(db) * 0.16609640474436811739;
  t = t < -500.0 ? -500.0 : (t > 500.0 ? 500.0 : t);
  constexpr double kRound = 6755399441055744.0;  // 1.5 × 2^52: adding it rounds to a whole number
  const double shifted = t + kRound;
  const double n = shifted - kRound;
  const double g = (t - n) * 0.69314718055994530942;  // |g| ≤ 0.347
  // e^g by its series to g^8 / 8!: the rest is below 3e-10, far under half an f32 step.
  const double p = 1.0 + g * (1.0 + g * (1.0 / 2 + g * (1.0 / 6 + g * (1.0 / 24 + g * (1.0 / 120 + g * (1.0 / 720 +
                   g * (1.0 / 5040 + g * (1.0 / 40320))))))));
  // 2^n built from its bits; n sits in the low bits of `shifted`. Two halves keep the
  // exponent in range for |n| up to 1000.
  const std::int64_t whole = std::bit_cast<std::int64_t>(shifted) - std::bit_cast<std::int64_t>(kRound);
  const std::int64_t half = whole >> 1;
  const double a = std::bit_cast<double>((half + 1023) << 52);
  const double b = std::bit_cast<double>((whole - half + 1023) << 52);
  return static_cast<float>(p * a * b);
}

// Single-precision forms for per-sample detectors and gains, where a few hundred-thousandths
// of a dB do not matter: no double arithmetic, shorter series, about half the cost.

// [any-thread, no alloc] 20 × log10 of a positive normal amplitude, within 1e-5 dB plus 2e-7
// of the level (the f32 rounding of the level itself); +inf reads as about 771 dB. Zero,
// subnormals, negatives and NaN are outside: floor them first.
inline float amplitude_db_approx(float amplitude) {
  const auto bits = std::bit_cast<std::int32_t>(amplitude);
  const std::int32_t e = (bits - 0x3f3504f3) >> 23;  // amplitude = 2^e × m, m in [√½, √2)
  const float m = std::bit_cast<float>(bits - (e << 23));
  const float s = (m - 1.0f) / (m + 1.0f), s2 = s * s;  // |s| ≤ 0.1716: ln m = 2 atanh(s)
  const float ln_m = 2.0f * s * (1.0f + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7))));
  constexpr float kLn2 = 0.693147181f, kDbPerNeper = 8.68588964f;  // 20 / ln 10
  return (static_cast<float>(e) * kLn2 + ln_m) * kDbPerNeper;
}

// [any-thread, no alloc] 10^(db / 20) within 3e-7 plus 8e-9 per dB, relative; NaN gives NaN;
// below about -759 dB it reads as the smallest normal float, above +764 dB as about 3.4e38.
inline float gain_from_db_approx(float db) {
  float t = db * 0.166096405f;  // log2(10) / 20
  t = t < -126.0f ? -126.0f : (t > 127.0f ? 127.0f : t);
  constexpr float kRound = 12582912.0f;  // 1.5 × 2^23: adding it rounds to a whole number
  const float shifted = t + kRound;
  const float n = shifted - kRound;
  const float g = (t - n) * 0.693147181f;  // |g| ≤ 0.347
  const float p = 1.0f + g * (1.0f + g * (1.0f / 2 + g * (1.0f / 6 + g * (1.0f / 24 + g * (1.0f / 120 + g * (1.0f / 720))))));
  const std::int32_t whole = std::bit_cast<std::int32_t>(shifted) - std::bit_cast<std::int32_t>(kRound);
  const float scale = std::bit_cast<float>((whole + 127) << 23);
  return db == db ? p * scale : db;
}

}  // namespace hm
