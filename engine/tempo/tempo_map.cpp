/*
 * Turns loose tempo and meter points into two sorted segment lists, then answers time queries by
 * binary search in them. build makes the tempo segments join end to end from beat 0 and adds up
 * their durations, so each query needs one segment and a closed formula. Within a ramp the tempo
 * is linear in beats, which makes seconds a logarithm of beats and beats an exponential of
 * seconds. next_tick goes from seconds to beats, rounds up on the meter's grid and converts back.
 */
#include "engine/tempo/tempo_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr double kEps = 1e-9;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Keeps tempos within 20 to 999, and turns NaN or infinity into 120, so the later divisions by bpm
// never meet zero.
double sanitize_bpm(double bpm) { return std::isfinite(bpm) ? clamp_to(bpm, 20.0, 999.0) : 120.0; }

std::uint32_t clamp_meter(std::uint32_t v) { return std::clamp<std::uint32_t>(v, 1, 64); }

// Tempos closer than kEps count as constant, because the ramp formulas divide by the slope.
bool is_ramp(const TempoSegment& s) { return std::fabs(s.end_bpm - s.bpm) > kEps; }

double slope_of(const TempoSegment& s) { return (s.end_bpm - s.bpm) / s.length_beats; }

// Integrates 60 / bpm over the segment's beats. Four beats from 60 to 120 bpm have slope 15 and
// last 60 / 15 * ln(120 / 60), about 2.77 s, against 4 s at a steady 60.
double duration_of(const TempoSegment& s) {
  if (s.length_beats > 0.0 && is_ramp(s)) {
    double slope = slope_of(s);
    return (60.0 / slope) * std::log((s.length_beats * slope + s.bpm) / s.bpm);
  }
  return s.length_beats * 60.0 / s.bpm;
}

// Beats travelled x seconds into a ramp, never past its end.
double ramp_beats(const TempoSegment& s, double x) {
  // The duration formula solved for beats: 2.77 s into a ramp of four beats from 60 to 120 bpm
  // gives 60 * (2 - 1) / 15 = 4 beats. The cap absorbs rounding at the end.
  double slope = slope_of(s);
  return std::min(s.bpm * (std::exp(x * slope / 60.0) - 1.0) / slope, s.length_beats);
}

// Index of the last element whose key is <= v; the first one when v is before every key.
template <class T, class Key>
std::size_t last_at_or_before(std::span<const T> items, double v, Key key) {
  // Keys must be in ascending order and the list must not be empty, since 0 would come back for an
  // empty one too. Throughout the loop the key at lo is <= v, unless lo is still 0.
  std::size_t lo = 0, hi = items.size();
  while (hi - lo > 1) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (key(items[mid]) <= v)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace

TempoMap TempoMap::build(double default_bpm, std::pair<std::uint32_t, std::uint32_t> default_meter,
                         std::span<const TempoPoint> tempo_points,
                         std::span<const MeterPoint> meter_points) {
  TempoMap map;

  std::vector<TempoPoint> points;
  for (const auto& p : tempo_points)
    if (std::isfinite(p.beat) && !(p.beat < 0.0)) points.push_back(p);
  // The sort is stable so that, of points on the same beat, the one given first stays first and is
  // the one kept below.
  std::stable_sort(points.begin(), points.end(),
                   [](const TempoPoint& a, const TempoPoint& b) { return a.beat < b.beat; });
  std::vector<TempoPoint> kept;
  for (const auto& p : points)
    if (kept.empty() || std::fabs(p.beat - kept.back().beat) >= kEps) kept.push_back(p);
  // Beat 0 must be covered: when the first point lies at beat 4, the default tempo holds, without
  // a ramp, for beats 0 to 4.
  if (kept.empty() || kept.front().beat > kEps) kept.insert(kept.begin(), {0.0, default_bpm, false});

  map.segments_.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Starts as a constant segment without end. The last point keeps this form, so its ramp flag
    // has no effect.
    TempoSegment s{kept[i].beat, 0.0, sanitize_bpm(kept[i].bpm), 0.0, kInf};
    s.end_bpm = s.bpm;
    if (i + 1 < kept.size()) {
      s.length_beats = kept[i + 1].beat - kept[i].beat;
      if (kept[i].ramp) s.end_bpm = sanitize_bpm(kept[i + 1].bpm);
    }
    if (i > 0) {
      const auto& prev = map.segments_.back();
      // Only earlier segments are measured here, and those already have a finite length.
      s.start_seconds = prev.start_seconds + duration_of(prev);
    }
    map.segments_.push_back(s);
  }

  std::uint32_t num = clamp_meter(default_meter.first), den = clamp_meter(default_meter.second);
  // The default meter owns bar 0. Points for bar 0 are dropped below, so they cannot replace it.
  map.meters_.push_back({0, 0.0, num, den});
  std::vector<MeterPoint> mpoints;
  for (const auto& m : meter_points)
    if (m.bar != 0) mpoints.push_back(m);
  std::stable_sort(mpoints.begin(), mpoints.end(),
                   [](const MeterPoint& a, const MeterPoint& b) { return a.bar < b.bar; });
  std::int64_t last_bar_seen = 0;
  for (const auto& m : mpoints) {
    if (m.bar == last_bar_seen) continue;  // the first point of a bar wins
    last_bar_seen = m.bar;
    std::uint32_t n = clamp_meter(m.numerator), d = clamp_meter(m.denominator);
    const auto& last = map.meters_.back();
    // A point that repeats the current meter adds no segment; the grid simply runs on.
    if (n == last.numerator && d == last.denominator) continue;
    // Beats are quarter notes, so a bar spans numerator * 4 / denominator of them: a change at bar
    // 2 after 4/4 starts at beat 8, after 6/8 at beat 6. The sum is done before push_back, which
    // may move the element that last refers to.
    double start = last.start_beat + static_cast<double>(m.bar - last.bar) * last.numerator * 4.0 /
                                         last.denominator;
    map.meters_.push_back({m.bar, start, n, d});
  }
  return map;
}

