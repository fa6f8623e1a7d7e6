/*
 * Immediate-mode drawing for the Orvo editor's controls. Each interactive widget asks for its
 * response first, picks its colours from it and then paints into the current window's draw list,
 * so hover and press show in the same frame. The widgets never change the selection or value they
 * are given: they answer a response or the index that was chosen, and the caller applies it and
 * passes the new state in on the next frame. Most frames go through one box helper and most
 * captions through spaced_text, whose returned rectangle positions whatever follows the text.
 */
#include "panels/orvo/orvo_widgets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "engine/util/numerics.h"
#include "panels/orvo/table_picture.h"
#include "panels/theme/fonts.h"
#include "panels/widgets/param_widgets.h"

namespace hm {
namespace {

// The toolkit strokes on the path; a one-point line half a point in sits inside the box.
void stroke_inside(ImDrawList* dl, const Rect& r, float radius, Rgba c, float width = 1.0f) {
  // The radius shrinks with the inset so the corners stay concentric with the fill: radius 4 at
  // width 1 is stroked with 3.5. The floor at zero covers radii smaller than half the stroke.
  const float h = width * 0.5f;
  dl->AddRect({r.min.x + h, r.min.y + h}, {r.max.x - h, r.max.y - h}, im(c), std::max(radius - h, 0.0f), 0, width);
}

// The fill goes down first, so the outline stays visible on top of it.
void box(ImDrawList* dl, const Rect& r, float radius, Rgba fill, Rgba outline) {
  dl->AddRectFilled(r.min, r.max, im(fill), radius);
  stroke_inside(dl, r, radius, outline);
}

}  // namespace

// The width is measured with the same font, size and spacing that paint the text. The rectangle is
// answered even for empty text, so a caller can always lay out from it.
Rect spaced_text(ImDrawList* dl, ImVec2 point, Anchor anchor, std::string_view text, float size, float spacing,
                 Rgba colour) {
  const ImFont* font = theme_font(FontFamily::proportional, size);
  const Rect r = anchored_rect(point, anchor, {spaced_width(font, size, text, spacing), size});
  if (!text.empty()) add_spaced_text(dl, font, size, r.min, colour, text, spacing);
  return r;
}

Rect orvo_section_card(ImDrawList* dl, const Rect& c, std::string_view title, std::string_view subtitle,
                       Rgba accent) {
  box(dl, c, 6.0f, orvo_colour::card, orvo_colour::outline);
  // The accent's own alpha is ignored: only its hue counts.
  const Rgba opaque{accent.r, accent.g, accent.b, 255};
  // The highlight starts and ends 6 points in, which is the card's corner radius, so it covers
  // only the straight part of the top edge.
  dl->AddLine({c.min.x + 6, c.min.y + 0.5f}, {c.max.x - 6, c.min.y + 0.5f}, im(at_alpha(opaque, 25)), 1.0f);
  // x is a running pen position: a title moves it to 8 points past its own right edge, and without
  // a title the subtitle takes the title's place at 12 points.
  float x = c.min.x + 12;
  if (!title.empty()) {
    const Rect t = spaced_text(dl, {x, c.min.y + 14}, kLeftCentre, title, 8.8f, 1.0f, at_alpha(opaque, 216));
    x = t.max.x + 8;
  }
  if (!subtitle.empty()) spaced_text(dl, {x, c.min.y + 14}, kLeftCentre, subtitle, 8.8f, 1.6f, orvo_colour::dim);
  return c.shrink(10, 28, 10, 8);
}

// Both top corners share one colour and both bottom corners the other, so interpolation across the
// two triangles varies only from top to bottom. The vertices run round the rectangle from the top
// left, and the triangles share the diagonal from vertex 0 to vertex 2.
void paint_panel_gradient(ImDrawList* dl, const Rect& r) {
  const MeshVertex v[] = {{r.min, orvo_colour::ground_top},
                          {{r.max.x, r.min.y}, orvo_colour::ground_top},
                          {r.max, orvo_colour::ground_bottom},
                          {{r.min.x, r.max.y}, orvo_colour::ground_bottom}};
  static constexpr std::uint32_t kQuad[] = {0, 1, 2, 0, 2, 3};
  add_mesh(dl, v, kQuad);
}

// Ten points, 36 degrees apart, alternate between the full radius and 0.45 of it. Point 0 is
// straight above the centre, because y subtracts the cosine and screen y grows downward.
void paint_star(ImDrawList* dl, ImVec2 centre, float radius, bool filled, Rgba colour) {
  ImVec2 p[10];
  for (int k = 0; k < 10; ++k) {
    const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 5.0f;
    const float r = k % 2 ? 0.45f * radius : radius;
    p[k] = {centre.x + r * std::sin(a), centre.y - r * std::cos(a)};
  }
  if (filled) {
    // A star is concave, so it is filled as a fan of ten triangles around the centre, which is
    // vertex 0. The rim is vertices 1 to 10, and the last triangle (0, 10, 1) wraps back to close
    // the shape.
    std::vector<MeshVertex> v{{centre, colour}};
    for (const ImVec2& q : p) v.push_back({q, colour});
    std::vector<std::uint32_t> idx;
    for (std::uint32_t j = 1; j <= 10; ++j) idx.insert(idx.end(), {0u, j, j == 10 ? 1u : j + 1});
    add_mesh(dl, v, idx);
    return;
  }
  // The polyline is drawn without the closed flag, so the first point is repeated as the eleventh
  // to close the outline.
  ImVec2 ring[11];
  std::copy(p, p + 10, ring);
  ring[10] = p[0];
  dl->AddPolyline(ring, 11, im(colour), ImDrawFlags_None, colour.a == 0 ? 0.0f : 1.0f);
}

Response orvo_chip(const Rect& r, ImGuiID id, std::string_view label, bool selected) {
  const Response resp = interact(r.min, r.max, id);
  // Held counts as hot too, so a pressed chip keeps its highlight when the pointer slides off it.
  const bool hot = resp.hovered || resp.held;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (selected)
    box(dl, r, 4.0f, at_alpha(orvo_colour::accent, hot ? 45 : 25), at_alpha(orvo_colour::accent, hot ? 229 : 153));
  else
    box(dl, r, 4.0f, hot ? orvo_colour::box_hot : orvo_colour::box, hot ? orvo_colour::outline_hot : orvo_colour::outline);
  const Rgba text = selected ? orvo_colour::chip_text : (hot ? orvo_colour::bright : orvo_colour::text);
  family_text(dl, FontFamily::proportional, r.centre(), kCentre, label, 11.0f, text);
  return resp;
}

// The pill paints the state it is given and does not flip it; the caller toggles on the response.
// While on, its look ignores hover.
Response orvo_toggle_pill(const Rect& r, ImGuiID id, std::string_view caption, bool on, Rgba colour) {
  const Response resp = interact(r.min, r.max, id);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (on)
    box(dl, r, 4.0f, at_alpha(colour, 40), at_alpha(colour, 153));
  else
    box(dl, r, 4.0f, resp.hovered ? orvo_colour::box_hot : orvo_colour::box, orvo_colour::outline);
  const Rgba text = on ? mix_toward(colour, orvo_colour::highlight, 0.4f)
                       : (resp.hovered ? orvo_colour::bright : orvo_colour::text);
  spaced_text(dl, r.centre(), kCentre, caption, 8.8f, 1.2f, text);
  return resp;
}

// Half the height, kept within 9 to 11: a height of 16 gives 9, 20 gives 10 and 30 gives 11.
float segmented_label_size(float height) { return clamp_to(height / 2.0f, 9.0f, 11.0f); }

std::optional<std::size_t> orvo_segmented(const Rect& r, ImGuiID id, std::span<const std::string_view> labels,
                                          std::size_t selected, Rgba accent) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  box(dl, r, 4.0f, orvo_colour::track, orvo_colour::outline);
  // At least one, so an empty label list does not divide by zero; the loop below then does
  // nothing. With three labels in 132 points each share is 44, and the 2-point inset on both sides
  // leaves cells 40 wide.
  const std::size_t n = std::max<std::size_t>(labels.size(), 1);
  const float w = r.width() / static_cast<float>(n);
  const float size = segmented_label_size(r.height());
  const ImVec2 clip_min = dl->GetClipRectMin(), clip_max = dl->GetClipRectMax();
  std::optional<std::size_t> out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    Rect cell{{r.min.x + static_cast<float>(i) * w + 2, r.min.y + 2},
              {r.min.x + static_cast<float>(i + 1) * w - 2, r.max.y - 2}};
    // Cells are cut to the current clip rectangle, so a partly scrolled-out cell takes clicks only
    // where it can be seen. One that is wholly outside is skipped before it registers any
    // interaction.
    cell.min = {std::max(cell.min.x, clip_min.x), std::max(cell.min.y, clip_min.y)};
    cell.max = {std::min(cell.max.x, clip_max.x), std::min(cell.max.y, clip_max.y)};
    if (cell.max.x <= cell.min.x || cell.max.y <= cell.min.y) continue;
    // The id comes from the index and not the label, so equal labels do not collide and a renamed
    // cell keeps its id.
    const Response resp = interact(cell.min, cell.max, derived_id(id, std::to_string(i)));
    Rgba text = orvo_colour::text;
    if (i == selected) {
      box(dl, cell, 3.0f, at_alpha(accent, 40), at_alpha(accent, 140));
      text = mix_toward(accent, orvo_colour::highlight, 0.45f);
    } else if (resp.hovered) {
      dl->AddRectFilled(cell.min, cell.max, im(orvo_colour::box), 3.0f);
      text = orvo_colour::bright;
    }
    // Horizontally the label centres on the visible part of the cell, but vertically on the whole
    // control, so clipping at the top or bottom does not shift the text row.
    family_text(dl, FontFamily::proportional, {(cell.min.x + cell.max.x) * 0.5f, r.centre().y}, kCentre, labels[i],
                size, text);
    if (resp.clicked && i != selected) out = i;
  }
  return out;
}

