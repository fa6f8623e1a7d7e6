/*
 * Synthesizes a repeatable guitar or bass DI track and measures loudness. synth_di_performance
 * picks strokes from a fixed table, has pluck render each note as a damped delay-line string,
 * scales the notes to an accented level and lays the strokes end to end with short gaps. The
 * finished buffer is filtered and then brought to -24 dB by gated_level_db, which the capture
 * level match uses as well. The noise seed is fixed, so equal arguments give equal samples.
 */
#include "engine/dsp/voltarn/excite/di_performance.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/dsp/filters/biquad.h"

namespace hm::voltarn {
namespace {

struct Instrument {
  float brightness;  // -2 pi x base Hz
  float decay_s;
  float pickup;
  float lp_hz, lp_q;
};

// The brightness values correspond to 3000 Hz for guitar and 1800 Hz for bass.
constexpr Instrument kGuitar{-18849.557f, 3.5f, 0.21f, 3800.0f, 1.5f};
constexpr Instrument kBass{-11309.733f, 5.0f, 0.17f, 2600.0f, 1.0f};
constexpr float kAccents[] = {1.0f, 0.8f, 0.9f, 0.7f};

// Zero, negative values and NaN all give 0, because converting a negative float or NaN to an
// unsigned integer is undefined.
std::size_t trunc_len(float v) { return v > 0.0f ? static_cast<std::size_t>(v) : 0; }

// A xorshift generator scaled to about -1..1. The state must never be 0, since it would then stay
// 0.
struct Noise {
  std::uint32_t state = 0x9E3779B9u;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) * 2.3283064e-10f * 2.0f - 1.0f;
  }
};

// One string: excitation, pluck comb and a damped delay-line loop read at the pickup.
std::vector<float> pluck(const Instrument& inst, const DiStroke& s, float f, float rate, std::size_t n, Noise& noise) {
  // Muting darkens and shortens the note: a fully muted guitar string drops from 3000 to 1200 Hz
  // here, and its decay below from 3.5 s to 0.245 s.
  const float k_row = 1.0f - std::exp((1.0f - 0.6f * s.mute) * inst.brightness / rate);
  const float decay = (1.0f - 0.93f * s.mute) * inst.decay_s;
  const float rho = std::min(0.5f * s.mute + 0.18f, 0.8f);
  const float delta = rho / std::max(1.0f - rho, 0.2f) * 0.5f;
  const float period = rate / f;
  const std::size_t pi = trunc_len(period);
  // One period of noise, then one of silence in which the two smoothing filters ring out.
  std::vector<float> exc(2 * pi);
  const float k_exc = 1.0f - std::exp(-10.053097f * f / rate);
  float s1 = 0.0f, s2 = 0.0f;
  const float amp = std::sqrt(period / 40.0f);
  for (std::size_t i = 0; i < exc.size(); ++i) {
    const float u = i < pi ? noise.next() : 0.0f;
    s1 += (u - s1) * k_exc;
    s2 += (s1 - s2) * k_row;
    exc[i] = amp * s2;
  }
  // Imitates plucking at 13% of the string by subtracting a delayed copy. Note 40 at 48 kHz has a
  // period of about 582.5 samples, so q is 75. The loop runs downwards so that exc[l - q] is still
  // unmodified when it is read; upwards it would feed back on itself.
  const std::size_t q = trunc_len(0.13f * period);
  if (q < pi)
    for (std::size_t l = pi - 1; l >= q; --l) {
      exc[l] -= exc[l - q];
      // l is unsigned, so with q = 0 the loop would wrap past zero without this exit.
      if (l == 0) break;
    }
  // Higher notes die sooner: an unmuted guitar rings 3.5 s at 110 Hz and about 2.5 s at 440 Hz.
  const float t60 = std::clamp(std::pow(110.0f / f, 0.25f), 0.5f, 1.6f) * decay;
  // Gain per trip round the loop, chosen so that the trips made in t60 seconds add up to -60 dB;
  // 110 Hz at 48 kHz gives about 0.982.
  const float g = std::pow(10.0f, -3.0f * period / (t60 * rate));
  // The spare slots keep both d + 1 and h below m, so the index sums further down cannot go
  // negative.
  const std::size_t m = static_cast<std::size_t>(std::ceil(period)) + 4;
  std::vector<float> line(m, 0.0f);
  std::size_t y_at = 0;
  // The loop delay is split into a whole part d and a fraction x for linear interpolation. It has
  // to stay positive; the highest table note, 81, still has a period of about 54.5 samples at 48
  // kHz.
  const float w = period - 0.5f - delta;
  const std::size_t d = static_cast<std::size_t>(std::floor(w));
  const float x = w - std::trunc(w);
  const std::size_t h = std::min(trunc_len(period * inst.pickup), static_cast<std::size_t>(std::ceil(period)) + 3);
  float y = 0.0f;
  std::vector<float> out(n);
  for (std::size_t l = 0; l < n; ++l) {
    const float a = line[(y_at + m - d) % m];
    const float b = line[(y_at + m - d - 1) % m];
    y = rho * y + (1.0f - rho) * (a * (1.0f - x) + b * x);
    line[y_at] = g * y + (l < exc.size() ? exc[l] : 0.0f);
    // Subtracting the string h samples earlier gives the comb-shaped tone of a pickup at a fixed
    // position.
    out[l] = line[y_at] - line[(y_at + m - h) % m];
    y_at = (y_at + 1) % m;
  }
  return out;
}

}  // namespace

