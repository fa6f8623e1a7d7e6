#pragma once
// `.nam` documents the tests write for themselves: seeded weights, standard and toy layouts.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/util/json_strict.h"
#include "engine/util/json_write.h"

namespace hm::voltarn::test {

// Deterministic weights in [-scale, scale).
inline std::vector<double> seeded_weights(std::size_t n, std::uint32_t seed, double scale) {
  std::vector<double> w(n);
  for (auto& v : w) {
    seed = seed * 1664525u + 1013904223u;
    v = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 2.0 * scale;
  }
  return w;
}

struct ArraySpec {
  std::size_t input_size, channels, head_size, kernel;
  std::vector<std::uint64_t> dilations;
  bool gated = false;
  bool head_bias = false;
  std::string activation = "Tanh";
};

inline Json array_json(const ArraySpec& a) {
  return Json{{"input_size", a.input_size}, {"condition_size", 1},   {"head_size", a.head_size},
              {"channels", a.channels},     {"kernel_size", a.kernel}, {"dilations", a.dilations},
              {"activation", a.activation}, {"gated", a.gated},        {"head_bias", a.head_bias}};
}

// The weights a WaveNet of these arrays takes, head scale included.
inline std::size_t wavenet_weight_count(const std::vector<ArraySpec>& arrays) {
  std::size_t n = 1;
  for (const auto& a : arrays) {
    const std::size_t mid = a.gated ? 2 * a.channels : a.channels;
    n += a.channels * a.input_size + a.head_size * a.channels + (a.head_bias ? a.head_size : 0);
    n += a.dilations.size() * (mid * a.channels * a.kernel + 2 * mid + a.channels * a.channels + a.channels);
  }
  return n;
}

inline std::vector<ArraySpec> standard_arrays() {
  std::vector<std::uint64_t> d;
  for (std::uint64_t v = 1; v <= 512; v *= 2) d.push_back(v);
  return {{1, 16, 8, 3, d, false, false}, {16, 8, 1, 3, d, false, true}};
}

inline Json nam_doc(const std::string& arch, Json config, const std::vector<double>& weights, double rate = 48000) {
  Json doc{{"version", "0.5.4"}, {"architecture", arch}, {"config", std::move(config)}, {"weights", weights}};
  if (rate > 0) doc["sample_rate"] = rate;
  return doc;
}

// A WaveNet of these arrays with seeded weights and a head scale of 0.5; weights written to three
// places when `short_weights`, as a trainer's export of a small file might.
inline std::string wavenet_nam(const std::vector<ArraySpec>& arrays, std::uint32_t seed = 7,
                               bool short_weights = false) {
  Json layers = Json::array();
  for (const auto& a : arrays) layers.push_back(array_json(a));
  auto w = seeded_weights(wavenet_weight_count(arrays), seed, 0.15);
  if (short_weights)
    for (double& v : w) v = std::round(v * 1000) / 1000;
  w.back() = 0.5;  // head scale
  return write_json(nam_doc("WaveNet", Json{{"layers", layers}, {"head", nullptr}}, w));
}

// A standard-layout WaveNet (16 and 8 channels, kernel 3, dilations 1..512 twice).
inline std::string standard_wavenet_nam(std::uint32_t seed = 7) { return wavenet_nam(standard_arrays(), seed); }

// Captures a file may hold whose work has no place in a plug-in: one channel reaching 12 million
// samples back (1.6 KB, a long warm-up of cheap steps), the same followed by a 64-channel array of
// kernel 64 (1.8 MB, also a step far too dear), and two layers of 64 channels by kernel 8.
inline std::vector<std::string> hostile_nams() {
  const std::vector<std::uint64_t> far(3, 65536);
  return {wavenet_nam({{1, 1, 1, 64, far}}, 7, true),
          wavenet_nam({{1, 1, 64, 64, far}, {64, 64, 1, 64, {1}}}, 7, true),
          wavenet_nam({{1, 64, 1, 8, {1, 2}}}, 7, true)};
}

inline std::size_t lstm_weight_count(std::size_t layers, std::size_t h) {
  std::size_t n = h + 1;
  for (std::size_t l = 0; l < layers; ++l) n += 4 * h * ((l ? h : 1) + h) + 4 * h + 2 * h;
  return n;
}

inline std::string lstm_nam(std::size_t layers, std::size_t h, double rate = 48000, std::uint32_t seed = 3) {
  return write_json(nam_doc("LSTM", Json{{"num_layers", layers}, {"input_size", 1}, {"hidden_size", h}},
                            seeded_weights(lstm_weight_count(layers, h), seed, 0.3), rate));
}

}  // namespace hm::voltarn::test
