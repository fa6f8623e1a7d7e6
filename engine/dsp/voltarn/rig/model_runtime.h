#pragma once
// Rigs with a neural model play at the model's own rate: two chains holding the model, and a
// windowed-sinc converter pair per channel when the host runs at another rate.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <memory>
#include <optional>
#include <vector>

#include "engine/dsp/voltarn/rig/rig_chain.h"

namespace hm::voltarn {

struct SincTable {
  std::size_t half = 0;     // H: each row has 2H taps
  std::vector<float> rows;  // 257 rows, phase p / 256
};

// [any-thread] Kaiser-windowed (beta 9) sinc rows for the ratio r, each row summing to 1.
SincTable sinc_table(double ratio);

// One side of a converter: input samples at one rate in, output samples at the other out.
struct ConverterSide {
  SincTable table;
  double step = 1.0;  // input samples per output sample
  std::vector<float> ring;
  std::uint64_t mask = 0;
  std::uint64_t pushed = 0;
  double offset = 0.0;
  std::uint64_t next = 0;

  // [audio-thread, no alloc]
  void push(float x) { ring[pushed++ & mask] = x; }
  // [audio-thread, no alloc] whether the next output's window is all in.
  bool ready() const;
  // [audio-thread, no alloc] the next output; only when ready.
  float take();
  // [audio-thread, no alloc]
  void clear();
};

class RateConverter {
 public:
  // [main-thread]
  RateConverter(double host_rate, double model_rate);

  // [audio-thread, no alloc] one host sample through the chain at the model's rate; G samples late.
  float process(float x, RigChain& chain, const ChainParams& p, const Voicing& v) {
    up_.push(x);
    while (up_.ready()) down_.push(chain.step(up_.take(), p, v));
    return down_.ready() ? down_.take() : 0.0f;
  }
  // [audio-thread, no alloc] rings silent and positions back to the start.
  void clear() {
    up_.clear();
    down_.clear();
  }
  unsigned latency() const { return latency_; }
  // [audio-thread, no alloc] the other converter's rings and positions, side by side where the
  // rings have one length.
  void copy_state_from(const RateConverter& o) {
    for (auto [mine, theirs] : {std::pair{&up_, &o.up_}, std::pair{&down_, &o.down_}}) {
      if (mine->ring.size() != theirs->ring.size()) continue;
      std::copy(theirs->ring.begin(), theirs->ring.end(), mine->ring.begin());
      mine->pushed = theirs->pushed;
      mine->next = theirs->next;
    }
  }
  const ConverterSide& up() const { return up_; }
  const ConverterSide& down() const { return down_; }

 private:
  ConverterSide up_, down_;
  unsigned latency_ = 0;
};

struct ModelRuntime {
  std::vector<RigChain> chains;                    // two, at the model's rate
  std::vector<std::optional<RateConverter>> converters;  // two, both present or both absent

  unsigned latency() const { return converters[0] ? converters[0]->latency() : 0; }
  float model_rate() const { return chains[0].sample_rate(); }
};

// Rates a stored capture may run at; past them no runtime is built.
inline constexpr double kMinCaptureRate = 8000.0;

// [main-thread] the runtime of the rig's capture (which wins) or learned network at the host rate;
// none when the rig has neither, the model cannot be built or its rate is out of range.
std::unique_ptr<ModelRuntime> build_model_runtime(const Rig& rig, float host_rate);

}  // namespace hm::voltarn
