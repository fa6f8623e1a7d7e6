/*
 * The numeric side of the effect panels' pictures. Response curves design their biquad sections
 * once and then evaluate the cascade at each frequency, through the same helper for a whole curve
 * or a single reading. The LFO shapes share one phase convention: point i is offset by i steps and
 * wrapped into one cycle. Nothing is kept between calls.
 */
#include "panels/kit/curves.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "engine/dsp/filters/biquad.h"
#include "engine/util/siphash.h"

namespace hm {
namespace {

// Rounding down rather than towards zero keeps negative phases in the cycle: -0.25 becomes 0.75.
double frac(double x) { return x - std::floor(x); }

}  // namespace

namespace {

// Designing is kept apart from evaluation so that a curve of many points designs each band only
// once.
std::vector<BiquadCoeffs> design_bands(std::span<const ResponseBand> bands, float sample_rate) {
  std::vector<BiquadCoeffs> designed;
  designed.reserve(bands.size());
  for (const ResponseBand& b : bands)
    designed.push_back(biquad_design(static_cast<BiquadKind>(b.kind), sample_rate, b.freq, b.q, b.gain_db));
  return designed;
}

// Each section's |H|^2 floored at 1e-20 (its denominator too), summed in dB; above 0.49 of the
// rate the response is read at 0.49 of it.
double cascade_db(std::span<const BiquadCoeffs> designed, double rate, double hz) {
  // Angular frequency per sample; at a rate of 48000 anything above 23520 Hz is read at 23520.
  const double w = 2.0 * std::numbers::pi * std::min(hz, 0.49 * rate) / rate;
  const double c1 = std::cos(w), s1 = std::sin(w), c2 = std::cos(2.0 * w), s2 = std::sin(2.0 * w);
  double sum = 0.0;
  for (const BiquadCoeffs& k : designed) {
    // Real and imaginary parts of the numerator on the unit circle. The sign of the imaginary part
    // is dropped because only its square is used.
    const double nr = k.b0 + k.b1 * c1 + k.b2 * c2, ni = k.b1 * s1 + k.b2 * s2;
    // The leading 1.0 stands for a0, so the coefficients must already be normalised by it.
    const double dr = 1.0 + k.a1 * c1 + k.a2 * c2, di = k.a1 * s1 + k.a2 * s2;
    const double h2 = (nr * nr + ni * ni) / std::max(dr * dr + di * di, 1e-20);
    // The floor keeps the logarithm finite: a section with a perfect null adds -200 dB instead of
    // minus infinity.
    sum += 10.0 * std::log10(std::max(h2, 1e-20));
  }
  return sum;
}

}  // namespace

std::vector<float> response_curve_db(std::span<const ResponseBand> bands, float sample_rate, const FreqAxis& axis,
                                     std::span<const float> xs) {
  const std::vector<BiquadCoeffs> designed = design_bands(bands, sample_rate);
  const double x0 = axis.rect.min.x;
  const double span = static_cast<double>(axis.rect.max.x) - x0;
  const double min_hz = axis.min_hz, max_hz = axis.max_hz;
  std::vector<float> out;
  out.reserve(xs.size());
  for (float x : xs) {
    // Inverse of the log axis: halfway across a 20 to 20000 Hz axis gives 20 * sqrt(1000), about
    // 632 Hz. The axis needs a non-zero width and positive frequencies.
    const double f = min_hz * std::pow(max_hz / min_hz, (static_cast<double>(x) - x0) / span);
    out.push_back(static_cast<float>(cascade_db(designed, sample_rate, f)));
  }
  return out;
}

float response_db_at(std::span<const ResponseBand> bands, float sample_rate, double hz) {
  return static_cast<float>(cascade_db(design_bands(bands, sample_rate), sample_rate, hz));
}

std::uint64_t cache_key_params(std::span<const double> values, const Rect& rect, std::uint64_t count) {
  SipHasher h = SipHasher::sip13();
  // Bits are hashed, not numeric values, so 0.0 and -0.0 give different keys, and so does another
  // order of the same values.
  for (double v : values) h.write_u64_le(std::bit_cast<std::uint64_t>(v));
  for (float v : {rect.min.x, rect.min.y, rect.max.x, rect.max.y}) h.write_u32_le(std::bit_cast<std::uint32_t>(v));
  h.write_u64_le(count);
  return h.finish();
}

std::vector<double> unique_sorted_marks(std::span<const NoteRow> rows, double max_beats) {
  std::vector<double> kept;
  for (const NoteRow& row : rows) {
    const double d = row.beats;
    // Written as a negation so that NaN is skipped along with zero and negative lengths.
    if (!(d > 0.0)) continue;
    // A row of 1 beat offers 1, 1.5 and about 0.667.
    for (double candidate : {d, 1.5 * d, 2.0 * d / 3.0}) {
      if (candidate <= max_beats + 1e-9) kept.push_back(candidate);
    }
  }
  std::sort(kept.begin(), kept.end());
  std::vector<double> out;
  for (double v : kept) {
    // Rows of 1 and 1.5 beats each produce the other's length, as dotted and triplet. Sorting has
    // put such twins side by side, so comparing with the last kept mark is enough.
    if (!out.empty() && std::fabs(v - out.back()) < 1e-6) continue;
    out.push_back(v);
  }
  return out;
}

float nice_time_ceiling(float x) {
  static constexpr std::array<float, 23> kSteps = {0.5f, 0.75f, 1,  1.25f, 1.5f, 2,  2.5f, 3,  4,  5,  6,  8,
                                                   10,   12,    15, 20,    25,   30, 40,   50, 60, 80, 100};
  for (float s : kSteps) {
    // The list must stay ascending, since the first match wins: 7 gives 8.
    if (s >= x) return s;
  }
  return 120.0f;
}

std::vector<ImVec2> scope_points(std::span<const float> samples, std::size_t first_index, std::size_t count,
                                 float peak, const Rect& rect) {
  std::vector<ImVec2> out;
  out.reserve(samples.size());
  // Positions run from 0 to count - 1, so with a count of 5 index 4 lands on the right edge. The
  // count must be above 1 for this divisor to be non-zero.
  const float last = static_cast<float>(count) - 1.0f;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Samples beyond the peak flatten at the edge, and silence sits at mid-height.
    const float v = std::clamp(std::clamp(samples[i] / peak, -1.0f, 1.0f) * 0.5f + 0.5f, 0.0f, 1.0f);
    const float t = static_cast<float>(first_index + i) / last;
    out.push_back({rect.min.x + rect.width() * t, rect.max.y - rect.height() * v});
  }
  return out;
}

