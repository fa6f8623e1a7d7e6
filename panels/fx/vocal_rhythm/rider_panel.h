#pragma once
// The Vocal Rider's panel: input and output level history with the target and gate levels as
// draggable lines, the ride history in a lane below, the target knob with the ride readout and
// the link to the host application at the side, and the voice-only switch and four knobs below.
#include <imgui.h>

#include <string>

#include "engine/commands/command.h"
#include "panels/kit/effect_panel.h"
#include "panels/theme/draw_list.h"

namespace hm {

inline constexpr float kRiderSideWidth = 170.0f;
inline constexpr std::string_view kRiderWriteLabel = "Write lane in Quorvane \xE2\x86\x97";

// [any-thread] Height share 0..1 of a level in dB on the 66 dB scale of the level area.
float rider_level_share(double db);
// [any-thread] "0.0 dB" under 0.05 dB, else the ride with its sign and one decimal.
std::string rider_ride_text(float ride_db);
// [any-thread] A lane grid label: "0", else the value with its sign and no decimals.
std::string rider_lane_label(double value_db);
// [any-thread] The lane's y of a ride value, for a lane from `top` to `bottom`.
float rider_lane_y(float ride_db, float range_db, float top, float bottom);

// [gui-thread] Draws idle meters until the device runs.
void rider_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);

}  // namespace hm
