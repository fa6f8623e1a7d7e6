/*
 * Draws the page where one oscillator's wavetable is chosen, and writes the choice back as
 * parameter values. In each frame the current table is read from the parameters, layout helpers
 * that draw nothing place the sections, and orvo_table_picker draws and hit-tests the rows with
 * their numbers. Between frames the panel state holds the open flag, the scroll offset and the
 * cached pictures. Row heights and drawing must agree: the heights set both the scroll range and
 * where each row of sections starts.
 */
#include "panels/orvo/synth/table_picker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/recipes/catalogue.h"
#include "engine/util/numerics.h"
#include "panels/orvo/orvo_palette.h"
#include "panels/orvo/modview/source_texts.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/orvo/synth/synth_common.h"
#include "panels/orvo/table_picture.h"
#include "panels/kit/picture_mesh.h"
#include "panels/theme/fonts.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr float kRowPitch = 18.0f;
// Covers 18 points from the section's top to its first name and 10 points of space under its last.
constexpr float kSectionHead = 28.0f;
constexpr float kPreviewWidth = 300.0f;

// An Escape press of this frame, taken so no other widget acts on it too.
bool take_escape() {
  ImGuiIO& io = ImGui::GetIO();
  const int k = io.KeyMap[ImGuiKey_Escape];
  // An unmapped key has index -1, so the bounds are tested before the arrays are read.
  if (k < 0 || k >= IM_ARRAYSIZE(io.KeysDown) || !ImGui::IsKeyPressed(k, false)) return false;
  // A negative duration marks the key as up, so a later IsKeyPressed in this frame answers false.
  io.KeysDownDuration[k] = -1.0f;
  return true;
}

// The scroll is reset too, so the next opening starts at the first section.
void close_picker(OrvoPanelState& state) {
  state.table_picker_open = false;
  state.table_picker_scroll = 0.0f;
}

// At the toolkit's own line height, unlike the kit's wrapped text blocks.
void about_text_block(ImDrawList* dl, ImVec2 at, float width, std::string_view text, float size, Rgba colour) {
  ImFont* font = theme_font(FontFamily::proportional, size);
  dl->AddText(font, size, at, im(colour), text.data(), text.data() + text.size(), width);
}

}  // namespace

// Both ends are included, and the result is empty when first is past last. An index from the
// factory count up matches "user" and no other category.
std::vector<std::size_t> tables_in_category(std::string_view category, std::size_t first, std::size_t last) {
  std::vector<std::size_t> out;
  for (std::size_t i = first; i <= last; ++i) {
    const bool match = i < kFactoryTableCount ? factory_table_facts(i).category == category : category == "user";
    if (match) out.push_back(i);
  }
  return out;
}

// Sections in one row share the height of the longest, so the next row starts level across the
// columns. With three columns the thirteenth section, "user", has the last row to itself: 3 x 18 +
// 28 = 82 points. Zero columns count as one, which keeps the loop advancing.
std::vector<float> picker_row_heights(std::span<const std::string_view> sections, std::size_t columns) {
  std::vector<float> rows;
  const std::size_t c = std::max<std::size_t>(columns, 1);
  for (std::size_t s = 0; s < sections.size(); s += c) {
    std::size_t most = 0;
    for (std::size_t j = s; j < std::min(s + c, sections.size()); ++j)
      most = std::max(most, tables_in_category(sections[j], 0, kOrvoTableCount - 1).size());
    rows.push_back(static_cast<float>(most) * kRowPitch + kSectionHead);
  }
  return rows;
}

PickerLayout picker_layout(float content_width) {
  PickerLayout l;
  l.wide = content_width > 900.0f;
  // The 312 points are the 300-point preview and a 12-point gap. A content width of 1000 leaves a
  // grid of 688, so floor(688 / 150) = 4 columns of (688 - 8) / 4 = 170 points.
  l.grid_width = l.wide ? content_width - 312.0f : content_width;
  l.columns = static_cast<std::size_t>(std::clamp(std::floor(l.grid_width / 150.0f), 3.0f, 13.0f));
  l.column_width = (l.grid_width - 8.0f) / static_cast<float>(l.columns);
  return l;
}

std::string_view orvo_table_category(std::size_t index) {
  return index < kFactoryTableCount ? factory_table_facts(index).category : std::string_view("user");
}

