/*
 * Paints the panels' chips, buttons and text links, and hands a clicked link's address to an
 * installable handler. Interaction comes first: icon_button and link_label obtain a Response and
 * then paint from it, so a hover shows in the frame that detects it. chip_button and
 * animated_button_look only paint from a Response the caller supplies. The hover fade lives in
 * widget memory under an id derived from the button's, while the handler is the one piece of state
 * held here.
 */
#include "panels/widgets/buttons.h"

#include <imgui_internal.h>

#include <cmath>

#include "engine/util/numerics.h"
#include "panels/icons/icons.h"

namespace hm {
namespace {

OpenUrlHook g_open_url = nullptr;

// Clamps before the cast because converting a float outside the byte range to an integer is
// undefined. A channel of 231.75 becomes 232.
std::uint8_t ch(float v) { return static_cast<std::uint8_t>(clamp_to(std::round(v), 0.0f, 255.0f)); }

// The toolkit's boolean animation: t moves linearly toward the target over `duration`.
float animate_bool(ImGuiID id, bool target, float duration) {
  // With nothing stored yet the value starts at the target, so a widget that first appears hovered
  // does not fade in. A 0.08 s duration at 0.016 s per frame moves it 0.2 per call; a second call
  // for the same id in one frame would move it twice.
  float* t = widget_memory<float>(id);
  float value = t ? *t : (target ? 1.0f : 0.0f);
  const float step = ImGui::GetIO().DeltaTime / duration;
  value = target ? std::fmin(value + step, 1.0f) : std::fmax(value - step, 0.0f);
  widget_memory_put(id, value);
  return value;
}

}  // namespace

void draw_focus_ring(ImDrawList* dl, const Rect& r) {
  const Rect g = r.expand(1.5f);
  dl->AddRect(g.min, g.max, im(FOCUS_RING), 4.0f, 0, 1.5f);
}

void chip_button(const Rect& r, const Response& s, std::string_view label, bool on, Rgba accent) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Rgba base = s.hovered ? rgb(0x363B42) : rgb(0x2A2E33);
  Rgba fill = base;
  if (s.held) {
    // A press is tested before `on`, so a held chip darkens from its accent or its hover base
    // instead of taking the lighter hover fill.
    fill = scale_rgb(on ? accent : base, 0.8f);
  } else if (on) {
    fill = s.hovered ? lighten(accent, 0.12f) : accent;
  }
  dl->AddRectFilled(r.min, r.max, im(fill), 2.0f);
  if (!on) dl->AddRect(r.min, r.max, im(rgb(0x0A0B0C)), 2.0f, 0, 1.0f);
  if (s.has_focus) draw_focus_ring(dl, r);
  const Rgba text = on ? rgb(0x17140E) : (s.hovered ? rgb(0xD9DCE1) : rgb(0x9AA0A9));
  family_text(dl, FontFamily::proportional, r.centre(), kCentre, label, clamp_to(0.62f * r.height(), 9.0f, 11.0f),
              text);
}

Rgba animated_button_look(const Rect& r, const Response& s, ButtonStyle style, bool enabled) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // A disabled button targets false, so its stored fade runs down even while the pointer rests on
  // it.
  const float t = animate_bool(derived_id(s.id, "hov"), enabled && s.hovered, 0.08f);
  std::optional<Rgba> fill;
  Rgba text;
  bool outline = false;
  switch (style) {
    case ButtonStyle::Primary:
      fill = lighten(rgb(0xE3A545), 0.14f * t);
      text = rgb(0x17140E);
      break;
    case ButtonStyle::Secondary:
      fill = Rgba{ch(42 + 12 * t), ch(46 + 13 * t), ch(51 + 15 * t), 255};
      text = lighten(rgb(0xD9DCE1), t);
      outline = true;
      break;
    case ButtonStyle::Ghost:
      // At rest a ghost has no fill at all, which is why the held branch below checks for one
      // before darkening it.
      if (t > 0.0f) fill = Rgba{ch(32 + 22 * t), ch(35 + 24 * t), ch(39 + 27 * t), 255};
      text = Rgba{ch(154 + 63 * t), ch(160 + 60 * t), ch(169 + 56 * t), 255};
      break;
    case ButtonStyle::Danger:
      fill = Rgba{ch(42 + 64 * t), ch(46 + 21 * t), ch(51 + 15 * t), 255};
      text = Rgba{ch(224 + 7.75f * t), ch(106 + 37.25f * t), ch(94 + 40.25f * t), 255};
      outline = true;
      break;
  }
  if (!enabled) {
    fill = style == ButtonStyle::Ghost ? std::nullopt : std::optional<Rgba>(rgb(0x202327));
    text = rgb(0x4A4F57);
  } else if (s.held && fill) {
    fill = scale_rgb(*fill, 0.82f);
  }
  if (fill) dl->AddRectFilled(r.min, r.max, im(*fill), 3.0f);
  if (outline) dl->AddRect(r.min, r.max, im(rgb(0x0A0B0C)), 3.0f, 0, 1.0f);
  if (s.has_focus) draw_focus_ring(dl, r);
  return text;
}

