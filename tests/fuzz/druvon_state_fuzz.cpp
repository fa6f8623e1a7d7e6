// Druvon's state text (kit, mix, pad and mic departures, user samples): what reads writes back to
// the same state; the device takes any text and plays finite output.
#include "engine/catalog/catalog.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  using namespace hm;
  DruvonState state;
  state.kit_id = "demo-two-mic";
  state.mix = "Tight";
  state.pads[36] = {{"tune", 2.0}, {"level_db", -3.5}};
  state.mics["room"] = {{"level_db", -6.0}, {"mute", 1.0}};
  Assign a;
  a.note = 38;
  a.file = "/nonexistent/snare.wav";
  a.mode = "add_layer";
  a.vel = std::pair<std::uint8_t, std::uint8_t>(64, 127);
  state.samples.push_back(a);
  state.raw = true;
  return {*state.to_json(), R"({"kit":"/nonexistent/kit","raw":false})"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  const std::string_view text = fuzz::as_text(data, size);
  if (auto state = DruvonState::from_json(text)) {
    if (auto written = state->to_json()) {
      auto again = DruvonState::from_json(*written);
      fuzz::check(again.has_value(), "the written state does not read back");
      fuzz::check(*again == *state, "the written state reads back different");
    } else {
      fuzz::check(state->is_default(), "a state with values wrote nothing");
    }
  }
  const DeviceInfo* info = device_info("druvon");
  fuzz::check_plays("druvon", default_param_map(info->params), text, "Druvon played a non-finite or absurd sample");
  return 0;
}
