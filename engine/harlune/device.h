#pragma once
// The chord tool: a note effect that turns one key into a voiced chord from its key map, with
// scale lock, strum, accent, humanize, latch, an arpeggiator with rhythm patterns and a queue of
// timed chords played from the editor through its command ring. All of its work happens in
// process_events on the audio thread, on fixed tables: nothing allocates or blocks there.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/device/device.h"
#include "engine/harlune/instance.h"
#include "engine/harlune/key_map.h"
#include "engine/harlune/state.h"
#include "engine/harlune/voicing.h"

namespace hm {

// Readouts of the chord tool's TapSet, written at the end of every process_events call.
namespace harlune_readout {
inline constexpr std::size_t kNotes = 0;          // 0-7: bit j of k: note 16k + j sounds
inline constexpr std::size_t kSlotsLow = 8;       // key-map slots 0-11 sounding
inline constexpr std::size_t kSlotsHigh = 9;      // key-map slots 12-23 sounding
inline constexpr std::size_t kLastSlot = 10;      // last triggered key-map slot + 1
inline constexpr std::size_t kTriggered = 11;     // chords triggered, modulo 1000000
inline constexpr std::size_t kQueuePlaying = 12;  // queue entry now playing + 1
inline constexpr std::size_t kKeysHeld = 13;      // 13-20: bit j of 13 + k: trigger slot 16k + j
inline constexpr std::size_t kDropped = 21;       // events dropped so far
inline constexpr std::size_t kLastRoot = 22;      // root pitch class + 1 of the last audition or queued chord
}  // namespace harlune_readout

class HarluneDevice final : public Device {
 public:
  // [main-thread]
  HarluneDevice();
  // [main-thread] the record its editor and commands find it by; registered by its maker
  const std::shared_ptr<HarluneInstance>& instance() const { return instance_; }

  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] builds the key map (allocates, reads the libraries): the shell calls it from
  // its main thread only and hands the audio thread a ready chord map instead
  void apply_params(const ParamMap& params) override;
  // [main-thread]
  void load_state(std::optional<std::string_view> state) override;
  // [main-thread]
  std::vector<std::string> load_warnings() const override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override {}
  // [audio-thread, no alloc]
  void process_events(std::size_t frames, const ProcessContext& ctx, std::span<const NoteEvent> input, bool thru,
                      EventBuffer& out) override;
  // [audio-thread, no alloc] forgets what sounds without ending it
  void reset() override;
  // [audio-thread, no alloc] takes a ChordMap only
  bool receive_message(DeviceMessage& message) override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_; }

  // [audio-thread, no alloc]
  void install(const ChordMap& map);

  struct TriggerSlot {
    std::uint8_t active = 0, patterned = 0, latched = 0;
    std::array<std::uint8_t, 12> notes{};
    std::uint8_t count = 0;
    std::uint8_t chord = 255;
  };

 private:
  struct PendingNote {
    std::uint64_t due;
    std::uint8_t note, velocity, slot, kind;  // kind 1: a note-on of `slot`; 0: a pattern note's note-off
  };
  struct QueuedChord {
    ChordTones tones;
    float start = 0, length = 0;
    std::uint8_t velocity = 0;
    bool started = false, ended = false;
  };

  void handle_command(const UiCommand& c, const ProcessContext& ctx);
  void handle_event(const NoteEvent& e, std::uint64_t time);
  void trigger_chord(std::size_t t, int velocity, std::uint64_t time, const ChordTones& tones, std::uint8_t style,
                     std::uint8_t chord_slot);
  void release_slot(std::size_t t, std::uint64_t time, bool force);
  void emit(std::uint64_t time, std::uint8_t status, std::uint8_t d1, std::uint8_t d2, bool note,
            std::uint8_t length = 3);
  void sound(std::uint8_t note, int velocity, std::uint64_t time);
  void release_note(std::uint8_t note, std::uint64_t time);
  bool add_pending(const PendingNote& p);
  void remove_pending(std::size_t i) { pending_[i] = pending_[--pending_count_]; }
  bool take_pending_note_on(std::size_t slot, std::uint8_t note);
  void stop_queue(std::uint64_t time);
  void all_notes_off(std::uint64_t time);
  void pattern_tick(std::uint64_t up_to);
  void start_clock(std::uint64_t up_to);
  void play_step(std::uint64_t t);
  std::uint64_t beat_time(double beats) const;
  double samples_per_step(double tempo) const;
  double free_step_time(std::uint64_t w) const;
  std::uint64_t queue_time(double beats) const;
  std::optional<int> map_note(int note) const;
  std::uint8_t snap(int note) const;
  float draw();
  void write_readouts();
  bool any_patterned() const;

  HarluneState state_;
  std::optional<std::string> state_fault_;  // why the state text last loaded did not read
  std::array<ChordTones, 24> slots_{};
  std::array<std::uint8_t, 24> styles_{};
  double arp_rate_ = 0.25, arp_gate_ = 0.6;
  std::uint64_t arp_pattern_ = 6;
  float accent_ = 0, strum_ms_ = 0, humanize_ms_ = 0, humanize_vel_ = 0;
  std::uint16_t scale_bits_ = 0x0FFF;
  VoicingSettings voicing_{0, 1, 0, 4, 52, 84, 64, 1, 0};
  bool pads_ = false, scale_lock_ = false, latch_ = false;
  std::uint8_t tonic_ = 9, base_note_ = 48, outside_ = 1, velocity_ = 0, strum_dir_ = 0, arp_ = 0, arp_octaves_ = 1;

  std::array<TriggerSlot, 192> trigger_{};
  std::array<QueuedChord, 32> queue_{};
  std::size_t queue_len_ = 0;
  bool queue_active_ = false;
  std::uint64_t queue_start_ = 0;
  double queue_tempo_ = 120.0;
  std::array<PendingNote, 384> pending_{};
  std::size_t pending_count_ = 0;
  std::array<std::uint8_t, 128> held_{};
  bool clock_running_ = false, synced_ = false;
  std::uint64_t next_step_ = 0, step_ = 0, anchor_ = 0;
  // The free-running clock's grid: step w falls at origin + (w - origin step) steps at the grid's
  // tempo, rounded once, so no rounding carries over into the next step.
  double origin_ = 0.0;
  std::uint64_t origin_step_ = 0;
  double grid_tempo_ = 120.0;
  // Where the song position of the next block should be, while the transport plays.
  std::uint64_t expected_position_ = 0;
  bool position_known_ = false;
  Voicing memory_;
  bool alternate_down_ = false;
  std::uint32_t rng_ = 0x9e3779b9u;
  std::uint32_t triggered_ = 0, dropped_ = 0;
  std::uint32_t last_slot_ = UINT32_MAX;
  std::uint32_t queue_readout_ = 0, root_readout_ = 0;
  bool last_thru_ = false, last_latch_ = false, playing_ = false;
  std::uint64_t position_ = 0, block_start_ = 0;

  // The call in progress: its output and what it was handed.
  EventBuffer* out_ = nullptr;
  const ProcessContext* ctx_ = nullptr;
  std::vector<NoteEvent> staged_;  // this call's output before it is put in time order

  float sample_rate_ = 48000.0f;
  RingConsumer<UiCommand> commands_;
  std::shared_ptr<TapSet> taps_;
  std::shared_ptr<HarluneInstance> instance_;
};

}  // namespace hm
