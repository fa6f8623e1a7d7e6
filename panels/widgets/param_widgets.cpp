/*
 * Binds on-screen controls to named parameters: each control reads its value through `PanelCtx`,
 * handles the input and writes any edit back the same way. Knob drags pass through `param_drag`,
 * which holds one gesture open from the start of the drag to its end. Toggles and segments set
 * untagged values, which form a complete gesture of their own, while number fields hand on the tag
 * that came with the edit.
 */
#include "panels/widgets/param_widgets.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/util/numerics.h"
#include "panels/widgets/knobs.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr std::string_view kScope = "plugin";

// A logarithmic scale needs a minimum above 0: a range of 20..20000 Hz qualifies, 0..500 ms does
// not.
bool logarithmic_field(const ParamSpec& s) {
  return s.min > 0.0 && (s.unit == "Q" || s.unit == "Hz" || s.unit == "ms" || s.unit == ":1");
}

}  // namespace

UnitKind drag_unit_kind(std::string_view unit) { return unit_kind_of(unit).value_or(UnitKind::Plain); }

double snap_and_clamp(const ParamSpec& spec, UnitKind kind, double value) {
  // Clamping comes last because snapping can carry a value past a bound; the limit wins even if it
  // lies off the step grid.
  return clamp_to(snap_to_step(kind, value), spec.min, spec.max);
}

double param_drag(PanelCtx& ctx, const Response& response, std::string_view name, DragMapping mapping,
                  DragSnap snap) {
  const double val = ctx.param_value(name);
  const ParamSpec* row = ctx.spec(name);
  // Without a catalog row the range spans all finite doubles, so the clamp below leaves finite
  // values unchanged.
  const ParamSpec open_range{name, "", "", -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::max(), 0.0};
  const ParamSpec& spec = row ? *row : open_range;
  const UnitKind kind = row ? drag_unit_kind(row->unit) : UnitKind::Plain;
  // Opened before any value is sent and closed after the last one, so the whole drag reaches the
  // queue as one gesture.
  if (response.drag_started) ctx.begin_gesture(name);
  const DragOutcome outcome = DragState::step(response, val, [&](double s, float dx, float dy, bool fine) {
    const double v = mapping(s, dx, dy, fine);
    return snap == DragSnap::ByUnit ? snap_and_clamp(spec, kind, v) : clamp_to(v, spec.min, spec.max);
  });
  const auto value = outcome.commit ? outcome.commit : outcome.send;
  if (value) ctx.set_param_value(name, *value, drag_tag(outcome.serial));
  if (response.drag_stopped) ctx.end_gesture(name);
  // During a drag the stored value is read back, so the control shows what sanitising made of the
  // edit.
  return outcome.dragging ? ctx.param_value(name) : outcome.shown;
}

double param_knob(PanelCtx& ctx, float cx, float cy, float d, std::string_view name,
                  std::string_view caption, Rgba accent, const ValueFormatter& formatter) {
  const ParamSpec* spec = ctx.spec(name);
  if (!spec) return 0.0;
  const Response resp = interact({cx - d * 0.5f, cy - d * 0.5f}, {cx + d * 0.5f, cy + d * 0.5f},
                                 widget_id("knob", kScope, name));
  const double val = ctx.param_value(name);
  // The drag works on the normalised position, so it follows the parameter's own scale. Moving up
  // makes `dy` negative and raises the value: half of `kKnobTravel` upward adds 0.5.
  const double shown = param_drag(ctx, resp, name, [spec](double s, float, float dy, bool fine) {
    return from_norm(*spec, to_norm(*spec, s) - dy / (fine ? kKnobFineTravel : kKnobTravel));
  });
  // The tolerance keeps a double click on a knob already at its default from queuing an edit.
  if (resp.double_clicked && std::fabs(val - spec->default_value) > 1e-9) {
    ctx.set_param_value(name, spec->default_value);
  }
  const bool active = resp.hot();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // `knob_origin` uses the position of 0 only for a range that crosses 0 and discards it
  // otherwise.
  const double origin = knob_origin(spec->min, spec->max, to_norm(*spec, 0.0));
  draw_knob(dl, cx, cy, d, static_cast<float>(to_norm(*spec, shown)), static_cast<float>(origin), accent, active);
  spaced_label(dl, {cx, cy + d * 0.5f + 9.0f}, kCentre, caption, active ? palette::text : palette::text_dim);
  const std::string text = formatter ? formatter(shown) : format_unit_value(shown, spec->unit);
  family_text(dl, FontFamily::monospace, {cx, cy + d * 0.5f + 22.0f}, kCentre, text, 9.0f,
              active ? palette::white : palette::text);
  hover_text(resp, spec->help, kKnobHint);
  return shown;
}

bool param_toggle(PanelCtx& ctx, const Rect& rect, std::string_view name, std::string_view label,
                  Rgba accent) {
  // Anything above 0.5 counts as on. The result is the state before this frame's click.
  const bool on = ctx.param_value(name) > 0.5;
  const Response resp = toggle_button(rect, widget_id("tog", kScope, name), label, on, accent);
  if (resp.clicked) ctx.set_param_value(name, on ? 0.0 : 1.0);
  if (const ParamSpec* spec = ctx.spec(name)) hover_text(resp, spec->help);
  return on;
}

std::uint64_t param_segments(PanelCtx& ctx, const Rect& rect, std::string_view name,
                             std::span<const std::string_view> labels, Rgba accent) {
  // The parameter holds the segment's index as a number. The index returned is the one from before
  // a pick.
  const auto i = round_to<std::uint64_t>(ctx.param_value(name));
  if (auto picked = segment_picker(rect, widget_id("seg", kScope, name), labels, i, accent)) {
    ctx.set_param_value(name, static_cast<double>(*picked));
  }
  return i;
}

double param_field(PanelCtx& ctx, ImVec2& cursor, std::string_view name, std::string_view caption,
                   UnitKind unit_kind, float width) {
  const ParamSpec* spec = ctx.spec(name);
  // An unknown parameter draws nothing and leaves the cursor where it was, so no gap appears in
  // the column.
  if (!spec) return 0.0;
  const double v = ctx.param_value(name);
  if (!caption.empty()) {
    spaced_label(ImGui::GetWindowDrawList(), {cursor.x + 1.0f, cursor.y + 5.0f}, kLeftCentre, caption,
                 palette::label);
    cursor.y += 12.0f;
  }
  const auto sent = number_field(cursor, widget_id("fld", kScope, name), v, spec->min, spec->max,
                                 unit_kind, logarithmic_field(*spec), width);
  if (sent) ctx.set_param_value(name, sent->value, std::string_view(sent->tag));
  // The cursor ends below the field, ready for the next one; a caption adds 12 more above. The
  // value returned was read before this frame's edit.
  cursor.y += kNumberFieldSize.y + 4.0f;
  return v;
}

}  // namespace hm