std::optional<int> activity_dot_alpha(float v) {
  // Written as a negated comparison so that NaN also gives no dot. Above the threshold the alpha
  // starts at a little over a third and grows linearly: 0.5 gives 0.675 of 255, about 172. Values
  // over 1 are capped.
  if (!(v > 0.01f)) return std::nullopt;
  return saturating_cast<int>((0.35f + 0.65f * std::min(v, 1.0f)) * 255.0f);
}

std::optional<std::size_t> orvo_tab_strip(const Rect& r, ImGuiID id, std::span<const std::string_view> labels,
                                          std::size_t selected, std::span<const float> activity) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const std::size_t n = std::max<std::size_t>(labels.size(), 1);
  const float w = r.width() / static_cast<float>(n);
  std::optional<std::size_t> out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const Rect tab{{r.min.x + static_cast<float>(i) * w, r.min.y}, {r.min.x + static_cast<float>(i + 1) * w, r.max.y}};
    const Response resp = interact(tab.min, tab.max, derived_id(id, std::to_string(i)));
    const Rgba text = i == selected ? orvo_colour::bright : (resp.hovered ? orvo_colour::text : orvo_colour::dim);
    // The label is drawn before the dot and the underline because both are placed from its
    // measured rectangle.
    const Rect label = spaced_text(dl, {tab.centre().x, r.centre().y - 1}, kCentre, labels[i], 9.5f, 1.4f, text);
    // The activity list may be shorter than the labels, or empty; tabs beyond its end get no dot.
    if (i < activity.size())
      if (auto alpha = activity_dot_alpha(activity[i]))
        dl->AddCircleFilled({label.max.x + 6, label.centre().y}, 2.5f, im(at_alpha(orvo_colour::highlight, *alpha)));
    if (i == selected) {
      const float half = label.width() * 0.5f + 2;
      dl->AddLine({tab.centre().x - half, r.max.y - 1}, {tab.centre().x + half, r.max.y - 1}, im(orvo_colour::accent),
                  1.5f);
    }
    if (resp.clicked && i != selected) out = i;
  }
  return out;
}

