/*
 * Drives a mono or duo synth voice from incoming MIDI events and from an arpeggiator and sequencer
 * clock. Each call to process() copies the parameter rows into the clock, chooses the timeline,
 * then renders the block in stretches that end wherever a key event or clock event falls. With the
 * pattern off, keys go straight to the voice; with it on, they go to the clock, whose own events
 * play the voice. Both routes share the held-note list, the glides and the two envelopes. The
 * block ends by publishing readouts for the editor.
 */
#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/device/state_warning.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/device/param_kind.h"
#include "engine/dsp/calmyr/calmyr_params.h"
#include "engine/dsp/calmyr/calmyr_presets.h"
#include "engine/dsp/calmyr/row_ids.h"
#include "engine/tempo/tempo_map.h"
#include "engine/util/denormal_guard.h"
#include "engine/util/numerics.h"

namespace hm {

namespace r = calmyr_row;

namespace {

std::atomic<void (*)()> g_block_probe{nullptr};

// Step lengths in beats: 1/4, 1/8d, 1/8, 1/8t, 1/16, 1/16t, 1/32.
constexpr double kStepBeats[7] = {1, 0.75, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125};

// A row's value as stored: a non-finite value takes the default, then the range and, unless
// continuous, the nearest whole number.
float stored_value(std::size_t row, double value) {
  const ParamSpec& spec = calmyr_info.params[row];
  // Comes before the clamp, so an infinite value takes the default and not the nearest limit, and
  // a NaN never reaches the comparisons.
  if (!std::isfinite(value)) value = spec.default_value;
  value = std::clamp(value, spec.min, spec.max);
  if (calmyr_param_kind(row) != ParamKind::Continuous) value = round_half_away(value);
  return static_cast<float>(value);
}

}  // namespace

// The rows start at their defaults so that prepare(), which ends in a snap of the smoothed
// settings, has usable values even before the first apply_params(). The four drift sources and two
// LFOs get different starting states so they don't run in step.
CalmyrSynth::CalmyrSynth() : meters_(TapSet::make(0, 1)) {
  for (std::size_t i = 0; i < kCalmyrParamCount; ++i) values_[i] = static_cast<float>(calmyr_info.params[i].default_value);
  constexpr std::uint32_t kDriftSeeds[4] = {11, 23, 37, 53};
  for (std::size_t i = 0; i < 4; ++i) drift_[i].state = kDriftSeeds[i];
  lfo_[0].state = 7;
  lfo_[1].state = 19;
}

void CalmyrSynth::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  delay_.prepare(sample_rate);
  spring_.prepare(sample_rate);
  meters_.prepare(sample_rate);
  reset();
}

void CalmyrSynth::load_state(std::optional<std::string_view> state) {
  // No state at all is not an error; only text that fails to parse sets the flag. The parsed
  // result is dropped, and each call replaces the flag, so a later good state clears the warning.
  state_unread_ = state && !CalmyrState::from_json(*state);
}

std::vector<std::string> CalmyrSynth::load_warnings() const {
  if (!state_unread_) return {};
  return {unread_state_warning("a Calmyr state", std::nullopt, "the sound plays from its values and names no preset")};
}

void CalmyrSynth::apply_params(const ParamMap& params) {
  for (std::size_t i = 0; i < kCalmyrParamCount; ++i) {
    const ParamSpec& spec = calmyr_info.params[i];
    // The map is a full picture, not a change list: a row missing from it goes back to its
    // default.
    auto it = params.find(spec.name);
    values_[i] = stored_value(i, it == params.end() ? spec.default_value : it->second);
  }
  // Only the first call jumps the smoothed settings to the new values. Later calls leave them
  // where they are, so a change during sound isn't forced in as a step.
  if (!applied_) {
    snap_smoothing();
    applied_ = true;
  }
}

bool CalmyrSynth::set_param(std::size_t row, double value) {
  if (row < kCalmyrParamCount) values_[row] = stored_value(row, value);
  return true;
}

