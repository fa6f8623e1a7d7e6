#pragma once
// Druvon (device id "druvon"): the drum sampler. The state text names a kit of the library and
// the user's departures from it; load_state turns it into one playing record per MIDI note and
// asks the kit slot for the kit, which a loader thread builds and publishes. process takes a
// newly published kit up at its next block, turns note events into voices, renders them pad by
// pad through each pad's strip and runs the kit bus on the sum.
//
// Sections: playing records (PadSettings, PadDynamics, MicGain, DruvonVoice), the device.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/builtin/compressor.h"
#include "engine/dsp/classic/buscomp.h"
#include "engine/dsp/druvon/kit/kit_jobs.h"
#include "engine/dsp/druvon/kit/kit_slot.h"
#include "engine/dsp/druvon/kit/playable_kit.h"
#include "engine/dsp/druvon/kit_settings.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/filters/biquad_lanes.h"
#include "engine/dsp/filters/oversampler.h"
#include "engine/dsp/more/transient.h"
#include "engine/dsp/space/reverb.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// The playing record of one MIDI note, derived from its 39 pad values.
struct PadSettings {
  double pitch = 1.0;
  double start_s = 0.0;
  std::array<float, 10> eq{};
  std::array<float, 2> transient{};
  float level = 1.0f;
  float pan_l = 1.0f, pan_r = 1.0f;
  float attack_s = 0.0f, hold_s = 0.0f, decay_s = 0.0f, release_s = 0.0f;
  float lowpass_hz = 20000.0f, highpass_hz = 20.0f;
  float damping = 1.414f;
  float drive = 0.0f, vel_sens = 0.0f;
  std::int32_t choke = -1;
  float room = 1.0f;
  std::array<float, 5> comp{};
  std::uint8_t sat_type = 0;
  std::uint8_t hit = 0;
  bool gated = false, reverse = false, mute = false, solo = false;
  bool eq_on = false, comp_on = false;

  // [any-thread, no alloc]
  static PadSettings from_params(const PadValues& values);
};

// What a pad's voices render with that follows from its settings and the sample rate alone.
struct PadRender {
  float c = 0.0f;                     // the pan and level glide per sample
  float t_lp = 0.0f, t_hp = 0.0f;     // the filters' targets
  float lp_open = 0.0f, hp_open = 0.0f;  // where a gliding filter counts as open
  float decay = 1.0f, release = 1.0f;  // envelope factors per sample
  std::uint32_t attack = 0, hold = 0;  // in samples

  // [any-thread, no alloc]
  static PadRender make(const PadSettings& ps, float rate);
};

// One note's pad strip: its compressor, transient shaper, EQ and saturation state.
struct PadDynamics {
  Compressor comp;
  TransientShaper transient;
  std::array<float, 5> comp_applied;
  std::array<float, 2> transient_applied;
  std::array<Biquad, 8> eq_sections{};
  std::array<float, 10> eq_values{};
  std::array<Oversampler, 2> sat_os{};
  std::array<float, 4> dc_state{};  // last input and output, left then right
  bool eq_active = false;
  bool sat_ready = false;

  // [main-thread]
  PadDynamics();
};

struct MicGain {
  std::uint64_t mic_key = 0;
  float left = 1.0f, right = 1.0f;
};

struct DruvonVoice {
  std::array<float, 4> lp_state{}, hp_state{};
  float layer_gain = 1.0f, xfade_gain = 0.0f;
  double pos_s = 0.0, step = 0.0, tail_s = 0.0;
  std::uint64_t serial = 0;
  std::uint16_t layer = 0, xfade_layer = 0, rr = 0, xfade_rr = 0;
  float vel_gain = 0.0f;
  std::uint32_t delay = 0;
  float env = 0.0f;
  std::uint32_t stage_pos = 0;
  float fade = 1.0f, fade_rate = 0.0f;
  float gain_l = 0.0f, gain_r = 0.0f;
  float lp_g = 0.0f, hp_g = 0.0f;
  std::uint16_t pad = 0;
  std::uint8_t note = 0, layer_count = 1, stage = 0, active = 0, old_kit = 0;
};

// Kit-wide value positions in `kit_values` (the order of KitParamTable).
enum KitValue : std::size_t {
  kKitLevel, kKitGlue, kKitRoom, kKitRoomSize, kKitRoomDecay, kKitHumanizeMs, kKitHumanizeVel, kKitLayerXfade,
  kKitPolyphony, kKitRrMode, kKitBusLow, kKitBusMid, kKitBusPresence, kKitBusAir, kKitParallel, kKitBusDrive,
  kKitValues
};

// Readouts of the device's TapSet.
enum DruvonReadout : std::size_t {
  kReadGlue, kReadPeakL, kReadPeakR, kReadVoices, kReadKit, kReadNote, kReadLayer, kReadRr, kReadHits
};

class DruvonDevice final : public Device {
 public:
  static constexpr std::size_t kVoices = 80;
  static constexpr std::size_t kChunk = 8192;
  static constexpr std::size_t kMaxMics = 8;

