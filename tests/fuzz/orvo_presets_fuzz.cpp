// Orvo's preset text (the factory list's format): every preset a text gives holds finite values,
// and Orvo plays the first one, laid over the defaults, with finite output.
#include <cmath>
#include <variant>

#include "engine/catalog/catalog.h"
#include "engine/dsp/orvo/presets/factory_presets.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  return hm::fuzz::cut_entries(hm::orvo_factory_preset_text(), "\n= ", 3, 24);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  auto read = parse_factory_presets(fuzz::as_text(data, size));
  const auto* presets = std::get_if<std::vector<FactoryPreset>>(&read);
  if (!presets || presets->empty()) return 0;
  for (const FactoryPreset& p : *presets)
    for (const auto& [name, value] : p.params) fuzz::check(std::isfinite(value), "a preset holds a non-finite value");
  const DeviceInfo* info = device_info("orvo");
  ParamMap values = default_param_map(info->params);
  for (const auto& [name, value] : presets->front().params) values.insert_or_assign(name, value);
  fuzz::check_plays("orvo", values, std::nullopt, "Orvo played a non-finite or absurd sample");
  return 0;
}
