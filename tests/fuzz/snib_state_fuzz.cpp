// Snib's state text (the recording and its slices): what reads writes back to the same state, and
// the device takes any text and plays finite output.
#include "engine/catalog/catalog.h"
#include "engine/dsp/snib/snib_state.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  using namespace hm;
  SnibState state;
  state.from = "take 3";
  state.how = "onsets";
  state.slices = {Slice{0.0, 0.25, 60.5f, -3.0f, 0.5f, false, "ta"}, Slice{0.25, 1.5, std::nullopt, 0.0f, -12.0f, true, "ka"}};
  std::string missing_file = write_snib_state(state);
  state.source = "/nonexistent/take3.wav";
  return {write_snib_state(state), missing_file, "{}"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  const std::string_view text = fuzz::as_text(data, size);
  const SnibState state = parse_snib_state(text);
  const SnibState again = parse_snib_state(write_snib_state(state));
  // NaN has no JSON form: compare the written texts, which say the same for both.
  fuzz::check(write_snib_state(again) == write_snib_state(state), "the written state reads back different");
  const DeviceInfo* info = device_info("snib");
  fuzz::check_plays("snib", default_param_map(info->params), text, "Snib played a non-finite or absurd sample");
  return 0;
}
