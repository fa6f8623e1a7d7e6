/*
 * Builds the panels' parameter knobs in three forms: one with its value above the dial, one with a
 * choice of curve, and one stepping through a list. Each looks up the parameter's spec and draws
 * nothing without it, takes the pointer response, passes param_drag a mapping from pointer travel
 * to value, then draws the dial from the value param_drag returns. Mapping and dial use the same
 * scale, so pointer and dial stay in step.
 */
#include "panels/widgets/knob_widgets.h"

#include <cmath>

#include "engine/util/numerics.h"
#include "panels/widgets/knobs.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr std::string_view kNoteHint = "Drag up/down to step through the note values";

Response knob_response(float cx, float cy, float s, std::string_view salt, const CommandContext& cmd,
                       std::string_view name) {
  return interact({cx - s * 0.5f, cy - s * 0.5f}, {cx + s * 0.5f, cy + s * 0.5f}, widget_id(salt, cmd.track, name));
}

void reset_to_default(PanelCtx& ctx, const ParamSpec& spec) {
  // A default that is not finite sends nothing, since JSON has no number for infinity or NaN.
  if (!std::isfinite(spec.default_value)) return;
  ctx.set_params_json(Json{{std::string(spec.name), spec.default_value}});
}

float origin_of(const ParamSpec& spec, double position_of_zero) {
  return static_cast<float>(knob_origin(spec.min, spec.max, position_of_zero));
}

}  // namespace

double curve_position(KnobCurve curve, double min, double max, double value) {
  const double v = clamp_to(value, min, max);
  switch (curve) {
    // Log needs min above 0 and max above min: on 20 to 20000 a value of 200 sits at log 10 / log
    // 1000 = 1/3.
    case KnobCurve::Log: return std::log(v / min) / std::log(max / min);
    // The square root gives the low end more travel: on 0 to 100 the value 25 sits at 0.5. The
    // 1e-12 floor makes an empty range answer 0 instead of dividing by zero.
    case KnobCurve::Sqrt: return std::sqrt((v - min) / std::max(max - min, 1e-12));
    case KnobCurve::Linear: break;
  }
  return (v - min) / std::max(max - min, 1e-12);
}

// Inverse of curve_position inside the range; clamping the position stops a long drag at min or
// max.
double curve_value(KnobCurve curve, double min, double max, double position) {
  const double p = clamp_to(position, 0.0, 1.0);
  switch (curve) {
    case KnobCurve::Log: return min * std::pow(max / min, p);
    case KnobCurve::Sqrt: return min + p * p * (max - min);
    case KnobCurve::Linear: break;
  }
  return min + p * (max - min);
}

std::size_t nearest_entry(std::span<const double> entries, double value) {
  // An empty list also answers 0, so a caller must check for entries before indexing. On a tie the
  // earlier entry stays, because only a strictly smaller distance replaces it.
  std::size_t best = 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (std::fabs(entries[i] - value) < std::fabs(entries[best] - value)) best = i;
  }
  return best;
}

double list_step_drag(std::span<const double> entries, double start, float dy, bool fine, float per_entry,
                      float fine_per_entry) {
  if (entries.empty()) return start;
  const double i = static_cast<double>(nearest_entry(entries, start));
  // With entries 0.25, 0.5, 1, 2, a start of 0.5 and 40 px upwards at 16 px per entry, 1 + 2.5 =
  // 3.5 rounds to 4 and is clamped to index 3, value 2.
  const double moved = round_half_away(i - dy / (fine ? fine_per_entry : per_entry));
  return entries[static_cast<std::size_t>(clamp_to(moved, 0.0, static_cast<double>(entries.size() - 1)))];
}

