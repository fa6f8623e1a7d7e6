#pragma once
// The panel's picture of the kit as the device will play it, rebuilt only when what it depends
// on moved, and what the panel shows of a kit the library lacks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/dsp/druvon/druvon_state.h"
#include "panels/druvon/druvon_panel_state.h"

namespace hm {

// [gui-thread] Rebuilds the view fields of `st` from the device's state text when that text
// changed, the rate moved by 0.5 Hz or more, the kit library's generation moved, or 3 s of frame
// time passed since the last rebuild; otherwise leaves them. Reads kit.json from disk.
void refresh_kit_view(DruvonPanelState& st, const std::optional<std::string>& device_text, double rate, double now);

// A state's kit that is not installed, and how far its install has got.
struct MissingKit {
  std::string id;
  std::string title;
  std::string stage;  // the install stage, "waiting" without a record, "unavailable" when not in the index
  std::optional<std::string> error;
  std::uint64_t bytes = 0;
  std::uint64_t total = 0;
  bool starter = false;  // the kit a new instance asks for when the library is empty
};

// [any-thread] The id of the state's kit when the library has no folder for it: its `kit_id`,
// else the last part of its `kit` path; none when the kit is there or the state names none.
// Looks through the library.
std::optional<std::string> missing_kit_id(const DruvonState& state);
// [any-thread] What the install record of a missing kit says; reads only the record.
MissingKit missing_kit_of(std::string_view id);
// [any-thread] Both together.
std::optional<MissingKit> missing_kit(const DruvonState& state);

}  // namespace hm
