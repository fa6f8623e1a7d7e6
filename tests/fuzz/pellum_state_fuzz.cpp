// The sampled player's state text (instrument path, id, articulation), read by the manifest's
// record reader: what reads writes back to the same state; the player takes any text.
#include <variant>

#include "engine/catalog/catalog.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  return {R"({"instrument":"/nonexistent/Upright","id":"upright-piano","articulation":"sustain"})",
          R"(["demo-keys",null,"staccato"])", R"({"id":"demo-keys","x":[1,{"y":null}]})"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  using hm::sampled::PellumState;
  const std::string_view text = fuzz::as_text(data, size);
  auto read = PellumState::from_json(text);
  if (const PellumState* state = std::get_if<PellumState>(&read)) {
    if (auto written = state->to_json()) {
      auto again = PellumState::from_json(*written);
      fuzz::check(std::holds_alternative<PellumState>(again), "the written state does not read back");
      fuzz::check(std::get<PellumState>(again) == *state, "the written state reads back different");
    } else {
      fuzz::check(*state == PellumState{}, "a state with values wrote nothing");
    }
  }
  const DeviceInfo* info = device_info("sampled");
  fuzz::check_plays("sampled", default_param_map(info->params), text, "the player played a non-finite or absurd sample");
  return 0;
}
