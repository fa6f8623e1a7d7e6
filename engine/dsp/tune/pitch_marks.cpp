/*
 * Follows a voice period by period, leaving a chain of marks one period apart. mark_upkeep watches
 * the detector and, through restart_marks, seeds the chain on a waveform peak; mark_search then
 * extends it by matching the waveform around the last mark with that one period later. Both rely
 * on match_period, which overwrites the caller's scratch buffer on each call. Losing validity
 * stops the extension but keeps the stored marks, so mark_at_or_before can still answer, filling
 * in positions outside the chain by extrapolation.
 */
#include "engine/dsp/tune/pitch_marks.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/tune/parabolic.h"
#include "engine/dsp/tune/pitch_detector.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

// Bounds the fixed arrays in restart_marks, and with them the matches a single restart can cost.
constexpr std::size_t kMaxBackSteps = 24;

std::int64_t ceil_to(float v) { return saturating_cast<std::int64_t>(std::ceil(v)); }

struct Sums {
  float cross = 0.0f;   // sum of ref x candidate
  float energy = 0.0f;  // sum of candidate squared
};

// Four running sums each, so that the common stride of 1 runs in vector registers.
Sums strided_dot(const float* ref, const float* c, std::int64_t stride, std::int64_t n) {
  // ref is already packed, so only c is read with the stride.
  float cross[4] = {}, energy[4] = {};
  std::int64_t j = 0;
  if (stride == 1) {
    for (; j + 4 <= n; j += 4)
      for (int l = 0; l < 4; ++l) {
        cross[l] += ref[j + l] * c[j + l];
        energy[l] += c[j + l] * c[j + l];
      }
  } else {
    for (; j + 4 <= n; j += 4)
      for (int l = 0; l < 4; ++l) {
        const float v = c[(j + l) * stride];
        cross[l] += ref[j + l] * v;
        energy[l] += v * v;
      }
  }
  Sums s{(cross[0] + cross[2]) + (cross[1] + cross[3]), (energy[0] + energy[2]) + (energy[1] + energy[3])};
  for (; j < n; ++j) {
    const float v = c[j * stride];
    s.cross += ref[j] * v;
    s.energy += v * v;
  }
  return s;
}

}  // namespace

void MarkChain::reset() {
  pos_.fill(0.0);
  period_.fill(0.0f);
  count_ = 0;
  last_mark_ = 0.0;
  next_search_ = 0;
  last_period_ = 0.0f;
  drift_ = 0.0f;
  expected_ = 100.0f;
  weak_count_ = 0;
  disagree_count_ = 0;
  valid_ = false;
}