  // [main-thread]
  DruvonDevice();
  ~DruvonDevice() override;

  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [main-thread]
  void load_state(std::optional<std::string_view> state) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  void set_offline(bool offline) override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_; }
  // [main-thread] an unreadable state, a kit not found or not read, a failed load or the
  // files of the kit that did not decode
  std::vector<std::string> load_warnings() const override;
  // [main-thread] kKitNotInstalled while the state's kit is missing from the library but listed
  // in the pack index; "" otherwise
  std::string load_status() const { return load_status_; }

  // [main-thread] asks the slot for the kit of `request_`, or for none
  void start_load();
  // [main-thread] true when the slot wants no kit or its kit is ready
  bool wait_for_kit(std::chrono::nanoseconds timeout);
  // [main-thread] releases the kits the audio side has let go of; with no audio running it
  // first tells the slot that nothing older than the present kit is read any more
  void on_main_thread(bool audio_running);

  // Inspection, for tests and tools.
  const std::shared_ptr<KitSlot>& slot() const { return slot_; }
  std::span<const DruvonVoice> voices() const { return voices_; }
  const PadSettings& pad_settings(std::uint8_t note) const { return pad_settings_[note]; }
  std::span<const MicGain> mic_gains() const { return {mic_gains_.data(), mic_gain_count_}; }
  std::span<const float> kit_values() const { return kit_values_; }
  const std::optional<KitLoadRequest>& request() const { return request_; }
  std::uint32_t room_tail() const { return room_tail_; }
  float out_gain() const { return out_gain_; }

 private:
  // Inner steps, audio thread unless marked.
  void assign_param_map(const ParamMap& incoming);
  void update_kit_bus();
  void refresh_mic_gains();
  void take_up_kit();
  void handle_event(const NoteEvent& e);
  void note_on(std::uint8_t note, std::uint8_t velocity);
  void note_off(std::uint8_t note);
  std::uint16_t pick_round_robin(const KitLayer& layer, std::size_t layer_index, std::uint8_t pn, std::uint8_t hit);
  float draw();
  void give_fade(DruvonVoice& v, float rate);
  void render_voices(float* left, float* right, std::size_t n, std::size_t offset, const ProcessContext& ctx);
  float render_voice(DruvonVoice& v, const PadSettings& ps, std::size_t n);
  float run_pad_strip(std::uint8_t note, const PadSettings& ps, std::size_t n, const ProcessContext& ctx);
  void kit_bus(float* left, float* right, std::size_t n, const ProcessContext& ctx);
  void release_old_kits();

  BusCompressor glue_;
  Reverb room_reverb_;
  std::vector<float> room_send_l_, room_send_r_;
  std::vector<PadDynamics> pad_dynamics_;
  Compressor parallel_comp_;
  std::array<Biquad, 8> bus_eq_{};
  std::array<float, 4> bus_eq_gains_{};
  std::array<Oversampler, 2> drive_os_{};
  bool drive_ready_ = false;
  std::vector<float> pad_buf_l_, pad_buf_r_, parallel_buf_l_, parallel_buf_r_;
  std::optional<std::string> state_text_;
  std::optional<std::string> fetching_;  // the kit id of an install the last state load started
  std::string load_status_;
  std::optional<KitLoadRequest> request_;
  KitSettings settings_;
  std::shared_ptr<KitSlot> slot_;
  std::array<DruvonVoice, kVoices> voices_{};
  std::array<PadSettings, 128> pad_settings_{};
  std::array<PadRender, 128> pad_render_{};  // follows pad_settings_ and rate_
  std::vector<std::uint16_t> rr_cycle_, rr_last_;  // 128 notes x 16 layers
  std::shared_ptr<TapSet> taps_;
  std::size_t max_block_ = 1024;
  const PlayableKit* kit_ = nullptr;
  const PlayableKit* prev_kit_ = nullptr;
  std::uint64_t kit_pub_ = 0, prev_pub_ = 0;  // the slot publications of kit_ and prev_kit_
  std::array<MicGain, kMaxMics> mic_gains_{};
  std::size_t mic_gain_count_ = 0;
  std::array<std::pair<float, float>, kMaxMics> kit_mic_gains_{};
  std::uint64_t serial_ = 0;
  std::array<float, kKitValues> kit_values_{};
  std::array<std::array<float, 128>, 2> note_meters_{};
  ParamMap params_;
  ParamMap glue_params_, room_params_;
  std::uint64_t library_gen_ = 0;
  float rate_ = 48000.0f;
  std::uint32_t rng_ = 2654435769u;
  float out_gain_ = 1.0f;
  std::uint32_t room_tail_ = 0;
  std::uint32_t hit_count_ = 0;
  bool any_solo_ = false;
  bool offline_ = false;
  bool raw_ = false;
  bool started_ = false;
};

inline constexpr char kKitNotInstalled[] = "not installed";

// Frames an oversampled stage takes at once.
inline constexpr std::size_t kOversampledRun = 256;

// [audio-thread, no alloc] four EQ sections in series on both channels: sections 0-3 the left
// channel's, 4-7 the right's with the same coefficients, both run side by side.
void run_eq_pair(std::array<Biquad, 8>& sections, float* left, float* right, std::size_t n);

// [any-thread] a name-to-value map of the pairs
ParamMap param_map_from_pairs(std::span<const std::pair<std::string_view, double>> pairs);

}  // namespace hm
