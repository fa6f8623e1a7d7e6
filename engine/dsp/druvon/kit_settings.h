#pragma once
// A kit as it plays before the user's own changes: the kit's pad settings and mic balance with
// the active mix laid over them.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/params.h"

#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit_manifest.h"

namespace hm {

struct MicSettings {
  double level_db = 0;
  double pan = 0;
  double mute = 0;
  bool operator==(const MicSettings&) const = default;
};

using PadValues = std::array<double, 39>;  // one per row of PadParamTable

struct KitSettings {
  std::optional<std::string> mix;  // the active mix's name
  std::map<std::uint8_t, PadValues> pads;
  std::map<std::string, MicSettings, std::less<>> mics;
  ParamValues bus;  // the active mix's kit-wide values, unchanged
  bool raw = false;
};

// [any-thread] the 39 defaults of PadParamTable
PadValues default_pad_values();

// [any-thread] the mix in use: none when raw or the kit has none; the state's mix by name
// (ASCII case ignored), else the kit's first
const MixDef* active_mix(const DruvonState& state, const KitManifest& kit);

// [any-thread] every pad's values and every mic's balance for this state and kit
KitSettings resolve_kit_settings(const DruvonState& state, const KitManifest& kit);

// [any-thread] the base values with the state's stored values for the note laid over them, by
// exact row name
PadValues pad_params(const DruvonState& state, std::uint8_t note, const PadValues& base);
// [any-thread] the base with the state's stored level_db, pan and mute of the mic laid over it
MicSettings mic_settings(const DruvonState& state, std::string_view mic, const MicSettings& base);
// [any-thread] a kit-wide value as played: the stored one (the row's default when absent), moved
// by the active mix's offset from the default and limited, unless raw or the mix leaves it alone
double effective_kit_param(const KitSettings& settings, const ParamMap& stored, std::size_t row);
// [any-thread] the value to store for a value as played: the inverse, always limited
double stored_kit_param(const KitSettings& settings, std::size_t row, double played);
// [any-thread] the notes of the pads whose group is the text after "group:" (ASCII case ignored)
std::vector<std::uint8_t> notes_in_group(const std::vector<PadDef>& pads, std::string_view reference);

}  // namespace hm
