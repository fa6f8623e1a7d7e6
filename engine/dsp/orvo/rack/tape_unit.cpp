/*
 * Records both channels into ring buffers and, while the control is up, reads them from a point
 * falling further behind, which slows the sound and lowers its pitch. An engagement ramp
 * crossfades between dry and tape. Both channels share the write position, lag and ramp, which
 * persist across blocks. Until prepare has sized the lines, process leaves the audio untouched.
 */
#include "engine/dsp/orvo/rack/tape_unit.h"

#include <algorithm>

#include "engine/dsp/orvo/rack/line_read.h"
#include "engine/dsp/orvo/rack/units.h"
#include "engine/util/numerics.h"

namespace hm {

void TapeStopUnit::prepare(float sample_rate) {
  rate_ = sample_rate;
  const std::size_t len = rack_delay_length(5.0, sample_rate);
  for (auto& line : lines_) std::vector<float>(len, 0.0f).swap(line);
  write_ = 0;
  lag_ = engagement_ = 0.0f;
}

void TapeStopUnit::reset() {
  for (auto& line : lines_) std::fill(line.begin(), line.end(), 0.0f);
  lag_ = engagement_ = 0.0f;
}

void TapeStopUnit::process(std::span<const float> values, std::span<float> left, std::span<float> right,
                           const FxUnitContext&) {
  if (lines_[0].empty()) return;
  const float c = clamp_to(values[0], 0.0f, 1.0f);
  // At c = 0.5 the speed is 0.25, so the lag grows by 0.75 a sample; at c = 1 the read point
  // stands still.
  const float speed = (1.0f - c) * (1.0f - c);
  const float level = 1.0f - c;
  const float step = 1.0f / (0.02f * rate_);  // 20 ms in or out
  const std::size_t mask = lines_[0].size() - 1;
  const float max_lag = static_cast<float>(mask + 1 - 8);
  float* line_l = lines_[0].data();
  float* line_r = lines_[1].data();
  const std::size_t n = std::min(left.size(), right.size());
  for (std::size_t j = 0; j < n; ++j) {
    const float xl = left[j], xr = right[j];
    // Recording goes on while disengaged, so past sound is there when the tape engages.
    line_l[write_] = xl;
    line_r[write_] = xr;
    if (c > 0.001f) {
      engagement_ = std::min(engagement_ + step, 1.0f);
      lag_ = std::min(lag_ + 1.0f - speed, max_lag);
      const float tape = level * engagement_;
      left[j] = read_long_line(line_l, mask, write_, lag_ + 1.0f) * tape + xl * (1.0f - engagement_);
      right[j] = read_long_line(line_r, mask, write_, lag_ + 1.0f) * tape + xr * (1.0f - engagement_);
    } else {
      // The lag holds during the fade-out, since clearing it while the tape is still audible would
      // make the read point jump.
      engagement_ = std::max(engagement_ - step, 0.0f);
      if (engagement_ > 0.0f) {
        left[j] = read_long_line(line_l, mask, write_, lag_ + 1.0f) * engagement_ + xl * (1.0f - engagement_);
        right[j] = read_long_line(line_r, mask, write_, lag_ + 1.0f) * engagement_ + xr * (1.0f - engagement_);
      } else {
        lag_ = 0.0f;
      }
    }
    write_ = (write_ + 1) & mask;
  }
}

}  // namespace hm
