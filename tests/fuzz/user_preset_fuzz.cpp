// User preset files of any device: a text that reads writes back to the same preset, and its
// device plays it (values over the defaults, with its state text) with finite output.
#include <algorithm>
#include <cmath>

#include "engine/catalog/catalog.h"
#include "engine/presets/user_presets.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  using namespace hm;
  std::vector<std::string> seeds;
  UserPreset p;
  p.name = "Night Bus";
  p.type = "calmyr";
  p.category = "pad";
  p.about = "slow and wide";
  p.tags = {"pad", "slow"};
  p.params = {{"cutoff", 1200.0}, {"resonance", 0.3}};
  p.state = R"({"preset":"Warm Pad"})";
  seeds.push_back(write_user_preset_json(p));
  p.type = "voltarn";
  p.params = {{"gain", 0.7}};
  p.state = std::nullopt;
  seeds.push_back(write_user_preset_json(p));
  p.type = "harlune";
  p.params = {};
  p.state = R"({"set":"neo-soul","tonic":"Bb"})";
  seeds.push_back(write_user_preset_json(p));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  const PresetReadResult read = parse_user_preset(fuzz::as_text(data, size));
  if (!read.preset) return 0;
  const UserPreset& p = *read.preset;
  const PresetReadResult again = parse_user_preset(write_user_preset_json(p));
  fuzz::check(again.preset.has_value(), "the written preset does not read back");
  const UserPreset& q = *again.preset;
  fuzz::check(q.name == p.name && q.type == p.type && q.category == p.category && q.about == p.about &&
                  q.tags == p.tags && q.params == p.params && q.state == p.state,
              "the written preset reads back different");
  const DeviceInfo* info = device_info(p.type);
  if (!info) return 0;
  ParamMap values = default_param_map(info->params);
  // As the shell applies a preset: a value of no row is dropped, the rest kept within their rows.
  for (const auto& [name, value] : p.params)
    if (auto row = param_index(info->params, name); row && std::isfinite(value))
      values.insert_or_assign(name, std::clamp(value, info->params[*row].min, info->params[*row].max));
  const std::optional<std::string_view> state = p.state ? std::optional<std::string_view>(*p.state) : std::nullopt;
  fuzz::check_plays(info->id, values, state, "the preset's device played a non-finite or absurd sample");
  return 0;
}
