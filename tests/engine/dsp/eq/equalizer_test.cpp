// The EQ device: parameters, loudness estimate, glides and fades, dynamics, solo and output.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/dsp/eq/equalizer.h"
#include "engine/dsp/more/signals.h"
#include "engine/util/numerics.h"
#include "tests/support/alloc_count.h"

namespace hm {
namespace {

using namespace hm::testing;

constexpr float kRate = 48000;

class EqTest : public DeviceTest<Equalizer> {
 protected:
  void SetUp() override { build_device("eq", kRate, map); }
  void apply() { device->apply_params(map); }
  // `frames` of a constant pair (DC), in blocks of `block`.
  Stereo run_dc(std::size_t frames, float l, float r, std::size_t block = 64) {
    return process_blocks(*device, {std::vector<float>(frames, l), std::vector<float>(frames, r)}, block);
  }
  Stereo run_sine(std::size_t frames, float hz, float amp = 1, std::size_t block = 64) {
    auto s = sine(frames, hz, kRate, amp);
    return process_blocks(*device, {s, s}, block);
  }
  ParamMap map;
};

ParamMap bell(double hz, double gain, std::initializer_list<std::pair<const std::string, double>> more = {}) {
  ParamMap m{{"b1_on", 1}, {"b1_freq", hz}, {"b1_gain", gain}};
  for (const auto& [k, v] : more) m[k] = v;
  return m;
}

// Noise at 0.3 with a sine of `amp` on top: broad enough for every band, loud enough for a
// detector.
std::vector<float> noise_and_tone(std::size_t frames, float hz, float amp) {
  auto v = noise(frames, 0.3f);
  const auto tone = sine(frames, hz, kRate, amp);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] += tone[i];
  return v;
}

float peak_from(const std::vector<float>& v, std::size_t from) {
  float p = 0;
  for (std::size_t i = from; i < v.size(); ++i) p = std::max(p, std::fabs(v[i]));
  return p;
}

TEST_F(EqTest, DeviceShape) {
  EXPECT_EQ(device->latency(), 0u);
  EXPECT_FALSE(device->set_param(4, 1));
  ASSERT_EQ(taps->taps.size(), 2u);
  EXPECT_EQ(taps->taps[0].length(), 8192u);
  EXPECT_EQ(taps->points_per_second.load(), 0.0f);
  EXPECT_EQ(taps->sample_rate.load(), kRate);
}

TEST_F(EqTest, ParametersAreReadFoldedAndLimited) {
  struct Case { double solo; unsigned want; };
  for (const Case c : {Case{25.3, 24}, Case{-1, 0}, Case{2.5, 3}, Case{std::nan(""), 0}}) {
    map = {{"solo_band", c.solo}};
    build_device("eq", kRate, map);
    EXPECT_EQ(dev->solo(), c.want) << c.solo;
  }
  map = {{"b2_on", 1}, {"b2_bypass", 1}, {"scale", 3}};
  build_device("eq", kRate, map);
  EXPECT_FALSE(dev->band(1).target.on);
  EXPECT_EQ(dev->band(1).fade, 0);
  EXPECT_EQ(dev->scale(), 2);
}

TEST_F(EqTest, ScaleZeroFlattensGainBandsOnly) {
  map = {{"scale", 0}, {"b1_on", 1}, {"b1_gain", 12}, {"b2_on", 1}, {"b2_type", 1}, {"b2_gain", -9},
         {"b3_on", 1}, {"b3_type", 3}, {"b3_freq", 200}};
  build_device("eq", kRate, map);
  const double x = std::tan(std::numbers::pi * 100 / kRate);
  EqBandDesign d;
  for (std::size_t i : {0u, 1u}) {
    d.sections = dev->band(i).sections;
    d.count = dev->band(i).section_count;
    EXPECT_NEAR(eq_band_response_db(d, x), 0, 1e-12) << i;
  }
  d.sections = dev->band(2).sections;
  d.count = dev->band(2).section_count;
  EXPECT_LT(eq_band_response_db(d, x), -5);
}

TEST_F(EqTest, AutoGainEstimatesTheLoudnessChange) {
  struct Case { ParamMap bands; double estimate; double auto_db; };
  const Case cases[] = {
      {bell(1000, 12), 4.35, -4.35},
      {bell(1000, 12, {{"b1_place", 1}}), 2.70, -2.70},
      {bell(1000, 12, {{"b1_bypass", 1}}), 0, 0},
      {{{"b1_on", 1}, {"b1_type", 3}, {"b1_slope", 96}, {"b1_freq", 2000}, {"b1_q", kEqDefaultQ[3]}}, -4.95, 4.95},
      {{{"b1_on", 1}, {"b1_type", 3}, {"b1_slope", 96}, {"b1_freq", 12000}, {"b1_q", kEqDefaultQ[3]}}, -19.0, 18},
  };
  for (const Case& c : cases) {
    std::array<EqBandParams, kEqBands> targets;
    for (std::size_t i = 0; i < kEqBands; ++i) targets[i] = read_eq_band(c.bands, i);
    if (targets[0].bypass) targets[0].on = false;
    EXPECT_NEAR(eq_loudness_change_db(targets, kRate, 1), c.estimate, 0.03);
    map = c.bands;
    map["auto_gain"] = 1;
    build_device("eq", kRate, map);
    EXPECT_NEAR(dev->auto_db(), c.auto_db, 0.03);
    EXPECT_FLOAT_EQ(taps->value(24), static_cast<float>(dev->auto_db()));
    EXPECT_DOUBLE_EQ(dev->output_gain(), db_to_gain(dev->auto_db()));
  }
}

TEST_F(EqTest, BellAndPlacementsOnASine) {
  struct Case { double place; float left, right; };  // gains on a sine equal in both channels
  const float boost = static_cast<float>(db_to_gain(12.0));
  for (const Case c : {Case{0, boost, boost}, Case{1, boost, 1}, Case{2, 1, boost}, Case{3, boost, boost},
                       Case{4, 1, 1}}) {
    map = bell(1000, 12, {{"b1_place", c.place}});
    build_device("eq", kRate, map);
    const Stereo out = run_sine(24000, 1000, 0.1f);
    EXPECT_NEAR(peak_from(out.left, 12000), 0.1f * c.left, 2e-3f) << c.place;
    EXPECT_NEAR(peak_from(out.right, 12000), 0.1f * c.right, 2e-3f) << c.place;
  }
}

// Settled bands sound exactly as their sections run one after the other.
TEST_F(EqTest, OutputIsTheCascadeOfTheBands) {
  map = {{"b1_on", 1}, {"b1_gain", 9}, {"b1_freq", 700}, {"b2_on", 1}, {"b2_type", 2}, {"b2_gain", -6},
         {"b3_on", 1}, {"b3_type", 3}, {"b3_freq", 90}, {"b3_slope", 18},
         {"b4_on", 1}, {"b4_type", 4}, {"b4_freq", 5000}, {"b4_slope", 24}};
  build_device("eq", kRate, map);
  const std::vector<float> in = noise(4000, 0.5f);
  const Stereo out = process_blocks(*device, {in, scaled(in, -0.5f)}, 100);
  std::array<std::array<SvfState, kEqMaxSections>, 8> st{};
  for (std::size_t i = 0; i < in.size(); ++i) {
    for (int ch = 0; ch < 2; ++ch) {
      double x = ch == 0 ? in[i] : scaled({in[i]}, -0.5f)[0];
      for (std::size_t b = 0; b < 4; ++b) {
        double y = x;
        for (std::size_t k = 0; k < dev->band(b).section_count; ++k)
          y = dev->band(b).sections[k].tick(y, st[2 * b + ch][k]);
        x += (y - x) * 1.0;
      }
      ASSERT_EQ((ch == 0 ? out.left : out.right)[i], static_cast<float>(x)) << i << " " << ch;
    }
  }
}

// A steep cut runs its two sections side by side; in chunks of any length it sounds as they do
// one after the other, blended by its fade.
TEST_F(EqTest, TwoSectionCutIsItsSectionsInSeries) {
  map = {{"b1_on", 1}, {"b1_type", 3}, {"b1_freq", 300}, {"b1_slope", 24}, {"b1_q", 2}};
  const std::vector<float> in = noise(3000, 0.5f);
  for (std::size_t block : {1u, 5u, 16u, 37u}) {
    build_device("eq", kRate, map);
    ASSERT_EQ(dev->band(0).section_count, 2u);
    const Stereo out = process_blocks(*device, {in, scaled(in, 0.25f)}, block);
    std::array<std::array<SvfState, 2>, 2> st{};
    for (std::size_t i = 0; i < in.size(); ++i) {
      for (int ch = 0; ch < 2; ++ch) {
        const double x = ch == 0 ? in[i] : scaled({in[i]}, 0.25f)[0];
        const double y = dev->band(0).sections[1].tick(dev->band(0).sections[0].tick(x, st[ch][0]), st[ch][1]);
        ASSERT_EQ((ch == 0 ? out.left : out.right)[i], static_cast<float>(x + (y - x) * 1.0)) << block << " " << i;
      }
    }
  }
}

// Neighbouring stereo bands run side by side; a mid band on a centred signal does the same
// arithmetic alone, so both layouts give the same output to the bit, dynamics included.
TEST_F(EqTest, BandPairsSoundAsBandsAlone) {
  const std::vector<float> in = noise_and_tone(24000, 1500, 0.6f);
  ParamMap paired = {{"b1_on", 1}, {"b1_gain", 4}, {"b1_freq", 1500}, {"b1_dyn_range", -8}, {"b1_dyn_thresh", -20},
                     {"b2_on", 1}, {"b2_type", 2}, {"b2_gain", 3}, {"b2_freq", 3000}, {"b2_dyn_range", 5},
                     {"b3_on", 1}, {"b3_gain", -5}, {"b3_freq", 250}};
  ParamMap alone = paired;
  alone["b2_place"] = 3;
  for (std::size_t block : {512u, 37u, 1u}) {  // chunks of 16, of 5 and of a single frame
    build_device("eq", kRate, paired);
    const Stereo a = process_blocks(*device, {in, in}, block);
    const double offset = dev->band(1).dyn_offset;
    build_device("eq", kRate, alone);
    const Stereo b = process_blocks(*device, {in, in}, block);
    EXPECT_NE(offset, 0);
    EXPECT_EQ(dev->band(1).dyn_offset, offset);
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(a.left[i], b.left[i]) << block << " " << i;
  }
}

// The bands run as a pipeline, bands of one shape side by side: how they pair up depends on the
// block, since a band joins its partner only while both have a frame in the step. Controls run
// at the same frames for any block of whole chunks, and then, while shapes, placements, dynamics
// and fades change in mid-stream, the output is the same to the bit.
TEST_F(EqTest, BlocksOfWholeChunksSoundTheSame) {
  const std::vector<float> in = noise_and_tone(6016, 900, 0.5f);
  const std::vector<float> right = scaled(in, -0.6f);
  ParamMap first;
  for (int b = 1; b <= 24; ++b) {
    const std::string p = "b" + std::to_string(b) + "_";
    first[p + "on"] = 1;
    first[p + "freq"] = 30 * std::pow(600.0, (b - 1) / 23.0);
    first[p + "gain"] = b % 2 == 0 ? 4 : -3;
    first[p + "type"] = std::array{0, 1, 2, 3, 4, 5, 6, 7}[b % 8];
    first[p + "slope"] = std::array{12, 24, 18, 96}[b % 4];
    first[p + "place"] = std::array{0, 0, 3, 4, 1, 2}[b % 6];
    first[p + "dyn_range"] = b % 3 == 0 ? -6 : b % 5 == 0 ? 4 : 0;
    first[p + "dyn_thresh"] = -30;
  }
  first["b13_on"] = 0;
  first["b24_dyn_range"] = 0;  // runs beside a dynamic band without being one
  for (int b = 19; b <= 22; ++b) {  // neighbouring stereo bells
    const std::string p = "b" + std::to_string(b) + "_";
    first[p + "type"] = 0;
    first[p + "place"] = 0;
    first[p + "dyn_range"] = 0;
  }
  ParamMap second = first;
  second["b24_dyn_range"] = -6; // and becomes one, its envelope as it was
  second["b2_type"] = 0;      // a shape change: fades out and in
  second["b5_place"] = 0;     // mid becomes stereo
  second["b7_on"] = 0;        // fades out and drops out of the pipeline
  second["b9_dyn_range"] = 0; // stops being dynamic
  second["b10_freq"] = 5000;  // glides
  second["scale"] = 1.5;
  const auto run = [&](std::size_t block) {
    build_device("eq", kRate, first);
    Stereo out = process_blocks(*device, {std::vector<float>(in.begin(), in.begin() + 3008),
                                          std::vector<float>(right.begin(), right.begin() + 3008)},
                                block);
    device->apply_params(second);
    const Stereo rest = process_blocks(
        *device, {std::vector<float>(in.begin() + 3008, in.end()), std::vector<float>(right.begin() + 3008, right.end())},
        block);
    out.left.insert(out.left.end(), rest.left.begin(), rest.left.end());
    out.right.insert(out.right.end(), rest.right.begin(), rest.right.end());
    return out;
  };
  // Beside a dynamic band, a band that is not dynamic leaves its detector alone.
  build_device("eq", kRate, first);
  process_blocks(*device, {in, right}, 1024);
  EXPECT_NE(dev->band(17).envelope, 0);
  EXPECT_EQ(dev->band(23).envelope, 0);
  EXPECT_EQ(dev->band(23).detector_states[0].ic1, 0);
  const Stereo one = run(16);
  for (std::size_t block : {32u, 48u, 64u, 320u, 1024u, 3008u}) {
    const Stereo other = run(block);
    for (std::size_t i = 0; i < in.size(); ++i) {
      ASSERT_EQ(one.left[i], other.left[i]) << block << " " << i;
      ASSERT_EQ(one.right[i], other.right[i]) << block << " " << i;
    }
  }
}

// Bands that have settled still follow what moves them later: the scale, a dynamic range taken
// away (its gain change is released) and a band switched off.
TEST_F(EqTest, SettledBandsFollowLaterChanges) {
  map = bell(1000, 6, {{"b1_dyn_range", -9}, {"b1_dyn_thresh", -40}, {"b2_on", 1}, {"b2_type", 1}, {"b2_gain", 4},
                       {"b3_on", 1}, {"b3_gain", -3}, {"b3_freq", 4000}});
  build_device("eq", kRate, map);
  run_sine(9600, 1000);
  ASSERT_LT(dev->band(0).dyn_offset, -1);
  map["scale"] = 0.5;
  map["b3_on"] = 0;
  map["b1_freq"] = 2000;
  apply();
  run_sine(48000, 1000);
  EXPECT_EQ(dev->scale(), 0.5);
  EXPECT_EQ(dev->band(1).designed_gain, 2);
  EXPECT_EQ(dev->band(2).fade, 0);
  // The dynamic band glides to its new frequency, its detector with it.
  EXPECT_EQ(dev->band(0).live.freq, 2000);
  EXPECT_EQ(dev->band(0).designed_freq, 2000);
  EXPECT_EQ(dev->band(0).detector_freq, 2000);
  map["b1_dyn_range"] = 0;
  apply();
  run_sine(48000, 1000);
  EXPECT_EQ(dev->band(0).dyn_offset, 0);
  EXPECT_EQ(dev->band(0).designed_gain, 3);
}

TEST_F(EqTest, ChunksOfSixteenAndUnevenBuffers) {
  map = {{"scale", 0}};
  build_device("eq", kRate, map);
  map["scale"] = 2;
  apply();
  std::vector<float> l(40, 0.5f), r(50, 0.25f);
  device->process(l, r, {});
  const auto step = [](double n) { return std::exp(-n / (0.02 * kRate)); };
  EXPECT_NEAR(dev->scale(), 2 - 2 * step(16) * step(16) * step(8), 1e-12);
  EXPECT_EQ(taps->taps[0].count(), 40u);
  EXPECT_EQ(taps->taps[1].count(), 40u);
  EXPECT_EQ(r[45], 0.25f);
  EXPECT_FLOAT_EQ(taps->taps[0].latest(1)[0], 0.375f);
}

TEST_F(EqTest, SwitchingABandFadesOverSixMilliseconds) {
  map = bell(1000, 6, {{"b1_on", 0}});
  build_device("eq", kRate, map);
  map["b1_on"] = 1;
  apply();
  run_dc(144, 0, 0, 16);
  EXPECT_NEAR(dev->band(0).fade, 0.5, 1e-9);
  EXPECT_EQ(dev->band(0).live.freq, 1000);  // snapped while silent: nothing glides in
  run_dc(144, 0, 0, 16);
  EXPECT_NEAR(dev->band(0).fade, 1, 1e-9);

  // A new type crosses through silence: the bell fades out, the shelf then fades in.
  map["b1_type"] = 2;
  apply();
  run_dc(144, 0, 0, 16);
  EXPECT_EQ(dev->band(0).live.type, kEqBell);
  EXPECT_NEAR(dev->band(0).fade, 0.5, 1e-9);
  run_dc(144, 0, 0, 16);
  EXPECT_NEAR(dev->band(0).fade, 0, 1e-9);
  run_dc(16, 0, 0, 16);
  EXPECT_EQ(dev->band(0).live.type, kEqHighShelf);
  run_dc(288, 0, 0, 16);
  EXPECT_NEAR(dev->band(0).fade, 1, 1e-9);

  // Off again: out over 6 ms, then skipped.
  map["b1_on"] = 0;
  apply();
  run_dc(288, 0, 0, 16);
  EXPECT_NEAR(dev->band(0).fade, 0, 1e-9);
}

// A change of shape leaves no gap of dry signal: in the chunk after the old shape has faded out
// the new one already fades in, exactly as the same band switched on from off does.
TEST_F(EqTest, ANewShapeFadesInRightAfterTheOldOneFadesOut) {
  const ParamMap cut = {{"b1_on", 1}, {"b1_type", 3}, {"b1_freq", 2000}, {"b1_slope", 12}};
  ParamMap steeper = cut;
  steeper["b1_slope"] = 48;
  struct Case {
    const char* what;
    ParamMap before, after;
  };
  const Case cases[] = {
      {"type", bell(1000, 9), bell(1000, 9, {{"b1_type", 2}})},
      {"slope", cut, steeper},
      {"placement", bell(1000, 9), bell(1000, 9, {{"b1_place", 3}})},
      {"off band switched on with another type", bell(1000, 9, {{"b1_on", 0}}), bell(1000, 9, {{"b1_type", 2}})},
  };
  const std::vector<float> in = noise(1024, 0.5f);
  const std::vector<float> right = scaled(in, -0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParamMap off = c.after;
    off["b1_on"] = 0;
    build_device("eq", kRate, off);
    device->apply_params(c.after);
    const Stereo want = process_blocks(*device, {in, right}, 16);

    build_device("eq", kRate, c.before);
    device->apply_params(c.after);
    for (int chunk = 0; dev->band(0).fade > 0; ++chunk) {
      ASSERT_LT(chunk, 19);
      run_dc(16, 0.25f, -0.125f, 16);
    }
    const Stereo got = process_blocks(*device, {in, right}, 16);
    float moved = 0;
    for (std::size_t i = 0; i < 16; ++i) moved = std::max(moved, std::fabs(got.left[i] - in[i]));
    EXPECT_GT(moved, 1e-4f);  // the first chunk is not the dry signal
    std::size_t same = 0;
    while (same < in.size() && got.left[same] == want.left[same] && got.right[same] == want.right[same]) ++same;
    EXPECT_EQ(same, in.size()) << "frames alike before the first difference";
  }
}

TEST_F(EqTest, FrequencyGlidesExponentially) {
  map = bell(100, 6);
  build_device("eq", kRate, map);
  map["b1_freq"] = 10000;
  apply();
  const double c = std::exp(-16 / (0.012 * kRate));
  run_dc(16, 0, 0, 16);
  EXPECT_NEAR(dev->band(0).live.freq, 10000 * std::pow(100.0 / 10000, c), 1e-6);
  EXPECT_EQ(dev->band(0).designed_freq, dev->band(0).live.freq);
  run_dc(9600, 0, 0, 16);
  EXPECT_EQ(dev->band(0).live.freq, 10000);
  EXPECT_EQ(dev->band(0).designed_freq, 10000);
}

TEST_F(EqTest, OutputTrimGlides) {
  build_device("eq", kRate, map);
  map["output_db"] = -6;
  apply();
  run_dc(480, 0, 0);
  const double target = db_to_gain(-6.0);
  EXPECT_NEAR(dev->output_gain(), target + (1 - target) * std::exp(-1.0), 1e-6);
  const Stereo out = run_dc(9600, 1, 1);
  EXPECT_NEAR(out.left.back(), target, 1e-6);
}

// A full-scale sine at a dynamic bell's frequency: 30 dB over its threshold, so the gain goes
// the whole range down.
TEST_F(EqTest, DynamicBellCompressesByItsRange) {
  map = bell(1000, 3, {{"b1_dyn_thresh", -30}, {"b1_dyn_range", -12}});
  build_device("eq", kRate, map);
  run_sine(9600, 1000);
  EXPECT_GT(20 * std::log10(dev->band(0).envelope), -3);
  EXPECT_NEAR(dev->band(0).dyn_offset, -12, 0.05);
  EXPECT_NEAR(dev->band(0).designed_gain, 3 - 12, 0.05);
  EXPECT_FLOAT_EQ(taps->value(0), static_cast<float>(dev->band(0).dyn_offset));
  EXPECT_GT(dev->band(0).activity, 0.1);
}

// A DC level through a low shelf's low-pass detector is measured exactly, so the knee shows; the
// peak follower sits up to one release step (0.06 dB) under a steady level.
TEST_F(EqTest, KneeAndRangeOfTheGoal) {
  struct Case { double above_db; double range; double scale; double goal; };
  for (const Case c : {Case{-3, -12, 1, 0}, Case{0, -12, 1, -0.375}, Case{3, -12, 1, -1.5}, Case{40, 6, 1, 6},
                       Case{40, 6, 2, 12}, Case{10, -30, 1, -5}}) {
    map = {{"b1_on", 1}, {"b1_type", 1}, {"b1_freq", 1000}, {"b1_dyn_thresh", -20 - c.above_db},
           {"b1_dyn_range", c.range}, {"scale", c.scale}};
    build_device("eq", kRate, map);
    run_dc(96000, 0.1f, 0.1f, 256);
    EXPECT_NEAR(dev->band(0).dyn_offset, c.goal, 0.03) << c.above_db << " " << c.range;
    EXPECT_EQ(dev->band(0).designed_gain, dev->band(0).dyn_offset);
  }
}

TEST_F(EqTest, BandBecomingDynamicReactsAtOnce) {
  map = bell(1000, 0);
  build_device("eq", kRate, map);
  run_sine(4800, 1000);
  EXPECT_EQ(dev->band(0).dyn_offset, 0);
  map["b1_dyn_range"] = -6;
  apply();
  run_sine(480, 1000);
  EXPECT_LT(dev->band(0).dyn_offset, -1);
  EXPECT_EQ(dev->band(0).detector_type, kEqBell);
}

TEST_F(EqTest, SoloFadesBetweenBandsAndKeepsToTheBandsChannel) {
  map = {{"b3_on", 1}, {"b5_on", 1}, {"b5_place", 1}, {"solo_band", 3}};
  build_device("eq", kRate, map);
  EXPECT_EQ(dev->solo_fade(), 1);
  map["solo_band"] = 5;
  apply();
  run_dc(144, 0, 0, 16);
  EXPECT_EQ(dev->solo(), 3u);
  EXPECT_NEAR(dev->solo_fade(), 0.5, 1e-9);
  run_dc(160, 0, 0, 16);
  EXPECT_EQ(dev->solo(), 5u);
  run_dc(288, 0, 0, 16);
  EXPECT_NEAR(dev->solo_fade(), 1, 1e-9);
  // Band 5 sits on the left at 120 Hz: a 120 Hz tone is heard there, nothing on the right.
  const Stereo out = run_sine(9600, 120);
  EXPECT_NEAR(peak_from(out.left, 4800), 1, 0.01);
  EXPECT_LT(peak_from(out.right, 4800), 1e-6);

  map["solo_band"] = 0;
  apply();
  const Stereo back = run_sine(9600, 120);
  EXPECT_EQ(dev->solo(), 0u);
  EXPECT_NEAR(peak_from(back.right, 4800), 1, 1e-3);
}

TEST_F(EqTest, ResetJumpsToTheTargets) {
  map = bell(1000, 6);
  build_device("eq", kRate, map);
  run_sine(4800, 1000);
  map["b1_on"] = 0;
  apply();
  run_dc(100, 0, 0);
  ASSERT_GT(dev->band(0).fade, 0);
  device->reset();
  EXPECT_EQ(dev->band(0).fade, 0);
  EXPECT_EQ(dev->band(0).states_a[0].ic1, 0);

  // A new rate: the first map after prepare designs at once, nothing glides.
  map["b1_on"] = 1;
  map["b1_freq"] = 3000;
  device->prepare(96000, 1024);
  apply();
  EXPECT_EQ(dev->band(0).fade, 1);
  EXPECT_EQ(dev->band(0).live.freq, 3000);
  EXPECT_DOUBLE_EQ(dev->band(0).sections[0].g, std::tan(std::numbers::pi * 3000 / 96000));
}

// In silence every recursive state reaches exactly zero, detectors and the listen path included.
TEST_F(EqTest, SilenceClearsEveryState) {
  map = {{"b1_on", 1}, {"b1_gain", 6}, {"b1_dyn_range", -6}, {"b2_on", 1}, {"b2_type", 3}, {"b2_slope", 96},
         {"b3_on", 1}, {"b3_type", 7}, {"b3_gain", 3}, {"b3_dyn_range", 6}, {"b3_place", 4}, {"solo_band", 1}};
  build_device("eq", kRate, map);
  run_sine(4800, 300);
  run_dc(48000 * 20, 0, 0, 1024);
  for (std::size_t i = 0; i < 3; ++i) {
    const EqBandState& b = dev->band(i);
    for (std::size_t s = 0; s < b.section_count; ++s) {
      EXPECT_EQ(b.states_a[s].ic1, 0) << i;
      EXPECT_EQ(b.states_a[s].ic2, 0) << i;
      EXPECT_EQ(b.states_b[s].ic1, 0) << i;
      EXPECT_EQ(b.states_b[s].ic2, 0) << i;
    }
    for (const SvfState& s : b.detector_states) {
      EXPECT_EQ(s.ic1, 0) << i;
      EXPECT_EQ(s.ic2, 0) << i;
    }
    EXPECT_EQ(b.envelope, 0) << i;
  }
  for (const SvfState& s : dev->listen_states()) {
    EXPECT_EQ(s.ic1, 0);
    EXPECT_EQ(s.ic2, 0);
  }
}

TEST_F(EqTest, AudioThreadDoesNotAllocate) {
  map = bell(1000, 6, {{"b1_dyn_range", -6}, {"b2_on", 1}, {"b2_type", 4}, {"b2_slope", 96}, {"auto_gain", 1}});
  build_device("eq", kRate, map);
  std::vector<float> l(1024, 0.25f), r(1024, -0.25f);
  ParamMap changed = map;
  changed["b1_type"] = 2;
  changed["b2_freq"] = 300;
  changed["solo_band"] = 2;
  test::start_counting_allocations();
  device->apply_params(changed);
  for (int b = 0; b < 8; ++b) device->process(l, r, {});
  device->reset();
  device->apply_params(map);
  device->process(l, r, {});
  device->process(std::span<float>(), std::span<float>(), {});
  EXPECT_EQ(test::stop_counting_allocations(), 0);
}

}  // namespace
}  // namespace hm
