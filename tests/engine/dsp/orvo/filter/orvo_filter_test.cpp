#include "engine/dsp/orvo/filter/orvo_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

namespace hm {
namespace {

constexpr float kRate = 48000.0f;
constexpr std::size_t kBlock = 64;

OrvoFilter prepared(float rate = kRate) {
  OrvoFilter f;
  f.prepare(rate);
  return f;
}

OrvoFilterSettings settings(OrvoFilterKind kind, float cutoff, float res = 0.0f) {
  OrvoFilterSettings s;
  s.kind = static_cast<std::uint64_t>(kind);
  s.cutoff = cutoff;
  s.resonance = res;
  return s;
}

// Runs the same signal through both channels in blocks of 64 and returns the left output.
std::vector<float> run(OrvoFilter& f, const OrvoFilterSettings& s, std::vector<float> x) {
  std::vector<float> r = x;
  for (std::size_t i = 0; i < x.size(); i += kBlock) {
    const std::size_t n = std::min(kBlock, x.size() - i);
    f.process(s, std::span(x).subspan(i, n), std::span(r).subspan(i, n));
  }
  EXPECT_EQ(x, r);  // both channels run the same steps
  return x;
}

std::vector<float> sine(float hz, float amp, std::size_t n) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / kRate));
  return x;
}

std::vector<float> noise(std::size_t n) {
  std::vector<float> x(n);
  std::uint32_t s = 12345;
  for (auto& v : x) {
    s = s * 1664525u + 1013904223u;
    v = static_cast<float>(s >> 8) * 0x1p-23f - 1.0f;
  }
  return x;
}

// The steady-state gain of the filter at `hz`, from a sine settled over half a second.
float gain_at(const OrvoFilterSettings& s, float hz) {
  constexpr float kAmp = 0.01f;  // small enough for the ladder's saturator to stay linear
  OrvoFilter f = prepared();
  const auto y = run(f, s, sine(hz, kAmp, 24000));
  float peak = 0.0f;
  for (std::size_t i = 19200; i < y.size(); ++i) peak = std::max(peak, std::fabs(y[i]));
  return peak / kAmp;
}

