#pragma once
// What the EQ panel keeps between frames (in the effect panels' state, one per editor), which
// the editor's Delete key also reads.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/dsp/eq/eq_band.h"
#include "engine/util/json_strict.h"

namespace hm {

// A band drag on the graph: one gesture from press to release.
struct EqDrag {
  enum class Phase : std::uint8_t { none, dragging, listening };
  std::size_t band = 0;
  std::uint64_t gesture = 0;
  double last_send_time = 0.0;
  ImVec2 pointer_start{};
  ImVec2 handle_start{};
  Json pending = Json::object();  // name -> number (null for a value that is not finite), not yet sent
  EqBandParams copy;              // the band as the drag found it
  bool range = false;             // the dynamic-range handle was grabbed
  Phase phase = Phase::none;

  bool active() const { return phase != Phase::none; }
};

struct EqPanelState {
  std::optional<std::size_t> selected_band;  // 0..23
  std::optional<std::size_t> menu_target;    // what the band menu acts on; none is the background
  std::string track_name;                    // the command context's track seen last frame
  EqDrag drag;
  double menu_hz = 1000.0;  // where the menu was opened
  double menu_db = 0.0;
  // When the graph last had the pointer or a band drag (the panel context's clock): the Delete
  // key acts on the selection only shortly after.
  double hover_time = -1.0;
  std::uint64_t wheel_gesture = 0;
  double last_wheel_time = -1.0;
  float range_db = 12.0f;  // the gain axis spans -range .. +range
  bool show_input = true;
  bool show_output = true;
};

}  // namespace hm
