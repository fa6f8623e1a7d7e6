#pragma once
// Delay (device id "delay"): a styled stereo echo -- digital, tape, analog, multi-head space
// echo or ping-pong -- whose time runs free in ms or locked to the tempo in beats. Low cut,
// high cut, a style tone and saturation sit inside the feedback loop; wow and flutter, swing
// between repeat pairs (`feel`), ducking under the dry signal and width act on the repeats.
//
// Each channel owns two lines. In the stereo routing the dry signal enters line 1 and every
// repeat crosses to the other line, so a pair of repeats can be swung; ping-pong crosses between
// the channels' line 1 instead; the space echo reads several heads off line 1 alone.
// The digital and ping-pong styles crossfade to a new time that moved by more than 4 %; the
// other styles glide, bending the pitch of their repeats as a tape machine would.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/filters/duck_follower.h"
#include "engine/dsp/filters/param_smoother.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Meter taps: 0 the input peak, 1 the echo peak. Readouts: see Readout.
class Delay final : public Device {
 public:
  enum Style : unsigned { kDigital, kTape, kAnalog, kSpaceEcho, kPingPong };
  enum Line : std::size_t { kLeft1, kLeft2, kRight1, kRight2, kLines };
  enum Control : std::size_t { kFeedback, kMix, kFeel, kSaturation, kWobble, kDuck, kWidth, kControls };
  enum Readout : std::size_t { kDelaySeconds, kDuckDb, kWowPhase, kFeelFraction };
  enum class Route { Stereo, PingPong, Space };

  // [main-thread]
  Delay();
  // [main-thread] allocates the lines
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc] processes min(left, right) frames; the rest stays untouched
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  std::size_t line_length() const { return lines_[0].size(); }
  std::span<const float> line(Line l) const { return lines_[l]; }
  std::size_t write_index() const { return write_; }
  float delay_in_use() const { return delay_; }
  float previous_delay() const { return previous_; }
  float target() const { return target_; }
  float crossfade_position() const { return crossfade_; }
  float tone_hz() const { return tone_hz_; }
  unsigned style() const { return style_; }
  unsigned heads() const { return heads_; }
  const ParamSmoother& control(Control c) const { return controls_[c]; }
  // Filter sections of a line: 0 low cut, 1 high cut, 2 style tone.
  const Biquad& section(std::size_t group, Line l) const { return filters_[group][l]; }

 private:
  enum Group : std::size_t { kLowCut, kHighCut, kTone, kGroups };

  // [audio-thread, no alloc] the once-per-block timing and tone decisions; returns the routing.
  Route set_up_block(double tempo);
  // [audio-thread, no alloc]
  template <Route R>
  void run(float* left, float* right, std::size_t frames);

  std::array<std::vector<float>, kLines> lines_;
  TapWriter taps_;
  std::array<ParamSmoother, kControls> controls_{};
  std::size_t write_ = 0;
  unsigned style_ = kDigital;
  unsigned heads_ = 6;
  std::array<std::array<Biquad, kLines>, kGroups> filters_{};
  DuckFollower duck_;
  float sample_rate_ = 48000.0f;
  float delay_ = 0.0f;  // 0: none set yet, the next block jumps to its target
  float glide_ = 0.0005f;
  float previous_ = 0.0f;
  float crossfade_ = 1.0f;  // 1: no crossfade running
  float crossfade_step_ = 0.001f;
  float target_ = 0.0f;
  float time_ms_ = 350.0f;
  float sync_beats_ = 0.0f;
  float tone_hz_ = 0.0f;  // 0: tone filter off
  float wow_phase_ = 0.0f;
  float flutter_phase_ = 0.0f;
  bool ping_pong_ = false;
};

}  // namespace hm
