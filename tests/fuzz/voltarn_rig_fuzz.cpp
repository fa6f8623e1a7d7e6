// Voltarn's rig text (the device state, user rigs and rig files): a rig that reads writes back to
// a text that reads to the same rig, and Voltarn plays any text with finite output.
#include <variant>

#include "engine/catalog/catalog.h"
#include "engine/dsp/voltarn/rigdata/learned.h"
#include "engine/dsp/voltarn/rigdata/rig.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  using namespace hm::voltarn;
  Rig learned = Rig::from_voicing(RigInstrument::guitar, "crunch");
  Learned net;
  net.arch = Arch{LearnedKind::tcn, 1, 2, 2, {1, 2}};
  net.in_gain = {1.0f};
  net.cab_taps = 2;
  std::vector<float> values(learned_value_count(net.arch) + 2, 0.01f);
  net.weights = pack_weights(values);
  learned.learned = net;
  Rig gru = Rig::from_voicing(RigInstrument::bass, "clean");
  net.arch = Arch{LearnedKind::gru, 1, 3, 0, {}};
  values.assign(learned_value_count(net.arch) + 2, -0.02f);
  net.weights = pack_weights(values);
  gru.learned = net;
  Rig levelled = Rig::from_voicing(RigInstrument::guitar, "linear");
  levelled.cab_levels = CabLevels{-3.5, 1.25};
  return {Rig::from_voicing(RigInstrument::guitar, "crunch").to_json(), learned.to_json(), gru.to_json(),
          levelled.to_json()};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  using namespace hm::voltarn;
  const std::string_view text = fuzz::as_text(data, size);
  auto read = Rig::from_json(text);
  if (const Rig* rig = std::get_if<Rig>(&read)) {
    // Non-finite numbers write as null and read back as NaN, so the texts are compared.
    const std::string written = rig->to_json();
    auto again = Rig::from_json(written);
    fuzz::check(std::holds_alternative<Rig>(again), "the written rig does not read back");
    fuzz::check(std::get<Rig>(again).to_json() == written, "the written rig reads back different");
  }
  const DeviceInfo* info = device_info("voltarn");
  fuzz::check_plays("voltarn", default_param_map(info->params), text, "Voltarn played a non-finite or absurd sample");
  return 0;
}
