#pragma once
// The key map: which chord each of the 24 trigger slots plays, built from the parameters and the
// state text, and the compact chord map the audio thread plays from. Callable from any thread
// but the audio thread (they allocate and read the libraries).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/device/device.h"
#include "engine/device/params.h"
#include "engine/harlune/library.h"
#include "engine/harlune/state.h"
#include "engine/harlune/voicing.h"

namespace hm {

struct KeyMapEntry {
  Chord chord;
  std::string_view label;  // "main", "rich", "colour" or "rich colour"
  std::uint8_t slot = 0;
  std::uint8_t number = 1;  // within its row, from 1
  std::uint8_t style = 0;
};

struct KeyMap {
  std::vector<KeyMapEntry> entries;  // 24, in slot order
  const ChordSet* set = nullptr;
  Key key;
  VoicingSettings voicing;
};

struct SetChords {
  std::vector<Chord> main, rich, colour;
  Key key;
};

// What the audio thread plays: the 24 slots and the player settings, clamped.
struct ChordMap final : DeviceMessage {
  std::array<ChordTones, 24> slots{};
  std::array<std::uint8_t, 24> styles{};
  std::uint64_t count = 0;
  double arp_rate = 0.25;
  double arp_gate = 0.6;
  std::uint64_t arp_pattern = 6;
  float accent = 0, strum_ms = 0, humanize_ms = 0, humanize_vel = 0;
  std::uint16_t scale_bits = 0;
  VoicingSettings voicing;
  bool pads = false, scale_lock = false, latch = false;
  std::uint8_t tonic = 9, base_note = 48, outside = 1, velocity = 0, strum_dir = 0, arp = 0, arp_octaves = 1;

  // [main-thread] (any thread but the audio thread)
  static ChordMap from_params(const ParamMap& params, const HarluneState& state);
};

// [any-thread] a parameter's value; missing or not finite gives the catalog default
double harlune_param(const ParamMap& params, std::string_view name);
Key harlune_key_from_params(const ParamMap& params, const HarluneState& state);
KeyMap build_key_map(const ParamMap& params, const HarluneState& state);
VoicingSettings voicing_settings(const ParamMap& params, const ChordSet& set);
Chord apply_complexity(const Chord& chord, const Key& key, int complexity);
const ChordSet* find_chord_set(std::string_view name);
SetChords resolve_set_chords(const ChordSet& set, const std::optional<Key>& key);

}  // namespace hm
