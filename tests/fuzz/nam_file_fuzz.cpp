// `.nam` model files: a file the importer takes builds a model, its capture record goes through a
// rig text unchanged, and Voltarn plays that rig with finite output.
#include <variant>

#include "engine/catalog/catalog.h"
#include "engine/dsp/voltarn/nam/nam_file.h"
#include "engine/dsp/voltarn/neural/nam_model.h"
#include "engine/dsp/voltarn/rigdata/rig.h"
#include "fuzz_support.h"

namespace {

// Builds a JSON array of n numbers that cycle through v times 1 to 7, so neighbouring weights
// differ: n = 5 and v = 0.1 give 0.1, 0.2, 0.3, 0.4, 0.5, each written with six decimals. With n =
// 0 the result is an empty array.
std::string weights_text(std::size_t n, float v) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string(v * static_cast<float>(i % 7 + 1));
  return out + "]";
}

}  // namespace

// Weight counts follow from the config beside them: the linear model has 4 taps and 1 bias, so 5;
// the LSTM sum is 24 + 8 + 4 + 2 + 1 = 39.
std::vector<std::string> fuzz_seeds() {
  return {
      R"({"version":"0.5.2","architecture":"Linear","config":{"receptive_field":4,"bias":true},"weights":)" +
          weights_text(5, 0.1f) + R"(,"sample_rate":48000,"metadata":{"name":"tiny","gear_type":"amp"}})",
      R"({"version":"0.5.2","architecture":"LSTM","config":{"num_layers":1,"input_size":1,"hidden_size":2},"weights":)" +
          weights_text(4 * 2 * 3 + 4 * 2 + 2 * 2 + 2 + 1, 0.05f) + R"(,"sample_rate":44100})",
      R"({"version":"0.5.2","architecture":"WaveNet","config":{"layers":[{"input_size":1,"condition_size":1,"head_size":1,"channels":2,"kernel_size":2,"dilations":[1,2],"activation":"Tanh","gated":false,"head_bias":false}],"head_scale":0.02},"weights":)" +
          weights_text(64, 0.03f) + "}",
  };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  using namespace hm::voltarn;
  auto read = read_nam_capture(fuzz::as_text(data, size), "/nonexistent/fuzz.nam");
  const Capture* capture = std::get_if<Capture>(&read);
  // A refused file is a normal outcome and ends the run without a failure.
  if (!capture) return 0;
  // The summary is discarded; the call just has to get through whatever the reader accepted.
  nam_model_summary(*capture);
  auto built = build_nam_model(*capture);
  fuzz::check(std::holds_alternative<NamModel>(built), "an imported capture does not build");

  // The voicing supplies the rest of the rig, so the capture is the one part that changes with the
  // input.
  Rig rig = Rig::from_voicing(RigInstrument::guitar, "crunch");
  rig.nam = *capture;
  const std::string written = rig.to_json();
  auto again = Rig::from_json(written);
  fuzz::check(std::holds_alternative<Rig>(again), "a rig with the capture does not read back");
  // Comparing texts rather than records keeps a NaN, which never equals itself, from counting as a
  // difference.
  fuzz::check(std::get<Rig>(again).to_json() == written, "the capture reads back different");
  const DeviceInfo* info = device_info("voltarn");
  // Passes the written text, so playing also depends on the capture surviving serialization.
  fuzz::check_plays("voltarn", default_param_map(info->params), written, "Voltarn played a non-finite or absurd sample");
  return 0;
}
