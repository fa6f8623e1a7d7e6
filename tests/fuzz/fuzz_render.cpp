#include <array>
#include <map>
#include <memory>

#include "engine/catalog/catalog.h"
#include "engine/device/resource_keeper.h"
#include "engine/registry/registry.h"
#include "fuzz_support.h"

namespace hm::fuzz {

namespace {

constexpr float kRate = 48000.0f;
constexpr std::size_t kBlock = 256;

// One prepared device per id for the whole run: building and preparing one (Orvo's wavetables,
// Voltarn's cabinet) costs far more than reading a text, and every input loads its own state and
// values and starts from a reset.
struct Prepared {
  DeviceBox device;
  std::shared_ptr<TapSet> taps;
  std::unique_ptr<ResourceKeeper> keeper;
};

Prepared* prepared(std::string_view device_id, const DeviceRecord& record) {
  static std::map<std::string, Prepared, std::less<>> devices;
  if (auto it = devices.find(device_id); it != devices.end()) return &it->second;
  Prepared p;
  p.device = create_device(device_id);
  if (!p.device) return nullptr;
  p.device->prepare(kRate, kBlock);
  p.taps = p.device->meters();
  p.keeper = record.make_keeper ? record.make_keeper() : nullptr;
  if (p.keeper) p.keeper->attach(*p.device);
  return &devices.emplace(std::string(device_id), std::move(p)).first->second;
}

}  // namespace

bool renders_finite(std::string_view device_id, const ParamMap& params, std::optional<std::string_view> state,
                    std::size_t blocks) {
  const DeviceRecord* record = find_device_record(device_id);
  Prepared* p = record ? prepared(device_id, *record) : nullptr;
  if (!p) return true;
  Device* device = p->device.get();
  if (p->keeper) p->keeper->keep(map_lookup(params));
  device->load_state(state);
  device->apply_params(params);
  if (record->chord_map) {
    const std::optional<std::string> text = state ? std::optional<std::string>(*state) : std::nullopt;
    if (auto message = record->chord_map(params, text)) device->receive_message(*message);
  }
  device->reset();

  std::vector<float> left(kBlock), right(kBlock);
  const std::array<NoteEvent, 3> chord{NoteEvent{0, 0x90, 60, 100}, NoteEvent{0, 0x90, 64, 90},
                                       NoteEvent{0, 0x90, 67, 80}};
  const bool note_effect = record->plugin.kind == DeviceKind::NoteEffect;
  EventBuffer events_out(4096);
  ProcessContext ctx;
  ctx.sample_rate = kRate;
  ctx.playing = true;
  std::uint64_t position = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    for (std::size_t i = 0; i < kBlock; ++i) {
      const float t = static_cast<float>(position + i) / kRate;
      left[i] = 0.5f * std::sin(6.2831853f * 220.0f * t);
      right[i] = 0.5f * std::sin(6.2831853f * 330.0f * t);
    }
    const std::span<const NoteEvent> notes = b == 0 ? std::span<const NoteEvent>(chord) : std::span<const NoteEvent>{};
    ctx.position = position;
    if (note_effect) {
      events_out.clear();
      ctx.events = {};
      device->process_events(kBlock, ctx, notes, false, events_out);
      for (const NoteEvent& e : events_out.events())
        check(e.offset < kBlock && (e.status & 0x80) && e.data1 < 128 && e.data2 < 128,
              "a note effect sent an event that is not MIDI or lies outside its block");
    } else {
      ctx.events = notes;
      device->process(left, right, ctx);
      if (!all_finite(left) || !all_finite(right)) return false;
    }
    position += kBlock;
  }
  return true;
}

}  // namespace hm::fuzz
