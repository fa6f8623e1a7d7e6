#pragma once
// Calmyr's tempo-locked note generator: the arpeggiator plays the held keys one at a time, the
// sequencer plays the pattern transposed to the last held key. The block processing configures
// it each sub-block and polls it up to a limit; positions are absolute sample counts (the song
// position while the transport plays, else a free-running counter).
#include <array>
#include <cstdint>
#include <limits>

#include "engine/dsp/calmyr/step_pattern.h"

namespace hm {

struct PatternConfig {
  std::array<PatternStep, kMaxPatternSteps> steps{};
  std::uint64_t mode = 0;  // 0 up, 1 down, 2 up_down, 3 order, 4 random
  std::uint64_t octaves = 1;
  double beats_per_step = 0.25;
  std::uint64_t length = 16;
  float gate = 0.5f;
  float swing = 0.0f;
  bool arp_on = false;
  bool seq_on = false;
  bool arp_latch = false;
  bool seq_latch = false;
};

enum ClockEventKind : std::uint8_t { kClockNoteOn = 0, kClockLegatoNoteOn = 1, kClockNoteOff = 2, kClockNone = 255 };

// Note-ons carry the glide flag in byte 0, the accent flag in byte 1, the note in byte 2 and the
// velocity in byte 3; a note-off carries its note in byte 0.
struct ClockEvent {
  std::uint64_t position = 0;
  std::uint8_t kind = kClockNone;
  std::uint32_t payload = 0;
};

struct ClockRelease {
  std::uint8_t kind = kClockNone;  // kClockNoteOff: release `note` now
  std::uint8_t note = 0;
};

class PatternClock {
 public:
  PatternConfig config;

  // [audio-thread, no alloc] starts the pattern at the key's position: at once when the
  // transport is stopped, on the next step of the song grid when it plays.
  void start(std::uint64_t position, bool transport_playing);
  // [audio-thread, no alloc] silences the pattern and forgets the keys.
  void stop();
  // [audio-thread, no alloc] a key pressed while the pattern is on; starts a stopped clock.
  void key_on(std::uint8_t note, std::uint8_t velocity, std::uint64_t position, bool transport_playing);
  // [audio-thread, no alloc] a key released while the pattern is on.
  ClockRelease note_off(std::uint8_t note);
  // [audio-thread, no alloc] the next event before `limit`, or kind kClockNone. The limit is at
  // most a sub-block ahead: a pattern of rests is walked step by step up to it.
  ClockEvent next_event(std::uint64_t limit);

  // [audio-thread, no alloc] a new step length; a running pattern's next step keeps its time.
  void set_samples_per_step(double samples);
  // [audio-thread, no alloc] the transport started: the steps lock to the song grid.
  void transport_started(std::uint64_t song_position);
  // [audio-thread, no alloc] the transport stopped: the steps go on from the free-running count.
  void transport_stopped(std::uint64_t free_run_position);
  // [audio-thread, no alloc] the step numbers where the present time-signature segment begins
  // and the next one does; the pattern starts over at each.
  void set_segment_steps(std::int64_t first, std::int64_t next);

  bool running() const { return running_; }
  int step_index() const { return step_index_; }  // the step shown; -1 when stopped
  double samples_per_step() const { return samples_per_step_; }
  double base() const { return base_; }  // the position of step 0
  bool sounding() const { return sounding_; }
  std::uint8_t sounding_note() const { return sounding_note_; }

 private:
  struct Key {
    std::uint8_t note, velocity;
  };
  struct KeyList {
    std::array<Key, 16> keys{};
    std::uint64_t count = 0;
    bool remove(std::uint8_t note);
    void add(Key key);  // a present note or a 17th key is ignored
  };

  std::uint64_t step_position(std::int64_t step) const;
  ClockEvent due_off(std::uint64_t step_at, std::uint64_t limit);
  bool latched() const { return config.seq_on ? config.seq_latch : config.arp_latch; }
  ClockEvent arp_step(std::uint64_t at);
  ClockEvent seq_step(std::uint64_t at, std::uint64_t limit);
  ClockEvent play_step(std::uint64_t at, const PatternStep& step, Key root, bool may_slur);
  ClockEvent start_note(std::uint64_t at, std::uint32_t payload, bool legato);
  std::size_t next_sequencer_step();
  Key sequencer_root() const;
  std::uint64_t off_after(std::uint64_t at, double gate) const;

  bool pending_off_ = false;
  std::uint64_t off_position_ = 0;
  KeyList held_;   // keys physically down while the pattern is on
  KeyList chord_;  // what the arpeggiator cycles through, in the order played; kept under latch
  double base_ = 0.0;
  double samples_per_step_ = 6000.0;
  std::int64_t step_count_ = 0;  // the number of the next step
  std::uint64_t arp_counter_ = 0;
  std::int64_t segment_first_step_ = 0;
  std::int64_t next_segment_step_ = std::numeric_limits<std::int64_t>::max();
  int step_index_ = -1;
  std::uint32_t random_ = 0x51ED2701u;
  bool sounding_ = false;
  std::uint8_t sounding_note_ = 0;
  std::uint8_t queued_kind_ = kClockNone;
  std::uint32_t queued_payload_ = 0;
  bool released_ = false;  // under latch every key went up
  bool running_ = false;
  bool previous_tie_ = false;
  bool previous_glide_ = false;
};

// [any-thread, no alloc] note-on payload bytes: glide flag, accent flag, note, velocity.
constexpr std::uint32_t clock_payload(bool glide, bool accent, std::uint8_t note, std::uint8_t velocity) {
  return std::uint32_t(glide) | std::uint32_t(accent) << 8 | std::uint32_t(note) << 16 |
         std::uint32_t(velocity) << 24;
}

}  // namespace hm
