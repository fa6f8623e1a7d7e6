/*
 * Three rack effects built on recursive filters: a selectable filter, a three-band equaliser and
 * an envelope-driven wah. The filter and the wah fill in a settings struct per block and leave the
 * audio to filter_, whereas the equaliser runs its own biquads and redesigns them only when a
 * value changes. The wah measures the whole block before filtering it, so its cutoff is set once
 * per block.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/dsp/orvo/rack/units.h"
#include "engine/util/numerics.h"

namespace hm {

void FilterUnit::process(std::span<const float> values, std::span<float> left,
                         std::span<float> right, const FxUnitContext&) {
  constexpr std::array<OrvoFilterKind, 4> kinds = {OrvoFilterKind::lp12, OrvoFilterKind::hp12,
                                                   OrvoFilterKind::bp, OrvoFilterKind::notch};
  OrvoFilterSettings s;
  // Selector values of 3 and above all pick the notch, which keeps the index inside the table.
  s.kind = static_cast<std::uint64_t>(kinds[std::min(saturating_cast<std::size_t>(values[0]), std::size_t{3})]);
  s.cutoff = values[1];
  s.resonance = values[2];
  s.mix = values[3];
  filter_.process(s, left, right);
}

EqUnit::EqUnit() { designed_.fill(std::numeric_limits<float>::quiet_NaN()); }

void EqUnit::prepare(float sample_rate) {
  rate_ = sample_rate;
  // The coefficients depend on the rate, so NaN forces a redesign even with unchanged values.
  designed_.fill(std::numeric_limits<float>::quiet_NaN());
}

void EqUnit::reset() {
  for (auto& b : bands_) b.clear();
}

void EqUnit::process(std::span<const float> values, std::span<float> left,
                     std::span<float> right, const FxUnitContext&) {
  if (!std::equal(designed_.begin(), designed_.end(), values.begin())) {
    std::copy_n(values.begin(), designed_.size(), designed_.begin());
    const BiquadCoeffs low = biquad_design(BiquadKind::LowShelf, rate_, values[0], 0.707f, values[1]);
    const BiquadCoeffs mid = biquad_design(BiquadKind::Peak, rate_, values[2], values[4], values[3]);
    const BiquadCoeffs high = biquad_design(BiquadKind::HighShelf, rate_, values[5], 0.707f, values[6]);
    for (std::size_t c = 0; c < 2; ++c) {
      // Bands 0 to 2 serve the left channel and 3 to 5 the right; coefficients are shared, filter
      // state is not.
      bands_[3 * c].coeffs = low;
      bands_[3 * c + 1].coeffs = mid;
      bands_[3 * c + 2].coeffs = high;
    }
  }
  const std::span<float> io[2] = {left, right};
  for (std::size_t c = 0; c < 2; ++c) {
    Biquad* b = &bands_[3 * c];
    for (float& v : io[c]) v = b[2].process(b[1].process(b[0].process(v)));
  }
}

void WahUnit::prepare(float sample_rate) {
  rate_ = sample_rate;
  filter_.prepare(sample_rate);
}

void WahUnit::reset() {
  filter_.reset();
  envelope_ = cutoff_ = 0.0f;
}

void WahUnit::meters(std::array<float, 8>& out) {
  out[0] = cutoff_;
  out[1] = envelope_;
}

void WahUnit::process(std::span<const float> values, std::span<float> left,
                      std::span<float> right, const FxUnitContext&) {
  const float low_hz = values[0], range = values[1], sensitivity = values[2], res = values[3];
  const float direction = values[4], type = values[5], speed_ms = values[6], mix = values[7];
  const std::size_t n = std::min(left.size(), right.size());
  // One peak over both channels gives them a common cutoff.
  float peak = 0.0f;
  for (std::size_t j = 0; j < n; ++j) {
    peak = std::fmax(peak, std::fmax(std::fabs(left[j]), std::fabs(right[j])));
  }
  const float block_ms = static_cast<float>(n) * 1000.0f / rate_;
  // Rises use a 3 ms time constant, falls speed_ms but at least 5 ms. Scaling by the block's
  // duration keeps the timing independent of block size, and an empty block gives c = 1, leaving
  // the envelope alone.
  const float c = peak > envelope_ ? std::exp(-block_ms / 3.0f)
                                   : std::exp(-block_ms / std::max(speed_ms, 5.0f));
  envelope_ = peak + (envelope_ - peak) * c;
  // At sensitivity 0 the gain is 0.5, so an envelope of 0.5 gives m = sqrt(0.25) = 0.5.
  float m = std::sqrt(std::min((sensitivity * 14.0f + 0.5f) * envelope_, 1.0f));
  if (direction > 0.5f) m = 1.0f - m;
  // Range counts octaves: 200 Hz with range 2 and m = 0.5 gives 400 Hz.
  cutoff_ = low_hz * std::exp2(range * m);
  OrvoFilterSettings s;
  s.kind = static_cast<std::uint64_t>(type > 0.5f ? OrvoFilterKind::lp12 : OrvoFilterKind::bp);
  s.cutoff = cutoff_;
  s.resonance = res;
  s.mix = mix;
  filter_.process(s, left, right);
}

}  // namespace hm
