/*
 * Turns played notes, panel commands and a chord queue into voiced chords, strums, arpeggios and
 * rhythm patterns. process_events runs the commands, then merges two event lists by time, letting
 * pattern_tick play what is due before handle_event sees each event. Output goes through emit into
 * a staging list that is sorted before it is pushed out. Three pieces of state must agree:
 * trigger_ says which notes a key, slot or queued chord owns, held_ counts the owners of each
 * sounding note, and pending_ holds delayed note-ons and note-offs. Times are samples on a running
 * counter, block_start_.
 */
#include "engine/harlune/device.h"
#include "engine/device/state_warning.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/tap/tap.h"
#include "engine/harlune/library.h"
#include "engine/tempo/tempo_map.h"

namespace hm {

namespace {

// Triggers 0-127 are keys and 128-151 the panel's 24 chord slots; audition and the queue follow.
// The ranges must not overlap, or releasing one source would end another's notes.
constexpr std::size_t kAuditionSlot = 152;
constexpr std::size_t kQueueSlot = 156;
// Reserved once in the constructor; emit stays within the capacity, so staging does not allocate
// during a block.
constexpr std::size_t kStagedEvents = 4096;

// Negative values become 0 because converting them to an unsigned type is undefined.
std::uint64_t round_samples(double v) { return v <= 0.0 ? 0 : static_cast<std::uint64_t>(std::round(v)); }

// In MIDI a note-on with velocity 0 is a note-off, so both helpers look at the velocity.
bool is_note_on(const NoteEvent& e) { return (e.status & 0xF0) == 0x90 && e.data2 > 0; }
bool is_note_off(const NoteEvent& e) { return (e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data2 == 0); }

}  // namespace

HarluneDevice::HarluneDevice() {
  taps_ = std::make_shared<TapSet>(std::vector<Tap>{});
  // The ring's two ends part here: the instance keeps the producer and the device the consumer
  // that process_events drains.
  auto ring = make_ring<UiCommand>(kHarluneRingSlots);
  commands_ = std::move(ring.consumer);
  instance_ = std::make_shared<HarluneInstance>();
  instance_->display = std::static_pointer_cast<const void>(taps_);
  instance_->producer = std::move(ring.producer);
  staged_.reserve(kStagedEvents);
  if (auto parsed = HarluneState::from_json(HarluneState::default_json()); parsed.index() == 0)
    state_ = std::move(std::get<0>(parsed));
  // Runs after the default state is parsed, since the chord map is built from state_.
  apply_params({});
}

void HarluneDevice::prepare(float sample_rate, std::size_t) {
  // The floor keeps the division by the rate in start_clock well defined.
  sample_rate_ = std::max(sample_rate, 1000.0f);
  taps_->points_per_second.store(1.0f, std::memory_order_relaxed);
  taps_->sample_rate.store(sample_rate_, std::memory_order_relaxed);
}

void HarluneDevice::apply_params(const ParamMap& params) { install(ChordMap::from_params(params, state_)); }

void HarluneDevice::load_state(std::optional<std::string_view> state) {
  // Replaces only the state. The sounding chord map stays as it was until apply_params or a
  // ChordMap message installs a new one.
  state_ = HarluneState::parse_or_default(state, &state_fault_);
}

std::vector<std::string> HarluneDevice::load_warnings() const {
  if (!state_fault_) return {};
  return {unread_state_warning("a Harlune state", *state_fault_, "playing the default set, " + *state_.set)};
}

// Takes over a chord map that is already built; false tells the caller the message was of another
// type.
bool HarluneDevice::receive_message(DeviceMessage& message) {
  auto* map = dynamic_cast<ChordMap*>(&message);
  if (!map) return false;
  install(*map);
  return true;
}

void HarluneDevice::install(const ChordMap& m) {
  // At most 24 slots are copied; with fewer, the slots past the count keep their earlier chords.
  const std::size_t count = std::min<std::uint64_t>(m.count, 24);
  std::copy_n(m.slots.begin(), count, slots_.begin());
  std::copy_n(m.styles.begin(), count, styles_.begin());
  voicing_ = m.voicing;
  scale_bits_ = m.scale_bits;
  accent_ = m.accent, strum_ms_ = m.strum_ms, humanize_ms_ = m.humanize_ms, humanize_vel_ = m.humanize_vel;
  pads_ = m.pads, scale_lock_ = m.scale_lock, latch_ = m.latch;
  tonic_ = m.tonic, base_note_ = m.base_note, outside_ = m.outside, velocity_ = m.velocity;
  strum_dir_ = m.strum_dir, arp_octaves_ = m.arp_octaves;
  arp_gate_ = m.arp_gate;
  arp_pattern_ = m.arp_pattern;
  // step_ and next_step_ were worked out for the old mode or rate, so the clock is stopped and
  // pattern_tick starts it afresh from the anchor.
  if (m.arp != arp_) clock_running_ = false;
  arp_ = m.arp;
  if (std::fabs(m.arp_rate - arp_rate_) > 1e-9) clock_running_ = false;
  arp_rate_ = m.arp_rate;
}

// Forgets held and pending notes without sending note-offs. The running sample counter is not
// reset.
void HarluneDevice::reset() {
  trigger_.fill(TriggerSlot{});
  held_.fill(0);
  pending_count_ = 0;
  memory_ = Voicing{};
  clock_running_ = false;
  queue_active_ = false;
  queue_len_ = 0;
}

// ---- output

void HarluneDevice::emit(std::uint64_t time, std::uint8_t status, std::uint8_t d1, std::uint8_t d2, bool note,
                         std::uint8_t length) {
  // The limit is the smaller of the staging capacity and the room left in the output, so the final
  // push has space for what was staged. Only refused notes are counted as dropped.
  if (staged_.size() >= std::min(staged_.capacity(), out_->capacity() - out_->size())) {
    if (note) ++dropped_;
    return;
  }
  // A time before this block is played at offset 0.
  const auto offset = static_cast<std::uint32_t>(time > block_start_ ? time - block_start_ : 0);
  staged_.push_back(NoteEvent{offset, status, d1, d2, length});
}

// A note that already sounds is ended and struck again, and its owner count goes up. If two chords
// share note 60, the first release takes the count from 2 to 1 silently and the second sends the
// note-off.
void HarluneDevice::sound(std::uint8_t note, int velocity, std::uint64_t time) {
  note &= 0x7F;
  if (held_[note] > 0) {
    emit(time, 0x80, note, 0, true);
    if (held_[note] < 255) ++held_[note];
  } else {
    held_[note] = 1;
  }
  emit(time, 0x90, note, static_cast<std::uint8_t>(std::clamp(velocity, 1, 127)), true);
}

void HarluneDevice::release_note(std::uint8_t note, std::uint64_t time) {
  note &= 0x7F;
  // A release without a matching note-on is ignored, so the count cannot wrap below zero.
  if (held_[note] == 0) return;
  if (--held_[note] == 0) emit(time, 0x80, note, 0, true);
}

bool HarluneDevice::add_pending(const PendingNote& p) {
  if (pending_count_ >= pending_.size()) {
    ++dropped_;
    return false;
  }
  pending_[pending_count_++] = p;
  return true;
}

// Cancels a strummed note (kind 1) that has not sounded yet. True tells the caller to skip
// release_note, which would otherwise take away another chord's hold on the same note.
bool HarluneDevice::take_pending_note_on(std::size_t slot, std::uint8_t note) {
  for (std::size_t i = 0; i < pending_count_; ++i)
    if (pending_[i].kind == 1 && pending_[i].slot == slot && pending_[i].note == note) {
      remove_pending(i);
      return true;
    }
  return false;
}

// A xorshift generator: a zero state would stay zero for good. The top 24 bits fit a float
// exactly, giving values from 0 up to but not including 1.
float HarluneDevice::draw() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

// ---- the note pass

void HarluneDevice::process_events(std::size_t frames, const ProcessContext& ctx, std::span<const NoteEvent> input,
                                   bool thru, EventBuffer& out) {
  out_ = &out;
  ctx_ = &ctx;
  staged_.clear();
  playing_ = ctx.playing;
  position_ = ctx.position;

  // A change of thru settles everything still pending. Waiting note-ons are dropped and removed
  // from their trigger, so a later release does not touch a note that never sounded; waiting
  // note-offs are sent at once. Patterned triggers can then be cleared, as their notes have just
  // been ended.
  if (thru != last_thru_) {
    for (std::size_t i = 0; i < pending_count_; ++i) {
      const PendingNote& p = pending_[i];
      if (p.kind == 1) {
        TriggerSlot& s = trigger_[p.slot];
        auto end = std::remove(s.notes.begin(), s.notes.begin() + s.count, p.note);
        s.count = static_cast<std::uint8_t>(end - s.notes.begin());
      } else {
        release_note(p.note, block_start_);
      }
    }
    pending_count_ = 0;
    for (TriggerSlot& s : trigger_)
      if (s.patterned) s = TriggerSlot{};
    clock_running_ = false;
    last_thru_ = thru;
  }
  // Turning latch off lets go of the chords it was holding; force is redundant for latch itself
  // but states that they must end.
  if (last_latch_ && !latch_)
    for (std::size_t t = 0; t < trigger_.size(); ++t)
      if (trigger_[t].active && trigger_[t].latched) release_slot(t, block_start_, true);
  last_latch_ = latch_;
  // A song position away from where the last block ended (a host loop or a locate) restarts a
  // synced clock on the song's grid as a transport start does; a sample back is the host's rounding.
  const double at = static_cast<double>(ctx.position), expected = static_cast<double>(expected_position_);
  // A forward gap of up to one step is accepted, while a backward move of more than one sample
  // counts as a jump.
  const bool jumped = position_known_ && (at + 1.0 < expected || at > expected + samples_per_step(ctx.tempo));
  // Starting or stopping the transport also restarts the clock, because synced and free clocks
  // compute their step times differently.
  if (clock_running_ && (playing_ != synced_ || (synced_ && jumped))) {
    clock_running_ = false;
    anchor_ = block_start_;
  }
  if (clock_running_ && !synced_ && ctx.tempo != grid_tempo_) {
    // A new tempo times the next step from the last one played, not from the anchor.
    if (step_ > origin_step_) {
      origin_ = free_step_time(step_ - 1);
      origin_step_ = step_ - 1;
    }
    grid_tempo_ = ctx.tempo;
    // A faster tempo can put the next step in the past. With steps going from 12000 to 6000
    // samples at counter 8000, a step due at 12000 would move to 6000; the origin is set to 8000
    // so it plays now and later steps count from there.
    if (free_step_time(step_) < static_cast<double>(block_start_)) origin_ = static_cast<double>(block_start_), origin_step_ = step_;
    next_step_ = round_samples(free_step_time(step_));
  }
  while (auto c = commands_.pop()) handle_command(*c, ctx);

  // Offsets beyond the block are pulled back to its last sample.
  const std::size_t last = frames > 0 ? frames - 1 : 0;
  std::size_t a = 0, b = 0;
  const auto& from_ctx = ctx.events;
  while (a < from_ctx.size() || b < input.size()) {
    // At equal offsets the context's event goes first. The merge relies on both lists being in
    // offset order.
    const bool take_ctx = b >= input.size() || (a < from_ctx.size() && from_ctx[a].offset <= input[b].offset);
    const NoteEvent& e = take_ctx ? from_ctx[a++] : input[b++];
    const std::uint64_t time = block_start_ + std::min<std::size_t>(e.offset, last);
    // Plays what falls strictly before the event. Something due at exactly the same sample waits,
    // so a key release can still cancel a strummed note due then.
    pattern_tick(time);
    handle_event(e, time);
  }
  pattern_tick(block_start_ + frames);

  // Put in time order, equal offsets keeping theirs: nearly sorted already, so insertion is cheap.
  for (std::size_t i = 1; i < staged_.size(); ++i)
    for (std::size_t j = i; j > 0 && staged_[j - 1].offset > staged_[j].offset; --j) std::swap(staged_[j - 1], staged_[j]);
  for (const NoteEvent& e : staged_) (void)out.push(e);
  block_start_ += frames;
  expected_position_ = ctx.position + frames;
  // With the transport stopped the next position is not predicted, so no jump is reported when it
  // starts.
  position_known_ = ctx.playing;
  write_readouts();
  out_ = nullptr;
  ctx_ = nullptr;
}

void HarluneDevice::handle_command(const UiCommand& c, const ProcessContext& ctx) {
  const int velocity = std::max<int>(c.velocity, 1);
  switch (c.kind) {
    case UiCommand::Kind::TriggerSlot: {
      const std::size_t s = std::min<std::size_t>(c.slot, 23);
      // Panel slots use triggers from 128 up, so a slot and a key playing the same chord are
      // released separately.
      if (c.on) trigger_chord(128 + s, velocity, block_start_, slots_[s], styles_[s], static_cast<std::uint8_t>(s));
      else release_slot(128 + s, block_start_, false);
      break;
    }
    case UiCommand::Kind::Audition:
      if (c.on) {
        trigger_chord(kAuditionSlot, velocity, block_start_, c.tones, voicing_.style, 255);
        // The readout is one higher than the pitch class because 0 stands for no root.
        root_readout_ = c.tones.root_pc + 1u;
      } else {
        release_slot(kAuditionSlot, block_start_, false);
      }
      break;
    case UiCommand::Kind::QueueChord:
      // A chord queued while the queue plays ends and empties it first, so this chord becomes the
      // first of a new queue. Chords beyond the array's size are ignored.
      if (queue_active_) stop_queue(block_start_);
      if (queue_len_ < queue_.size()) queue_[queue_len_++] = QueuedChord{c.tones, c.start, c.length, c.velocity, false, false};
      break;
    case UiCommand::Kind::StartQueue:
      queue_active_ = true;
      queue_start_ = block_start_;
      queue_tempo_ = ctx.tempo;
      // Clearing the flags lets the same queue be started again.
      for (QueuedChord& q : queue_) q.started = q.ended = false;
      break;
    case UiCommand::Kind::StopQueue:
      stop_queue(block_start_);
      // Also ends panel and audition chords, even latched ones, since it bypasses release_slot.
      // Keys, below 128, go on sounding.
      for (std::size_t t = 128; t < trigger_.size(); ++t) {
        TriggerSlot s = trigger_[t];
        if (!s.active) continue;
        trigger_[t] = TriggerSlot{};
        if (s.patterned) continue;
        for (std::size_t i = 0; i < s.count; ++i)
          if (!take_pending_note_on(t, s.notes[i])) release_note(s.notes[i], block_start_);
      }
      break;
  }
}

void HarluneDevice::handle_event(const NoteEvent& raw, std::uint64_t time) {
  if (!is_status_byte(raw.status)) return;  // a data byte in the status byte's place: no message
  const NoteEvent e = seven_bit_data(raw);
  if (!is_channel_message(e.status)) {  // a system message (clock, start, stop, song position) follows as it came
    emit(time, e.status, e.data1, e.data2, false, e.length);
    return;
  }
  const std::uint8_t type = e.status & 0xF0;
  const std::uint8_t n = e.data1;
  // Notes on MIDI channel 16 are played as they are, without chord mapping. With thru on they are
  // passed straight out and not counted in held_.
  if ((type == 0x80 || type == 0x90) && (e.status & 0x0F) == 15) {
    if (last_thru_) emit(time, type, n, e.data2, true);
    else if (is_note_on(e)) sound(n, e.data2, time);
    else release_note(n, time);
    return;
  }
  // Controllers 120 and 123 are MIDI's all sound off and all notes off. Our own note-offs go out
  // before the message is passed on.
  if (type == 0xB0 && (e.data1 == 120 || e.data1 == 123)) {
    all_notes_off(time);
    emit(time, e.status, e.data1, e.data2, false);
    return;
  }
  if (is_note_on(e)) {
    if (last_thru_) {
      // The old note is released before the new one is sounded; the other way round, the release
      // would count against the new hold.
      if (trigger_[n].active) release_slot(n, time, true);
      sound(n, e.data2, time);
      trigger_[n] = TriggerSlot{1, 0, 0, {n}, 1, 255};
      return;
    }
    ChordTones single;
    // The value 2 marks a single note for trigger_chord; chord_tones itself yields 0 or 1.
    single.bass_differs = 2;
    // With scale lock on, keys play single snapped notes and the chord map is not consulted.
    if (scale_lock_) {
      trigger_chord(n, e.data2, time, single, 0, 255);
      return;
    }
    if (const auto i = map_note(n)) {
      trigger_chord(n, e.data2, time, slots_[*i], styles_[*i], static_cast<std::uint8_t>(*i));
    } else if (outside_ != 0) {
      trigger_chord(n, e.data2, time, single, 0, 255);
    }
    return;
  }
  if (is_note_off(e)) {
    // Under thru the release is forced, so latch cannot hold a passed-through key.
    release_slot(n, time, last_thru_);
    return;
  }
  emit(time, e.status, e.data1, e.data2, false, e.length);
}

// Slots 0-6 are the first octave's white keys, 7-13 the second's and 14-23 the black keys of both.
// The white and black pattern is relative to base_note_. For the key 13 above it, octave is 1 and
// pos is 1, so the slot is 14 + 0 + 5 = 19.
std::optional<int> HarluneDevice::map_note(int n) const {
  if (pads_) {
    if (n >= 36 && n <= 42) return n - 36;
    if (n >= 43 && n <= 47) return n - 43 + 14;
    if (n >= 48 && n <= 51) return n - 48 + 7;
    return std::nullopt;
  }
  const int r = n - base_note_;
  if (r < 0 || r > 23) return std::nullopt;
  static constexpr int kWhite[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
  static constexpr int kBlack[12] = {-1, 0, -1, 1, -1, -1, 2, -1, 3, -1, 4, -1};
  const int octave = r / 12, pos = r % 12;
  if (kWhite[pos] >= 0) return kWhite[pos] + 7 * octave;
  return 14 + kBlack[pos] + 5 * octave;
}

// Looks outwards for the nearest scale note and takes the lower one on a tie. Six semitones reach
// every pitch class, so away from the ends of the range the fallback is met only when the scale is
// empty.
std::uint8_t HarluneDevice::snap(int n) const {
  auto in_scale = [&](int note) { return (scale_bits_ >> (note % 12)) & 1; };
  if (in_scale(n)) return static_cast<std::uint8_t>(n);
  for (int d = 1; d <= 6; ++d)
    for (int candidate : {n - d, n + d}) {
      const int c = std::clamp(candidate, 0, 127);
      if (in_scale(c)) return static_cast<std::uint8_t>(c);
    }
  return static_cast<std::uint8_t>(n);
}

// Starts a chord on trigger t, ending what the trigger held before. Single notes sound at once,
// patterned chords are only recorded for play_step, and others are strummed.
void HarluneDevice::trigger_chord(std::size_t t, int velocity, std::uint64_t time, const ChordTones& tones,
                                  std::uint8_t style, std::uint8_t chord_slot) {
  if (trigger_[t].active) release_slot(t, time, true);
  if (tones.bass_differs == 2) {
    std::uint8_t note = static_cast<std::uint8_t>(t & 0x7F);
    if (scale_lock_ || outside_ == 2) note = snap(note);
    sound(note, velocity, time);
    trigger_[t] = TriggerSlot{1, 0, 0, {note}, 1, 255};
    return;
  }
  // A new chord replaces the latched one; this happens before the new trigger is filled in, so it
  // cannot end itself.
  if (latch_)
    for (std::size_t s = 0; s < trigger_.size(); ++s)
      if (trigger_[s].active && trigger_[s].latched) release_slot(s, time, true);
  VoicingSettings settings = voicing_;
  settings.style = style;
  const Voicing v = voice_chord(tones, settings, memory_);
  // The upper notes are remembered with the bass set to 0, for the next voice_chord call to work
  // from.
  memory_ = Voicing{v.notes, v.count, 0};
  const VoicedNotes notes = voiced_notes(v);
  ++triggered_;
  if (chord_slot < 128) last_slot_ = chord_slot;
  TriggerSlot& slot = trigger_[t];
  slot = TriggerSlot{1, static_cast<std::uint8_t>(arp_ != 0 ? 1 : 0), 0, notes.notes, notes.count, chord_slot};
  if (arp_ != 0) {
    // Only the first patterned chord sets the anchor; chords that join a running clock follow its
    // grid.
    if (!clock_running_) anchor_ = time, step_ = 0;
    return;
  }
  const float base = velocity_ > 0 ? velocity_ : static_cast<float>(velocity);
  bool down = strum_dir_ == 1;
  if (strum_dir_ == 2) {
    down = alternate_down_;
    alternate_down_ = !alternate_down_;
  }
  // N counts all the notes, B is 1 when the first is a separate bass, and U counts the upper ones.
  const int N = notes.count, B = v.bass != 0 ? 1 : 0, U = N - B;
  const double D = static_cast<double>(strum_ms_) * sample_rate_ / 1000.0;
  for (int i = 0; i < N; ++i) {
    const bool bass = B == 1 && i == 0;
    std::uint64_t delay = 0;
    if (!bass && D > 0.0) {
      const int j = i - B;
      // The bass is not delayed by the strum. At 10 ms and 48000 Hz, D is 480, so three upper
      // notes start at 0, 480 and 960 going up, and at 960, 480 and 0 going down.
      delay = round_samples((down ? U - 1 - j : j) * D);
    }
    float vel = base;
    if (accent_ > 0.0f) {
      // At full accent and velocity 100 the top note gets 118, the bass 90 and the inner notes 80.
      const float f = N == 1 ? 0.18f : bass ? -0.1f : i == N - 1 ? 0.18f : -0.2f;
      vel *= 1.0f + accent_ * f;
    }
    // The random shift only delays a note, as it cannot play before its trigger.
    if (humanize_ms_ > 0.0f) delay += static_cast<std::uint64_t>(sample_rate_ * humanize_ms_ * draw() / 1000.0f);
    if (humanize_vel_ > 0.0f) vel += humanize_vel_ * (2.0f * draw() - 1.0f) * 20.0f;
    const int v_int = std::clamp(static_cast<int>(std::round(vel)), 1, 127);
    if (delay == 0) sound(notes.notes[i], v_int, time);
    else add_pending(PendingNote{time + delay, notes.notes[i], static_cast<std::uint8_t>(v_int), static_cast<std::uint8_t>(t), 1});
  }
}

// Ends a trigger, or with latch on merely marks it as latched unless forced. Single notes outside
// the chord map are not latched.
void HarluneDevice::release_slot(std::size_t t, std::uint64_t time, bool force) {
  TriggerSlot& s = trigger_[t];
  if (!s.active) return;
  if (!force && latch_ && (s.patterned || s.chord < 128 || s.count >= 2)) {
    s.latched = 1;
    return;
  }
  // The slot is cleared first and its notes are ended from the copy, so it no longer owns them
  // while they are released.
  const TriggerSlot was = s;
  s = TriggerSlot{};
  if (was.patterned) return;  // its notes end through their own pending note-offs
  for (std::size_t i = 0; i < was.count; ++i)
    if (!take_pending_note_on(t, was.notes[i])) release_note(was.notes[i], time);
}

void HarluneDevice::stop_queue(std::uint64_t time) {
  for (std::size_t t = kQueueSlot; t < kQueueSlot + queue_.size(); ++t) release_slot(t, time, true);
  queue_len_ = 0;
  queue_active_ = false;
  queue_readout_ = 0;
}

void HarluneDevice::all_notes_off(std::uint64_t time) {
  // One note-off per sounding note is enough, however many owners it has. Pending note-offs can be
  // dropped afterwards because their notes have already ended.
  for (std::size_t n = 0; n < held_.size(); ++n)
    if (held_[n] > 0) {
      held_[n] = 0;
      emit(time, 0x80, static_cast<std::uint8_t>(n), 0, true);
    }
  trigger_.fill(TriggerSlot{});
  pending_count_ = 0;
  clock_running_ = false;
  queue_active_ = false;
}

// ---- the pattern clock and the queue

bool HarluneDevice::any_patterned() const {
  for (const TriggerSlot& s : trigger_)
    if (s.active && s.patterned) return true;
  return false;
}

double HarluneDevice::samples_per_step(double tempo) const {
  // arp_rate_ is the step length in beats: 0.25 at tempo 120 and 48000 Hz gives 6000 samples.
  return static_cast<double>(sample_rate_) * arp_rate_ * 60.0 / std::max(tempo, 1.0);
}

// The unrounded running-counter time of step w of the free-running clock.
double HarluneDevice::free_step_time(std::uint64_t w) const {
  return origin_ + static_cast<double>(w - origin_step_) * samples_per_step(grid_tempo_);
}

// The running-counter time of a song beat while the transport plays.
std::uint64_t HarluneDevice::beat_time(double beats) const {
  const double seconds = ctx_->tempo_map ? ctx_->tempo_map->beats_to_seconds(beats) : beats * 60.0 / std::max(ctx_->tempo, 1.0);
  // The song position is shifted onto the running counter. With the block at 100000 and the song
  // at 48000, a beat at 2 s (sample 96000 at 48000 Hz) falls at 148000.
  const double t = static_cast<double>(block_start_) - static_cast<double>(position_) + std::round(sample_rate_ * seconds);
  return t <= 0.0 ? 0 : static_cast<std::uint64_t>(t);
}

void HarluneDevice::start_clock(std::uint64_t up_to) {
  synced_ = playing_;
  std::uint64_t time;
  if (playing_) {
    const double from_block = anchor_ > block_start_ ? static_cast<double>(anchor_ - block_start_) : 0.0;
    const double seconds = (from_block + static_cast<double>(position_)) / sample_rate_;
    const double beat = ctx_->tempo_map ? ctx_->tempo_map->seconds_to_beats(seconds) : seconds * std::max(ctx_->tempo, 1.0) / 60.0;
    // Takes the first grid step at or after the anchor: at beat 2.1 with rate 0.25, 8.4 rounds up
    // to step 9, beat 2.25. The small margin stops rounding error from skipping a step that lies
    // right on the anchor.
    step_ = static_cast<std::uint64_t>(std::max(0.0, std::ceil(beat / arp_rate_ - 1e-6)));
    time = beat_time(static_cast<double>(step_) * arp_rate_);
  } else {
    // A clock restarted from an anchor before this block (arp or rate changed while a
    // patterned chord held) skips the steps that lie in the past, keeping its grid.
    grid_tempo_ = ctx_->tempo;
    origin_ = static_cast<double>(anchor_);
    origin_step_ = 0;
    step_ = 0;
    if (anchor_ < block_start_)
      step_ = static_cast<std::uint64_t>(
          std::ceil(static_cast<double>(block_start_ - anchor_) / std::max(samples_per_step(grid_tempo_), 1.0) - 1e-9));
    time = round_samples(free_step_time(step_));
  }
  // Rounding may put the step just before the anchor; it is held back so that it does not play
  // ahead of its chord.
  next_step_ = std::max(time, std::min(anchor_, up_to));
  clock_running_ = true;
}

std::uint64_t HarluneDevice::queue_time(double beats) const {
  // Uses the tempo from when the queue started, so later tempo changes do not shift it.
  const double per_beat = std::max(static_cast<double>(sample_rate_) * 60.0 / queue_tempo_, 1.0);
  return queue_start_ + round_samples(beats * per_beat);
}

// Plays everything due before up_to, one item at a time. The earliest is searched for again on
// each pass because playing an item can add or remove others. On a tie the earlier search wins, so
// a pending note-off goes out before a step at the same sample and cannot cut the new note.
void HarluneDevice::pattern_tick(std::uint64_t up_to) {
  for (;;) {
    enum class What { none, pending, step, start, end } what = What::none;
    std::uint64_t best = up_to;
    std::size_t index = 0;
    for (std::size_t i = 0; i < pending_count_; ++i)
      if (pending_[i].due < best) best = pending_[i].due, what = What::pending, index = i;
    if (arp_ != 0 && any_patterned()) {
      if (!clock_running_) start_clock(up_to);
      if (next_step_ < best) best = next_step_, what = What::step;
    } else {
      // With nothing to play the clock stops, so the next patterned chord sets a new anchor.
      clock_running_ = false;
    }
    if (queue_active_) {
      for (std::size_t i = 0; i < queue_len_; ++i) {
        const QueuedChord& q = queue_[i];
        if (!q.started) {
          if (const std::uint64_t s = queue_time(q.start); s < best) best = s, what = What::start, index = i;
        } else if (!q.ended) {
          if (const std::uint64_t e = queue_time(static_cast<double>(q.start) + q.length); e < best)
            best = e, what = What::end, index = i;
        }
      }
    }
    switch (what) {
      case What::none:
        return;
      case What::pending: {
        // Copied before removal, which may reuse its place in the array.
        const PendingNote p = pending_[index];
        remove_pending(index);
        if (p.kind == 1) sound(p.note, p.velocity, p.due);
        else release_note(p.note, p.due);
        break;
      }
      case What::step:
        play_step(best);
        break;
      case What::start: {
        QueuedChord& q = queue_[index];
        q.started = true;
        trigger_chord(kQueueSlot + index, std::max<int>(q.velocity, 1), best, q.tones, voicing_.style, 255);
        queue_readout_ = static_cast<std::uint32_t>(index + 1);
        root_readout_ = q.tones.root_pc + 1u;
        break;
      }
      case What::end: {
        queue_[index].ended = true;
        release_slot(kQueueSlot + index, best, true);
        bool all = true;
        for (std::size_t i = 0; i < queue_len_; ++i) all = all && queue_[i].ended;
        // The queue stops once its last chord has ended, but the chords stay in it for another
        // start.
        if (all) {
          queue_active_ = false;
          queue_readout_ = 0;
        }
        break;
      }
    }
  }
}

// Plays one clock step at time T from the merged notes of the patterned triggers, each pitch once
// and at most 64 of them.
void HarluneDevice::play_step(std::uint64_t T) {
  std::array<std::uint8_t, 64> notes{};
  std::size_t n = 0;
  for (const TriggerSlot& s : trigger_) {
    if (!s.active || !s.patterned) continue;
    for (std::size_t i = 0; i < s.count && n < notes.size(); ++i)
      if (std::find(notes.begin(), notes.begin() + n, s.notes[i]) == notes.begin() + n) notes[n++] = s.notes[i];
  }
  std::sort(notes.begin(), notes.begin() + n);
  const std::uint64_t w = step_;
  // The next time is worked out from the step number rather than by adding a length, so rounding
  // errors do not build up.
  step_ = w + 1;
  if (synced_) {
    next_step_ = beat_time(static_cast<double>(w + 1) * arp_rate_);
  } else {
    next_step_ = round_samples(free_step_time(w + 1));
  }
  // Time must move forward by at least one sample, or pattern_tick would keep playing steps
  // without end.
  if (next_step_ <= T) next_step_ = T + 1;
  if (n == 0) return;
  const std::uint64_t L = std::max<std::uint64_t>(next_step_ - T, 1);
  const int base = velocity_ > 0 ? velocity_ : 100;
  const std::uint64_t gate = std::max<std::uint64_t>(round_samples(arp_gate_ * static_cast<double>(L)), 1);
  // The note-off belongs to no trigger (slot 255, kind 0), so releasing the chord leaves the
  // current step to ring out its length.
  auto play = [&](std::uint8_t note, int velocity, std::uint64_t length) {
    sound(note, velocity, T);
    add_pending(PendingNote{T + length, note, 0, 255, 0});
  };
  switch (arp_) {
    case 1: case 2: case 3: case 4: {
      // The pattern runs over W positions: i % n picks the note and i / n the octave. With C E G
      // over two octaves W is 6, and position 4 is E an octave up.
      const std::uint64_t W = static_cast<std::uint64_t>(arp_octaves_) * n;
      std::uint64_t i = 0;
      if (arp_ == 1) i = w % W;
      else if (arp_ == 2) i = W - 1 - (w % W);
      else if (arp_ == 3) {
        if (W >= 2) {
          // Up and down without repeating the ends: for W = 4 the period is 6 and the order is 0 1
          // 2 3 2 1.
          const std::uint64_t P = 2 * W - 2, r = w % P;
          i = r < W ? r : P - r;
        }
      } else {
        i = static_cast<std::uint64_t>(static_cast<double>(W) * draw()) % W;
      }
      play(static_cast<std::uint8_t>(std::min<std::uint64_t>(notes[i % n] + 12 * (i / n), 127)), std::min(base, 127), gate);
      break;
    }
    case 5:
      for (std::size_t i = 0; i < n; ++i) play(notes[i], std::min(base, 127), gate);
      break;
    case 6: {
      // The rhythm repeats every four beats, and p is this step's place in it.
      const double p = std::fmod(static_cast<double>(w) * arp_rate_, 4.0);
      const double h = arp_rate_ / 2.0;
      for (const RhythmHit& hit : RHYTHMS[std::min<std::uint64_t>(arp_pattern_, 19)].hits) {
        const double d = static_cast<double>(hit.beat) - p;
        // A hit belongs to the step within half a step of it: at rate 0.5, the step at beat 1
        // takes hits from 0.75 up to 1.25. The half-open range keeps a hit midway between two
        // steps from playing twice.
        if (d < -h - 1e-9 || d >= h - 1e-9) continue;
        const int velocity = std::clamp(static_cast<int>(std::round(hit.velocity * static_cast<float>(base))), 1, 127);
        // Converts the hit's length from beats: with L at 12000 and rate 0.5, one beat is 24000
        // samples.
        const std::uint64_t length =
            std::max<std::uint64_t>(round_samples(static_cast<double>(L) * hit.length / arp_rate_), 1);
        for (std::size_t i = 0; i < n; ++i) play(notes[i], velocity, length);
        break;
      }
      break;
    }
    default:
      break;
  }
}

// Publishes the state as floats, which hold whole numbers exactly only up to 2^24. The bit masks
// are therefore split into groups of 16 notes or 12 slots, and the trigger count wraps at a
// million.
void HarluneDevice::write_readouts() {
  TapSet& t = *taps_;
  for (std::size_t k = 0; k < 8; ++k) {
    std::uint32_t bits = 0;
    for (std::size_t j = 0; j < 16; ++j)
      if (held_[16 * k + j] > 0) bits |= 1u << j;
    t.set_value(harlune_readout::kNotes + k, static_cast<float>(bits));
  }
  std::uint32_t low = 0, high = 0;
  for (const TriggerSlot& s : trigger_) {
    if (!s.active || s.chord >= 24) continue;
    if (s.chord < 12) low |= 1u << s.chord;
    else high |= 1u << (s.chord - 12);
  }
  t.set_value(harlune_readout::kSlotsLow, static_cast<float>(low));
  t.set_value(harlune_readout::kSlotsHigh, static_cast<float>(high));
  t.set_value(harlune_readout::kLastSlot, last_slot_ == UINT32_MAX ? 0.0f : static_cast<float>(last_slot_ + 1));
  t.set_value(harlune_readout::kTriggered, static_cast<float>(triggered_ % 1000000));
  t.set_value(harlune_readout::kQueuePlaying, static_cast<float>(queue_readout_));
  // Covers triggers 0-127, the keys; panel, audition and queue triggers are not included.
  for (std::size_t k = 0; k < 8; ++k) {
    std::uint32_t bits = 0;
    for (std::size_t j = 0; j < 16; ++j)
      if (trigger_[16 * k + j].active) bits |= 1u << j;
    t.set_value(harlune_readout::kKeysHeld + k, static_cast<float>(bits));
  }
  t.set_value(harlune_readout::kDropped, static_cast<float>(dropped_));
  t.set_value(harlune_readout::kLastRoot, static_cast<float>(root_readout_));
}

}  // namespace hm
