#pragma once
// Pad parameters and pads as people name them: parameter aliases, drum roles, pad references.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/dsp/druvon/kit_manifest.h"

namespace hm {

// [any-thread] the row (0..38) of a pad parameter named by its name or an alias, in any case
// and with blanks around it; none otherwise
std::optional<std::size_t> pad_param_index(std::string_view text);

struct DrumRole {
  std::string_view id;
  std::string_view label;
  std::uint8_t note;  // its General MIDI drum note
};
// The twelve drum roles, kick first.
std::span<const DrumRole> drum_roles();

// [any-thread] the row of drum_roles() a text names: a General MIDI note, an abbreviation, a
// role's id or label
std::optional<std::size_t> guess_drum_role(std::string_view text);

// [any-thread] the note of the kit's pad a text names: a note (with the General MIDI
// alternatives), a pad name, a drum role, part of a name or a group
std::optional<std::uint8_t> find_pad(const KitManifest& kit, std::string_view text);

// [any-thread] every "-" and "_" replaced by a blank
std::string separators_to_spaces(std::string_view text);

// [any-thread] the value of a pad reference that is a number: digits after at most one "+",
// at most 255, leading zeros allowed
std::optional<std::uint8_t> pad_number(std::string_view text);

}  // namespace hm
