/*
 * Turns one host audio call into device calls on the audio thread. A call first takes a newly
 * published device and a waiting message from the rings, reads the transport, then merges events
 * into changes_ and notes_ and sorts both by time. Those lists drive the sub-block loop, where due
 * changes are applied before the frames after them are rendered. For audio devices a sub-block
 * passes through the work buffers: input, device, tails, host output; note effects go from events
 * to events instead. Replaced devices and used messages travel back over the return rings, and the
 * status word with a host callback tells the main thread.
 */
#include "clap-plugins/runtime.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/util/denormal_guard.h"
#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"
#include "engine/util/time_order.h"

namespace hm {
namespace {

using namespace hm::clap;

// Input channel c of a port, or null when the port, its buffer or the pointer is missing.
const float* input_channel(const clap_process& p, std::uint32_t port, std::uint32_t c) {
  if (!p.audio_inputs || port >= p.audio_inputs_count) return nullptr;
  const clap_audio_buffer& b = p.audio_inputs[port];
  if (!b.data32 || b.channel_count == 0) return nullptr;
  // A channel past the last one falls back to the last, so a mono port feeds both sides: c = 1
  // with one channel reads data32[0]. The check for zero channels above keeps channel_count - 1
  // from wrapping.
  return b.data32[std::min(c, b.channel_count - 1)];
}

// Host samples into a work buffer, as a device may take them (NaN and infinities silent, the
// rest held to a level no filter or envelope overflows on) before any device sees them.
void read_input(const float* src, std::uint32_t s, std::span<float> dst) {
  if (!src) {
    std::fill(dst.begin(), dst.end(), 0.0f);
    return;
  }
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = playable_input(src[s + i]);
}

// Values below the smallest normal float lose their sign too: -1e-40 becomes +0.
float denormal_to_zero(float v) { return std::fabs(v) < kSmallestNormal ? 0.0f : v; }

// Rounds a frame down to the 16-frame grid: 37 / 16 * 16 = 32. A change therefore takes effect up
// to 15 frames early and never late.
std::uint32_t grid(std::uint32_t t) { return t / kEventGrid * kEventGrid; }

}  // namespace

// Devices and messages go to the audio thread and come back in rings of the same box type. The two
// ends of a ring land in different structs, so each end belongs to one thread.
std::pair<MainRings, AudioRings> make_instance_rings() {
  auto snaps = make_ring<SnapshotBox>(kRingSlots);
  auto snap_returns = make_ring<SnapshotBox>(kRingSlots);
  auto msgs = make_ring<MessageBox>(kRingSlots);
  auto msg_returns = make_ring<MessageBox>(kRingSlots);
  return {MainRings{std::move(snaps.producer), std::move(snap_returns.consumer),
                    std::move(msgs.producer), std::move(msg_returns.consumer)},
          AudioRings{std::move(snaps.consumer), std::move(snap_returns.producer),
                     std::move(msgs.consumer), std::move(msg_returns.producer)}};
}

// row_ and params_ are references: setup.params must not be null, and the list it points to must
// outlive the runtime.
AudioRuntime::AudioRuntime(RuntimeSetup setup)
    : row_index_(setup.row),
      row_(DEVICE_ROWS[setup.row]),
      params_(*setup.params),
      store_(std::move(setup.store)),
      editor_(std::move(setup.editor_queue)),
      host_(setup.host),
      running_(std::move(setup.running)),
      rings_(std::move(setup.rings)),
      generation_source_(setup.generation),
      sample_rate_(setup.sample_rate),
      latency_(setup.latency),
      takes_chord_map_(setup.takes_chord_map) {
  // Sized once to the longest sub-block, so the audio thread only takes spans of these buffers and
  // never resizes them.
  for (auto* b : {&work_l_, &work_r_, &side_l_, &side_r_, &tail_l_, &tail_r_, &dry_l_, &dry_r_})
    b->assign(kMaxSubBlock, 0.0f);
  sidechain_here_ = row_has_sidechain(row_index_);
  carrier_input_ = row_record(row_index_).second_input == SecondInput::carrier;
  // The generation at construction is the baseline, so the first process call reports the library
  // only if it has changed since.
  if (generation_source_) generation_ = generation_source_();
}

// The bits are set before the callback is requested, so the main thread finds them when it is
// called. They are added by OR and leave other pending bits in place.
void AudioRuntime::raise(std::uint32_t bits) {
  store_->status.fetch_or(bits, std::memory_order_acq_rel);
  if (host_ && host_->request_callback) host_->request_callback(host_);
}

clap_process_status AudioRuntime::process(const clap_process* p) {
  if (!p) return CLAP_PROCESS_ERROR;
  // Decaying filters, envelopes and tails of every device run in flush-to-zero for the call.
  const DenormalGuard flushed;
  const std::uint32_t frames = p->frames_count;

  if (generation_source_) {
    const std::uint64_t g = generation_source_();
    // Only a difference counts: several library changes between two calls give one report.
    if (g != generation_) {
      generation_ = g;
      raise(kStatusLibrary);
    }
  }
  // The new device comes in before the message and the apply-all request are handled, so both
  // reach the device that renders this block.
  take_new_engine();
  // At most one message is taken per call; further ones wait in the ring.
  if (auto msg = rings_.messages.pop()) {
    (void)running_->device->receive_message(**msg);
    // A full return ring gives the box back. It is released rather than destroyed, because this
    // thread must not free memory.
    if (auto refused = rings_.message_returns.push(std::move(*msg))) (void)refused->release();
    raise(kStatusReturned);
  }
  // Testing and clearing the bit is one atomic step, so a request raised just afterwards stays set
  // for the next call.
  if (store_->status.fetch_and(~kStatusApplyAll, std::memory_order_acq_rel) & kStatusApplyAll)
    running_->device->apply_params(running_->params);

  read_transport(p->transport);
  // merge_events clamps times to frames - 1, which would wrap for a call without frames; hence at
  // least 1.
  merge_events(p->in_events, std::max(frames, 1u), p->out_events, true);
  // A careless host lists a block's events out of time order: the sub-blocks and every device
  // take them in order.
  if (sort_by_time(changes_.writable_items(), std::span(change_order_), [](const ParamChange& c) { return c.time; }))
    for (const ParamChange& c : changes_.items()) store_->set_value(c.record, c.value);  // the latest wins
  sort_by_time(notes_.writable_items(), std::span(note_order_), [](const BlockNote& n) { return n.time; });
  // No device runs in a call without frames: its notes wait for the next block's first frame, so
  // a note-off there still ends its note.
  if (frames == 0) {
    // merge_events has already moved the notes held by earlier calls into notes_, so the copy
    // carries them on together with the new ones, all at time 0.
    held_notes_.clear();
    for (const BlockNote& n : notes_.items()) (void)held_notes_.push(n);  // as large as notes_
  }

  std::size_t c = 0, k = 0;
  for (std::uint32_t s = 0, e = 0; s < frames; s = e) {
    apply_changes_until(c, s, false);
    e = std::min(s + kMaxSubBlock, frames);
    // Changes due at s are already applied, so the next grid time lies after s and the sub-block
    // is never empty. For 2048 frames and one change at frame 100 (grid 96), the sub-blocks are 0
    // to 96, 96 to 1120 and 1120 to 2048.
    if (c < changes_.size() && grid(changes_[c].time) <= e) e = grid(changes_[c].time);
    sub_notes_.clear();
    for (; k < notes_.size() && notes_[k].time < e; ++k) {
      const BlockNote& n = notes_[k];
      // The device counts from the start of the sub-block: a note at frame 100 in the one starting
      // at 96 gets offset 4.
      sub_notes_.push(NoteEvent{n.time - s, n.status, n.data1, n.data2, n.length});
    }
    run_sub_block(*p, s, e);
  }
  // Changes remain here only when the call had no frames, since otherwise each grid time lies
  // inside the block and has ended a sub-block.
  apply_changes_until(c, 0, true);

  if (playing_) position_ += frames;
  finish_block();
  return CLAP_PROCESS_CONTINUE;
}

void AudioRuntime::take_new_engine() {
  auto next = rings_.snapshots.pop();
  if (!next) return;
  SnapshotBox old = std::move(running_);
  running_ = std::move(*next);
  // A fresh audio device leaves the old one sounding in tails_; in the other cases the old
  // snapshot goes straight to the return ring.
  if (running_->fresh && row_.kind != DeviceKind::NoteEffect)
    tails_.place(std::move(old), rings_.snapshot_returns);
  else
    hand_back(rings_.snapshot_returns, std::move(old));
  if (row_.kind == DeviceKind::NoteEffect) end_forwarded_ = true;
  raise(kStatusReturned);
  store_pass();
}

// A rebuilt device was made from the values of its build time; bring it up to the store's.
void AudioRuntime::store_pass() {
  bool refused = false;
  for (std::size_t i = 0; i < params_.records.size(); ++i) {
    const HostParam& rec = params_.records[i];
    const double v = store_->value(i);
    // A record without a catalogue row is the sidechain switch: it lives as a flag on the snapshot
    // and is not sent to the device.
    if (!rec.catalog_row) {
      if (v != (running_->sidechain_on ? 1.0 : 0.0)) running_->sidechain_on = v >= 0.5;
      continue;
    }
    auto it = running_->params.find(rec.name);
    if (it == running_->params.end() || it->second == v) continue;  // NaN never compares equal
    // The |= makes apply_change run for each differing record, even after an earlier refusal.
    refused |= apply_change(ParamChange{v, 0, static_cast<std::uint32_t>(i)});
  }
  if (refused) running_->device->apply_params(running_->params);
}

// Tempo, signature and play state start from defaults on each call, while position_ keeps its own
// count when the host gives no timeline.
void AudioRuntime::read_transport(const clap_event_transport* t) {
  tempo_ = 120.0;
  signature_ = {};
  playing_ = false;
  if (t) {
    // host_tempo_ survives the reset to 120 above, so playable_tempo is handed the last accepted
    // tempo along with the new one.
    if (t->flags & CLAP_TRANSPORT_HAS_TEMPO) tempo_ = host_tempo_ = playable_tempo(t->tempo, host_tempo_);
    if ((t->flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) && t->tsig_num != 0 && t->tsig_denom != 0)
      signature_ = {t->tsig_num, t->tsig_denom};
    playing_ = (t->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    double seconds = -1.0;
    bool has_position = true;
    // Seconds win when the host gives both timelines. Beats are converted as if the current tempo
    // had held from the start: beat 8 at 120 BPM is 8 * 60 / 120 = 4 s, or frame 192000 at 48 kHz.
    if (t->flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE)
      seconds = static_cast<double>(t->song_pos_seconds) / static_cast<double>(CLAP_SECTIME_FACTOR);
    else if (t->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE)
      seconds = static_cast<double>(t->song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR) *
                60.0 / tempo_;
    else
      has_position = false;
    // A negative time, as in a pre-roll, becomes frame 0, because position_ is unsigned.
    if (has_position)
      position_ = round_to<std::uint64_t>(std::max(0.0, seconds * static_cast<double>(sample_rate_)));
  }
  // The three values are stored independently, so a reader may briefly see a new tempo beside an
  // old position.
  store_->tempo.store(tempo_, std::memory_order_relaxed);
  store_->playing.store(playing_ ? 1 : 0, std::memory_order_relaxed);
  store_->position_s.store(
      static_cast<double>(position_) / std::max(static_cast<double>(sample_rate_), 1.0),
      std::memory_order_relaxed);
}

// Applies changes from index c while their grid time is at or before `limit` (or all of them);
// then the whole map once when the device refused any. Returns whether any was refused.
bool AudioRuntime::apply_changes_until(std::size_t& c, std::uint64_t limit, bool all) {
  bool refused = false;
  // c is the caller's cursor; it moves past each applied change, so successive calls with growing
  // limits apply none twice.
  for (; c < changes_.size() && (all || grid(changes_[c].time) <= limit); ++c)
    refused |= apply_change(changes_[c]);
  // apply_change writes the map before it asks the device, so this one pass already carries the
  // refused values.
  if (refused) running_->device->apply_params(running_->params);
  return refused;
}

bool AudioRuntime::apply_change(const ParamChange& c) {
  const HostParam& rec = params_.records[c.record];
  if (!rec.catalog_row) {
    running_->sidechain_on = c.value >= 0.5;
    return false;
  }
  // A name missing from the map is not added, since an insertion would allocate.
  if (auto it = running_->params.find(rec.name); it != running_->params.end()) it->second = c.value;
  // These changes are only recorded in the map; finish_block then raises kStatusParams for the
  // main thread. Returning false keeps them from causing a whole-map pass.
  if (rec.main_thread_only || takes_chord_map_) {
    report_params_ = true;
    return false;
  }
  return !running_->device->set_param(*rec.catalog_row, c.value);
}

void AudioRuntime::run_sub_block(const clap_process& p, std::uint32_t s, std::uint32_t e) {
  const std::uint32_t n = e - s;
  ProcessContext ctx;
  ctx.tempo = tempo_;
  ctx.time_signature = signature_;
  ctx.position = position_ + s;
  ctx.sample_rate = sample_rate_;
  ctx.playing = playing_;
  if (row_.kind == DeviceKind::NoteEffect) {
    run_note_effect(p, s, n, ctx);
    return;
  }
  ctx.events = sub_notes_.items();
  // n must not exceed kMaxSubBlock, the size of the work buffers; the loop in process ensures it.
  auto wl = std::span(work_l_).first(n), wr = std::span(work_r_).first(n);
  const bool effect = row_.kind == DeviceKind::AudioEffect;
  if (effect) {
    read_input(input_channel(p, 0, 0), s, wl);
    read_input(input_channel(p, 0, 1), s, wr);
    // A carrier row reads the second port whatever the switch says. A port that is present but has
    // no buffers gives a silent sidechain, not an absent one.
    if (sidechain_here_ && p.audio_inputs_count >= 2 && (running_->sidechain_on || carrier_input_)) {
      auto sl = std::span(side_l_).first(n), sr = std::span(side_r_).first(n);
      read_input(input_channel(p, 1, 0), s, sl);
      read_input(input_channel(p, 1, 1), s, sr);
      ctx.sidechain = Sidechain{sl, sr};
    }
  } else {
    std::fill(wl.begin(), wl.end(), 0.0f);
    std::fill(wr.begin(), wr.end(), 0.0f);
  }
  // The device works in place and overwrites its input, so the dry signal is saved beforehand for
  // the tails, and only while there are any.
  if (tails_.any() && effect) {
    std::copy(wl.begin(), wl.end(), dry_l_.begin());
    std::copy(wr.begin(), wr.end(), dry_r_.begin());
  }
  running_->device->process(wl, wr, ctx);
  if (tails_.any()) {
    // The tails get their own filtered list, built after the device has taken the full one.
    tail_notes_.clear();
    for (const NoteEvent& ev : sub_notes_.items())
      if (keep_tail_note(ev)) tail_notes_.push(ev);
    ProcessContext tail_ctx = ctx;
    tail_ctx.events = tail_notes_.items();
    TailBuffers b{wl, wr, std::span<const float>(dry_l_).first(n),
                  std::span<const float>(dry_r_).first(n), std::span(tail_l_), std::span(tail_r_)};
    tails_.render(b, tail_ctx, effect, sample_rate_, rings_.snapshot_returns);
  }
  write_output(p, s, n);
}

void AudioRuntime::run_note_effect(const clap_process& p, std::uint32_t s, std::uint32_t n,
                                   const ProcessContext& ctx) {
  out_events_.clear();
  // Owed note-offs go out ahead of the device's events, so they cannot cut a key that the new
  // device starts on the same frame.
  if (end_forwarded_) end_forwarded_notes(p.out_events);
  running_->device->process_events(n, ctx, sub_notes_.items(), false, out_events_);
  // The device has run by now, so its state advances even if the host takes no events. Nothing was
  // sent, so forwarded_on_ stays as it is.
  if (!p.out_events || !p.out_events->try_push) return;
  for (const NoteEvent& ev : out_events_.events()) {
    const std::uint8_t type = ev.status & 0xF0, channel = ev.status & 0x0F;
    // Each key has one bit in two 64-bit words: key 60 is bit 60 of word 0, key 100 is bit 36 of
    // word 1.
    const std::uint64_t bit = std::uint64_t{1} << (ev.data1 & 63);
    std::uint64_t& word = forwarded_on_[channel][(ev.data1 >> 6) & 1];
    // A note-on with velocity 0 counts as an off, and controllers 120 (all sound off) and 123 (all
    // notes off) clear the whole channel.
    if (type == 0x90 && ev.data2 > 0 && ev.length == 3) word |= bit;
    else if (type == 0x80 || type == 0x90) word &= ~bit;
    else if (type == 0xB0 && (ev.data1 == 120 || ev.data1 == 123)) forwarded_on_[channel] = {};
    clap_event_midi m{};
    // The device's offset counts from the sub-block, the host's from the block, hence + s.
    m.header = {sizeof(clap_event_midi), ev.offset + s, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    m.port_index = 0;
    m.data[0] = ev.status;
    m.data[1] = ev.data1;
    m.data[2] = ev.length < 3 ? 0 : ev.data2;
    p.out_events->try_push(p.out_events, &m.header);
  }
}

// Note-offs at the block's first frame for every note sent on and not yet off.
void AudioRuntime::end_forwarded_notes(const clap_output_events* out) {
  // Cleared first, so the note-offs go out once per replacement or reset. The record is emptied
  // even when there is no output list.
  end_forwarded_ = false;
  for (std::uint8_t channel = 0; channel < 16; ++channel) {
    for (std::uint8_t half = 0; half < 2; ++half) {
      std::uint64_t word = forwarded_on_[channel][half];
      // word & (word - 1) drops the lowest set bit, so the loop runs once per sounding key: a word
      // of binary 1010 gives bits 1 and 3.
      for (; word != 0; word &= word - 1) {
        if (!out || !out->try_push) continue;
        clap_event_midi m{};
        m.header = {sizeof(clap_event_midi), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        m.port_index = 0;
        m.data[0] = static_cast<std::uint8_t>(0x80 | channel);
        m.data[1] = static_cast<std::uint8_t>(half * 64 + std::countr_zero(word));
        m.data[2] = 0;
        out->try_push(out, &m.header);
      }
    }
    forwarded_on_[channel] = {};
  }
}

void AudioRuntime::write_output(const clap_process& p, std::uint32_t s, std::uint32_t n) {
  if (!p.audio_outputs || p.audio_outputs_count == 0) return;
  clap_audio_buffer& out = p.audio_outputs[0];
  if (!out.data32) return;
  // Local pointers, so that the stores into the host's buffers cannot be taken for changes
  // of the work buffers and the loops vectorise.
  const float* __restrict wl = work_l_.data();
  const float* __restrict wr = work_r_.data();
  // A mono output gets the mean of both sides, so a signal equal on both keeps its level: (0.5 +
  // 0.5) * 0.5 = 0.5.
  if (out.channel_count == 1) {
    if (float* __restrict d = out.data32[0] ? out.data32[0] + s : nullptr)
      for (std::uint32_t i = 0; i < n; ++i) d[i] = denormal_to_zero((wl[i] + wr[i]) * 0.5f);
  } else {
    for (std::uint32_t c = 0; c < out.channel_count; ++c) {
      float* __restrict d = out.data32[c] ? out.data32[c] + s : nullptr;
      if (!d) continue;
      // Channels after the second are filled with silence, so nothing the host's buffer held
      // before is heard.
      const float* __restrict src = c == 0 ? wl : c == 1 ? wr : nullptr;
      if (src)
        for (std::uint32_t i = 0; i < n; ++i) d[i] = denormal_to_zero(src[i]);
      else
        std::fill(d, d + n, 0.0f);
    }
  }
  // No channel is declared constant, so the host must read all samples.
  out.constant_mask = 0;
}

// End of a block or flush: main-thread work and a latency change are reported.
void AudioRuntime::finish_block() {
  // Gathered over the block, so many such changes cost one callback.
  if (report_params_) {
    report_params_ = false;
    raise(kStatusParams);
  }
  const std::uint32_t now = running_->device->latency();
  // While the bit is still set an earlier report is unanswered, and no further callback is
  // requested. The value is stored before the bit is raised, so a thread that acquires the bit
  // sees it.
  if (now != latency_ && !(store_->status.load(std::memory_order_acquire) & kStatusLatency)) {
    store_->latency.store(now, std::memory_order_relaxed);
    raise(kStatusLatency);
  }
}

void AudioRuntime::reset() {
  running_->device->reset();
  // reset has no output list to send note-offs to, so the flag leaves them to the next block.
  if (row_.kind == DeviceKind::NoteEffect) end_forwarded_ = true;
  held_notes_.clear();  // the voices they were for are gone
  tails_.clear(rings_.snapshot_returns);
}

}  // namespace hm
