#pragma once
// Panels of the classic compressors (FET, opto, bus) and the drawing pieces they share with
// the clipper panel: two side columns for the main knobs, a gain-reduction strip and a level
// and gain-reduction history. GUI thread only; no state of their own between frames.
#include <imgui.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/commands/command.h"
#include "engine/dsp/tap/tap.h"
#include "panels/fx/fx_env.h"
#include "panels/widgets/cards.h"
#include "panels/wx/draw.h"

namespace hm {

struct ColumnLayout {
  Rect left, centre, right;
  float knob_size = 0;
};

struct StripBadge {
  std::string_view text;
  Rgba color;
};

// [gui-thread] Paints the two column backgrounds at the display's sides; answers the columns,
// the centre between them and the column knob size.
ColumnLayout classic_meter_columns(ImDrawList* dl, const KnobCardLayout& layout);
// [gui-thread] The gain-reduction strip at the top of `centre`; answers the rect below it.
Rect gr_meter_strip(ImDrawList* dl, const Rect& centre, std::string_view title, float reduction_db, float full_scale_db,
                    bool meters_on, std::optional<StripBadge> badge = std::nullopt);
// [gui-thread] Level and gain-reduction history of taps 0 (in), 1 (out), 2 (reduction) and,
// with `keyed` and a fourth tap, 3 (key), from `floor_db` to +6 dB.
void level_history_card(ImDrawList* dl, const Rect& rect, const std::shared_ptr<TapSet>& meters, float floor_db,
                        bool keyed);

// [any-thread] The strip's value text: "0.0 dB" under 0.05 dB, else the reduction as negative.
std::string gr_strip_text(float reduction_db);
// [any-thread] The strip's tick step: 6 dB above an 18 dB full scale, else 3.
float gr_strip_tick_step(float full_scale_db);
// [any-thread] The FET colour bar's fill, amber to red as the amount rises.
Rgba fet_colour_fill(float amount);
// [any-thread] The FET colour word for an amount.
std::string_view fet_colour_word(float amount);
// [any-thread] The bus threshold line's height on a graph from g0 (+6 dB) to g1 (-48 dB).
float bus_threshold_y(double threshold_db, float g0, float g1);

// [any-thread] The clipper's static curve for an input amplitude, a linear ceiling and a shape.
double clipper_curve(double x, double ceiling, double shape);
// [any-thread] The shape knob's text: "hard", "soft" or a whole percent.
std::string clipper_shape_text(double shape);

// [gui-thread]
void fet_panel(PanelCtx& ctx, bool live, ImDrawList* dl, const Rect& rect, const CommandContext& command,
               const std::shared_ptr<TapSet>& meters);
// [gui-thread]
void opto_panel(PanelCtx& ctx, bool live, ImDrawList* dl, const Rect& rect, const CommandContext& command,
                const std::shared_ptr<TapSet>& meters);
// [gui-thread]
void bus_comp_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, const CommandContext& command,
                    const std::shared_ptr<TapSet>& meters);
// [gui-thread] Keeps the displayed input level in `scopes` between frames.
void clipper_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, const CommandContext& command,
                   EffectPanelState& scopes);

}  // namespace hm
