#pragma once
// A rig's learned network made playable: a tcn (dilated causal convolutions with skip outputs)
// or a gru (one layer of gated units), warmed up over silence when built.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/dsp/voltarn/rigdata/learned.h"

namespace hm::voltarn {

struct TcnLayer {
  std::vector<std::uint64_t> tap_delays;
  std::vector<float> conv_weights;  // (output i, tap k, input j) at (i*K + k)*W + j
  std::vector<float> conv_bias;
  std::vector<float> skip_weights;
  std::vector<float> history;  // frames x W
  std::uint64_t mask = 0;
};

class LearnedNet {
 public:
  LearnedKind kind = LearnedKind::tcn;
  bool solo = false;
  std::size_t inputs = 1;
  std::size_t width = 1;
  float in_gain[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  float silence_offset = 0.0f;

  // [audio-thread, no alloc] one sample from values[0 .. inputs).
  float step(std::span<const float> values);
  // [audio-thread, no alloc] back to the state the warm-up left.
  void reset();
  // [audio-thread, no alloc] the other network's running state, when both share kind and layout.
  void copy_state_from(const LearnedNet& other);

 private:
  friend LearnedNet build_learned_net(const DecodedLearned& record);
  float step_tcn(std::span<const float> values);
  float step_gru(std::span<const float> values);

  std::vector<float> warm_snapshot_;
  // tcn
  std::vector<float> input_weights_, input_bias_;
  std::vector<TcnLayer> layers_;
  float output_bias_ = 0.0f;
  std::vector<float> residual_, layer_out_;
  std::uint64_t counter_ = 0;
  std::size_t kernel_ = 1;
  // gru
  std::vector<float> weights_;
  std::size_t wh_ = 0, b_ = 0, bhn_ = 0, wout_ = 0, bout_ = 0;
  std::vector<float> hidden_, next_hidden_;
};

// [main-thread] lays the checked record out and warms it up.
LearnedNet build_learned_net(const DecodedLearned& record);

}  // namespace hm::voltarn
