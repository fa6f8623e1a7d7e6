#pragma once
// Amp (device id "amp"): guitar and bass amp simulator. Per channel a fixed chain of fifteen
// second-order sections around one to three tanh stages (clean, crunch, high gain), a
// four-band tone stack and a six-section speaker cabinet. Sections a model or the cabinet
// switch skips keep their state, so switching back resumes without a click.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/device/device.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

enum class AmpModel : std::uint8_t { Clean = 0, Crunch = 1, HighGain = 2 };

// The sections of one channel, in signal order.
enum AmpSection : std::size_t {
  kInputHighPass,
  kPreDriveMid,
  kStage1Coupling,
  kStage1LowPass,
  kStage2Coupling,
  kToneBass,
  kToneMid,
  kToneTreble,
  kTonePresence,
  kCabinetFirst,
  kAmpSections = kCabinetFirst + 6,
};

struct AmpSectionDesign {
  BiquadKind kind;
  float freq_hz;
  float q;
  float gain_db;
};

// The design of one section for a model and the four tone gains (bass, mid, treble, presence).
// [any-thread, no alloc]
AmpSectionDesign amp_section_design(std::size_t section, AmpModel model,
                                    const std::array<float, 4>& tone_db);

class Amp final : public Device {
 public:
  // Readouts in the TapSet's values, linear magnitudes of the last block.
  static constexpr std::size_t kInputPeak = 0;
  static constexpr std::size_t kDrivePeak = 1;
  static constexpr std::size_t kOutputPeak = 2;

  // [main-thread]
  Amp();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  AmpModel model() const { return model_; }
  bool cab() const { return cab_; }
  float gain() const { return gain_; }
  float level() const { return level_; }
  const Biquad& section(std::size_t channel, std::size_t s) const { return chains_[channel][s]; }

 private:
  using Chain = std::array<Biquad, kAmpSections>;
  // [audio-thread, no alloc] one section of both channels over a run, in place.
  void run_section(std::size_t section, float* l, float* r, std::size_t n);
  // [audio-thread, no alloc] the whole chain over a run of both channels; grows the peaks.
  void run_chunk(float* l, float* r, std::size_t n);

  TapWriter taps_;
  std::array<Chain, 2> chains_{};
  float sample_rate_ = 48000.0f;
  float gain_ = 4.0f;
  float level_ = 1.0f;
  bool cab_ = true;
  AmpModel model_ = AmpModel::Crunch;
  float peak_in_ = 0.0f, peak_drive_ = 0.0f, peak_out_ = 0.0f;
};

}  // namespace hm