TEST(OrvoFilter, ResponsesOfTheTenTypes) {
  using K = OrvoFilterKind;
  const float q_max = 0.707f * 40.0f;  // 28.28
  struct Case {
    K kind;
    float res, hz, gain, tolerance;
  };
  // The trapezoidal sections keep the analog response at the cutoff exactly.
  const Case cases[] = {
      {K::lp12, 0.0f, 1000.0f, 0.707f, 0.01f},   {K::lp12, 1.0f, 1000.0f, q_max, 0.5f},
      {K::lp12, 0.0f, 100.0f, 1.0f, 0.01f},      {K::lp12, 0.0f, 8000.0f, 0.0123f, 0.002f},
      {K::hp12, 0.0f, 1000.0f, 0.707f, 0.01f},   {K::hp12, 1.0f, 1000.0f, q_max, 0.5f},
      {K::hp12, 0.0f, 100.0f, 0.01f, 0.002f},    {K::lp24, 0.0f, 1000.0f, 0.5f, 0.01f},
      {K::lp24, 0.0f, 8000.0f, 0.0001f, 0.0002f}, {K::hp24, 0.0f, 1000.0f, 0.5f, 0.01f},
      {K::hp24, 1.0f, 1000.0f, q_max * 0.7071f, 0.4f},
      {K::bp, 0.0f, 1000.0f, 1.0f, 0.01f},       {K::bp, 1.0f, 1000.0f, 1.0f, 0.02f},
      {K::bp, 1.0f, 2000.0f, 0.024f, 0.005f},    {K::notch, 0.5f, 1000.0f, 0.0f, 0.01f},
      {K::notch, 0.0f, 100.0f, 0.99f, 0.005f},     {K::peak, 0.0f, 1000.0f, 1.414f, 0.02f},
      {K::peak, 0.0f, 100.0f, 1.0f, 0.02f},      {K::ladder, 0.0f, 50.0f, 1.0f, 0.01f},
      {K::ladder, 0.0f, 1000.0f, 0.25f, 0.01f},  {K::ladder, 0.0f, 8000.0f, 0.0002f, 0.0003f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(gain_at(settings(c.kind, 1000.0f, c.res), c.hz), c.gain, c.tolerance)
        << "kind " << static_cast<int>(c.kind) << " res " << c.res << " at " << c.hz << " Hz";
  // Ladder resonance lifts the cutoff over the low end, which it pulls down by (1 + k/2)/(1 + k).
  EXPECT_GT(gain_at(settings(K::ladder, 1000.0f, 1.0f), 1000.0f), 2.0f);
  EXPECT_NEAR(gain_at(settings(K::ladder, 1000.0f, 1.0f), 20.0f), 2.95f / 4.9f, 0.01f);
}

TEST(OrvoFilter, FormantsFollowTheVowelAndTheMouthSize) {
  const float vowels[5][3] = {
      {730, 1090, 2440}, {530, 1840, 2480}, {270, 2290, 3010}, {570, 840, 2410}, {300, 870, 2240}};
  struct Case {
    float morph, cutoff;
    int vowel;
  };
  for (const Case c : {Case{0.0f, 1000.0f, 0}, Case{0.25f, 1000.0f, 1}, Case{0.5f, 1000.0f, 2},
                       Case{0.75f, 1000.0f, 3}, Case{1.0f, 1000.0f, 4}, Case{0.0f, 2000.0f, 0}}) {
    auto s = settings(OrvoFilterKind::formant, c.cutoff, 1.0f);
    s.morph = c.morph;
    for (const float f0 : vowels[c.vowel]) {
      const float hz = f0 * c.cutoff / 1000.0f;
      const float at = gain_at(s, hz);
      EXPECT_GT(at, gain_at(s, hz * 0.85f)) << c.morph << " " << hz;
      EXPECT_GT(at, gain_at(s, hz * 1.15f)) << c.morph << " " << hz;
    }
  }
}

TEST(OrvoFilter, CutoffIsHeldBetween16HzAnd46PercentOfTheRate) {
  const auto x = noise(512);
  for (const auto& [given, held] : {std::pair{30000.0f, 22080.0f}, std::pair{0.0f, 16.0f},
                                    std::pair{-5.0f, 16.0f}, std::pair{NAN, 16.0f}}) {
    OrvoFilter a = prepared(), b = prepared();
    EXPECT_EQ(run(a, settings(OrvoFilterKind::lp12, given, 0.3f), x),
              run(b, settings(OrvoFilterKind::lp12, held, 0.3f), x))
        << given;
  }
}

TEST(OrvoFilter, MixZeroIsTheDryInputForEveryTypeAndMorphOnlyReachesCombAndFormant) {
  const auto x = noise(256);
  for (std::uint64_t kind = 0; kind < kOrvoFilterKinds; ++kind) {
    auto s = settings(static_cast<OrvoFilterKind>(kind), 700.0f, 0.9f);
    s.drive = 1.0f;
    s.mix = 0.0f;
    OrvoFilter dry = prepared();
    EXPECT_EQ(run(dry, s, x), x) << kind;

    s.mix = 1.0f;
    OrvoFilter a = prepared(), b = prepared();
    const auto first = run(a, s, x);
    s.morph = 0.6f;
    const bool reads_morph = kind == 8 || kind == 9;
    EXPECT_EQ(run(b, s, x) != first, reads_morph) << kind;
  }
}

TEST(OrvoFilter, DriveScalesByUpTo8ClipsSoftlyAtThreeAndDividesBySqrt8) {
  struct Case {
    float drive, in, out;
  };
  // A constant through a wide-open low-pass shows the drive stage alone.
  for (const Case c : {Case{0.0f, 0.1f, 0.1f}, Case{1.0f, 0.1f, 0.674969f / std::sqrt(8.0f)},
                       Case{1.0f, 1.0f, 1.0f / std::sqrt(8.0f)},
                       Case{1.0f, -2.0f, -1.0f / std::sqrt(8.0f)}}) {
    auto s = settings(OrvoFilterKind::lp12, 22080.0f);
    s.drive = c.drive;
    OrvoFilter f = prepared();
    const auto y = run(f, s, std::vector<float>(4096, c.in));
    EXPECT_NEAR(y.back(), c.out, 1e-5f) << c.drive << " " << c.in;
  }
}

TEST(OrvoFilter, CombRingsAtItsDelayWithinItsMemory) {
  struct Case {
    float rate, cutoff;
    std::size_t memory, delay;
  };
  for (const Case c : {Case{48000.0f, 480.0f, 2048, 100}, Case{48000.0f, 16.0f, 2048, 2046},
                       Case{44100.0f, 441.0f, 2048, 100}, Case{96000.0f, 16.0f, 4096, 4094}}) {
    OrvoFilter f = prepared(c.rate);
    EXPECT_EQ(f.comb_length(), c.memory);
    const float fb = 0.985f * 0.5f;
    std::vector<float> x(c.delay * 2 + 10, 0.0f);
    x[0] = 1.0f;
    const auto y = run(f, settings(OrvoFilterKind::comb, c.cutoff, 0.5f), x);
    const float scale = 1.0f - 0.5f * fb;
    EXPECT_NEAR(y[0], scale, 1e-6f);
    EXPECT_NEAR(y[c.delay], scale * fb, 1e-6f) << c.cutoff;
    EXPECT_NEAR(y[2 * c.delay], scale * fb * fb, 1e-6f) << c.cutoff;
    for (std::size_t i = 1; i < c.delay; ++i) ASSERT_NEAR(y[i], 0.0f, 1e-12f) << i;
  }
}

TEST(OrvoFilter, CoefficientsGlideFromThePreviousBlockAndAFreshBlockStartsOnTarget) {
  const auto x = noise(3 * kBlock);
  const std::span<const float> first(x.data(), kBlock), second(x.data() + kBlock, kBlock);
  auto block = [](OrvoFilter& f, const OrvoFilterSettings& s, std::span<const float> in) {
    std::vector<float> l(in.begin(), in.end()), r = l;
    f.process(s, l, r);
    return l;
  };
  const auto low = settings(OrvoFilterKind::lp12, 500.0f, 0.4f);
  const auto high = settings(OrvoFilterKind::lp12, 5000.0f, 0.4f);

  // Fresh after reset: the same as a filter already sitting on those values.
  OrvoFilter fresh = prepared(), settled = prepared();
  block(settled, high, std::vector<float>(kBlock, 0.0f));
  EXPECT_EQ(block(fresh, high, first), block(settled, high, first));

  // A gliding block equals one-sample blocks whose cutoffs step g linearly to the target.
  OrvoFilter glide = prepared();
  block(glide, low, first);
  OrvoFilter steps = glide;
  const auto glided = block(glide, high, second);
  const double g0 = std::tan(std::numbers::pi * 500.0 / kRate);
  const double g1 = std::tan(std::numbers::pi * 5000.0 / kRate);
  for (std::size_t i = 0; i < kBlock; ++i) {
    const double g = g0 + (g1 - g0) * static_cast<double>(i + 1) / kBlock;
    auto s = high;
    s.cutoff = static_cast<float>(std::atan(g) * kRate / std::numbers::pi);
    EXPECT_NEAR(block(steps, s, second.subspan(i, 1))[0], glided[i], 2e-5f) << i;
  }

  // An empty block touches nothing, not even the glide's starting point.
  OrvoFilter a = glide, b = glide;
  std::vector<float> none;
  a.process(low, none, none);
  const auto third = std::span<const float>(x.data() + 2 * kBlock, kBlock);
  EXPECT_EQ(block(a, high, third), block(b, high, third));
}

TEST(OrvoFilter, ALongerRightChannelStopsWhereTheLeftEnds) {
  OrvoFilter f = prepared();
  std::vector<float> l = noise(kBlock), r = noise(2 * kBlock);
  const auto untouched = r;
  f.process(settings(OrvoFilterKind::comb, 300.0f, 0.7f), l, r);
  EXPECT_TRUE(std::equal(l.begin(), l.end(), r.begin()));
  EXPECT_TRUE(std::equal(r.begin() + kBlock, r.end(), untouched.begin() + kBlock));
}

TEST(OrvoFilter, TypesPastTheListActAsFormant) {
  OrvoFilter a = prepared(), b = prepared();
  auto formant = settings(OrvoFilterKind::formant, 1200.0f, 0.6f);
  formant.morph = 0.3f;
  auto beyond = formant;
  beyond.kind = 12;
  EXPECT_EQ(run(a, beyond, noise(512)), run(b, formant, noise(512)));
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// A batch of filters run side by side gives every filter the output and the memories it gets
// on its own: ten filters (more than one batch) of every type, some driven, some mixed, with a
// short block, over three blocks whose cutoffs move so the glides run.
TEST(OrvoFilter, AGroupFiltersEachMemberAsItsOwnProcessDoes) {
  constexpr std::size_t kFilters = 14;
  std::vector<OrvoFilter> alone(kFilters, prepared()), grouped(kFilters, prepared());
  std::vector<OrvoFilter*> members;
  for (OrvoFilter& f : grouped) members.push_back(&f);
  std::uint32_t seed = 7;
  const auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  };
  for (const std::size_t n : {kBlock, std::size_t{37}, kBlock}) {
    std::vector<OrvoFilterSettings> s(kFilters);
    std::vector<std::vector<float>> expect(2 * kFilters), got(2 * kFilters);
    std::vector<float*> left, right;
    for (std::size_t i = 0; i < kFilters; ++i) {
      // Two runs of one type, so neighbours share a batch; then every other type in turn and
      // two numbers past the list.
      const auto kind = static_cast<OrvoFilterKind>(i < 4 ? i / 2 : i - 2);
      s[i] = settings(kind, 300.0f + 400.0f * static_cast<float>(i) + 50.0f * static_cast<float>(n),
                      0.1f * static_cast<float>(i % 5));
      s[i].drive = i % 3 == 0 ? 0.6f : 0.0f;
      s[i].mix = i % 4 == 1 ? 0.7f : 1.0f;
      s[i].morph = 0.3f;
      for (std::size_t c = 0; c < 2; ++c) {
        expect[2 * i + c].resize(n);
        for (float& v : expect[2 * i + c]) v = 2.0f * noise();
        got[2 * i + c] = expect[2 * i + c];
      }
      alone[i].process(s[i], expect[2 * i], expect[2 * i + 1]);
      left.push_back(got[2 * i].data());
      right.push_back(got[2 * i + 1].data());
    }
    OrvoFilter::process_group(members, s, left, right, n);
    for (std::size_t i = 0; i < 2 * kFilters; ++i)
      for (std::size_t k = 0; k < n; ++k)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i][k]), std::bit_cast<std::uint32_t>(expect[i][k]))
            << "filter " << i / 2 << " channel " << i % 2 << " sample " << k << " block of " << n;
  }
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// A block whose settings repeat the last block's bit for bit runs on the plan kept from it; one
// whose settings differ in their bits but clamp to the same values is set up afresh. The two
// must agree exactly, and a group must agree with each filter alone, for every type, driven or
// not, over blocks of changing length where one thing at a time moves, with held blocks between.
TEST(OrvoFilter, RepeatedSettingsGiveWhatFreshlyWorkedSettingsGive) {
  constexpr std::size_t kTypes = kOrvoFilterKinds;
  struct Block {
    std::size_t n;
    float cutoff, res, more_drive, mix;
  };
  const Block blocks[] = {
      {kBlock, 300.0f, 1.0f, 0.0f, 1.0f},  // the start
      {37, 900.0f, 1.0f, 0.0f, 1.0f},      // g glides
      {kBlock, 900.0f, 1.0f, 0.0f, 1.0f},  // held
      {1, 900.0f, 1.0f, 0.0f, 1.0f},       // held
      {16, 900.0f, 0.5f, 0.0f, 1.0f},      // k glides alone
      {kBlock, 900.0f, 0.5f, 0.0f, 1.0f},  // held
      {20, 900.0f, 0.5f, 0.2f, 1.0f},      // the drive ramps alone
      {kBlock, 900.0f, 0.5f, 0.2f, 0.6f},  // the mix ramps alone
      {33, 900.0f, 0.5f, 0.2f, 0.6f},      // held
  };
  for (const float drive : {0.0f, 0.4f}) {
    std::vector<OrvoFilter> held(2 * kTypes, prepared()), fresh(2 * kTypes, prepared());
    std::vector<OrvoFilter*> held_group, fresh_group;
    for (std::size_t i = kTypes; i < 2 * kTypes; ++i) {
      held_group.push_back(&held[i]);
      fresh_group.push_back(&fresh[i]);
    }
    std::uint32_t seed = 11;
    for (std::size_t b = 0; b < std::size(blocks); ++b) {
      const Block& block = blocks[b];
      const std::size_t n = block.n;
      std::vector<OrvoFilterSettings> same(kTypes), other(kTypes);
      for (std::size_t k = 0; k < kTypes; ++k) {
        same[k] = settings(static_cast<OrvoFilterKind>(k), block.cutoff, block.res);
        same[k].drive = drive + block.more_drive;
        same[k].mix = block.mix;
        same[k].morph = 1.0f;
        // A morph past 1 acts as 1; every other block of the fresh filters takes it.
        other[k] = same[k];
        if (b % 2 == 1) other[k].morph = 3.0f;
      }
      std::vector<std::vector<float>> x(4 * kTypes, std::vector<float>(n));
      for (float& v : x[0]) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) * 0x1p-23f - 1.0f;
      }
      for (auto& v : x) v = x[0];
      std::vector<std::vector<float>> y = x;
      std::vector<float*> hl, hr, fl, fr;
      for (std::size_t k = 0; k < kTypes; ++k) {
        held[k].process(same[k], x[2 * k], x[2 * k + 1]);
        fresh[k].process(other[k], y[2 * k], y[2 * k + 1]);
        hl.push_back(x[2 * (kTypes + k)].data());
        hr.push_back(x[2 * (kTypes + k) + 1].data());
        fl.push_back(y[2 * (kTypes + k)].data());
        fr.push_back(y[2 * (kTypes + k) + 1].data());
      }
      OrvoFilter::process_group(held_group, same, hl, hr, n);
      OrvoFilter::process_group(fresh_group, other, fl, fr, n);
      const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
      for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t j = 0; j < n; ++j) {
          ASSERT_EQ(bits(x[i][j]), bits(y[i][j])) << "type " << i / 2 % kTypes << (i >= 2 * kTypes ? " in a group" : " alone")
                                                  << ", drive " << drive << ", block " << b << ", sample " << j;
          ASSERT_EQ(bits(x[i][j]), bits(x[i % (2 * kTypes)][j]))
              << "type " << i / 2 % kTypes << " in a group against alone, drive " << drive << ", block " << b
              << ", sample " << j;
        }
    }
  }
}

}  // namespace
}  // namespace hm