float icon_button_label_size(float height) { return height >= 34.0f ? 12.5f : 11.5f; }

IconButtonLayout icon_button_layout(const Rect& r, float label_width, bool has_icon) {
  IconButtonLayout l;
  l.label_size = icon_button_label_size(r.height());
  l.has_icon = has_icon;
  const float slot = has_icon ? 20.0f : 0.0f;
  const ImVec2 c = r.centre();
  // The icon slot counts toward the group's width: a 40 px label with an icon in a rect centred on
  // 100 gives x0 = 70, icon centre 77 and label start 90, ending at 130.
  const float x0 = c.x - (label_width + slot) * 0.5f;
  l.icon_centre = {x0 + 7.0f, c.y};
  l.label_start = {x0 + slot, c.y};
  return l;
}

Response icon_button(const Rect& r, std::string_view key, std::string_view label, std::uint8_t icon,
                     ButtonStyle style, bool enabled) {
  const ImGuiID id = widget_id("btn", key, "");
  Response resp;
  if (enabled) {
    resp = interact(r.min, r.max, id);
  } else {
    // Hover only: no button behaviour runs, so no click, and the disabled item flag keeps
    // keyboard navigation off it; the focus is never reported.
    resp.id = id;
    resp.min = r.min;
    resp.max = r.max;
    ImGui::PushItemFlag(ImGuiItemFlags_Disabled, true);
    if (ImGui::ItemAdd(ImRect(r.min, r.max), id))
      resp.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    ImGui::PopItemFlag();
  }
  const Rgba colour = animated_button_look(r, resp, style, enabled);
  // The layout's label size comes from the same function; measuring or drawing the label at
  // another size would shift the group off centre.
  const float size = icon_button_label_size(r.height());
  const IconButtonLayout l =
      icon_button_layout(r, text_width(FontFamily::proportional, size, label), icon != kNoIcon);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (l.has_icon)
    draw_icon(dl, {l.icon_centre.x - 8.0f, l.icon_centre.y - 8.0f}, {l.icon_centre.x + 8.0f, l.icon_centre.y + 8.0f},
              static_cast<IconKind>(icon), colour);
  if (!label.empty())
    weighted_text(dl, l.label_start, kLeftCentre, label, size, style == ButtonStyle::Primary ? 600.0f : 510.0f, colour);
  return resp;
}

Response link_label(ImVec2 point, Anchor anchor, std::string_view text, std::string_view address, Rgba color,
                    Rgba hover_color, std::string_view id_source) {
  const ImGuiID id = widget_id("panel_link", id_source, "");
  const Rect box = anchored_rect(point, anchor, text_size(FontFamily::proportional, 11.0f, text));
  // The clickable area reaches 2 px past the text on each side; the text and its underline keep
  // their own bounds.
  const Rect hit = box.expand(2.0f);
  Response s = interact(hit.min, hit.max, id);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Rect drawn = family_text(dl, FontFamily::proportional, point, anchor, text, 11.0f, s.hovered ? hover_color : color);
  if (s.hovered) {
    dl->AddLine({drawn.min.x, drawn.max.y}, {drawn.max.x, drawn.max.y}, im(with_alpha(hover_color, 0.6f)), 1.0f);
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  if (s.clicked) open_url(address);
  return s;
}

void set_open_url_hook(OpenUrlHook hook) { g_open_url = hook; }

void open_url(std::string_view address) {
  if (g_open_url) g_open_url(address);
}

}  // namespace hm
