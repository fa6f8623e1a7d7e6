#pragma once
// Voice Shifter (device id "voice"): pitch and formant shifting of a monophonic voice. It has
// no shifter of its own: it turns its thirteen parameters into a parameter map for an embedded
// Vocal Tune, lets that corrector shift the voice, then drives, blends with the dry input
// (delayed by the corrector's look-ahead, so the two stay aligned) and trims the result.
//
// Meters are the corrector's own (see vocal_tune.h): tap 0 sung pitch, tap 1 output pitch;
// readouts 0 sung pitch, 3 active, 7 output pitch.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/filters/param_smoother.h"
#include "engine/dsp/tap/tap.h"
#include "engine/dsp/tune/vocal_tune.h"

namespace hm {

// One channel of the drive stage: the first-order anti-aliased tanh of x = g w, times
// `norm` = 0.25 / tanh(0.25 g) so that a level of 0.25 stays 0.25, faded in from the dry
// sample by u. It keeps the previous x and its log cosh, so each sample costs one log cosh.
struct VoiceDriveShaper {
  float prev = 0.0f;
  float prev_log_cosh = 0.0f;  // of prev

  // [audio-thread, no alloc]
  float process(float w, float g, float norm, float u);
  // [audio-thread, no alloc] back to a previous x of 0.
  void clear();
};

class VoiceShifter final : public Device {
 public:
  // The names of the map handed to the corrector; no other name is ever added to it.
  static constexpr std::size_t kTuneParams = 29;

  // [main-thread] ready at 48000 Hz with the catalog defaults.
  VoiceShifter();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [audio-thread, no alloc]
  std::uint32_t latency() const override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return tune_.meters(); }

  const ParamMap& tune_params() const { return tune_params_; }
  const VocalTune& tune() const { return tune_; }
  std::size_t delay_length() const { return dry_left_.size(); }
  std::uint64_t write_pos() const { return write_pos_; }
  float drive_db_smoothed() const { return drive_.value; }
  float mix_smoothed() const { return mix_.value; }
  float output_smoothed() const { return output_.value; }
  float smoother_coef() const { return drive_.coef; }

 private:
  // [audio-thread, no alloc] the map entry must exist: the set of names never changes.
  void put(std::string_view name, double value);
  // [audio-thread, no alloc] drive, blend and trim, frame by frame.
  void post_stage(std::span<float> left, std::span<float> right, std::size_t frames);
  // [audio-thread, no alloc]
  bool post_stage_needed() const;

  VocalTune tune_;
  std::vector<float> dry_left_, dry_right_;
  ParamMap tune_params_;
  double project_key_ = -1.0;
  double project_scale_ = 2.0;
  std::uint64_t latency_ = 0;
  std::uint64_t write_pos_ = 0;
  ParamSmoother drive_{0.0f, 0.0f, 0.002f, true};   // dB
  ParamSmoother mix_{1.0f, 1.0f, 0.002f, true};
  ParamSmoother output_{1.0f, 1.0f, 0.002f, true};  // linear gain
  VoiceDriveShaper shaper_left_, shaper_right_;
  float sample_rate_ = 48000.0f;
  bool settle_next_map_ = false;
};


}  // namespace hm
