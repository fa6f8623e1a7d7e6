#pragma once
// The WaveNet kind of a NAM capture: layer arrays of dilated convolutions stepped one sample at
// a time. Matrices are input-major (element (o, i) of an R-output matrix at i*R + o) and each
// layer keeps its dilated history in a power-of-two ring addressed by the step counter.
#include <cstdint>
#include <vector>

#include "engine/dsp/voltarn/neural/neural_math.h"

namespace hm::voltarn {

struct WaveNetLayer {
  std::size_t kernel = 1;
  std::size_t dilation = 1;
  std::vector<std::vector<float>> taps;  // kernel matrices of mid x channels, tap 0 the oldest
  std::vector<float> conv_bias;          // mid
  std::vector<float> mixin;              // mid
  std::vector<float> out_weights;        // channels x channels
  std::vector<float> out_bias;           // channels
  std::vector<float> history;            // frames x channels
  std::uint64_t mask = 0;
};

struct WaveNetLayerArray {
  std::size_t channels = 0;
  std::size_t head_size = 0;
  std::size_t input_size = 0;
  bool gated = false;
  NamActivation activation = NamActivation::tanh;
  std::vector<float> rechannel;  // channels x input_size
  std::vector<WaveNetLayer> layers;
  std::vector<float> head_weights;  // head_size x channels
  std::vector<float> head_bias;     // head_size
  std::size_t mid() const { return gated ? 2 * channels : channels; }
};

class WaveNetModel {
 public:
  std::vector<WaveNetLayerArray> arrays;
  std::uint64_t counter = 0;
  std::uint64_t receptive_field = 1;
  float head_scale = 1.0f;

  // [main-thread] sizes the six working vectors; call once the arrays are filled.
  void allocate_working(std::size_t widest);
  // [audio-thread, no alloc]
  float step(float x) { return run(x); }
  // [any-thread] a step over silence, as the prewarm runs it.
  void warm_step() { (void)run(0.0f); }

 private:
  float run(float x);
  std::vector<float> residual_, next_residual_, conv_out_, head_sum_, head_out_, array_input_;
};

}  // namespace hm::voltarn
