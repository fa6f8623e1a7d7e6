/*
 * Feeds fixed noise and sines through the Sothren device and compares the output with the input
 * delayed by the latency, which is one frame. Settings are built as a full default map with a few
 * changes, then run() pushes a stereo signal through in blocks and returns what the device wrote
 * in place. The helpers below measure the result as a largest error, an RMS, or a mid or side
 * signal. Where no test calls prepare, the device runs as built, with a latency of 1024 that suits
 * the 48 kHz signals.
 */
#include "engine/dsp/vocal_rhythm/resonance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/dsp/vocal_rhythm/rows.h"
#include "engine/registry/registry.h"
#include "tests/support/alloc_count.h"

namespace hm {
namespace {

using Signal = std::vector<float>;

// Starting from the catalog defaults means a test names only what it changes. A misspelt name
// would be added as a new entry and the default would stay in force.
ParamMap with(std::initializer_list<std::pair<const std::string, double>> values) {
  ParamMap m = default_param_map(resonance_info.params);
  for (const auto& [k, v] : values) m[k] = v;
  return m;
}

// White noise from a fixed seed: the same every run.
Signal noise(std::size_t n, float amp, std::uint32_t seed) {
  Signal s(n);
  for (auto& v : s) {
    seed = seed * 1664525u + 1013904223u;
    // The 24 bits left after the shift fit a float exactly. Dividing by 2^23 gives 0 up to 2, and
    // taking away 1 centres it, so samples lie from -amp to just under amp.
    v = amp * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  return s;
}

Signal sine(std::size_t n, double hz, double rate, float amp) {
  Signal s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / rate));
  return s;
}

// The length comes from a, so b must be at least as long.
Signal plus(Signal a, const Signal& b) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] += b[i];
  return a;
}

// Both channels must have the same length, since run() and the mid and side helpers take it from
// the left one.
struct Stereo {
  Signal left, right;
};

// Runs both channels through the device in blocks of `block` frames.
Stereo run(Device& d, Stereo s, std::size_t block = 512) {
  ProcessContext ctx;
  for (std::size_t i = 0; i < s.left.size(); i += block) {
    // The last block may be shorter: 20000 samples in blocks of 333 end with one of 20.
    const std::size_t n = std::min(block, s.left.size() - i);
    d.process(std::span(s.left).subspan(i, n), std::span(s.right).subspan(i, n), ctx);
  }
  return s;
}

// Largest |out[i] − gain × in[i − delay]| (in[] is zero before the start).
double delay_error(const Signal& in, const Signal& out, std::size_t delay, double gain = 1.0, std::size_t from = 0) {
  double e = 0;
  // Starting at 0 also checks that the first delay samples are silent; a later start skips the
  // lead-in.
  for (std::size_t i = from; i < out.size(); ++i) {
    const double want = i >= delay ? gain * in[i - delay] : 0.0;
    e = std::max(e, std::abs(out[i] - want));
  }
  return e;
}

// The start must lie before the end of the signal, or the division is by zero.
double rms(const Signal& s, std::size_t from) {
  double acc = 0;
  for (std::size_t i = from; i < s.size(); ++i) acc += double(s[i]) * s[i];
  return std::sqrt(acc / double(s.size() - from));
}

// Halving the sum pairs with halving the difference in side(), so left is mid plus side and right
// is mid minus side.
Signal mid(const Stereo& s) {
  Signal m(s.left.size());
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = (s.left[i] + s.right[i]) * 0.5f;
  return m;
}
Signal side(const Stereo& s) {
  Signal m(s.left.size());
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = (s.left[i] - s.right[i]) * 0.5f;
  return m;
}

TEST(SothrenCatalog, RowAndRegistryArm) {
  const DeviceInfo* info = device_info("resonance");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name, "Sothren");
  EXPECT_FALSE(info->is_instrument);
  ASSERT_EQ(info->params.size(), 11u);
  EXPECT_EQ(info->params[0].name, "depth_db");
  EXPECT_EQ(info->params[10].name, "output_db");
  EXPECT_NE(info->description.find("dull the sound: \"it's harsh at 3k\" is depth 5-8"), std::string_view::npos);

  auto d = create_device("resonance");
  ASSERT_NE(dynamic_cast<SothrenDevice*>(d.get()), nullptr);
  // A device straight from the registry already reports its latency, before any prepare.
  EXPECT_EQ(d->latency(), 1024u);
  // Single changes are refused; values reach the device through apply_params.
  EXPECT_FALSE(d->set_param(0, 3.0));
}

