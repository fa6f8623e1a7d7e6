#include "engine/dsp/orvo/rack/reverb_unit.h"

#include <algorithm>

#include "engine/dsp/tap/tap.h"

namespace hm {
namespace {

constexpr const char* kSettingKeys[5] = {"size", "damping", "predelay_ms", "low_cut", "width"};

}  // namespace

ReverbUnit::ReverbUnit() : room_(TapSet::make(2, 0)) {
  applied_.fill(std::numeric_limits<float>::quiet_NaN());
  for (const char* key : kSettingKeys) settings_[key] = 0.0;
  settings_["mix"] = 1.0;  // the unit mixes itself
}

void ReverbUnit::prepare(float sample_rate) {
  room_.prepare(sample_rate);
  applied_.fill(std::numeric_limits<float>::quiet_NaN());
}

void ReverbUnit::set_params(std::span<const float> values) {
  const std::span<const float> wanted = values.first(applied_.size());
  if (std::equal(applied_.begin(), applied_.end(), wanted.begin())) return;
  std::copy(wanted.begin(), wanted.end(), applied_.begin());
  for (std::size_t i = 0; i < applied_.size(); ++i) settings_.find(kSettingKeys[i])->second = applied_[i];
  room_.apply_params(settings_);
}

void ReverbUnit::process(std::span<const float>, std::span<float>, std::span<float>, const FxUnitContext&) {}

}  // namespace hm
