#include "engine/dsp/snib/cutter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace hm {
namespace {

constexpr float kRate = 48000.0f;

// A tone whose upward zero crossings fall exactly on multiples of 240 samples (200 Hz).
std::vector<float> tone(std::size_t frames, float amplitude = 0.5f) {
  std::vector<float> x(frames);
  for (std::size_t i = 0; i < frames; ++i)
    x[i] = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * (static_cast<float>(i) + 0.5f) / 240.0f);
  return x;
}

CutOptions grid(double beats, double bpm) { return {CutHow::grid, beats, bpm}; }

TEST(SnibCutter, GridStepsFollowBeatsAndTempoWithTheirFloors) {
  EXPECT_EQ(grid_step_samples(kRate, 0.5, 120), 12000u);
  EXPECT_EQ(grid_step_samples(kRate, 0.01, 300), 3000u);  // 0.0625 beat is 12.5 ms: five cells make 62.5 ms
  EXPECT_EQ(grid_step_samples(kRate, 0.5, 10), 72000u);   // a tempo of 10 counts as 20
  EXPECT_EQ(grid_step_samples(kRate, NAN, NAN), 9000u);  // the smallest cell at the slowest tempo
}

// A grid finer than the shortest slice cuts at every few of its lines: the fewest cells longer than
// 60 ms, every cut on the grid.
TEST(SnibCutter, FineGridsCutOnTheirLinesInCellsLongerThanTheShortestSlice) {
  struct Case {
    double beats, bpm;
    std::size_t cell, step;  // samples at 48 kHz
  } cases[] = {
      {0.1, 120, 2400, 4800},      // 50 ms cells, two to a slice
      {0.0625, 120, 1500, 3000},   // 31.25 ms
      {0.01, 120, 1500, 3000},     // counts as 0.0625
      {0.25, 1000, 720, 3600},     // 15 ms
      {0.0625, 1000, 180, 3060},   // 3.75 ms, seventeen to a slice
      {1, 1000, 2880, 5760},       // exactly 60 ms is not longer
      {0.13, 120, 3120, 3120},     // longer than 60 ms: the grid as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.beats) + " beat at " + std::to_string(c.bpm));
    EXPECT_EQ(grid_step_samples(kRate, c.beats, c.bpm), c.step);
    const auto cuts = cut_recording(tone(48000), kRate, grid(c.beats, c.bpm), 48);
    ASSERT_EQ(cuts.size(), std::min<std::size_t>(48000 / c.step, 48));
    for (const Slice& s : cuts) {
      EXPECT_GT(s.e - s.s, 0.06);
      const double cells = std::round(s.e * kRate) / static_cast<double>(c.cell);
      EXPECT_DOUBLE_EQ(cells, std::round(cells)) << "a slice ends off the grid at " << s.e;
    }
  }
}

TEST(SnibCutter, HalfBeatGridAt120CutsQuarterSecondsAndKeepsTheShortLastCell) {
  const auto four = cut_recording(tone(48000), kRate, grid(0.5, 120), 48);
  ASSERT_EQ(four.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(four[i].s, 0.25 * static_cast<double>(i));
    EXPECT_DOUBLE_EQ(four[i].e, 0.25 * static_cast<double>(i + 1));
    EXPECT_EQ(four[i].gain_db, 0.0f);
    EXPECT_TRUE(four[i].name.empty());
  }
  const auto five = cut_recording(tone(52800), kRate, grid(0.5, 120), 48);
  ASSERT_EQ(five.size(), 5u);
  EXPECT_DOUBLE_EQ(five[4].s, 1.0);
  EXPECT_DOUBLE_EQ(five[4].e, 1.1);
  // A last cell of 60 ms is not longer than the shortest slice kept.
  EXPECT_EQ(cut_recording(tone(48000 + 2880), kRate, grid(0.5, 120), 48).size(), 4u);
}

