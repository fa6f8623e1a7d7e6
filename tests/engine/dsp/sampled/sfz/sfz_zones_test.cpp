#include "engine/dsp/sampled/sfz/sfz_zones.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hm::sfz {
namespace {

MappedRegion region(int lokey, int hikey, int lovel = 1, int hivel = 127, const char* file = "a.wav") {
  MappedRegion r;
  r.lokey = static_cast<std::uint8_t>(lokey);
  r.hikey = static_cast<std::uint8_t>(hikey);
  r.lovel = static_cast<std::uint8_t>(lovel);
  r.hivel = static_cast<std::uint8_t>(hivel);
  r.sample = file;
  return r;
}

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
  EXPECT_FALSE(s.root);
  EXPECT_EQ(s.tune_cents, 0.0f);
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
  rr[0].seq_position = 2;
  rr[2].seq_position = 1;
  rr[2].lorand_milli = 500;
  auto zones = zones_of(rr, counts);
  ASSERT_EQ(zones.size(), 1u);
  std::vector<std::string> order;
  for (const auto& s : zones[0].layers[0].rr) order.push_back(s.files.at("main"));
  EXPECT_EQ(order, (std::vector<std::string>{"a.wav", "c.wav", "b.wav"}));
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
  EXPECT_EQ(zones_of({fixed}, counts).size(), 5u);

  auto zones = zones_of({region(60, 62), region(64, 66)}, counts);
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[0].keys, (KeyPair{60, 62}));
  EXPECT_EQ(zones[1].keys, (KeyPair{64, 66}));

  MappedRegion tuned = region(60, 64);
  tuned.tune_cents = 30;
  zones = zones_of({tuned}, counts);
  EXPECT_EQ(zones[0].root, 60);
  EXPECT_EQ(zones[0].layers[0].rr[0].tune_cents, -30.0f);
  EXPECT_FALSE(zones[0].layers[0].rr[0].root);

  // A tie between roots 62 and 60 goes to the lower.
  MappedRegion high = region(60, 64, 1, 127, "b.wav");
  high.pitch_keycenter = 62;
  high.seq_position = 0;
  zones = zones_of({high, region(60, 64)}, counts);
  EXPECT_EQ(zones[0].root, 60);
  ASSERT_EQ(zones[0].layers[0].rr.size(), 2u);
  EXPECT_EQ(zones[0].layers[0].rr[0].root, 62);
  EXPECT_FALSE(zones[0].layers[0].rr[1].root);

  zones = zones_of({region(70, 72)}, counts);
  EXPECT_EQ(zones[0].root, 70);
  EXPECT_EQ(zones[0].layers[0].rr[0].root, 60);

  MappedRegion broken = region(60, 60);
  broken.pitch_keycenter = std::nan("");
  zones = zones_of({broken}, counts);
  EXPECT_EQ(zones[0].root, 60);
  EXPECT_EQ(zones[0].layers[0].rr[0].root, 0);

  EXPECT_TRUE(zones_of({}, counts).empty());
  EXPECT_TRUE(counts.empty());
}

}  // namespace
}  // namespace hm::sfz
