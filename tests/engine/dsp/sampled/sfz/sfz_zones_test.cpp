/*
 * Checks how mapped regions become zones: neighbouring keys with the same layers share a zone, a
 * zone holds velocity layers, and a layer holds its round robins in playing order. Small cases pin
 * down roots, tuning, gaps and the count of stacked samples. A randomized test compares the
 * builder with a slow sweep over every key and velocity, and a large one checks a library of
 * 100,000 regions. Both also compare count_zone_samples with the number of samples expected in the
 * zones.
 */
#include "engine/dsp/sampled/sfz/sfz_zones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>

namespace hm::sfz {
namespace {

// Fields not set here keep their defaults; several tests below rely on the default root of 60.
MappedRegion region(int lokey, int hikey, int lovel = 1, int hivel = 127, const char* file = "a.wav") {
  MappedRegion r;
  r.lokey = static_cast<std::uint8_t>(lokey);
  r.hikey = static_cast<std::uint8_t>(hikey);
  r.lovel = static_cast<std::uint8_t>(lovel);
  r.hivel = static_cast<std::uint8_t>(hivel);
  r.sample = file;
  return r;
}

// The pointers refer into the caller's list, which outlives the call to build_zones even when it
// is a temporary.
std::vector<sampled::Zone> zones_of(const std::vector<MappedRegion>& regions, SfzCounts& counts) {
  std::vector<const MappedRegion*> refs;
  for (const MappedRegion& r : regions) refs.push_back(&r);
  return build_zones(refs, counts);
}

using KeyPair = std::pair<std::uint8_t, std::uint8_t>;

TEST(SfzZones, OneRegionOneZone) {
  SfzCounts counts;
  MappedRegion r = region(60, 72);
  r.gain_db = -3.04f;
  r.loop = std::pair<std::uint64_t, std::uint64_t>{10, 20};
  const auto zones = zones_of({r}, counts);
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_EQ(zones[0].keys, (KeyPair{60, 72}));
  EXPECT_EQ(zones[0].root, 60);
  ASSERT_EQ(zones[0].layers.size(), 1u);
  EXPECT_EQ(zones[0].layers[0].vel, (KeyPair{1, 127}));
  ASSERT_EQ(zones[0].layers[0].rr.size(), 1u);
  const sampled::Sample& s = zones[0].layers[0].rr[0];
  // A sample's root is set only where it differs from the zone's; here both are 60.
  EXPECT_FALSE(s.root);
  EXPECT_EQ(s.tune_cents, 0.0f);
  // The gain is rounded to a tenth of a decibel: -3.04 becomes -3.0.
  EXPECT_EQ(s.gain_db, -3.0f);
  EXPECT_EQ(s.files.at("main"), "a.wav");
  EXPECT_EQ(s.loop_frames, r.loop);
  EXPECT_TRUE(counts.empty());
}

TEST(SfzZones, VelocityLayersAbsorbGaps) {
  struct Case {
    std::vector<std::pair<int, int>> velocities;
    std::vector<KeyPair> layers;
  };
  // Velocities below the first layer go to it, and other silent ones go to the layer beneath them.
  // With 30-40 and 50-60, the first layer grows to 1-49 and the second to 50-127.
  const Case cases[] = {
      {{{1, 64}, {65, 127}}, {{1, 64}, {65, 127}}},
      {{{20, 127}}, {{1, 127}}},
      {{{1, 40}, {61, 127}}, {{1, 60}, {61, 127}}},
      {{{30, 40}, {50, 60}}, {{1, 49}, {50, 127}}},
  };
  for (const Case& c : cases) {
    std::vector<MappedRegion> regions;
    for (const auto& [lo, hi] : c.velocities) regions.push_back(region(60, 72, lo, hi));
    SfzCounts counts;
    const auto zones = zones_of(regions, counts);
    ASSERT_EQ(zones.size(), 1u);
    std::vector<KeyPair> layers;
    for (const auto& l : zones[0].layers) layers.push_back(l.vel);
    EXPECT_EQ(layers, c.layers);
  }
}

TEST(SfzZones, RoundRobinsAndStacking) {
  SfzCounts counts;
  std::vector<MappedRegion> rr = {region(60, 71, 1, 127, "b.wav"), region(60, 71, 1, 127, "a.wav"),
                                  region(60, 71, 1, 127, "c.wav")};
  // Position decides first, then lorand: c.wav at position 1 comes before b.wav at 2 although it
  // is listed later, and a.wav with its defaults comes before both.
  rr[0].seq_position = 2;
  rr[2].seq_position = 1;
  rr[2].lorand_milli = 500;
  auto zones = zones_of(rr, counts);
  ASSERT_EQ(zones.size(), 1u);
  std::vector<std::string> order;
  for (const auto& s : zones[0].layers[0].rr) order.push_back(s.files.at("main"));
  EXPECT_EQ(order, (std::vector<std::string>{"a.wav", "c.wav", "b.wav"}));
  // Regions that share keys but differ in position or lorand take turns, so nothing is counted as
  // stacked.
  EXPECT_TRUE(counts.empty());

  // Two identical regions over twelve keys: one duplicate on each of them.
  zones = zones_of({region(60, 71), region(60, 71)}, counts);
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_EQ(zones[0].layers[0].rr.size(), 2u);
  EXPECT_EQ(counts, (SfzCounts{{"stacked", 12}}));
}

TEST(SfzZones, RunsRootsAndTuning) {
  SfzCounts counts;
  MappedRegion fixed = region(60, 64);
  fixed.pitch_keytrack = 0;
  // Without full key tracking a zone can't span several keys, so 60 to 64 gives five zones.
  EXPECT_EQ(zones_of({fixed}, counts).size(), 5u);

  // Key 63 has no region and stays silent: gaps between keys are kept, unlike gaps between
  // velocities.
  auto zones = zones_of({region(60, 62), region(64, 66)}, counts);
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[0].keys, (KeyPair{60, 62}));
  EXPECT_EQ(zones[1].keys, (KeyPair{64, 66}));

