#pragma once
// Snib: slices of one recording played from the keyboard through 16 voices, a filter with a
// synced wobble, drive, crush, four inner effect devices and a soft-limited output stage.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/snib/recordings.h"

namespace hm {

class TapSet;

// The device's copy of one slice. A negative start marks an entry whose recording rate was
// not known yet: start and end then hold -1 minus their seconds.
struct SliceEntry {
  std::optional<float> pitch;
  double start = 0.0;
  double end = 0.0;
  float gain = 1.0f;  // linear
  float tune = 0.0f;
  bool rev = false;
};

struct KeyTarget {
  enum Kind : std::uint8_t { key = 0, pad = 1 };
  std::size_t slice = 0;
  float offset = 0.0f;  // semitones
  Kind kind = key;
};

enum class VoiceState : std::uint8_t { free = 0, playing = 1, released = 2 };

struct SnibVoice {
  std::size_t slice = 0;
  double position = 0.0;
  double rate = 1.0;
  double target_rate = 1.0;
  float pan[2] = {1.0f, 1.0f};
  std::uint64_t sequence = 0;
  double stutter_countdown = 0.0;
  float envelope = 0.0f;
  float gain = 0.0f;
  float fade = 1.0f;
  std::uint8_t key = 0;
  VoiceState state = VoiceState::free;
  bool held = false;
  std::uint8_t kind = 0;
};

class SnibDevice final : public Device {
 public:
  static constexpr std::size_t kParams = 30;
  static constexpr std::size_t kMaxSlices = 48;
  static constexpr std::size_t kVoices = 16;
  static constexpr std::size_t kChunk = 4096;
  static constexpr std::size_t kInner = 4;  // ott, compressor, delay, reverb

  // [main-thread]
  SnibDevice();
  // [main-thread]
  ~SnibDevice() override;

  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [main-thread]
  void load_state(std::optional<std::string_view> state) override;
  // [audio-thread, no alloc] always refused: the whole map comes through apply_params
  bool set_param(std::size_t, double) override { return false; }
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  void set_offline(bool offline) override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_; }
  // [main-thread] an unreadable state or a recording that does not load
  std::vector<std::string> load_warnings() const override;

  // [audio-thread, no alloc] the 30 values, clamped, in catalog order
  void set_values(const std::array<double, kParams>& values);
  // [audio-thread, no alloc]
  std::optional<KeyTarget> map_key(std::uint8_t key) const;

  // What tests and the panel read.
  std::size_t selected_slice() const { return selected_; }
  std::size_t slice_count() const { return slice_count_; }
  const SliceEntry& slice_entry(std::size_t i) const { return slices_[i]; }
  const SnibVoice& voice(std::size_t i) const { return voices_[i]; }
  bool has_recording() const { return sample_ != nullptr; }
  // The settings last sent to inner device i and how many times they were sent.
  const ParamMap& inner_settings(std::size_t i) const { return inner_maps_[i]; }
  std::uint64_t inner_sends(std::size_t i) const { return inner_sends_[i]; }

 private:
  void install(SampleRef sample);
  void resolve_slices(float recording_rate);
  void handle_event(const NoteEvent& e);
  void note_on(std::uint8_t key, std::uint8_t velocity);
  void note_off(std::uint8_t key);
  void render(std::size_t from, std::size_t to);
  void run_filter(std::size_t n, std::uint64_t position, const ProcessContext& ctx);
  void run_drive_crush(std::size_t n);
  void run_output(float* left, float* right, std::size_t n);
  double stutter_period() const;
  double param(std::size_t i) const { return params_[i]; }

  std::array<double, kParams> params_{};
  std::array<SliceEntry, kMaxSlices> slices_{};
  std::size_t slice_count_ = 0;
  std::size_t selected_ = 0;
  double last_slice_param_ = -1.0;

  std::optional<std::string> source_;
  std::optional<std::string> state_fault_;  // why the last state text did not read
  SampleRef recording_;                    // installed on the main thread
  std::unique_ptr<SampleRef> taken_;       // taken from the slot on the audio thread
  const CachedSample* sample_ = nullptr;   // whichever of the two the voices read
  std::shared_ptr<SampleSlot> slot_;

  std::array<DeviceBox, kInner> inner_;
  std::array<ParamMap, kInner> inner_maps_;
  std::array<std::uint64_t, kInner> inner_sends_{};
  bool force_ = true;
  bool offline_ = false;
  float rate_ = 48000.0f;
  double tempo_ = 120.0;

  std::array<SnibVoice, kVoices> voices_{};
  std::array<std::uint8_t, kVoices> held_keys_{};
  std::size_t held_count_ = 0;
  std::uint64_t note_counter_ = 0;

  std::vector<float> scratch_l_, scratch_r_;
  float s1_[2] = {0, 0}, s2_[2] = {0, 0};
  double wobble_phase_ = 0.0;
  float crush_counter_ = 0.0f;
  float crush_held_[2] = {0, 0};
  float gain_target_ = 0.0f, gain_smoothed_ = 0.0f;
  float drive_makeup_ = 1.0f;
  float block_peak_ = 0.0f;
  std::shared_ptr<TapSet> taps_;
};

}  // namespace hm