TEST(SnibCutter, LimitKeepsTheLoudestCellsInTimeOrderEarlierOnTies) {
  std::vector<float> x = tone(48000);
  const float gains[4] = {0.2f, 0.8f, 0.4f, 0.8f};
  for (std::size_t i = 0; i < x.size(); ++i) x[i] *= gains[i / 12000];
  const auto two = cut_recording(x, kRate, grid(0.5, 120), 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_DOUBLE_EQ(two[0].s, 0.25);
  EXPECT_DOUBLE_EQ(two[1].s, 0.75);
  const auto three = cut_recording(x, kRate, grid(0.5, 120), 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_DOUBLE_EQ(three[0].s, 0.25);
  EXPECT_DOUBLE_EQ(three[1].s, 0.5);
  EXPECT_DOUBLE_EQ(three[2].s, 0.75);
  for (std::size_t limit : {std::size_t{0}, std::size_t{1}}) {
    const auto one = cut_recording(x, kRate, grid(0.5, 120), limit);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].s, 0.25);  // the earlier of the two loudest
  }
  // 64 cells of 62.5 ms: a limit of 60 keeps 48.
  const auto many = cut_recording(tone(192000), kRate, grid(0.0625, 60), 60);
  ASSERT_EQ(many.size(), 48u);
  for (std::size_t i = 1; i < many.size(); ++i) EXPECT_LT(many[i - 1].s, many[i].s);
}

TEST(SnibCutter, QuietAndSilentCellsAndNotANumberAreDropped) {
  std::vector<float> x = tone(48000);
  for (std::size_t i = 12000; i < 24000; ++i) x[i] *= 0.005f;  // 46 dB down
  for (std::size_t i = 24000; i < 36000; ++i) x[i] = 0.0f;
  x[40000] = NAN;
  const auto cuts = cut_recording(x, kRate, grid(0.5, 120), 48);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_DOUBLE_EQ(cuts[0].s, 0.0);
  EXPECT_TRUE(cut_recording(std::vector<float>(48000, 0.0f), kRate, {}, 16).empty());
  EXPECT_TRUE(cut_recording({}, kRate, {}, 16).empty());
}

TEST(SnibCutter, SnapTakesTheNearestUpwardCrossingTheEarlierOnATie) {
  std::vector<float> x(1000, -0.1f);
  x[460] = 0.1f;  // 40 before 500
  x[540] = 0.2f;  // 40 after
  EXPECT_EQ(snap_to_zero_crossing(x, 500, 96), 460u);
  x[530] = 0.2f;
  EXPECT_EQ(snap_to_zero_crossing(x, 500, 96), 530u);
  EXPECT_EQ(snap_to_zero_crossing(x, 200, 96), 200u);  // none within the window
  x[0] = 0.5f;                                        // index 0 is never a crossing
  EXPECT_EQ(snap_to_zero_crossing(x, 0, 96), 0u);
  x[599] = NAN;
  x[600] = 0.3f;  // a previous sample that is not a number is not "0 or below"
  EXPECT_EQ(snap_to_zero_crossing(x, 610, 20), 610u);
  EXPECT_EQ(snap_to_zero_crossing(x, 995, 96), 995u);  // the window stops at the end
}

TEST(SnibCutter, SlicePitchIsTheUpperMedianOfVoicedFramesWhenEnoughAreVoiced) {
  auto hz = [](float midi) { return 440.0f * std::exp2((midi - 69.0f) / 12.0f); };
  PitchTrack t;
  t.pitches = {hz(63), hz(60), hz(62), hz(61)};
  ASSERT_TRUE(slice_pitch(t, 0, 4 * 256).has_value());
  EXPECT_NEAR(*slice_pitch(t, 0, 4 * 256), 62.0f, 1e-3f);
  EXPECT_FALSE(slice_pitch(t, 0, 2 * 256 + 255).has_value());  // two frames voiced
  EXPECT_FALSE(slice_pitch(t, 3 * 256, 3 * 256).has_value());
  t.pitches.resize(14, 0.0f);  // 4 of 14 voiced: under 30 %
  EXPECT_FALSE(slice_pitch(t, 0, 14 * 256).has_value());
  t.pitches.resize(13);  // 4 of 13: just over
  EXPECT_TRUE(slice_pitch(t, 0, 100 * 256).has_value());
}