std::string_view orvo_table_about(std::size_t index) {
  return index < kFactoryTableCount ? factory_table_facts(index).about : kUserTableAbout;
}

std::string orvo_table_name(PanelCtx&, const OrvoPanelState& state, std::size_t index) {
  return orvo_table_display_name(state, index);
}

void orvo_table_picker(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const Rect& card, std::string_view track,
                       const CommandContext&, std::size_t osc) {
  const std::size_t o = std::min<std::size_t>(osc, 2);
  const Rgba accent = kOscAccent[o];
  const Rect c = orvo_section_card(ui, card, "01", "WAVETABLE FOR OSCILLATOR " + std::to_string(o + 1), accent);
  const Rect done{{card.max.x - 82.0f, card.min.y + 4.0f}, {card.max.x - 10.0f, card.min.y + 26.0f}};
  const bool escape = take_escape();
  // The chip is the left operand, so it is drawn even when Escape closes the picker. The closing
  // frame ends here without a grid.
  if (orvo_chip(done, widget_id("orvo_pclose", track, "done"), "Done", false).clicked || escape) {
    close_picker(state);
    return;
  }
  const std::size_t table_row = orvo_row(orvo_numbered("osc", o, "table")), on_row = orvo_row(orvo_numbered("osc", o, "on"));
  const std::string_view table_name = OrvoParamTable[table_row].name;
  // The fmax turns a negative or NaN value into table 0. A value past the last table is kept, so
  // it highlights no row and is limited later for the preview.
  const auto present = saturating_cast<std::size_t>(std::round(std::fmax(ctx.param_value(table_name), 0.0)));

  const PickerLayout l = picker_layout(c.width());
  const float grid_right = c.min.x + l.grid_width;
  const std::vector<float> heights = picker_row_heights(kPickerSections, l.columns);
  float total = 0.0f;
  for (float h : heights) total += h;

  // Wheel over the visible grid scrolls; the offset stays inside the content.
  const ImVec2 clip_min = ui->GetClipRectMin(), clip_max = ui->GetClipRectMax();
  const ImVec2 m = ImGui::GetIO().MousePos;
  // The grid is cut by the clip rectangle already in force, so the wheel does nothing over a part
  // that is not on screen.
  const bool over = m.x >= std::max(c.min.x, clip_min.x) && m.x <= std::min(grid_right, clip_max.x) &&
                    m.y >= std::max(c.min.y, clip_min.y) && m.y <= std::min(c.max.y, clip_max.y);
  float scroll = state.table_picker_scroll;
  if (over) scroll -= ImGui::GetIO().MouseWheel * kOrvoWheelStep;
  // A NaN would pass through the clamp unchanged and stay in the state, so it is replaced first.
  if (!std::isfinite(scroll)) scroll = 0.0f;
  scroll = std::clamp(scroll, 0.0f, std::max(total - c.height(), 0.0f));
  state.table_picker_scroll = scroll;

  std::optional<std::size_t> hovered;
  bool close = false;
  std::optional<std::size_t> picked;
  const Rect grid_clip{c.min, {std::max(c.min.x, grid_right), c.max.y}};
  ui->PushClipRect(grid_clip.min, grid_clip.max, true);
  float row_top = c.min.y - scroll;
  for (std::size_t s = 0; s < kPickerSections.size(); ++s) {
    const std::size_t col = s % l.columns;
    // The drop is the height of the row just finished: with four columns, section 8 starts row 2
    // and adds heights[1].
    if (s > 0 && col == 0) row_top += heights[s / l.columns - 1];
    const float x = c.min.x + static_cast<float>(col) * l.column_width, y = row_top;
    spaced_text(ui, {x + 6.0f, y + 8.0f}, kLeftCentre, orvo_upper_ascii(kPickerSections[s]), 8.8f, 1.6f,
                at_alpha(accent, 229));
    const auto tables = tables_in_category(kPickerSections[s], 0, kOrvoTableCount - 1);
    for (std::size_t k = 0; k < tables.size(); ++k) {
      const std::size_t t = tables[k];
      const float top = y + 18.0f + kRowPitch * static_cast<float>(k);
      if (top + 17.0f < c.min.y || top > c.max.y) continue;
      // The hit area is cut to the grid, so a half-scrolled name takes no clicks beyond it. The
      // text rectangle below keeps the uncut top, so the name slides under the edge instead of
      // being squeezed.
      const Rect row{{x, std::max(top, c.min.y)},
                     {std::min(x + l.column_width - 8.0f, grid_right), std::min(top + 17.0f, c.max.y)}};
      if (row.width() <= 0.0f || row.height() <= 0.0f) continue;
      const Response r = interact(row.min, row.max, widget_id("orvo_tab", track, std::to_string(t)));
      const bool is_present = t == present;
      if (is_present) {
        ui->AddRectFilled(row.min, row.max, im(at_alpha(accent, 45)), 3.0f);
      } else if (r.hovered) {
        ui->AddRectFilled(row.min, row.max, im(orvo_colour::box_hot), 3.0f);
      }
      if (r.hovered) hovered = t;
      const Rect text{{x + 6.0f, top}, {row.max.x, top + 17.0f}};
      if (text.width() > 0.0f)
        elided_text(ui, text, orvo_table_name(ctx, state, t), 11.0f,
                    is_present ? orvo_colour::bright : orvo_colour::text);
      // The first click of a double-click has already chosen the table; the second only closes.
      if (r.clicked) picked = t;
      if (r.double_clicked) close = true;
    }
  }
  ui->PopClipRect();
  // Written after the loop, so every row of this frame was drawn against the same present table.
  if (picked) {
    const ParamPair pair[2] = {{table_name, static_cast<double>(*picked)}, {OrvoParamTable[on_row].name, 1.0}};
    ctx.set_param_values(pair);
  }

  const std::size_t preview_index = hovered.value_or(present);
  if (l.wide) {
    const Rect pane{{c.max.x - kPreviewWidth, c.min.y}, {c.max.x, c.min.y + 170.0f}};
    ui->AddRectFilled(pane.min, pane.max, im(orvo_colour::track), 4.0f);
    // The stored value may lie past the last table, so the index is limited before any lookup.
    const std::size_t shown = std::min(preview_index, kOrvoTableCount - 1);
    const auto preview = orvo_table_preview(state, shown);
    // The key is the same for every table, and what the pane shows is told apart by the check
    // value.
    const std::uint64_t key = PictureKey("pickview").value();
    // Name and frame count are included because a user slot can hold another table under the same
    // index.
    const std::uint64_t check = PictureKey("pickview")
                                    .add(static_cast<std::uint64_t>(shown))
                                    .add(orvo_table_name(ctx, state, shown))
                                    .add(preview->frames)
                                    .add(std::round(pane.min.x))
                                    .add(std::round(pane.min.y))
                                    .add(std::round(pane.max.x))
                                    .add(std::round(pane.max.y))
                                    .add(accent)
                                    .value();
    const PictureShape shape = cached_table_picture(state.picture_cache, *ui, key, check, pane, *preview, accent);
    if (shape) paint_picture_mesh(ui, *shape);
    ui->AddRect(pane.min, pane.max, im(orvo_colour::outline), 4.0f, 0, 1.0f);
    family_text(ui, FontFamily::proportional, {pane.min.x, pane.max.y + 18.0f}, kLeftCentre,
                orvo_table_name(ctx, state, shown), 15.0f, orvo_colour::bright);
    spaced_text(ui, {pane.min.x, pane.max.y + 38.0f}, kLeftCentre,
                orvo_upper_ascii(orvo_table_category(shown)) + "  \xC2\xB7  " + std::to_string(preview->frames) + " FRAMES",
                8.8f, 1.6f, at_alpha(accent, 229));
    about_text_block(ui, {pane.min.x, pane.max.y + 52.0f}, kPreviewWidth, orvo_table_about(shown), 11.5f,
                 orvo_colour::text);
  } else {
    // Without a preview pane the description goes in the card's header, ending 10 points left of
    // the Done chip.
    const Rect line{{card.min.x + 330.0f, card.min.y + 4.0f}, {card.max.x - 92.0f, card.min.y + 26.0f}};
    if (line.width() > 0.0f)
      elided_text(ui, line, orvo_table_about(std::min(preview_index, kOrvoTableCount - 1)), 11.0f, orvo_colour::text);
  }
  // Closing waits until here so that the frame is drawn whole and a pick is already written.
  if (close) close_picker(state);
}

}  // namespace hm