TEST(SothrenDevice, FrameSizeAndLatencyFollowTheRate) {
  struct Case {
    float rate;
    std::size_t n;
  };
  SothrenDevice d;
  // 60000 and 60001 pin the switch to the longer frame just above 60 kHz. The final 48000 checks
  // that the same device also shrinks back from 2048 to 1024.
  for (Case c : {Case{44100, 1024}, Case{48000, 1024}, Case{60000, 1024}, Case{60001, 2048},
                 Case{88200, 2048}, Case{96000, 2048}, Case{192000, 2048}, Case{48000, 1024}}) {
    d.prepare(c.rate, 1024);
    EXPECT_EQ(d.frame_size(), c.n) << c.rate;
    EXPECT_EQ(d.latency(), c.n) << c.rate;
    EXPECT_EQ(d.hop(), c.n / 4);
    auto taps = d.meters();
    // Readout 1 is half the sample rate and readout 2 the frame length. Points per second is one
    // per hop: 48000 / 256 = 187.5.
    EXPECT_FLOAT_EQ(taps->value(1), c.rate * 0.5f);
    EXPECT_FLOAT_EQ(taps->value(2), float(c.n));
    EXPECT_FLOAT_EQ(taps->points_per_second.load(), c.rate / float(c.n / 4));
    EXPECT_FLOAT_EQ(taps->sample_rate.load(), c.rate);
  }
}

TEST(SothrenDevice, MissingValuesTakeDefaultsAndTheDeviceLimitsItsOwn) {
  SothrenDevice d;
  d.apply_params(ParamMap{});
  // A reference, so the checks after each later apply_params read the new values through it.
  const auto& s = d.settings();
  EXPECT_EQ(s.depth_db, 6.0f);
  EXPECT_EQ(s.sharpness, 0.6f);
  EXPECT_EQ(s.threshold_db, 5.0f);
  EXPECT_EQ(s.low_hz, 200.0f);
  EXPECT_EQ(s.high_hz, 16000.0f);
  EXPECT_EQ(s.attack_ms, 5.0f);
  EXPECT_EQ(s.release_ms, 120.0f);
  EXPECT_EQ(s.stereo, 0);
  EXPECT_FALSE(s.delta);
  EXPECT_EQ(s.mix, 1.0f);
  EXPECT_EQ(s.out_gain_target, 1.0f);

  // Depth 28 is used as given, stereo 2.5 rounds to 3, and 20 dB becomes a gain of 10. Full
  // selectivity puts the threshold at 9 dB.
  d.apply_params(ParamMap{{"depth_db", 28.0}, {"stereo", 2.5}, {"output_db", 20.0}, {"selectivity", 1.0}});
  EXPECT_EQ(s.depth_db, 28.0f);
  EXPECT_EQ(s.stereo, 3);
  EXPECT_FLOAT_EQ(s.out_gain_target, 10.0f);
  EXPECT_EQ(s.threshold_db, 9.0f);
  // A negative depth stops at 0 and a mix of 7 at 1. 1.49 rounds down to 1, and 0.51 is enough to
  // switch delta on.
  d.apply_params(ParamMap{{"depth_db", -3.0}, {"stereo", 1.49}, {"delta", 0.51}, {"mix", 7.0}});
  EXPECT_EQ(s.depth_db, 0.0f);
  EXPECT_EQ(s.stereo, 1);
  EXPECT_TRUE(s.delta);
  EXPECT_EQ(s.mix, 1.0f);
}

// With nothing cut the frames rebuild the input exactly one frame late (times the trim).
TEST(SothrenDevice, UncutPathIsTheInputDelayedByOneFrame) {
  struct Case {
    float rate;
    ParamMap params;
    double gain;
  };
  const Case cases[] = {
      {48000, with({{"depth_db", 0.0}}), 1.0},
      {48000, with({{"mix", 0.0}, {"stereo", 1.0}}), 1.0},
      {96000, with({{"depth_db", 0.0}, {"stereo", 3.0}}), 1.0},
      {44100, with({{"depth_db", 0.0}, {"output_db", -6.0}}), std::pow(10.0, -6.0 / 20.0)},
  };
  for (const auto& c : cases) {
    SothrenDevice d;
    d.prepare(c.rate, 1024);
    d.apply_params(c.params);
    // Errors are counted from the first sample, so the -6 dB trim, a gain of about 0.501, has to
    // apply in full from the start.
    d.reset();
    Stereo in{plus(noise(20000, 0.3f, 1), sine(20000, 1000, c.rate, 0.5f)), noise(20000, 0.5f, 2)};
    // 333 is no multiple of the 256 or 512 sample hop, so hops complete in the middle of blocks.
    Stereo out = run(d, in, 333);
    EXPECT_LT(delay_error(in.left, out.left, d.latency(), c.gain), 2e-6) << c.rate;
    EXPECT_LT(delay_error(in.right, out.right, d.latency(), c.gain), 2e-6) << c.rate;
  }
}

