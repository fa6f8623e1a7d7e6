#pragma once
// A learned network as a rig carries it: its shape, input gains and its weights packed as
// unpadded Base64 of little-endian 32-bit floats (the network's values, then the cabinet taps).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/dsp/voltarn/rigdata/model_limits.h"
#include "engine/dsp/voltarn/rigdata/record_json.h"

namespace hm::voltarn {

enum class LearnedKind : std::uint8_t { tcn = 0, gru = 1 };

struct Arch {
  LearnedKind kind = LearnedKind::tcn;
  std::uint64_t inputs = 0;
  std::uint64_t width = 0;
  std::uint64_t kernel = 0;
  std::vector<std::uint64_t> dilations;

  void serialize(JsonText& out) const;
  static Arch deserialize(const Json& v, const RecordAt& at = {});
  bool operator==(const Arch&) const = default;
};

struct Learned {
  Arch arch;
  std::vector<float> in_gain;
  std::uint64_t cab_taps = 0;
  std::string weights;
  bool solo = false;

  void serialize(JsonText& out) const;
  static Learned deserialize(const Json& v, const RecordAt& at = {});
  bool operator==(const Learned&) const = default;
};

struct DecodedLearned {
  Arch arch;
  std::vector<float> in_gain;
  std::vector<float> weights;  // the network's values, then cab_taps cabinet taps
  std::size_t cab_taps = 0;
  bool solo = false;
};

// [any-thread] the number of network values (cabinet taps not counted) the shape needs.
std::uint64_t learned_value_count(const Arch& arch);

// [any-thread] what a network of a shape inside decode_learned's ranges costs to build and to step.
ModelCost learned_cost(const Arch& arch, std::uint64_t cab_taps);

// [any-thread] the checked, decoded record; none when any check fails (no message).
std::optional<DecodedLearned> decode_learned(const Learned& record);

// [any-thread] 32-bit floats as unpadded Base64 of their little-endian bytes.
std::string pack_weights(const std::vector<float>& values);
// [any-thread] the floats of a weights text; none when it is not Base64 or not whole floats.
std::optional<std::vector<float>> unpack_weights(std::string_view text);

}  // namespace hm::voltarn