  MappedRegion tuned = region(60, 64);
  tuned.tune_cents = 30;
  zones = zones_of({tuned}, counts);
  EXPECT_EQ(zones[0].root, 60);
  // The sign turns over: a region tuned by +30 cents gives a sample with tune_cents of -30.
  EXPECT_EQ(zones[0].layers[0].rr[0].tune_cents, -30.0f);
  EXPECT_FALSE(zones[0].layers[0].rr[0].root);

  // A tie between roots 62 and 60 goes to the lower.
  MappedRegion high = region(60, 64, 1, 127, "b.wav");
  high.pitch_keycenter = 62;
  // Position 0 sorts this region first, so the root that differs from the zone's is at index 0 and
  // the one that matches, left unset, at index 1.
  high.seq_position = 0;
  zones = zones_of({high, region(60, 64)}, counts);
  EXPECT_EQ(zones[0].root, 60);
  ASSERT_EQ(zones[0].layers[0].rr.size(), 2u);
  EXPECT_EQ(zones[0].layers[0].rr[0].root, 62);
  EXPECT_FALSE(zones[0].layers[0].rr[1].root);

  zones = zones_of({region(70, 72)}, counts);
  // The sample's root 60 lies below the keys 70 to 72, so the zone takes its nearest key, 70, and
  // the sample keeps its own root.
  EXPECT_EQ(zones[0].root, 70);
  EXPECT_EQ(zones[0].layers[0].rr[0].root, 60);

  MappedRegion broken = region(60, 60);
  // A root that is not a number must still give usable values: the zone falls back to its key, the
  // sample to 0.
  broken.pitch_keycenter = std::nan("");
  zones = zones_of({broken}, counts);
  EXPECT_EQ(zones[0].root, 60);
  EXPECT_EQ(zones[0].layers[0].rr[0].root, 0);