// Delta plays what the cut removes: nothing at zero mix, and nothing when nothing is cut.
TEST(SothrenDevice, DeltaWithoutACutIsSilence) {
  for (const ParamMap& params : {with({{"delta", 1.0}, {"mix", 0.0}}), with({{"delta", 1.0}, {"depth_db", 0.0}})}) {
    SothrenDevice d;
    d.apply_params(params);
    Stereo out = run(d, {sine(20000, 3000, 48000, 0.5f), noise(20000, 0.5f, 3)});
    for (std::size_t i = 0; i < out.left.size(); ++i) {
      // Exact zero is asked for, not a small residue as in the uncut path.
      ASSERT_EQ(out.left[i], 0.0f) << i;
      ASSERT_EQ(out.right[i], 0.0f) << i;
    }
  }
}

TEST(SothrenDevice, SteadySineInsideTheFocusLosesTheFullDepth) {
  const double rate = 48000;
  struct Case {
    double hz;
    double want_db;
  };
  // 93.75 Hz: the tone and its window leakage (one bin either side) lie below 200 / 2^(1/3).
  for (Case c : {Case{3000, -6.0}, Case{93.75, 0.0}}) {
    SothrenDevice d;
    Signal tone = sine(48000, c.hz, rate, 0.5f);
    // The faint noise is on the left only, so the right channel can be measured as a pure tone.
    Stereo out = run(d, {plus(tone, noise(48000, 1e-4f, 4)), tone});
    // Compare a settled second half with the same stretch of the tone.
    const std::size_t from = 24000;
    // A delay of 1024 samples is 64 whole periods at 3000 Hz and 2 at 93.75 Hz, so the delayed
    // output has the phase of the tone and the same stretch of both can be compared.
    const double ratio_db = 20.0 * std::log10(rms(out.right, from) / rms(tone, from));
    EXPECT_NEAR(ratio_db, c.want_db, 0.3) << c.hz;
    if (c.want_db == 0.0) {
      // Below the focus the level alone is not enough: the samples must match too, from the point
      // where the delayed tone begins.
      EXPECT_LT(delay_error(tone, out.right, 1024, 1.0, 1024), 1e-5);
    }
  }
}

TEST(SothrenDevice, LinkedModeKeepsASilentRightChannelSilent) {
  SothrenDevice d;
  Signal left = plus(sine(30000, 2500, 48000, 0.5f), noise(30000, 0.05f, 5));
  Stereo out = run(d, {left, Signal(30000, 0.0f)});
  // Without a real cut on the left, a silent right channel would prove nothing.
  EXPECT_GT(d.meters()->value(0), 3.0f);  // something was cut
  double worst = 0;
  for (float v : out.right) worst = std::max(worst, double(std::abs(v)));
  EXPECT_LT(worst, 1e-6);
}

TEST(SothrenDevice, MidOnlyAndSideOnlyLeaveTheOtherSignalUntouched) {
  // Resonant tones in both the mid (2 kHz) and the side (5 kHz) signal.
  const std::size_t n = 30000;
  Signal m = plus(sine(n, 2000, 48000, 0.4f), noise(n, 0.02f, 6));
  Signal s = plus(sine(n, 5000, 48000, 0.3f), noise(n, 0.02f, 7));
  // The right channel starts as m only to have its size; the loop makes it m minus s. Mid is then
  // m and side is s.
  Stereo in{plus(m, s), m};
  for (std::size_t i = 0; i < n; ++i) in.right[i] = m[i] - s[i];
  const Signal in_mid = mid(in), in_side = side(in);
  for (double mode : {2.0, 3.0}) {
    SothrenDevice d;
    d.apply_params(with({{"stereo", mode}}));
    Stereo out = run(d, in);
    const Signal& kept_in = mode == 2.0 ? in_side : in_mid;
    const Signal& cut_in = mode == 2.0 ? in_mid : in_side;
    const Signal kept_out = mode == 2.0 ? side(out) : mid(out);
    const Signal cut_out = mode == 2.0 ? mid(out) : side(out);
    // One signal must come through as a plain delay while the other must be off by more than 0.05.
    // Without the second check a device that cuts nothing would pass.
    EXPECT_LT(delay_error(kept_in, kept_out, 1024), 2e-6) << mode;
    EXPECT_GT(delay_error(cut_in, cut_out, 1024), 0.05) << mode;
  }
}

