#pragma once
// The arithmetic every neural pass shares: the rational tanh, the sigmoid built on it, the
// activations of WaveNet arrays and the matrix-vector accumulation. Each term is a separate
// multiply and add in a fixed order (this module builds without contraction), so a model plays
// the same numbers on every machine and a reset model repeats itself bit for bit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/dsp/voltarn/rigdata/model_limits.h"

namespace hm::voltarn {

// [audio-thread, no alloc]
inline float fast_tanh(float x) {
  const float c = std::clamp(x, -4.97f, 4.97f);
  const float q = c * c;
  const float p = (((q + 378.0f) * q + 17325.0f) * q + 135135.0f) * c;
  const float r = ((28.0f * q + 3150.0f) * q + 62370.0f) * q + 135135.0f;
  return p / r;
}

// [audio-thread, no alloc]
inline float fast_sigmoid(float x) { return 0.5f * fast_tanh(0.5f * x) + 0.5f; }

enum class NamActivation : std::uint8_t { tanh, hardtanh, relu, leaky_relu, sigmoid, silu, leaky_hardtanh };

// [audio-thread, no alloc] every value replaced by the activation's result.
void apply_activation(NamActivation kind, std::span<float> values);

// [audio-thread, no alloc] y[o] += W[i*R + o] * x[i] for each input i in order (input-major W),
// over the first min(n, |W| / R) inputs. Fixed kernels hold the outputs in registers for the
// common R and give exactly the general loop's result.
void matvec_add(float* y, std::span<const float> w, std::size_t r, const float* x, std::size_t n);

// [any-thread] what matvec_add with r outputs over n inputs adds to a step, done `times` times: one
// output is a chain of sums, the sizes of the fixed kernels run in registers, others in the loop.
void count_matvec(ModelCost& cost, double r, double n, double times = 1);

// [any-thread] the general loop, the reference every kernel equals.
void matvec_add_general(float* y, std::span<const float> w, std::size_t r, const float* x, std::size_t n);

}  // namespace hm::voltarn
