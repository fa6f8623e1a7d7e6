// The pitch estimate against the plain sums of its definition, on varied signals and rates: the
// difference function through the FFT must pick the same lags and give the same pitches up to
// rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "engine/analysis/analysis.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

// The estimate as defined, every difference summed sample by sample.
std::vector<float> reference_pitches(std::span<const float> samples, float sample_rate) {
  const std::size_t w = std::clamp<std::size_t>(samples.size(), 2, 2048);
  const std::size_t n = w / 2;
  const std::size_t tau_min = std::max<std::size_t>(2, saturating_cast<std::size_t>(std::floor(sample_rate / 1100.0f)));
  const std::size_t tau_max =
      std::min<std::size_t>(saturating_cast<std::size_t>(std::floor(sample_rate / 65.0f)), n - 1);
  std::vector<float> raw;
  std::vector<float> d, dn;
  for (std::size_t start = 0; start + w <= samples.size(); start += 256) {
    const auto x = samples.subspan(start, w);
    float energy = 0.0f;
    for (float v : x) energy += v * v;
    if (energy / static_cast<float>(w) < 1e-6f) {
      raw.push_back(0.0f);
      continue;
    }
    // Each d(tau) adds its terms in the order of k; running over all lags at once only makes
    // the reference quicker.
    d.assign(tau_max + 1, 0.0f);
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t tau = 1; tau <= tau_max; ++tau) d[tau] += (x[k] - x[k + tau]) * (x[k] - x[k + tau]);
    dn.assign(tau_max + 1, 1.0f);
    float running = 0.0f;
    for (std::size_t tau = 1; tau <= tau_max; ++tau) {
      running += d[tau];
      dn[tau] = running > 0.0f ? d[tau] * static_cast<float>(tau) / running : 1.0f;
    }
    std::size_t tau = tau_min;
    while (tau < tau_max && !(dn[tau] < 0.15f)) ++tau;
    if (tau >= tau_max) {
      raw.push_back(0.0f);
      continue;
    }
    while (tau + 1 < tau_max && dn[tau + 1] < dn[tau]) ++tau;
    const float v = dn[tau - 1] - 2.0f * dn[tau] + dn[tau + 1];
    const float shift = std::fabs(v) > 1e-9f ? (dn[tau - 1] - dn[tau + 1]) * 0.5f / v : 0.0f;
    raw.push_back(sample_rate / (static_cast<float>(tau) + std::clamp(shift, -1.0f, 1.0f)));
  }
  std::vector<float> out = raw;
  for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
    if (!(raw[i] > 0.0f)) continue;
    float m[3] = {raw[i - 1], raw[i], raw[i + 1]};
    std::sort(m, m + 3);
    out[i] = m[1];
  }
  return out;
}

struct Noise {
  std::uint32_t state;
  float next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) * 0x1p-23f - 1.0f;
  }
};

// Sung-like: notes of a few harmonics with vibrato, soft attacks, gaps of silence and breath.
std::vector<float> sung(double seconds, double rate, double base_hz, std::uint32_t seed) {
  Noise noise{seed};
  std::vector<float> x(static_cast<std::size_t>(seconds * rate));
  double phase = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const int note = static_cast<int>(t / 0.3);
    const double in = t - 0.3 * note;
    const double env = in > 0.25 ? 0.0 : std::min(1.0, in / 0.02);
    const double vibrato = 1.0 + 0.01 * std::sin(2 * std::numbers::pi * 5.5 * t);
    const double hz = base_hz * std::pow(2.0, ((note * 5) % 12) / 12.0) * vibrato;
    phase += 2 * std::numbers::pi * hz / rate;
    double v = 0.0;
    for (int h = 1; h <= 6; ++h) v += std::sin(h * phase) / (h * h);
    x[i] = static_cast<float>(0.4 * env * v) + 0.003f * noise.next();
  }
  return x;
}

std::vector<float> chirp(double seconds, double rate, double from_hz, double to_hz) {
  std::vector<float> x(static_cast<std::size_t>(seconds * rate));
  double phase = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / (rate * seconds);
    phase += 2 * std::numbers::pi * from_hz * std::pow(to_hz / from_hz, t) / rate;
    x[i] = static_cast<float>(0.7 * std::sin(phase));
  }
  return x;
}

std::vector<float> noisy(std::size_t frames, float amplitude, std::uint32_t seed) {
  Noise noise{seed};
  std::vector<float> x(frames);
  for (auto& v : x) v = amplitude * noise.next();
  return x;
}

struct Difference {
  std::size_t frames = 0;
  std::size_t voicing = 0;  // frames voiced in one track only
  double worst = 0.0;       // largest relative pitch difference where both are voiced
};

Difference compare(std::span<const float> x, float rate) {
  const auto want = reference_pitches(x, rate);
  const auto got = estimate_pitch(x, rate).pitches;
  EXPECT_EQ(got.size(), want.size());
  Difference d;
  d.frames = std::min(got.size(), want.size());
  for (std::size_t i = 0; i < d.frames; ++i) {
    if ((want[i] > 0.0f) != (got[i] > 0.0f)) ++d.voicing;
    else if (want[i] > 0.0f) d.worst = std::max(d.worst, std::fabs(double(got[i]) / want[i] - 1.0));
  }
  return d;
}