TEST(SothrenDevice, BlockSizeDoesNotChangeASingleSample) {
  const std::size_t n = 12000;
  Stereo in{plus(sine(n, 3100, 48000, 0.5f), noise(n, 0.1f, 8)), plus(sine(n, 700, 48000, 0.5f), noise(n, 0.1f, 9))};
  Stereo ref;
  // 1024 runs first and becomes the reference. 1 and 64 divide the hop of 256, 1000 does not, and
  // the outputs are compared for equality with no tolerance.
  for (std::size_t block : {1024u, 1u, 64u, 1000u}) {
    SothrenDevice d;
    d.apply_params(with({{"stereo", 1.0}, {"output_db", -3.0}, {"depth_db", 12.0}}));
    Stereo out = run(d, in, block);
    if (ref.left.empty()) {
      ref = out;
      continue;
    }
    EXPECT_EQ(out.left, ref.left) << block;
    EXPECT_EQ(out.right, ref.right) << block;
  }
}

TEST(SothrenDevice, MetersFollowTheFrames) {
  SothrenDevice d;
  auto taps = d.meters();
  EXPECT_EQ(taps->value(3), 0.0f);
  // 255 samples are one short of the hop of 256, so no frame may have been computed yet.
  run(d, {Signal(255, 0.0f), Signal(255, 0.0f)});
  EXPECT_EQ(taps->value(3), 0.0f);  // the first frame needs one hop
  EXPECT_EQ(taps->taps[2].count(), 0u);

  // The 255 samples already fed count towards the first hop, so this length makes the total
  // exactly 40 hops, or 10240 samples.
  Signal tone = plus(sine(256 * 40 - 255, 4000, 48000, 0.5f), noise(256 * 40 - 255, 0.01f, 10));
  run(d, {tone, tone});
  EXPECT_EQ(taps->value(3), 1.0f);
  EXPECT_EQ(taps->taps[0].count(), 256u * 40);
  EXPECT_EQ(taps->taps[1].count(), 256u * 40);
  // Each hop adds one frame of 128 bands here, while taps 0 and 1 get one point per sample.
  EXPECT_EQ(taps->taps[2].count(), 128u * 40);

  // values[0] is the largest cut of the latest frame; tap 2's last frame holds its band maxima.
  const float peak = taps->value(0);
  EXPECT_GT(peak, 3.0f);
  // 6 dB is the default depth, which bounds the cut.
  EXPECT_LE(peak, 6.0f);
  float band_max = 0;
  // The largest band must equal the peak readout, so grouping bins into bands may not lose the
  // deepest cut.
  for (float v : taps->taps[2].latest(128)) band_max = std::max(band_max, v);
  EXPECT_FLOAT_EQ(band_max, peak);
  float row_max = 0;
  for (float v : d.reduction_db(0)) row_max = std::max(row_max, v);
  EXPECT_FLOAT_EQ(row_max, peak);

  d.reset();
  // The readout stays at 1 because a frame has been computed at some time, even though the audio
  // state is cleared.
  EXPECT_EQ(taps->value(3), 1.0f);  // never reset
}

TEST(SothrenDevice, AudioThreadOperationsDoNotAllocate) {
  SothrenDevice d;
  Stereo in{plus(sine(5000, 3000, 48000, 0.5f), noise(5000, 0.1f, 11)), noise(5000, 0.1f, 12)};
  // Both maps are built before counting starts, as filling them allocates.
  const ParamMap heavy = with({{"sharpness", 0.0}, {"selectivity", 0.0}, {"depth_db", 24.0}, {"low_hz", 20.0},
                               {"high_hz", 20000.0}, {"stereo", 1.0}});
  const ParamMap defaults = with({});
  ProcessContext ctx;
  test::start_counting_allocations();
  d.prepare(48000.0f, 1024);  // the counter sees what the main thread allocates
  // A count above 0 here proves the counter works, so the zero below means something.
  ASSERT_GT(test::stop_counting_allocations(), 0);

  test::start_counting_allocations();
  d.apply_params(heavy);
  // 5000 samples hold 19 whole hops of 256, so frames are computed inside the counted stretch. The
  // buffers are processed in place, and the second pass takes the output of this one.
  d.process(in.left, in.right, ctx);
  d.reset();
  d.apply_params(defaults);
  d.process(in.left, in.right, ctx);
  EXPECT_EQ(test::stop_counting_allocations(), 0);
}

}  // namespace
}  // namespace hm
