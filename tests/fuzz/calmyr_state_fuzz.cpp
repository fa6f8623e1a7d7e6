// Calmyr's state text (the preset the sound came from): a text that reads writes back to the same
// state, and Calmyr plays any text with finite output.
#include "engine/catalog/catalog.h"
#include "engine/dsp/calmyr/calmyr_presets.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  return {R"({"preset":"Warm Pad"})", R"({"preset":null,"other":[1,{"a":2}]})", "{}"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  const std::string_view text = fuzz::as_text(data, size);
  if (auto state = CalmyrState::from_json(text)) {
    if (auto written = state->to_json()) {
      auto again = CalmyrState::from_json(*written);
      fuzz::check(again && again->preset == state->preset, "the written state reads back different");
    } else {
      fuzz::check(!state->preset, "a state with a preset wrote nothing");
    }
  }
  const DeviceInfo* info = device_info("calmyr");
  fuzz::check_plays("calmyr", default_param_map(info->params), text, "Calmyr played a non-finite or absurd sample");
  return 0;
}