// Compares the period that ends at pos with stretches about one period later (dir +1) or earlier
// (dir -1) and returns the best lag. Lags within about 8 % of the given period are tried: for 300
// the reach is 24, giving 53 candidates from 274 to 326.
PeriodMatch MarkChain::match_period(const RingView& mono, std::int64_t pos, float period, int dir,
                                    std::span<float> scratch) {
  using Status = PeriodMatch::Status;
  if (!(period > 0.0f)) return {Status::refused};
  const std::int64_t v = clamp_to<std::int64_t>(round_to<std::int64_t>(period), 16, 1200);
  // Thins long periods to at most 128 points, so the cost of a candidate stays bounded: 600
  // samples use stride 5 and 120 points.
  const std::int64_t stride = (v + 127) / 128;
  const std::int64_t points = v / stride;
  const std::int64_t base = round_to<std::int64_t>(period);
  const std::int64_t reach = ceil_to(0.08f * period);
  // The reference points and the 2 * reach + 5 candidate values share the scratch buffer; a
  // period long enough to overflow it (about 24,700 samples for 4096 values) is not searched.
  const auto room = static_cast<std::int64_t>(scratch.size()) - points - 5;
  if (room < 0 || reach > room / 2) return {Status::refused};
  // The newest sample a forward candidate reads is pos + base + reach + 1, so this test holds the
  // match back until it has been written. Backward candidates lie before pos and need no test.
  if (dir > 0 && pos + base + reach + 2 > static_cast<std::int64_t>(mono.now))
    return {Status::not_written};

  // Reference points oldest first, so that each candidate is read forwards.
  float* ref = scratch.data();
  float* q = scratch.data() + points;
  const std::int64_t span = (points - 1) * stride;
  for (std::int64_t j = 0; j < points; ++j) ref[j] = mono.at(pos - 1 - span + j * stride);
  const float ref_energy = strided_dot(ref, ref, 1, points).cross;
  const std::int64_t candidates = 2 * reach + 5;
  const std::int64_t first_lag = base - reach - 2;
  for (std::int64_t k = 0; k < candidates; ++k) {
    const std::int64_t start = pos + dir * (first_lag + k) - 1 - span;
    // A stretch that does not cross the end of the ring is read straight from memory; one that
    // wraps is fetched sample by sample.
    const std::uint64_t at = static_cast<std::uint64_t>(start) & mono.mask;
    Sums sums{};
    if (at + static_cast<std::uint64_t>(span) <= mono.mask) {
      sums = strided_dot(ref, mono.data + at, stride, points);
    } else {
      for (std::int64_t j = 0; j < points; ++j) {
        const float c = mono.at(start + j * stride);
        sums.cross += ref[j] * c;
        sums.energy += c * c;
      }
    }
    // Reaches 1 only when shape and level both agree: the same shape at half the level scores 2 *
    // 0.5 / (1 + 0.25) = 0.8.
    q[k] = 2.0f * sums.cross / (ref_energy + sums.energy + 1e-12f);
  }

  std::int64_t kb = 0;
  for (std::int64_t k = 1; k < candidates; ++k)
    if (q[k] > q[kb]) kb = k;
  // The best candidate at either end has a neighbour on one side only, so its lag stays whole.
  const float delta = kb > 0 && kb < candidates - 1 ? parabolic_offset(q[kb - 1], q[kb], q[kb + 1]) : 0.0f;
  return {Status::found, static_cast<float>(first_lag + kb) + delta, q[kb]};
}

// count_ keeps growing and is masked on use, so the newest marks overwrite the oldest.
void MarkChain::store(double pos, float period) {
  pos_[count_ & (kMarks - 1)] = pos;
  period_[count_ & (kMarks - 1)] = period;
  ++count_;
}

void MarkChain::schedule_search() {
  // One frame later than match_period needs at the earliest: a mark at 1000 with 300 expected is
  // searched at 1327, while the match needs 1326.
  const std::int64_t next = round_to<std::int64_t>(last_mark_) + round_to<std::int64_t>(expected_) +
                            ceil_to(0.08f * expected_) + 3;
  next_search_ = next > 0 ? static_cast<std::uint64_t>(next) : 0;
}

void MarkChain::restart_marks(const RingView& mono, float period, std::uint64_t latency,
                              std::span<float> scratch) {
  const auto now = static_cast<std::int64_t>(mono.now);
  // The highest sample of the last period becomes the newest mark; on a tie the earliest one
  // stays.
  std::int64_t peak = now - round_to<std::int64_t>(period);
  for (std::int64_t j = peak + 1; j <= now; ++j)
    if (mono.at(j) > mono.at(peak)) peak = j;

  // With a look-ahead, grains may be centred inside the delay: reach back over it.
  std::array<double, kMaxBackSteps + 1> back{};
  std::array<float, kMaxBackSteps> lags{};
  back[0] = static_cast<double>(peak);
  std::size_t steps = 0;
  if (latency > 0) {
    // Two periods more than the delay holds: a latency of 1024 at period 200 allows 6 + 2 = 8
    // steps.
    const auto limit = static_cast<std::size_t>(std::min<std::int64_t>(
        ceil_to(static_cast<float>(latency) / period) + 2, kMaxBackSteps));
    float step_period = period;
    while (steps < limit) {
      const PeriodMatch m =
          match_period(mono, round_to<std::int64_t>(back[steps]), step_period, -1, scratch);
      if (m.status != PeriodMatch::Status::found || !(m.match > 0.6f)) break;
      lags[steps] = m.lag;
      back[steps + 1] = back[steps] - m.lag;
      // Searching around the lag just found lets the walk follow a glide that would leave the 8 %
      // reach of the first period.
      step_period = m.lag;
      ++steps;
    }
  }
  // Oldest first; every mark but the oldest carries the distance to the mark before it.
  count_ = 0;
  if (steps == 0) {
    store(back[0], period);
  } else {
    // The oldest mark has nothing before it and borrows the distance to the mark after it.
    store(back[steps], lags[steps - 1]);
    for (std::size_t i = steps; i-- > 0;) store(back[i], lags[i]);
  }
  last_mark_ = back[0];
  last_period_ = period;
  drift_ = 0.0f;
  weak_count_ = 0;
  disagree_count_ = 0;
  valid_ = true;
  expected_ = std::max(period, 8.0f);
  schedule_search();
}

