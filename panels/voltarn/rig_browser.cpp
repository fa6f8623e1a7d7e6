/*
 * Draws the save field and the scrolling list of rigs, and turns clicks into commands. rig_browser
 * runs once per frame: it handles saving first, then fixes the scroll offset from the content
 * height, then walks the rows with a running y and hands the visible ones to rig_row. The typed
 * name and the scroll offset live in VoltarnPanelState between frames, and the loaded rig is
 * recognised by comparing names with its rig_view. Saving is started asynchronously, while loading
 * runs synchronously from inside the row loop.
 */
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"
#include "panels/theme/fonts.h"
#include "panels/voltarn/voltarn_panel.h"
#include "panels/voltarn/voltarn_widgets.h"
#include "panels/widgets/text.h"
#include "panels/widgets/text_field.h"

namespace hm {

namespace {

// The pitch exceeds the height by 4 px, which is the gap between rows.
constexpr float kRowPitch = 38.0f;
constexpr float kRowHeight = 34.0f;
constexpr float kListTop = 38.0f;
constexpr float kCaptionStep = 24.0f;
constexpr float kNoteStep = 26.0f;
constexpr float kSectionGap = 4.0f;
constexpr float kScrollRoom = 12.0f;
// Pixels one notch of the wheel scrolls the list.
constexpr float kWheelStep = 40.0f;

std::string upper(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is required: std::toupper has undefined behaviour for negative
  // values, which bytes of non-ASCII text can be where char is signed.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void rig_row(PanelCtx& ctx, ImDrawList* dl, const RigRow& row, std::size_t index, float top, const Rect& list,
             std::string_view track, const RigView& view) {
  const float x0 = list.min.x, x1 = list.max.x;
  const Rect r{{x0, top}, {x1, top + kRowHeight}};
  // The mouse area is cut to the list, so the part of a row scrolled out of view does not react
  // over the save field or below the panel.
  const ImVec2 hit_min{x0, std::max(top, list.min.y)}, hit_max{x1, std::min(top + kRowHeight, list.max.y)};
  // The index counts through the whole row vector and not within a section, so rows of the two
  // sections never share an id.
  const Response resp = interact(hit_min, hit_max, derived_id(widget_id("vtn_rig", kVoltarnScope, ""), std::to_string(index)));
  const bool loaded = row.name == view.name;
  if (loaded)
    dl->AddRectFilled(r.min, r.max, im(vtn_alpha(vtn_color::accent, 8)), 2.0f);
  else if (resp.hovered)
    dl->AddRectFilled(r.min, r.max, im(vtn_alpha(vtn_color::text, 6)), 2.0f);
  if (loaded) dl->AddLine({x0, top + 6}, {x0, top + 28}, im(vtn_color::accent), 1.0f);

  // A row paints only inside itself: a name held at the list's top while its row scrolls away
  // never runs into the next row.
  ImGui::PushClipRect(hit_min, hit_max, true);
  // The right side is laid out from right to left, and end is the right edge for the next item.
  // Without a score the instrument word moves out to the row's edge; the name and label get what
  // remains.
  float end = x1 - 8;
  if (row.score) {
    const Rect score = family_text(dl, FontFamily::proportional, {x1 - 8, top + 17}, kRightCentre,
                                   format_fixed(*row.score, 0), 11.5f, vtn_color::secondary);
    const Rect match = caption_label(dl, {score.min.x - 6, top + 17}, kRightCentre, "MATCH", vtn_color::disabled);
    end = match.min.x - 10;
  }
  const Rect word = caption_label(dl, {end, top + 17}, kRightCentre, upper(row.instrument), vtn_color::dim);
  const float text_end = std::min(word.min.x - 10, x1);
  // Holds the name at the list's top edge while its row scrolls out. With 10 px of the row hidden,
  // the label is left 34 - 10 - 16 = 8 px and is dropped below; it disappears once more than 6 px
  // are hidden.
  const float t = std::max(top, list.min.y);
  elided_text(dl, {{x0 + 12, t}, {text_end, std::min(t + 19, list.max.y)}}, row.name, 12.0f,
              loaded ? vtn_color::accent : vtn_color::text);
  const Rect label{{x0 + 12, t + 16}, {text_end, std::min(top + kRowHeight, list.max.y)}};
  // A label with less room than its own line would only run into the name above it.
  if (label.height() >= 12.0f) elided_text(dl, label, row.label, 10.0f, vtn_color::dim);
  ImGui::PopClipRect();
  hover_text(resp, "Click to load this rig into the device. One undo step.");
  if (resp.clicked) ctx.run_command_sync("voltarn_load", Json{{"track", track}, {"rig", row.name}});
}

}  // namespace

float rig_list_content_height(std::size_t rows, std::size_t user_rows) {
  // The 48 is two section captions of kCaptionStep each. The two section gaps, 8 px together, are
  // not counted here but fit in kScrollRoom. Five rows with no user rig give 190 + 48 + 26 = 264.
  // An empty list counts as one row.
  return static_cast<float>(std::max<std::size_t>(rows, 1)) * kRowPitch + 48.0f + (user_rows == 0 ? kNoteStep : 0.0f);
}

void rig_browser(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, std::string_view track, VoltarnPanelState& state) {
  const float x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y;
  const RigView& view = state.rig_view;

  const Response save = outline_button(dl, {{x1 - 56, y0}, {x1, y0 + 22}}, "vtn_save", "Save", false, true);
  hover_text(save,
             "Keep this rig, with its knob settings, for any project. Saving under an existing name replaces it. The "
             "record's audio stays with this project.");
  // The hint shows the name that saving with an empty field will use, so it must follow the same
  // fallback as the save branch below.
  const std::string hint = "Save as: " + view.name;
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, im(vtn_color::dim));
  string_field({{x0, y0}, {x1 - 74, y0 + 22}}, widget_id("vtn_save_name", kVoltarnScope, ""), state.save_name,
               hint.c_str(), 11.5f, false, TextFieldLook{true, vtn_color::text});
  ImGui::PopStyleColor();
  const float rule = pixel_centre(y0 + 22);
  dl->AddLine({x0, rule}, {x1 - 74, rule}, im(vtn_color::rule), 1.0f);
  if (save.clicked) {
    // A name of blanks alone counts as empty and falls back to the loaded rig's name. The trimmed
    // view is copied into a string before the job starts, so the command does not depend on the
    // text field's buffer.
    const std::string_view typed = trim_unicode(state.save_name);
    const std::string name = typed.empty() ? view.name : std::string(typed);
    ctx.run_command_async(kVtnSaveJob, "voltarn_save", Json{{"track", track}, {"name", name}});
  }

