/*
 * Draws the rotary knob and handles its input. calmyr_knob looks up the parameter, turns the
 * pointer response into a new value through calmyr_knob_drag, and passes the normalised position
 * to draw_calmyr_knob. Angles come from calmyr_knob_angle throughout, so the filled arc, the live
 * mark and the pointer line agree.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/dsp/calmyr/calmyr_params.h"
#include "engine/util/numerics.h"
#include "panels/calmyr/calmyr_widgets.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/text.h"

namespace hm {

namespace {

// Radians with y pointing down: the track starts at 135 degrees, lower left, and sweeps 270
// degrees clockwise over the top to the lower right.
constexpr float kTrackStart = 2.3561945f;
constexpr float kTrackEnd = 7.0685835f;

ImVec2 on_circle(float cx, float cy, float radius, float angle) {
  return {cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
}

// count must be at least 2, because the step divides by count - 1 so that both end angles are
// included.
void arc(ImDrawList* dl, float cx, float cy, float radius, float a0, float a1, int count, Rgba c, float width) {
  std::vector<ImVec2> pts(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    pts[static_cast<std::size_t>(i)] = on_circle(cx, cy, radius, a0 + (a1 - a0) * static_cast<float>(i) / (count - 1));
  dl->AddPolyline(pts.data(), count, im(c), 0, width);
}

}  // namespace

// Out-of-range positions stop at the ends of the track. Position 0.5 gives 2.356 + 2.356 = 4.712,
// which points straight up.
float calmyr_knob_angle(float t) { return kTrackStart + 4.712389f * clamp_to(nan_max(t, 0.0f), 0.0f, 1.0f); }

void draw_calmyr_knob(ImDrawList* dl, float cx, float cy, float d, float position, float origin, Rgba accent, bool hot,
                      bool mark_on, float mark_position) {
  const float g = clamp_to(0.085f * d, 2.2f, 4.0f);
  // Pulls the ring in by half its stroke so that its outer edge lies on the diameter d.
  const float R = d * 0.5f - g * 0.5f;
  arc(dl, cx, cy, R, kTrackStart, kTrackEnd, 68, calmyr_color::well, g);
  const float a0 = calmyr_knob_angle(origin), a1 = calmyr_knob_angle(position);
  const float span = std::fabs(a1 - a0);
  if (span > 0.02f) {
    // One point per 0.07 radians or so: half the track, 2.356, needs 34. The lower bound of 2
    // meets the precondition of arc.
    const int count = std::max(2, static_cast<int>(std::ceil(span / 0.07f)));
    arc(dl, cx, cy, R, a0, a1, count, calmyr_alpha(accent, 40), g + 2.5f);
    if (g - 0.6f > 0.0f)
      arc(dl, cx, cy, R, a0, a1, count, hot ? lerp_color(accent, calmyr_color::white, 0.2f) : accent, g - 0.6f);
  }
  if (mark_on) dl->AddCircleFilled(on_circle(cx, cy, R, calmyr_knob_angle(mark_position)), 0.55f * g, im(calmyr_color::amber));
  // Cap radius, leaving a 3 pixel gap inside the ring. Shadow, cap, ticks, face and pointer then
  // follow from back to front, each covering part of the one before.
  const float K = R - g * 0.5f - 3.0f;
  dl->AddCircleFilled({cx, cy + 2.0f}, K + 1.0f, im(Rgba{0, 0, 0, 150}));
  dl->AddCircleFilled({cx, cy}, K, im(hot ? rgb(0x3A312B) : rgb(0x2B2420)));
  const int ticks = std::clamp(saturating_cast<int>(1.6f * K), 14, 40);
  for (int i = 0; i < ticks; ++i) {
    const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(ticks);
    dl->AddLine(on_circle(cx, cy, K - 2.4f, a), on_circle(cx, cy, K - 0.6f, a), im(rgb(0x1A1512)), 1.0f);
  }
  dl->AddCircleFilled({cx, cy}, K - 3.2f, im(hot ? rgb(0x332B26) : rgb(0x251F1B)));
  dl->AddCircle({cx, cy}, K - 3.2f, im(rgb(0x3F352E)), 0, 1.0f);
  const float pa = calmyr_knob_angle(position);
  const ImVec2 tip = on_circle(cx, cy, K - 4.5f, pa);
  dl->AddLine(on_circle(cx, cy, 0.2f * K, pa), tip, im(hot ? calmyr_color::white : calmyr_color::bright),
              clamp_to(0.05f * d, 1.6f, 2.6f));
  dl->AddCircleFilled(tip, clamp_to(0.045f * d, 1.5f, 2.8f), im(accent));
}

// A parameter with a negative minimum fills from where zero lies on its curve, so the arc grows
// either way; others fill from the start of the track.
float calmyr_knob_origin(const ParamSpec& row) {
  return row.min < 0.0 ? static_cast<float>(to_norm_ms_curve(row, 0.0)) : 0.0f;
}

double calmyr_knob_drag(PanelCtx& ctx, const Response& response, std::string_view name, DragMapping law) {
  Response keyed = response;
  // The id is derived from the name so that several parameters can be dragged from one response
  // without sharing drag state. The caller's response keeps its own id.
  keyed.id = derived_id(response.id, name);
  return param_drag(ctx, keyed, name, law);
}

std::optional<Response> calmyr_knob(PanelCtx& ctx, ImDrawList* ui, float cx, float cy, float d,
                                    const CommandContext& cmd, std::string_view name, std::string_view caption,
                                    Rgba accent, bool mark_on, float mark_position) {
  // An unknown name or a missing spec draws nothing, takes no input and returns an empty result.
  if (!calmyr_param_index(name)) return std::nullopt;
  const ParamSpec* row = ctx.spec(name);
  if (!row) return std::nullopt;
  const Response resp = interact({cx - d * 0.5f, cy - d * 0.5f}, {cx + d * 0.5f, cy + d * 0.5f},
                                 widget_id("gk", kCalmyrScope, name));
  const double present = calmyr_present_value(cmd, *row);
  const double shown = calmyr_knob_drag(ctx, resp, name, [row](double v, float, float dy, bool fine) {
    // Negated because y grows downwards, so dragging up raises the value. 17 pixels up pass 0.1 to
    // the curve law; fine mode needs 90.
    return calmyr_law::curve(*row, v, -dy / (fine ? 900.0 : 170.0));
  });
  // The reset is sent when the present value differs from the default, so a double-click on an
  // untouched knob sends nothing.
  if (resp.double_clicked && std::fabs(present - row->default_value) > 1e-9)
    calmyr_send_param(ctx, name, row->default_value);
  const float origin = calmyr_knob_origin(*row);
  const float position = static_cast<float>(to_norm_ms_curve(*row, shown));
  const bool hot = resp.hot();
  draw_calmyr_knob(ui, cx, cy, d, position, origin, accent, hot, mark_on, mark_position);
  const ImVec2 below{cx, cy + d * 0.5f + 9.0f};
  // While the knob is hot its value takes the place of the caption, so neither needs extra room.
  if (hot)
    family_text(ui, FontFamily::monospace, below, kCentre, calmyr_value_text(*row, shown), 10.0f, calmyr_color::white);
  else
    spaced_label(ui, below, kCentre, caption, calmyr_color::dim);
  hover_text(resp, row->help, "Drag \xC2\xB7 Shift fine \xC2\xB7 double-click resets");
  return resp;
}

}  // namespace hm
