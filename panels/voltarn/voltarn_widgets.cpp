/*
 * Draws the editor's buttons, tabs, knobs, captions, progress line and delayed tip into a draw
 * list. Buttons and tabs take a Response before painting their labels, so hover colours belong to
 * the same frame. tone_knob adds the parameter side: it reads range and value from PanelCtx, lets
 * a drag or double click change the value, then paints the result through knob_face. hover_tip
 * stores its start time in ImGui's state storage between frames.
 */
#include "panels/voltarn/voltarn_widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "panels/theme/fonts.h"
#include "panels/theme/style.h"
#include "panels/widgets/knobs.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/value_format.h"

namespace hm {

namespace {

constexpr float kCaptionSize = 8.8f;
constexpr float kCaptionSpacing = 1.6f;

// The scope is fixed, so a key has to be unique within the panel; repeated rows use the button
// overload with an index, which derives one id per row.
ImGuiID keyed_id(std::string_view key) { return widget_id("", kVoltarnScope, key); }

}  // namespace

// Disabled wins over selected and hot: the starting colours then stay and there is no fill. No hit
// area is registered here, so the caller supplies hot.
void outline_button_look(ImDrawList* dl, const Rect& r, bool hot, std::string_view label, bool selected,
                         bool enabled) {
  Rgba outline = vtn_color::rule, text = vtn_color::disabled;
  std::optional<Rgba> fill;
  if (enabled && !selected) {
    text = hot ? vtn_color::text : vtn_color::secondary;
    if (hot) {
      fill = Rgba{6, 6, 7, 7};
      outline = vtn_color::hover_outline;
    }
  } else if (enabled) {
    text = vtn_color::accent;
    fill = hot ? Rgba{15, 17, 23, 25} : Rgba{6, 8, 9, 10};
    outline = vtn_alpha(vtn_color::accent, hot ? 216 : 140);
  }
  if (fill) dl->AddRectFilled(r.min, r.max, im(*fill), 2.0f);
  // The toolkit strokes a rectangle half a pixel inside it: a 1 px outline inside the rect.
  dl->AddRect(r.min, r.max, im(outline), 2.0f, 0, 1.0f);
  family_text(dl, FontFamily::proportional, r.centre(), kCentre, label, selected ? 11.5f : 10.5f, text);
}

namespace {

Response button_at(ImDrawList* dl, const Rect& r, ImGuiID id, std::string_view label, bool selected, bool enabled) {
  // A disabled button still reports hover, which a tooltip can use, but no click.
  const Response resp = enabled ? interact(r.min, r.max, id) : sense_hover(r.min, r.max, id);
  outline_button_look(dl, r, resp.hovered || resp.held, label, selected, enabled);
  return resp;
}

}  // namespace

// Scales the channels with the alpha, giving a premultiplied colour; the alpha already in c is
// ignored. {200, 100, 50} at 140 becomes {110, 55, 27, 140}. An alpha outside 0 to 255 is clamped
// first.
Rgba vtn_alpha(Rgba c, int a) {
  const int alpha = std::clamp(a, 0, 255);
  auto ch = [&](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::round(static_cast<double>(v) * alpha / 255.0));
  };
  return {ch(c.r), ch(c.g), ch(c.b), static_cast<std::uint8_t>(alpha)};
}

// ImGui's AddLine adds half a pixel to both points, so a whole coordinate puts a 1 px line on one
// pixel row: 41.4 becomes 41 and is drawn centred on 41.5.
float pixel_centre(float v) { return std::round(v); }

Response sense_hover(ImVec2 min, ImVec2 max, ImGuiID id) {
  Response r;
  r.id = id;
  r.min = min;
  r.max = max;
  const ImRect bb(min, max);
  if (!ImGui::ItemAdd(bb, id)) return r;
  r.hovered = ImGui::ItemHoverable(bb, id);
  return r;
}

Response outline_button(ImDrawList* dl, const Rect& r, std::string_view key, std::string_view label, bool selected,
                        bool enabled) {
  return button_at(dl, r, keyed_id(key), label, selected, enabled);
}

Response outline_button(ImDrawList* dl, const Rect& r, std::string_view key, std::size_t index, std::string_view label,
                        bool selected, bool enabled) {
  return button_at(dl, r, derived_id(keyed_id(key), std::to_string(index)), label, selected, enabled);
}

