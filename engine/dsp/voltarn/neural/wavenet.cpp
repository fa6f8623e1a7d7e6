/*
 * Steps the stacked layer arrays by one sample. The input is widened to the array's channels,
 * passes through its layers as a residual, and leaves a sum that the head matrix turns into the
 * array's head output. Both the residual and the head output feed the next array, and the last
 * head output is scaled into the result. The working vectors must be sized by allocate_working
 * before the first step.
 */
#include "engine/dsp/voltarn/neural/wavenet.h"

#include <algorithm>
#include <utility>

namespace hm::voltarn {

void WaveNetModel::allocate_working(std::size_t widest) {
  for (auto* v : {&residual_, &next_residual_, &conv_out_, &head_sum_, &head_out_, &array_input_})
    v->assign(widest, 0.0f);
}

float WaveNetModel::run(float x) {
  const std::uint64_t t = counter++;
  array_input_[0] = x;
  std::size_t n_in = 1;
  float* res = residual_.data();
  float* next = next_residual_.data();
  float* conv = conv_out_.data();
  float* head_sum = head_sum_.data();
  float* head_out = head_out_.data();
  for (std::size_t a = 0; a < arrays.size(); ++a) {
    auto& arr = arrays[a];
    const std::size_t c = arr.channels;
    const std::size_t mid = arr.mid();
    std::fill_n(res, c, 0.0f);
    matvec_add(res, arr.rechannel, c, array_input_.data(), n_in);
    // The previous head output seeds this sum, so it must hold at least c values.
    if (a > 0) std::copy_n(head_out, c, head_sum);
    else std::fill_n(head_sum, c, 0.0f);
    for (auto& layer : arr.layers) {
      // The current frame is stored before the convolution because the last tap reads it back.
      std::copy_n(res, c, layer.history.data() + (t & layer.mask) * c);
      std::copy_n(layer.conv_bias.data(), mid, conv);
      const std::size_t k_last = layer.kernel - 1;
      for (std::size_t k = 0; k < layer.kernel; ++k) {
        // With kernel 3, dilation 4 and t = 10, the taps read frames 2, 6 and 10. Early on the
        // subtraction wraps, and the mask still lands in the ring: t = 3 less 8 under mask 15 is
        // slot 11.
        const std::uint64_t f = (t - static_cast<std::uint64_t>(k_last - k) * layer.dilation) & layer.mask;
        matvec_add(conv, layer.taps[k], mid, layer.history.data() + f * c, c);
      }
      for (std::size_t o = 0; o < mid; ++o) conv[o] = layer.mixin[o] * x + conv[o];
      if (arr.gated) {
        apply_activation(arr.activation, {conv, c});
        // The upper c values gate the lower c, and only the lower half is used afterwards.
        for (std::size_t j = 0; j < c; ++j) conv[j] = fast_sigmoid(conv[c + j]) * conv[j];
      } else {
        apply_activation(arr.activation, {conv, mid});
      }
      for (std::size_t i = 0; i < c; ++i) head_sum[i] = conv[i] + head_sum[i];
      for (std::size_t i = 0; i < c; ++i) next[i] = res[i] + layer.out_bias[i];
      matvec_add(next, layer.out_weights, c, conv, c);
      std::swap(res, next);
    }
    std::copy_n(arr.head_bias.data(), arr.head_size, head_out);
    matvec_add(head_out, arr.head_weights, arr.head_size, head_sum, c);
    std::copy_n(res, c, array_input_.data());
    n_in = c;
  }
  return head_scale * head_out[0];
}

}  // namespace hm::voltarn