double phaser_lfo_shape(double x, int i, const PhaserShape& p) {
  const double phase = frac(x + i * p.step);
  // The quarter-cycle shift starts the sweep at its lowest point: centre 1000 and depth 0.5 run
  // from about 420 Hz at phase 0 to about 2378 Hz at phase 0.5.
  return p.centre * std::pow(2.0, 2.5 * p.depth * std::sin(2.0 * std::numbers::pi * phase - std::numbers::pi / 2.0));
}

double flanger_sweep_shape(double x, int i, const FlangerShape& p) {
  // A triangle from -1 at phase 0 to 1 at phase 0.5 and back.
  const double t = 1.0 - 4.0 * std::fabs(frac(x + i * p.step) - 0.5);
  // Here the result is signed and crosses zero at phases 0.25 and 0.75.
  if (p.through_zero) return p.base * p.depth * t;
  // The triangle is remapped to 0..1 and shortens the delay: base 1 with depth 0.5 goes from 1
  // down to 0.5. The floor keeps the delay positive at full depth.
  return std::max(p.base * (1.0 - p.depth * (0.5 * t + 0.5)), 0.02);
}

std::pair<double, double> tremolo_gain_shape(double x, int i, const TremoloShape& p) {
  const double e = frac(x + i * p.step);
  double g = 0.0;
  switch (p.shape) {
    case 0: g = std::sin(2.0 * std::numbers::pi * e - std::numbers::pi / 2.0); break;
    case 1: g = 1.0 - 4.0 * std::fabs(e - 0.5); break;
    case 2: g = e < 0.5 ? 1.0 : -1.0; break;
    // A falling ramp, also used for any shape number not listed above.
    default: g = 1.0 - 2.0 * e; break;
  }
  // At g = 1 the wet gain is 1, at g = -1 it is 1 - depth. With depth 1 and mix 0.5 the gain
  // therefore dips to 0.5, exactly the dry floor returned beside it.
  const double gain = (1.0 - p.depth * (0.5 - 0.5 * g)) * p.mix + (1.0 - p.mix);
  return {gain, 1.0 - p.mix};
}

}  // namespace hm
