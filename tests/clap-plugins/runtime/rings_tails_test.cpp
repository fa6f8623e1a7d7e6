/*
 * Checks the ring that carries owned objects between two ends, and the tail set that keeps a
 * replaced engine sounding for a while. The ring tests push at one end and pop at the other, once
 * with a second thread. The tail tests place engines of constant level, render them in sub-blocks
 * over a known running output and read the fade straight from the samples. An engine that has
 * finished or been evicted comes back through the return ring, which the fixture drains.
 */
#include <gtest/gtest.h>

#include <thread>

#include "clap-plugins/runtime/fake_devices.h"
#include "clap-plugins/tails.h"
#include "engine/util/rings.h"

namespace hm {
namespace {

TEST(Ring, FullAfterCapacityAndWrapsIndices) {
  auto ring = make_ring<std::unique_ptr<int>>(8);
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(ring.producer.push(std::make_unique<int>(i)));
  // A push answers with an empty optional when it succeeds and gives the object back when the ring
  // is full, so ownership is not lost. Hence the two dereferences below: one for the optional, one
  // for the pointer.
  auto refused = ring.producer.push(std::make_unique<int>(99));
  ASSERT_TRUE(refused);
  EXPECT_EQ(**refused, 99);
  EXPECT_EQ(**ring.consumer.pop(), 0);
  EXPECT_FALSE(ring.producer.push(std::make_unique<int>(8)));
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(**ring.consumer.pop(), i);
  EXPECT_FALSE(ring.consumer.pop());
  // Alternate pushes and pops across the index wrap at 2C.
  for (int i = 0; i < 40; ++i) {
    EXPECT_FALSE(ring.producer.push(std::make_unique<int>(i)));
    EXPECT_EQ(**ring.consumer.pop(), i);
    EXPECT_FALSE(ring.consumer.pop());
  }
}

TEST(Ring, ObjectsLeftInsideDieWithTheLastEnd) {
  auto shared = std::make_shared<int>(1);
  {
    auto ring = make_ring<std::shared_ptr<int>>(4);
    ring.producer.push(shared);
    EXPECT_EQ(shared.use_count(), 2);
  }
  EXPECT_EQ(shared.use_count(), 1);
}

TEST(Ring, TwoThreadsKeepOrder) {
  auto ring = make_ring<std::uint32_t>(8);
  constexpr std::uint32_t kCount = 200000;
  std::thread producer([&] {
    // The counter moves on only when the push was taken; a refused value is offered again, so the
    // reader must see each number once and in order.
    for (std::uint32_t i = 0; i < kCount;)
      if (!ring.producer.push(i)) ++i;
  });
  std::uint32_t expect = 0;
  while (expect < kCount) {
    if (auto v = ring.consumer.pop()) {
      ASSERT_EQ(*v, expect++);
    }
  }
  producer.join();
}

// A tail fixture: engines with constant output, handed back into a return ring.
struct TailFixture : ::testing::Test {
  Ring<SnapshotBox> returns = make_ring<SnapshotBox>(8);
  TailSet tails;
  std::vector<float> out_l = std::vector<float>(1024), out_r = out_l, dry_l = out_l, dry_r = out_l,
                     tail_l = out_l, tail_r = out_l;

