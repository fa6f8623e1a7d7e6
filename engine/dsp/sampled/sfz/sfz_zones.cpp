#include "engine/dsp/sampled/sfz/sfz_zones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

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

// The layers of a run of keys that the same regions cover.
struct KeyEntry {
  std::vector<KeyLayer> layers;
  bool untracked = false;  // a region does not track pitch at 100 cents per key
};

// Where a range of keys or velocities starts and where it has ended, inside 0..127: between two
// marks the same regions sound.
using Marks = std::array<bool, 129>;
void mark(Marks& marks, int first, int last) {
  if (first >= 0 && first <= 127) marks[static_cast<std::size_t>(first)] = true;
  if (last + 1 >= 0 && last + 1 <= 127) marks[static_cast<std::size_t>(last + 1)] = true;
}
// The first mark after `at`, 128 past the last.
int next_mark(const Marks& marks, int at) {
  int next = at + 1;
  while (next <= 127 && !marks[static_cast<std::size_t>(next)]) ++next;
  return next;
}

// The note a region is taken to be a recording of, heard at key `lo`; NaN counts as 0.
std::uint8_t sample_root(const MappedRegion& r, int lo, double& cents_left) {
  const double b = lo * 100.0 - (r.tune_cents + r.pitch_keytrack * (lo - r.pitch_keycenter));
  const double rounded = std::round(b / 100.0);
  const int root = std::isnan(rounded) ? 0 : static_cast<int>(std::clamp(rounded, 0.0, 127.0));
  cents_left = b - 100.0 * root;
  return static_cast<std::uint8_t>(root);
}

// `covering`: the regions of one key, in round-robin order. A velocity cell is that list
// filtered, so it keeps the order; cells are only formed where the sounding regions change.
std::optional<KeyEntry> key_entry(const std::vector<const MappedRegion*>& regions, const Cell& covering) {
  Marks starts{};
  starts[1] = true;
  for (std::size_t i : covering) mark(starts, regions[i]->lovel, regions[i]->hivel);
  std::vector<KeyLayer> layers;
  for (int v = 1; v <= 127;) {
    const int next = next_mark(starts, v);
    Cell cell;
    for (std::size_t i : covering) {
      if (regions[i]->lovel <= v && v <= regions[i]->hivel) cell.push_back(i);
    }
    if (!layers.empty() && layers.back().cell == cell) {
      layers.back().hi = next - 1;
    } else {
      layers.push_back({v, next - 1, std::move(cell)});
    }
    v = next;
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
  KeyEntry entry{std::move(kept), false};
  for (const KeyLayer& layer : entry.layers) {
    for (std::size_t i : layer.cell) {
      if (std::fabs(regions[i]->pitch_keytrack - 100.0) > 1e-6) entry.untracked = true;
    }
  }
  return entry;
}

// The entry of every key, as an index into `entries` (-1: no entry). Keys between two marks
// share one entry, so each distinct set of covering regions is looked at once.
struct KeyEntries {
  std::vector<KeyEntry> entries;
  std::array<int, 128> of_key{};
};

KeyEntries key_entries(const std::vector<const MappedRegion*>& regions) {
  // Round-robin order, sorted once: (seq_position, lorand_milli, index).
  Cell order(regions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const MappedRegion& x = *regions[a];
    const MappedRegion& y = *regions[b];
    return std::tie(x.seq_position, x.lorand_milli, a) < std::tie(y.seq_position, y.lorand_milli, b);
  });
  Marks starts{};
  starts[0] = true;
  for (const MappedRegion* r : regions) mark(starts, r->lokey, r->hikey);

  KeyEntries out;
  out.of_key.fill(-1);
  for (int k = 0; k <= 127;) {
    const int next = next_mark(starts, k);
    Cell covering;
    for (std::size_t i : order) {
      if (regions[i]->lokey <= k && k <= regions[i]->hikey) covering.push_back(i);
    }
    if (!covering.empty()) {
      if (std::optional<KeyEntry> entry = key_entry(regions, covering)) {
        const int index = static_cast<int>(out.entries.size());
        for (int key = k; key < next; ++key) out.of_key[static_cast<std::size_t>(key)] = index;
        out.entries.push_back(std::move(*entry));
      }
    }
    k = next;
  }
  return out;
}

}  // namespace