void CalmyrSynth::snap_smoothing() {
  compute_targets(smooth_1_);
  smooth_out_ = smooth_1_;
}

void CalmyrSynth::clear_tails() {
  delay_.clear();
  spring_.clear();
  s1_ = s2_ = s3_ = s4_ = 0.0;
  feedback_sample_ = 0.0f;
  stage_a_.clear();
  stage_b_.clear();
}

// Returns the voice to silence at once, with no release phase. Parameter values and the
// free-running position are kept. Clearing has_sounded_ makes the next note start on pitch instead
// of gliding from an old one.
void CalmyrSynth::reset() {
  clear_tails();
  for (CalmyrEnvelope* e : {&filter_env_, &amp_env_}) {
    e->stage = CalmyrEnvelope::idle;
    e->level = 0.0f;
  }
  clock_.stop();
  held_count_ = 0;
  has_sounded_ = false;
  bend_ = wheel_ = aftertouch_ = 0.0f;
  idle_ = true;
  silence_ = 0;
  snap_smoothing();
}

// ---- notes ----

bool CalmyrSynth::remove_held(std::uint8_t note) {
  auto end = held_.begin() + held_count_;
  auto it = std::find_if(held_.begin(), end, [&](Held h) { return h.note == note; });
  if (it == end) return false;
  // held_ stays in press order, oldest first, so the gap is closed by shifting and not by swapping
  // in the last entry.
  std::copy(it + 1, end, it);
  --held_count_;
  return true;
}

void CalmyrSynth::append_held(Held h) {
  if (held_count_ == held_.size()) {
    // With 16 notes held, a 17th pushes out the oldest; its later release then finds no entry and
    // is ignored.
    std::copy(held_.begin() + 1, held_.end(), held_.begin());
    --held_count_;
  }
  held_[held_count_++] = h;
}

// Needs at least one held note, since an empty list has no element to read. Row value 1 picks the
// lowest note, 2 the highest, anything else the newest.
std::uint8_t CalmyrSynth::priority_note() const {
  const auto begin = held_.begin(), end = held_.begin() + held_count_;
  auto by_note = [](Held a, Held b) { return a.note < b.note; };
  switch (round_to<int>(v(r::priority))) {
    case 1: return std::min_element(begin, end, by_note)->note;
    case 2: return std::max_element(begin, end, by_note)->note;
    default: return held_[held_count_ - 1].note;
  }
}

void CalmyrSynth::set_glides(float note1, float note2, float glide_ms) {
  const float notes[2] = {note1, note2};
  // Written as a negated test so that a NaN time also jumps straight to the notes.
  if (!(glide_ms > 0.0f)) {
    for (std::size_t i = 0; i < 2; ++i) glides_[i].jump(notes[i]);
    return;
  }
  // Glide length in samples, at least one because it is used as a divisor: 100 ms at 48000 Hz
  // gives 4800.
  const float m = std::max(glide_ms * 0.001f * sample_rate_, 1.0f);
  const bool exponential = round_to<int>(v(r::glide_curve)) == 1;
  for (std::size_t i = 0; i < 2; ++i) {
    GlideState& g = glides_[i];
    g.target = notes[i];
    g.exponential = exponential;
    if (exponential) {
      // The distance falls by 40 dB in m samples.
      g.coef = std::exp(-4.60517f / m);
    } else {
      // A linear glide starts from the current pitch, not the old target, so a new note in the
      // middle of a glide causes no jump.
      g.start = g.value;
      g.total = g.remaining = round_to<std::uint32_t>(m);
    }
  }
}

