#pragma once
// Stands in for a device whose signal processing has not been built yet: passes audio
// through unchanged, keeps every interface default and has an empty TapSet.
#include <string_view>

#include "engine/device/device.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

class PlaceholderDevice final : public Device {
 public:
  explicit PlaceholderDevice(std::string_view id) : id_(id), taps_(TapSet::make(0, 0)) {}
  void prepare(float sample_rate, std::size_t) override { taps_.prepare(sample_rate); }
  void apply_params(const ParamMap&) override {}
  void process(std::span<float>, std::span<float>, const ProcessContext&) override {}
  void reset() override {}
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }
  std::string_view id() const { return id_; }

 private:
  std::string_view id_;
  TapWriter taps_;
};

}  // namespace hm
