#include "engine/dsp/orvo/rack/comp_unit.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr const char* kSettingKeys[5] = {"threshold_db", "ratio", "attack_ms", "release_ms", "makeup_db"};

}  // namespace

CompUnit::CompUnit() : meter_set_(compressor_.meters()) {
  applied_.fill(kNaN);
  for (const char* key : kSettingKeys) settings_[key] = 0.0;
  settings_["knee_db"] = 6.0;
  settings_["mix"] = 1.0;  // the unit mixes itself
}

void CompUnit::prepare(float sample_rate) {
  rate_ = sample_rate;
  compressor_.prepare(sample_rate, Compressor::kChunk);
  bands_.prepare(sample_rate);
  applied_.fill(kNaN);
}

void CompUnit::reset() {
  compressor_.reset();
  bands_.reset();
}

std::uint32_t CompUnit::meter_decimation() const {
  return round_to<std::uint32_t>(meter_set_->sample_rate.load() / meter_set_->points_per_second.load());
}

void CompUnit::set_params(std::span<const float> values) {
  const std::span<const float> wanted = values.subspan(2, applied_.size());
  // NaN never equals, so a fresh unit always takes its first settings.
  if (std::equal(applied_.begin(), applied_.end(), wanted.begin())) return;
  std::copy(wanted.begin(), wanted.end(), applied_.begin());
  for (std::size_t i = 0; i < applied_.size(); ++i) settings_.find(kSettingKeys[i])->second = applied_[i];
  compressor_.apply_params(settings_);
  ++reconfigurations_;
}

void CompUnit::process(std::span<const float>, std::span<float>, std::span<float>, const FxUnitContext&) {}

}  // namespace hm