  EXPECT_TRUE(zones_of({}, counts).empty());
  // The same counts went through every call above, so this covers all of them.
  EXPECT_TRUE(counts.empty());
}

// The zones' key ranges and layers as a plain sweep finds them: every key, every velocity, each
// cell sorted on its own, then merged, absorbed and run together as the builder must.
struct PlainLayer {
  int lo, hi;
  std::vector<std::string> files;
  bool operator==(const PlainLayer&) const = default;
};
struct PlainZone {
  int lo, hi;
  std::vector<PlainLayer> layers;
  bool operator==(const PlainZone&) const = default;
};

std::vector<PlainZone> plain_sweep(const std::vector<MappedRegion>& regions) {
  // Holds the finished layers of each key. A key marked untracked has a region whose
  // pitch_keytrack is not 100 and must stay a zone of its own.
  std::vector<std::vector<PlainLayer>> keys(128);
  std::vector<bool> untracked(128, false);
  for (int k = 0; k < 128; ++k) {
    std::vector<PlainLayer> layers;
    for (int v = 1; v <= 127; ++v) {
      // The regions that answer this one key and velocity, by index; one whose lovel is above its
      // hivel passes for no velocity.
      std::vector<std::size_t> cell;
      for (std::size_t i = 0; i < regions.size(); ++i) {
        const MappedRegion& r = regions[i];
        if (r.lokey <= k && k <= r.hikey && r.lovel <= v && v <= r.hivel) cell.push_back(i);
      }
      // The index as last criterion leaves no ties, so the order is fixed even though std::sort is
      // not stable.
      std::sort(cell.begin(), cell.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(regions[a].seq_position, regions[a].lorand_milli, a) <
               std::tie(regions[b].seq_position, regions[b].lorand_milli, b);
      });
      std::vector<std::string> files;
      for (std::size_t i : cell) files.push_back(regions[i].sample.string());
      // Silent velocities also form a layer, with no files, which the loops below then give away
      // to a neighbour.
      if (!layers.empty() && layers.back().files == files) {
        layers.back().hi = v;
      } else {
        layers.push_back({v, v, files});
      }
    }
    while (!layers.empty() && layers.front().files.empty()) {
      // The first sounding layer takes over the silent start. If the silent layer is the only one,
      // the key ends up without layers.
      if (layers.size() > 1) layers[1].lo = layers.front().lo;
      layers.erase(layers.begin());
    }
    // After an erase the next layer has moved to position l, so l advances only when nothing was
    // removed.
    for (std::size_t l = 1; l < layers.size();) {
      if (layers[l].files.empty()) {
        layers[l - 1].hi = layers[l].hi;
        layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(l));
      } else {
        ++l;
      }
    }
    // Looks a region up again by its file name, which works because the randomized test gives
    // every region a name of its own.
    for (const PlainLayer& layer : layers)
      for (const std::string& file : layer.files)
        for (const MappedRegion& r : regions)
          if (r.sample == file && r.pitch_keytrack != 100) untracked[k] = true;
    keys[k] = std::move(layers);
  }
  std::vector<PlainZone> zones;
  for (int lo = 0; lo < 128;) {
    if (keys[lo].empty()) {
      ++lo;
      continue;
    }
    // Extends the zone while the next key has equal layers and neither key is untracked. Testing
    // hi < 127 first keeps hi + 1 inside the table.
    int hi = lo;
    while (hi < 127 && !untracked[lo] && !untracked[hi + 1] && keys[hi + 1] == keys[lo]) ++hi;
    zones.push_back({lo, hi, keys[lo]});
    lo = hi + 1;
  }
  return zones;
}

