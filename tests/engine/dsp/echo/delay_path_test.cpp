// What the delay plays: single echoes, swing, ping-pong, the space echo's heads, the loop's
// saturation, ducking, width, dying tails, short right buffers and the audio-thread contract.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/catalog/catalog.h"
#include "engine/dsp/echo/delay.h"
#include "engine/dsp/echo/echo_list.h"
#include "engine/dsp/echo/echo_signals.h"
#include "tests/support/alloc_count.h"

namespace hm {
namespace {

using namespace hm::testing;

class DelayPathTest : public DeviceTest<Delay> {
 protected:
  // Tests call this once per case. At the default 48 kHz, 10 ms is 480 frames, the step behind
  // many of the expected positions below.
  void build(ParamMap params, float rate = 48000.0f) { build_device("delay", rate, std::move(params)); }
};

// Only the frames listed hold sound; every other frame of both channels is exactly 0.
void expect_only(const std::vector<float>& v, std::vector<std::pair<std::size_t, float>> want) {
  // Checks the whole buffer, so a stray echo fails as surely as a missing one. An empty `want`
  // demands silence throughout. The ASSERT leaves just this helper, and the calling test goes on.
  for (std::size_t i = 0; i < v.size(); ++i) {
    float expected = 0.0f;
    for (const auto& [at, value] : want)
      if (at == i) expected = value;
    ASSERT_FLOAT_EQ(v[i], expected) << "frame " << i;
  }
}

TEST_F(DelayPathTest, MixZeroIsTheDrySignal) {
  Stereo s{std::vector<float>(4000), std::vector<float>(4000)};
  for (std::size_t i = 0; i < s.left.size(); ++i) {
    s.left[i] = std::sin(0.01f * static_cast<float>(i));
    s.right[i] = std::cos(0.03f * static_cast<float>(i));
  }
  // The settings that colour or move the repeats are turned up, so anything leaking from the wet
  // path would break the exact comparison below.
  build({{"mix", 0.0}, {"feedback", 0.9}, {"style", 1.0}, {"wobble", 1.0}, {"saturation", 1.0}, {"time_ms", 5.0}});
  const Stereo out = render(*device, s, {}, 100);
  EXPECT_EQ(out.left, s.left);
  EXPECT_EQ(out.right, s.right);
}

// With no feedback a click comes back once, unfiltered, whatever the style's loop colour.
TEST_F(DelayPathTest, SingleEchoInEveryStereoStyle) {
  for (double style : {0.0, 1.0, 2.0}) {
    SCOPED_TRACE(style);
    build({{"style", style}, {"mix", 1.0}, {"feedback", 0.0}, {"time_ms", 10.0}, {"saturation", 0.5}});
    const Stereo out = render(*device, click(2000, 7), {}, 64);
    // The click enters at frame 7 and returns 480 frames later, at 487. Saturation is on, yet the
    // level stays 1 because this echo has not passed through the loop.
    expect_only(out.left, {{487, 1.0f}});
    expect_only(out.right, {{487, 1.0f}});
  }
  // Half dry, half wet.
  build({{"mix", 0.5}, {"feedback", 0.0}, {"time_ms", 10.0}});
  // The click is 1.0 on the left and 0.5 on the right; a mix of 0.5 halves both the dry click and
  // its echo.
  const Stereo out = render(*device, click(1000, 0, 1.0f, 0.5f));
  expect_only(out.left, {{0, 0.5f}, {480, 0.5f}});
  expect_only(out.right, {{0, 0.25f}, {480, 0.25f}});
}

TEST_F(DelayPathTest, TempoSyncedEchoFollowsTheTransport) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 1/16 at 150 BPM is 0.1 s; without a usable tempo, 1/16 at 120 is 0.125 s.
  for (const auto& [tempo, frame] : {std::pair{150.0, 4800u}, {90.0, 8000u}, {nan, 6000u}, {0.0, 6000u}}) {
    // A sync of 0.25 is a quarter of a beat: at 90 BPM that is 0.25 x 60 / 90 s, or 8000 frames.
    // The 700 ms must be ignored; it would put the echo at frame 33600, past the end of the
    // buffer.
    build({{"sync", 0.25}, {"time_ms", 700.0}, {"mix", 1.0}, {"feedback", 0.0}});
    const Stereo out = render(*device, click(10000), at_tempo(tempo), 512);
    expect_only(out.left, {{frame, 1.0f}});
  }
}

// `feel` lays the first repeat of each pair back (or pushes it) and keeps the pair's end on 2x.
TEST_F(DelayPathTest, FeelSwingsTheFirstRepeatOfEachPair) {
  // 6.25 ms is 300 frames. A feel of 33 moves the first repeat to 300 x 1.33 = 399, the second
  // stays on 600, and the third opens the next pair at 600 + 399 = 999.
  struct Case {
    double feel;
    std::size_t first, second, third;
  };
  for (const Case& c : {Case{33, 399, 600, 999}, Case{-33, 201, 600, 801}, Case{0, 300, 600, 900}}) {
    SCOPED_TRACE(c.feel);
    build({{"feel", c.feel}, {"time_ms", 6.25}, {"feedback", 0.5}, {"mix", 1.0}, {"low_cut", 20.0},
           {"high_cut", 20000.0}});
    const Stereo out = render(*device, click(1200));
    const Peak first = peak_in(out.left, 100, 450), second = peak_in(out.left, 450, 700), third = peak_in(out.left, 700, 1100);
    EXPECT_EQ(first.at, c.first);
    EXPECT_NEAR(first.value, 1.0f, 1e-4f);
    // Later repeats have passed the loop filters, which can shift the peak slightly, so one frame
    // of slack is allowed; the first repeat must be exact.
    EXPECT_NEAR(static_cast<double>(second.at), static_cast<double>(c.second), 1.0);
    EXPECT_NEAR(static_cast<double>(third.at), static_cast<double>(c.third), 1.0);
    EXPECT_EQ(out.left, out.right);
  }
}

TEST_F(DelayPathTest, PingPongStartsLeftAtHalfLevelFromTheMonoSum) {
  // Ping-pong can come from the switch or from style 4, which bounces even with the switch at 0.
  for (const ParamMap& p : {ParamMap{{"ping_pong", 1.0}}, ParamMap{{"style", 4.0}, {"ping_pong", 0.0}}}) {
    ParamMap params = p;
    params.insert({{"mix", 1.0}, {"feedback", 0.5}, {"time_ms", 10.0}, {"low_cut", 20.0}, {"high_cut", 20000.0}});
    build(params);
    const Stereo out = render(*device, click(2000, 0, 1.0f, 0.0f));
    // Only the left input carries the click, so the mono sum is (1 + 0) / 2 = 0.5. Repeats then
    // alternate: left at 480, right at 960, left at 1440.
    EXPECT_EQ(out.left[480], 0.5f);
    EXPECT_EQ(peak_in(out.right, 0, 700).value, 0.0f);
    // Later repeats have been round the loop filters: the click arrives smeared.
    EXPECT_EQ(peak_in(out.right, 700, 1200).at, 960u);
    EXPECT_GT(peak_in(out.right, 700, 1200).value, 0.1f);
    EXPECT_EQ(peak_in(out.left, 490, 1400).value, 0.0f);
    EXPECT_NEAR(static_cast<double>(peak_in(out.left, 1400, 1900).at), 1440.0, 1.0);
  }
  // The space echo never ping-pongs.
  build({{"style", 3.0}, {"ping_pong", 1.0}, {"heads", 0.0}, {"mix", 1.0}, {"feedback", 0.0}, {"time_ms", 10.0}});
  // The left-only click comes back on the left at full level, which rules out both the mono sum
  // and the crossing to the right.
  const Stereo out = render(*device, click(2000, 0, 1.0f, 0.0f));
  expect_only(out.left, {{480, 1.0f}});
  expect_only(out.right, {});
}

TEST_F(DelayPathTest, SpaceEchoPlaysItsHeadGroups) {
  // Each of n heads plays at 1 / sqrt(n), so the squared levels add up to 1 whichever group is
  // chosen.
  const float third = 1.0f / std::sqrt(3.0f), half = 1.0f / std::sqrt(2.0f);
  struct Case {
    double heads;
    std::vector<std::pair<std::size_t, float>> echoes;
  };
  // The heads sit at one, two and three times the delay, here frames 480, 960 and 1440. Values 0
  // and 1 select a single head, 4 and 5 a pair, and 6 all three.
  const Case cases[] = {
      {6, {{480, third}, {960, third}, {1440, third}}},
      {0, {{480, 1.0f}}},
      {1, {{960, 1.0f}}},
      {4, {{960, half}, {1440, half}}},
      {5, {{480, half}, {1440, half}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heads);
    build({{"style", 3.0}, {"heads", c.heads}, {"mix", 1.0}, {"feedback", 0.0}, {"time_ms", 10.0}});
    const Stereo out = render(*device, click(4000));
    expect_only(out.left, c.echoes);
    expect_only(out.right, c.echoes);
  }
  // With one head at twice the time, the loop is fed from that head alone.
  build({{"style", 3.0}, {"heads", 1.0}, {"mix", 1.0}, {"feedback", 0.5}, {"time_ms", 10.0}});
  const Stereo out = render(*device, click(4000));
  // With the loop fed from the second head, the echoes come at 960 and about 1920. Sound near 480
  // or 1440 would mean that another head was playing or feeding the loop.
  EXPECT_EQ(peak_in(out.left, 0, 900).value, 0.0f);
  EXPECT_EQ(out.left[960], 1.0f);
  EXPECT_EQ(peak_in(out.left, 1000, 1900).value, 0.0f);
  EXPECT_GT(peak_in(out.left, 1900, 2000).value, 0.05f);
}

// The device's repeats arrive where the panel's echo list draws them, at its levels and sides.
TEST_F(DelayPathTest, RepeatsMatchTheEchoList) {
  struct Case {
    const char* name;
    ParamMap params;
    double tempo = 120;
  };
  const Case cases[] = {
      {"digital", {}},
      {"feel 33", {{"feel", 33.0}}},
      {"feel -25", {{"feel", -25.0}}},
      {"tape", {{"style", 1.0}}},
      {"analog", {{"style", 2.0}}},
      {"ping-pong switch", {{"ping_pong", 1.0}, {"feel", 20.0}}},
      {"ping-pong style", {{"style", 4.0}}},
      {"space 1+2+3", {{"style", 3.0}, {"ping_pong", 1.0}}},
      {"space 2+3", {{"style", 3.0}, {"heads", 4.0}}},
      {"space 1+3", {{"style", 3.0}, {"heads", 5.0}}},
      {"space 2", {{"style", 3.0}, {"heads", 1.0}}},
      {"synced 1/16 at 150", {{"sync", 0.25}}, 150},
  };
  constexpr float rate = 48000.0f;
  constexpr double span = 1.2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Layered so that later values win: defaults, then the settings common to the cases, then the
    // case's own. The same map drives both the device and the echo list, so a mismatch cannot come
    // from different parameters.
    ParamMap params = default_param_map(device_info("delay")->params);
    for (const auto& [k, v] : ParamMap{{"time_ms", 100.0}, {"feedback", 0.5}, {"mix", 1.0}, {"low_cut", 20.0},
                                       {"high_cut", 20000.0}})
      params[k] = v;
    for (const auto& [k, v] : c.params) params[k] = v;
    build(params);
    // A 300 Hz burst lies far inside the 20 Hz to 20 kHz loop filters, so its level survives
    // repeated passes better than a click's would. The extra 4800 frames leave 100 ms after the
    // list's span.
    const Stereo in = burst(static_cast<std::size_t>(span * rate) + 4800, 300.0f, rate);
    // Positions and levels are measured against the dry burst's own peak, so the shape of the
    // burst cancels out.
    const Peak dry = peak_in(in.left, 0, in.left.size());
    const Stereo out = render(*device, in, at_tempo(c.tempo), 512);

    const std::vector<EchoTap> list = delay_echo_list(params, c.tempo, span);
    // Without a minimum length, an empty list would skip the loop and pass.
    ASSERT_GE(list.size(), 4u);
    for (const EchoTap& e : list) {
      if (e.level < -40.0f) break;
      const auto centre = dry.at + static_cast<std::size_t>(std::lround(e.time * rate));
      for (const auto* ch : {&out.left, &out.right}) {
        const bool sounds = ch == &out.left ? e.left : e.right;
        // The window reaches 20 ms to either side. The closest repeats, with a feel of 33, are 67
        // ms apart.
        const Peak p = peak_in(*ch, centre - 960, centre + 960);
        SCOPED_TRACE(::testing::Message() << (ch == &out.left ? "left" : "right") << " repeat " << e.repeat
                                          << " at " << e.time << " s");
        if (sounds) {
          // 48 frames is 1 ms, less than a third of the burst's 160-frame period, so a peak that
          // is off by a whole cycle fails.
          EXPECT_NEAR(static_cast<double>(p.at), static_cast<double>(centre), 48.0);
          EXPECT_NEAR(20.0f * std::log10(p.value / dry.value), e.level, 0.5f);
        } else {
          // On the side where the list shows nothing, the output must be at least 60 dB below the
          // dry peak.
          EXPECT_LT(p.value, 1e-3f * dry.value);
        }
      }
    }
  }
}

TEST_F(DelayPathTest, SaturationCompressesRepeatsInsideTheLoop) {
  const ParamMap hot{{"mix", 1.0}, {"feedback", 0.9}, {"time_ms", 10.0}, {"low_cut", 20.0}, {"high_cut", 20000.0}};
  build(hot);
  const Stereo clean = render(*device, click(1200, 0, 4.0f, 4.0f));
  // Reference for the driven cases: without saturation, the second repeat of a click of 4 still
  // peaks above 2.
  EXPECT_GT(peak_in(clean.left, 900, 1100).value, 2.0f);
  ParamMap driven = hot;
  driven["saturation"] = 1.0;
  for (double style : {0.0, 2.0}) {
    driven["style"] = style;
    build(driven);
    const Stereo out = render(*device, click(1200, 0, 4.0f, 4.0f));
    EXPECT_EQ(out.left[480], 4.0f);  // the first repeat has not been round the loop yet
    // The bound works out at 0.1875, against more than 2 in the clean loop.
    EXPECT_LT(peak_in(out.left, 900, 1100).value, 0.9f / 6.0f * 1.25f) << style;
  }
  // The analog curve's bias leaves silence silent.
  build(driven);
  // `driven` still holds style 2 from the last pass of the loop. A second of silence would reveal
  // any constant offset left by the curve.
  const Stereo quiet = render(*device, Stereo{std::vector<float>(48000), std::vector<float>(48000)});
  EXPECT_LT(quiet.peak(), 1e-6f);
}

TEST_F(DelayPathTest, DuckHoldsRepeatsDownAndReleasesInTheGaps) {
  const auto tone = [](std::size_t n, float amp) {
    Stereo s{std::vector<float>(n), std::vector<float>(n)};
    // About 500 Hz at 48 kHz, the same on both channels.
    for (std::size_t i = 0; i < n; ++i) s.left[i] = s.right[i] = amp * std::sin(0.0654f * static_cast<float>(i));
    return s;
  };
  const auto wet_db = [&](double duck) {
    build({{"mix", 1.0}, {"feedback", 0.0}, {"time_ms", 5.0}, {"duck", duck}});
    const Stereo out = render(*device, tone(48000, 0.5f));
    double sum = 0;
    // Only the last 0.2 s is summed, once the ducking has had 0.8 s to settle. A sine of amplitude
    // 0.5 has a power of 0.5 x 0.5 / 2 = 0.125, so 0 dB means the echo is as loud as the input.
    for (std::size_t i = 38400; i < 48000; ++i) sum += double(out.left[i]) * out.left[i];
    return 10.0 * std::log10(sum / 9600.0 / 0.125);  // against the tone's own power
  };
  EXPECT_NEAR(wet_db(0.0), 0.0, 0.01);
  EXPECT_NEAR(wet_db(0.5), -12.0, 0.1);
  // This call must come last: the checks below go on with the device it leaves behind, at full
  // duck and with the reduction still running.
  EXPECT_NEAR(wet_db(1.0), -24.0, 0.1);
  EXPECT_NEAR(taps->value(Delay::kDuckDb), 24.0f, 0.01f);

  // In the gap: full reduction while the follower stays above -25 dBFS, then a 250 ms release.
  std::vector<float> reduction;
  for (int block = 0; block < 200; ++block) {  // 10 ms blocks
    run_block(*device, 480);
    reduction.push_back(taps->value(Delay::kDuckDb));
  }
  EXPECT_GT(reduction[7], 23.0f);
  // Blocks 49 and 74 are 25 x 10 ms = 250 ms apart, one time constant, so the ratio is 1/e, about
  // 0.37. Taking a ratio avoids having to know exactly when the release began, provided that it
  // was before block 49.
  EXPECT_NEAR(reduction[74] / reduction[49], std::exp(-1.0f), 0.01f);
  EXPECT_LT(reduction[199], 0.1f);

  // Reduction already running fades out even after `duck` goes to 0.
  device->apply_params({{"duck", 0.0}});
  run_block(*device, 48000);
  // Exact zero, so the release has to finish rather than just approach it.
  EXPECT_EQ(taps->value(Delay::kDuckDb), 0.0f);
}

TEST_F(DelayPathTest, WidthNarrowsOrWidensOnlyTheRepeats) {
  struct Case {
    double width;
    float left, right;
  };
  // Width scales the side signal. A left-only click has mid 0.5 and side 0.5, so a width of 2
  // gives 0.5 + 1.0 = 1.5 on the left and 0.5 - 1.0 = -0.5 on the right.
  for (const Case& c : {Case{0, 0.5f, 0.5f}, Case{1, 1.0f, 0.0f}, Case{2, 1.5f, -0.5f}, Case{0.5, 0.75f, 0.25f}}) {
    build({{"width", c.width}, {"mix", 1.0}, {"feedback", 0.0}, {"time_ms", 10.0}});
    const Stereo out = render(*device, click(1000, 0, 1.0f, 0.0f));
    expect_only(out.left, {{480, c.left}});
    expect_only(out.right, {{480, c.right}});
  }
}

TEST_F(DelayPathTest, WobbleMovesTheRepeatsAndZeroKeepsThemFixed) {
  build({{"wobble", 1.0}, {"mix", 1.0}, {"feedback", 0.0}, {"time_ms", 10.0}});
  run_block(*device, 9600);  // a fifth of a wow cycle: the offset is near its crest
  // Rendered without another build(), so the modulation carries on from where the 9600 frames left
  // it.
  const Stereo moved = render(*device, click(2000));
  const Peak p = peak_in(moved.left, 0, 2000);
  // 2 ms x sin(2 pi x 0.11..0.13) of wow, plus a little flutter: about 1.4 ms later.
  EXPECT_GT(p.at, 480u + 55u);
  // The limits stand for about 1.15 ms and 1.67 ms of added delay, on either side of the expected
  // 1.4 ms.
  EXPECT_LT(p.at, 480u + 80u);
}

// Once a tail has died every line, filter and follower holds exact zeros, never denormals.
TEST_F(DelayPathTest, DyingTailLeavesNoDenormals) {
  for (double style : {0.0, 2.0, 3.0, 4.0}) {
    SCOPED_TRACE(style);
    // Feedback, ducking, wobble and saturation are all active, so their state has to die away too.
    // The 8 kHz rate keeps seven seconds down to 56000 frames.
    build({{"style", style}, {"feedback", 0.6}, {"time_ms", 5.0}, {"duck", 1.0}, {"wobble", 0.3},
           {"saturation", 0.3}},
          8000.0f);
    Stereo in{std::vector<float>(8000 * 7), std::vector<float>(8000 * 7)};
    // A tenth of a second of tone, then silence for the rest of the buffer.
    for (std::size_t i = 0; i < 800; ++i) in.left[i] = in.right[i] = std::sin(0.3f * static_cast<float>(i));
    const Stereo out = render(*device, in, {}, 1000);
    for (std::size_t i = 0; i < out.left.size(); ++i) {
      // The output is checked during the decay as well as after it; zero and normal values both
      // pass.
      ASSERT_NE(std::fpclassify(out.left[i]), FP_SUBNORMAL) << i;
      ASSERT_NE(std::fpclassify(out.right[i]), FP_SUBNORMAL) << i;
    }
    // A silent output could still hide tiny values circulating inside, so the delay lines and the
    // two state values of each filter section are read directly.
    for (auto l : {Delay::kLeft1, Delay::kLeft2, Delay::kRight1, Delay::kRight2}) {
      for (float v : dev->line(l)) ASSERT_EQ(v, 0.0f);
      for (std::size_t group = 0; group < 3; ++group) {
        EXPECT_EQ(dev->section(group, l).z1, 0.0f);
        EXPECT_EQ(dev->section(group, l).z2, 0.0f);
      }
    }
  }
}

// A right buffer shorter than the left: the shorter length is processed, the rest left alone.
TEST_F(DelayPathTest, UnequalBuffersProcessTheShorterLength) {
  const ParamMap params{{"mix", 0.5}, {"time_ms", 2.0}};
  build(params);
  // The twin gets the same parameters and just the first 300 frames, in buffers of equal length.
  // Matching it exactly shows that the extra left frames had no influence.
  DeviceBox twin = create_device("delay");
  twin->prepare(48000.0f, 1024);
  twin->apply_params(params);
  std::vector<float> left(512), right(300), twin_left(300), twin_right(300);
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = std::sin(0.1f * static_cast<float>(i));
  for (std::size_t i = 0; i < right.size(); ++i) right[i] = twin_right[i] = 0.5f;
  std::copy_n(left.begin(), 300, twin_left.begin());
  const std::vector<float> dry_left = left;
  for (int block = 0; block < 3; ++block) {
    // process() works in place, so the inputs are restored before each block; otherwise the
    // previous output would become the next input.
    std::copy(dry_left.begin(), dry_left.end(), left.begin());
    std::copy_n(dry_left.begin(), 300, twin_left.begin());
    std::fill(right.begin(), right.end(), 0.5f);
    std::fill(twin_right.begin(), twin_right.end(), 0.5f);
    device->process(left, right, {});
    twin->process(twin_left, twin_right, {});
    EXPECT_TRUE(std::equal(twin_left.begin(), twin_left.end(), left.begin()));
    EXPECT_EQ(right, twin_right);
    // Frames 300 to 511 of the left buffer must still hold the dry input.
    EXPECT_TRUE(std::equal(left.begin() + 300, left.end(), dry_left.begin() + 300));
  }
  // Three blocks of 300 frames; counting the longer left buffer would have given 1536.
  EXPECT_EQ(dev->write_index(), 900u);
}

TEST_F(DelayPathTest, AudioThreadOperationsDoNotAllocate) {
  test::start_counting_allocations();
  DeviceBox d = create_device("delay");
  // Proves that the counter works: creating a device has to register, or the zero at the end would
  // mean nothing.
  ASSERT_GT(test::stop_counting_allocations(), 0);
  d->prepare(48000.0f, 1024);
  const ParamMap defaults = default_param_map(device_info("delay")->params);
  d->apply_params(defaults);
  // The parameter maps are built before the second count starts, because copying a map allocates.
  std::vector<ParamMap> maps;
  for (double style : {0.0, 1.0, 2.0, 3.0, 4.0}) {
    ParamMap& p = maps.emplace_back(defaults);
    p["style"] = style;
    // Delay times run from 100 to 1300 ms in steps of 300, so each change of style also brings a
    // new time.
    p["time_ms"] = 100 + 300 * style;  // crossfades and glides
    p["duck"] = p["wobble"] = p["saturation"] = 0.5;
  }
  std::vector<float> l(1024, 0.25f), r(1024, -0.25f);
  test::start_counting_allocations();
  for (const ParamMap& p : maps) {
    d->apply_params(p);
    for (int b = 0; b < 3; ++b) d->process(l, r, at_tempo(128));
  }
  // Resetting and processing empty buffers fall inside the counted stretch too, so neither may
  // allocate.
  d->reset();
  d->process(std::span<float>(), std::span<float>(), {});
  EXPECT_EQ(test::stop_counting_allocations(), 0);
}

}  // namespace
}  // namespace hm
