// Calmyr's preset text (the factory list's format): every preset a text gives holds finite values
// for Calmyr's rows, and Calmyr plays the first one with finite output.
#include <cmath>
#include <variant>

#include "engine/catalog/catalog.h"
#include "engine/dsp/calmyr/calmyr_presets.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  return hm::fuzz::cut_entries(hm::calmyr_factory_preset_text(), "\n= ", 3, 24);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  auto read = parse_calmyr_presets(fuzz::as_text(data, size));
  const auto* presets = std::get_if<std::vector<CalmyrPreset>>(&read);
  if (!presets || presets->empty()) return 0;
  const DeviceInfo* info = device_info("calmyr");
  for (const CalmyrPreset& p : *presets)
    for (const auto& [name, value] : p.params) {
      fuzz::check(std::isfinite(value), "a preset holds a non-finite value");
      fuzz::check(param_index(info->params, name).has_value(), "a preset holds a value of no row");
    }
  fuzz::check_plays("calmyr", presets->front().params, std::nullopt, "Calmyr played a non-finite or absurd sample");
  return 0;
}