  static SnapshotBox engine(float level) {
    auto s = std::make_unique<EngineSnapshot>();
    s->device = std::make_unique<test::ConstDevice>(level);
    return s;
  }
  // Runs one sub-block of n frames over a running output of `running`; returns the output.
  std::vector<float> run(std::size_t n, bool effect, float running, ProcessContext ctx = {}) {
    std::fill_n(out_l.begin(), n, running);
    std::fill_n(out_r.begin(), n, running);
    TailBuffers b{std::span(out_l).first(n), std::span(out_r).first(n), std::span(dry_l).first(n),
                  std::span(dry_r).first(n), std::span(tail_l), std::span(tail_r)};
    tails.render(b, ctx, effect, 48000.0f, returns.producer);
    return {out_l.begin(), out_l.begin() + n};
  }
  // Empties the ring as it counts, so a second call counts only what came back since the first.
  int returned() {
    int n = 0;
    while (returns.consumer.pop()) ++n;
    return n;
  }
};

// 20 ms at 48000 Hz is 960 frames, and the gain at frame k is 1 - k/960: 1 at frame 0, 0.5 at 480,
// 1/960 at 959. The fade must carry on across the sub-block border.
TEST_F(TailFixture, EffectCrossfadesOver20ms) {
  tails.place(engine(1.0f), returns.producer);
  auto a = run(512, true, 0.0f);
  EXPECT_FLOAT_EQ(a[0], 1.0f);
  EXPECT_NEAR(a[480], 0.5f, 1e-6);
  EXPECT_TRUE(tails.any());
  auto b = run(512, true, 0.0f);  // frames 512..1023: fade reaches zero at 960
  EXPECT_NEAR(b[959 - 512], 1.0f / 960.0f, 1e-6);
  EXPECT_FLOAT_EQ(b[960 - 512], 0.0f);
  EXPECT_FALSE(tails.any());
  EXPECT_EQ(returned(), 1);
}

TEST_F(TailFixture, InstrumentHoldsThreeSecondsThenFades) {
  tails.place(engine(0.5f), returns.producer);
  // 3 s and 50 ms at 48000 Hz. The loop runs 140 whole sub-blocks, 143360 frames, so the hold ends
  // at index 640 of the next one.
  const std::size_t hold = 144000, fade = 2400;
  std::size_t done = 0;
  while (done + 1024 <= hold) {
    auto o = run(1024, false, 0.0f);
    ASSERT_FLOAT_EQ(o[1023], 0.5f) << done;
    done += 1024;
  }
  auto o = run(1024, false, 0.25f);  // crosses the hold point at frame 144000
  std::size_t at = hold - done;
  // An instrument's tail is added to the running output, which stays at full level: 0.25 + 0.5.
  EXPECT_FLOAT_EQ(o[at - 1], 0.75f);
  EXPECT_NEAR(o[at + 240], 0.25f + 0.5f * 0.9f, 1e-5);  // 240 of 2400 fade frames
  done += 1024;
  while (tails.any()) done += run(1024, false, 0.0f).size();
  EXPECT_EQ(done, 146432u);  // first whole sub-block at or past hold + fade
  EXPECT_GE(done, hold + fade);
  EXPECT_EQ(returned(), 1);
}

// A level of 1e-6 counts as quiet. After three sub-blocks, 3072 frames, the engine must still be
// there; the fourth makes 4096 and ends it long before the three-second hold.
TEST_F(TailFixture, SilentInstrumentStopsAfter4096QuietFrames) {
  tails.place(engine(1e-6f), returns.producer);
  run(1024, false, 0.0f);
  run(1024, false, 0.0f);
  run(1024, false, 0.0f);
  EXPECT_TRUE(tails.any());
  run(1024, false, 0.0f);
  EXPECT_FALSE(tails.any());
}

TEST_F(TailFixture, TailHearsOnlyReleases) {
  auto snap = engine(0.0f);
  // Taken before the snapshot is moved away. It stays valid because 16 silent frames are too few
  // for the tail to end.
  auto* dev = static_cast<test::ConstDevice*>(snap->device.get());
  tails.place(std::move(snap), returns.producer);
  std::vector<NoteEvent> all{{0, 0x90, 60, 100, 3}, {1, 0x80, 60, 0, 3}, {2, 0x91, 61, 0, 3},
                             {3, 0xB0, 64, 0, 3},   {4, 0xB0, 1, 5, 3},  {5, 0xB2, 123, 0, 3},
                             {6, 0xB0, 120, 0, 3},  {7, 0xC0, 5, 0, 2}};
  std::vector<NoteEvent> kept;
  // Kept are the note-off, the note-on with velocity 0 (a note-off in MIDI), the lifted sustain
  // pedal and controllers 123 and 120, which silence notes. The real note-on, the modulation wheel
  // and the program change are dropped.
  for (const auto& e : all)
    if (keep_tail_note(e)) kept.push_back(e);
  ProcessContext ctx;
  ctx.events = kept;
  run(16, false, 0.0f, ctx);
  std::vector<std::uint32_t> offsets;
  for (const auto& e : dev->heard) offsets.push_back(e.offset);
  EXPECT_EQ(offsets, (std::vector<std::uint32_t>{1, 2, 3, 5, 6}));
}

TEST_F(TailFixture, FifthEvictsTheOneThatRenderedMost) {
  // Slots rendered 0.. frames: place one, render some, place the next.
  std::vector<test::ConstDevice*> devs;
  for (int i = 0; i < 4; ++i) {
    auto s = engine(0.0f);
    devs.push_back(static_cast<test::ConstDevice*>(s->device.get()));
    tails.place(std::move(s), returns.producer);
    // Each run renders all the engines placed so far, so the slots end at 64, 48, 32 and 16
    // frames.
    run(16, false, 0.0f);
  }
  EXPECT_EQ(tails.count(), 4u);
  // Slot 0 has rendered 64 frames, the most.
  EXPECT_EQ(tails.slot(0).rendered, 64u);
  tails.place(engine(0.0f), returns.producer);
  EXPECT_EQ(tails.count(), 4u);
  auto back = returns.consumer.pop();
  ASSERT_TRUE(back);
  // The evicted engine arrives intact in the ring, and its slot now holds the new one with its
  // frame count back at 0.
  EXPECT_EQ((*back)->device.get(), devs[0]);
  EXPECT_EQ(tails.slot(0).rendered, 0u);
  // Equal counts: the later slot goes.
  TailSet even;
  for (int i = 0; i < 5; ++i) even.place(engine(0.0f), returns.producer);
  EXPECT_EQ(returned(), 1);
  EXPECT_EQ(even.count(), 4u);
}

TEST_F(TailFixture, FullReturnRingKeepsEngineUnreleased) {
  auto small = make_ring<SnapshotBox>(1);
  hand_back(small.producer, engine(0.0f));
  auto s = engine(0.0f);
  auto* raw = s.release();
  hand_back(small.producer, SnapshotBox(raw));  // refused: leaked on purpose, never freed here
  EXPECT_TRUE(small.consumer.pop());
  EXPECT_FALSE(small.consumer.pop());
  // The refused box gave up its pointer without deleting it, so this is the one place that frees
  // the engine.
  delete raw;
}

}  // namespace
}  // namespace hm
