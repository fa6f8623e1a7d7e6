/*
 * Turns held keys and a grid of steps into timed note events, handed out one per call of
 * next_event. The time of a step follows from base_ and step_count_; the arpeggiator and the
 * sequencer both take the step at step_count_, advance the count and pass their note to
 * start_note, which tracks what is sounding. When an old note must end first, its note-off goes
 * out and the note-on waits for the next call, so a caller polls until kClockNone. Key calls edit
 * the lists the steps read, while tempo and transport calls move the grid under a running pattern.
 */
#include "engine/dsp/calmyr/pattern_clock.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {

bool PatternClock::KeyList::remove(std::uint8_t note) {
  auto end = keys.begin() + count;
  auto it = std::find_if(keys.begin(), end, [&](Key k) { return k.note == note; });
  if (it == end) return false;
  // Closing the gap keeps the keys in the order played, which puts the latest one at count - 1,
  // where sequencer_root looks for it.
  std::copy(it + 1, end, it);
  --count;
  return true;
}

// A repeated note keeps its first place and its first velocity.
void PatternClock::KeyList::add(Key key) {
  auto end = keys.begin() + count;
  if (count == keys.size() || std::any_of(keys.begin(), end, [&](Key k) { return k.note == key.note; })) return;
  keys[count++] = key;
}

void PatternClock::start(std::uint64_t position, bool transport_playing) {
  running_ = true;
  previous_tie_ = previous_glide_ = false;
  arp_counter_ = 0;
  if (transport_playing) {
    base_ = 0.0;
    // Picks the first step at or after the key: with 6000 samples per step, position 12000 gives
    // step 2 and 12001 gives step 3. The small tolerance keeps a key right on a step from slipping
    // to the next one through rounding.
    const double step = std::ceil((static_cast<double>(position) - 1e-6) / samples_per_step_);
    step_count_ = std::max<std::int64_t>(round_to<std::int64_t>(step), 0);
  } else {
    base_ = static_cast<double>(position);
    step_count_ = 0;
  }
}

// Emits nothing itself, and next_event is silent once running_ is false, so note_off reads the
// sounding note before calling this and returns the release.
void PatternClock::stop() {
  step_index_ = -1;
  pending_off_ = false;
  queued_kind_ = kClockNone;
  held_.count = 0;
  chord_.count = 0;
  released_ = false;
  running_ = false;
  sounding_ = false;
}

void PatternClock::key_on(std::uint8_t note, std::uint8_t velocity, std::uint64_t position,
                          bool transport_playing) {
  // Under latch a chord played after every key went up replaces the one still playing.
  if (latched() && (held_.count == 0 || released_)) {
    chord_.count = 0;
    released_ = false;
  }
  // Both lists take the key: held_ follows the fingers, while chord_ may outlive them under latch.
  held_.add({note, velocity});
  chord_.add({note, velocity});
  if (!running_) start(position, transport_playing);
}

ClockRelease PatternClock::note_off(std::uint8_t note) {
  held_.remove(note);
  if (latched()) {
    if (held_.count == 0) released_ = true;
    return {};
  }
  // Only the release of the last chord key ends the pattern. The note to release is the one
  // sounding, which may be an octave or a pattern offset away from the key that went up.
  if (!chord_.remove(note) || chord_.count > 0) return {};
  const bool was_sounding = sounding_;
  const std::uint8_t last = sounding_note_;
  stop();
  if (!was_sounding) return {};
  return {kClockNoteOff, last};
}

void PatternClock::set_samples_per_step(double samples) {
  // Solves base + n * old = base' + n * new for the next step n. With base 0, n = 4 and a change
  // from 6000 to 5000, the base becomes 4000 and step 4 stays at 24000. A note-off already
  // scheduled keeps its position.
  if (running_ && std::fabs(samples - samples_per_step_) > 1e-9)
    base_ += static_cast<double>(step_count_) * (samples_per_step_ - samples);
  // The floor of one sample also keeps the divisions by the step length away from zero.
  samples_per_step_ = std::max(samples, 1.0);
}

void PatternClock::transport_started(std::uint64_t song_position) {
  if (!running_) return;
  base_ = 0.0;
  // At 6000 samples per step, song position 13000 makes step 3, at 18000, the next one.
  step_count_ = round_to<std::int64_t>(std::ceil(static_cast<double>(song_position) / samples_per_step_));
}

// The next step falls right at the given position and the count restarts from 0.
void PatternClock::transport_stopped(std::uint64_t free_run_position) {
  if (!running_) return;
  base_ = static_cast<double>(free_run_position);
  step_count_ = 0;
}

