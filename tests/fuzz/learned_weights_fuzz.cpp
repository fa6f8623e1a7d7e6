// Learned networks as rigs carry them: the record read from its JSON, its weights unpacked from
// Base64, checked against the shape, built and stepped, and Voltarn plays a rig holding it with
// finite output at a sane level. The weight texts alone also unpack and pack back to the same
// floats.
#include <cmath>
#include <cstring>

#include "engine/catalog/catalog.h"
#include "engine/dsp/voltarn/neural/learned_net.h"
#include "engine/dsp/voltarn/neural/nam_model.h"
#include "engine/dsp/voltarn/rigdata/learned.h"
#include "engine/dsp/voltarn/rigdata/record_json.h"
#include "engine/dsp/voltarn/rigdata/rig.h"
#include "fuzz_support.h"

namespace {

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

}  // namespace

std::vector<std::string> fuzz_seeds() {
  using namespace hm::voltarn;
  std::vector<std::string> seeds;
  for (Arch arch : {Arch{LearnedKind::tcn, 2, 3, 3, {1, 2, 4}}, Arch{LearnedKind::gru, 1, 4, 0, {}}}) {
    Learned net;
    net.arch = arch;
    net.in_gain.assign(arch.inputs, 1.0f);
    net.cab_taps = 3;
    std::vector<float> values(learned_value_count(arch) + net.cab_taps);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.05f * static_cast<float>(i % 5) - 0.1f;
    net.weights = pack_weights(values);
    JsonText out;
    net.serialize(out);
    seeds.push_back(out.out());
  }
  seeds.push_back("AACAPwAAAMA");
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  using namespace hm::voltarn;
  const std::string_view text = fuzz::as_text(data, size);
  if (auto values = unpack_weights(text)) {
    fuzz::check(same_bits(*unpack_weights(pack_weights(*values)), *values), "weights do not pack back the same");
  }
  if (auto values = decode_capture_weights(text)) {
    fuzz::check(same_bits(*decode_capture_weights(pack_weights(*values)), *values),
                "capture weights do not pack back the same");
  }

  const JsonReadResult doc = read_record_json(text, 16);
  if (!doc.ok()) return 0;
  Learned record;
  try {
    record = Learned::deserialize(doc.value, RecordAt{doc.source.get(), ""});
  } catch (const RecordReadError&) {
    return 0;
  }
  const auto decoded = decode_learned(record);
  if (!decoded) return 0;
  fuzz::check(decoded->weights.size() == learned_value_count(decoded->arch) + decoded->cab_taps,
              "a record's weights do not match its shape");
  LearnedNet net = build_learned_net(*decoded);
  std::vector<float> in(decoded->arch.inputs);
  for (int i = 0; i < 128; ++i) {
    for (std::size_t k = 0; k < in.size(); ++k) in[k] = 0.4f * std::sin(0.07f * static_cast<float>(i * (k + 1)));
    net.step(in);  // may overflow with weights this large; the rig chain holds such samples
  }
  Rig rig = Rig::from_voicing(RigInstrument::guitar, "crunch");
  rig.learned = record;
  fuzz::check_plays("voltarn", default_param_map(device_info("voltarn")->params), rig.to_json(),
                    "a rig with the network played a non-finite or absurd sample");
  return 0;
}
