#pragma once
// How each key-map slot is written and how it sounds, for the editor and the commands: the same
// voicing the device plays. Editor or command thread; allocates the texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/harlune/key_map.h"

namespace hm {

struct SlotView {
  std::string symbol;
  std::string numeral;
  std::string relation;  // "in key", "borrowed from ...", ...
  std::vector<std::uint8_t> notes;
  std::vector<std::string> note_names;
  std::string_view class_label;  // "diatonic", "borrowed", "secondary", "passing" or "chromatic"
  std::uint8_t trigger_note = 0;
};

// [any-thread] the trigger key or pad of a slot: the pad layout from note 36, else the keyboard
// from the base note; 255 at most
std::uint8_t slot_trigger_note(std::size_t slot, int base_note, bool pads);

// [any-thread] main-row slots lead into each other; every other row is voiced from the last main chord
std::vector<SlotView> key_map_slot_views(const std::vector<KeyMapEntry>& entries, const Key& key,
                                         const VoicingSettings& settings, std::uint8_t base_note, bool pads);

// [any-thread] each note spelled as the chord spells it, else as the key does, with its octave
std::vector<std::string> voiced_note_names(const std::vector<std::uint8_t>& notes, const Chord& chord, const Key& key);

}  // namespace hm
