#pragma once
// One rack unit as a complete effect device: the unit's own values are the device's catalog
// rows, in order; the taps carry an input and an output scope and the unit's readouts.
#include <memory>
#include <span>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/orvo/rack/fx_unit.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

class FxUnitDevice final : public Device {
 public:
  // The note frequency every unit hears outside the synthesizer.
  static constexpr float kNoteHz = 220.0f;

  // [main-thread] values start at the catalog defaults; the unit is used as it is built.
  FxUnitDevice(const DeviceInfo& info, std::unique_ptr<FxUnit> unit);

  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc] cut into sub-blocks of at most 64 samples, each with its own song
  // position and sidechain slice.
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override { unit_->reset(); }
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  std::span<const float> values() const { return values_; }
  FxUnit& unit() { return *unit_; }

 private:
  std::vector<float> values_;
  std::unique_ptr<FxUnit> unit_;
  std::span<const ParamSpec> specs_;
  TapWriter taps_;
  float sample_rate_ = 48000.0f;
};

// [main-thread] the factory a device record names: `.make = make_fx_unit_device<DistUnit, distortion_info>`.
template <class Unit, const DeviceInfo& Info>
DeviceBox make_fx_unit_device() {
  return std::make_unique<FxUnitDevice>(Info, std::make_unique<Unit>());
}

}  // namespace hm
