/*
 * Checks how TempoMap::build turns loose tempo points and meter changes into ordered segments, and
 * how beats, seconds, tempo and metronome ticks are read back from them. Bad input is expected to
 * be dropped or clamped while building, so the queries run on clean segments. At a constant 120
 * bpm a beat lasts 0.5 seconds, which is the base for many of the expected numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/tempo/tempo_map.h"

namespace hm {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Takes the opening meter last, whereas build takes it second; a test that leaves it out gets 4/4.
TempoMap map_of(double bpm, std::vector<TempoPoint> points = {}, std::vector<MeterPoint> meters = {},
                std::pair<std::uint32_t, std::uint32_t> meter = {4, 4}) {
  return TempoMap::build(bpm, meter, points, meters);
}

TEST(TempoMap, DefaultMapIsOneConstantSegment) {
  auto m = map_of(120);
  ASSERT_EQ(m.segments().size(), 1u);
  const auto& s = m.segments()[0];
  EXPECT_EQ(s.start_beat, 0);
  EXPECT_EQ(s.start_seconds, 0);
  EXPECT_EQ(s.bpm, 120);
  EXPECT_EQ(s.end_bpm, 120);
  // The last segment has no successor to end it, so its length is infinite.
  EXPECT_EQ(s.length_beats, kInf);
  ASSERT_EQ(m.meters().size(), 1u);
  EXPECT_EQ(m.meters()[0].numerator, 4u);
  EXPECT_EQ(m.meters()[0].denominator, 4u);
  EXPECT_DOUBLE_EQ(m.beats_to_seconds(1), 0.5);
  EXPECT_DOUBLE_EQ(m.seconds_to_beats(1), 2);
  for (double t : {-5.0, 0.0, 3.0, 1e6}) EXPECT_EQ(m.bpm_at_seconds(t), 120);
  // Before the start the first tempo extrapolates.
  EXPECT_DOUBLE_EQ(m.beats_to_seconds(-2), -1);
}

TEST(TempoMap, TemposAreSanitised) {
  // Values that are not finite fall back to 120, while finite ones are clamped to the range 20 to
  // 999.
  struct Case { double in, out; } cases[] = {
      {kNan, 120}, {kInf, 120}, {-kInf, 120}, {5, 20}, {2000, 999}, {90, 90}};
  for (auto c : cases) {
    EXPECT_EQ(map_of(c.in).segments()[0].bpm, c.out) << c.in;
    // A point at beat 0 replaces the base tempo of 100 even when its own value is unusable: NaN
    // gives 120 here, not 100.
    EXPECT_EQ(map_of(100, {{0, c.in, false}}).segments()[0].bpm, c.out) << c.in;
  }
}

TEST(TempoMap, PointsAreFilteredSortedAndDeduplicated) {
  auto ignored = map_of(100, {{-1, 60, false}, {kNan, 60, false}, {kInf, 60, false}});
  ASSERT_EQ(ignored.segments().size(), 1u);
  EXPECT_EQ(ignored.segments()[0].bpm, 100);

  // Within 1e-9 of the start a point counts as being at beat 0 and replaces the base tempo. At
  // 2e-9 it is a segment of its own, with the base tempo in front of it.
  auto near_zero = map_of(100, {{5e-10, 60, false}});
  ASSERT_EQ(near_zero.segments().size(), 1u);
  EXPECT_EQ(near_zero.segments()[0].bpm, 60);

  auto after_zero = map_of(100, {{2e-9, 60, false}});
  ASSERT_EQ(after_zero.segments().size(), 2u);
  EXPECT_EQ(after_zero.segments()[0].bpm, 100);

  // Unsorted input; of two points within 1e-9 the first after a stable sort wins.
  auto dup = map_of(100, {{4 + 5e-10, 200, false}, {4, 90, true}, {0, 60, false}, {8, 120, false}});
  ASSERT_EQ(dup.segments().size(), 3u);
  EXPECT_EQ(dup.segments()[1].bpm, 90);
  EXPECT_EQ(dup.segments()[1].end_bpm, 120);  // its ramp flag won too
  // Four beats at 60 bpm take 4 seconds.
  EXPECT_DOUBLE_EQ(dup.segments()[1].start_seconds, 4.0);
}

TEST(TempoMap, RampConvertsBothWays) {
  auto m = map_of(120, {{0, 60, true}, {4, 120, false}});
  ASSERT_EQ(m.segments().size(), 2u);
  // Tempo rises linearly over beats, so at beat b it is 60 + 15b and the elapsed time is the
  // integral of 60 / bpm, or 4 * ln(1 + b / 4). At b = 4 that is 4 * ln 2. Solved the other way, 2
  // seconds give b = 4 * (e^0.5 - 1) = 2.5949 and a tempo of 60 * e^0.5 = 98.92.
  const double ramp_seconds = 4 * std::log(2.0);
  EXPECT_NEAR(m.segments()[1].start_seconds, 2.772588722, 1e-9);
  EXPECT_NEAR(m.beats_to_seconds(4), ramp_seconds, 1e-12);
  EXPECT_NEAR(m.seconds_to_beats(2), 2.594885083, 1e-9);
  EXPECT_NEAR(m.bpm_at_seconds(2), 98.923276242, 1e-9);
  EXPECT_EQ(m.bpm_at_seconds(ramp_seconds + 0.1), 120);
  // After the ramp: constant 120 bpm from beat 4.
  EXPECT_NEAR(m.beats_to_seconds(6), ramp_seconds + 1.0, 1e-12);
  for (double b : {0.25, 1.0, 2.5, 3.999, 4.0, 7.5})
    EXPECT_NEAR(m.seconds_to_beats(m.beats_to_seconds(b)), b, 1e-9) << b;
}

TEST(TempoMap, RampOnLastPointChangesNothing) {
  auto a = map_of(120, {{0, 90, true}});
  // With no later point to ramp towards, the end tempo equals the start tempo, and 3 beats at 90
  // bpm take 2 seconds.
  EXPECT_EQ(a.segments()[0].end_bpm, 90);
  EXPECT_DOUBLE_EQ(a.beats_to_seconds(3), 2.0);
}

TEST(TempoMap, MeterSegments) {
  // The third number is a bar counted from 0, and beats are quarter notes. Two 4/4 bars put bar 2
  // at beat 8, and two 3/4 bars put bar 4 at beat 14. The 7/8 entry at bar 0 does not displace the
  // opening meter; with it, bar 2 would fall on beat 7.
  auto m = map_of(120, {}, {{3, 4, 2}, {6, 8, 4}, {7, 8, 0}, {6, 8, 6}, {100, 4, 9}});
  ASSERT_EQ(m.meters().size(), 4u);
  EXPECT_EQ(m.meters()[0].start_beat, 0);
  EXPECT_EQ(m.meters()[1].start_beat, 8);
  EXPECT_EQ(m.meters()[2].start_beat, 14);
  EXPECT_EQ(m.meters()[3].numerator, 64u);  // 100 clamped; the repeated 6/8 at bar 6 added nothing
  EXPECT_EQ(m.meters()[3].bar, 9);
  auto zero = map_of(120, {}, {}, {0, 0});
  EXPECT_EQ(zero.meters()[0].numerator, 1u);
  EXPECT_EQ(zero.meters()[0].denominator, 1u);
}

TEST(TempoMap, NextTickOnTheGrid) {
  auto m = map_of(120);
  // At 120 bpm in 4/4, beats fall every 0.5 seconds and bars every 2. A tick exactly at the given
  // time is returned, a division of 2 adds ticks at 0.25 and 0.75, and 0 adds none.
  struct Case { double t; std::uint32_t sub; TickKind kind; double at; } cases[] = {
      {0.0, 2, TickKind::Bar, 0.0},
      {0.3, 2, TickKind::Beat, 0.5},
      {0.2, 2, TickKind::Subdivision, 0.25},
      {0.3, 0, TickKind::Beat, 0.5},
      {1.9, 1, TickKind::Bar, 2.0},
  };
  for (auto c : cases) {
    auto [kind, at] = m.next_tick(c.t, c.sub);
    EXPECT_EQ(kind, c.kind) << c.t;
    EXPECT_DOUBLE_EQ(at, c.at) << c.t;
  }
}

TEST(TempoMap, NextTickAcrossMeterChange) {
  auto m = map_of(120, {}, {{3, 4, 2}});
  auto [kind, at] = m.next_tick(m.beats_to_seconds(7.9), 1);
  EXPECT_EQ(kind, TickKind::Bar);
  EXPECT_DOUBLE_EQ(at, m.beats_to_seconds(8));
  // In 3/4 the bars fall on beats 8, 11, 14; the others are beats.
  for (int beat = 8; beat <= 15; ++beat) {
    // Asks from just before each beat, so the beat itself must be the next tick.
    auto [k, t] = m.next_tick(m.beats_to_seconds(beat) - 1e-4, 1);
    EXPECT_DOUBLE_EQ(t, m.beats_to_seconds(beat)) << beat;
    EXPECT_EQ(k, (beat - 8) % 3 == 0 ? TickKind::Bar : TickKind::Beat) << beat;
  }
}

}  // namespace
}  // namespace hm