// Only next_sequencer_step reads these, so the arpeggiator runs on across a segment change.
void PatternClock::set_segment_steps(std::int64_t first, std::int64_t next) {
  segment_first_step_ = first;
  next_segment_step_ = next;
}

std::uint64_t PatternClock::step_position(std::int64_t step) const {
  double p = base_ + static_cast<double>(step) * samples_per_step_;
  // Swing delays the odd steps by a fraction of a step: with base 0, length 6000 and swing 0.25,
  // step 1 falls at 7500 and step 2 stays at 12000.
  if (step & 1) p += static_cast<double>(config.swing) * samples_per_step_;
  return round_to<std::uint64_t>(p);  // a negative position saturates to 0
}

std::uint64_t PatternClock::off_after(std::uint64_t at, double gate) const {
  return round_to<std::uint64_t>(static_cast<double>(at) + samples_per_step_ * gate);
}

// The scheduled note-off when it falls by the step at `step_at` and before the limit.
ClockEvent PatternClock::due_off(std::uint64_t step_at, std::uint64_t limit) {
  // An off at the very position of the step counts as due, so it goes out before that step's note.
  // One at or past the limit stays pending for a later poll.
  if (!pending_off_ || off_position_ > step_at || off_position_ >= limit) return {};
  pending_off_ = false;
  if (!sounding_) return {};
  sounding_ = false;
  return {off_position_, kClockNoteOff, sounding_note_};
}

ClockEvent PatternClock::next_event(std::uint64_t limit) {
  if (!running_) return {};
  if (queued_kind_ != kClockNone) {
    queued_kind_ = kClockNone;
    // The step was already counted when its note-off went out, so one less gives the same position
    // again.
    return {step_position(step_count_ - 1), kClockNoteOn, queued_payload_};
  }
  const std::uint64_t at = step_position(step_count_);
  if (ClockEvent off = due_off(at, limit); off.kind != kClockNone) return off;
  if (at >= limit) return {};
  return config.seq_on ? seq_step(at, limit) : arp_step(at);
}

// A note starting at `at`: slurred from the sounding note, or after its note-off with the
// note-on queued for the next poll, or at once from silence.
ClockEvent PatternClock::start_note(std::uint64_t at, std::uint32_t payload, bool legato) {
  // The step that starts a note owns the voice: an off still pending from the last note (a long
  // gate pushed past a swung step) would otherwise cut this one short.
  pending_off_ = false;
  ClockEvent event{at, legato ? kClockLegatoNoteOn : kClockNoteOn, payload};
  // The event takes the old note before sounding_note_ is overwritten below. A slurred note sends
  // no note-off for the one it replaces.
  if (sounding_ && !legato) {
    event = {at, kClockNoteOff, sounding_note_};
    queued_kind_ = kClockNoteOn;
    queued_payload_ = payload;
  }
  sounding_ = true;
  sounding_note_ = static_cast<std::uint8_t>(payload >> 16);
  return event;
}

ClockEvent PatternClock::arp_step(std::uint64_t at) {
  step_index_ = static_cast<int>(step_count_ & 15);
  ++step_count_;
  if (chord_.count == 0) return {};
  // Sorting a copy leaves chord_ in the order played, which mode 3 and the sequencer need.
  std::array<Key, 16> order = chord_.keys;
  const std::uint64_t n = chord_.count;
  // A stable insertion sort: std::stable_sort takes a heap buffer, and sixteen keys need none.
  if (config.mode != 3)
    for (std::uint64_t i = 1; i < n; ++i)
      for (std::uint64_t j = i; j > 0 && order[j].note < order[j - 1].note; --j) std::swap(order[j], order[j - 1]);
  const std::uint64_t total = n * std::clamp<std::uint64_t>(config.octaves, 1, 4);
  std::uint64_t position = 0;
  switch (config.mode) {
    case 1:
      position = total - 1 - arp_counter_ % total;
      break;
    case 2:
      // A single position would make the cycle length 0 and the remainder undefined, so position
      // stays 0. With three positions the cycle is 4 long and runs 0, 1, 2, 1.
      if (total > 1) {
        const std::uint64_t c = arp_counter_ % (2 * total - 2);
        position = c < total ? c : 2 * total - 2 - c;  // the ends are not repeated
      }
      break;
    case 4:
      // The state starts non-zero and these steps never turn a non-zero state into zero, so the
      // sequence cannot stick.
      random_ ^= random_ << 13;
      random_ ^= random_ >> 17;
      random_ ^= random_ << 5;
      position = random_ % total;
      break;
    default:
      position = arp_counter_ % total;
  }
  ++arp_counter_;
  // Positions run through the chord once per octave: for keys 60, 64 and 67, position 4 is key 4 %
  // 3 = 1 raised by 4 / 3 = 1 octave, note 76.
  const Key entry = order[position % n];
  const auto note = static_cast<std::uint8_t>(std::min<std::uint64_t>(entry.note + 12 * (position / n), 127));
  const bool full_gate = config.gate >= 0.999;
  // At full gate no note-off is scheduled, so each note lasts until the next slurs from it; the
  // first one out of silence is a plain note-on.
  const bool legato = full_gate && sounding_;
  ClockEvent event = start_note(at, clock_payload(legato, false, note, entry.velocity), legato);
  if (!full_gate) {
    off_position_ = off_after(at, std::max(static_cast<double>(config.gate), 0.05));
    pending_off_ = true;
  }
  return event;
}

