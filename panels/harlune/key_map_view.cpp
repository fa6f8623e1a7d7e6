/*
 * Turns a command context into the key map the editor displays, and decodes the device's float
 * readouts into lit notes, keys and slots. A refresh hashes the parameters and state text first,
 * and parses the state, builds the map and makes the slot views only when that hash differs from
 * the one kept in the view. Decoding the readouts is independent of this and keeps nothing between
 * calls.
 */
#include "panels/harlune/key_map_view.h"

#include <bit>
#include <cmath>

#include "engine/harlune/key_map.h"
#include "engine/harlune/library.h"
#include "engine/util/numerics.h"
#include "engine/util/siphash.h"

namespace hm {

std::uint64_t key_map_change_key(const CommandContext& context) {
  SipHasher h = SipHasher::sip13();
  for (const auto& [name, value] : context.params) {
    h.write(name).write_u8(0);
    h.write_u64_le(std::bit_cast<std::uint64_t>(value));
  }
  if (context.state) {
    h.write_u8(1).write(*context.state);
  } else {
    h.write_u8(0);
  }
  return h.write_u8(0xFF).finish();
}

void refresh_key_map_view(KeyMapView& view, const CommandContext& context) {
  const std::uint64_t key = key_map_change_key(context);
  // The slots test forces a first build even if the hash happens to equal the default change_key
  // of 0.
  if (key == view.change_key && !view.slots.empty()) return;
  HarluneState state;
  if (context.state)
    if (auto parsed = HarluneState::from_json(*context.state); parsed.index() == 0) state = std::move(std::get<0>(parsed));
  const KeyMap map = build_key_map(context.params, state);

  // Filled apart from the old view, so a map without a set leaves the set's texts empty instead of
  // keeping the previous ones.
  KeyMapView next;
  next.change_key = key;
  if (auto it = context.params.find("base_note"); it != context.params.end())
    next.base_note = std::isnan(it->second) ? 48 : static_cast<std::uint8_t>(clamp_to(std::round(it->second), 0.0, 255.0));
  if (auto it = context.params.find("layout"); it != context.params.end()) next.pads_layout = it->second > 0.5;
  // Reads base_note and pads_layout from next, so both must be settled before this call.
  next.slots = key_map_slot_views(map.entries, map.key, map.voicing, next.base_note, next.pads_layout);
  if (map.set) {
    next.set_name = map.set->name;
    next.set_slug = harlune_slug(map.set->name);
    next.genre = map.set->genre;
    for (const std::string& m : map.set->moods) next.moods += (next.moods.empty() ? "" : " \xC2\xB7 ") + m;
    next.about = map.set->about;
  }
  next.scale = map.key.scale;
  next.tonic = tonic_pitch_class(map.key);
  view = std::move(next);
}

PlaySnapshot read_play_snapshot(std::span<const float> readouts) {
  PlaySnapshot out;
  if (readouts.size() < 21) return out;
  const auto word = [&](std::size_t i) { return saturating_cast<std::uint32_t>(readouts[i]); };
  // Word k carries notes 16k to 16k + 15: note 60 is bit 12 of readouts[3], and as a trigger key
  // bit 12 of readouts[16].
  for (std::size_t k = 0; k < 8; ++k) {
    const std::uint32_t notes = word(k), keys = word(13 + k);
    for (std::size_t b = 0; b < 16; ++b) {
      out.sounding[16 * k + b] = (notes >> b) & 1u;
      out.trigger_keys[16 * k + b] = (keys >> b) & 1u;
    }
  }
  // Each of the two words holds twelve slots, so slot 14 is bit 2 of readouts[9].
  const std::uint64_t slots = std::uint64_t{word(8)} | (std::uint64_t{word(9)} << 12);
  for (std::size_t i = 0; i < kHarluneSlots; ++i) out.lit_slots[i] = (slots >> i) & 1u;
  return out;
}

}  // namespace hm
