#pragma once
// The halftime/stutter panel: one window of the beat grid as a picture of where the device
// reads from, with the played part's input level, the playhead and the read head; the 8-cell
// pattern under it; the mode buttons and a summary at the side; the on switch and four knobs
// in the strip below.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/commands/command.h"
#include "panels/kit/effect_panel.h"
#include "panels/theme/draw_list.h"

namespace hm {

inline constexpr float kHalftimeSideWidth = 170.0f;
inline constexpr std::array<double, 9> kWindowLengths = {0.25, 0.5, 1, 1.5, 2, 3, 4, 6, 8};
inline constexpr std::array<double, 8> kSliceLengths = {0.0625, 0.125, 0.1875, 0.25, 0.375, 0.5, 1, 2};

struct HalftimeModeText {
  std::string_view title, short_name, second_caption;
};
// [any-thread] The title, short name and caption of the second summary row of a mode (0..3).
const HalftimeModeText& halftime_mode_text(std::uint32_t mode);
// [any-thread] Where a mode reads at time t (0..1 of the window), as a share of the window;
// s is the slice's share of the window.
double halftime_read_curve(std::uint32_t mode, double s, double t);
// [any-thread] Vertical grid divisions: one per slice (1..64) in stutter and reverse, else 4.
int halftime_grid_divisions(std::uint32_t mode, double s);
// [any-thread] The note shown while the device shortens the window: the real limit at the
// device's rate, "WINDOW CAPPED AT 4.9 S" at 48000 Hz.
std::string halftime_capped_text(float sample_rate);
// [any-thread] A set pattern cell's fill: the button colour moved towards the accent.
Rgba halftime_cell_fill(Rgba accent, bool now_playing);

// [gui-thread]
void halftime_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);

}  // namespace hm
