#pragma once
// Druvon's device state text: the kit in use, its mix or raw sound, the user's departures per
// pad and per mic, and the user's own samples on pads.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dsp/druvon/kit_manifest.h"

namespace hm {

// One user sample on a pad.
struct Assign {
  std::uint8_t note = 0;
  std::string file;
  std::string mode = "replace";  // "replace", "layer", "rr", "add_layer"; others act as "replace"
  std::optional<std::uint64_t> layer;                  // from 0; absent: the pad's last layer
  std::optional<std::pair<std::uint8_t, std::uint8_t>> vel;  // "add_layer" range (low, high)
  std::optional<std::string> mic;
  std::optional<std::string> name;
  bool operator==(const Assign&) const = default;
};

struct DruvonState {
  std::optional<std::string> kit;     // the kit's folder
  std::optional<std::string> kit_id;  // found in the library when `kit` names no kit folder
  std::map<std::uint8_t, ParamValues> pads;                 // note to pad parameters
  std::map<std::string, ParamValues, std::less<>> mics;    // mic name to mic parameters
  std::vector<Assign> samples;
  std::optional<std::string> mix;
  bool raw = false;

  bool operator==(const DruvonState&) const = default;
  bool is_default() const { return *this == DruvonState{}; }

  // [any-thread] the compact text; none for the default state. A value that is not finite is
  // left out, since the reader would refuse a null number and with it the whole text.
  std::optional<std::string> to_json() const;
  // [any-thread] the state of a text, or none when the text is not a valid state
  static std::optional<DruvonState> from_json(std::string_view text);
  // [any-thread] the state of a text, the default state when absent or invalid
  static DruvonState parse_or_default(const std::optional<std::string>& text);

  // [any-thread] stores a pad value (limited to its row, whole for switches, choices and the
  // choke group) while it differs from `kit_value` by 1e-9 or more, else forgets it; a pad left
  // with no value is forgotten
  void set_pad_param(std::uint8_t note, std::size_t row, double value, double kit_value);
  // [any-thread] the same for a mic's level_db, pan and mute
  void set_mic_param(const std::string& mic, std::size_t row, double value, double kit_value);
};

// [any-thread] a copy of the manifest with each assignment laid over it in list order, then
// normalised; an assignment on a kit without mics files its sample under "main"
KitManifest apply_sample_assigns(const KitManifest& manifest, const std::vector<Assign>& assigns);

}  // namespace hm
