#pragma once
// Loaded instruments put together in memory, for the voice and profile tests: constant or sine
// buffers, zones and layers as a test names them.
#include <cmath>
#include <memory>
#include <vector>

#include "engine/dsp/sampled/loaded_instrument.h"

namespace hm::sampled::testing {

// A mono buffer at 48 kHz: a constant, or a sine of `hz` when given.
inline std::shared_ptr<const PcmBuffer> buffer(std::size_t frames, float value = 0.5f, double hz = 0.0) {
  std::vector<std::vector<float>> ch(1, std::vector<float>(frames, value));
  if (hz > 0)
    for (std::size_t i = 0; i < frames; ++i)
      ch[0][i] = value * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 48000.0));
  return std::make_shared<const PcmBuffer>(PcmBuffer::from_channels(ch, 48000.0f));
}

inline LoadedSample sample(std::shared_ptr<const PcmBuffer> b, float gain = 1.0f) {
  LoadedSample s;
  s.length = static_cast<double>(b->frames());
  s.buffers[0] = std::move(b);
  s.gain = gain;
  return s;
}

inline LoadedLayer layer(std::uint8_t lo, std::uint8_t hi, std::vector<LoadedSample> samples, std::uint16_t index) {
  LoadedLayer l;
  l.vel_low = lo;
  l.vel_high = hi;
  l.samples = std::move(samples);
  l.index = index;
  return l;
}

inline LoadedZone zone(std::uint8_t root, std::uint8_t low, std::uint8_t high, std::vector<LoadedLayer> layers,
                       std::uint8_t string = 255) {
  LoadedZone z;
  z.root = root;
  z.low = low;
  z.high = high;
  z.layers = std::move(layers);
  z.string = string;
  return z;
}

inline LoadedArticulation articulation(std::string id, std::uint8_t kind, std::vector<LoadedZone> zones) {
  LoadedArticulation a;
  a.id = a.name = std::move(id);
  a.kind = kind;
  a.zones = std::move(zones);
  return a;
}

// Fills the groups from the articulations as loading does (every legato, release and noise
// articulation serves every articulation unless `for_` is set).
inline std::shared_ptr<LoadedInstrument> instrument(std::vector<LoadedArticulation> arts) {
  auto inst = std::make_shared<LoadedInstrument>();
  inst->articulations = std::move(arts);
  const std::size_t n = inst->articulations.size();
  inst->legato_for.resize(n);
  inst->release_for.resize(n);
  inst->noise_for.resize(n);
  inst->keyswitch_map.fill(0xFFFF);
  for (std::size_t j = 0; j < n; ++j) {
    const LoadedArticulation& a = inst->articulations[j];
    if (a.zones.empty()) continue;
    if (a.kind == kSustain || a.kind == kOneshot) inst->main_articulations.push_back(j);
    auto* group = a.kind == kLegato ? &inst->legato_for : a.kind == kRelease ? &inst->release_for
                  : a.kind == kNoise ? &inst->noise_for : nullptr;
    if (!group) continue;
    for (std::size_t e = 0; e < n; ++e)
      if (!a.for_ || *a.for_ == e) (*group)[e].push_back(j);
  }
  return inst;
}

}  // namespace hm::sampled::testing