// Call it before mark_search can do anything: only a restart makes the chain valid.
void MarkChain::mark_upkeep(const RingView& mono, const PitchDetector& detector,
                            std::uint64_t latency, std::span<float> scratch) {
  if (!detector.voiced()) {
    valid_ = false;
    return;
  }
  const float period = static_cast<float>(detector.decimation()) * detector.period();
  if (!valid_) {
    restart_marks(mono, period, latency, scratch);
  } else if (std::fabs(std::log2(last_period_ / period)) > 0.3f) {
    // 0.3 octave is a ratio of about 1.23. Four such calls in a row are needed, so a brief
    // detector error does not throw the chain away.
    if (++disagree_count_ >= 4) restart_marks(mono, period, latency, scratch);
  } else {
    disagree_count_ = 0;
  }
}

void MarkChain::mark_search(const RingView& mono, std::span<float> scratch) {
  if (!valid_ || mono.now < next_search_) return;
  const PeriodMatch m =
      match_period(mono, round_to<std::int64_t>(last_mark_), expected_, +1, scratch);
  if (m.status == PeriodMatch::Status::not_written) {
    next_search_ = mono.now + 1;
    return;
  }
  if (m.status == PeriodMatch::Status::refused) {
    // A period this long cannot be followed; the scheduler fades back to the dry signal.
    valid_ = false;
    return;
  }
  // A weak match places the mark at the predicted distance. Two in a row are bridged this way; the
  // third ends the chain.
  float g = expected_;
  if (m.match >= 0.7f) {
    weak_count_ = 0;
    g = m.lag;
  } else if (++weak_count_ > 2) {
    valid_ = false;
    return;
  }
  // Must run before last_period_ is overwritten, as it needs the change from the previous period.
  drift_ = 0.5f * (g - last_period_) + 0.5f * drift_;
  last_period_ = g;
  last_mark_ += g;
  store(last_mark_, g);
  // Leans the next prediction towards the trend by at most 3 %: going from 200 to 206 with no
  // earlier drift gives a drift of 3 and expects 207.5. The floor of 8 keeps the later divisions
  // sound.
  expected_ = std::max(g + clamp_to(0.5f * drift_, -0.03f * g, 0.03f * g), 8.0f);
  schedule_search();
}

// With no marks stored, t itself is returned as the mark.
MarkRef MarkChain::mark_at_or_before(double t) const {
  const double e = expected_;
  if (count_ == 0) return {t, expected_};
  if (t >= last_mark_) {
    // Predicts marks past the newest: last mark 1000, expected 100 and t = 1250 give 1200. Beyond
    // twelve periods the answer stays at the twelfth, so it can lie more than a period before t.
    const double k = std::min(std::floor((t - last_mark_) / e), 12.0);
    if (k >= 1.0) return {last_mark_ + k * e, expected_};
    return {last_mark_, last_period_};
  }
  const std::uint64_t stored = std::min<std::uint64_t>(count_, kMarks);
  // Starts at the second newest, since t is already known to lie before the newest.
  for (std::uint64_t back = 1; back < stored; ++back) {
    const std::uint64_t idx = (count_ - 1 - back) & (kMarks - 1);
    if (pos_[idx] <= t) return {pos_[idx], period_[idx]};
  }
  const std::uint64_t oldest = (count_ - stored) & (kMarks - 1);
  const double o = pos_[oldest];
  const double q = std::max(period_[oldest], 8.0f);
  // Steps back in whole periods from the oldest mark: from 1000 with period 100, t = 730 gives
  // 700.
  return {o - std::ceil((o - t) / q) * q, static_cast<float>(q)};
}

}  // namespace hm
