// The delay's repeat pattern as the panel draws it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/echo/echo_list.h"

namespace hm {
namespace {

// Checks the repeat pattern as plain data, with no audio run: each test hands a parameter map, a
// tempo and a span in seconds to `delay_echo_list` and looks at the taps that come back. A tap
// carries a time in seconds, a level in dB, a repeat number from 0 and a flag for each side.
// `Want` holds the expected values and `expect_list` compares them in order.
struct Want {
  double time;
  float level;
  std::uint32_t repeat;
  bool left, right;
};

// A wrong count ends only this helper, before an index can run past `got`; the calling test
// carries on.
void expect_list(const std::vector<EchoTap>& got, const std::vector<Want>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].time, want[i].time, 1e-9);
    EXPECT_NEAR(got[i].level, want[i].level, 0.01f);
    EXPECT_EQ(got[i].repeat, want[i].repeat);
    EXPECT_EQ(got[i].left, want[i].left ? 1 : 0);
    EXPECT_EQ(got[i].right, want[i].right ? 1 : 0);
  }
}

// Repeat n falls at (n + 1) x 0.35 s with a level of n x 20 log10(0.35), about n x -9.12 dB. A
// sixth at 2.10 s would pass the 2 s span.
TEST(DelayEchoList, DefaultsGiveEvenRepeatsOnBothSides) {
  expect_list(delay_echo_list({}, 120, 2.0), {{0.35, 0, 0, 1, 1},
                                              {0.70, -9.12f, 1, 1, 1},
                                              {1.05, -18.24f, 2, 1, 1},
                                              {1.40, -27.36f, 3, 1, 1},
                                              {1.75, -36.47f, 4, 1, 1}});
  // The defaults written out give the same list.
  EXPECT_EQ(delay_echo_list({{"feedback", 0.35}, {"time_ms", 350.0}}, 120, 2.0).size(), 5u);
  EXPECT_NEAR(delay_echo_list({{"feedback", 0.35}}, 120, 2.0)[1].level, -9.118639f, 1e-5f);
  EXPECT_TRUE(delay_echo_list({}, 120, 0.3).empty());
}

// `feel` is a percentage that moves the first of a pair while the second stays on the even grid:
// 0.35 x 1.33 = 0.4655, then 0.70, then 0.70 + 0.4655 = 1.1655.
TEST(DelayEchoList, FeelSwingsTheFirstOfEachPair) {
  const auto list = delay_echo_list({{"feel", 33.0}, {"time_ms", 350.0}}, 120, 1.2);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_NEAR(list[0].time, 0.4655, 1e-9);
  EXPECT_NEAR(list[1].time, 0.70, 1e-9);
  EXPECT_NEAR(list[2].time, 1.1655, 1e-9);
  const auto pushed = delay_echo_list({{"feel", -50.0}, {"time_ms", 100.0}}, 120, 0.42);
  ASSERT_EQ(pushed.size(), 4u);
  EXPECT_NEAR(pushed[0].time, 0.05, 1e-9);
  EXPECT_NEAR(pushed[1].time, 0.20, 1e-9);
  EXPECT_NEAR(pushed[2].time, 0.25, 1e-9);
}

TEST(DelayEchoList, SyncOverridesTheFreeTime) {
  struct Case {
    ParamMap params;
    double tempo, first;
  };
  // A positive `sync` counts beats, so 0.75 at 90 BPM gives 0.75 x 60 / 90 = 0.5 s. At 0 or
  // absent, `time_ms` decides and the tempo has no effect.
  const Case cases[] = {
      {{{"sync", 1.0}, {"time_ms", 100.0}}, 120, 0.5},
      {{{"sync", 0.0}, {"time_ms", 100.0}}, 120, 0.1},
      {{{"sync", 0.75}}, 90, 0.5},
      {{{"sync", 0.25}}, 0.5, 15.0},  // tempos below 1 BPM count as 1
      {{{"time_ms", 100.0}}, 0, 0.1},
  };
  for (const Case& c : cases) {
    const auto list = delay_echo_list(c.params, c.tempo, 100.0);
    ASSERT_FALSE(list.empty());
    EXPECT_NEAR(list[0].time, c.first, 1e-12) << c.tempo;
  }
}

