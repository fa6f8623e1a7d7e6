#pragma once
// The classic Freeverb room: a pre-delay, eight parallel damped combs and four series
// allpasses per channel, a high-pass on each wet channel, a width matrix and a wet/dry mix.
// Not a device of its own: the effects rack's reverb unit owns one, prepares it for its
// rate, sets its parameters, clears it and runs it on its blocks.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/device/params.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/space/comb_lines.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

class Freeverb {
 public:
  // Meter taps written per sample through their holds.
  static constexpr std::size_t kInputTap = 0;
  static constexpr std::size_t kWetTap = 1;

  // [main-thread] writes meter taps 0 and 1 of the owner's set; unsized until prepare.
  explicit Freeverb(TapWriter taps = TapSet::make(2, 0));

  // [main-thread] sizes every line for the rate, all zero; allocates.
  void prepare(float sample_rate);
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params);
  // [audio-thread, no alloc] in place; right holds at least left.size() samples.
  void process(std::span<float> left, std::span<float> right);
  // [audio-thread, no alloc] silences every line and filter; positions run on.
  void reset();

  const std::array<std::vector<Comb>, 2>& combs() const { return combs_; }
  const std::array<std::vector<Allpass>, 2>& allpasses() const { return allpasses_; }
  std::size_t predelay_length() const { return predelay_.size(); }
  std::uint64_t predelay_samples() const { return predelay_samples_; }
  std::uint64_t predelay_pos() const { return predelay_pos_; }
  const TapWriter& taps() const { return taps_; }

 private:
  std::array<std::vector<Comb>, 2> combs_;
  std::array<std::vector<Allpass>, 2> allpasses_;
  std::vector<float> predelay_;
  TapWriter taps_;
  std::uint64_t predelay_pos_ = 0;
  std::uint64_t predelay_samples_ = 1;
  std::size_t stretch_ = 0;  // samples worked at a time: at most 64 and at most the shortest line
  std::array<Biquad, 2> wet_filter_{};
  float sample_rate_ = 48000.0f;
  float size_ = 0.6f;
  float damping_ = 0.4f;
  float width_ = 1.0f;
  float wet_ = 0.2f;
};

}  // namespace hm
