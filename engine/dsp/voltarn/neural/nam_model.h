#pragma once
// A NAM capture made playable: WaveNet, LSTM or Linear, one sample in and one out, settled on
// silence when built and returned to that settled state by reset.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/dsp/voltarn/neural/wavenet.h"
#include "engine/dsp/voltarn/rigdata/capture.h"
#include "engine/dsp/voltarn/rigdata/model_limits.h"

namespace hm::voltarn {

struct LstmLayer {
  std::size_t in = 1;
  std::size_t h = 1;
  std::vector<float> gate_matrix;  // 4h x (in + h), input-major
  std::vector<float> gate_bias;    // 4h
  std::vector<float> initial_hidden;
  std::vector<float> initial_cell;
  std::vector<float> xh;     // the layer's input, then its hidden state
  std::vector<float> c;      // cell state
  std::vector<float> gates;  // scratch
};

struct LstmModel {
  std::vector<LstmLayer> layers;
  std::vector<float> head_weights;
  float head_bias = 0.0f;
  float step(float x);
};

struct LinearModel {
  std::vector<float> linear_taps;  // the file's weights reversed
  float bias = 0.0f;
  std::vector<float> history;  // two copies of the last receptive field, R apart
  std::size_t pos = 0;
  float step(float x);
};

enum class NamKind : std::uint8_t { wavenet, lstm, linear };

class NamModel {
 public:
  NamKind kind = NamKind::linear;
  double sample_rate = 0.0;
  WaveNetModel wavenet;
  LstmModel lstm;
  LinearModel linear;

  // [audio-thread, no alloc]
  float step(float x) {
    switch (kind) {
      case NamKind::wavenet: return wavenet.step(x);
      case NamKind::lstm: return lstm.step(x);
      case NamKind::linear: return linear.step(x);
    }
    return 0.0f;
  }
  // [audio-thread, no alloc] back to the state the prewarm left.
  void reset();
  // [audio-thread, no alloc] the other model's running state, when both are of one kind (a
  // WaveNet layer's history only where its ring has the other's length).
  void copy_state_from(const NamModel& other);
  // [main-thread] start state, run on silence, keep the result as the warm state.
  void prewarm();
  // [any-thread] steps the prewarm runs.
  std::uint64_t prewarm_steps() const;

 private:
  std::vector<std::vector<float>> warm_;  // histories (WaveNet, Linear) or xh then c per layer (LSTM)
  std::uint64_t warm_counter_ = 0;
  std::size_t warm_pos_ = 0;
};

// [any-thread] the capture's model, built and prewarmed, or the message saying why it cannot play.
std::variant<NamModel, std::string> build_nam_model(const Capture& capture);

// [any-thread] a JSON integer that is not negative (a number with a fraction or an exponent is
// none), as layout sizes are read.
std::optional<std::uint64_t> layout_size(const Json& v);

// [any-thread] the weight list of a capture's text; none when the text is not Base64. One to
// three bytes left at the end are ignored.
std::optional<std::vector<float>> decode_capture_weights(std::string_view text);

}  // namespace hm::voltarn
