#pragma once
// Voltarn: an amp and cabinet for a DI guitar or bass. It plays one rig (its state text) through
// one rig chain per channel, or through a model runtime when the rig carries a neural model; the
// ten parameters are offsets on the rig. Rig changes are prepared on the main thread and handed
// over between two 6 ms fades; A/B plays the rig's target section at the rig's loudness.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "engine/device/device.h"
#include "engine/dsp/tap/tap.h"
#include "engine/dsp/voltarn/rig/model_runtime.h"
#include "engine/dsp/voltarn/target_sections.h"

namespace hm::voltarn {

// A rig made ready off the audio path: its cabinet at the host rate, its target, its model.
struct PreparedRig {
  Rig rig;
  std::vector<float> cabinet;
  std::shared_ptr<const TargetSection> target;
  std::unique_ptr<ModelRuntime> model;
};

// [main-thread] the rig's cabinet, target and model runtime at the rate.
std::unique_ptr<PreparedRig> prepare_rig(Rig rig, float rate);

// [any-thread] the rig a state text holds, or the crunch guitar rig when the text is absent or
// holds none: it does not read or the rig's cabinet has other than 60 points (with `fault`, the
// reason there; an absent text or one that holds a rig empties it).
Rig rig_of_state(std::optional<std::string_view> text, std::optional<std::string>* fault = nullptr);

inline constexpr std::size_t kVoltarnParams = 10;

class VoltarnDevice : public Device {
 public:
  // [main-thread]
  VoltarnDevice();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [main-thread]
  void load_state(std::optional<std::string_view> state) override;
  // [main-thread] a state text that holds no rig, or a model of the rig that did not build.
  std::vector<std::string> load_warnings() const override;
  // [audio-thread, no alloc]
  bool set_param(std::size_t row, double value) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [audio-thread, no alloc]
  std::uint32_t latency() const override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  // What the tests look at.
  const Rig& rig() const { return rig_; }
  bool has_pending() const { return pending_ != nullptr; }
  float fade() const { return fade_; }
  const ChainParams& acting() const { return acting_; }
  const std::array<float, kVoltarnParams>& live() const { return live_; }

 private:
  void retarget_chain_params();
  // [audio-thread, no alloc] swaps the prepared parts in; `p` then holds the old ones.
  void install_prepared_rig(PreparedRig& p);
  void process_channel(int c, std::span<float> buf, const ChainParams& before, std::size_t n, float& in_peak);

  std::array<std::unique_ptr<RigChain>, 2> own_;
  Rig rig_;
  std::unique_ptr<PreparedRig> pending_;
  std::unique_ptr<PreparedRig> retired_;
  TapWriter taps_;
  std::optional<std::string> state_text_;
  std::optional<std::string> state_fault_;  // why state_text_ holds no rig
  const Voicing* voicing_;
  std::unique_ptr<ModelRuntime> model_;
  std::array<float, kVoltarnParams> live_{};
  std::uint64_t same_run_ = 0;
  std::shared_ptr<const TargetSection> target_;
  std::uint64_t target_pos_ = 0;
  float sample_rate_ = 48000.0f;
  float fade_ = 1.0f;
  ChainParams acting_{}, goal_{};
  float ab_goal_ = 0.0f, ab_mix_ = 0.0f;
  float out_ms_ = 0.0f;
  bool first_block_ = true;
  bool mono_ = false;
  bool was_playing_ = false;
  // No process has run since prepare: a new rig is installed at once instead of faded in.
  bool fresh_ = true;
};

}  // namespace hm::voltarn
