// The voice pool: layers and their crossfade, round robins, stealing and the reserve, release,
// loops, one-shots and offsets.
#include "engine/dsp/sampled/voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dsp/sampled/hand_instrument.h"
#include "support/alloc_count.h"

using namespace hm::sampled;
namespace t = hm::sampled::testing;

namespace {

NoteRequest note(float velocity, std::uint8_t n = 60, std::uint8_t key = 60) {
  NoteRequest r;
  r.velocity = velocity;
  r.note = n;
  r.key = key;
  return r;
}

std::shared_ptr<LoadedInstrument> two_layers() {
  return t::instrument({t::articulation(
      "s", kSustain,
      {t::zone(60, 0, 127, {t::layer(1, 64, {t::sample(t::buffer(4800))}, 0),
                            t::layer(65, 127, {t::sample(t::buffer(4800))}, 1)})})});
}

// A sustained sample of constant 0.5 looped over [1000, 2000) of 48000 frames.
std::shared_ptr<LoadedInstrument> looped(std::uint8_t kind = kSustain) {
  LoadedSample s = t::sample(t::buffer(48000));
  s.looped = true;
  s.loop_start = 1000;
  s.loop_end = 2000;
  return t::instrument({t::articulation("s", kind, {t::zone(60, 0, 127, {t::layer(1, 127, {s}, 0)})})});
}

float render(VoicePool& pool, std::size_t i, const LoadedInstrument& inst, std::size_t frames) {
  std::vector<float> l(frames), r(frames);
  render_voice(pool, i, inst, 1, 0, l.data(), r.data(), frames);
  float peak = 0;
  for (float v : l) peak = std::fmax(peak, std::fabs(v));
  return peak;
}

}  // namespace

TEST(Voice, VelocityPicksTheLayerAndItsCrossfadePartner) {
  const auto inst = two_layers();
  struct Case {
    float velocity;
    std::uint16_t a, b;
    std::uint8_t count;
    float gain_a, gain_b;
  };
  // 70 lies 0.5 inside the second layer's 6-step crossfade: the second at sqrt(1 - 0.5/12), the
  // first at sqrt(0.5/12). (The figures 0.736 and 0.677 belong to velocities 64 and 65.)
  const Case cases[] = {{58, 0, 0, 1, 1, 0},           {64, 0, 1, 2, 0.7359f, 0.6770f},
                        {64.5f, 1, 0, 2, 0.7071f, 0.7071f}, {65, 1, 0, 2, 0.7359f, 0.6770f},
                        {70, 1, 0, 2, 0.9789f, 0.2041f},    {71, 1, 1, 1, 1, 0},
                        {0, 0, 0, 1, 1, 0},            {500, 1, 1, 1, 1, 0}};
  for (const Case& c : cases) {
    VoicePool pool;
    const VoiceStart s = start_voice(pool, *inst, note(c.velocity));
    ASSERT_TRUE(s.started);
    const Voice& v = pool.voices[s.index];
    EXPECT_EQ(v.layer_a, c.a) << c.velocity;
    EXPECT_EQ(v.layer_count, c.count) << c.velocity;
    if (c.count == 2) {
      EXPECT_EQ(v.layer_b, c.b) << c.velocity;
    }
    EXPECT_NEAR(v.gain_a, c.gain_a, 1e-4) << c.velocity;
    EXPECT_NEAR(v.gain_b, c.gain_b, 1e-4) << c.velocity;
  }
  // Outside every layer: above the first's low bound the last layer, below it the first.
  const auto gaps = t::instrument({t::articulation(
      "s", kSustain,
      {t::zone(60, 0, 127, {t::layer(20, 30, {t::sample(t::buffer(100))}, 0),
                            t::layer(90, 100, {t::sample(t::buffer(100))}, 1)})})});
  VoicePool pool;
  EXPECT_EQ(pool.voices[start_voice(pool, *gaps, note(10)).index].layer_a, 0);
  EXPECT_EQ(pool.voices[start_voice(pool, *gaps, note(60)).index].layer_a, 1);
  // Missing articulation or zone: nothing starts, nothing changes.
  NoteRequest bad = note(100);
  bad.zone = 3;
  EXPECT_FALSE(start_voice(pool, *gaps, bad).started);
  bad.zone = 0;
  bad.articulation = 1;
  EXPECT_FALSE(start_voice(pool, *gaps, bad).started);
  EXPECT_EQ(pool.started, 2u);
}

TEST(Voice, RoundRobinsCycleAndRestartWhenTheCountersAreCleared) {
  const auto b = t::buffer(100);
  const auto inst = t::instrument({t::articulation(
      "s", kSustain, {t::zone(60, 0, 127, {t::layer(1, 127, {t::sample(b), t::sample(b), t::sample(b)}, 7)})})});
  VoicePool pool;
  std::vector<int> order;
  for (int i = 0; i < 4; ++i) order.push_back(pool.voices[start_voice(pool, *inst, note(100)).index].sample_a);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0}));
  pool.rr_counters.fill(0);  // what an instrument swap does
  EXPECT_EQ(pool.voices[start_voice(pool, *inst, note(100)).index].sample_a, 0);
}