void CalmyrSynth::retarget_voices(bool glide, float glide_ms) {
  // With nothing held the pitch stays put, so a releasing note keeps its pitch.
  if (held_count_ == 0) return;
  float v1, v2;
  if (round_to<int>(v(r::voicing)) == 1 && held_count_ >= 2) {
    // Duo takes the two newest keys and sorts them, the lower to the first voice. Pressing 60, 67,
    // 64 gives 64 and 67.
    const std::uint8_t a = held_[held_count_ - 2].note, b = held_[held_count_ - 1].note;
    v1 = std::min(a, b);
    v2 = std::max(a, b);
  } else {
    v1 = v2 = priority_note();
  }
  key_pitch_ = v1;
  set_glides(v1, v2, glide && glide_ms > 0.0f && has_sounded_ ? glide_ms : 0.0f);
  has_sounded_ = true;
}

void CalmyrSynth::trigger_envelopes() {
  filter_env_.trigger();
  amp_env_.trigger();
  for (std::size_t l = 0; l < 2; ++l)
    if (v(r::lfo(l, r::lfo_retrig)) > 0.5f) lfo_[l].phase = 0.0;
}

void CalmyrSynth::release_envelopes() {
  filter_env_.release_key();
  amp_env_.release_key();
}

// Called whenever a key or a pattern note arrives, to end the idle state and restart the silence
// count.
void CalmyrSynth::wake() {
  idle_ = false;
  silence_ = 0;
}

void CalmyrSynth::all_notes_off() {
  clock_.stop();
  held_count_ = 0;
  // The envelopes are released, not zeroed, so the sound fades by its own release; the effect
  // tails are left alone.
  release_envelopes();
}

void CalmyrSynth::note_on(std::uint8_t note, std::uint8_t velocity) {
  ++note_on_count_;
  last_note_ = note;
  // Removing the note first keeps it from being listed twice and makes a repeated key the newest.
  // It also means other_held counts only different keys.
  remove_held(note);
  const bool other_held = held_count_ > 0;
  append_held({note, velocity});
  velocity_ = static_cast<float>(velocity) / 127.0f;
  accent_ = 0.0f;
  const float glide_ms = v(r::glide_ms);
  const bool always = round_to<int>(v(r::glide_mode)) == 0;
  // Glide mode 0 glides on every note; other modes need another key to be down.
  retarget_voices(glide_ms > 0.0f && (always || other_held), glide_ms);
  const bool legato_trigger = round_to<int>(v(r::env_trigger)) == 1;
  // Legato skips the restart only while the amp envelope is still active; otherwise the note would
  // make no sound.
  if (!(other_held && legato_trigger && amp_env_.active())) trigger_envelopes();
  wake();
}

void CalmyrSynth::note_released(std::uint8_t note) {
  // A release for a note not in the list must not touch the voice, which may be playing something
  // else.
  if (!remove_held(note)) return;
  if (held_count_ == 0) {
    release_envelopes();
  } else {
    const float glide_ms = v(r::glide_ms);
    // Falling back to a remaining key glides whatever the glide mode says, and the envelopes carry
    // on without a restart.
    retarget_voices(glide_ms > 0.0f, glide_ms);
  }
}

void CalmyrSynth::apply_note_event(const NoteEvent& raw, std::uint64_t position, bool playing) {
  const NoteEvent e = seven_bit_data(raw);
  const bool pattern = clock_.config.arp_on || clock_.config.seq_on;
  switch (e.status & 0xF0) {
    case 0x90:
      if (e.data2 > 0) {
        const std::uint8_t note = e.data1;
        if (pattern) {
          // The counter and last note are updated here because this route bypasses note_on().
          // Notes the clock plays don't change them, so the readouts follow keys, not pattern
          // steps.
          ++note_on_count_;
          last_note_ = note;
          clock_.key_on(note, e.data2, position, playing);
          wake();
        } else {
          note_on(note, e.data2);
        }
        break;
      }
      [[fallthrough]];  // velocity 0 is a note-off
    case 0x80:
      if (pattern) {
        // The clock decides what a key release means; the voice hears of it only when the clock
        // answers with a note-off.
        const ClockRelease rel = clock_.note_off(e.data1);
        if (rel.kind == kClockNoteOff) note_released(rel.note);
      } else {
        note_released(e.data1);
      }
      break;
    case 0xB0:
      if (e.data1 == 1) wheel_ = static_cast<float>(e.data2) / 127.0f;
      if (e.data1 == 120 || e.data1 == 123) all_notes_off();
      break;  // no sustain pedal
    case 0xD0:
      aftertouch_ = static_cast<float>(e.data1) / 127.0f;
      break;
    case 0xE0:
      // Two 7-bit halves, low first, form a 14-bit value centred on 8192: bytes 0 and 64 give 0, 0
      // and 0 give -1, and 127 and 127 give just under 1.
      bend_ = (static_cast<float>(e.data1 | e.data2 << 7) - 8192.0f) / 8192.0f;
      break;
    default:
      break;
  }
}

