#include "engine/dsp/vocal_rhythm/halftime.h"

#include <cmath>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/dsp/device_harness.h"
#include "engine/tempo/tempo_map.h"

namespace hm::testing {
namespace {

// Feeds a ramp: the j-th sample since the last reset reads (j + 1) / 10000, so an output value
// tells where in the history the device read from.
class HalftimeTest : public DeviceTest<Halftime> {
 protected:
  void build(ParamMap changes = {}, float rate = 48000.0f) {
    ParamMap p = default_param_map(device_info("halftime")->params);
    for (auto& [k, v] : changes) p[k] = v;
    build_device("halftime", rate, p);
    rate_ = rate;
    fed_ = 0;
  }
  static float ramp(double j) { return static_cast<float>((j + 1.0) * 1e-4); }
  // One block of n frames at a song position; returns the left output.
  std::vector<float> block(std::size_t n, std::uint64_t position, bool playing = true, double tempo = 120.0,
                           const TempoMap* map = nullptr) {
    std::vector<float> l(n), r(n);
    for (std::size_t i = 0; i < n; ++i) l[i] = r[i] = ramp(static_cast<double>(fed_ + i));
    ProcessContext ctx;
    ctx.position = position;
    ctx.playing = playing;
    ctx.tempo = tempo;
    ctx.tempo_map = map;
    ctx.sample_rate = rate_;
    device->process(l, r, ctx);
    fed_ += n;
    return l;
  }
  // Plays from `position` for `total` frames in blocks of `step`; the whole left output.
  std::vector<float> play(std::size_t total, std::uint64_t position = 0, std::size_t step = 500) {
    std::vector<float> out;
    for (std::size_t done = 0; done < total; done += step) {
      auto part = block(std::min(step, total - done), position + done);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }
  // The history index (samples since reset) of the device's absolute position x.
  double index_of(double x) const { return x - 2.0 * static_cast<double>(dev->history_mask() + 1); }

  float rate_ = 48000.0f;
  std::size_t fed_ = 0;
};

TEST_F(HalftimeTest, WindowLengthFollowsTempoAndLengthUpToTheHistoryCap) {
  struct Case {
    float rate;
    double tempo, beats, samples;
    bool capped;
  } cases[] = {{48000, 120, 4, 96000, false},      {48000, 60, 8, 235929.15, true}, {48000, 90, 1, 32000, false},
               {44100, 120, 0.25, 5512.5, false}, {96000, 120, 8, 384000, false},  {48000, 0.5, 0.25, 235929.15, true},
               {48000, 1.0, 0.25, 235929.15, true}, {48000, -120, 0.25, 235929.15, true},
               // A tempo no host sends: as 100000 BPM, or 120 when it is no number.
               {48000, 1e300, 1, 28.8, false}, {48000, INFINITY, 4, 96000, false},
               {48000, NAN, 4, 96000, false}, {48000, -INFINITY, 4, 96000, false}};
  for (const auto& c : cases) {
    build({{"length_beats", c.beats}}, c.rate);
    block(64, 0, true, c.tempo);
    EXPECT_NEAR(dev->window_len(), c.samples, 1e-6) << c.tempo;
    EXPECT_EQ(dev->capped(), c.capped);
    EXPECT_FLOAT_EQ(taps->value(4), static_cast<float>(dev->window_len() / c.rate));
    EXPECT_EQ(taps->value(5), c.capped ? 1.0f : 0.0f);
  }
  EXPECT_EQ(halftime_history_length(48000), 524288u);
  EXPECT_EQ(halftime_history_length(88200), 1048576u);
  EXPECT_NEAR(halftime_window_cap_seconds(48000), 235929.15 / 48000, 1e-12);
}

TEST_F(HalftimeTest, CrossfadeLengthsFollowSmoothMsWithAFloorOf8) {
  struct Case {
    float rate;
    double smooth;
    std::uint32_t len;
  } cases[] = {{48000, 1, 48}, {48000, 4, 192}, {48000, 20, 960}, {44100, 4, 176}, {8000, 1, 8}, {9000, 1, 9}, {4000, 20, 80},
               // Whole products stay whole: a factor of 0.001 would lose a sample on these.
               {48000, 18.125, 870}, {48000, 9.0625, 435}, {96000, 18.125, 1740}, {96000, 4.53125, 435},
               {192000, 9.0625, 1740}, {192000, 2.265625, 435}};
  for (const auto& c : cases) {
    build({{"smooth_ms", c.smooth}, {"length_beats", 0.25}}, c.rate);
    const auto window = static_cast<std::size_t>(std::ceil(c.rate * 0.125));
    block(window, 0);            // the first window starts without a fade
    EXPECT_EQ(dev->fade_left(), 0u);
    block(1, window);            // the next window begins: the old head runs on
    EXPECT_EQ(dev->fade_len(), c.len) << c.rate << " " << c.smooth;
    EXPECT_EQ(dev->fade_left(), c.len - 1);
  }
}

TEST_F(HalftimeTest, ReadHeadsOfTheFourModes) {
  // 120 bpm, windows of a 16th (6000 samples), slices of a 64th (1500 samples).
  const ParamMap base = {{"length_beats", 0.25}, {"slice_beats", 0.0625}};
  {  // stutter: the first slice passes live, then repeats from the window start
    ParamMap p = base;
    p["mode"] = 1;
    build(p);
    const auto out = play(6000);
    for (std::size_t e = 0; e < 1500; ++e) ASSERT_EQ(out[e], ramp(e)) << e;
    EXPECT_EQ(dev->slice_index(), 3);
    for (std::size_t e : {1700u, 2999u, 3200u, 5999u}) EXPECT_NEAR(out[e], ramp(e % 1500), 1e-6) << e;
  }
  {  // halftime: the first half at half speed, interpolated between samples
    ParamMap p = base;
    build(p);
    const auto out = play(6000);
    for (std::size_t e : {0u, 1001u, 4000u, 5999u}) EXPECT_NEAR(out[e], ramp(0.5 * e), 1e-6) << e;
    EXPECT_EQ(dev->slice_index(), 0);
  }
  {  // reverse in the second window: each slice plays the slice before its start, backwards
    ParamMap p = base;
    p["mode"] = 2;
    p["pattern"] = 2;
    build(p);
    const auto out = play(12000);
    EXPECT_EQ(index_of(dev->window_start()), 6000.0);
    // Rising from 0 in single precision the wet amount settles a few ulps under 1.
    EXPECT_NEAR(dev->wet(), 1.0f, 1e-5f);
    for (std::size_t e : {4200u, 5000u}) {
      const double k = std::floor(e / 1500.0);
      EXPECT_NEAR(out[6000 + e], ramp(6000 + k * 1500 - 1 - (e - k * 1500)), 1e-5) << e;
    }
    EXPECT_LT(taps->value(1), 1.0f);
  }
  {  // tape stop: L / 2.5 travelled, the gain falling as u^0.75
    ParamMap p = base;
    p["mode"] = 3;
    build(p);
    const auto out = play(6000);
    const double u = 0.5, head = 6000 * (1 - std::pow(u, 2.5)) / 2.5;
    EXPECT_NEAR(out[3000], std::pow(u, 0.75) * ramp(head), 1e-6);
    EXPECT_EQ(dev->slice_index(), 0);
  }
}

TEST_F(HalftimeTest, SliceLengthsAreFlooredAt16AndCutToTheWindow) {
  // 20000 bpm: a window of 36 samples, a 64th-note slice of 9 samples, used as 16.
  build({{"mode", 1}, {"length_beats", 0.25}, {"slice_beats", 0.0625}});
  block(16, 0, true, 20000);
  EXPECT_EQ(dev->slice_index(), 0);
  block(1, 16, true, 20000);
  EXPECT_EQ(dev->slice_index(), 1);
  // A slice longer than the window is the window: the whole window plays live.
  build({{"mode", 1}, {"length_beats", 0.25}, {"slice_beats", 2}});
  const auto out = play(5999);
  EXPECT_EQ(dev->slice_index(), 0);
  EXPECT_EQ(out[5998], ramp(5998));
}

TEST_F(HalftimeTest, PatternBitsPickWindowsAndActiveOffReturnsToDry) {
  build({{"length_beats", 0.25}, {"pattern", 128}});
  const auto out = play(6000 * 9);
  for (std::size_t w = 0; w < 9; ++w) {
    const std::size_t mid = w * 6000 + 4000;
    if (w == 7)
      EXPECT_NE(out[mid], ramp(mid)) << w;
    else
      EXPECT_EQ(out[mid], ramp(mid)) << w;
  }
  EXPECT_EQ(taps->value(2), 0.0f);  // window 8 sits at place 0 of the pattern
  // Active off: wet falls with its 5 ms one-pole inside the running window.
  build({{"length_beats", 0.25}});
  play(3000);
  ASSERT_EQ(dev->wet(), 1.0f);
  device->apply_params({{"length_beats", 0.25}, {"active", 0}});
  block(240, 3000);
  EXPECT_NEAR(dev->wet(), std::exp(-1.0f), 0.01f);
  block(6000, 3240);
  EXPECT_EQ(dev->wet(), 0.0f);
}

TEST_F(HalftimeTest, ASongPositionJumpStartsANewWindowAtOnce) {
  build({{"length_beats", 0.25}});
  play(1000);
  const double start = dev->window_start();
  block(100, 1000);  // follows on: same window, no fade
  EXPECT_EQ(dev->window_start(), start);
  EXPECT_EQ(dev->fade_left(), 0u);
  EXPECT_EQ(dev->expected_pos(), 1100);
  // Back by 500 samples, inside the same grid window: still a new window, crossfaded.
  const double at = start + 1100;
  block(100, 600);
  EXPECT_EQ(dev->fade_left(), 192u - 100u);
  EXPECT_EQ(dev->window_index(), 0);
  EXPECT_NEAR(dev->window_start(), at - 600, 1e-6);  // placed back where it began on the grid
  // Forward to a later window.
  block(10, 48000);
  EXPECT_EQ(dev->window_index(), 8);
  EXPECT_NEAR(dev->window_start(), at + 100, 1e-6);
}

TEST_F(HalftimeTest, ItsOwnBeatClockRunsWhileStopped) {
  build({{"length_beats", 0.25}});
  for (int i = 0; i < 10; ++i) block(480, 777777, false);  // the song position is not read
  EXPECT_NEAR(dev->free_beat(), 10 * 480 * 2.0 / 48000, 1e-12);
  EXPECT_EQ(dev->expected_pos(), 777777 + 480);
  block(480, 0, false, 60);  // the clock runs at the context tempo
  EXPECT_NEAR(dev->free_beat(), 0.2 + 0.01, 1e-12);
  EXPECT_EQ(dev->window_index(), 0);
  block(2400, 0, false);
  EXPECT_EQ(dev->window_index(), 1);
  // An empty block reads nothing but keeps the clock and the expected position.
  taps->set_value(0, 42.0f);
  block(0, 555, false);
  EXPECT_EQ(dev->expected_pos(), 555);
  EXPECT_EQ(taps->value(0), 42.0f);
  EXPECT_EQ(dev->last_beat(), dev->free_beat());
  device->reset();
  EXPECT_EQ(dev->free_beat(), 0.0);
  EXPECT_EQ(dev->window_index(), Halftime::kNoWindow);
}

TEST_F(HalftimeTest, ReadoutsAfterTheLastFrame) {
  build({{"length_beats", 0.25}});
  play(9000);
  const double e = 2999, frac = 8999.0 / 6000 - 1;
  EXPECT_NEAR(taps->value(0), frac, 1e-5);
  EXPECT_NEAR(taps->value(1), 0.5 * e / 6000, 1e-6);
  EXPECT_EQ(taps->value(2), 1.0f);
  EXPECT_EQ(taps->value(3), 1.0f);
  EXPECT_FLOAT_EQ(taps->value(4), 0.125f);
  EXPECT_EQ(taps->value(5), 0.0f);
  EXPECT_EQ(taps->taps[0].count(), 9000u / 400u);
}

TEST_F(HalftimeTest, BeatsComeFromTheTempoMapWhenThereIsOne) {
  const TempoMap map = TempoMap::build(60, {4, 4}, {}, {});
  build({{"length_beats", 0.25}});
  block(10, 12000, true, 120, &map);  // 0.25 s: beat 0.25 on the map, 0.5 by the context tempo
  EXPECT_EQ(dev->window_index(), 1);
}

TEST_F(HalftimeTest, ParametersAreLimitedAndMissingOnesTakeDefaults) {
  build();
  device->apply_params({{"mode", 7}, {"pattern", -3}, {"length_beats", 100}, {"slice_beats", 0.125}});
  block(64, 0);
  EXPECT_NEAR(dev->window_len(), 192000, 1e-6);  // 8 beats
  EXPECT_EQ(dev->slice_beats(), 0.125);          // a list value arrives exactly
  EXPECT_FALSE(dev->hit());                      // pattern 0
  device->apply_params({});
  block(64, 64);
  EXPECT_TRUE(dev->hit());
}

}  // namespace
}  // namespace hm::testing
