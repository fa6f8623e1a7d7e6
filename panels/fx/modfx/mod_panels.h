#pragma once
// The phaser, flanger and tremolo panels: a sweep view of the device's own law over two LFO
// cycles, a header naming the channels and the rate, and the rate row with each panel's knobs
// and controls. The pure pieces below are what the panels show for a set of values.
#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

#include "engine/commands/command.h"
#include "panels/fx/modfx/sweep_view.h"
#include "panels/kit/effect_panel.h"

namespace hm {

// [any-thread] "1 bar per sweep" while synced (`per` is " per sweep" or " per cycle"), else
// "0.40 Hz".
std::string mod_rate_text(double sync, double rate_hz, std::string_view per);
// [any-thread] The phaser's note: the rate and how many notches its stages make.
std::string phaser_note(double sync, double rate_hz, double stages);
// [any-thread] "DELAY · THROUGH ZERO" or "DELAY".
std::string_view flanger_title(bool through_zero);
// [any-thread] The flanger's axis: symmetric around 0 through zero, else from 0.
SweepAxis flanger_axis(double delay_ms, bool through_zero);
// [any-thread] "AUTO-PAN" at 180°, "TREMOLO" at 0°, else "STEREO TREMOLO".
std::string_view tremolo_mode_tag(double phase);
// [any-thread] The selected cell of the tremolo's mode picker: 0 tremolo, 1 auto-pan, none between.
std::optional<std::size_t> tremolo_mode_index(double phase);
// [any-thread] The tremolo's shape index: rounded, 0..3, NaN as 0.
int tremolo_shape_index(double shape);

// [gui-thread] The panels.
void phaser_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);
void flanger_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);
void tremolo_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);

}  // namespace hm
