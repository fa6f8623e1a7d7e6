/*
 * Runs the room on copies of the input and blends its output with the dry signal here. Settings
 * travel separately from audio: set_params passes the five room settings on when they differ from
 * the last ones applied, while process reads just the mix, so set_params has to come first for new
 * settings to be heard.
 */
#include "engine/dsp/orvo/rack/reverb_unit.h"

#include <algorithm>

#include "engine/dsp/tap/tap.h"

namespace hm {
namespace {

constexpr const char* kSettingKeys[5] = {"size", "damping", "predelay_ms", "low_cut", "width"};

}  // namespace

ReverbUnit::ReverbUnit() : room_(TapSet::make(2, 0)) {
  // NaN equals nothing, so the first set_params is certain to reach the room.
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
  // The constructor inserted these keys, so find cannot return end here.
  for (std::size_t i = 0; i < applied_.size(); ++i) settings_.find(kSettingKeys[i])->second = applied_[i];
  room_.apply_params(settings_);
}

void ReverbUnit::process(std::span<const float> values, std::span<float> left, std::span<float> right,
                         const FxUnitContext&) {
  constexpr std::size_t kChunk = 64;
  const float mix = values[5];
  float wet_l[kChunk], wet_r[kChunk];
  const std::size_t n = std::min(left.size(), right.size());
  for (std::size_t at = 0; at < n; at += kChunk) {
    const std::size_t m = std::min(kChunk, n - at);
    float* l = left.data() + at;
    float* r = right.data() + at;
    // The room overwrites its buffers, so it gets copies and the dry samples stay in l and r.
    std::copy_n(l, m, wet_l);
    std::copy_n(r, m, wet_r);
    room_.process(std::span<float>(wet_l, m), std::span<float>(wet_r, m));
    for (std::size_t j = 0; j < m; ++j) {
      l[j] = wet_l[j] * mix + l[j] * (1.0f - mix);
      r[j] = wet_r[j] * mix + r[j] * (1.0f - mix);
    }
  }
}

}  // namespace hm
