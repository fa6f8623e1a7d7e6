#pragma once
// The captioned knobs of the device panels: the large hero knob, the effect knob with a
// position curve, and the knob that steps through a list of note lengths.
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/commands/command.h"
#include "panels/widgets/param_widgets.h"

namespace hm {

enum class KnobCurve : std::uint8_t { Linear = 0, Log = 1, Sqrt = 2 };

// [any-thread] Knob position of a value (clamped to the range) along a curve, and back.
double curve_position(KnobCurve curve, double min, double max, double value);
double curve_value(KnobCurve curve, double min, double max, double position);
// [any-thread] The first entry nearest to the value (0 for an empty list).
std::size_t nearest_entry(std::span<const double> entries, double value);

// [any-thread] The stepping drag over a list: from the entry nearest the start value, one
// entry per `per_entry` points of upward travel (`fine_per_entry` with Shift).
double list_step_drag(std::span<const double> entries, double start, float dy, bool fine, float per_entry,
                      float fine_per_entry);

// [gui-thread] Caption and value above a large knob in `area`; answers the knob's bottom edge.
float hero_knob(PanelCtx& ctx, const Rect& area, float diameter, const CommandContext& cmd,
                std::string_view name, std::string_view caption, Rgba accent, const ValueFormatter& formatter);
// [gui-thread]
void fx_knob(PanelCtx& ctx, float cx, float cy, float diameter, const CommandContext& cmd, std::string_view name,
             std::string_view caption, Rgba accent, KnobCurve curve, const ValueFormatter& formatter, bool large);
// [gui-thread]
void note_value_knob(PanelCtx& ctx, float cx, float cy, float diameter, const CommandContext& cmd,
                     std::string_view name, std::string_view caption, Rgba accent, std::span<const double> beats);

}  // namespace hm