TEST(SfzZones, OverlappingRegionsGiveThePlainSweepsLayers) {
  // The fixed seed repeats the same trials on every run with the same standard library, so a
  // reported trial number can be found again.
  std::mt19937 random(108);
  auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<MappedRegion> regions;
    const int count = between(0, 40);
    for (int i = 0; i < count; ++i) {
      // Wide and narrow ranges over a few keys and velocities, so that they overlap, share
      // edges and leave gaps; now and then one that answers no velocity.
      const int lokey = between(0, 4) == 0 ? 0 : between(50, 70);
      const int hikey = between(0, 4) == 0 ? 127 : std::min(127, lokey + between(0, 6));
      int lovel = between(0, 3) == 0 ? 1 : between(1, 127);
      int hivel = between(0, 3) == 0 ? 127 : between(lovel, 127);
      // About one region in 31 gets hivel below lovel. lovel starts at 2 here so that lovel - 1 is
      // still a valid upper bound for the draw.
      if (between(0, 30) == 0) {
        lovel = between(2, 127);
        hivel = between(1, lovel - 1);
      }
      // The index in the name identifies the region when layers are compared by file.
      MappedRegion r = region(lokey, hikey, lovel, hivel, ("r" + std::to_string(i) + ".wav").c_str());
      // Only three positions and two lorand values are drawn, so ties are frequent and the order
      // of input has to settle them.
      r.seq_position = between(1, 3);
      r.lorand_milli = between(0, 1) * 500;
      if (between(0, 12) == 0) r.pitch_keytrack = 0;
      regions.push_back(std::move(r));
    }
    SfzCounts counts;
    std::vector<PlainZone> built;
    std::uint64_t samples = 0;
    for (const sampled::Zone& z : zones_of(regions, counts)) {
      PlainZone zone{z.keys->first, z.keys->second, {}};
      for (const sampled::Layer& l : z.layers) {
        PlainLayer layer{l.vel.first, l.vel.second, {}};
        for (const sampled::Sample& s : l.rr) layer.files.push_back(s.files.at("main"));
        // Counts a region once for every zone and layer it appears in, which is the total
        // count_zone_samples must give for the same regions.
        samples += l.rr.size();
        zone.layers.push_back(std::move(layer));
      }
      built.push_back(std::move(zone));
    }
    ASSERT_EQ(built, plain_sweep(regions)) << "trial " << trial;
    std::vector<const MappedRegion*> refs;
    for (const MappedRegion& r : regions) refs.push_back(&r);
    ASSERT_EQ(count_zone_samples(refs), samples) << "trial " << trial;
  }
}

// 100,000 regions as a large library lays them out: one key each, eight velocity layers, 100
// round robins in each. Every region is written once, in a zone of its own key.
TEST(SfzZones, ALargeLibraryLaidOutKeyByKeyKeepsOneZonePerKey) {
  std::vector<MappedRegion> regions;
  for (int key = 0; key < 125; ++key) {
    for (int layer = 0; layer < 8; ++layer) {
      // Counts down so that the input is in reverse playing order and the builder has to sort each
      // layer.
      for (int rr = 100; rr >= 1; --rr) {
        const std::string file = std::to_string(key) + "-" + std::to_string(layer) + "-" + std::to_string(rr) + ".wav";
        // Layers are 16 velocities wide, 1-16, 17-32 and so on; the last would end at 128, so it
        // is limited to 127.
        MappedRegion r = region(key, key, 16 * layer + 1, std::min(127, 16 * layer + 16), file.c_str());
        // Each key has its own root, so the zone's root equals its key and the samples need none
        // of their own.
        r.pitch_keycenter = key;
        r.seq_position = rr;
        regions.push_back(std::move(r));
      }
    }
  }
  ASSERT_EQ(regions.size(), 100000u);
  std::vector<const MappedRegion*> refs;
  for (const MappedRegion& r : regions) refs.push_back(&r);
  EXPECT_EQ(count_zone_samples(refs), 100000u);

  SfzCounts counts;
  const auto zones = build_zones(refs, counts);
  ASSERT_EQ(zones.size(), 125u);
  for (int key = 0; key < 125; ++key) {
    const sampled::Zone& z = zones[static_cast<std::size_t>(key)];
    ASSERT_EQ(z.keys, (KeyPair(key, key)));
    ASSERT_EQ(z.root, key);
    ASSERT_EQ(z.layers.size(), 8u);
    for (int layer = 0; layer < 8; ++layer) {
      const sampled::Layer& l = z.layers[static_cast<std::size_t>(layer)];
      ASSERT_EQ(l.vel, (KeyPair(16 * layer + 1, std::min(127, 16 * layer + 16))));
      ASSERT_EQ(l.rr.size(), 100u);
      const std::string prefix = std::to_string(key) + "-" + std::to_string(layer) + "-";
      ASSERT_EQ(l.rr.front().files.at("main"), prefix + "1.wav");
      ASSERT_EQ(l.rr.back().files.at("main"), prefix + "100.wav");
      ASSERT_FALSE(l.rr.front().root);
    }
  }
  // Round robins in a layer all differ in position, so none counts as stacked.
  EXPECT_TRUE(counts.empty());
}

}  // namespace
}  // namespace hm::sfz
