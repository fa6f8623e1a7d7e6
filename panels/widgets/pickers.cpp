/*
 * Draws small controls into the current window's draw list and answers what the user did with them
 * this frame. The values stay with the caller: a control paints the state it is given, so a click
 * or pick shows only once the caller passes the new state in. A dropdown senses its box, opens a
 * popup and lets the popup code lay out the options. The numeric field alone keeps a record in
 * widget memory, so that one edit spanning many frames goes out as spaced sends under one tag.
 */
#include "panels/widgets/pickers.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"
#include "panels/theme/fonts.h"
#include "panels/widgets/drag_state.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

Rgba muted_fill(Rgba accent) { return mix_toward(accent, rgb(0x2A2E33), 0.7f); }
Rgba deep_outline(Rgba accent) { return mix_toward(accent, rgb(0x0A0B0C), 0.35f); }
Rgba light_text(Rgba accent) { return lighten(accent, 0.35f); }
// Follows the box height between 9 and 11 px: a box 18 px high gives 10.08, one of 14 px gives 9.
float label_size(const Rect& r) { return clamp_to(0.56f * r.height(), 9.0f, 11.0f); }

void centred_label(ImDrawList* dl, const Rect& r, std::string_view text, Rgba color) {
  family_text(dl, FontFamily::proportional, r.centre(), kCentre, text, label_size(r), color);
}

const char* field_format(UnitKind kind) {
  switch (kind) {
    case UnitKind::Hz: return "%.1f Hz";
    case UnitKind::Db: return "%.1f dB";
    case UnitKind::Ms: return "%.1f ms";
    case UnitKind::Ratio: return "%.1f:1";
    case UnitKind::Cents: return "%.0f ct";
    case UnitKind::Semitones: return "%.1f st";
    case UnitKind::Note: return "%.0f";
    case UnitKind::Plain:
    case UnitKind::Percent: return "%.2f";
  }
  // Reached only by a value outside the enumerators. With no `default` above, a compiler can still
  // warn when a new kind has no case.
  return "%.2f";
}

}  // namespace

// `on` wins over hover in the colours, and it is the state before this frame's click: the caller
// flips its value from the response and the new look follows on the next draw.
Response toggle_button(const Rect& r, ImGuiID id, std::string_view label, bool on, Rgba accent) {
  Response resp = interact(r.min, r.max, id);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Rgba fill = on ? muted_fill(accent) : (resp.hovered ? rgb(0x363B42) : rgb(0x2A2E33));
  dl->AddRectFilled(r.min, r.max, im(fill), 3.0f);
  dl->AddRect(r.min, r.max, im(on ? deep_outline(accent) : rgb(0x0A0B0C)), 3.0f, 0, 1.0f);
  centred_label(dl, r, label, on ? light_text(accent) : (resp.hovered ? rgb(0xD9DCE1) : rgb(0x9AA0A9)));
  return resp;
}

std::optional<std::size_t> segment_picker(const Rect& r, ImGuiID id,
                                          std::span<const std::string_view> labels,
                                          std::size_t selected, Rgba accent) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(r.min, r.max, im(rgb(0x121315)), 3.0f);
  std::optional<std::size_t> picked;
  // The divisor is at least 1, so an empty label list draws an empty frame instead of dividing by
  // zero.
  const float w = r.width() / static_cast<float>(std::max<std::size_t>(labels.size(), 1));
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Both edges come from the index, not from a running sum, so neighbours share the same edge:
    // 120 px and 4 labels give cells at 0, 30, 60 and 90.
    const Rect cell{{r.min.x + static_cast<float>(i) * w, r.min.y}, {r.min.x + static_cast<float>(i + 1) * w, r.max.y}};
    // The cell's id is its index hashed with the picker's id as seed, so equal labels do not
    // clash, and an interaction belongs to a position, not to a label.
    const Response resp = interact(cell.min, cell.max, ImHashData(&i, sizeof i, id));
    const Rect inset = cell.shrink(1, 1, 1, 1);
    Rgba text = rgb(0x9AA0A9);
    if (i == selected) {
      dl->AddRectFilled(inset.min, inset.max, im(muted_fill(accent)), 2.0f);
      dl->AddRect(inset.min, inset.max, im(deep_outline(accent)), 2.0f, 0, 1.0f);
      text = light_text(accent);
    } else if (resp.hovered) {
      dl->AddRectFilled(inset.min, inset.max, im(rgb(0x2A2E33)), 2.0f);
      text = rgb(0xD9DCE1);
    }
    centred_label(dl, cell, labels[i], text);
    // A click on the selected cell answers none, so callers see changes only. A `selected` past
    // the end highlights no cell and lets each one be picked.
    if (resp.clicked && i != selected) picked = i;
  }
  dl->AddRect(r.min, r.max, im(rgb(0x0A0B0C)), 3.0f, 0, 1.0f);
  return picked;
}

