#pragma once
// Musical time (beats, always quarter notes) to seconds and back through tempo ramps, and the
// ticks of the metronome grid through meter changes. Built once, then read-only: any thread
// may query it, and the queries neither allocate nor lock.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace hm {

struct TempoPoint {
  double beat = 0.0;
  double bpm = 120.0;
  bool ramp = false;  // glide linearly (in beats) to the next point's tempo
};

struct MeterPoint {
  std::uint32_t numerator = 4;
  std::uint32_t denominator = 4;
  std::uint32_t bar = 0;  // bar index from 0 at whose start the meter takes effect
};

struct TempoSegment {
  double start_beat;
  double start_seconds;
  double bpm;           // at the segment's start
  double end_bpm;       // at its end; equal to bpm when constant
  double length_beats;  // +inf for the last segment
};

struct MeterSegment {
  std::int64_t bar;
  double start_beat;
  std::uint32_t numerator;    // 1..64
  std::uint32_t denominator;  // 1..64
};

enum class TickKind : std::uint8_t { Bar = 0, Beat = 1, Subdivision = 2 };

class TempoMap {
 public:
  // [main-thread] accepts any input and never fails; allocates.
  static TempoMap build(double default_bpm, std::pair<std::uint32_t, std::uint32_t> default_meter,
                        std::span<const TempoPoint> tempo_points,
                        std::span<const MeterPoint> meter_points);

  // [any-thread, no alloc]
  double beats_to_seconds(double beats) const;
  // [any-thread, no alloc]
  double seconds_to_beats(double seconds) const;
  // [any-thread, no alloc]
  double bpm_at_seconds(double seconds) const;
  // [any-thread, no alloc] the first grid tick at or after `seconds`
  std::pair<TickKind, double> next_tick(double seconds, std::uint32_t subdivisions) const;

  std::span<const TempoSegment> segments() const { return segments_; }
  std::span<const MeterSegment> meters() const { return meters_; }

 private:
  TempoMap() = default;
  const TempoSegment& segment_by_beat(double beat) const;
  const TempoSegment& segment_by_seconds(double seconds) const;
  bool is_last(const TempoSegment& s) const { return &s == &segments_.back(); }

  std::vector<TempoSegment> segments_;
  std::vector<MeterSegment> meters_;
};

}  // namespace hm
