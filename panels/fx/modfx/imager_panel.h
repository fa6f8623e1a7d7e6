#pragma once
// The stereo imager panel: a vectorscope of the output beside a column with the correlation
// meter, a fan picturing the width and the bass-mono corner on a frequency scale; three knobs.
#include <imgui.h>

#include <string>

#include "engine/commands/command.h"
#include "panels/kit/effect_panel.h"

namespace hm {

// What the imager panel keeps between frames.
struct ImagerPanelState {
  float display_peak = 0.0f;  // the vectorscope's scale follows it
};

struct ImagerLayout {
  Rect scope;   // the vectorscope's square
  Rect column;  // right of it
};

// [any-thread] The square at the display's left and the column beside it.
ImagerLayout imager_layout(const Rect& display);
// [any-thread] Up at once to a louder peak, back down by 5 % of the gap per frame.
float next_display_peak(float held, float peak);
// [any-thread] Where a sample pair lands: mid upwards, the left channel to the upper left.
ImVec2 vectorscope_point(ImVec2 centre, float l, float r, float scale);
// [any-thread] "+0.87" while live, "—" otherwise.
std::string correlation_text(float correlation, bool live);
// [any-thread] The side level against the mid while there is signal, else the width setting.
std::string imager_width_text(float side_db, double width);
// [any-thread] Half the opening of the width fan in radians: width 1 is 45°, 2 the half circle.
float width_fan_half_angle(double width);
// [any-thread] The end of the bass-mono fill from a to b (20 Hz .. 20 kHz, logarithmic).
float mono_fill_end(float a, float b, double mono_below_hz);

// [gui-thread]
void imager_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);

}  // namespace hm
