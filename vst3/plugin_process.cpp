// The audio side of the plug-in object: a VST 3 process call becomes one CLAP process call.
// Nothing here allocates, locks or waits: every list and buffer is sized before activation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/util/numerics.h"
#include "engine/util/time_order.h"
#include "vst3/plugin.h"

namespace hm::vst3 {

using namespace hm::clap;

// ---- event list -----------------------------------------------------------------------------

void EventList::reserve(std::size_t capacity) {
  // The size of slots_ is the capacity that push checks against, so these vectors grow nowhere
  // else. order_ gets the same length so that even a full list has room to be sorted. The dropped
  // count carries on through this call.
  slots_.assign(capacity, EventSlot{});
  order_.assign(capacity, EventSlot{});
  size_ = 0;
}

bool EventList::push(const clap_event_header& e) {
  // An event declares its own size. It must cover at least a header and fit in one slot, or the
  // copy below would read too little or write past the slot.
  if (size_ >= slots_.size() || e.size > sizeof(EventSlot) || e.size < sizeof(clap_event_header)) {
    ++dropped_;
    return false;
  }
  // The reference names only the header, but the copy takes e.size bytes from its address. The
  // caller must therefore pass the header at the front of a whole event struct, never a detached
  // copy of the header.
  std::memcpy(&slots_[size_], &e, e.size);
  ++size_;
  return true;
}

void EventList::sort_by_time() {
  // The lists arrive as a few sorted runs (values, then each queue's points, then the notes).
  (void)hm::sort_by_time(std::span(slots_).first(size_), std::span(order_), [](const EventSlot& e) { return e.header.time; });
}

uint32_t EventList::count(const clap_input_events* list) {
  // ctx is the address of the list that owns this table, set when that list is constructed. A
  // copied or moved EventList would still point at the old object, so lists have to stay where
  // they were built.
  return static_cast<uint32_t>(static_cast<const EventList*>(list->ctx)->size_);
}

const clap_event_header* EventList::get(const clap_input_events* list, uint32_t i) {
  auto* self = static_cast<const EventList*>(list->ctx);
  // The plug-in gets a pointer into the slot itself, not a copy. It holds good until the list is
  // refilled or reserved again.
  return i < self->size_ ? &self->slots_[i].header : nullptr;
}

bool EventList::try_push(const clap_output_events* list, const clap_event_header* e) {
  return e != nullptr && static_cast<EventList*>(list->ctx)->push(*e);
}

// ---- process --------------------------------------------------------------------------------

namespace {

EventSlot param_value_event(uint32_t time, clap_id id, double plain) {
  EventSlot e{};
  e.value.header = {sizeof(clap_event_param_value), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  e.value.param_id = id;
  // In CLAP, -1 is a wildcard for note, port, channel and key, so the value applies to the
  // parameter as a whole rather than to one voice.
  e.value.note_id = -1;
  e.value.port_index = e.value.channel = e.value.key = -1;
  e.value.value = plain;
  return e;
}

EventSlot note_event(uint16_t type, uint32_t time, int32_t note_id, int16_t channel, int16_t key,
                     double velocity) {
  EventSlot e{};
  e.note.header = {sizeof(clap_event_note), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
  e.note.note_id = note_id;
  e.note.port_index = 0;
  e.note.channel = channel;
  e.note.key = key;
  e.note.velocity = velocity;
  return e;
}

// Brings a host offset into 0 to frames - 1. With 64 frames, -5 gives 0 and 64 gives 63. The test
// for zero frames comes first because frames - 1 would wrap around in unsigned arithmetic.
uint32_t offset_in(int32_t offset, uint32_t frames) {
  if (offset <= 0 || frames == 0) return 0;
  return std::min(static_cast<uint32_t>(offset), frames - 1);
}

// Negative zero counts as zero and NaN does not. With n equal to 0 the answer is true.
bool all_zero(const float* d, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (d[i] != 0.0f) return false;
  return true;
}

}  // namespace

void Plugin::gather_events(const ProcessData& d, uint32_t frames) {
  in_events_.clear();
  // Values the host set outside process come first: its own changes of this block follow them.
  while (auto e = host_edits_.consumer.pop()) in_events_.push(param_value_event(0, e->id, e->value).header);

  if (IParameterChanges* changes = d.input_parameter_changes) {
    const int32_t n = changes->vtbl->get_parameter_count(changes);
    for (int32_t q = 0; q < n; ++q) {
      IParamValueQueue* queue = changes->vtbl->get_parameter_data(changes, q);
      if (queue == nullptr) continue;
      const ParamID id = queue->vtbl->get_parameter_id(queue);
      // An id without a row in the parameter table is skipped whole, so to_plain is called here
      // just for known parameters.
      if (row_of(id) == nullptr) continue;
      for (int32_t k = 0, points = queue->vtbl->get_point_count(queue); k < points; ++k) {
        int32_t offset = 0;
        double normalized = 0;
        if (queue->vtbl->get_point(queue, k, &offset, &normalized) != kResultOk) continue;
        // VST 3 points carry normalized values while CLAP events carry plain ones, hence the
        // conversion for each point.
        in_events_.push(param_value_event(offset_in(offset, frames), id, to_plain(id, normalized)).header);
      }
    }
  }

  if (IEventList* events = d.input_events; events != nullptr && note_input_) {
    for (int32_t i = 0, n = events->vtbl->get_event_count(events); i < n; ++i) {
      Event e{};
      if (events->vtbl->get_event(events, i, &e) != kResultOk) continue;
      const uint32_t at = offset_in(e.sample_offset, frames);
      if (e.type == kNoteOnEvent)
        in_events_.push(note_event(CLAP_EVENT_NOTE_ON, at, e.note_on.note_id, e.note_on.channel,
                                   e.note_on.pitch, e.note_on.velocity).header);
      else if (e.type == kNoteOffEvent)
        in_events_.push(note_event(CLAP_EVENT_NOTE_OFF, at, e.note_off.note_id, e.note_off.channel,
                                   e.note_off.pitch, e.note_off.velocity).header);
    }
  }
  // CLAP wants its input events in time order. Equal times keep the order of pushing, so a stored
  // host edit at time 0 is followed by this block's own point at time 0, and the newer value wins.
  in_events_.sort_by_time();
}

void Plugin::fill_transport(const ProcessContext* ctx) {
  // Starting from an empty struct each block keeps a tempo or loop from an earlier block from
  // lingering when the host stops marking it valid.
  transport_ = clap_event_transport{};
  transport_.header = {sizeof(clap_event_transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  if (ctx == nullptr) return;
  // A host's position may be NaN or past the fixed-point range: it saturates (NaN gives 0) rather
  // than wrapping into a wild song position.
  auto beats = [](double quarters) {
    return round_to<clap_beattime>(quarters * static_cast<double>(CLAP_BEATTIME_FACTOR));
  };
  uint32_t flags = CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
  // A context without a positive rate falls back to the stored one, which also avoids dividing by
  // zero. For example, sample 96000 at 48000 Hz gives 2 seconds before scaling to fixed point.
  const double rate = ctx->sample_rate > 0 ? ctx->sample_rate : sample_rate_;
  transport_.song_pos_seconds = round_to<clap_sectime>(static_cast<double>(ctx->project_time_samples) / rate *
                                                       static_cast<double>(CLAP_SECTIME_FACTOR));
  if (ctx->state & kTempoValid) {
    flags |= CLAP_TRANSPORT_HAS_TEMPO;
    transport_.tempo = ctx->tempo;
  }
  if (ctx->state & kProjectTimeMusicValid) {
    flags |= CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
    transport_.song_pos_beats = beats(ctx->project_time_music);
  }
  if (ctx->state & kBarPositionValid) transport_.bar_start = beats(ctx->bar_position_music);
  if (ctx->state & kTimeSigValid) {
    flags |= CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    // The clamp keeps both numbers within 16 bits, and its lower bound of 1 keeps the bar length
    // below from being zero or a division by zero.
    transport_.tsig_num = static_cast<uint16_t>(std::clamp(ctx->time_sig_numerator, 1, 65535));
    transport_.tsig_denom = static_cast<uint16_t>(std::clamp(ctx->time_sig_denominator, 1, 65535));
    if (ctx->state & kBarPositionValid) {
      // Bar length in quarter notes: 6/8 gives 4 * 6 / 8 = 3, so a bar starting at quarter 12 is
      // number 4, counting from 0. This takes the current signature as holding since the start of
      // the song.
      const double bar_quarters = 4.0 * transport_.tsig_num / transport_.tsig_denom;
      transport_.bar_number = round_to<int32_t>(ctx->bar_position_music / bar_quarters);
    }
  }
  // Valid loop points are passed on even while looping is off; whether the loop runs is told
  // separately by the flag from kCycleActive.
  if (ctx->state & kCycleValid) {
    transport_.loop_start_beats = beats(ctx->cycle_start_music);
    transport_.loop_end_beats = beats(ctx->cycle_end_music);
  }
  if (ctx->state & kPlaying) flags |= CLAP_TRANSPORT_IS_PLAYING;
  if (ctx->state & kRecording) flags |= CLAP_TRANSPORT_IS_RECORDING;
  if (ctx->state & kCycleActive) flags |= CLAP_TRANSPORT_IS_LOOP_ACTIVE;
  transport_.flags = flags;
}

tresult Plugin::process(ProcessData* data) {
  if (data == nullptr) return kInvalidArgument;
  if (!active_) return kNotInitialized;
  ProcessData& d = *data;
  if (d.symbolic_sample_size != kSample32) return kInvalidArgument;
  // The negative test must precede the cast to unsigned. The upper limit matters because each
  // scratch channel has room for max_block_ samples and no more.
  if (d.num_samples < 0 || static_cast<uint32_t>(d.num_samples) > max_block_) return kInvalidArgument;
  const uint32_t frames = static_cast<uint32_t>(d.num_samples);

  // CLAP requires start_processing on the audio thread, so the atomic flag carries the request and
  // the call waits for a process call. If the plug-in refuses, started_ stays false and the next
  // block tries again.
  if (!started_ && processing_.load(std::memory_order_relaxed)) started_ = clap_->start_processing(clap_);

  gather_events(d, frames);
  fill_transport(d.process_context);

  // Inputs: the host's buses in port order; a missing, inactive or silent channel reads zeros.
  for (std::size_t i = 0; i < clap_ins_.size(); ++i) {
    float** ptrs = &channel_ptrs_[2 * i];
    const AudioBusBuffers* bus = static_cast<int32_t>(i) < d.num_inputs && d.inputs ? &d.inputs[i] : nullptr;
    const bool usable = bus && inputs_[i].active && bus->num_channels > 0 && bus->channel_buffers32;
    for (uint32_t c = 0; c < 2; ++c) {
      float* src = nullptr;
      if (usable) {
        // The channel index stops at the bus's last channel, so a mono bus feeds both pointers:
        // for c = 1 the minimum of 1 and 0 is 0.
        const uint32_t from = std::min<uint32_t>(c, static_cast<uint32_t>(bus->num_channels) - 1);
        // A set silence bit means the host declares the channel silent, so zeros are read in place
        // of its buffer.
        if (!((bus->silence_flags >> from) & 1)) src = bus->channel_buffers32[from];
      }
      ptrs[c] = src ? src : zeros_.data();
    }
    clap_ins_[i] = clap_audio_buffer{ptrs, nullptr, inputs_[i].channels, 0, 0};
  }
  // Outputs: the host's channels, or scratch for those it left out.
  const std::size_t out_base = 2 * clap_ins_.size();
  for (std::size_t i = 0; i < clap_outs_.size(); ++i) {
    float** ptrs = &channel_ptrs_[out_base + 2 * i];
    AudioBusBuffers* bus = static_cast<int32_t>(i) < d.num_outputs && d.outputs ? &d.outputs[i] : nullptr;
    const bool usable = bus && bus->num_channels > 0 && bus->channel_buffers32;
    uint32_t channels = outputs_[i].channels;
    // The plug-in is told the smaller of the two counts. A stereo port on a mono bus becomes one
    // channel, and its second pointer still leads to scratch rather than nowhere.
    if (usable) channels = std::min<uint32_t>(channels, static_cast<uint32_t>(bus->num_channels));
    for (uint32_t c = 0; c < 2; ++c) {
      float* dst = usable && c < channels ? bus->channel_buffers32[c] : nullptr;
      // Every port and channel has its own stretch of scratch, so outputs never overlap. With
      // max_block_ at 1024, port 1 channel 0 starts at sample 2048.
      ptrs[c] = dst ? dst : &scratch_[(2 * i + c) * max_block_];
    }
    clap_outs_[i] = clap_audio_buffer{ptrs, nullptr, channels, 0, 0};
  }

  out_events_.clear();
  clap_process p{};
  // In CLAP, -1 says that no steady sample clock is available.
  p.steady_time = -1;
  p.frames_count = frames;
  // A null transport tells the plug-in that the host gave no timeline, which differs from a
  // transport that is stopped.
  p.transport = d.process_context ? &transport_ : nullptr;
  p.audio_inputs = clap_ins_.data();
  p.audio_outputs = clap_outs_.data();
  p.audio_inputs_count = static_cast<uint32_t>(clap_ins_.size());
  p.audio_outputs_count = static_cast<uint32_t>(clap_outs_.size());
  p.in_events = in_events_.input();
  p.out_events = out_events_.output();
  const clap_process_status status = clap_->process(clap_, &p);
  // A failed block ends here, leaving the host's silence flags as they were and sending none of
  // the events the plug-in pushed.
  if (status == CLAP_PROCESS_ERROR) return kResultFalse;

  // A channel that came out all zeros is flagged silent; any extra channel is cleared.
  for (int32_t i = 0; i < d.num_outputs && d.outputs; ++i) {
    AudioBusBuffers& bus = d.outputs[i];
    bus.silence_flags = 0;
    if (!bus.channel_buffers32) continue;
    // silence_flags has one bit per channel in 64 bits, and a shift of 64 or more would be
    // undefined.
    for (int32_t c = 0; c < bus.num_channels && c < 64; ++c) {
      float* ch = bus.channel_buffers32[c];
      if (ch == nullptr) continue;
      // Compares against the count the plug-in was given. A stereo port on a four-channel bus
      // leaves channels 2 and 3 unwritten, so they are cleared and then flagged silent by the test
      // that follows.
      const bool written = static_cast<std::size_t>(i) < clap_outs_.size() &&
                           static_cast<uint32_t>(c) < clap_outs_[static_cast<std::size_t>(i)].channel_count;
      if (!written) std::fill(ch, ch + frames, 0.0f);
      if (all_zero(ch, frames)) bus.silence_flags |= uint64_t{1} << c;
    }
  }
  send_outputs(d, frames);
  return kResultOk;
}

void Plugin::send_outputs(ProcessData& d, uint32_t frames) {
  for (std::size_t i = 0; i < out_events_.size(); ++i) {
    const EventSlot& e = out_events_[i];
    // Type numbers have meaning only within their event space, so one from another space could be
    // mistaken for a core type.
    if (e.header.space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
    switch (e.header.type) {
      case CLAP_EVENT_PARAM_VALUE: {
        const ParamID id = e.value.param_id;
        // A value goes two ways: as a normalized point to the host within this block, and as a
        // plain value through the ring to the main thread. The second happens even when the host
        // takes no output changes.
        if (IParameterChanges* out = d.output_parameter_changes) {
          int32_t index = 0;
          if (IParamValueQueue* q = out->vtbl->add_parameter_data(out, &id, &index)) {
            int32_t point = 0;
            q->vtbl->add_point(q, static_cast<int32_t>(std::min(e.header.time, frames ? frames - 1 : 0)),
                               to_normalized(id, e.value.value), &point);
          }
        }
        (void)edits_.producer.push(EditMessage{EditMessage::Perform, id, e.value.value});
        break;
      }
      case CLAP_EVENT_PARAM_GESTURE_BEGIN:
      case CLAP_EVENT_PARAM_GESTURE_END:
        (void)edits_.producer.push(EditMessage{e.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                   ? EditMessage::Begin
                                                   : EditMessage::End,
                                               e.gesture.param_id, 0.0});
        // Gestures travel through the ring alone, in the same queue as the values, so begin, value
        // and end keep their order.
        break;
      case CLAP_EVENT_MIDI:
      case CLAP_EVENT_NOTE_ON:
      case CLAP_EVENT_NOTE_OFF: {
        IEventList* out = d.output_events;
        if (out == nullptr || !note_output_) break;
        Event v{};
        v.sample_offset = static_cast<int32_t>(std::min(e.header.time, frames ? frames - 1 : 0));
        if (e.header.type == CLAP_EVENT_MIDI) {
          const uint8_t status = e.midi.data[0] & 0xF0;
          // A MIDI note-on with velocity 0 means note-off. Bytes 0x92, 60, 100 give a note-on for
          // channel 2, pitch 60, velocity 100 / 127, about 0.79.
          const bool on = status == 0x90 && e.midi.data[2] > 0;
          // Other MIDI messages, such as controllers, end here and are not sent to the host.
          if (status != 0x90 && status != 0x80) break;
          v.type = on ? kNoteOnEvent : kNoteOffEvent;
          if (on) {
            // MIDI carries no note id, so -1 marks it as absent; the CLAP note events below pass
            // their own id on.
            v.note_on = NoteOnEvent{static_cast<int16_t>(e.midi.data[0] & 0x0F), e.midi.data[1], 0.0f,
                                    e.midi.data[2] / 127.0f, 0, -1};
          } else {
            v.note_off = NoteOffEvent{static_cast<int16_t>(e.midi.data[0] & 0x0F), e.midi.data[1],
                                      e.midi.data[2] / 127.0f, -1, 0.0f};
          }
        } else if (e.header.type == CLAP_EVENT_NOTE_ON) {
          v.type = kNoteOnEvent;
          v.note_on = NoteOnEvent{e.note.channel, e.note.key, 0.0f, static_cast<float>(e.note.velocity), 0,
                                  e.note.note_id};
        } else {
          v.type = kNoteOffEvent;
          v.note_off = NoteOffEvent{e.note.channel, e.note.key, static_cast<float>(e.note.velocity),
                                    e.note.note_id, 0.0f};
        }
        out->vtbl->add_event(out, &v);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace hm::vst3