// Any colour other than bright is moved 35 percent of the way toward it.
Rgba dropdown_text_colour(Rgba c) { return c == orvo_colour::bright ? c : mix_toward(c, orvo_colour::bright, 0.35f); }

std::optional<std::size_t> orvo_dropdown(const Rect& r, ImGuiID id, std::span<const std::string_view> options,
                                         std::size_t selected, Rgba text_colour) {
  const Response resp = interact(r.min, r.max, id);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  box(dl, r, 4.0f, resp.hovered ? orvo_colour::box_hot : orvo_colour::box,
      resp.hovered ? orvo_colour::outline_hot : orvo_colour::outline);
  // An index past the end, as with an empty list, shows a placeholder instead of reading outside
  // the options.
  const std::string_view shown = selected < options.size() ? options[selected] : "\xE2\x80\x94";
  // The text stops 15 points short of the right edge, which leaves room for the chevron between 11
  // and 5 points from it.
  elided_text(dl, {{r.min.x + 7, r.min.y}, {r.max.x - 15, r.max.y}}, shown, 11.0f, dropdown_text_colour(text_colour));
  const float cy = r.centre().y;
  const ImVec2 chevron[] = {{r.max.x - 11, cy - 1.5f}, {r.max.x - 8, cy + 1.5f}, {r.max.x - 5, cy - 1.5f}};
  dl->AddPolyline(chevron, 3, im(resp.hovered ? orvo_colour::bright : orvo_colour::dim), ImDrawFlags_None, 1.0f);

  const ImGuiID popup = derived_id(id, "popup");
  // The click only opens the popup. option_popup has to be called every frame, whether clicked or
  // not, since it draws the open list and reports the pick, usually some frames after the click.
  if (resp.clicked) ImGui::OpenPopupEx(popup);
  return option_popup(r, popup, options, selected, 420.0f);
}

double orvo_spec_knob(PanelCtx& ctx, const Response& response, std::string_view name, float span) {
  // A zero, negative or NaN span becomes 1, so the drag never divides by zero. With a span of 200,
  // dragging 50 points right adds 0.5, or 0.1 in fine mode; vertical movement is ignored.
  const float width = span > 0.0f ? span : 1.0f;
  return param_drag(ctx, response, name, [width](double start, float dx, float, bool fine) {
    return start + static_cast<double>(dx) / width * (fine ? 0.4 : 2.0);
  });
}

PictureShape cached_table_picture(ShapeMeshCache& cache, const ImDrawList& painter, std::uint64_t key,
                                  std::uint64_t check, const Rect& r, const TablePreview& preview, Rgba colour) {
  // The painter lambda captures the arguments by reference, so it may only run during this call
  // and must not be stored. The picture is inset by one point on each side.
  return cache.shape(painter, ImGui::GetIO().DisplayFramebufferScale.x, key, check,
                     [&](ImDrawList& shapes) { paint_table_stack(shapes, r.expand(-1.0f), preview, 0, colour, true); });
}

}  // namespace hm