TEST(EstimatePitch, AgreesWithThePlainSums) {
  struct Case {
    std::string name;
    std::vector<float> x;
    float rate;
  };
  std::vector<Case> cases;
  for (float rate : {8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f})
    for (double base : {82.0, 140.0, 330.0})
      cases.push_back({"sung " + std::to_string(base) + " Hz at " + std::to_string(rate),
                       sung(rate > 50000.0f ? 0.35 : 0.7, rate, base, 3), rate});
  cases.push_back({"sung at 768 kHz", sung(0.1, 768000.0, 800.0, 5), 768000.0f});
  cases.push_back({"chirp", chirp(2.0, 48000.0, 50.0, 1500.0), 48000.0f});
  cases.push_back({"noise", noisy(48000, 0.5f, 9), 48000.0f});
  cases.push_back({"faint noise", noisy(48000, 0.002f, 11), 48000.0f});
  auto steady = chirp(0.5, 44100.0, 441.0, 441.0);  // a period of exactly 100 samples
  cases.push_back({"whole period", steady, 44100.0f});
  for (std::size_t length : {0u, 1u, 2u, 700u, 1500u, 2047u, 2048u, 2049u, 2305u})
    cases.push_back({"length " + std::to_string(length), sung(double(length) / 48000.0, 48000.0, 300.0, 13), 48000.0f});
  // Beyond the range the transform carries, and samples that are not finite, in either half of
  // a frame: the frames holding them keep what the plain sums give.
  for (float gain : {1e12f, 1e18f, 1e20f}) {
    auto loud = sung(0.3, 48000.0, 200.0, 17);
    for (auto& v : loud) v *= gain;
    cases.push_back({"gain " + std::to_string(gain), loud, 48000.0f});
  }
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    auto x = sung(0.3, 48000.0, 200.0, 19);
    x[3000] = bad;
    x[9000] = x[9001] = bad;
    cases.push_back({"holding " + std::to_string(bad), x, 48000.0f});
  }

  for (const auto& c : cases) {
    const Difference d = compare(c.x, c.rate);
    EXPECT_EQ(d.voicing, 0u) << c.name;
    EXPECT_LT(d.worst, 1e-4) << c.name;
  }
}

std::vector<float> offset(std::vector<float> x, float gain, float dc) {
  for (auto& v : x) v = gain * v + dc;
  return x;
}

// A constant added to a frame leaves its difference function as it was, and a burst leaves the
// frames that do not hold it as they were: the estimate must not be moved by the energy of either.
TEST(EstimatePitch, AgreesWithThePlainSumsOverAnOffsetOrAfterABurst) {
  constexpr float kRate = 48000.0f;
  struct Case {
    std::string name;
    std::vector<float> x;
  };
  std::vector<Case> cases;
  const auto line = sung(0.7, kRate, 140.0, 23);
  const auto sine = chirp(0.5, kRate, 233.0, 233.0);
  for (float dc : {0.1f, -0.3f, 0.6f, 0.9f})
    for (float db : {-20.0f, -50.0f, -60.0f}) {
      const float gain = std::pow(10.0f, db / 20.0f);
      const std::string at = std::to_string(db) + " dBFS over " + std::to_string(dc);
      cases.push_back({"sung line at " + at, offset(line, gain / 0.6f, dc)});  // the line peaks near 0.6
      cases.push_back({"sine at " + at, offset(sine, gain / 0.7f, dc)});
    }
  for (float dc : {0.3f, 0.9f}) {
    const auto faint = offset(noisy(24000, 1e-5f, 29), 1.0f, dc);
    cases.push_back({"faint noise over " + std::to_string(dc), faint});
    for (float p : estimate_pitch(faint, kRate).pitches) EXPECT_EQ(p, 0.0f) << "faint noise over " << dc;
  }
  auto stepped = offset(line, std::pow(10.0f, -50.0f / 20.0f) / 0.6f, 0.0f);
  for (std::size_t i = stepped.size() / 2; i < stepped.size(); ++i) stepped[i] += 0.6f;
  cases.push_back({"offset arriving under a line", stepped});

  // A burst at the start, and one after a stretch of the tone: the frames before it hold it past
  // the lags the pitch lies at, or past the last sample any lag reaches (1024 + 738).
  const auto tone = chirp(0.4, kRate, 220.0, 220.0);
  std::vector<float> after(300, 1e8f);
  after.insert(after.end(), tone.begin(), tone.end());
  std::vector<float> between = tone;
  const std::size_t burst = between.size();
  between.insert(between.end(), after.begin(), after.end());
  cases.push_back({"burst then tone", after});
  auto swinging = after;  // no offset to take: only the carried sums hold its energy
  for (std::size_t i = 0; i < 300; i += 2) swinging[i] = -1e8f;
  cases.push_back({"swinging burst then tone", swinging});
  cases.push_back({"tone, burst, tone", between});
  auto buzz = between;  // 90 dB above the tone: past what the transform holds in single precision
  for (std::size_t i = burst; i < burst + 300; ++i) buzz[i] = i % 2 == 0 ? 3e4f : -3e4f;
  cases.push_back({"tone, buzz, tone", buzz});

  for (const auto& c : cases) {
    const Difference d = compare(c.x, kRate);
    EXPECT_GT(d.frames, 0u) << c.name;
    EXPECT_EQ(d.voicing, 0u) << c.name;
    EXPECT_LT(d.worst, 1e-4) << c.name;
  }

  // The frames wholly before or after the burst read the tone.
  for (const auto* x : {&after, &between}) {
    const std::size_t from = x == &after ? 0 : burst, to = from + 300;
    const auto track = estimate_pitch(*x, kRate);
    std::size_t clear = 0;
    for (std::size_t k = 0; k < track.pitches.size(); ++k) {
      const std::size_t start = k * 256;
      if (start + 2048 > from && start < to) continue;
      ++clear;
      EXPECT_NEAR(track.pitches[k], 220.0f, 0.5f) << "frame " << k;
    }
    EXPECT_GT(clear, 50u);
  }
}

}  // namespace
}  // namespace hm