float hero_knob(PanelCtx& ctx, const Rect& area, float s, const CommandContext& cmd, std::string_view name,
                std::string_view caption, Rgba accent, const ValueFormatter& formatter) {
  const ParamSpec* spec = ctx.spec(name);
  if (!spec) return area.min.y;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cx = area.centre().x;
  const double value = ctx.param_value(name);
  spaced_label(dl, {cx, area.min.y + 10.0f}, kCentre, caption, palette::label);
  family_text(dl, FontFamily::monospace, {cx, area.min.y + 30.0f}, kCentre, formatter ? formatter(value) : "",
              s <= 60.0f ? 14.0f : 18.0f, palette::text);
  const float cy = area.min.y + 46.0f + s * 0.5f;
  const Response resp = knob_response(cx, cy, s, "hero", cmd, name);
  // dy grows downwards, hence the minus: 260 px upwards cover the whole range, or 1200 px with
  // Shift held.
  const double shown = param_drag(ctx, resp, name, [spec](double v, float, float dy, bool fine) {
    return from_norm(*spec, to_norm(*spec, v) - dy / (fine ? 1200.0f : 260.0f));
  });
  if (resp.double_clicked) reset_to_default(ctx, *spec);
  draw_knob(dl, cx, cy, s, static_cast<float>(to_norm(*spec, shown)), origin_of(*spec, to_norm(*spec, 0.0)), accent,
            resp.hot());
  hover_text(resp, spec->help, kKnobHint);
  return cy + s * 0.5f;
}

void fx_knob(PanelCtx& ctx, float cx, float cy, float s, const CommandContext& cmd, std::string_view name,
             std::string_view caption, Rgba accent, KnobCurve curve, const ValueFormatter& formatter, bool large) {
  const ParamSpec* spec = ctx.spec(name);
  if (!spec) return;
  const float b = cy + s * 0.5f;
  const Response resp = knob_response(cx, cy, s, "sknob", cmd, name);
  const auto stored = cmd.params.find(name);
  const double reset_value = stored != cmd.params.end() ? stored->second : spec->default_value;
  const float travel = large ? 230.0f : 190.0f;
  const double shown = param_drag(ctx, resp, name, [&](double v, float, float dy, bool fine) {
    // The drag moves the curve position, not the value, so equal travel turns the dial equally on
    // each curve: 19 px up of the 190 px travel adds 0.1.
    const double p = curve_position(curve, spec->min, spec->max, v) - dy / (fine ? 1000.0f : travel);
    return curve_value(curve, spec->min, spec->max, p);
  });
  // A double click sends nothing when the stored value already equals the default.
  if (resp.double_clicked && std::fabs(reset_value - spec->default_value) > 1e-9) reset_to_default(ctx, *spec);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const bool hot = resp.hot();
  const float origin = origin_of(*spec, curve_position(KnobCurve::Linear, spec->min, spec->max, 0.0));
  draw_knob(dl, cx, cy, s, static_cast<float>(curve_position(curve, spec->min, spec->max, shown)), origin, accent, hot);
  const Rgba caption_color = large || hot ? palette::text : palette::text_dim;
  spaced_label(dl, {cx, b + (large ? 10.0f : 9.0f)}, kCentre, caption, caption_color);
  const Rgba value_color = hot ? palette::white : (large ? lighten(accent, 0.55f) : palette::text);
  family_text(dl, FontFamily::monospace, {cx, b + (large ? 24.0f : 21.0f)}, kCentre,
              formatter ? formatter(shown) : format_unit_value(shown, spec->unit), large ? 11.0f : 9.5f, value_color);
  hover_text(resp, spec->help, kKnobHint);
}

void note_value_knob(PanelCtx& ctx, float cx, float cy, float s, const CommandContext& cmd, std::string_view name,
                     std::string_view caption, Rgba accent, std::span<const double> beats) {
  const ParamSpec* spec = ctx.spec(name);
  if (!spec) return;
  const float b = cy + s * 0.5f;
  const Response resp = knob_response(cx, cy, s, "nknob", cmd, name);
  const double shown = param_drag(ctx, resp, name, [beats](double v, float, float dy, bool fine) {
    return list_step_drag(beats, v, dy, fine, 16.0f, 60.0f);
  });
  // The dial spreads the entries evenly by index, whatever their values: index 2 of 5 sits at 0.5.
  // A list of one or none answers 0, which avoids a zero divisor.
  const float position = beats.size() > 1 ? static_cast<float>(nearest_entry(beats, shown)) /
                                                static_cast<float>(beats.size() - 1)
                                          : 0.0f;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const bool hot = resp.hot();
  draw_knob(dl, cx, cy, s, position, 0.0f, accent, hot);
  spaced_label(dl, {cx, b + 10.0f}, kCentre, caption, palette::text);
  family_text(dl, FontFamily::monospace, {cx, b + 24.0f}, kCentre, sync_division_label(shown), 11.0f,
              hot ? palette::white : lighten(accent, 0.55f));
  hover_text(resp, spec->help, kNoteHint);
}

}  // namespace hm
