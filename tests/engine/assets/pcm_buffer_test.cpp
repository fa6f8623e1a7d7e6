// The 16-bit block store: what is kept, how it is scaled and how it reads back.
#include "engine/assets/pcm_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <bit>
#include <limits>
#include <vector>

#include "engine/assets/audio_limits.h"
#include "support/alloc_count.h"

namespace hm {
namespace {

using Channels = std::vector<std::vector<float>>;

std::vector<float> ramp(std::size_t n, float step) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = step * static_cast<float>(i % 200) - 0.3f;
  return v;
}

TEST(PcmBuffer, EachBlocksPeakIsStoredAtFullScaleAndReadsBack) {
  std::vector<float> ch = ramp(300, 0.001f);
  ch[17] = 0.7f;     // block 0
  ch[290] = -0.25f;  // block 1, its peak negative
  const PcmBuffer pcm = PcmBuffer::from_channels(Channels{ch}, 44100.0f);
  ASSERT_EQ(pcm.blocks(), 2u);
  EXPECT_EQ(pcm.samples(0)[17], 32767);
  EXPECT_EQ(pcm.samples(0)[290], -32767);
  EXPECT_EQ(pcm.value(0, 17), 0.7f);
  EXPECT_EQ(pcm.value(0, 290), -0.25f);
  EXPECT_FLOAT_EQ(pcm.scales(0)[1], 0.25f / 32767.0f);
  EXPECT_EQ(pcm.rate(), 44100.0f);
  for (std::uint64_t i : {0u, 17u, 100u, 255u, 256u, 299u}) {
    EXPECT_EQ(pcm.read_cubic(0, static_cast<double>(i)), pcm.value(0, i)) << i;  // integer positions are exact
    EXPECT_NEAR(pcm.value(0, i), ch[i], pcm.scales(0)[i / 256]) << i;              // within one step of its block
  }
}

TEST(PcmBuffer, SilentNanAndInfiniteBlocks) {
  std::vector<float> ch(768, 0.0f);
  for (std::size_t i = 256; i < 512; ++i) ch[i] = std::numeric_limits<float>::quiet_NaN();
  ch[600] = 0.5f;
  ch[601] = std::numeric_limits<float>::infinity();
  ch[602] = -std::numeric_limits<float>::infinity();
  const PcmBuffer pcm = PcmBuffer::from_channels(Channels{ch}, 48000.0f);
  ASSERT_EQ(pcm.scales(0).size(), 3u);
  EXPECT_EQ(pcm.scales(0)[0], 0.0f);  // zeros
  EXPECT_EQ(pcm.scales(0)[1], 0.0f);  // all NaN
  for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(pcm.samples(0)[i], 0) << i;
  EXPECT_EQ(pcm.read_cubic(0, 300.25), 0.0f);
  // An infinite sample neither sets the block's scale nor turns its reads into NaN.
  EXPECT_EQ(pcm.value(0, 600), 0.5f);
  EXPECT_EQ(pcm.value(0, 601), 0.5f);
  EXPECT_EQ(pcm.value(0, 602), -0.5f);
  EXPECT_TRUE(std::isfinite(pcm.read_cubic(0, 600.5)));
}

TEST(PcmBuffer, HugeFiniteSamplesReadFinite) {
  // Alternating samples near the float limit: the interpolation between them would overflow.
  std::vector<float> ch(64);
  for (std::size_t i = 0; i < ch.size(); ++i) ch[i] = i % 2 ? -3.0e38f : 3.0e38f;
  const PcmBuffer pcm = PcmBuffer::from_channels(Channels{ch}, 48000.0f);
  for (double at = 0.0; at < 64.0; at += 0.25) ASSERT_TRUE(std::isfinite(pcm.read_cubic(0, at))) << at;
  EXPECT_EQ(pcm.value(0, 0), kLoudestPlayableSample);
  EXPECT_EQ(pcm.value(0, 1), -kLoudestPlayableSample);
}

TEST(PcmBuffer, BlockCountsAndMemory) {
  struct Case {
    std::size_t frames, channels;
    std::uint64_t blocks, stored;
  };
  for (const Case c : {Case{300, 1, 2, 1}, Case{256, 1, 1, 1}, Case{257, 2, 2, 2}, Case{0, 1, 1, 1}, Case{0, 2, 1, 1}}) {
    Channels chs;
    for (std::size_t k = 0; k < c.channels; ++k) chs.push_back(ramp(c.frames, 0.001f * static_cast<float>(k + 1)));
    const PcmBuffer pcm = PcmBuffer::from_channels(chs, 48000.0f);
    EXPECT_EQ(pcm.frames(), c.frames);
    EXPECT_EQ(pcm.blocks(), c.blocks) << c.frames;
    EXPECT_EQ(pcm.channels(), c.stored) << c.frames;
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(pcm.samples(k).size(), k < c.stored ? c.frames : 0u);
      EXPECT_EQ(pcm.scales(k).size(), k < c.stored ? c.blocks : 0u);
    }
    EXPECT_EQ(pcm.bytes(), 2 * c.stored * c.frames + 4 * c.stored * c.blocks);
  }
  const PcmBuffer empty = PcmBuffer::from_channels(Channels{std::vector<float>{}}, 48000.0f);
  for (double p : {-1.0, 0.0, 0.5, 1.0}) EXPECT_EQ(empty.read_cubic(0, p), 0.0f) << p;
  const PcmBuffer none = PcmBuffer::from_channels(Channels{}, 48000.0f);
  EXPECT_EQ(none.channels(), 0u);
  EXPECT_FALSE(none.stereo());
  EXPECT_EQ(none.read_cubic(1, 0.0), 0.0f);
  EXPECT_EQ(none.value(0, 0), 0.0f);
}

