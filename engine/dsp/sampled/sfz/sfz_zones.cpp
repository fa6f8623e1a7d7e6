#include "engine/dsp/sampled/sfz/sfz_zones.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/dsp/sampled/library/manifest.h"
#include "engine/dsp/sampled/sfz/sfz_paths.h"
#include "engine/util/numerics.h"

namespace hm::sfz {
namespace {

using Cell = std::vector<std::size_t>;  // region indices in round-robin order

struct KeyLayer {
  int lo = 1, hi = 1;
  Cell cell;
  bool operator==(const KeyLayer&) const = default;
};

struct KeyEntry {
  std::vector<KeyLayer> layers;
  int tag = -1;  // the key itself when a region does not track pitch at 100 cents per key
};

// The note a region is taken to be a recording of, heard at key `lo`; NaN counts as 0.
std::uint8_t sample_root(const MappedRegion& r, int lo, double& cents_left) {
  const double b = lo * 100.0 - (r.tune_cents + r.pitch_keytrack * (lo - r.pitch_keycenter));
  const double rounded = std::round(b / 100.0);
  const int root = std::isnan(rounded) ? 0 : static_cast<int>(std::clamp(rounded, 0.0, 127.0));
  cents_left = b - 100.0 * root;
  return static_cast<std::uint8_t>(root);
}

std::optional<KeyEntry> key_entry(const std::vector<const MappedRegion*>& regions, int k) {
  std::vector<std::size_t> covering;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (regions[i]->lokey <= k && k <= regions[i]->hikey) covering.push_back(i);
  }
  if (covering.empty()) return std::nullopt;

  std::vector<KeyLayer> layers;
  for (int v = 1; v <= 127; ++v) {
    Cell cell;
    for (std::size_t i : covering) {
      if (regions[i]->lovel <= v && v <= regions[i]->hivel) cell.push_back(i);
    }
    std::sort(cell.begin(), cell.end(), [&](std::size_t a, std::size_t b) {
      const MappedRegion& x = *regions[a];
      const MappedRegion& y = *regions[b];
      return std::tie(x.seq_position, x.lorand_milli, a) < std::tie(y.seq_position, y.lorand_milli, b);
    });
    if (!layers.empty() && layers.back().cell == cell) {
      layers.back().hi = v;
    } else {
      layers.push_back({v, v, std::move(cell)});
    }
  }
  // Velocities no region answers are absorbed: the lowest by the layer above, the rest by the
  // layer below, so the layers cover 1..127 without gaps.
  while (layers.front().cell.empty()) {
    if (layers.size() == 1) return std::nullopt;
    layers[1].lo = layers.front().lo;
    layers.erase(layers.begin());
  }
  std::vector<KeyLayer> kept;
  for (KeyLayer& layer : layers) {
    if (layer.cell.empty()) {
      kept.back().hi = layer.hi;
    } else {
      kept.push_back(std::move(layer));
    }
  }
  KeyEntry entry{std::move(kept), -1};
  for (const KeyLayer& layer : entry.layers) {
    for (std::size_t i : layer.cell) {
      if (std::fabs(regions[i]->pitch_keytrack - 100.0) > 1e-6) entry.tag = k;
    }
  }
  return entry;
}

}  // namespace

std::vector<sampled::Zone> build_zones(const std::vector<const MappedRegion*>& regions,
                                       SfzCounts& counts) {
  std::vector<std::optional<KeyEntry>> entries(128);
  for (int k = 0; k < 128; ++k) entries[k] = key_entry(regions, k);

  std::vector<sampled::Zone> zones;
  int lo = 0;
  while (lo < 128) {
    if (!entries[lo]) {
      ++lo;
      continue;
    }
    const KeyEntry& first = *entries[lo];
    int hi = lo;
    while (hi + 1 <= 127 && entries[hi + 1] && entries[hi + 1]->layers == first.layers &&
           entries[hi + 1]->tag == first.tag) {
      ++hi;
    }

    std::map<int, int> root_votes;
    for (const KeyLayer& layer : first.layers) {
      for (std::size_t i : layer.cell) {
        double unused = 0;
        ++root_votes[sample_root(*regions[i], lo, unused)];
      }
    }
    int root = root_votes.begin()->first;
    int best = 0;
    for (const auto& [r, votes] : root_votes) {
      if (votes > best) {
        best = votes;
        root = r;
      }
    }
    root = std::clamp(root, lo, hi);

    sampled::Zone zone;
    zone.keys = std::pair<std::uint8_t, std::uint8_t>(static_cast<std::uint8_t>(lo), static_cast<std::uint8_t>(hi));
    zone.root = static_cast<std::uint8_t>(root);
    std::uint64_t stacked = 0;
    for (const KeyLayer& layer : first.layers) {
      sampled::Layer out;
      out.vel = {static_cast<std::uint8_t>(layer.lo), static_cast<std::uint8_t>(layer.hi)};
      std::set<std::pair<std::int32_t, std::int32_t>> distinct;
      for (std::size_t i : layer.cell) {
        const MappedRegion& r = *regions[i];
        distinct.emplace(r.seq_position, r.lorand_milli);
        double cents = 0;
        const std::uint8_t own_root = sample_root(r, lo, cents);
        sampled::Sample sample;
        sample.files["main"] = sampled::path_text(r.sample);
        sample.gain_db = std::round(r.gain_db * 10.0f) / 10.0f;
        sample.tune_cents = std::round(static_cast<float>(cents) * 10.0f) / 10.0f;
        if (own_root != zone.root) sample.root = own_root;
        sample.loop_frames = r.loop;
        sample.offset = r.offset;
        sample.end = r.end;
        out.rr.push_back(std::move(sample));
      }
      stacked += layer.cell.size() - distinct.size();
      zone.layers.push_back(std::move(out));
    }
    if (stacked > 0) counts["stacked"] += stacked * static_cast<std::uint64_t>(hi - lo + 1);
    zones.push_back(std::move(zone));
    lo = hi + 1;
  }
  return zones;
}

}  // namespace hm::sfz
