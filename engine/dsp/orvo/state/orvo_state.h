#pragma once
// The device state text of an Orvo instance: what its parameter values cannot hold, namely
// the preset the sound came from and up to three user wavetables. Stored as compact JSON
// {"preset": text or null, "user": [null or {"name", "about", "frames", "harm", "data"}, ...]}.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/dsp/orvo/recipes/user_table.h"

namespace hm {

inline constexpr std::size_t kUserTableSlots = 3;
using UserSlots = std::array<std::optional<UserTable>, kUserTableSlots>;

struct OrvoState {
  std::optional<std::string> preset;
  std::vector<std::optional<UserTable>> user;  // slot k is table index 159 + k

  // [any-thread] the state, or why the text cannot be read. Strict: one JSON object with
  // nothing but white space after it, no key twice, no nesting deeper than 128; a user table
  // needs all five keys with their types ("frames" and "harm" whole and non-negative).
  static std::variant<OrvoState, std::string> from_json(std::string_view text);

  // [any-thread] the compact text, or none when there is nothing to keep (no preset and no
  // table in any slot).
  static std::optional<std::string> to_json(const OrvoState& state);

  bool operator==(const OrvoState&) const = default;
};

// [any-thread] exactly three slots from a state text: the list cut or filled with empty
// slots; no text or an unreadable one gives three empty slots (and, with `fault`, the reader's
// reason there; an absent or readable text empties it).
UserSlots orvo_state_user_slots(std::optional<std::string_view> text, std::optional<std::string>* fault = nullptr);

}  // namespace hm