TEST(PcmBuffer, EqualChannelsAreStoredOnce) {
  const std::vector<float> left = ramp(400, 0.002f);
  std::vector<float> near = left, apart = left;
  near[123] += 5e-8f;
  apart[399] = left[399] + 2e-7f;
  const PcmBuffer twin = PcmBuffer::from_channels(Channels{left, left}, 48000.0f);
  EXPECT_EQ(twin.channels(), 1u);
  EXPECT_TRUE(twin.stereo());
  for (double p : {0.0, 10.25, 255.5, 399.0}) EXPECT_EQ(twin.read_cubic(0, p), twin.read_cubic(1, p)) << p;
  EXPECT_EQ(PcmBuffer::from_channels(Channels{left, near}, 48000.0f).channels(), 1u);
  EXPECT_EQ(PcmBuffer::from_channels(Channels{left, apart}, 48000.0f).channels(), 2u);
  std::vector<float> nan_pair = left;
  nan_pair[5] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(PcmBuffer::from_channels(Channels{nan_pair, nan_pair}, 48000.0f).channels(), 2u);  // NaN differs
  // A third channel is dropped; an empty second channel finds no difference.
  const PcmBuffer three = PcmBuffer::from_channels(Channels{left, apart, ramp(400, 0.5f)}, 48000.0f);
  EXPECT_EQ(three.channels(), 2u);
  const PcmBuffer lone = PcmBuffer::from_channels(Channels{left, {}}, 48000.0f);
  EXPECT_EQ(lone.channels(), 1u);
  EXPECT_TRUE(lone.stereo());
  // A shorter second channel reads as silence past its end.
  const PcmBuffer short_right = PcmBuffer::from_channels(Channels{left, {1.0f, -1.0f}}, 48000.0f);
  EXPECT_EQ(short_right.channels(), 2u);
  EXPECT_EQ(short_right.value(1, 300), 0.0f);
}