void CalmyrSynth::apply_clock_event(const ClockEvent& e) {
  if (e.kind == kClockNoteOff) {
    note_released(static_cast<std::uint8_t>(e.payload & 0xFF));
    return;
  }
  // From the lowest byte up, a note-on payload holds glide, accent, note and velocity: 0x643C0001
  // is velocity 100, note 60, no accent, glide on. A note-off carries its note in the lowest byte
  // instead.
  const bool legato = e.kind == kClockLegatoNoteOn;
  const bool glide_flag = (e.payload & 0xFF) != 0;
  const bool accent = ((e.payload >> 8) & 0xFF) != 0;
  const auto note = static_cast<std::uint8_t>((e.payload >> 16) & 0x7F);
  const auto velocity = static_cast<std::uint8_t>((e.payload >> 24) & 0x7F);
  if (legato) {
    held_count_ = 0;  // the previous pattern note ends without a release
  } else {
    remove_held(note);
  }
  const bool other_held = held_count_ > 0;
  const std::uint8_t previous = other_held ? held_[held_count_ - 1].note : note;
  append_held({note, velocity});
  velocity_ = static_cast<float>(velocity) / 127.0f;
  accent_ = accent ? 1.0f : 0.0f;

  // A flagged step with the glide time at 0 uses 70 ms; with it at 200 it keeps 200.
  const float glide_ms = v(r::glide_ms);
  // A sliding step glides even with the glide off.
  const float glide_time = glide_flag && glide_ms < 1.0f ? 70.0f : glide_ms;
  const bool always = round_to<int>(v(r::glide_mode)) == 0;
  const bool wanted = glide_flag || (glide_time > 0.0f && (always || other_held || legato));
  float v1, v2;
  if (round_to<int>(v(r::voicing)) == 1 && other_held) {
    v1 = std::min(note, previous);
    v2 = std::max(note, previous);
  } else {
    v1 = v2 = round_to<int>(v(r::priority)) == 0 ? note : priority_note();
  }
  key_pitch_ = v1;
  set_glides(v1, v2, glide_time > 0.0f && wanted && has_sounded_ ? glide_time : 0.0f);
  has_sounded_ = true;

  const bool legato_trigger = round_to<int>(v(r::env_trigger)) == 1;
  // A legato step leaves running envelopes alone whatever the trigger setting; overlapping notes
  // do so only in legato trigger mode.
  if (!(legato && amp_env_.active()) && !(other_held && legato_trigger && amp_env_.active())) trigger_envelopes();
  wake();
}

// ---- the block ----