TEST(DelayEchoList, NoFeedbackLeavesTheFirstRepeatOrHeadGroup) {
  expect_list(delay_echo_list({{"feedback", 0.0}}, 120, 10.0), {{0.35, 0, 0, 1, 1}});
  // Three heads share the power of one: 10 log10(1/3) = -4.77 dB each.
  const float third = -4.7712f;
  expect_list(delay_echo_list({{"feedback", 0.0}, {"style", 3.0}, {"time_ms", 100.0}}, 120, 10.0),
              {{0.1, third, 0, 1, 1}, {0.2, third, 0, 1, 1}, {0.3, third, 0, 1, 1}});
}

TEST(DelayEchoList, SpaceEchoHeadGroups) {
  const ParamMap all{{"style", 3.0}, {"heads", 6.0}, {"feedback", 0.5}, {"time_ms", 100.0}, {"ping_pong", 1.0}};
  const auto list = delay_echo_list(all, 120, 0.65);
  expect_list(list, {{0.1, -4.77f, 0, 1, 1},
                     {0.2, -4.77f, 0, 1, 1},
                     {0.3, -4.77f, 0, 1, 1},
                     {0.4, -10.79f, 1, 1, 1},
                     {0.5, -10.79f, 1, 1, 1},
                     {0.6, -10.79f, 1, 1, 1}});
  expect_list(delay_echo_list({{"style", 3.0}, {"heads", 4.0}, {"feedback", 0.5}, {"time_ms", 100.0}}, 120, 0.65),
              {{0.2, -3.01f, 0, 1, 1}, {0.3, -3.01f, 0, 1, 1}, {0.5, -9.03f, 1, 1, 1}, {0.6, -9.03f, 1, 1, 1}});
  // 1.4 rounds to 1, the middle head alone: full level, and a group every 0.2 s.
  expect_list(delay_echo_list({{"style", 3.0}, {"heads", 1.4}, {"feedback", 0.5}, {"time_ms", 100.0}}, 120, 0.65),
              {{0.2, 0, 0, 1, 1}, {0.4, -6.02f, 1, 1, 1}, {0.6, -12.04f, 2, 1, 1}});
  // Heads missing: all three; the group stops at the span even inside a group.
  expect_list(delay_echo_list({{"style", 3.0}, {"time_ms", 100.0}}, 120, 0.25),
              {{0.1, -4.77f, 0, 1, 1}, {0.2, -4.77f, 0, 1, 1}});
}

TEST(DelayEchoList, PingPongAlternatesStartingLeft) {
  const auto sides = [](const ParamMap& p) {
    std::string out;
    for (const EchoTap& e : delay_echo_list(p, 120, 1.5)) out += e.left && e.right ? 'B' : (e.left ? 'L' : 'R');
    return out;
  };
  EXPECT_EQ(sides({{"ping_pong", 1.0}}), "LRLR");
  EXPECT_EQ(sides({{"style", 4.0}, {"ping_pong", 0.0}}), "LRLR");
  EXPECT_EQ(sides({{"style", 4.4}}), "LRLR");
  EXPECT_EQ(sides({{"style", 1.0}, {"ping_pong", 0.6}}), "LRLR");
  EXPECT_EQ(sides({{"style", 2.0}, {"ping_pong", 0.5}}), "BBBB");
  // The third head lands exactly on the 1.5 s span and is still listed.
  EXPECT_EQ(sides({{"style", 3.0}, {"ping_pong", 1.0}, {"time_ms", 500.0}}), "BBB");
}

TEST(DelayEchoList, RepeatsStopAtMinus70Db) {
  const auto list = delay_echo_list({{"feedback", 0.95}, {"time_ms", 1.0}}, 120, 1000.0);
  // 20 log10(0.95) is -0.4455 dB, so repeat 157 sits at -69.95 dB and repeat 158 would fall below
  // -70.
  ASSERT_EQ(list.size(), 158u);
  EXPECT_NEAR(list.back().level, 157 * -0.4455f, 0.01f);
  for (std::size_t v = 0; v < list.size(); ++v) ASSERT_EQ(list[v].repeat, v);
  // Beyond the catalogue's range the repeats never fade: the list still ends.
  EXPECT_EQ(delay_echo_list({{"feedback", 1.5}, {"time_ms", 1.0}}, 120, 1000.0).size(), 256u);
  EXPECT_LE(delay_echo_list({{"feedback", 1.5}, {"time_ms", 0.0}, {"style", 3.0}}, 120, 1.0).size(), 3u * 256u);
}

}  // namespace
}  // namespace hm