TabClick tab_strip(ImDrawList* dl, const Rect& r, std::string_view key, std::span<const std::string_view> labels,
                   std::size_t selected, bool enabled) {
  const float hair = pixel_centre(r.max.y - 1.0f);
  dl->AddLine({r.min.x, hair}, {r.max.x, hair}, im(vtn_color::rule), 1.0f);
  TabClick out;
  const std::size_t n = labels.size();
  const float cell = r.width() / static_cast<float>(n == 0 ? 1 : n);
  const ImGuiID base = keyed_id(key);
  const ImRect clip(dl->GetClipRectMin(), dl->GetClipRectMax());
  for (std::size_t i = 0; i < n; ++i) {
    const float left = r.min.x + cell * static_cast<float>(i);
    const float right = left + cell;
    ImRect hit({left, r.min.y}, {right, r.max.y});
    // Clamps both corners into the clip, so a tab scrolled out of view ends with no width or
    // height and gets no hit area, instead of an inverted one.
    hit.ClipWithFull(clip);
    const ImGuiID id = derived_id(base, std::to_string(i));
    Response resp;
    if (hit.GetWidth() > 0 && hit.GetHeight() > 0)
      resp = enabled ? interact(hit.Min, hit.Max, id) : sense_hover(hit.Min, hit.Max, id);
    Rgba colour = vtn_color::disabled;
    if (enabled) colour = i == selected ? vtn_color::text : (resp.hovered ? vtn_color::secondary : vtn_color::dim);
    family_text(dl, FontFamily::proportional, {(left + right) * 0.5f, (r.min.y + r.max.y) * 0.5f - 1.0f}, kCentre,
                labels[i], 11.0f, colour);
    if (enabled && i == selected)
      dl->AddLine({left + 6.0f, r.max.y - 1.0f}, {right - 6.0f, r.max.y - 1.0f}, im(vtn_color::accent), 1.0f);
    // A click on the tab already selected is not reported, so callers see changes only.
    if (enabled && resp.clicked && i != selected) out = {true, i};
  }
  return out;
}

std::string tone_knob_text(const ParamSpec& row, double value) {
  const std::string_view unit = row.unit;
  if (unit.empty()) return format_value(UnitKind::Percent, value);
  if (unit == "Q") return format_value(UnitKind::Plain, value);
  if (unit == "Hz") return format_value(UnitKind::Hz, value);
  if (unit == "dB") return format_value(UnitKind::Db, value);
  if (unit == "ms") return format_value(UnitKind::Ms, value);
  if (unit == ":1") return format_value(UnitKind::Ratio, value);
  return format_unit_value(value, unit);
}

Rgba tone_knob_text_colour(bool hot, double value, double default_value) {
  if (hot) return vtn_color::white;
  return std::fabs(value - default_value) > 1e-6 ? vtn_color::text : vtn_color::secondary;
}

// For a range that crosses zero the arc grows from zero to either side; other ranges, one starting
// at 0 included, grow from the low end.
double tone_knob_origin(const ParamSpec& row) {
  return row.min < 0.0 && row.max > 0.0 ? to_norm(row, 0.0) : 0.0;
}

void tone_knob(PanelCtx& ctx, ImDrawList* dl, float x, float y, float s, std::string_view name,
               std::string_view caption, std::string_view track) {
  const ParamSpec* row = ctx.spec(name);
  if (!row) return;
  const Response resp =
      interact({x - s * 0.5f, y - s * 0.5f}, {x + s * 0.5f, y + s * 0.5f}, widget_id(track, "zel_knob", name));
  // Taken before the drag so that the comparison further down can tell whether the parameter was
  // written in this call.
  const double start = ctx.param_value(name);
  // The shared drag machine: 190 px (1000 with Shift) over the whole knob range, snapped by the
  // row's unit kind; an empty unit snaps like a percentage.
  const double shown = param_drag(ctx, resp, name, [row](double v, float, float dy, bool fine) {
    // dy grows downward, so dragging up raises the value: 19 px is 19 / 190 = 0.1 of the range, or
    // 0.019 with Shift.
    return from_norm(*row, to_norm(*row, v) - dy / (fine ? kKnobFineTravel : kKnobTravel));
  });
  if (resp.double_clicked && std::fabs(start - row->default_value) > 1e-9) {
    Json one = Json::object();
    // JSON has no infinity, so an infinite default is sent as null. A default that is not a number
    // fails the comparison above and sends nothing.
    one[std::string(name)] = std::isfinite(row->default_value) ? Json(row->default_value) : Json(nullptr);
    ctx.set_params_json(one);
  }
  // A parameter value changed during this call, by drag or reset, wins; otherwise the drag's own
  // result is shown, which may not have reached the parameter.
  const double value = ctx.param_value(name) != start ? ctx.param_value(name) : shown;
  const bool hot = resp.hot();
  knob_face(dl, {x, y}, s, static_cast<float>(to_norm(*row, value)), static_cast<float>(tone_knob_origin(*row)), hot,
            false);
  family_text(dl, FontFamily::proportional, {x, y + s * 0.5f + 9.0f}, kCentre, tone_knob_text(*row, value), 9.5f,
              tone_knob_text_colour(hot, value, row->default_value));
  caption_label(dl, {x, y + s * 0.5f + 23.0f}, kCentre, caption, hot ? vtn_color::secondary : vtn_color::dim);
  hover_text(resp, row->help, kKnobHint);
}

