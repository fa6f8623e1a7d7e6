#include "engine/dsp/calmyr/calmyr_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {

void CalmyrEnvelope::set_times(float attack_time, float decay_time, float release_time, float oversampled_rate) {
  // Compared as bit patterns so that the NaN of a fresh envelope always differs.
  auto same = [](float a, float b) { return a == b; };
  if (same(attack_time, attack_ms) && same(decay_time, decay_ms) && same(release_time, release_ms) &&
      same(oversampled_rate, rate))
    return;
  attack_ms = attack_time;
  decay_ms = decay_time;
  release_ms = release_time;
  rate = oversampled_rate;
  // An RC charge toward 1.3 reaches 1.0 after the attack time (ln(1.3 / 0.3) = 1.4663372).
  attack_coef = 1.0f - std::exp(-1.0f / (std::max(std::max(attack_time, 0.25f) * 0.001f * rate, 1.0f) / 1.4663372f));
  // Decay and release fall by 40 dB (ln 100) in their times.
  auto fall = [&](float ms) { return std::exp(-4.6051702f / std::max(std::max(ms, 0.5f) * 0.001f * rate, 1.0f)); };
  decay_coef = fall(decay_time);
  release_coef = fall(release_time);
}

namespace {
// The modified Bessel function of order 0 by its series.
double bessel_i0(double x) {
  const double q = (x / 2.0) * (x / 2.0);
  double sum = 1.0, term = 1.0;
  for (int j = 1; j < 50; ++j) {
    term *= q / (double(j) * double(j));
    sum += term;
    if (term < 1e-12 * sum) break;
  }
  return sum;
}
}  // namespace

HalfbandDecimator::HalfbandDecimator() {
  // A 65-point Kaiser-windowed half-band: only the odd taps and the centre are non-zero.
  double sum = 0.0;
  std::array<double, 16> taps{};
  for (std::size_t d = 0; d < 16; ++d) {
    const double n = 2.0 * double(d) + 1.0;
    const double r = n / 32.0;
    const double window = bessel_i0(8.6 * std::sqrt(std::max(1.0 - r * r, 0.0))) / bessel_i0(8.6);
    const double x = n * M_PI / 2.0;
    taps[d] = window * std::sin(x) / x * 0.5;
    sum += static_cast<double>(static_cast<float>(taps[d]));
  }
  // Unity gain at DC with the centre kept at 0.5.
  const double norm = 2.0 * sum + 0.5;
  for (std::size_t d = 0; d < 16; ++d) taps_[d] = static_cast<float>(static_cast<double>(static_cast<float>(taps[d])) / norm);
}

HM_VECTOR_CLONES void HalfbandDecimator::process_block(const float* in, std::size_t pairs, float* out) {
  using Eight = float __attribute__((vector_size(32)));
  constexpr std::size_t kChunk = 128;
  while (pairs > 0) {
    const std::size_t count = std::min(pairs, kChunk);
    // The last 64 inputs, oldest first, then the new ones, split into the older and the newer
    // sample of each pair: an output's sum reads older samples only, besides one newer at the
    // centre. Output m's window (h[0] oldest .. h[64] newest) has h[32] = newer[m + 16],
    // h[31 - 2d] = older[m + 16 - d] and h[33 + 2d] = older[m + 17 + d].
    float older[32 + kChunk], newer[32 + kChunk];
    const float* past = history_.data() + write_index_ + 1;
    for (std::size_t i = 0; i < 32; ++i) {
      older[i] = past[2 * i];
      newer[i] = past[2 * i + 1];
    }
    for (std::size_t p = 0; p < count; ++p) {
      older[32 + p] = in[2 * p];
      newer[32 + p] = in[2 * p + 1];
    }
    std::size_t m = 0;
    for (; m + 8 <= count; m += 8) {
      Eight acc, a, b;
      std::memcpy(&acc, newer + m + 16, sizeof acc);
      acc = 0.5f * acc;
      for (std::size_t d = 0; d < 16; ++d) {
        std::memcpy(&a, older + m + 16 - d, sizeof a);
        std::memcpy(&b, older + m + 17 + d, sizeof b);
        acc += taps_[d] * (a + b);
      }
      std::memcpy(out + m, &acc, sizeof acc);
    }
    for (; m < count; ++m) {
      float acc = 0.5f * newer[m + 16];
      for (std::size_t d = 0; d < 16; ++d) acc += taps_[d] * (older[m + 16 - d] + older[m + 17 + d]);
      out[m] = acc;
    }
    // The ring takes the last 65 inputs, oldest first, from its start: straight from the new ones
    // when there are as many.
    if (2 * count >= 65) {
      std::memcpy(history_.data(), in + 2 * count - 65, 65 * sizeof(float));
      std::memcpy(history_.data() + 65, in + 2 * count - 65, 65 * sizeof(float));
    } else {
      for (std::size_t i = 0; i < 65; ++i) {
        const std::size_t k = 2 * count - 1 + i;  // in the joined sequence of 64 past and 2 * count new
        history_[i] = history_[i + 65] = k % 2 == 0 ? older[k / 2] : newer[k / 2];
      }
    }
    write_index_ = 0;
    in += 2 * count;
    out += count;
    pairs -= count;
  }
}

void CalmyrDelay::prepare(float sample_rate) {
  rate = sample_rate;
  buffer.assign(saturating_cast<std::size_t>(std::floor(2.2 * double(sample_rate))) + 8, 0.0f);
  write_index = 0;
  time = lowpass = highpass = 0.0f;
}

void CalmyrDelay::clear() {
  std::fill(buffer.begin(), buffer.end(), 0.0f);
  write_index = 0;
  time = lowpass = highpass = 0.0f;
}

}  // namespace hm
