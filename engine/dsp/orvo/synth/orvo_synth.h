#pragma once
// The Orvo wavetable synthesizer as a device: forty voices driven by a block loop that turns MIDI
// into notes and controller values, a control-rate engine that smooths parameters, runs the
// shared LFOs and the modulation rows aimed at the output and the rack, the effects rack, and the
// output stage. The voice type is a parameter so the loop can be exercised with a probe voice;
// the device itself plays `OrvoVoice` (orvo_device.h).
//
// Where the design names one state twice, one field serves: the knob positions heading for their
// targets are `targets_`, the present positions and smoothed values live in the voice context,
// the smoothed macros are the context's macros and the output gain reached is `prev_gain_`.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "engine/device/device.h"
#include "engine/dsp/orvo/rack/rack.h"
#include "engine/dsp/orvo/synth/osc_tables.h"
#include "engine/dsp/orvo/synth/output_stage.h"
#include "engine/dsp/orvo/synth/shared_lfo.h"
#include "engine/dsp/orvo/voice/voice_context.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// Readouts of the device's tap set.
inline constexpr std::size_t kOrvoReadoutVoices = 0;
inline constexpr std::size_t kOrvoReadoutLoad = 1;
inline constexpr std::size_t kOrvoReadoutPeakLeft = 2;
inline constexpr std::size_t kOrvoReadoutPeakRight = 3;
inline constexpr std::size_t kOrvoReadoutSources = 4;  // 23 live source values, source 0 first
inline constexpr std::size_t kOrvoReadoutIdle = 30;

inline constexpr std::size_t kOrvoNoteStack = 32;

template <OrvoVoiceShape Voice>
class OrvoSynthT final : public Device {
 public:
  // [main-thread] every row at its default, all voices free, asleep until the first note.
  OrvoSynthT();

  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards. Factory tables are only
  // looked up here: the caller holds the tables its values select (OrvoTableKeeper).
  void apply_params(const ParamMap& params) override;
  // [main-thread] builds the user wavetables of the state when they changed.
  void load_state(std::optional<std::string_view> state) override;
  // [main-thread] a state text that did not read.
  std::vector<std::string> load_warnings() const override;
  // [audio-thread, no alloc] always taken; table and rack-redesign rows wait for apply_params.
  bool set_param(std::size_t row, double value) override;
  // [audio-thread, no alloc] the audio input is ignored and overwritten.
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread] takes the link its instance's table keeper offers.
  bool receive_message(DeviceMessage& message) override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  // The engine's own steps, reachable for tests.
  // [audio-thread, no alloc] rebuilds the modulation rows and flags from the values.
  void update_params();
  // [audio-thread, no alloc] the voice a new poly note starts on; may turn one into fading.
  std::size_t allocate_voice();
  // [audio-thread, no alloc] renders one stretch between events in control blocks.
  void control_block(std::span<float> left, std::span<float> right, const ProcessContext& ctx,
                     std::uint64_t song_position);

  const OrvoVoiceContext& context() const { return ctx_; }
  const Voice& voice(std::size_t i) const { return voices_[i]; }
  Voice& voice(std::size_t i) { return voices_[i]; }
  const OrvoRack& rack() const { return rack_; }
  const OrvoModRows& global_rows() const { return global_rows_; }
  const OrvoSourceValues& live_sources() const { return live_; }
  const LfoState& shared_lfo(std::size_t n) const { return lfos_[n]; }
  const OrvoOscTables& tables() const { return tables_; }
  std::span<const float, kOrvoParamCount> target_positions() const { return targets_; }
  std::uint64_t control_block_size() const { return control_block_size_; }
  std::uint64_t held_keys() const { return held_keys_; }
  std::uint64_t note_counter() const { return note_counter_; }
  std::size_t stacked_notes() const { return stack_count_; }
  bool sustained(std::uint8_t note) const { return sustained_[note & 0x7F]; }
  bool pedal_down() const { return pedal_; }
  bool idle() const { return idle_; }
  bool smoothing() const { return smoothing_; }
  float previous_gain() const { return prev_gain_; }
  float last_note() const { return last_note_; }

 private:
  struct StackEntry {
    std::uint8_t note = 0;
    float velocity = 0.0f;
  };

  void handle_event(const NoteEvent& e);
  void note_on(std::uint8_t note, float velocity, std::uint8_t channel);
  void note_off(std::uint8_t note);
  void control_change(std::uint8_t channel, std::uint8_t controller, std::uint8_t value);
  void release_all_held();
  void remove_from_stack(std::uint8_t note);
  void retrigger_lfos();
  void snap_to_targets();
  bool any_voice_sounding() const;
  std::uint64_t mode() const;
  void smooth_parameters(float block_ms);
  void update_live_sources(float follower);
  float apply_global_rows();
  void publish_tables();
  void write_readouts(std::span<const float> left, std::span<const float> right);

  OrvoRack rack_;
  std::array<Voice, kOrvoVoiceCount> voices_{};
  TapWriter taps_;
  std::array<bool, 128> sustained_{};
  OrvoVoiceContext ctx_;
  MonoBass mono_bass_;
  OrvoModRows global_rows_;
  LfoStates lfos_{};
  std::array<StackEntry, kOrvoNoteStack> stack_{};
  std::size_t stack_count_ = 0;
  std::uint64_t held_keys_ = 0;
  std::uint64_t note_counter_ = 0;
  std::uint64_t control_block_size_ = 16;
  std::uint64_t silence_counter_ = 0;
  std::array<float, kOrvoParamCount> targets_{};
  ChaosState chaos_;
  float last_note_hz_ = 220.0f;
  std::array<float, kRackRows> rack_values_{};
  OrvoSourceValues live_{};
  float last_note_ = 60.0f;
  std::uint32_t note_generator_ = 0x2F6E2B1Du;
  float bend_ = 0.0f, wheel_ = 0.0f, aftertouch_ = 0.0f;
  float prev_gain_ = 0.5f;
  float cpu_load_ = 0.0f;
  std::array<bool, kOrvoParamCount> modulatable_{};
  OrvoOscTables tables_;
  std::optional<std::string> state_fault_;  // why the state text last loaded did not read
  bool smoothing_ = false;
  bool params_dirty_ = false;
  bool pedal_ = false;
  bool idle_ = true;
  bool applied_once_ = false;
};

}  // namespace hm