void knob_face(ImDrawList* dl, ImVec2 c, float s, float position, float origin, bool hot, bool dim) {
  const float r = s * 0.5f - 2.0f;
  const std::vector<ImVec2> track = arc_points(c, r, knob_angle(0.0f), knob_angle(1.0f), 59);
  dl->AddPolyline(track.data(), static_cast<int>(track.size()), im(hot ? vtn_color::hover_outline : vtn_color::idle_track),
                  0, 1.0f);
  const Rgba value_colour = dim ? vtn_color::dim : vtn_color::accent;
  const float ao = knob_angle(origin), ap = knob_angle(position);
  const float a0 = std::min(ao, ap), a1 = std::max(ao, ap);
  // With the value at the origin the arc is too short to draw and the dot alone marks it. Longer
  // arcs get about one step per 0.08 rad and at least 2: an arc of 1 rad gets 13.
  if (a1 - a0 > 0.015f) {
    const int steps = std::max(2, static_cast<int>(std::ceil((a1 - a0) / 0.08f)));
    const std::vector<ImVec2> arc = arc_points(c, r, a0, a1, steps);
    dl->AddPolyline(arc.data(), static_cast<int>(arc.size()), im(vtn_alpha(value_colour, 17)), 0, 4.0f);
    dl->AddPolyline(arc.data(), static_cast<int>(arc.size()), im(value_colour), 0, 1.5f);
  }
  const ImVec2 dot = point_on_circle(c, r, ap);
  if (hot)
    dl->AddCircleFilled(dot, 3.2f, im(vtn_color::white));
  else
    dl->AddCircleFilled(dot, 2.4f, im(value_colour));
  dl->AddLine(point_on_circle(c, 0.18f * r, ap), point_on_circle(c, 0.62f * r, ap),
              im(hot ? vtn_color::text : vtn_color::dim), 1.0f);
}

float caption_width(std::string_view text) {
  return spaced_text_width(text, FontFamily::proportional, kCaptionSize, kCaptionSpacing);
}

Rect caption_label(ImDrawList* dl, ImVec2 point, Anchor anchor, std::string_view text, Rgba color) {
  if (text.empty()) return {point, point};
  ImFont* font = theme_font(FontFamily::proportional, kCaptionSize);
  // The width counts the extra letter spacing that add_spaced_text draws with; without it a
  // centred caption would sit off its point.
  const ImVec2 size{caption_width(text), text_size(FontFamily::proportional, kCaptionSize, text).y};
  const Rect r = anchored_rect(point, anchor, size);
  add_spaced_text(dl, font, kCaptionSize, r.min, color, text, kCaptionSpacing);
  return r;
}

void progress_line(ImDrawList* dl, const Rect& r, float fraction, Rgba color) {
  const float y = pixel_centre((r.min.y + r.max.y) * 0.5f);
  dl->AddLine({r.min.x, y}, {r.max.x, y}, im(vtn_color::hover_outline), 1.0f);
  // A fraction that is not a number fills nothing.
  const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
  const float xe = r.min.x + r.width() * f;
  // Under half a pixel of fill there is no line or dot, so an empty bar shows its track alone. A
  // fraction of 0.25 over 200 px ends at 50; an infinite one counts as 0.
  if (xe > r.min.x + 0.5f) {
    dl->AddLine({r.min.x, y}, {xe, y}, im(color), 1.5f);
    dl->AddCircleFilled({xe, y}, 4.5f, im(vtn_alpha(color, 30)));
    dl->AddCircleFilled({xe, y}, 1.8f, im(color));
  }
}

// Has to run each frame, also while the pointer is elsewhere, since that resets the timer. The
// first frame over the area stores the time, and the tip shows once kTooltipDelay has passed;
// pressing the left button starts the wait over.
void hover_tip(ImVec2 min, ImVec2 max, std::string_view key, std::string_view text) {
  // Not an item of its own: a tip over a control never takes the control's hover or clicks.
  const ImGuiID id = keyed_id(key);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const bool over = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                    ImGui::IsMouseHoveringRect(min, max, true) && !ImGui::IsMouseDown(ImGuiMouseButton_Left);
  if (!over) {
    storage->SetFloat(id, -1.0f);
    return;
  }
  float since = storage->GetFloat(id, -1.0f);
  const auto now = static_cast<float>(ImGui::GetTime());
  if (since < 0.0f) storage->SetFloat(id, since = now);
  // The length goes with the pointer because a string_view need not end in a null, and a % in the
  // text is not read as a format.
  if (now - since >= kTooltipDelay && !text.empty()) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

}  // namespace hm
