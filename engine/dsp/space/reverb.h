#pragma once
// Reverb (device id "reverb"): algorithm 0 is the classic comb/allpass network; 1 plate,
// 2 hall, 3 room, 4 chamber and 5 space are an eight-line feedback delay network with input
// diffusion, modulated line lengths and frequency-dependent decay, with early reflections
// from hall on and an allpass inside every line for space. The network is designed once per
// block; per sample only glides run. An algorithm change fades out, empties the network and
// fades the new one in.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/filters/duck_follower.h"
#include "engine/dsp/filters/param_smoother.h"
#include "engine/dsp/space/comb_lines.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

class Reverb final : public Device {
 public:
  static constexpr std::size_t kLines = 8;
  // Meter taps.
  static constexpr std::size_t kInputTap = 0;
  static constexpr std::size_t kWetTap = 1;
  // Readouts in the TapSet's values, written after every block.
  static constexpr std::size_t kDuckReadout = 0;   // gain reduction, dB
  static constexpr std::size_t kPhaseReadout = 1;  // modulation phase 0..1
  static constexpr std::size_t kAlgoReadout = 2;   // active algorithm
  static constexpr std::size_t kDecayReadout = 3;  // decay time, s

  // Network values in use or designed, one per line.
  struct Network {
    std::array<float, kLines> length{};  // samples
    std::array<float, kLines> gain{};    // loop gain
    std::array<float, kLines> damp{};    // one-pole damping coefficient
  };

  // [main-thread]
  Reverb();
  // [main-thread] allocates every line
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc] in place over min(left, right) frames
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  // Inspection.
  const std::array<std::vector<Comb>, 2>& combs() const { return combs_; }
  const std::array<std::vector<Allpass>, 2>& allpasses() const { return allpasses_; }
  std::size_t network_length() const { return nf_; }
  std::size_t predelay_length() const { return np_; }
  std::uint32_t active_algo() const { return active_; }
  std::uint32_t requested_algo() const { return requested_; }
  float fade() const { return fade_; }
  float predelay_target() const { return predelay_target_; }
  float predelay_in_use() const { return smooth_[kPredelay].value; }
  std::uint32_t classic_predelay() const { return block_.classic_predelay; }
  const Network& network_in_use() const { return use_; }
  const Network& network_designed() const { return design_; }
  bool high_cut_on() const { return high_cut_on_; }
  float decay_s() const { return decay_s_; }
  const TapWriter& taps() const { return taps_; }
  // [any-thread] sum of |x| over every line, comb, allpass, state and filter of the network:
  // 0 when clear.
  double network_energy() const;
  // [any-thread] whether any line, state or filter of the network holds a subnormal number.
  bool holds_subnormals() const;

 private:
  enum Smoother : std::size_t { kPredelay, kSize, kDepth, kEarly, kWidth, kMix, kDuck, kSmoothers };
  enum Path : int { kClassic, kPlate, kReflections, kSpace };

  // Per-block values of the sample loop.
  struct Block {
    float excursion = 0.0f;  // modulation excursion at full depth, samples
    float turn_cos = 1.0f, turn_sin = 0.0f;
    float fade_step = 0.0f;
    float classic_feedback = 0.84f;
    float classic_damp = 0.16f;
    std::uint32_t classic_predelay = 1;
  };

  // [audio-thread, no alloc]
  void reset_phasors();
  // [audio-thread, no alloc] the block set-up: pre-delay target, fade start, network design
  void begin_block(const ProcessContext& ctx);
  // [audio-thread, no alloc] loop values of the active algorithm, taken at once when snapping
  void design_network();
  // [audio-thread, no alloc]
  void clear_network();
  // [audio-thread, no alloc] the fade-out ended: the requested algorithm starts from silence
  void switch_algorithm();
  // [audio-thread, no alloc]
  void write_readouts();
  // [audio-thread, no alloc] Classic's decay time from its comb feedback and damping
  float classic_decay_estimate() const;
  // [audio-thread, no alloc] runs frames until the end or until a fade-out ends; returns the
  // frames done.
  template <int kPath>
  std::size_t run(float* left, float* right, std::size_t frames, bool fade_stepped);
  // [audio-thread, no alloc]
  std::size_t run_active(float* left, float* right, std::size_t frames, bool fade_stepped);

  std::array<std::vector<Comb>, 2> combs_;
  std::array<std::vector<Allpass>, 2> allpasses_;
  // 24 lines of nf_ samples plus one guard sample mirroring the first (so a read between the
  // last and first sample needs no wrap): 8 network lines, 8 space allpass lines, then 4 left
  // and 4 right diffusers.
  std::vector<float> lines_;
  // Left then right pre-delay line of np_ samples, each with its guard sample.
  std::vector<float> predelay_;
  std::size_t nf_ = 0;
  std::size_t np_ = 0;
  TapWriter taps_;
  std::array<ParamSmoother, kSmoothers> smooth_{};
  std::uint32_t active_ = 1;
  std::uint32_t requested_ = 1;
  std::array<float, kLines> damp_state_{};
  Network use_;
  Network design_;
  std::uint32_t write_ = 0;
  std::uint32_t predelay_write_ = 0;
  std::array<float, kLines> phasor_cos_{};
  std::array<float, kLines> phasor_sin_{};
  std::array<Biquad, 2> low_cut_{};
  std::array<Biquad, 2> high_cut_{};
  DuckFollower duck_;
  float rate_ = 48000.0f;
  float fade_ = 1.0f;
  float glide_ = 0.002f;  // network smoothing coefficient, 30 ms
  std::uint32_t counter_ = 0;
  float predelay_target_ = 0.0f;
  float decay_s_ = 1.8f;
  float damping_ = 0.4f;
  float mod_rate_ = 0.6f;
  float predelay_ms_ = 20.0f;
  float predelay_sync_ = 0.0f;
  bool snap_ = true;
  bool processed_ = false;
  bool high_cut_on_ = false;
  Block block_;
};

}  // namespace hm
