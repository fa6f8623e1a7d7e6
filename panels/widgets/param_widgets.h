#pragma once
// Controls bound to one catalog parameter by name: knob, toggle, segments, numeric field and
// the drag binding of a handle the caller draws. Every edit reaches the host in a gesture.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "panels/theme/draw_list.h"
#include "panels/widgets/drag_state.h"
#include "panels/widgets/panel_ctx.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/value_format.h"

namespace hm {

using ValueFormatter = std::function<std::string(double)>;

inline constexpr float kKnobTravel = 190.0f;
inline constexpr float kKnobFineTravel = 1000.0f;
inline constexpr std::string_view kKnobHint = "Drag up/down \xC2\xB7 Shift for fine \xC2\xB7 double-click to reset";

// The kind whose step a dragged value snaps to: the unit's own kind, `Plain` for other units.
// [any-thread]
UnitKind drag_unit_kind(std::string_view unit);
// [any-thread] Snapped to the kind's step, then clamped to the row's range.
double snap_and_clamp(const ParamSpec& spec, UnitKind kind, double value);

// [gui-thread] Answers the value shown (0 when the row does not exist).
double param_knob(PanelCtx& ctx, float cx, float cy, float diameter, std::string_view name,
                  std::string_view caption, Rgba accent, const ValueFormatter& formatter = {});
// [gui-thread] Answers whether the parameter was on before this frame's click.
bool param_toggle(PanelCtx& ctx, const Rect& rect, std::string_view name, std::string_view label,
                  Rgba accent);
// [gui-thread] Answers the index selected before this frame's click.
std::uint64_t param_segments(PanelCtx& ctx, const Rect& rect, std::string_view name,
                             std::span<const std::string_view> labels, Rgba accent);
// [gui-thread] A captioned numeric field at `cursor` (advanced past it); answers the value
// before this frame's edit.
double param_field(PanelCtx& ctx, ImVec2& cursor, std::string_view name, std::string_view caption,
                   UnitKind unit_kind, float width = kNumberFieldSize.x);
// Whether a dragged value snaps to its unit kind's step (`ByUnit`), or only clamps to the
// range (`None`, for mappings whose values are already the ones to send, such as a list).
enum class DragSnap : std::uint8_t { ByUnit, None };

// [gui-thread] The knob's drag logic on the caller's own handle; answers the value to show.
double param_drag(PanelCtx& ctx, const Response& response, std::string_view name, DragMapping mapping,
                  DragSnap snap = DragSnap::ByUnit);

}  // namespace hm
