/*
 * Stores learned networks as JSON, works out their size and running cost, and decodes their
 * weights for playback. Reading JSON checks the form of the fields only; `decode_learned` is where
 * ranges, cost and weight count are tested, before a network is built from the result. The weights
 * are one Base64 text of raw floats, network values first and cabinet taps after them, and
 * `learned_value_count` gives the point where they split.
 */
#include "engine/dsp/voltarn/rigdata/learned.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/dsp/voltarn/rigdata/model_limits.h"
#include "engine/util/base64.h"

namespace hm::voltarn {
namespace {

constexpr std::string_view kArchNames[] = {"kind", "inputs", "width", "kernel", "dilations"};
// `kernel` and `dilations` may be missing, as the count and cost of a gru don't use them. A tcn
// without dilations still reads here but is refused by `decode_learned`.
constexpr std::size_t kArchRequired[] = {0, 1, 2};
constexpr std::string_view kLearnedNames[] = {"arch", "in_gain", "cab_taps", "weights", "solo"};
constexpr std::size_t kLearnedRequired[] = {0, 1, 2, 3};

static_assert(std::endian::native == std::endian::little, "weights are stored little-endian");

}  // namespace

void Arch::serialize(JsonText& o) const {
  o.begin_object();
  o.key("kind").text(kind == LearnedKind::gru ? "gru" : "tcn");
  o.key("inputs").u64(inputs).key("width").u64(width).key("kernel").u64(kernel);
  o.key("dilations").u64_list(dilations);
  o.end_object();
}

Arch Arch::deserialize(const Json& v, const RecordAt& at) {
  RecordFields f(v, "struct Arch", kArchNames, at);
  Arch a;
  if (auto* x = f.find(0)) {
    if (!x->is_string()) fail_type(*x, "variant identifier");
    const auto& s = x->get_ref<const std::string&>();
    if (s == "tcn") a.kind = LearnedKind::tcn;
    else if (s == "gru") a.kind = LearnedKind::gru;
    else throw RecordReadError("unknown variant `" + s + "`, expected `tcn` or `gru`", x);
  }
  if (auto* x = f.find(1)) a.inputs = read_u64(*x);
  if (auto* x = f.find(2)) a.width = read_u64(*x);
  if (auto* x = f.find(3)) a.kernel = read_u64(*x);
  if (auto* x = f.find(4)) a.dilations = read_u64_list(*x);
  f.check_required(kArchRequired);
  return a;
}

void Learned::serialize(JsonText& o) const {
  o.begin_object();
  o.key("arch");
  arch.serialize(o);
  o.key("in_gain").f32_list(in_gain).key("cab_taps").u64(cab_taps).key("weights").text(weights);
  // Written only when true; a record without the field keeps the member's default on reading.
  if (solo) o.key("solo").boolean(true);
  o.end_object();
}

Learned Learned::deserialize(const Json& v, const RecordAt& at) {
  RecordFields f(v, "struct Learned", kLearnedNames, at);
  Learned l;
  if (auto* x = f.find(0)) l.arch = Arch::deserialize(*x, f.at(0));
  if (auto* x = f.find(1)) l.in_gain = read_f32_list(*x);
  if (auto* x = f.find(2)) l.cab_taps = read_u64(*x);
  if (auto* x = f.find(3)) l.weights = read_text(*x);
  if (auto* x = f.find(4)) l.solo = read_bool(*x);
  f.check_required(kLearnedRequired);
  return l;
}

// The number of network values without the cabinet. A gru with 2 inputs and width 8 has 8 * (3 *
// 10 + 5) + 1 = 281; a tcn with 1 input, width 8, kernel 3 and four dilations has 8 * (1 + 26 * 4
// + 1) + 1 = 849.
std::uint64_t learned_value_count(const Arch& a) {
  const std::uint64_t w = a.width, i = a.inputs;
  if (a.kind == LearnedKind::gru) return w * (3 * (i + w) + 5) + 1;
  return w * (i + (w * a.kernel + 2) * a.dilations.size() + 1) + 1;
}

// Expects a tcn kernel of at least 1, because `a.kernel - 1` is unsigned and would wrap at 0.
ModelCost learned_cost(const Arch& a, std::uint64_t cab_taps) {
  const double w = static_cast<double>(a.width), in = static_cast<double>(a.inputs);
  ModelCost cost;
  cost.weights = static_cast<double>(learned_value_count(a) + cab_taps);
  double floats = cost.weights;
  // Every output of either kind is a sum of its own, one term after another.
  if (a.kind == LearnedKind::gru) {
    cost.chained_macs = 3 * w * (in + w + kChainedMacsPerSum) + w;
    cost.activations = 3 * w;
    cost.kernel_macs = 3 * w;
    // A recurrent state has no fixed reach into the past, so the warm-up is a set length here,
    // while a tcn's follows from its layers.
    cost.warm_steps = 4096;
    floats += 2 * w;
  } else {
    const double k = static_cast<double>(a.kernel);
    cost.chained_macs = w * in;
    cost.warm_steps = 2;
    for (auto d : a.dilations) {
      cost.chained_macs += w * k * (w + kChainedMacsPerSum) + w;
      cost.activations += w;
      cost.kernel_macs += 2 * w;
      // Each layer looks back (k - 1) * d samples: kernel 3 with dilations 1, 2, 4 and 8 gives 2 +
      // 2 * 15 = 32 steps.
      cost.warm_steps += (k - 1) * static_cast<double>(d);
      // The ring and its warm copy.
      floats += 2 * static_cast<double>(std::bit_ceil((a.kernel - 1) * d + 1)) * w;
    }
  }
  cost.bytes = 4 * floats;
  return cost;
}

// Copies the floats' memory as it is, which the little-endian assertion above makes the stored
// format. A single 1.0 is the bytes 00 00 80 3F and packs to "AACAPw".
std::string pack_weights(const std::vector<float>& values) {
  std::vector<std::uint8_t> bytes(values.size() * 4);
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return base64_encode_unpadded(bytes);
}

// Gives nothing for bad Base64 or a length that isn't whole floats. NaN and infinity pass through,
// unlike in `decode_learned`.
std::optional<std::vector<float>> unpack_weights(std::string_view text) {
  auto bytes = base64_decode_unpadded(text);
  if (!bytes || bytes->size() % 4 != 0) return std::nullopt;
  std::vector<float> out(bytes->size() / 4);
  if (!out.empty()) std::memcpy(out.data(), bytes->data(), bytes->size());
  return out;
}

std::optional<DecodedLearned> decode_learned(const Learned& r) {
  const Arch& a = r.arch;
  // The ranges come first because they bound the products in the count and cost below, which can
  // then neither overflow nor wrap.
  if (a.width < 1 || a.width > 64) return std::nullopt;
  if (a.inputs < 1 || a.inputs > 8) return std::nullopt;
  if (a.kind == LearnedKind::tcn) {
    if (a.kernel < 1 || a.kernel > 8) return std::nullopt;
    if (a.dilations.empty() || a.dilations.size() > 16) return std::nullopt;
    for (auto d : a.dilations)
      if (d < 1 || d > 4096) return std::nullopt;
  }
  if (r.in_gain.size() != a.inputs) return std::nullopt;
  if (r.cab_taps < 16 || r.cab_taps > 8192) return std::nullopt;
  // Refuses a network that costs too much before its weights are decoded.
  if (model_fit(learned_cost(a, r.cab_taps)) != ModelFit::fits) return std::nullopt;
  auto bytes = base64_decode_unpadded(r.weights);
  if (!bytes) return std::nullopt;
  const std::uint64_t n = learned_value_count(a) + r.cab_taps;
  // The size must match exactly, since a shifted split would play network values as cabinet taps.
  // The 849-value tcn with 256 taps needs 1105 floats, or 4420 bytes.
  if (bytes->size() != 4 * n) return std::nullopt;
  DecodedLearned d;
  d.weights.resize(n);
  std::memcpy(d.weights.data(), bytes->data(), bytes->size());
  // Covers the cabinet tail as well as the network; one NaN or infinity in either rejects the
  // whole record.
  for (float w : d.weights)
    if (!std::isfinite(w)) return std::nullopt;
  d.arch = a;
  d.in_gain = r.in_gain;
  d.cab_taps = static_cast<std::size_t>(r.cab_taps);
  d.solo = r.solo;
  return d;
}

}  // namespace hm::voltarn