const TempoSegment& TempoMap::segment_by_beat(double beat) const {
  return segments_[last_at_or_before<TempoSegment>(
      segments_, beat, [](const TempoSegment& s) { return s.start_beat; })];
}

const TempoSegment& TempoMap::segment_by_seconds(double seconds) const {
  return segments_[last_at_or_before<TempoSegment>(
      segments_, seconds, [](const TempoSegment& s) { return s.start_seconds; })];
}

double TempoMap::beats_to_seconds(double beats) const {
  const auto& s = segment_by_beat(beats);
  double x = beats - s.start_beat;
  // Times before the first segment extend backwards at its starting tempo, and the last segment
  // runs on at constant tempo.
  if (is_last(s) || x <= 0.0 || !is_ramp(s)) return s.start_seconds + x * 60.0 / s.bpm;
  double slope = slope_of(s);
  return s.start_seconds +
         (60.0 / slope) * std::log((std::min(x, s.length_beats) * slope + s.bpm) / s.bpm) +
         std::max(0.0, x - s.length_beats) * 60.0 / s.end_bpm;
}

double TempoMap::seconds_to_beats(double seconds) const {
  const auto& s = segment_by_seconds(seconds);
  double x = seconds - s.start_seconds;
  if (is_last(s) || x <= 0.0 || !is_ramp(s)) return s.start_beat + x * s.bpm / 60.0;
  return s.start_beat + ramp_beats(s, x);
}

double TempoMap::bpm_at_seconds(double seconds) const {
  const auto& s = segment_by_seconds(seconds);
  double x = seconds - s.start_seconds;
  if (is_last(s) || x <= 0.0 || !is_ramp(s)) return s.bpm;
  return s.bpm + (s.end_bpm - s.bpm) * std::clamp(ramp_beats(s, x) / s.length_beats, 0.0, 1.0);
}

std::pair<TickKind, double> TempoMap::next_tick(double seconds, std::uint32_t subdivisions) const {
  std::uint32_t sub = std::max<std::uint32_t>(subdivisions, 1);
  double b = seconds_to_beats(seconds);
  std::span<const MeterSegment> ms = meters_;
  // The small allowance makes a position that rounding left just short of a meter change use the
  // new meter.
  const auto& m =
      ms[last_at_or_before<MeterSegment>(ms, b + kEps, [](const MeterSegment& x) { return x.start_beat; })];
  double step = 4.0 / m.denominator / sub;
  // Rounds up to the next grid step, but a position within 1e-7 of a step past a tick still counts
  // as on it. At 120 bpm in 4/4 with 2 subdivisions, 0.6 s is beat 1.2 and step 2.4, so k is 3: a
  // subdivision at beat 1.5, 0.75 s.
  double k_real = std::max(std::ceil((b - m.start_beat) / step - 1e-7), 0.0);
  std::uint64_t k = saturating_cast<std::uint64_t>(k_real);
  double pos = m.start_beat + static_cast<double>(k) * step;
  // A meter change always starts a bar: the old grid is not continued past it.
  for (const auto& n : ms) {
    // The list is sorted, so the first meter starting later is the only one that can cut this grid
    // short.
    if (n.start_beat > m.start_beat + kEps) {
      if (pos >= n.start_beat - kEps) return {TickKind::Bar, beats_to_seconds(n.start_beat)};
      break;
    }
  }
  // k counts from the meter's start, which is a bar line, so the remainders alone tell bars and
  // beats apart.
  std::uint64_t per_bar = static_cast<std::uint64_t>(sub) * std::max<std::uint32_t>(m.numerator, 1);
  TickKind kind = k % per_bar == 0 ? TickKind::Bar : (k % sub == 0 ? TickKind::Beat : TickKind::Subdivision);
  return {kind, beats_to_seconds(pos)};
}

}  // namespace hm
