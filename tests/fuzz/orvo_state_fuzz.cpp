// Orvo's state text: the preset name and the user wavetables (base64 harmonic frames). A text
// that reads writes back to the same state, and Orvo plays any text with finite output.
#include <variant>

#include "engine/catalog/catalog.h"
#include "engine/dsp/orvo/state/orvo_state.h"
#include "fuzz_support.h"

// The first seed leaves its middle slot empty between two tables. The last declares 32 frames of
// 1023 harmonics but carries only four base64 characters, which is three bytes.
std::vector<std::string> fuzz_seeds() {
  using namespace hm;
  OrvoState state;
  state.preset = "Glass Keys";
  state.user = {UserTable{"Glass", "two bells", "AAD/fwBAAIAA/38AAA==", 2, 2}, std::nullopt,
                UserTable{"Saw", "", "////fw==", 1, 1}};
  return {*OrvoState::to_json(state), R"({"preset":null,"user":[null,null,null]})",
          R"({"user":[{"name":"a","about":"","frames":32,"harm":1023,"data":"AAAA"}]})"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  const std::string_view text = fuzz::as_text(data, size);
  auto read = OrvoState::from_json(text);
  if (const OrvoState* state = std::get_if<OrvoState>(&read)) {
    // The writer may return nothing, and that is accepted only for a state with neither a preset
    // nor a table in its slots, which the else branch checks.
    const std::optional<std::string> written = OrvoState::to_json(*state);
    if (written) {
      auto again = OrvoState::from_json(*written);
      fuzz::check(std::holds_alternative<OrvoState>(again), "the written state does not read back");
      fuzz::check(std::get<OrvoState>(again) == *state, "the written state reads back different");
    } else {
      fuzz::check(!state->preset, "a state with a preset wrote nothing");
      for (const auto& slot : state->user) fuzz::check(!slot, "a state with a user table wrote nothing");
    }
  }
  // From here on the raw input is used, not the rewritten text, so input that from_json refused
  // still has to give a full set of slots and play.
  fuzz::check(orvo_state_user_slots(text).size() == kUserTableSlots, "not three user slots");
  const DeviceInfo* info = device_info("orvo");
  fuzz::check_plays("orvo", default_param_map(info->params), text, "Orvo played a non-finite or absurd sample");
  return 0;
}
