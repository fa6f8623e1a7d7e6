#pragma once
// Pellum (device id "sampled"): plays one recorded instrument of the instrument library. The
// state text names the instrument and articulation; a background job loads it and hands it over
// through the device's InstrumentSlot, and process swaps it in at the start of a block. Notes go
// through a playing profile (generic, or fretted for instruments with strings) to 64 sample
// voices; the mix gets level, a tilt tone control and the blend of two recorded outputs.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/device/device.h"
#include "engine/dsp/sampled/fretted_profile.h"
#include "engine/dsp/sampled/instrument_jobs.h"
#include "engine/dsp/sampled/profile.h"
#include "engine/dsp/sampled/voice.h"
#include "engine/dsp/tap/tap.h"

namespace hm::sampled {

// Parameter rows, in catalog order.
enum PellumParam : std::size_t {
  kLevelDb, kTone, kReleaseMs, kLegatoParam, kSlideMs, kReleaseNoise, kFretNoise, kHumanize, kVelCurve,
  kStringLock, kChanStrings, kBlend, kPellumParams
};

// Readouts of the device's TapSet.
enum PellumReadout : std::size_t {
  kReadLoad = 0, kReadVoices = 1, kReadArticulation = 2, kReadPeak = 3, kReadFret = 4, kReadStringFret = 8,
  kReadStringLevel = 16, kReadNoteArticulation = 24, kReadNoteZone = 25, kReadNoteLayer = 26, kReadNoteSample = 27,
  kReadNoteCounter = 28
};

class PellumDevice final : public Device {
 public:
  static constexpr std::size_t kChunk = 4096;

  // [main-thread]
  PellumDevice();
  ~PellumDevice() override;

  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [main-thread]
  void load_state(std::optional<std::string_view> state) override;
  // [audio-thread, no alloc]
  bool set_param(std::size_t row, double value) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  void set_offline(bool offline) override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_; }
  // [main-thread] an unreadable state, an instrument not found or not loaded, or its sample files
  // that did not decode
  std::vector<std::string> load_warnings() const override;

  // [main-thread] true when nothing is requested or the requested instrument is in the slot;
  // waits up to `timeout` for its job
  bool wait_for_load(std::chrono::nanoseconds timeout = std::chrono::seconds(60));

  // Inspection, for tests and tools.
  const std::shared_ptr<InstrumentSlot>& slot() const { return slot_; }
  const std::optional<InstrumentRequest>& request() const { return request_; }
  const VoicePool& voices() const { return *voices_; }
  const LoadedInstrument* playing() const { return playing_; }
  std::size_t articulation() const { return articulation_; }
  const PlaySettings& settings() const { return settings_; }
  const FrettedProfile& fretted() const { return fretted_; }
  float level() const { return level_; }
  std::uint64_t clock() const { return clock_; }

 private:
  void derive_settings();
  void request_instrument();
  void select_articulation();
  void take_up_instrument();
  void handle_event(const NoteEvent& e, std::uint64_t clock);
  void render_voices(float* left, float* right, std::size_t frames);
  void output_stage(float* left, float* right, std::size_t frames);
  void write_readouts();

  std::optional<InstrumentRequest> request_;
  std::optional<std::string> state_text_;
  std::shared_ptr<InstrumentSlot> slot_;
  std::uint64_t wanted_articulation_ = 0;
  bool offline_ = false;
  std::unique_ptr<VoicePool> voices_;
  GenericProfile generic_;
  FrettedProfile fretted_;
  std::array<Profile*, 2> profiles_{&generic_, &fretted_};
  std::shared_ptr<TapSet> taps_;
  // The audio side's instruments: read from the slot's publications, never released here.
  const LoadedInstrument* playing_ = nullptr;
  const LoadedInstrument* previous_ = nullptr;
  std::uint64_t playing_pub_ = 0, previous_pub_ = 0;
  std::size_t profile_index_ = 0;
  std::size_t articulation_ = 0;
  std::array<double, kPellumParams> params_{};
  std::array<float, 2> tone_state_{};
  std::uint64_t clock_ = 0;
  std::array<float, 128> key_levels_{};
  PlaySettings settings_;
  float sample_rate_ = 48000.0f;
  float level_ = 1.0f, tone_ = 0.0f, blend_ = 0.0f;
  float peak_ = 0.0f;
  std::uint32_t rng_ = 625341585u;
  std::uint32_t note_counter_ = 0;
  bool processing_ = false;
};

}  // namespace hm::sampled
