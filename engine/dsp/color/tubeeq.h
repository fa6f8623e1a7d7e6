#pragma once
// Tube EQ (device id "tubeeq"): a passive-style program EQ. Low boost and cut shelves tied to
// one stepped frequency, a high bell of variable width and a gentle top shelf, then a tube
// polynomial (mostly even harmonics), a DC-blocking high-pass and the output gain. The eight
// filter controls glide (frequencies in octaves) and the sections follow once per 32 frames.
#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/filters/param_smoother.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// The eight filter settings of one parameter map, frequencies in Hz.
struct TubeEqSettings {
  float low_hz, low_boost_db, low_cut_db, high_hz, high_boost_db, high_width, high_cut_hz, high_cut_db;

  // [any-thread, no alloc] enums rounded and capped, missing names at their defaults.
  static TubeEqSettings from_params(const ParamMap& map);
};

// Scope taps: 0 mono input, 1 mono output. Readouts: 0 largest tube term, 1 output peak.
class TubeEq final : public Device {
 public:
  enum Section { kLowBoostShelf, kLowCutShelf, kHighBell, kHighCutShelf, kDcBlock, kSections };
  // Filter controls first (the sections are designed from these), then drive and output.
  enum Control { kLowFreq, kLowBoostDb, kLowCutDb, kHighFreq, kHighBoostDb, kHighWidth, kHighCutFreq,
                 kHighCutDb, kDrive, kOutput, kControls };
  static constexpr std::size_t kFilterControls = 8;

  // [main-thread]
  TubeEq();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return meters_.shared(); }

  const ParamSmoother& control(Control c) const { return controls_[c]; }
  const Biquad& section(std::size_t channel, Section s) const { return sections_[channel][s]; }

 private:
  // [audio-thread, no alloc] one glide step of the filter controls; redesigns when one moved.
  void update_filters(bool force);

  TapWriter meters_;
  std::array<ParamSmoother, kControls> controls_{};
  std::array<std::array<Biquad, kSections>, 2> sections_{};
  std::array<float, kFilterControls> designed_{};
  float sample_rate_ = 48000.0f;
};

}  // namespace hm
