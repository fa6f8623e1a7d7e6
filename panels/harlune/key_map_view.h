#pragma once
// The key map as the chord tool's editor shows it, rebuilt only when the parameters or the state
// text changed, and the play snapshot: which notes, trigger keys and slots the running device
// has lit, read from its display readouts.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/commands/command.h"
#include "engine/harlune/slot_views.h"

namespace hm {

inline constexpr std::size_t kHarluneSlots = 24;

struct KeyMapView {
  std::string set_name;
  std::string set_slug;  // harlune_slug of set_name: the active set is found by it
  std::string genre;
  std::string moods;  // the set's moods joined by " · "
  std::string about;
  std::vector<SlotView> slots;  // one per key-map slot, in slot order
  std::uint64_t change_key = 0;  // hash of the parameters and state text it was built from
  std::size_t scale = 0;         // row of SCALES
  bool pads_layout = false;
  std::uint8_t tonic = 0;      // pitch class of the key's tonic
  std::uint8_t base_note = 48;  // lowest trigger key
};

struct PlaySnapshot {
  std::array<bool, 128> sounding{};
  std::array<bool, 128> trigger_keys{};
  std::array<bool, kHarluneSlots> lit_slots{};
};

// [gui-thread] (any thread) SipHash-1-3 of every parameter and the state text.
std::uint64_t key_map_change_key(const CommandContext& context);
// [gui-thread] Rebuilds the view when its change key differs or it has no slots yet.
void refresh_key_map_view(KeyMapView& view, const CommandContext& context);
// [gui-thread] The readouts of the running device (at least 21; fewer light nothing) as lists.
PlaySnapshot read_play_snapshot(std::span<const float> readouts);

}  // namespace hm
