#pragma once
// The unit kinds of the Orvo rack; the larger kinds have headers of their own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/orvo/filter/orvo_filter.h"
#include "engine/dsp/orvo/rack/comp_unit.h"
#include "engine/dsp/orvo/rack/delay_unit.h"
#include "engine/dsp/orvo/rack/fx_unit.h"
#include "engine/dsp/orvo/rack/gate_unit.h"
#include "engine/dsp/orvo/rack/pump_unit.h"
#include "engine/dsp/orvo/rack/reverb_unit.h"
#include "engine/dsp/orvo/rack/shimmer_unit.h"
#include "engine/dsp/orvo/rack/tape_unit.h"

namespace hm {

// Samples for a delay of `seconds`: the power of two at least floor(seconds x rate) + 8.
std::size_t rack_delay_length(double seconds, float sample_rate);

// Unit 0 and the stand-alone distortion: ten shapers behind a pre high-pass whose low band
// bypasses them, a tone low-pass, a DC blocker, a level follower and a dry/wet mix.
class DistUnit final : public FxUnit {
 public:
  void prepare(float sample_rate) override;
  void reset() override;
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;
  void meters(std::array<float, 8>& out) override;

  // [any-thread, no alloc] the memoryless shapers (not bitcrush or downsample) at drive G.
  static float shape(unsigned type, float v, float drive_db);

 private:
  Biquad tone_[2], pre_[2];
  float tone_hz_ = 0.0f, pre_hz_ = 0.0f;
  float held_[2] = {}, dc_[2] = {};
  float rate_ = 48000.0f;
  float counter_ = 0.0f;
  float in_level_ = 0.0f, out_level_ = 0.0f;
};

class FilterUnit final : public FxUnit {
 public:
  void prepare(float sample_rate) override { filter_.prepare(sample_rate); }
  void reset() override { filter_.reset(); }
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;
  const OrvoFilter& filter() const { return filter_; }

 private:
  OrvoFilter filter_;
};

class EqUnit final : public FxUnit {
 public:
  EqUnit();
  void prepare(float sample_rate) override;
  void reset() override;
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;
  const Biquad& section(std::size_t i) const { return bands_[i]; }

 private:
  std::array<Biquad, 6> bands_{};  // left low, bell, high; right low, bell, high
  float rate_ = 48000.0f;
  std::array<float, 7> designed_{};
};

class WahUnit final : public FxUnit {
 public:
  void prepare(float sample_rate) override;
  void reset() override;
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override;
  void meters(std::array<float, 8>& out) override;
  float cutoff() const { return cutoff_; }
  float envelope() const { return envelope_; }

 private:
  OrvoFilter filter_;
  float rate_ = 48000.0f;
  float envelope_ = 0.0f;
  float cutoff_ = 0.0f;
};

// The base of the units built on delay memories: prepare sizes `lines` zeroed memories of
// rack_delay_length(seconds) each; reset zeroes them and keeps the write position.
class DelayLinesUnit : public FxUnit {
 public:
  DelayLinesUnit(std::size_t lines, double seconds) : memory_(lines), seconds_(seconds) {}
  void prepare(float sample_rate) override;
  void reset() override;
  const std::vector<float>& memory(std::size_t i) const { return memory_[i]; }
  std::size_t write_position() const { return write_; }

 protected:
  std::vector<std::vector<float>> memory_;
  double seconds_;
  float rate_ = 48000.0f;
  std::size_t write_ = 0;
};

}  // namespace hm
