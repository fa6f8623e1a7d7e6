// What both profiles share (velocity shaping, the zone search, release and noise sounds) and the
// generic profile.
#include "engine/dsp/sampled/profile.h"

#include <gtest/gtest.h>

#include "engine/dsp/sampled/hand_instrument.h"

using namespace hm::sampled;
namespace t = hm::sampled::testing;

namespace {

struct Player {
  explicit Player(std::shared_ptr<LoadedInstrument> i) : inst(std::move(i)) {}
  std::shared_ptr<LoadedInstrument> inst;
  VoicePool pool;
  PlaySettings settings;
  std::uint32_t rng = 625341585u;
  std::size_t articulation = 0;
  PlayContext ctx() { return PlayContext{*inst, pool, settings, rng, articulation, 0}; }
  std::size_t active() const {
    std::size_t n = 0;
    for (const Voice& v : pool.voices) n += v.active ? 1 : 0;
    return n;
  }
};

LoadedLayer one_layer(std::uint16_t index) { return t::layer(1, 127, {t::sample(t::buffer(4800))}, index); }

// A sustain (zones at 48 and 60), a one-shot, and a release sound recorded at 72 alone.
std::shared_ptr<LoadedInstrument> keys() {
  return t::instrument({t::articulation("s", kSustain, {t::zone(48, 44, 52, {one_layer(0)}), t::zone(60, 56, 64, {one_layer(1)})}),
                        t::articulation("o", kOneshot, {t::zone(60, 0, 127, {one_layer(2)})}),
                        t::articulation("rel", kRelease, {t::zone(72, 72, 72, {one_layer(3)})})});
}

}  // namespace

TEST(Profile, VelocityCurveAndGain) {
  Player p{keys()};
  auto ctx = p.ctx();
  p.settings.vel_curve = 1;
  EXPECT_NEAR(shape_velocity(ctx, 32, true).velocity, 63.75f, 0.01f);
  p.settings.vel_curve = 5;  // above 1 counts as 1
  EXPECT_NEAR(shape_velocity(ctx, 32, true).velocity, 63.75f, 0.01f);
  p.settings.vel_curve = -1;
  EXPECT_NEAR(shape_velocity(ctx, 32, true).velocity, 8.06f, 0.01f);
  p.settings.vel_curve = 0;
  EXPECT_FLOAT_EQ(shape_velocity(ctx, 127, true).gain, 1.0f);
  EXPECT_NEAR(shape_velocity(ctx, 1, true).gain, 0.5535f, 1e-4);
  EXPECT_EQ(p.rng, 625341585u);  // humanize 0 draws nothing
  const ShapedVelocity plain = shape_velocity(ctx, 100, true);
  EXPECT_EQ(plain.delay, 0u);
  EXPECT_EQ(plain.cents, 0.0f);

  p.settings.humanize = 1;
  std::uint32_t expected = p.rng;
  const float r1 = next_random(expected), r2 = next_random(expected), r3 = next_random(expected);
  const ShapedVelocity h = shape_velocity(ctx, 100, true);
  EXPECT_EQ(p.rng, expected);
  EXPECT_NEAR(h.velocity, 100 + (2 * r1 - 1) * 10, 1e-3);
  EXPECT_EQ(h.delay, static_cast<std::uint32_t>(static_cast<double>(r2) * 0.006 * 48000));
  EXPECT_NEAR(h.cents, (2 * r3 - 1) * 3, 1e-5);
  std::uint32_t one = p.rng;
  next_random(one);
  shape_velocity(ctx, 100, false);  // untimed: the velocity's number only
  EXPECT_EQ(p.rng, one);
}

