/*
 * Plays a fixed script of notes and test tones through one device and condenses the output into a
 * report. A device is looked up by id, created and prepared, then given its parameters and state
 * before the first block runs. Each block takes its notes by index, and the result is checked as
 * audio samples or, for note effects, as outgoing events. The overload taking an id builds a
 * device and hands it to the one that does the playing.
 */
#include "support/play_check.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"

namespace hm::testing {

namespace {

constexpr float kRate = 48000.0f;
// Serves both as the size given to prepare and as the length of each block played, so the note
// offsets in the tables must stay below it.
constexpr std::size_t kBlock = 256;

// Loud, middling and the softest strikes on drum pads and the first slices (36 up), the middle
// of a keyboard and its top; struck again in the third block at other velocities, let go in the
// fourth.
constexpr std::array<NoteEvent, 8> kFirstStrikes{
    NoteEvent{0, 0x90, 36, 127}, NoteEvent{0, 0x90, 38, 64}, NoteEvent{0, 0x90, 42, 1},
    NoteEvent{0, 0x90, 60, 100}, NoteEvent{0, 0x90, 64, 90}, NoteEvent{0, 0x90, 67, 80},
    NoteEvent{16, 0x90, 37, 127}, NoteEvent{32, 0x90, 96, 127}};
// 36, 38 and 60 are struck again with no note-off in between, so a device meets a second strike on
// a note still held.
constexpr std::array<NoteEvent, 5> kSecondStrikes{NoteEvent{0, 0x90, 36, 1}, NoteEvent{0, 0x90, 38, 127},
                                                  NoteEvent{8, 0x90, 40, 100}, NoteEvent{8, 0x90, 48, 127},
                                                  NoteEvent{64, 0x90, 60, 20}};
constexpr std::array<NoteEvent, 6> kReleases{NoteEvent{0, 0x80, 36, 0},  NoteEvent{0, 0x80, 38, 0},
                                             NoteEvent{0, 0x80, 60, 0},  NoteEvent{0, 0x80, 64, 0},
                                             NoteEvent{0, 0x80, 67, 0},  NoteEvent{0, 0x80, 96, 0}};

// The spans point at constants with static storage, so they stay valid after the return. Block 1
// is empty and lets the first strikes ring; blocks from 4 on are empty too and play only what is
// left sounding.
std::span<const NoteEvent> notes_of_block(std::size_t b) {
  switch (b) {
    case 0: return kFirstStrikes;
    case 2: return kSecondStrikes;
    case 3: return kReleases;
    default: return {};
  }
}

void take(PlayReport& report, std::span<const float> out) {
  for (float x : out) {
    // Non-finite samples are counted but kept out of the peak, since one infinity would hide the
    // largest real magnitude.
    if (!std::isfinite(x)) ++report.non_finite;
    else report.peak = std::max(report.peak, std::fabs(x));
  }
}

}  // namespace

std::string PlayReport::text() const {
  // A fault replaces the numbers, which a note effect never fills in.
  if (!fault.empty()) return fault;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%zu non-finite samples, peak %.3g", non_finite, static_cast<double>(peak));
  return buf;
}

std::optional<PlayedDevice> build_played_device(std::string_view device_id) {
  PlayedDevice p;
  p.record = find_device_record(device_id);
  if (!p.record) return std::nullopt;
  p.device = create_device(device_id);
  if (!p.device) return std::nullopt;
  p.device->prepare(kRate, kBlock);
  p.taps = p.device->meters();
  p.keeper = p.record->make_keeper ? p.record->make_keeper() : nullptr;
  // PlayedDevice declares the keeper after the device, so the keeper is destroyed first, while its
  // device still exists.
  if (p.keeper) p.keeper->attach(*p.device);
  return p;
}

PlayReport play_and_check(PlayedDevice& played, const ParamMap& params, std::optional<std::string_view> state,
                          std::size_t blocks) {
  // Both pointers are dereferenced unchecked; build_played_device returns a value only when they
  // are set.
  Device& device = *played.device;
  const DeviceRecord& record = *played.record;
  if (played.keeper) played.keeper->keep(map_lookup(params));
  device.load_state(state);
  device.apply_params(params);
  if (record.chord_map) {
    // The chord map takes an owned string, so the state view is copied, and an absent state stays
    // absent.
    const std::optional<std::string> text = state ? std::optional<std::string>(*state) : std::nullopt;
    if (auto message = record.chord_map(params, text)) device.receive_message(*message);
  }
  // As an offline render: whatever the text names (a kit, a recording, an instrument) is loaded
  // before the first block, so the notes play it.
  device.set_offline(true);
  device.reset();

  PlayReport report;
  std::vector<float> left(kBlock), right(kBlock);
  const bool note_effect = record.plugin.kind == DeviceKind::NoteEffect;
  EventBuffer events_out(4096);
  ProcessContext ctx;
  ctx.sample_rate = kRate;
  ctx.playing = true;
  std::uint64_t position = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    for (std::size_t i = 0; i < kBlock; ++i) {
      // Time runs from the start of the whole run, not of the block, so the sines continue across
      // block edges: block 1 starts at 256 / 48000 s, about 5.3 ms.
      const float t = static_cast<float>(position + i) / kRate;
      left[i] = 0.5f * std::sin(6.2831853f * 220.0f * t);
      right[i] = 0.5f * std::sin(6.2831853f * 330.0f * t);
    }
    const std::span<const NoteEvent> notes = notes_of_block(b);
    ctx.position = position;
    if (note_effect) {
      // Emptied for each block, so the check below sees only events from the current one.
      events_out.clear();
      ctx.events = {};
      device.process_events(kBlock, ctx, notes, false, events_out);
      // An event needs its status bit 0x80 set, both data bytes below 128 and an offset inside the
      // block; offset 256 would already belong to the next one. A bad event sets the fault but
      // does not stop the run.
      for (const NoteEvent& e : events_out.events())
        if (!(e.offset < kBlock && (e.status & 0x80) && e.data1 < 128 && e.data2 < 128))
          report.fault = "a note effect sent an event that is not MIDI or lies outside its block";
    } else {
      ctx.events = notes;
      // The buffers are input and output at once, which is why the tone is written afresh for
      // every block. A device that left them untouched would report a peak near 0.5.
      device.process(left, right, ctx);
      take(report, left);
      take(report, right);
    }
    position += kBlock;
  }
  return report;
}

PlayReport play_and_check(std::string_view device_id, const ParamMap& params, std::optional<std::string_view> state,
                          std::size_t blocks) {
  std::optional<PlayedDevice> played = build_played_device(device_id);
  // An unknown id becomes a fault instead of an empty result, so sound() is false and text() names
  // the id.
  if (!played) {
    PlayReport report;
    report.fault = "no device " + std::string(device_id);
    return report;
  }
  return play_and_check(*played, params, state, blocks);
}

}  // namespace hm::testing