TEST(PcmBuffer, CubicReadsAtTheEdgesAndChannelClamp) {
  std::vector<float> left(10, 0.0f), right(10, 0.0f);
  left[0] = 0.8f;
  left[9] = -0.4f;
  right[0] = 0.2f;
  const PcmBuffer pcm = PcmBuffer::from_channels(Channels{left, right}, 48000.0f);
  ASSERT_EQ(pcm.channels(), 2u);
  // At -1.5 the neighbours are three zeros and frame 0: Catmull-Rom gives -x0 / 16.
  EXPECT_FLOAT_EQ(pcm.read_cubic(0, -1.5), -0.8f / 16.0f);
  EXPECT_EQ(pcm.read_cubic(0, -3.5), 0.0f);
  EXPECT_NE(pcm.read_cubic(0, 9.5), 0.0f);  // the last frame still reaches past the end
  for (double p : {10.0 + 1.0, 11.5, 1e300, std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(pcm.read_cubic(0, p), 0.0f) << p;
  EXPECT_EQ(pcm.read_cubic(5, 0.0), pcm.value(1, 0));
  EXPECT_EQ(pcm.read_cubic(5, 0.0), 0.2f);
  EXPECT_EQ(pcm.value(5, 0), 0.2f);

  hm::test::start_counting_allocations();
  float sum = 0.0f;
  for (int k = 0; k < 1000; ++k) sum += pcm.read_cubic(k & 1, k * 0.013);
  EXPECT_EQ(hm::test::stop_counting_allocations(), 0);
  EXPECT_TRUE(std::isfinite(sum));
}

TEST(PcmBuffer, PairReadsMatchSingleReadsAcrossBlocksAndEdges) {
  std::vector<std::vector<float>> ch(2, std::vector<float>(600));
  for (std::size_t i = 0; i < 600; ++i) {
    ch[0][i] = std::sin(0.07f * static_cast<float>(i)) * (i < 256 ? 0.1f : 0.9f);
    ch[1][i] = std::cos(0.05f * static_cast<float>(i)) * (i < 512 ? 0.7f : 0.01f);
  }
  const PcmBuffer stereo = PcmBuffer::from_channels(ch, 48000.0f);
  const PcmBuffer mono = PcmBuffer::from_channels(std::span(ch).first(1), 48000.0f);
  for (double p = -4.0; p < 603.0; p += 0.37) {
    float l = 0, r = 0;
    stereo.read_cubic_pair(p, l, r);
    EXPECT_EQ(l, stereo.read_cubic(0, p)) << p;
    EXPECT_EQ(r, stereo.read_cubic(1, p)) << p;
    mono.read_cubic_pair(p, l, r);
    EXPECT_EQ(l, mono.read_cubic(0, p)) << p;
    EXPECT_EQ(r, l) << p;
  }
}

// Block reads give read_cubic's values to the bit, along the paths voices take: a frame a sample
// (each position a hair either side of a whole frame, as a running sum of 1 / rate leaves it),
// backwards, across block and buffer edges, at other steps, and positions that jump or are NaN.
TEST(PcmBuffer, BlockReadsMatchSingleReads) {
  std::vector<std::vector<float>> ch(2, std::vector<float>(1500));
  for (std::size_t i = 0; i < 1500; ++i) {
    ch[0][i] = std::sin(0.07f * static_cast<float>(i)) * (i < 256 ? 0.1f : 0.9f);
    ch[1][i] = std::cos(0.31f * static_cast<float>(i)) * (i % 512 < 256 ? 0.7f : 0.01f);
  }
  const PcmBuffer stereo = PcmBuffer::from_channels(ch, 44100.0f);
  const PcmBuffer mono = PcmBuffer::from_channels(std::span(ch).first(1), 44100.0f);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Path {
    const char* name;
    double first, step;  // positions in frames, by a running sum
    std::size_t n;
  };
  const Path paths[] = {{"forward from before the start", -7.0, 1.0, 703},
                        {"forward past the end", 1200.25, 1.0, 600},
                        {"backward", 1503.0, -1.0, 1520},
                        {"backward between frames", 1501.0 - 0.5, -1.0, 999},
                        {"at another rate", 3.3, 0.91875, 1000},
                        {"slower, from before the start", -6.5, 0.7, 300},
                        {"faster, backward past the end", 1510.2, -1.7, 900},
                        {"an octave up", 0.0, 2.0, 800},
                        {"barely moving", 255.9, 0.001, 300}};
  std::vector<double> at;
  std::vector<float> block_l, block_r, pair_l, pair_r;
  const auto check = [&](const char* name) {
    const std::size_t n = at.size();
    for (const PcmBuffer* pcm : {&stereo, &mono}) {
      block_l.assign(n, -9.0f), block_r.assign(n, -9.0f), pair_l.assign(n, -9.0f), pair_r.assign(n, -9.0f);
      hm::test::start_counting_allocations();
      pcm->read_cubic_block(0, at.data(), n, block_l.data());
      pcm->read_cubic_block(1, at.data(), n, block_r.data());
      pcm->read_cubic_block_pair(at.data(), n, pair_l.data(), pair_r.data());
      EXPECT_EQ(hm::test::stop_counting_allocations(), 0);
      for (std::size_t k = 0; k < n; ++k) {
        ASSERT_EQ(block_l[k], pcm->read_cubic(0, at[k])) << name << " " << k << " at " << at[k];
        ASSERT_EQ(block_r[k], pcm->read_cubic(1, at[k])) << name << " " << k << " at " << at[k];
        ASSERT_EQ(pair_l[k], block_l[k]) << name << " " << k;
        ASSERT_EQ(pair_r[k], block_r[k]) << name << " " << k;
      }
    }
  };
  for (const Path& path : paths) {
    at.clear();
    for (double p = path.first / 44100.0; at.size() < path.n; p += path.step / 44100.0) at.push_back(p * 44100.0);
    check(path.name);
  }
  // Whole frames a hair below, on and above, both ways.
  for (const double dir : {1.0, -1.0}) {
    at.clear();
    for (std::size_t k = 0; k < 611; ++k)
      at.push_back(700.0 + dir * static_cast<double>(k) + 1e-9 * static_cast<double>(static_cast<int>(k % 3) - 1));
    check(dir > 0 ? "whole frames forward" : "whole frames backward");
  }
  // A run that leaves its line part-way, a NaN inside a run, a far position.
  at.assign(300, 0.0);
  for (std::size_t k = 0; k < 300; ++k) at[k] = 400.0 + static_cast<double>(k) + (k >= 150 ? 3.5 : 0.0);
  check("a jump");
  at[77] = nan;
  check("a NaN");
  at.assign({1e300, 0.5, nan, 12.0});
  check("far and NaN first");
}

bool same_bits(float x, float y) { return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y); }

// Built a run at a time, a buffer is the one from_channels makes of the same samples, to the bit.
TEST(PcmBufferBuilder, RunByRunEqualsTheWholeChannels) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::size_t channels, frames;
    float loud;    // a sample set into each channel now and then: beyond the +-4 hold, NaN or infinite
    float offset;  // added to the second channel: 0 keeps two equal channels
    bool apart_at_end = false;  // the second channel's last sample moved
  };
  const Case cases[] = {{"mono", 1, 1000, 0.0f, 0.0f},
                        {"stereo", 2, 1000, 0.0f, 0.01f},
                        {"equal stereo", 2, 1000, 0.0f, 0.0f},
                        {"stereo within 1e-7", 2, 700, 0.0f, 5e-8f},
                        {"stereo apart only at the end", 2, 513, 0.0f, 0.0f, true},
                        {"NaN in both, then apart at the end", 2, 1500, nan, 0.0f, true},
                        {"one frame short of a block", 1, 255, 0.0f, 0.0f},
                        {"one block", 2, 256, 0.0f, 0.02f},
                        {"one frame over a block", 2, 257, 0.0f, 0.0f},
                        {"empty", 2, 0, 0.0f, 0.0f},
                        {"held to +-4", 2, 900, 1e30f, 0.0f},
                        {"NaN", 2, 600, nan, 0.0f},
                        {"infinite", 1, 600, std::numeric_limits<float>::infinity(), 0.0f}};
  for (const Case& c : cases) {
    Channels chs;
    for (std::size_t k = 0; k < c.channels; ++k) {
      std::vector<float> v = ramp(c.frames, 0.003f);
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (c.loud != 0.0f && i % 97 == 5) v[i] = i % 2 ? c.loud : -c.loud;
        if (k == 1) v[i] += c.offset;
      }
      chs.push_back(std::move(v));
    }
    if (c.apart_at_end) chs[1].back() += 0.5f;
    const PcmBuffer whole = PcmBuffer::from_channels(chs, 44100.0f);
    // Runs of 1 and 7 frames, of a block and a frame more, and all at once; with and without the
    // length stated ahead, and stated short.
    for (const std::size_t run : {std::size_t{1}, std::size_t{7}, std::size_t{257}, std::size_t{1} << 20})
      for (const std::uint64_t stated : {std::uint64_t{0}, std::uint64_t{c.frames}, std::uint64_t{c.frames / 3}}) {
        SCOPED_TRACE(::testing::Message() << c.name << ", runs of " << run << ", stated " << stated);
        PcmBufferBuilder builder(c.channels, 44100.0f, stated);
        for (std::size_t at = 0; at < c.frames; at += run) {
          const float* from[2] = {chs[0].data() + at, chs[c.channels - 1].data() + at};
          builder.append(from, std::min(run, c.frames - at));
        }
        EXPECT_EQ(builder.stored_bytes(), PcmBuffer::stored_bytes(c.frames, c.channels));
        const PcmBuffer built = builder.finish();
        ASSERT_EQ(built.frames(), whole.frames());
        ASSERT_EQ(built.channels(), whole.channels());
        EXPECT_EQ(built.blocks(), whole.blocks());
        EXPECT_EQ(built.stereo(), whole.stereo());
        EXPECT_EQ(built.rate(), whole.rate());
        EXPECT_EQ(built.bytes(), whole.bytes());
        for (std::size_t k = 0; k < 2; ++k) {
          ASSERT_TRUE(std::ranges::equal(built.samples(k), whole.samples(k))) << k;
          const auto a = built.scales(k), b = whole.scales(k);
          EXPECT_TRUE(std::ranges::equal(a, b, same_bits)) << k;
        }
      }
  }
}

}  // namespace
}  // namespace hm
