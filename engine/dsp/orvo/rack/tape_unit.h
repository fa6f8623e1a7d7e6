#pragma once
// Tape stop: the read head falls behind the input as the tape slows, so the pitch and level
// sink together; releasing the stop fades back to the live signal.
#include <array>
#include <cstddef>
#include <vector>

#include "engine/dsp/orvo/rack/fx_unit.h"

namespace hm {

// Own value: stop (0 running, 1 stopped).
class TapeStopUnit final : public FxUnit {
 public:
  void prepare(float sample_rate) override;
  // Clears the sound but keeps the write index.
  void reset() override;
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;

  const std::vector<float>& memory(std::size_t ch) const { return lines_[ch]; }
  std::size_t write_position() const { return write_; }
  float lag() const { return lag_; }
  float engagement() const { return engagement_; }

 private:
  std::array<std::vector<float>, 2> lines_;
  std::size_t write_ = 0;
  float rate_ = 48000.0f;
  float lag_ = 0.0f;         // samples the read head trails the write head
  float engagement_ = 0.0f;  // 0 live .. 1 fully on tape
};

}  // namespace hm