void CalmyrSynth::configure_clock() {
  PatternConfig& c = clock_.config;
  for (std::size_t s = 0; s < kMaxPatternSteps; ++s) {
    PatternStep& step = c.steps[s];
    step.on = v(r::step(s, r::step_on)) > 0.5f;
    step.tie = v(r::step(s, r::step_tie)) > 0.5f;
    step.accent = v(r::step(s, r::step_accent)) > 0.5f;
    step.glide = v(r::step(s, r::step_glide)) > 0.5f;
    // Clamped before the cast, so an out-of-range value can't wrap into a different note.
    step.note = static_cast<std::int8_t>(std::clamp(round_to<int>(v(r::step(s, r::step_note))), -128, 127));
  }
  // A negative number would turn into a huge unsigned one, hence the floor here and on the
  // octaves.
  c.mode = static_cast<std::uint64_t>(std::max(round_to<int>(v(r::arp_mode)), 0));
  c.octaves = static_cast<std::uint64_t>(std::max(round_to<int>(v(r::arp_octaves)), 1));
  c.arp_on = v(r::arp_on) > 0.5f;
  c.seq_on = v(r::seq_on) > 0.5f;
  c.arp_latch = v(r::arp_latch) > 0.5f;
  c.seq_latch = v(r::seq_latch) > 0.5f;
  // The sequencer's rate, gate and swing win when both patterns are on.
  const float rate = c.seq_on ? v(r::seq_rate) : v(r::arp_rate);
  c.beats_per_step = kStepBeats[std::clamp(round_to<int>(rate), 0, 6)];
  c.gate = c.seq_on ? v(r::seq_gate) : v(r::arp_gate);
  c.swing = c.seq_on ? v(r::seq_swing) : v(r::arp_swing);
  c.length = static_cast<std::uint64_t>(std::clamp(round_to<int>(v(r::seq_length)), 1, 16));
}