std::size_t PatternClock::next_sequencer_step() {
  const std::int64_t c = step_count_;
  // The pattern counts from the start of its segment: with segments at 0 and 20 and a length of
  // 16, step 19 plays entry 3 and step 20 plays entry 0.
  const std::int64_t origin = c < next_segment_step_ ? std::min(segment_first_step_, c) : next_segment_step_;
  // The clamp keeps the divisor above 0 and the result inside config.steps.
  const auto length = static_cast<std::int64_t>(std::clamp<std::uint64_t>(config.length, 1, kMaxPatternSteps));
  std::int64_t step = (c - origin) % length;
  if (step < 0) step += length;
  step_index_ = static_cast<int>(step);
  ++step_count_;
  return static_cast<std::size_t>(step);
}

PatternClock::Key PatternClock::sequencer_root() const {
  // The cap leaves accented steps, which play at 127, louder than plain ones.
  const auto soft = [](Key k) { return Key{k.note, std::min<std::uint8_t>(k.velocity, 100)}; };
  if (held_.count > 0) return soft(held_.keys[held_.count - 1]);
  if (chord_.count > 0) return soft(chord_.keys[chord_.count - 1]);  // the latched key
  return {60, 100};
}

ClockEvent PatternClock::play_step(std::uint64_t at, const PatternStep& step, Key root, bool may_slur) {
  // The slur is decided by the step before: its tie or glide left the note without a scheduled
  // off, so it can still be sounding here.
  const bool legato = may_slur && (previous_tie_ || previous_glide_) && sounding_;
  const auto note = static_cast<std::uint8_t>(std::clamp(int(root.note) + int(step.note), 0, 127));
  const std::uint8_t velocity = step.accent ? 127 : root.velocity;
  const bool glide = previous_glide_ && legato;
  ClockEvent event = start_note(at, clock_payload(glide, step.accent, note, velocity), legato);
  if (!step.tie && !step.glide) {
    off_position_ = off_after(at, std::clamp(static_cast<double>(config.gate), 0.05, 1.0));
    pending_off_ = true;
  }
  previous_tie_ = step.tie;
  previous_glide_ = step.glide;
  return event;
}

ClockEvent PatternClock::seq_step(std::uint64_t at, std::uint64_t limit) {
  const Key root = sequencer_root();
  const PatternStep& first = config.steps[next_sequencer_step()];
  if (first.on) return play_step(at, first, root, true);
  // A glide into a rest has no off scheduled and a long gate may reach past a swung step, so the
  // rest itself ends the note.
  if (!previous_tie_) {
    const bool was_sounding = sounding_;
    sounding_ = false;
    pending_off_ = false;
    if (was_sounding) {
      previous_tie_ = previous_glide_ = false;
      return {at, kClockNoteOff, sounding_note_};
    }
  }
  // A rest after a tie lets the note sound on through it; the walk then goes on within this poll
  // so that a run of rests costs no event.
  previous_tie_ = previous_glide_ = false;
  for (;;) {
    const std::uint64_t q = step_position(step_count_);
    if (ClockEvent off = due_off(q, limit); off.kind != kClockNone) return off;
    // The step at q is not yet counted, so the next poll takes it up from there.
    if (q >= limit) return {};
    const PatternStep& step = config.steps[next_sequencer_step()];
    if (step.on) return play_step(q, step, root, false);
    if (sounding_) {
      sounding_ = false;
      pending_off_ = false;
      return {q, kClockNoteOff, sounding_note_};
    }
  }
}

}  // namespace hm
