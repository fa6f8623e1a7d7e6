#pragma once
// The rack's compressor and the three-band upward/downward compressor. Both modes of the
// rack unit share one band path, `OttBands`; the stand-alone `ott` device runs it alone.
#include <array>
#include <cstddef>
#include <limits>
#include <memory>

#include "engine/device/params.h"
#include "engine/dsp/builtin/compressor.h"
#include "engine/dsp/orvo/rack/crossover3.h"
#include "engine/dsp/orvo/rack/fx_unit.h"

namespace hm {

class OttBands {
 public:
  static constexpr float kRestDb = -90.0f;

  // [any-thread, no alloc] a band's gain change in dB at `level_db`: quiet bands are lifted,
  // loud ones pulled down, and near silence the lift fades out so the floor is not raised.
  static float gain_change_db(float level_db, float amount);

  // [main-thread]
  void prepare(float sample_rate) {
    rate_ = sample_rate;
    crossover_.prepare(sample_rate);
  }
  // [audio-thread, no alloc]
  void reset() {
    crossover_.clear();
    levels_.fill(kRestDb);
  }
  // [audio-thread, no alloc] in place, any length; makeup is a linear gain.
  void process(float amount, float attack_ms, float release_ms, float makeup, float mix,
               std::span<float> left, std::span<float> right);
  // [audio-thread, no alloc] band levels (low, mid, high) and their gain changes, in dB.
  void meters(std::array<float, 8>& out) const;

  const std::array<float, 3>& levels() const { return levels_; }
  const Crossover3& crossover() const { return crossover_; }

 private:
  Crossover3 crossover_;
  float rate_ = 48000.0f;
  std::array<float, 3> levels_{kRestDb, kRestDb, kRestDb};
  float amount_ = 0.0f;
};

// Own values: amount, attack_ms, release_ms, makeup_db, mix.
class OttUnit final : public FxUnit {
 public:
  void prepare(float sample_rate) override { bands_.prepare(sample_rate); }
  void reset() override { bands_.reset(); }
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;
  void meters(std::array<float, 8>& out) override { bands_.meters(out); }
  const OttBands& bands() const { return bands_; }

 private:
  OttBands bands_;
};

// Own values: mode (below 0.5 one band, else three bands), amount, threshold_db, ratio,
// attack_ms, release_ms, makeup_db, mix.
class CompUnit final : public FxUnit {
 public:
  // [main-thread]
  CompUnit();
  void prepare(float sample_rate) override;
  void reset() override;
  // Reconfigures the compressor only when one of its five settings moved: the mix and the
  // three-band values are read per block.
  void set_params(std::span<const float> values) override;
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;

  // The compressor's meter set (four taps), decimated to about 120 readouts a second.
  const TapSet& meter_set() const { return *meter_set_; }
  std::uint32_t meter_decimation() const;
  const OttBands& bands() const { return bands_; }
  const Compressor& compressor() const { return compressor_; }
  int reconfigurations() const { return reconfigurations_; }

 private:
  Compressor compressor_;
  std::shared_ptr<TapSet> meter_set_;
  OttBands bands_;
  // threshold_db, ratio, attack_ms, release_ms, makeup_db as last applied; NaN = none yet.
  std::array<float, 5> applied_;
  // Built once with every key the compressor is given, so that reconfiguring on the audio
  // thread only overwrites values and never allocates.
  ParamMap settings_;
  float rate_ = 48000.0f;
  int reconfigurations_ = 0;
};

}  // namespace hm
