#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <thread>

#include "engine/dsp/tap/tap.h"

namespace hm {

TEST(Taps, RingSizesAndSetLayout) {
  const std::size_t sizes[] = {0, 1, 3, 1024, 1025};
  auto taps = ring_buffers(sizes);
  const std::size_t expect[] = {2, 2, 4, 1024, 2048};
  for (std::size_t i = 0; i < taps.size(); ++i) EXPECT_EQ(taps[i].length(), expect[i]);

  auto w = TapSet::make(3, 1);
  ASSERT_EQ(w.set().taps.size(), 4u);
  EXPECT_EQ(w.set().taps[2].length(), 1024u);
  EXPECT_EQ(w.set().taps[3].length(), 8192u);
  EXPECT_EQ(w.holds().size(), 3u);
  EXPECT_EQ(w.holds()[0].decimation, 400u);
  EXPECT_EQ(w.set().points_per_second.load(), 0.0f);
  EXPECT_EQ(w.set().sample_rate.load(), 48000.0f);
}

TEST(Taps, PrepareSetsDecimation) {
  struct Case { float rate; std::uint32_t d; float pps; } cases[] = {
      {48000.0f, 400, 120.0f}, {96000.0f, 800, 120.0f}, {44100.0f, 368, 44100.0f / 368.0f}, {10.0f, 1, 10.0f}};
  for (const auto& c : cases) {
    auto w = TapSet::make(2, 0);
    w.prepare(c.rate);
    EXPECT_EQ(w.holds()[1].decimation, c.d);
    EXPECT_FLOAT_EQ(w.set().points_per_second.load(), c.pps);
  }
}

TEST(Taps, PeakHoldEmitsHeldOrLastValue) {
  auto w = TapSet::make(2, 0);
  w.set_hold(1, -std::numeric_limits<float>::infinity(), true);
  for (int i = 1; i <= 400; ++i) {
    w.push(0, -static_cast<float>(i));
    w.push(1, -static_cast<float>(i));
  }
  EXPECT_EQ(w.set().taps[0].latest(1)[0], 0.0f);     // reset 0 beats every negative value
  EXPECT_EQ(w.set().taps[1].latest(1)[0], -400.0f);  // no hold: the window's last value
  EXPECT_EQ(w.set().taps[0].count(), 1u);
}

// Offering a block at once lands on the same points as offering its values one by one, across
// window edges, with NaNs (never held), for every hold kind and a decimation cut short.
TEST(Taps, PushBlockMatchesPushingEachValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> values;
  std::uint32_t seed = 3;
  for (int i = 0; i < 5000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    values.push_back(i % 371 == 5 ? nan : static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  const float no_hold = -std::numeric_limits<float>::infinity();
  struct Hold { float reset; bool take_max; } holds[] = {{0.0f, true}, {no_hold, true}, {100.0f, false}};
  for (const auto& hold : holds)
    for (std::size_t block : {1u, 7u, 64u, 1024u}) {
      auto one = TapSet::make(1, 0), many = TapSet::make(1, 0);
      one.set_hold(0, hold.reset, hold.take_max);
      many.set_hold(0, hold.reset, hold.take_max);
      one.prepare(12000.0f);  // windows of 100
      many.prepare(12000.0f);
      for (std::size_t at = 0; at < values.size(); at += block) {
        if (at == 2048) {  // a shorter window than the count already reached
          one.prepare(2400.0f);
          many.prepare(2400.0f);
        }
        const std::size_t n = std::min(block, values.size() - at);
        for (std::size_t k = 0; k < n; ++k) one.push(0, values[at + k]);
        many.push_block(0, values.data() + at, n);
      }
      const Tap& a = one.set().taps[0];
      const Tap& b = many.set().taps[0];
      ASSERT_EQ(a.count(), b.count()) << block;
      // Bit for bit: a window that ends on a NaN without a hold emits that NaN.
      auto bits = [](const std::vector<float>& v) {
        std::vector<std::uint32_t> out;
        for (float x : v) out.push_back(std::bit_cast<std::uint32_t>(x));
        return out;
      };
      EXPECT_EQ(bits(a.latest(a.length())), bits(b.latest(b.length()))) << block;
      EXPECT_EQ(one.holds()[0].counter, many.holds()[0].counter);
    }
}

TEST(Taps, WriteBlockIsWriteInOrder) {
  Tap a(16), b(16);
  const float v[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  for (float x : v) a.write(x);
  b.write_block(v, 3);
  b.write_block(v + 3, 17);
  EXPECT_EQ(a.count(), b.count());
  EXPECT_EQ(a.latest(16), b.latest(16));
}

TEST(Taps, LatestAndBlocks) {
  Tap t(1024);
  for (int i = 1; i <= 1024; ++i) t.write(static_cast<float>(i));
  auto v = t.latest(2000);
  ASSERT_EQ(v.size(), 2000u);
  EXPECT_EQ(v[975], 0.0f);
  EXPECT_EQ(v[976], 1.0f);
  EXPECT_EQ(v[1999], 1024.0f);

  Tap b(1024);
  for (int i = 0; i < 100; ++i) b.write(static_cast<float>(i));
  std::vector<float> out;
  b.latest_blocks(2, out);
  ASSERT_EQ(out.size(), 64u);
  EXPECT_EQ(out.front(), 32.0f);
  EXPECT_EQ(out.back(), 95.0f);

  Tap fresh(8);
  auto z = fresh.latest(3);
  EXPECT_EQ(z, std::vector<float>(3, 0.0f));
}

TEST(Taps, ReadValues) {
  EXPECT_EQ(TapSet::read_values(nullptr, true, 2, 5), std::vector<double>(3, 0.0));
  EXPECT_TRUE(TapSet::read_values(nullptr, true, 5, 2).empty());
  auto w = TapSet::make(0, 0);
  w.set().set_value(3, 0.25f);
  EXPECT_EQ(TapSet::read_values(&w.set(), true, 3, 4)[0], 0.25);
  EXPECT_EQ(TapSet::read_values(&w.set(), false, 3, 4)[0], 0.0);
  EXPECT_THROW(TapSet::read_values(&w.set(), true, 40, 49), std::out_of_range);
}

// A reader copying while the writer runs sees the values in write order. A slot the writer
// reaches again while the copy runs (a reader held up by the system for a lap of the ring, or
// only the oldest slot overtaken) holds a value newer by whole ring lengths, in its place.
TEST(Taps, WriterAndReaderOnTwoThreads) {
  auto w = TapSet::make(1, 1);
  const float lap = static_cast<float>(w.set().taps[1].length());
  std::thread writer([&] {
    for (int i = 1; i <= 200000; ++i) {
      w.set().taps[1].write(static_cast<float>(i));
      w.set().set_value(0, static_cast<float>(i));
    }
  });
  std::vector<float> out;
  for (int k = 0; k < 2000; ++k) {
    w.set().taps[1].latest_into(16, out);
    for (std::size_t i = 1; i < out.size(); ++i) {
      if (out[i - 1] != 0.0f) {
        ASSERT_EQ(std::fmod(out[i] - out[i - 1] - 1.0f, lap), 0.0f) << out[i - 1] << " then " << out[i];
      }
    }
  }
  writer.join();
  EXPECT_EQ(w.set().taps[1].latest(1)[0], 200000.0f);
}

}  // namespace hm
