/*
 * Tests the search for a matching period and the chain of pitch marks built on it, using a ring
 * that holds a pure sine of known period. The tests move the ring's notion of the present back and
 * forth to decide how much signal counts as written. Searches share a scratch buffer that the
 * caller owns, and its size limits the longest period that can be searched.
 */
#include "engine/dsp/tune/pitch_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace hm {
namespace {

// A power of two, so that masking with kLength - 1 wraps a running sample position into the ring.
constexpr std::uint64_t kLength = 65536;

// A mono history ring filled with a sine of the given period up to `now`.
struct History {
  std::vector<float> ring = std::vector<float>(kLength, 0.0f);
  std::uint64_t now = 4 * kLength;

  explicit History(double period) {
    // Fills each slot exactly once, ending with the sample at now. Lowering now later hides the
    // newest samples from view(), and raising it reveals them again, without rewriting the ring.
    for (std::uint64_t j = now - kLength + 1; j <= now; ++j)
      ring[j & (kLength - 1)] = static_cast<float>(std::sin(2.0 * std::numbers::pi * j / period));
  }
  RingView view() const { return {ring.data(), kLength - 1, now}; }
};

TEST(MatchPeriod, FindsThePeriodEitherWayAndWaitsForUnwrittenSamples) {
  History h(100.0);
  std::vector<float> scratch(4096);
  const auto back = static_cast<std::int64_t>(h.now) - 300;
  for (int dir : {-1, +1}) {
    // The guess of 96 is off by 4 samples, inside the search reach of 8 % (7.68, rounded up to 8).
    const PeriodMatch m = MarkChain::match_period(h.view(), back, 96.0f, dir, scratch);
    ASSERT_EQ(m.status, PeriodMatch::Status::found) << dir;
    EXPECT_NEAR(m.lag, 100.0f, 0.05f) << dir;
    EXPECT_GT(m.match, 0.99f);
  }
  const auto near_now = static_cast<std::int64_t>(h.now) - 100;
  // One period ahead of this position is now itself, so the compared stretch runs into samples
  // that do not exist yet; that is reported as a wait, not as a failed match.
  EXPECT_EQ(MarkChain::match_period(h.view(), near_now, 100.0f, +1, scratch).status,
            PeriodMatch::Status::not_written);
}

// The reference points and 2 * ceil(0.08 * period) + 5 candidate values share a 4096-value
// scratch: 24,000 samples fit (120 + 3845), 25,000 would need 4125 and are refused.
TEST(MatchPeriod, RefusesAPeriodWhoseCandidatesWouldOverrunTheScratch) {
  History h(24000.0);
  // The 256 values behind the span act as a guard: a search writing past its scratch would change
  // one of the sevens.
  std::vector<float> guarded(4096 + 256, 7.0f);
  const std::span<float> scratch(guarded.data(), 4096);
  const auto pos = static_cast<std::int64_t>(h.now) - 30000;
  const PeriodMatch fits = MarkChain::match_period(h.view(), pos, 24000.0f, -1, scratch);
  EXPECT_EQ(fits.status, PeriodMatch::Status::found);
  EXPECT_NEAR(fits.lag, 24000.0f, 20.0f);
  for (float period : {25000.0f, 1e9f, std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN(), -100.0f}) {
    EXPECT_EQ(MarkChain::match_period(h.view(), pos, period, -1, scratch).status,
              PeriodMatch::Status::refused)
        << period;
  }
  for (std::size_t i = 4096; i < guarded.size(); ++i) ASSERT_EQ(guarded[i], 7.0f) << i;
}

TEST(MarkChain, ARefusedForwardSearchDropsTheChain) {
  History h(30000.0);
  std::vector<float> scratch(4096);
  MarkChain c;
  h.now -= 40000;  // room for the forward window ahead
  c.restart_marks(h.view(), 30000.0f, 0, scratch);
  ASSERT_TRUE(c.valid());
  h.now += 40000;
  // Enough signal now lies ahead, so the search cannot answer with a wait. Its candidates alone
  // need 2 x 2400 + 5 = 4805 values, more than the scratch holds, and the refusal ends the chain
  // while its mark count stays.
  c.mark_search(h.view(), scratch);
  EXPECT_FALSE(c.valid());
  EXPECT_EQ(c.mark_count(), 1u);
}

TEST(MarkChain, LiveStartsOnThePeakAndMixReachesBackOverTheDelay) {
  History h(100.0);
  std::vector<float> scratch(4096);
  MarkChain live;
  live.restart_marks(h.view(), 100.0f, 0, scratch);
  EXPECT_EQ(live.mark_count(), 1u);
  const double peak = live.last_mark();
  EXPECT_NEAR(h.ring[static_cast<std::uint64_t>(peak) & (kLength - 1)], 1.0f, 1e-3f);
  EXPECT_LE(peak, static_cast<double>(h.now));
  // One period, the 8 % search reach and 3 further samples must pass before looking for the next
  // mark.
  EXPECT_EQ(live.next_search(), static_cast<std::uint64_t>(peak) + 100 + 8 + 3);

  MarkChain mix;
  mix.restart_marks(h.view(), 100.0f, 768, scratch);  // ceil(7.68) + 2 = 10 steps back
  EXPECT_EQ(mix.mark_count(), 11u);
  // 995 back falls between the marks at 900 and 1000 back, and the earlier one is taken.
  const MarkRef oldest = mix.mark_at_or_before(peak - 995.0);
  EXPECT_NEAR(oldest.pos, peak - 1000.0, 0.5);
  EXPECT_NEAR(oldest.period, 100.0f, 0.05f);
}

TEST(MarkChain, SearchesGrowTheChainOncePerPeriod) {
  History h(100.0);
  std::vector<float> scratch(4096);
  MarkChain c;
  const std::uint64_t end = h.now;
  h.now -= 2000;
  c.restart_marks(h.view(), 100.0f, 0, scratch);
  const double start = c.last_mark();
  for (; h.now <= end; ++h.now) c.mark_search(h.view(), scratch);
  EXPECT_GE(c.mark_count(), 19u);
  // The half sample is allowed for the whole chain, so small errors of the single searches must
  // not add up.
  EXPECT_NEAR(c.last_mark() - start, 100.0 * static_cast<double>(c.mark_count() - 1), 0.5);
  EXPECT_NEAR(c.expected(), 100.0f, 0.1f);
}

TEST(MarkChain, LookupsExtrapolateAtMostTwelvePeriodsAndStepBackBeforeTheOldest) {
  History h(100.0);
  std::vector<float> scratch(4096);
  MarkChain c;
  EXPECT_EQ(c.mark_at_or_before(500.0).pos, 500.0);  // no marks: the time itself
  EXPECT_EQ(c.mark_at_or_before(500.0).period, 100.0f);
  c.restart_marks(h.view(), 100.0f, 0, scratch);
  const double last = c.last_mark();
  EXPECT_EQ(c.mark_at_or_before(last + 50.0).pos, last);
  // 3.5 periods are cut to 3 whole ones, because the answer may not lie after the time asked for.
  EXPECT_EQ(c.mark_at_or_before(last + 350.0).pos, last + 300.0);
  EXPECT_EQ(c.mark_at_or_before(last + 1e6).pos, last + 1200.0);
  // With a single mark in the chain, 250 back takes three whole periods.
  EXPECT_EQ(c.mark_at_or_before(last - 250.0).pos, last - 300.0);
}

}  // namespace
}  // namespace hm