std::uint64_t count_zone_samples(const std::vector<const MappedRegion*>& regions) {
  // Only regions that sound at some key and velocity count. Each of them changes the layers
  // wherever its keys or velocities start or end, so a key where one starts or ends begins a zone
  // (every key does while a region does not track pitch), and a velocity where one starts or
  // ends begins a layer, which holds every region sounding there once.
  struct Sounding {
    int lovel, hivel;
    bool untracked;
  };
  std::vector<Sounding> sounding;
  std::array<std::vector<std::size_t>, 129> enters, leaves;
  for (const MappedRegion* r : regions) {
    const int lokey = r->lokey, hikey = std::min<int>(r->hikey, 127);
    const int lovel = std::max<int>(r->lovel, 1), hivel = std::min<int>(r->hivel, 127);
    if (lokey > hikey || lovel > hivel) continue;
    enters[static_cast<std::size_t>(lokey)].push_back(sounding.size());
    leaves[static_cast<std::size_t>(hikey + 1)].push_back(sounding.size());
    sounding.push_back({lovel, hivel, std::fabs(r->pitch_keytrack - 100.0) > 1e-6});
  }

  // By velocity 1..128: the change in the number of regions sounding there, and how many of
  // them start or end there.
  std::array<std::int64_t, 129> change{}, edges{};
  std::int64_t untracked = 0;
  const auto apply = [&](const std::vector<std::size_t>& list, int sign) {
    for (std::size_t i : list) {
      const Sounding& s = sounding[i];
      change[static_cast<std::size_t>(s.lovel)] += sign;
      change[static_cast<std::size_t>(s.hivel + 1)] -= sign;
      edges[static_cast<std::size_t>(s.lovel)] += sign;
      edges[static_cast<std::size_t>(s.hivel + 1)] += sign;
      if (s.untracked) untracked += sign;
    }
  };
  std::uint64_t total = 0, per_zone = 0;
  for (std::size_t k = 0; k < 128; ++k) {
    const bool starts = !enters[k].empty() || !leaves[k].empty();
    apply(leaves[k], -1);
    apply(enters[k], +1);
    if (starts) {
      per_zone = 0;
      std::int64_t here = 0;
      for (std::size_t v = 1; v <= 127; ++v) {
        here += change[v];
        if (v == 1 || edges[v] > 0) per_zone += static_cast<std::uint64_t>(here);
      }
    }
    if (starts || untracked > 0) total += per_zone;
  }
  return total;
}

std::vector<sampled::Zone> build_zones(const std::vector<const MappedRegion*>& regions,
                                       SfzCounts& counts) {
  const KeyEntries keys = key_entries(regions);
  // A region's file text is worked out once, not once for every cell it sounds in.
  std::vector<std::string> file_texts;
  file_texts.reserve(regions.size());
  for (const MappedRegion* r : regions) file_texts.push_back(sampled::path_text(r->sample));
  // A key whose regions do not track pitch at 100 cents per key is a zone of its own.
  auto joins = [&](int key, int first) {
    const int e = keys.of_key[static_cast<std::size_t>(key)];
    if (e < 0) return false;
    const KeyEntry& a = keys.entries[static_cast<std::size_t>(e)];
    const KeyEntry& b = keys.entries[static_cast<std::size_t>(first)];
    return !a.untracked && !b.untracked && (e == first || a.layers == b.layers);
  };

  std::vector<sampled::Zone> zones;
  int lo = 0;
  while (lo < 128) {
    const int entry = keys.of_key[static_cast<std::size_t>(lo)];
    if (entry < 0) {
      ++lo;
      continue;
    }
    const KeyEntry& first = keys.entries[static_cast<std::size_t>(entry)];
    int hi = lo;
    while (hi + 1 <= 127 && joins(hi + 1, entry)) ++hi;

    std::array<std::size_t, 128> root_votes{};
    for (const KeyLayer& layer : first.layers) {
      for (std::size_t i : layer.cell) {
        double unused = 0;
        ++root_votes[sample_root(*regions[i], lo, unused)];
      }
    }
    // The root most voted for, the lowest among equals.
    int root = 0;
    for (int r = 1; r < 128; ++r) {
      if (root_votes[static_cast<std::size_t>(r)] > root_votes[static_cast<std::size_t>(root)]) root = r;
    }
    root = std::clamp(root, lo, hi);

    sampled::Zone zone;
    zone.keys = std::pair<std::uint8_t, std::uint8_t>(static_cast<std::uint8_t>(lo), static_cast<std::uint8_t>(hi));
    zone.root = static_cast<std::uint8_t>(root);
    std::uint64_t stacked = 0;
    zone.layers.reserve(first.layers.size());
    for (const KeyLayer& layer : first.layers) {
      sampled::Layer out;
      out.vel = {static_cast<std::uint8_t>(layer.lo), static_cast<std::uint8_t>(layer.hi)};
      out.rr.reserve(layer.cell.size());
      // A cell is in round-robin order, so regions at one position follow each other.
      std::size_t distinct = 0;
      const MappedRegion* previous = nullptr;
      for (std::size_t i : layer.cell) {
        const MappedRegion& r = *regions[i];
        if (!previous || previous->seq_position != r.seq_position || previous->lorand_milli != r.lorand_milli) ++distinct;
        previous = &r;
        double cents = 0;
        const std::uint8_t own_root = sample_root(r, lo, cents);
        sampled::Sample sample;
        sample.files["main"] = file_texts[i];
        sample.gain_db = std::round(r.gain_db * 10.0f) / 10.0f;
        sample.tune_cents = std::round(static_cast<float>(cents) * 10.0f) / 10.0f;
        if (own_root != zone.root) sample.root = own_root;
        sample.loop_frames = r.loop;
        sample.offset = r.offset;
        sample.end = r.end;
        out.rr.push_back(std::move(sample));
      }
      stacked += layer.cell.size() - distinct;
      zone.layers.push_back(std::move(out));
    }
    if (stacked > 0) counts["stacked"] += stacked * static_cast<std::uint64_t>(hi - lo + 1);
    zones.push_back(std::move(zone));
    lo = hi + 1;
  }
  return zones;
}

}  // namespace hm::sfz