// Sung-like tones: harmonics of a steady pitch, each `seconds` long with a gap of silence.
std::vector<float> sung(std::initializer_list<float> midis, float seconds = 0.3f, float gap = 0.15f) {
  std::vector<float> x;
  for (float m : midis) {
    const float f = 440.0f * std::exp2((m - 69.0f) / 12.0f);
    const auto n = static_cast<std::size_t>(seconds * kRate);
    for (std::size_t i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / kRate;
      float v = 0.0f;
      for (int h = 1; h <= 4; ++h) v += std::sin(2.0f * std::numbers::pi_v<float> * f * h * t) / static_cast<float>(h);
      x.push_back(0.4f * v * std::fmin(1.0f, static_cast<float>(n - i) / 480.0f));
    }
    x.insert(x.end(), static_cast<std::size_t>(gap * kRate), 0.0f);
  }
  return x;
}

TEST(SnibCutter, NotesModeCutsOneSlicePerSungNoteWithItsPitch) {
  const auto cuts = cut_recording(sung({57, 60, 64, 67}), kRate, {}, 16);
  ASSERT_EQ(cuts.size(), 4u);
  const float want[4] = {57, 60, 64, 67};
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(cuts[i].pitch.has_value()) << i;
    EXPECT_NEAR(*cuts[i].pitch, want[i], 0.5f) << i;
    EXPECT_NEAR(cuts[i].s, 0.45 * static_cast<double>(i), 0.13) << i;
    EXPECT_GT(cuts[i].e, cuts[i].s);
    if (i > 0) {
      EXPECT_GE(cuts[i].s + 0.0021, cuts[i - 1].e);
    }
  }
}

// A faint line over a constant offset is cut into the same notes with the same pitches as the
// line alone.
TEST(SnibCutter, NotesOfAFaintLineKeepTheirPitchesOverAnOffset) {
  std::vector<float> line = sung({57, 60, 64, 67});
  float peak = 0.0f;
  for (float v : line) peak = std::fmax(peak, std::fabs(v));
  for (float& v : line) v *= std::pow(10.0f, -50.0f / 20.0f) / peak;
  std::vector<float> lifted = line;
  for (float& v : lifted) v += 0.6f;

  const auto plain = cut_recording(line, kRate, {}, 16);
  const auto over = cut_recording(lifted, kRate, {}, 16);
  ASSERT_EQ(plain.size(), 4u);
  ASSERT_EQ(over.size(), plain.size());
  const float want[4] = {57, 60, 64, 67};
  for (std::size_t i = 0; i < plain.size(); ++i) {
    ASSERT_TRUE(plain[i].pitch.has_value() && over[i].pitch.has_value()) << i;
    EXPECT_NEAR(*plain[i].pitch, want[i], 0.05f) << i;
    EXPECT_NEAR(*over[i].pitch, *plain[i].pitch, 0.001f) << i;
  }
}

TEST(SnibCutter, UnderThreeNotesCutsByTransients) {
  const std::vector<float> x = sung({60, 64});
  const auto notes = cut_recording(x, kRate, {}, 16);
  EXPECT_FALSE(notes.empty());
  EXPECT_EQ(notes, cut_recording(x, kRate, {CutHow::transients, 0.5, 120}, 16));
}

TEST(SnibCutter, ASoftStartLeadsOnlyWhenItComesBeforeTheFirstTransient) {
  // Silence, then a slow swell: the first loud sample lies after where the swell starts.
  std::vector<float> x(9600, 0.0f);
  const std::vector<float> t = tone(48000);
  for (std::size_t i = 0; i < t.size(); ++i) x.push_back(t[i] * std::fmin(1.0f, static_cast<float>(i) / 24000.0f));
  const auto cuts = cut_recording(x, kRate, {CutHow::transients, 0.5, 120}, 16);
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    EXPECT_GT(cuts[i].e, cuts[i].s);
    EXPECT_GE(cuts[i].s, 0.19);
    if (i > 0) {
      EXPECT_GT(cuts[i].s, cuts[i - 1].s);
    }
  }
}

}  // namespace
}  // namespace hm