TEST(Voice, StealingTakesTheQuietestReleasedVoiceAndKeepsFourFree) {
  const auto inst = two_layers();
  VoicePool pool;
  for (std::size_t i = 0; i < 60; ++i) ASSERT_EQ(start_voice(pool, *inst, note(100)).index, i);
  for (const Voice& v : pool.voices) EXPECT_EQ(v.fade_rate, 0.0f);
  // The 61st still finds four free (its own slot counted); the 62nd three, so the lowest voice
  // gives way over 5 ms, and the next start the one after.
  EXPECT_EQ(start_voice(pool, *inst, note(100)).index, 60u);
  EXPECT_EQ(pool.voices[0].fade_rate, 0.0f);
  EXPECT_EQ(start_voice(pool, *inst, note(100)).index, 61u);
  EXPECT_NEAR(pool.voices[0].fade_rate, 1.0f / 240.0f, 1e-7);
  EXPECT_FALSE(pool.voices[0].held);
  EXPECT_EQ(pool.voices[1].fade_rate, 0.0f);
  start_voice(pool, *inst, note(100));
  EXPECT_GT(pool.voices[1].fade_rate, 0.0f);
  start_voice(pool, *inst, note(100));
  // All 64 active: a released voice goes before a quieter held one, then the quieter.
  for (std::size_t i = 0; i < 64; ++i) pool.voices[i].level = 0.5f;
  pool.voices[10].level = 0.01f;
  pool.voices[20].level = 0.3f;
  pool.voices[20].released = true;
  pool.voices[30].level = 0.2f;
  pool.voices[30].released = true;
  EXPECT_EQ(start_voice(pool, *inst, note(100)).index, 30u);
  pool.voices[30].level = 0.5f;
  pool.voices[20].released = false;
  EXPECT_EQ(start_voice(pool, *inst, note(100)).index, 10u);
}

TEST(Voice, AReleaseFallsSixtyDecibelsInItsTimeAndEndsAtEighty) {
  const auto inst = looped();
  VoicePool pool;
  const std::size_t i = start_voice(pool, *inst, note(127)).index;
  EXPECT_NEAR(render(pool, i, *inst, 100), 0.5f, 1e-3);
  release_voice(pool, pool.voices[i], 120);
  render(pool, i, *inst, 5760);  // 120 ms
  EXPECT_NEAR(20 * std::log10(pool.voices[i].env), -60.0, 0.05);
  std::size_t frames = 5760;
  while (pool.voices[i].active && frames < 48000) {
    render(pool, i, *inst, 1);
    ++frames;
  }
  EXPECT_NEAR(static_cast<double>(frames) / 48.0, 160.0, 0.1);
  // A one-shot ignores the release and plays to its end without looping.
  const auto shot = looped(kOneshot);
  VoicePool p2;
  const std::size_t j = start_voice(p2, *shot, note(127)).index;
  release_voice(p2, p2.voices[j], 120);
  EXPECT_FALSE(p2.voices[j].released);
  render(p2, j, *shot, 47998);
  EXPECT_TRUE(p2.voices[j].active);
  render(p2, j, *shot, 2);
  EXPECT_FALSE(p2.voices[j].active);
}

TEST(Voice, AVoiceStartingPastItsLoopReadsInsideIt) {
  const auto inst = looped();
  VoicePool pool;
  NoteRequest r = note(127);
  r.offset_ms = 10000;  // longer than the sample: half-way, far past the loop's end
  const std::size_t i = start_voice(pool, *inst, r).index;
  EXPECT_DOUBLE_EQ(pool.voices[i].pos, 24000.0);
  const float peak = render(pool, i, *inst, 4800);
  EXPECT_LE(peak, 0.5f * 1.001f);
  EXPECT_GT(peak, 0.49f);
  EXPECT_GE(pool.voices[i].pos, 1000.0);
  EXPECT_LT(pool.voices[i].pos, 2000.0);
  EXPECT_TRUE(pool.voices[i].active);
}

TEST(Voice, AttackDelayGlideAndFade) {
  const auto inst = looped();
  VoicePool pool;
  NoteRequest r = note(127);
  r.attack_ms = 0.01f;  // under one sample period: full level at once
  EXPECT_EQ(pool.voices[start_voice(pool, *inst, r).index].env, 1.0f);
  r.attack_ms = 1;
  r.delay = 30;
  const std::size_t i = start_voice(pool, *inst, r).index;
  EXPECT_EQ(pool.voices[i].env, 0.0f);
  std::vector<float> l(100), rr(100);
  render_voice(pool, i, *inst, 1, 0, l.data(), rr.data(), 100);
  EXPECT_EQ(l[29], 0.0f);
  EXPECT_NEAR(l[30], 0.5f / 48.0f, 1e-4);
  // A glide reaches its target and stops there.
  Voice& v = pool.voices[i];
  v.target_step = 2.0;
  v.glide = std::pow(2.0, 1.0 / 100.0);
  render(pool, i, *inst, 150);
  EXPECT_EQ(v.step, 2.0);
  EXPECT_EQ(v.glide, 1.0);
  fade_voice(pool, v, 0.012);
  fade_voice(pool, v, 0.025);  // a slower fade leaves the faster one
  EXPECT_NEAR(v.fade_rate, 1.0f / 576.0f, 1e-8);
  render(pool, i, *inst, 580);
  EXPECT_FALSE(v.active);
  EXPECT_EQ(v.level, 0.0f);
}

TEST(Voice, StartingAndRenderingAllocateNothing) {
  const auto inst = two_layers();
  VoicePool pool;
  std::vector<float> l(512), r(512);
  hm::test::start_counting_allocations();
  for (int n = 0; n < 70; ++n) start_voice(pool, *inst, note(static_cast<float>(n % 127 + 1)));
  for (std::size_t i = 0; i < VoicePool::kVoices; ++i) render_voice(pool, i, *inst, 1, 0.5f, l.data(), r.data(), 512);
  EXPECT_EQ(hm::test::stop_counting_allocations(), 0);
}
