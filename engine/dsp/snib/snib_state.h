#pragma once
// Snib's saved data: the recording its slices were cut from and the slices themselves, as the
// compact JSON text that travels in the instance's saved state.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hm {

struct Slice {
  double s = 0.0;  // start, seconds into the saved recording
  double e = 0.0;  // end, seconds
  std::optional<float> pitch{};  // sung pitch as a MIDI note with fraction
  float gain_db = 0.0f;
  float tune = 0.0f;  // semitones
  bool rev = false;
  std::string name{};

  bool operator==(const Slice&) const = default;
};

struct SnibState {
  std::optional<std::string> source;  // full path of the saved recording
  std::string from;                   // display name of the recording
  std::string how;                    // the cut mode the slices came from
  std::vector<Slice> slices;

  bool operator==(const SnibState&) const = default;
};

// [any-thread] the state of a text, or the reader's text on why it is not one.
std::variant<SnibState, std::string> read_snib_state(std::string_view text);
// [any-thread] never fails: absent or unreadable text reads as the default state.
SnibState parse_snib_state(std::optional<std::string_view> text);

// [any-thread] the compact JSON text of the state.
std::string write_snib_state(const SnibState& state);

}  // namespace hm
