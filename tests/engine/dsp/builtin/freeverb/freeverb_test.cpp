/*
 * Checks a stereo reverb built from a predelay ring, two banks of combs and allpasses, and meter
 * taps. The tests call prepare first, since it sizes the lines for the rate, then apply_params,
 * then process, which works in place on a left and right buffer. Lengths and arrival times are
 * compared exactly, so a change in rounding or in the order of reads and writes shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dsp/builtin/freeverb.h"
#include "engine/dsp/more/signals.h"

namespace hm {
namespace {

using namespace hm::testing;

// Index of the first sample whose magnitude is above zero.
std::size_t first_sound(const std::vector<float>& v) {
  // A silent signal gives v.size(), an index no real sample has.
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] != 0.0f) return i;
  return v.size();
}

TEST(Freeverb, PrepareSizesTheLinesForTheRate) {
  Freeverb f;
  f.prepare(44100);
  EXPECT_EQ(line_lengths(f.combs()[0]), (std::vector<std::size_t>{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617}));
  // At 44100 Hz each right line is 23 samples longer than its left partner, which keeps the two
  // banks from sounding alike.
  EXPECT_EQ(line_lengths(f.combs()[1]), (std::vector<std::size_t>{1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640}));
  EXPECT_EQ(line_lengths(f.allpasses()[0]), (std::vector<std::size_t>{556, 441, 341, 225}));
  EXPECT_EQ(line_lengths(f.allpasses()[1]), (std::vector<std::size_t>{579, 464, 364, 248}));
  EXPECT_EQ(f.predelay_length(), 11025u);

  f.prepare(48000);
  // Lengths scale with the rate and are truncated: 1116 x 48000 / 44100 = 1214.7 gives 1214. The
  // ring holds a quarter of a second, here 12000 samples.
  EXPECT_EQ(line_lengths(f.combs()[0]), (std::vector<std::size_t>{1214, 1293, 1389, 1475, 1547, 1622, 1694, 1760}));
  EXPECT_EQ(f.predelay_length(), 12000u);
  EXPECT_EQ(f.predelay_pos(), 0u);
  // One meter point per 400 samples makes 120 points per second.
  EXPECT_EQ(f.taps().holds()[0].decimation, 400u);
  EXPECT_EQ(f.taps().set().sample_rate.load(), 48000.0f);

  // A tiny rate keeps every line at least one sample long and leaves the ring empty.
  f.prepare(3);
  EXPECT_EQ(line_lengths(f.combs()[0]), std::vector<std::size_t>(8, 1));
  EXPECT_EQ(f.predelay_length(), 0u);
  std::vector<float> l{0.5f, 0.25f}, r{0.5f, 0.25f};
  f.process(l, r);
  EXPECT_EQ(l, (std::vector<float>{0.5f, 0.25f}));
}

TEST(Freeverb, PredelayFromTheMap) {
  Freeverb f;
  f.prepare(48000);
  struct Case {
    double ms;
    std::uint64_t samples;
  };
  // 20 ms at 48 samples per ms is 960. Zero, negative and tiny times rise to one sample, and 400
  // ms (19200) is cut to 11999, one less than the ring's length.
  for (const Case c : {Case{20, 960}, Case{0, 1}, Case{-5, 1}, Case{0.01, 1}, Case{100, 4800}, Case{400, 11999}}) {
    f.apply_params({{"predelay_ms", c.ms}});
    EXPECT_EQ(f.predelay_samples(), c.samples) << c.ms;
  }
  // A missing name means the 20 ms default, not the value applied before.
  f.apply_params({});
  EXPECT_EQ(f.predelay_samples(), 960u);
  f.prepare(8);  // a two-sample ring
  f.apply_params({{"predelay_ms", 500.0}});
  EXPECT_EQ(f.predelay_samples(), 1u);
}

TEST(Freeverb, ImpulseReachesTheCombsAfterThePredelay) {
  Freeverb f;
  f.prepare(44100);
  for (double ms : {1.0, 20.0, 100.0}) {
    f.reset();
    f.apply_params({{"predelay_ms", ms}, {"mix", 1.0}, {"width", 1.0}});
    const std::size_t p = f.predelay_samples();
    // The buffer must outlast the latest arrival: 100 ms is 4410 samples, plus 1139 for the right
    // comb.
    Stereo s{std::vector<float>(8192), std::vector<float>(8192)};
    s.left[0] = 1.0f;
    f.process(s.left, s.right);
    // Width 1 keeps the banks apart: left hears the shortest left comb, right the shortest right.
    EXPECT_EQ(first_sound(s.left), p + 1116) << ms;
    // The impulse enters on the left only, so hearing it here shows that the left input also feeds
    // the right bank.
    EXPECT_EQ(first_sound(s.right), p + 1139) << ms;
  }
}

TEST(Freeverb, ClearedNetworkIsExactlySilent) {
  Freeverb f;
  f.prepare(48000);
  f.apply_params({{"size", 1.0}, {"mix", 0.5}});
  Stereo loud{noise(24000, 0.8f, 1), noise(24000, 0.8f, 2)};
  f.process(loud.left, loud.right);
  const auto pos = f.predelay_pos();
  f.reset();
  // reset clears the sound but leaves the ring's write position where it was.
  EXPECT_EQ(f.predelay_pos(), pos);
  Stereo quiet{std::vector<float>(24000), std::vector<float>(24000)};
  f.process(quiet.left, quiet.right);
  EXPECT_EQ(quiet.peak(), 0.0f);
}

TEST(Freeverb, DryPassesAtZeroMixWhileMetersRun) {
  Freeverb f;
  f.prepare(48000);
  f.apply_params({{"mix", 0.0}});
  const auto l = noise(48000, 0.5f, 3), r = noise(48000, 0.5f, 4);
  Stereo s{l, r};
  f.process(s.left, s.right);
  EXPECT_EQ(s.left, l);
  EXPECT_EQ(s.right, r);
  const TapSet& set = f.taps().set();
  EXPECT_EQ(set.taps[0].count(), 120u);
  EXPECT_EQ(set.taps[1].count(), 120u);
  // The wet signal is still computed at zero mix, or this tap would read 0.
  EXPECT_GT(set.taps[1].latest(1)[0], 0.0f);
  EXPECT_NEAR(set.taps[0].latest(1)[0], 0.5f, 0.01f);
}

TEST(Freeverb, WidthZeroGivesBothChannelsTheSameWet) {
  Freeverb f;
  f.prepare(48000);
  f.apply_params({{"width", 0.0}, {"mix", 1.0}});
  // Different noise per side, so equal outputs can't come from equal inputs.
  Stereo s{noise(9600, 0.5f, 5), noise(9600, 0.5f, 6)};
  f.process(s.left, s.right);
  EXPECT_EQ(s.left, s.right);
  EXPECT_GT(s.peak(), 0.0f);
}

TEST(Freeverb, SizeSetsTheDecay) {
  auto tail = [](double size) {
    Freeverb f;
    f.prepare(48000);
    f.apply_params({{"size", size}, {"mix", 1.0}, {"damping", 0.0}});
    Stereo s{std::vector<float>(96000), std::vector<float>(96000)};
    s.left[0] = s.right[0] = 1.0f;
    f.process(s.left, s.right);
    return rms(s.left, 48000) / rms(std::vector<float>(s.left.begin(), s.left.begin() + 24000));
  };
  // Feedback 0.98 at size 1 rings on; 0.7 at size 0 is gone within a second.
  EXPECT_GT(tail(1.0), 0.2f);
  // The longest left comb, 1760 samples, goes round about 27 times a second: 0.7 to that power is
  // about 7e-5, while 0.98 leaves about 0.58.
  EXPECT_LT(tail(0.0), 1e-4f);
}

}  // namespace
}  // namespace hm