TEST(Profile, ZoneSearchCosts) {
  auto inst = t::instrument({t::articulation(
      "s", kSustain,
      {t::zone(60, 58, 62, {one_layer(0)}, 0), t::zone(64, 64, 64, {one_layer(1)}, 1),
       t::zone(40, 40, 40, {one_layer(2)})})});
  inst->articulations[0].zones[1].from = 62;
  EXPECT_EQ(find_zone(*inst, 0, 61, std::nullopt, std::nullopt), 0u);
  EXPECT_EQ(find_zone(*inst, 0, 63, std::nullopt, std::nullopt), 1u);  // both outside: 11·d + 1000
  EXPECT_EQ(find_zone(*inst, 0, 63, std::uint8_t{0}, std::nullopt), 0u);  // another string costs 300
  EXPECT_EQ(find_zone(*inst, 0, 64, std::nullopt, std::uint8_t{62}), 1u);
  EXPECT_EQ(find_zone(*inst, 0, 64, std::nullopt, std::uint8_t{0}), 1u);   // 248 is still below 1000+
  EXPECT_EQ(find_zone(*inst, 0, 90, std::nullopt, std::nullopt), std::nullopt);  // over 12 away, outside
  EXPECT_EQ(find_zone(*inst, 3, 60, std::nullopt, std::nullopt), std::nullopt);
}

TEST(Profile, GenericRetriggersReleasesAndPlaysTheReleaseSoundAtItsRoot) {
  Player p{keys()};
  GenericProfile g;
  auto ctx = p.ctx();
  g.note_on(ctx, 0, 60, 100);
  ASSERT_EQ(p.active(), 1u);
  g.note_off(ctx, 0, 60);
  const Voice& first = p.pool.voices[0];
  EXPECT_TRUE(first.released);
  EXPECT_FALSE(first.held);
  // The release sound: its one zone lies at 72 and plays there, at release_noise, held by no key.
  ASSERT_EQ(p.active(), 2u);
  const Voice& rel = p.pool.voices[1];
  EXPECT_EQ(rel.note, 72);
  EXPECT_EQ(rel.key, 255);
  EXPECT_EQ(rel.kind, kRelease);
  EXPECT_FLOAT_EQ(rel.gain, 0.5f);
  EXPECT_DOUBLE_EQ(rel.step, 1.0);
  g.note_off(ctx, 0, 60);  // no longer held: nothing
  EXPECT_EQ(p.active(), 2u);
  // The same note again chokes the ringing one over 25 ms, released or not.
  g.note_on(ctx, 0, 60, 100);
  EXPECT_NEAR(first.fade_rate, 1.0f / 1200.0f, 1e-8);
  g.note_on(ctx, 0, 60, 100);
  EXPECT_NEAR(p.pool.voices[2].fade_rate, 1.0f / 1200.0f, 1e-8);
  EXPECT_FALSE(p.pool.voices[2].held);
  EXPECT_TRUE(p.pool.voices[3].held);
  // A note no zone of the articulation reaches plays nothing.
  g.note_on(ctx, 0, 100, 100);
  EXPECT_EQ(p.active(), 4u);
}

TEST(Profile, OneShotsAndSilentNoisesPlayNoExtraSound) {
  Player p{keys()};
  GenericProfile g;
  p.articulation = 1;
  auto ctx = p.ctx();
  g.note_on(ctx, 0, 60, 100);
  g.note_off(ctx, 0, 60);
  EXPECT_EQ(p.active(), 1u);
  EXPECT_FALSE(p.pool.voices[0].held);
  EXPECT_FALSE(p.pool.voices[0].released);
  p.articulation = 0;
  auto ctx0 = p.ctx();
  EXPECT_EQ(play_extra_sounds(ctx0, ExtraSound::release, kOnRelease, 60, std::nullopt, 64, 0.0f), 0u);
  EXPECT_EQ(play_extra_sounds(ctx0, ExtraSound::release, kOnRelease, 60, std::nullopt, 64, 0.0005f), 0u);
  EXPECT_EQ(play_extra_sounds(ctx0, ExtraSound::noise, kOnShift, 60, std::nullopt, 64, 1.0f), 0u);
  EXPECT_EQ(play_extra_sounds(ctx0, ExtraSound::release, kOnRelease, 60, std::nullopt, 64, 0.3f), 1u);
}