void CalmyrSynth::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  // Whoever drives it: a dying voice, the delay and the spring would crawl through subnormals.
  const DenormalGuard flushed;
  if (auto* probe = g_block_probe.load(std::memory_order_relaxed)) probe();
  const auto started = std::chrono::steady_clock::now();
  const std::size_t n = std::min(left.size(), right.size());
  const double R = sample_rate_;

  // Must be read before configure_clock() overwrites the config, or the change of pattern state
  // would go unseen.
  const bool was_on = clock_.config.arp_on || clock_.config.seq_on;
  configure_clock();
  const bool now_on = clock_.config.arp_on || clock_.config.seq_on;
  // When the pattern goes off, its sounding note is read before the clock is stopped, then
  // everything is released. Keys still down don't take over; they have to be pressed again.
  if (was_on && !now_on) {
    const bool sounding = clock_.sounding();
    const std::uint8_t sounding_note = clock_.sounding_note();
    clock_.stop();
    if (sounding) note_released(sounding_note);
    held_count_ = 0;
    release_envelopes();
  } else if (!was_on && now_on && held_count_ > 0) {
    // Keys held before the pattern came on are released: the clock never saw them, so their
    // releases would not reach the voice and they would sound between the pattern's notes.
    held_count_ = 0;
    release_envelopes();
  }

  const double tempo = calmyr_tempo(ctx.tempo);
  // A quarter-beat step at 120 bpm and 48000 Hz is 48000 * 0.25 * 60 / 120 = 6000 samples.
  clock_.set_samples_per_step(R * clock_.config.beats_per_step * 60.0 / tempo);
  // Start of this block on the active timeline. While the transport is stopped a private counter
  // stands in, so patterns still run.
  const std::uint64_t B = ctx.playing ? ctx.position : free_run_position_;

  std::int64_t first_step = 0, next_step = std::numeric_limits<std::int64_t>::max();
  // Without a meter change, one segment covers all steps. Otherwise the current meter's start and
  // the next one become step numbers counted from the clock's base: at 6000 samples per step and
  // base 0, a change at 8 seconds is step 64.
  if (ctx.playing && ctx.tempo_map && ctx.tempo_map->meters().size() >= 2) {
    const TempoMap& map = *ctx.tempo_map;
    const double beats = map.seconds_to_beats(static_cast<double>(ctx.position) / R);
    const auto meters = map.meters();
    std::size_t seg = 0;
    // Finds the last meter that has begun by the block's start. The small margin keeps conversion
    // rounding from leaving a block that starts on the change in the old meter.
    for (std::size_t i = 0; i < meters.size(); ++i)
      if (meters[i].start_beat <= beats + 1e-9) seg = i;
    const double sps = clock_.samples_per_step();
    auto step_of = [&](double beat) {
      return round_to<std::int64_t>((map.beats_to_seconds(beat) * R - clock_.base()) / sps);
    };
    first_step = step_of(meters[seg].start_beat);
    if (seg + 1 < meters.size()) next_step = step_of(meters[seg + 1].start_beat);
  }
  clock_.set_segment_steps(first_step, next_step);

  // The two timelines are unrelated, so a running clock must be moved to the new one before it is
  // asked for events below.
  if (clock_.running()) {
    if (!ctx.playing && previous_playing_) clock_.transport_stopped(free_run_position_);
    if (ctx.playing && !previous_playing_) clock_.transport_started(ctx.position);
  }
  previous_playing_ = ctx.playing;

  const float tempo_f = static_cast<float>(tempo);
  std::size_t p = 0;
  auto run_to = [&](std::size_t limit) {
    for (;;) {
      const ClockEvent ce = clock_.next_event(B + limit);
      if (ce.kind == kClockNone) break;
      // Turns the event's position into a block offset, never behind what is already rendered.
      // With B at 48000, an event at 48100 lands on sample 100; an overdue one applies at once.
      const std::size_t t = std::clamp<std::size_t>(ce.position > B ? ce.position - B : 0, p, limit);
      render(left.data() + p, right.data() + p, t - p, tempo_f);
      p = t;
      apply_clock_event(ce);
    }
    render(left.data() + p, right.data() + p, limit - p, tempo_f);
    p = limit;
  };
  for (const NoteEvent& e : ctx.events) {
    // Offsets past the block's end are pulled back to it, and one earlier than the render point is
    // moved up, so time never runs backwards.
    const std::size_t limit = std::max<std::size_t>(std::min<std::size_t>(e.offset, n), p);
    run_to(limit);
    apply_note_event(e, B + limit, ctx.playing);
  }
  run_to(n);

  if (!ctx.playing) free_run_position_ += n;

  TapSet& taps = meters_.set();
  // The tap gets the mono average in pieces of at most 256 samples, which keeps the buffer on the
  // stack; an idle device writes nothing.
  if (n > 0 && !idle_) {
    float chunk[256];
    for (std::size_t at = 0; at < n; at += 256) {
      const std::size_t m = std::min<std::size_t>(256, n - at);
      for (std::size_t i = 0; i < m; ++i) chunk[i] = 0.5f * (left[at + i] + right[at + i]);
      taps.taps[0].write_block(chunk, m);
    }
  }
  taps.set_value(kReadAmpEnv, amp_env_.level);
  taps.set_value(kReadFilterEnv, filter_env_.level);
  taps.set_value(kReadStep, static_cast<float>(clock_.step_index()));
  taps.set_value(kReadNoteOns, static_cast<float>(note_on_count_));
  taps.set_value(kReadLastNote, static_cast<float>(last_note_));
  taps.set_value(kReadHeld, held_count_ > 0 ? 1.0f : 0.0f);
  taps.set_value(kReadIdle, idle_ ? 1.0f : 0.0f);
  const bool duo = round_to<int>(v(r::voicing)) == 1;
  taps.set_value(kReadVoices, held_count_ == 0 ? 0.0f : (duo && held_count_ >= 2 ? 2.0f : 1.0f));
  taps.set_value(kReadClockRunning, clock_.running() ? 1.0f : 0.0f);

  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Share of the block's real duration spent computing: 1 ms of work on 480 samples at 48000 Hz is
  // 0.1. The floor of one sample avoids dividing by zero on an empty block, and each block moves
  // the readout 5% of the way.
  const double load = elapsed / (static_cast<double>(std::max<std::size_t>(n, 1)) / R);
  cpu_load_ += (static_cast<float>(load) - cpu_load_) * 0.05f;
  taps.set_value(kReadLoad, cpu_load_);
}

void set_calmyr_block_probe(void (*probe)()) { g_block_probe.store(probe, std::memory_order_relaxed); }

}  // namespace hm