void option_list(std::span<const std::string_view> labels, std::size_t selected,
                 std::optional<std::size_t>& picked) {
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // The index scope keeps options with equal text apart, since a selectable takes its id from
    // its label.
    ImGui::PushID(static_cast<int>(i));
    const std::string text(labels[i]);
    // The string copy gives the toolkit the terminating NUL that a view may lack. Unlike in the
    // segment picker, choosing the option already selected is reported too.
    if (ImGui::Selectable(text.c_str(), i == selected)) picked = i;
    ImGui::PopID();
  }
}

std::optional<std::size_t> dropdown(const Rect& r, ImGuiID id, std::span<const std::string_view> labels,
                                    std::size_t selected) {
  const Response resp = interact(r.min, r.max, id);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(r.min, r.max, im(resp.hovered ? rgb(0x363B42) : rgb(0x2A2E33)), 3.0f);
  dl->AddRect(r.min, r.max, im(rgb(0x0A0B0C)), 3.0f, 0, 1.0f);
  // A selection outside the list, such as an index into an empty one, shows a dash instead of
  // reading past the labels.
  const std::string_view shown = selected < labels.size() ? labels[selected] : "\xE2\x80\x94";
  elided_text(dl, r.shrink(7, 0, 14, 0), shown, 11.0f, rgb(0xD9DCE1));
  const float cy = r.centre().y;
  dl->AddTriangleFilled({r.max.x - 12, cy - 1.5f}, {r.max.x - 6, cy - 1.5f}, {r.max.x - 9, cy + 2.5f},
                        im(rgb(0x9AA0A9)));

  // While the list is open the box is not hoverable: a second click on it only closes the list.
  const ImGuiID popup = derived_id(id, "popup");
  // Opened before `option_popup` runs, so the list is already there in the frame of the click.
  if (resp.clicked) ImGui::OpenPopupEx(popup);
  return option_popup(r, popup, labels, selected);
}

std::optional<std::size_t> option_popup(const Rect& r, ImGuiID popup, std::span<const std::string_view> labels,
                                        std::size_t selected, float max_height) {
  std::optional<std::size_t> picked;
  // Position and size limits apply to the next window begun, so they must come directly before the
  // popup: its top left at the box's bottom left, at least as wide as the box.
  ImGui::SetNextWindowPos({r.min.x, r.max.y});
  ImGui::SetNextWindowSizeConstraints({r.width(), 0.0f}, {FLT_MAX, FLT_MAX});
  if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
    if (max_height > 0.0f) {
      // A long list scrolls inside a box no taller than asked, and never smaller than 64 x 64.
      const float rows = ImGui::GetTextLineHeightWithSpacing() * static_cast<float>(labels.size()) + 4.0f;
      // The inner `max` keeps the upper limit from falling below 64, which `std::clamp` does not
      // allow. With 17 px rows, 20 options need 344 px and a `max_height` of 200 cuts that to 200;
      // 2 options need 38 and get 64.
      const ImVec2 box{std::max(r.width(), 64.0f), std::clamp(rows, 64.0f, std::max(max_height, 64.0f))};
      if (ImGui::BeginChild("options", box, false)) option_list(labels, selected, picked);
      // `EndChild` is due whatever `BeginChild` answered, while `EndPopup` is due only when the
      // popup did begin.
      ImGui::EndChild();
    } else {
      option_list(labels, selected, picked);
    }
    // A selectable closes the popup by itself only when it sits directly in the popup window; rows
    // in the scrolling child need this call.
    if (picked) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  return picked;
}

