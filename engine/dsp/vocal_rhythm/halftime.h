#pragma once
// Halftime / Stutter (device id "halftime"): cuts the song's beat grid into windows of
// length_beats and, in the windows its 8-window pattern selects, replaces the signal by a
// manipulated read of the recent input (half speed, a repeated first slice, slices backwards,
// a tape stop). It reads only audio already arrived, so it adds no latency.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// [any-thread] samples of input history kept at a rate: the smallest power of two not below
// six seconds' worth.
std::uint64_t halftime_history_length(float sample_rate);
// [any-thread] the longest window at a rate, in seconds: 0.45 of the history less one sample.
double halftime_window_cap_seconds(float sample_rate);

// Meter taps: 0 input peak, 1 output peak. Readouts after every non-empty block: 0 progress
// through the window (0..1), 1 read head's place in the window as a fraction of its length,
// 2 the window's place in the pattern (0..7), 3 wet amount, 4 window length in seconds,
// 5 = 1 when the requested window was longer than the history allows.
class Halftime final : public Device {
 public:
  static constexpr std::int64_t kNoWindow = std::numeric_limits<std::int64_t>::min();

  // [main-thread] ready at 48000 Hz with the catalog defaults.
  Halftime();
  // [main-thread] allocates the histories.
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return meter_writer_.shared(); }

  std::uint64_t history_mask() const { return mask_; }
  std::int64_t window_index() const { return window_index_; }
  double window_start() const { return window_start_; }
  double window_len() const { return window_len_; }
  std::int64_t slice_index() const { return slice_index_; }
  double free_beat() const { return free_beat_; }
  double last_beat() const { return last_beat_; }
  std::int64_t expected_pos() const { return expected_pos_; }
  std::uint32_t fade_len() const { return fade_len_; }
  std::uint32_t fade_left() const { return fade_left_; }
  float wet() const { return wet_; }
  bool capped() const { return capped_; }
  bool hit() const { return hit_; }
  double slice_beats() const { return slice_beats_; }

 private:
  struct Head {
    double pos;
    double step;
    float gain;
    std::int64_t slice;
  };
  struct Pair {
    float l, r;
  };

  // [audio-thread, no alloc] where the running window (start ws, length len) reads at elapsed e.
  Head head_at(double ws, double len, double e) const;
  // [audio-thread, no alloc] the outgoing head continues from elapsed e of a window.
  void start_fade(double ws, double len, double e);
  // [audio-thread, no alloc] interpolated history at an absolute position.
  Pair read_history(double x) const;
  // [audio-thread, no alloc]
  bool pattern_hit(std::int64_t window) const;

  std::vector<float> history_left_, history_right_;
  TapWriter meter_writer_;
  std::uint64_t mask_ = 0;
  std::uint64_t write_pos_ = 0;
  std::uint64_t valid_from_ = 0;
  double length_beats_ = 4.0;
  double slice_beats_ = 0.25;
  std::int64_t window_index_ = kNoWindow;
  double window_start_ = 0.0;
  double window_len_ = 0.0;
  std::int64_t slice_index_ = 0;
  double free_beat_ = 0.0;
  std::int64_t expected_pos_ = -1;
  double last_beat_ = 0.0;
  double fade_pos_ = 0.0;
  double fade_step_ = 0.0;
  float fade_gain_ = 0.0f;
  float wet_ = 1.0f;
  float wet_coef_ = 0.0f;
  float sample_rate_ = 48000.0f;
  std::uint32_t pattern_ = 255;
  float mix_ = 1.0f;
  float smooth_ms_ = 4.0f;
  std::uint32_t fade_left_ = 0;
  std::uint32_t fade_len_ = 0;
  bool active_ = true;
  bool started_ = false;
  bool hit_ = false;
  bool capped_ = false;
  std::uint8_t mode_ = 0;
};

}  // namespace hm