// Notes are MIDI numbers, followed by seconds, mute amount and strum delay in ms. The tables are
// built on first use and live for the rest of the run, so the returned reference stays valid.
const std::vector<DiStroke>& di_strokes(RigInstrument instrument) {
  static const std::vector<DiStroke> guitar = {
      {{40}, 0.28f, 1.0f, 0},       {{40}, 0.28f, 1.0f, 0},          {{40, 47}, 0.30f, 0.9f, 0},
      {{43, 50}, 0.30f, 0.9f, 0},   {{40, 47, 52}, 1.0f, 0, 6},      {{45, 52, 57}, 1.0f, 0, 6},
      {{43, 50, 55}, 0.8f, 0, 6},   {{45}, 0.30f, 0.95f, 0},         {{47, 54}, 0.30f, 0.9f, 0},
      {{40, 47, 52, 56, 59, 64}, 1.3f, 0, 14}, {{45, 52, 57, 60, 64}, 1.2f, 0, 14}, {{50, 57, 62, 66}, 1.2f, 0, 14},
      {{52}, 0.6f, 0, 0},           {{57}, 0.6f, 0, 0},              {{62}, 0.7f, 0, 0},
      {{59, 64}, 0.8f, 0, 4},       {{67}, 0.7f, 0, 0},              {{71}, 0.7f, 0, 0},
      {{76}, 0.8f, 0, 0},           {{81}, 0.8f, 0, 0}};
  static const std::vector<DiStroke> bass = {
      {{28}, 0.7f, 0, 0}, {{28}, 0.3f, 0.8f, 0}, {{31}, 0.6f, 0, 0}, {{33}, 0.7f, 0, 0},
      {{33}, 0.3f, 0.8f, 0}, {{35}, 0.5f, 0, 0}, {{36}, 0.7f, 0, 0}, {{38}, 0.6f, 0, 0},
      {{40}, 0.7f, 0, 0}, {{40}, 0.3f, 0.7f, 0}, {{43}, 0.6f, 0, 0}, {{45}, 0.6f, 0, 0},
      {{47}, 0.5f, 0, 0}, {{50}, 0.6f, 0, 0}, {{52}, 0.6f, 0, 0}, {{55}, 0.6f, 0, 0}};
  return instrument == RigInstrument::bass ? bass : guitar;
}

std::vector<std::size_t> select_strokes(const std::vector<DiStroke>& table, const PitchRange& range) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // A stroke is judged by its first note alone. A range of 100 to 200 Hz accepts first notes
    // from 60 to 340 Hz.
    const float f = 440.0f * std::exp2((table[i].notes[0] - 69.0f) / 12.0f);
    if (!range.enabled || (f >= 0.6f * range.low_hz && f <= 1.7f * range.high_hz)) out.push_back(i);
  }
  return out;
}

