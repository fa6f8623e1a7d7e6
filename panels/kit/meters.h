#pragma once
// Meters of the effect panels: the vertical level bar (also the gain-reduction meter's bar),
// the vertical gain-reduction meter, the gain-reduction strip of the compressor columns and an
// 8 px readout bar.
#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panels/theme/draw_list.h"

namespace hm {

// [any-thread] The filled part from the top down: value / maximum (0..1) of the height less
// 2 px, inset 1 px; none when 0.5 px or shorter.
std::optional<Rect> level_bar_fill(const Rect& bar, float value, float maximum);
// [any-thread] Tick positions every 3 units below the maximum (every 6 above a maximum of 18),
// as y coordinates of pixel-row centres on the fill's scale.
std::vector<float> level_bar_ticks(const Rect& bar, float maximum);
// [gui-thread] Background, fill in `color`, ticks and border.
void draw_level_bar(ImDrawList* dl, const Rect& bar, float value, float maximum, Rgba color);

// [any-thread] "0.0" below 0.05 dB, else "-{:.1}".
std::string gain_reduction_text(float reduction_db);
// [gui-thread] The vertical gain-reduction meter of the dynamics panels.
void gain_reduction_meter(ImDrawList* dl, const Rect& rect, float reduction_db, float range_db);

struct StripBadge {
  std::string_view text;
  Rgba color;
};

// [gui-thread] The gain-reduction strip at the top of `centre`; answers the rect below it.
Rect gr_meter_strip(ImDrawList* dl, const Rect& centre, std::string_view title, float reduction_db, float full_scale_db,
                    bool meters_on, std::optional<StripBadge> badge = std::nullopt);
// [any-thread] The strip's value text: "0.0 dB" under 0.05 dB, else the reduction as negative.
std::string gr_strip_text(float reduction_db);
// [any-thread] The strip's tick step: 6 dB above an 18 dB full scale, else 3.
float gr_strip_tick_step(float full_scale_db);

// [gui-thread] An 8 px bar on the dark track: its left part of `amount` (0..1) filled when
// above 0.01.
void readout_bar(ImDrawList* dl, const Rect& bar, float amount, Rgba fill);

}  // namespace hm
