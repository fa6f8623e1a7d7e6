/*
 * Designs the sixteen filter sections: in each channel the first four sit at the lower crossover
 * and the rest at the upper, all with Q 0.707.
 */
#include "engine/dsp/orvo/rack/crossover3.h"

namespace hm {

void Crossover3::prepare(float rate) {
  sample_rate = rate;
  const BiquadKind kinds[4] = {BiquadKind::LowPass, BiquadKind::LowPass, BiquadKind::HighPass,
                               BiquadKind::HighPass};
  for (std::size_t ch = 0; ch < 2; ++ch) {
    for (std::size_t k = 0; k < 8; ++k) {
      const float hz = k < 4 ? kLowHz : kHighHz;
      sections[8 * ch + k].coeffs = biquad_design(kinds[k % 4], rate, hz, 0.707f, 0.0f);
    }
  }
}

}  // namespace hm