DiPerformance synth_di_performance(RigInstrument instrument, float rate, const PitchRange& range) {
  const auto& table = di_strokes(instrument);
  const Instrument& inst = instrument == RigInstrument::bass ? kBass : kGuitar;
  auto order = select_strokes(table, range);
  // Too few matches fall back to the whole table, so order is never empty and the performance
  // keeps some variety.
  if (order.size() < 8) {
    order.clear();
    for (std::size_t i = 0; i < table.size(); ++i) order.push_back(i);
  }
  float total = 0.0f;
  for (auto i : order) total += table[i].seconds + 0.04f;
  const std::size_t c = trunc_len(total * rate);
  DiPerformance perf;
  perf.samples.assign(c + 64, 0.0f);
  auto& out = perf.samples;
  Noise noise;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < order.size(); ++pos) {
    const DiStroke& s = table[order[pos]];
    const float level = 0.1f * kAccents[pos % 4] / std::sqrt(static_cast<float>(s.notes.size()));
    for (std::size_t j = 0; j < s.notes.size(); ++j) {
      const float o = static_cast<float>(j) * s.strum_ms * 0.001f;
      const std::size_t k = start + trunc_len(rate * o);
      const float f = 440.0f * std::exp2((s.notes[j] - 69.0f) / 12.0f);
      // A strummed note starts later but ends with its stroke: the third note at 6 ms starts 12 ms
      // in and is 12 ms shorter.
      const std::size_t n = k >= out.size() ? 0 : std::min(trunc_len((s.seconds - o) * rate), out.size() - k);
      const auto string = pluck(inst, s, f, rate, n, noise);
      // Loudness is matched over the first 100 ms, so a slow or fast decay does not change how
      // hard the attack sounds.
      const std::size_t win = std::max<std::size_t>(std::min(n, trunc_len(0.1f * rate)), 1);
      float sq = 0.0f;
      for (std::size_t i = 0; i < win && i < string.size(); ++i) sq += string[i] * string[i];
      const float rms = std::sqrt(sq / static_cast<float>(win));
      const float gain = level / std::max(rms, 1e-9f);
      for (std::size_t i = 0; i < n; ++i) out[k + i] += string[i] * gain;
    }
    const std::size_t n = trunc_len(s.seconds * rate);
    const std::size_t fade = trunc_len(0.02f * rate);
    // Runs backwards from the stroke's last sample, which becomes 0, over 20 ms; this avoids a
    // click where the string is cut off.
    for (std::size_t m = 0; m < std::min(fade, n); ++m)
      if (start + n - 1 - m < out.size()) out[start + n - 1 - m] *= static_cast<float>(m) / static_cast<float>(fade);
    perf.strokes.push_back({start, n, 440.0f * std::exp2((s.notes[0] - 69.0f) / 12.0f)});
    start += n + trunc_len(0.04f * rate);
  }
  Biquad lp, hp;
  lp.coeffs = biquad_design(BiquadKind::LowPass, rate, inst.lp_hz, inst.lp_q, 0.0f);
  hp.coeffs = biquad_design(BiquadKind::HighPass, rate, 25.0f, 0.707f, 0.0f);
  for (float& v : out) v = hp.process(lp.process(v));
  // Measured after the filters, because they change the level.
  const float gain = std::pow(10.0f, (-24.0f - gated_level_db(out)) / 20.0f);
  for (float& v : out) v *= gain;
  return perf;
}

float gated_level_db(std::span<const float> x) {
  if (x.empty()) return -120.0f;
  std::vector<float> blocks;
  for (std::size_t s = 0; s < x.size(); s += 1024) {
    const std::size_t n = std::min<std::size_t>(1024, x.size() - s);
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) sum += x[s + i] * x[s + i];
    // A block holding a NaN counts as infinitely loud, so the level reads as not finite.
    blocks.push_back(std::isnan(sum) ? INFINITY : sum / static_cast<float>(n));
  }
  // Infinity stands in for NaN above partly because NaN has no place in an ordering, and std::sort
  // needs a consistent one.
  std::sort(blocks.begin(), blocks.end(), std::greater<>());
  // Passes over the loudest twentieth, then gates 30 dB below the next block: with 100 blocks the
  // reference is the sixth loudest. Gaps between strokes thus do not pull the mean down.
  const float threshold = blocks[blocks.size() / 20] * 0.001f;
  float sum = 0.0f;
  std::size_t count = 0;
  for (float b : blocks)
    if (b > threshold) {
      sum += b;
      ++count;
    }
  // In pure silence no block exceeds the threshold of 0, so the count is held to 1 and the result
  // is -200 dB.
  const float mean = sum / static_cast<float>(std::max<std::size_t>(count, 1));
  return 10.0f * std::log10(std::max(mean, 1e-20f));
}

}  // namespace hm::voltarn
