// The chord tool's state text (chord set, tonic spelling, typed chords): a text that reads writes
// back to the same state; the chord map built from any text plays without fault.
#include <variant>

#include "engine/catalog/catalog.h"
#include "engine/harlune/state.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  return {hm::HarluneState::default_json(),
          R"({"set":"neo-soul","tonic":"Bb","custom":["Cmaj7",null,"F#m7b5/C","bVII9","",null,"Ab13#11"]})",
          R"(["lofi-jazz","F#",["ii7","V7sus4","Imaj9","vi","IV6/9","iii","V/V","bII7","#iv°7","sus2","add9","N6"]])"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  const std::string_view text = fuzz::as_text(data, size);
  auto read = HarluneState::from_json(text);
  if (const HarluneState* state = std::get_if<HarluneState>(&read)) {
    auto again = HarluneState::from_json(HarluneState::to_json(*state));
    fuzz::check(std::holds_alternative<HarluneState>(again), "the written state does not read back");
    fuzz::check(std::get<HarluneState>(again) == *state, "the written state reads back different");
  }
  HarluneState::parse_or_default(text);
  const DeviceInfo* info = device_info("harlune");
  fuzz::check_plays("harlune", default_param_map(info->params), text, "the chord tool failed");
  return 0;
}
