/*
 * Draws the modulation matrix card for one frame and turns picks, drags and clicks in it into
 * parameter writes. orvo_mod_matrix first settles which rows to show, then lays out the columns,
 * scrolls and clips the list, and hands the visible rows to matrix_row, which calls depth_bar for
 * the depth area. The ADD row underneath works on the lowest slot missing from that same list. The
 * only state carried between frames here is page.mod_scroll; the rows come from the snapshot and
 * the dragged slot from ImGui's active id. Layout, scroll limit and row choice are plain functions
 * that draw nothing.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include <imgui_internal.h>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/orvo/mod/options.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_text.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/orvo/controls.h"
#include "panels/orvo/knob.h"
#include "panels/orvo/mod/mod_view.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/theme/fonts.h"

namespace hm {
namespace {

// The numbers are offsets inside a slot's group of parameter rows, so they must follow the order
// of the parameter table.
enum Field : std::size_t { kSrc = 0, kDst = 1, kAmt = 2, kVia = 3 };
// A slot takes four consecutive table rows: the via of slot 2 is kOrvoModFirstRow + 4 × 2 + 3, 11
// rows past the first.
constexpr std::size_t row_of(std::size_t slot, Field f) { return kOrvoModFirstRow + 4 * slot + f; }
std::string_view name_of(std::size_t slot, Field f) { return OrvoParamTable[row_of(slot, f)].name; }

// The depth a new modulation starts with and a double-click restores. kDepthHint spells the number
// out, so the two must change together.
constexpr double kAddDepth = 0.25;
constexpr std::string_view kDepthHint = "Drag to change the depth \xC2\xB7 Shift for fine \xC2\xB7 double-click for 0.25";

// Via 0 means no second source, hence the dim colour instead of a source's own.
Rgba via_colour(std::size_t via) { return via == 0 ? orvo_colour::dim : orvo_source_colour(via); }

// A row that has no named options yields an empty span rather than a dereferenced empty optional.
std::span<const std::string_view> options_of(std::size_t row) {
  const auto o = orvo_enum_options(row);
  return o ? *o : std::span<const std::string_view>{};
}

// The parameter is a floating-point number, so it is rounded to the nearest option. A negative
// value becomes 0, because the cast to an unsigned index would turn it into a huge one.
std::size_t selected_of(PanelCtx& ctx, std::size_t row) {
  return static_cast<std::size_t>(std::max(round_to<long long>(ctx.param_value(OrvoParamTable[row].name)), 0LL));
}

// The depth area of a slot, the one id the list knows a depth drag by.
ImGuiID depth_id(std::size_t slot) { return widget_id("mx_amt", "orvo", std::to_string(slot)); }

// Finds the slot by rebuilding the depth id of slot after slot and comparing it with ImGui's
// active item, so no drag flag has to be stored between frames.
std::optional<std::size_t> dragged_depth_slot() {
  const ImGuiID active = ImGui::GetActiveID();
  // ImGui uses 0 for "no active item".
  if (active == 0) return std::nullopt;
  for (std::size_t s = 0; s < kOrvoModSlots; ++s)
    if (depth_id(s) == active) return s;
  return std::nullopt;
}

// cols is a reference: the MatrixColumns it points to must outlive this struct. In orvo_mod_matrix
// both are locals of the same frame.
struct RowGeometry {
  const MatrixColumns& cols;
  Rect inner;
};

// The bar grows from its centre, left for negative depths and right for positive ones. With a
// depth area from 100 to 300, B is 200 and xc 200; a depth of -0.25 puts the end at 200 - 0.25 ×
// 100 = 175, so 175 to 200 is filled.
void depth_bar(PanelCtx& ctx, ImDrawList* ui, const ModSnapshot& snapshot, const ModRow& row, const RowGeometry& g,
               float yc) {
  const MatrixColumns& c = g.cols;
  const float B = c.depth_right - c.depth_left;
  const Response resp = interact({c.depth_left, yc - 11.0f}, {c.depth_right, yc + 11.0f}, depth_id(row.slot));
  const double d = orvo_spec_knob(ctx, resp, name_of(row.slot, kAmt), B);
  // Sent after orvo_spec_knob has handled the same response, so 0.25 follows anything the knob
  // wrote. The bar of this frame is still drawn from d, read before this write.
  if (resp.double_clicked) orvo_send_param(ctx, row_of(row.slot, kAmt), kAddDepth);
  const Rgba colour = orvo_source_colour(row.src);
  ui->AddRectFilled({c.depth_left, yc - 5.0f}, {c.depth_right, yc + 5.0f}, im(orvo_colour::track), 3.0f);
  const float xc = (c.depth_left + c.depth_right) * 0.5f;
  const float end = xc + static_cast<float>(std::clamp(d, -1.0, 1.0)) * B * 0.5f;
  if (std::fabs(end - xc) > 0.0f)
    ui->AddRectFilled({std::min(xc, end), yc - 4.0f}, {std::max(xc, end), yc + 4.0f},
                      im(resp.hot() ? colour : at_alpha(colour, 178)), 2.0f);
  ui->AddLine({xc, yc - 7.0f}, {xc, yc + 7.0f}, im(orvo_colour::dim), 1.0f);
  // The live dot marks what the source contributes now: source × via × depth, with 1 standing in
  // for an absent via. A source at 0.8, a via at 0.5 and a depth of 0.5 give 0.2, a fifth of the
  // way from the centre to the right end. The clamp keeps the dot on the bar.
  if (snapshot.valid) {
    const float via = row.via ? snapshot.values[row.via] : 1.0f;
    const float live = std::clamp(snapshot.values[row.src] * via * static_cast<float>(row.amt), -1.0f, 1.0f);
    ui->AddCircleFilled({xc + live * B * 0.5f, yc}, 3.0f, im(orvo_colour::highlight), 12);
  }
  const std::string amount = orvo_format_mod_amount(row.dst, d);
  if (c.wide)
    family_text(ui, FontFamily::monospace, {g.inner.max.x - 20.0f, yc}, kRightCentre, amount, 10.0f, orvo_colour::text);
  // format_fixed supplies only a minus sign, so the plus is added here: 0.25 reads "+0.25".
  const std::string depth = format_fixed(d, 2);
  hover_text(resp, amount + "  (" + (depth.starts_with('-') ? "" : "+") + depth + ")", kDepthHint);
}

// Draws one row and its five controls. Their ids contain the slot number, not the position in the
// list, so a control keeps its identity when rows above it appear or go.
void matrix_row(PanelCtx& ctx, ImDrawList* ui, const ModSnapshot& snapshot, const ModRow& row, const RowGeometry& g,
                float y, bool even, std::string_view track) {
  const MatrixColumns& c = g.cols;
  const float X0 = g.inner.min.x, X1 = g.inner.max.x, yc = y + 12.0f;
  const std::size_t s = row.slot;
  const std::string slot = std::to_string(s);
  if (even) ui->AddRectFilled({X0 - 4.0f, y - 1.0f}, {X1 + 4.0f, y + 25.0f}, im(at_alpha(orvo_colour::box, 127)), 3.0f);
  const Rgba colour = orvo_source_colour(row.src);
  ui->AddCircleFilled({X0 + 5.0f, yc}, 3.0f, im(colour), 12);

  // Entry 0 is ignored for the source, and likewise for the destination below: a row is taken away
  // with its cross, not by picking an empty choice.
  if (const auto pick = orvo_dropdown({{X0 + 12.0f, y + 1.0f}, {X0 + c.source_width, y + 23.0f}},
                                      widget_id("mx_src", "orvo", slot), kOrvoModSources, row.src, colour);
      pick && *pick != 0)
    orvo_send_param(ctx, row_of(s, kSrc), static_cast<double>(*pick));
  // Unlike source and destination, the via accepts entry 0, which drops the second source. The
  // narrow layout has no via column, yet a via already set still counts in the live dot.
  if (c.wide)
    if (const auto pick = orvo_dropdown({{c.via_left, y + 1.0f}, {c.via_left + c.via_width, y + 23.0f}},
                                        widget_id("mx_via", "orvo", slot), kOrvoModSources, row.via, via_colour(row.via)))
      orvo_send_param(ctx, row_of(s, kVia), static_cast<double>(*pick));
  const std::size_t dst_row = row_of(s, kDst);
  if (const auto pick =
          orvo_dropdown({{c.destination_left, y + 1.0f}, {c.destination_left + c.destination_width, y + 23.0f}},
                        widget_id("mx_dst", "orvo", slot), options_of(dst_row), selected_of(ctx, dst_row),
                        orvo_colour::bright);
      pick && *pick != 0)
    orvo_send_param(ctx, dst_row, static_cast<double>(*pick));

  depth_bar(ctx, ui, snapshot, row, g, yc);

  const Response rm = interact({X1 - 16.0f, yc - 8.0f}, {X1, yc + 8.0f}, widget_id("mx_rm", "orvo", slot));
  const ImU32 cross = im(rm.hovered ? rgb(0xFF8F84) : orvo_colour::dim);
  ui->AddLine({X1 - 12.0f, yc - 4.0f}, {X1 - 4.0f, yc + 4.0f}, cross, 1.2f);
  ui->AddLine({X1 - 4.0f, yc - 4.0f}, {X1 - 12.0f, yc + 4.0f}, cross, 1.2f);
  hover_text(rm, "Remove this modulation");
  // Comes last, once the row's other controls have been handled with the data they were drawn
  // from.
  if (rm.clicked) orvo_remove_mod(ctx, track, row);
}

// The source dropdown is bound straight to the free slot's own parameter, while a destination pick
// writes destination and depth together through orvo_mod_add_values.
void add_row(PanelCtx& ctx, ImDrawList* ui, const Rect& inner, std::span<const ModRow> rows, std::string_view track,
             const CommandContext& command) {
  const float X0 = inner.min.x, X1 = inner.max.x, Y1 = inner.max.y;
  // Rounding and then adding half a point centres the one-point rule on a pixel row, so it is not
  // smeared over two.
  const float rule = std::round(Y1 - 30.0f) + 0.5f;
  ui->AddLine({X0, rule}, {X1, rule}, im(orvo_colour::outline), 1.0f);
  const float a = Y1 - 26.0f, b = Y1 - 2.0f, ya = Y1 - 14.0f;
  // rows includes a slot being dragged through depth 0, so that slot is not offered as free in the
  // middle of the drag.
  const std::optional<std::size_t> free = orvo_free_mod_slot(rows);
  if (!free) {
    family_text(ui, FontFamily::proportional, {X0 + 2.0f, ya}, kLeftCentre,
                "All 32 slots are in use: remove a row to add another.", 11.0f, orvo_colour::dim);
    return;
  }
  const std::size_t s = *free;
  spaced_text(ui, {X0 + 2.0f, ya}, kLeftCentre, "ADD", 8.8f, 1.6f, orvo_colour::accent);
  // Two equal dropdowns share what the label leaves, with a 4 point gap. At a width of 444, half
  // is 200: the source spans 40 to 236 and the destination 240 to 440.
  const float half = (inner.width() - 44.0f) / 2.0f;
  orvo_enum_dropdown(ctx, {{X0 + 40.0f, a}, {X0 + 36.0f + half, b}}, command, row_of(s, kSrc), orvo_colour::bright);
  const std::size_t dst_row = row_of(s, kDst);
  if (const auto pick = orvo_dropdown({{X0 + 40.0f + half, a}, {X0 + 40.0f + 2.0f * half, b}},
                                      widget_id("orvo_dst", track, std::to_string(s)), options_of(dst_row),
                                      selected_of(ctx, dst_row), orvo_colour::bright))
    ctx.set_params_json(orvo_mod_add_values(s, *pick, ctx.param_value(name_of(s, kAmt))));
}

}  // namespace

// Widths are shares of the card, and the depth bar takes the remainder. At 600 points the layout
// is wide: source 0 to 114, via 120 to 204, destination 210 to 372, depth 380 to 490. A width of
// exactly 520 is still narrow, and then the via fields stay 0, so callers must test wide before
// using them.
MatrixColumns orvo_matrix_columns(const Rect& inner) {
  MatrixColumns c;
  const float w = inner.width();
  c.wide = w > 520.0f;
  c.source_left = inner.min.x;
  c.source_width = std::round(w * (c.wide ? 0.19f : 0.24f));
  if (c.wide) {
    c.via_left = c.source_left + c.source_width + 6.0f;
    c.via_width = std::round(w * 0.14f);
    c.destination_left = c.via_left + c.via_width + 6.0f;
  } else {
    c.destination_left = c.source_left + c.source_width + 6.0f;
  }
  c.destination_width = std::round(w * (c.wide ? 0.27f : 0.32f));
  c.depth_left = c.destination_left + c.destination_width + 8.0f;
  // 28 points on the right are kept for the remove cross, and 82 more in the wide layout for the
  // amount text.
  c.depth_right = inner.max.x - 28.0f - (c.wide ? 82.0f : 0.0f);
  return c;
}

// Tests each slot against the whole list, so the rows need no particular order: slots 0, 1 and 3
// in use give 2.
std::optional<std::size_t> orvo_free_mod_slot(std::span<const ModRow> rows) {
  for (std::size_t s = 0; s < kOrvoModSlots; ++s)
    if (std::none_of(rows.begin(), rows.end(), [s](const ModRow& r) { return r.slot == s; })) return s;
  return std::nullopt;
}

// Ten rows of 28 points in a view of 200 allow a scroll of 0 to 80; a list that fits allows only
// 0. NaN is caught first because std::clamp would hand it back unchanged.
float orvo_clamp_mod_scroll(float scroll, std::size_t rows, float visible) {
  const float most = std::max(static_cast<float>(rows) * kMatrixRowPitch - visible, 0.0f);
  return std::isnan(scroll) ? 0.0f : std::clamp(scroll, 0.0f, most);
}

// Both values travel in one object so that the destination is not set without a depth. A present
// depth of -0.4 is kept; only 0 is replaced.
Json orvo_mod_add_values(std::size_t slot, std::size_t destination, double present_amount) {
  Json out = Json::object();
  out[std::string(name_of(slot, kDst))] = static_cast<double>(destination);
  out[std::string(name_of(slot, kAmt))] = present_amount == 0.0 ? kAddDepth : present_amount;
  return out;
}

// Without the extra row, a bar dragged to 0 would leave the list, no longer be submitted, and the
// drag would break off. A slot that is already active, or out of range, adds nothing, so no slot
// is listed twice.
std::vector<ModRow> orvo_listed_mod_rows(std::span<const ModRow> active, const ParamMap& values,
                                         std::optional<std::size_t> dragged_slot) {
  std::vector<ModRow> out(active.begin(), active.end());
  if (!dragged_slot || *dragged_slot >= kOrvoModSlots) return out;
  const std::size_t s = *dragged_slot;
  if (std::any_of(out.begin(), out.end(), [s](const ModRow& r) { return r.slot == s; })) return out;
  // The slot read as if its depth were not 0: a row only while its source and destination stand.
  ParamMap slot_values;
  for (Field f : {kSrc, kDst, kVia}) {
    const ParamSpec& spec = OrvoParamTable[row_of(s, f)];
    slot_values[std::string(spec.name)] = param_or(values, spec.name, spec.default_value);
  }
  slot_values[std::string(name_of(s, kAmt))] = 1.0;
  std::optional<ModRow> row = orvo_mod_row(slot_values, s);
  if (!row) return out;
  row->amt = param_or(values, name_of(s, kAmt), 0.0);
  // Relies on the active rows being in slot order: with 0 and 3 active, slot 1 goes in between
  // them.
  out.insert(std::upper_bound(out.begin(), out.end(), *row, [](const ModRow& a, const ModRow& b) { return a.slot < b.slot; }),
             *row);
  return out;
}

void orvo_mod_matrix(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& page, const ModSnapshot& snapshot, const Rect& card,
                     std::string_view track, const CommandContext& command) {
  // Pushed before the dragged-slot lookup, so the lookup and the depth bars build their ids under
  // the same ID stack.
  ImGui::PushID("orvo_matrix");
  const std::vector<ModRow> rows = orvo_listed_mod_rows(snapshot.rows, command.params, dragged_depth_slot());
  const Rect inner = orvo_section_card(ui, card, "",
                                       "MODULATION MATRIX  \xC2\xB7  " + std::to_string(rows.size()) + " OF " +
                                           std::to_string(kOrvoModSlots),
                                       orvo_colour::lfo);
  const float X0 = inner.min.x, Y0 = inner.min.y, X1 = inner.max.x, Y1 = inner.max.y;
  const MatrixColumns cols = orvo_matrix_columns(inner);
  const auto header = [&](float left, std::string_view text) {
    spaced_text(ui, {left + 2.0f, Y0 + 8.0f}, kLeftCentre, text, 8.8f, 1.6f, orvo_colour::dim);
  };
  header(cols.source_left, "SOURCE");
  if (cols.wide) header(cols.via_left, "\xC3\x97 VIA");
  header(cols.destination_left, "DESTINATION");
  header(cols.depth_left, "DEPTH");

  const Rect list{{X0, Y0 + 20.0f}, {X1, Y1 - 34.0f}};
  const float V = list.height();
  if (ImGui::IsMouseHoveringRect(list.min, list.max, false)) page.mod_scroll -= ImGui::GetIO().MouseWheel * kOrvoWheelStep;
  // Clamped on every frame and not only after a wheel turn, so that removing rows or resizing the
  // card pulls the list back into range.
  page.mod_scroll = orvo_clamp_mod_scroll(page.mod_scroll, rows.size(), V);
  const float T = static_cast<float>(rows.size()) * kMatrixRowPitch;
  const float M = std::max(T - V, 0.0f);

  if (V > 0.0f) {
    // The rows' stripes reach 4 points past the columns on either side.
    ImGui::PushClipRect({list.min.x - 4.0f, list.min.y}, {list.max.x + 4.0f, list.max.y}, true);
    const RowGeometry g{cols, inner};
    for (std::size_t j = 0; j < rows.size(); ++j) {
      const float y = list.min.y + kMatrixRowPitch * static_cast<float>(j) - page.mod_scroll;
      // Rows wholly outside the view are skipped; those cut by an edge are still drawn and
      // clipped.
      if (y > list.max.y || y + kMatrixRowPitch < list.min.y) continue;
      matrix_row(ctx, ui, snapshot, rows[j], g, y, j % 2 == 0, track);
    }
    ImGui::PopClipRect();
  }

  if (rows.empty())
    family_text(ui, FontFamily::proportional, {X0 + 4.0f, Y0 + 34.0f}, kLeftCentre,
                "No modulation yet. Add a row below, or drag a source onto a knob.", 11.0f, orvo_colour::dim);
  // A list squeezed to no height has nothing to scroll: without rows its bar would be infinitely
  // tall and land at a NaN position.
  if (V > 0.0f && M > 0.0f) {
    ui->AddRectFilled({X1 + 3.0f, list.min.y}, {X1 + 6.0f, list.max.y}, im(orvo_colour::track), 2.0f);
    // The thumb's share of the track is the visible share of the list, but at least 24 points.
    // With V = 140 and ten rows, T is 280, M 140 and the thumb 70; a scroll of 70 puts it 35
    // points down, the middle of its travel.
    const float thumb = std::max(V * V / T, 24.0f);
    const float top = list.min.y + (V - thumb) * page.mod_scroll / M;
    ui->AddRectFilled({X1 + 3.0f, top}, {X1 + 6.0f, top + thumb}, im(orvo_colour::outline_hot), 2.0f);
  }
  add_row(ctx, ui, inner, rows, track, command);
  ImGui::PopID();
}

}  // namespace hm