// An edit opens on the first active frame, is written back to memory while it lasts and is reset
// when the item is let go. Values go out at intervals during a drag, and once more at the end if
// needed, all with the tag of the edit's serial.
std::optional<FieldSend> number_field(ImVec2 pos, ImGuiID id, double value, double min, double max,
                                      UnitKind kind, bool proportional, float width) {
  const ImGuiID fid = derived_id(id, "kit_field");
  const NumberFieldEdit* open = widget_memory<NumberFieldEdit>(fid);
  std::optional<NumberFieldEdit> edit;
  // Serial 0 marks a closed record. The open one is copied, so changes below last only if it is
  // put back.
  if (open && open->serial != 0) edit = *open;
  // An open edit shows its own value, so a caller whose value lags behind the sends does not pull
  // the field back under the pointer.
  double v = edit ? edit->value : value;
  // Change per pixel dragged: proportional fields move 0.8 % of the value, so 1000 moves by 8,
  // with a floor of 0.001 so that a value of 0 can still leave it. Others cross their range in 400
  // px: -60 to 12 moves by 0.18.
  const float speed = proportional ? static_cast<float>(std::max(std::fabs(v) * 0.008, 0.001))
                                   : static_cast<float>((max - min) / 400.0);

  ImGui::SetCursorScreenPos(pos);
  ImGui::PushID(static_cast<int>(fid));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 3.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {4.0f, 2.0f});
  ImGui::PushStyleColor(ImGuiCol_FrameBg, im(rgb(0x0D0E10)));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, im(rgb(0x2A2E33)));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, im(rgb(0x2A2E33)));
  ImGui::PushStyleColor(ImGuiCol_Border, im(rgb(0x0A0B0C)));
  ImGui::PushFont(theme_font(FontFamily::monospace, 10.5f));
  ImGui::SetNextItemWidth(width);
  // A format without a conversion shows its text as it stands: the note name of the value.
  const std::string note = kind == UnitKind::Note ? format_value(kind, v) : std::string();
  ImGui::DragScalar("##v", ImGuiDataType_Double, &v, speed, &min, &max,
                    kind == UnitKind::Note ? note.c_str() : field_format(kind));
  // The item queries refer to the last item submitted, so they have to come before any other
  // widget.
  const ImGuiID item = ImGui::GetItemID();
  const bool active = ImGui::IsItemActive();
  const bool finished = ImGui::IsItemDeactivated();
  const bool typing = ImGui::TempInputIsActive(item);
  ImGui::PopFont();
  ImGui::PopStyleColor(4);
  ImGui::PopStyleVar(3);
  ImGui::PopID();

  // Typed text can lie outside the limits, which the drag widget enforces only while dragging.
  // Clamping comes after snapping, so a step cannot carry the value out of range.
  v = clamp_to(snap_to_step(kind, v), min, max);
  const double now = ImGui::GetTime();
  // Idle field. A record still open here belongs to an edit whose end was not seen, for instance
  // because the field was not drawn in that frame; it is dropped without a send.
  if (!active && !finished) {
    if (edit) widget_memory_put(fid, NumberFieldEdit{});
    return std::nullopt;
  }
  // `last_sent` starts at the caller's value and the clock at now, so the first send waits one
  // interval and needs a real change.
  if (!edit) edit = NumberFieldEdit{v, next_drag_serial(), value, now};
  edit->value = v;
  if (finished && !active) {
    widget_memory_put(fid, NumberFieldEdit{});
    // The last movement may have fallen inside the send interval, so the end sends what is still
    // unsent. It also repeats a value already sent if the caller's value does not show it yet.
    if (std::fabs(v - edit->last_sent) > 1e-9 || std::fabs(v - value) > 1e-9) {
      return FieldSend{v, drag_tag(edit->serial)};
    }
    return std::nullopt;
  }
  std::optional<FieldSend> out;
  // Typing holds everything back until the entry ends, so half-typed numbers stay local. A drag
  // value held back by the interval goes out on a later frame even if the pointer rests, since the
  // test is against `last_sent`.
  if (!typing && now - edit->last_send_time >= kDragSendInterval && std::fabs(v - edit->last_sent) > 1e-9) {
    out = FieldSend{v, drag_tag(edit->serial)};
    edit->last_sent = v;
    edit->last_send_time = now;
  }
  widget_memory_put(fid, *edit);
  return out;
}

}  // namespace hm
