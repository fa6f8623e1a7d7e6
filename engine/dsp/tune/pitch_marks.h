#pragma once
// A chain of pitch marks on the corrector's mono history, one per period of the voice. It
// starts at the waveform peak of the last period when the detector first reports a voice,
// grows forward one period at a time by waveform matching, restarts when the detector's period
// departs too far, and is dropped when the voice goes or the matching keeps failing. The grain
// scheduler asks it which mark lies at or before a time.
#include <array>
#include <cstdint>
#include <span>

#include "engine/dsp/tune/tune_settings.h"

namespace hm {

class PitchDetector;

struct PeriodMatch {
  enum class Status : std::uint8_t {
    found,
    not_written,  // the forward window reaches past the newest sample: retry later
    refused,      // the period is too long for the scratch buffer
  };
  Status status = Status::not_written;
  float lag = 0.0f;
  float match = 0.0f;  // normalised similarity of the best candidate, about -1..1
};

struct MarkRef {
  double pos;
  float period;
};

class MarkChain {
 public:
  static constexpr std::size_t kMarks = 64;
  // Reference points of one match; the rest of the scratch holds the candidates' values.
  static constexpr std::size_t kMaxPoints = 128;

  MarkChain() { reset(); }

  // [audio-thread, no alloc] no chain; the next expected period is 100 samples.
  void reset();
  // [audio-thread, no alloc] the resynthesis stops using the chain.
  void invalidate() { valid_ = false; }

  // [audio-thread, no alloc] best match of the period of `period` samples next to `pos` in the
  // direction `dir` (+1 forward, -1 backward). Refuses when the candidates would not fit in
  // `scratch` after the reference points.
  static PeriodMatch match_period(const RingView& mono, std::int64_t pos, float period, int dir,
                                  std::span<float> scratch);

  // [audio-thread, no alloc] a new chain ending at the newest waveform peak; with a latency it
  // also reaches back over the delayed samples.
  void restart_marks(const RingView& mono, float period, std::uint64_t latency,
                     std::span<float> scratch);
  // [audio-thread, no alloc] after every completed detector frame.
  void mark_upkeep(const RingView& mono, const PitchDetector& detector, std::uint64_t latency,
                   std::span<float> scratch);
  // [audio-thread, no alloc] every frame: one forward search once its window is written.
  void mark_search(const RingView& mono, std::span<float> scratch);
  // [audio-thread, no alloc] the mark at or before t, extrapolated past the newest one.
  MarkRef mark_at_or_before(double t) const;

  bool valid() const { return valid_; }
  float expected() const { return expected_; }
  std::uint64_t mark_count() const { return count_; }
  double last_mark() const { return last_mark_; }
  float last_period() const { return last_period_; }
  std::uint64_t next_search() const { return next_search_; }

 private:
  void store(double pos, float period);
  void schedule_search();

  std::array<double, kMarks> pos_{};
  std::array<float, kMarks> period_{};
  std::uint64_t count_ = 0;
  double last_mark_ = 0.0;
  std::uint64_t next_search_ = 0;
  float last_period_ = 0.0f;
  float drift_ = 0.0f;
  float expected_ = 100.0f;
  std::uint8_t weak_count_ = 0;
  std::uint8_t disagree_count_ = 0;
  bool valid_ = false;
};

}  // namespace hm