  const Rect list{{x0, y0 + kListTop}, {x1, y1}};
  // Written as a negation so that a NaN height also returns. It comes before the clip is pushed,
  // so nothing needs popping.
  if (!(list.height() > 0)) return;
  ImGui::PushClipRect(list.min, list.max, true);
  // No rows at all means they are still being read; an empty vector is a finished read and goes on
  // to the section captions.
  if (!state.rig_rows) {
    family_text(dl, FontFamily::proportional, list.centre(), kCentre, "Reading rigs\xE2\x80\xA6", 11.0f, vtn_color::dim);
    ImGui::PopClipRect();
    return;
  }
  // A copy: a click below runs a load at once, and the rows may be replaced meanwhile.
  const std::vector<RigRow> rows = *state.rig_rows;
  const std::size_t users = static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const RigRow& r) { return r.user; }));
  const float content = rig_list_content_height(rows.size(), users);
  if (ImGui::IsMouseHoveringRect(list.min, list.max, true) && ImGui::IsWindowHovered())
    state.list_scroll -= ImGui::GetIO().MouseWheel * kWheelStep;
  // Zero when everything fits. A content of 264 in a list 200 px high allows 264 + 12 - 200 = 76
  // px of scrolling.
  const float most = std::max(0.0f, content + kScrollRoom - list.height());
  // Clamped on each drawn frame, so a list that has become shorter pulls the offset back. The
  // finite test is needed because std::clamp would pass a NaN through, and each row position would
  // then be NaN.
  state.list_scroll = std::isfinite(state.list_scroll) ? std::clamp(state.list_scroll, 0.0f, most) : 0.0f;

  float y = list.min.y - state.list_scroll;
  // Walks the rows twice, user rigs first, and keeps their order within each section.
  for (bool user_section : {true, false}) {
    caption_label(dl, {x0, y + 9}, kLeftCentre, user_section ? "YOUR RIGS" : "STARTING RIGS", vtn_color::disabled);
    y += kCaptionStep;
    if (user_section && users == 0) {
      family_text(dl, FontFamily::proportional, {x0, y + 7}, kLeftCentre,
                  "None saved yet. A captured tone saved here loads in any project.", 10.5f, vtn_color::dim);
      y += kNoteStep;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].user != user_section) continue;
      // A row outside the list is not drawn, but y still advances by its pitch below; otherwise
      // the rows after it would shift.
      if (!(y > list.max.y) && !(y + kRowHeight < list.min.y)) rig_row(ctx, dl, rows[i], i, y, list, track, view);
      y += kRowPitch;
    }
    y += kSectionGap;
  }
  ImGui::PopClipRect();
}

}  // namespace hm
