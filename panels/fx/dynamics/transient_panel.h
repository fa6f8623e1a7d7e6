#pragma once
// Panel of the transient shaper: what the two amounts do to a model drum hit, the live levels
// with the gain applied, and the two knobs. GUI thread; keeps nothing between frames.
#include <imgui.h>

#include "engine/commands/command.h"
#include "panels/kit/effect_panel.h"
#include "panels/theme/draw_list.h"

namespace hm {

// [any-thread] The model hit's envelope at `tau` seconds: a 4 ms rise into two decays.
double transient_hit_envelope(double tau);
// [any-thread] The model gain (linear) the amounts give at `tau`: attack for the first 30 ms,
// sustain fading in over the next 50 ms.
double transient_model_gain(double tau, double attack_db, double sustain_db);

// [gui-thread]
void transient_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command);

}  // namespace hm
