#include "panels/orvo/fx/fx_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/dsp/orvo/patch/describe.h"
#include "panels/orvo/synth/synth_view.h"
#include "panels/orvo/controls.h"
#include "panels/orvo/fx/fx_cards.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/theme/fonts.h"

namespace hm {
namespace {

constexpr Rgba kTileNumber = rgb(0x2C454C);
constexpr std::string_view kTileHint =
    "Click to open \xC2\xB7 click the lamp or double-click to switch \xC2\xB7 drag to move";

bool any_button_released() {
  for (int b = 0; b < ImGuiMouseButton_COUNT; ++b)
    if (ImGui::IsMouseReleased(b)) return true;
  return false;
}

// When a lamp click last switched this tile, so the double click it starts does not switch back.
struct LampSwitch {
  double time = -1.0;
};

void tile(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& page, const FxFrame& f, const Rect& r, std::size_t k,
          std::string_view track) {
  const std::size_t e = f.order[k];
  const ImGuiID id = widget_id("orvo_fxtile", track, std::to_string(e));
  const Response resp = interact(r.min, r.max, id);
  const ImVec2 pointer = ImGui::GetIO().MousePos;
  if (resp.drag_started) {
    page.fx_drag = e;
  } else if (page.fx_drag && *page.fx_drag != e && r.contains(pointer)) {
    ui->AddRect({r.min.x - 2.0f, r.min.y - 2.0f}, {r.max.x + 2.0f, r.max.y + 2.0f}, im(orvo_colour::accent), 6.0f, 0,
                1.5f);
    if (any_button_released())
      if (const auto order = orvo_fx_drop_order(f.order, *page.fx_drag, e))
        ctx.run_command_sync("synth_patch", orvo_fx_order_args(track, *order));
  }

  const bool open = e == f.open, on = f.on[e];
  const Rgba fill = open ? at_alpha(orvo_colour::accent, 33)
                         : resp.hovered ? orvo_colour::box_hot
                                        : on ? orvo_colour::box : orvo_colour::track;
  const Rgba outline = open ? at_alpha(orvo_colour::accent, 204) : on ? orvo_colour::outline_hot : orvo_colour::outline;
  ui->AddRectFilled(r.min, r.max, im(fill), 5.0f);
  ui->AddRect({r.min.x + 0.5f, r.min.y + 0.5f}, {r.max.x - 0.5f, r.max.y - 0.5f}, im(outline), 4.5f, 0, 1.0f);
  const ImVec2 lamp{r.min.x + 12.0f, r.min.y + 13.0f};
  if (on) {
    ui->AddCircleFilled(lamp, 6.0f, im(at_alpha(orvo_colour::accent, 35)), 16);
    ui->AddCircleFilled(lamp, 3.2f, im(orvo_colour::accent), 12);
  } else {
    ui->AddCircle(lamp, 3.2f, im(orvo_colour::dim), 12, 1.2f);
  }
  spaced_text(ui, {r.max.x - 7.0f, r.min.y + 13.0f}, kRightCentre, std::to_string(k + 1), 8.8f, 1.6f, kTileNumber);
  elided_text(ui, {{r.min.x + 8.0f, r.min.y + 21.0f}, {r.max.x - 4.0f, r.max.y - 2.0f}}, orvo_rack_unit_name(e), 11.5f,
              on ? orvo_colour::bright : orvo_colour::dim);

  // A double click switches once wherever it lands: when its first click already switched on
  // the lamp, neither its double click nor its second click switches back.
  const ImGuiIO& io = ImGui::GetIO();
  const std::size_t on_row = orvo_fx_on_row(e);
  const double flipped = on ? 0.0 : 1.0;
  const ImGuiID lamp_key = derived_id(id, "lamp");
  const LampSwitch* last = widget_memory<LampSwitch>(lamp_key);
  const bool lamp_started_pair = last && ImGui::GetTime() - last->time <= io.MouseDoubleClickTime;
  if (resp.double_clicked && !lamp_started_pair) orvo_send_param(ctx, on_row, flipped);
  if (resp.clicked) {
    const ImVec2 at = ImGui::IsMousePosValid(&io.MouseClickedPos[0]) ? io.MouseClickedPos[0] : r.centre();
    const bool second_of_pair = io.MouseClickedLastCount[0] >= 2;
    if (!second_of_pair && std::fabs(at.x - lamp.x) <= 13.0f && std::fabs(at.y - lamp.y) <= 13.0f) {
      orvo_send_param(ctx, on_row, flipped);
      widget_memory_put(lamp_key, LampSwitch{ImGui::GetTime()});
    }
    page.fx_focus = e;
  }
  hover_text(resp, orvo_fx_description(e), kTileHint);

  if (k + 1 < kRackUnits && k % f.tiles.columns + 1 < f.tiles.columns) {
    const float cx = r.max.x + 5.5f, cy = r.centre().y;
    const ImVec2 chevron[] = {{cx - 3.0f, cy - 4.0f}, {cx + 1.5f, cy}, {cx - 3.0f, cy + 4.0f}};
    ui->AddPolyline(chevron, 3, im(on ? at_alpha(orvo_colour::accent, 153) : kTileNumber), ImDrawFlags_None, 1.3f);
  }
}

}  // namespace

FxFrame orvo_fx_frame(PanelCtx& ctx, const OrvoPanelState& page, float width) {
  FxFrame f;
  const auto order = orvo_panel_rack_order(ctx);
  std::copy(order.begin(), order.end(), f.order.begin());
  for (std::size_t e = 0; e < kRackUnits; ++e) {
    f.on[e] = orvo_row_value(ctx, orvo_fx_on_row(e)) > 0.5;
    f.count += f.on[e] ? 1 : 0;
  }
  f.open = orvo_fx_open_effect(page.fx_focus, f.order, f.on);
  f.tiles = orvo_fx_tile_layout(width);
  return f;
}

void orvo_fx_view(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& page, const ModSnapshot& snapshot, const Rect& rect,
                  std::string_view track, const CommandContext& command) {
  const FxFrame f = orvo_fx_frame(ctx, page, rect.width());
  const Rect tiles{rect.min, {rect.max.x, rect.min.y + f.tiles.card_height}};
  const Rect inner = orvo_section_card(ui, tiles, "04",
                                       "EFFECTS  \xC2\xB7  " + std::to_string(f.count) +
                                           " ON  \xC2\xB7  THE SIGNAL RUNS LEFT TO RIGHT  \xC2\xB7  DRAG A TILE TO MOVE IT",
                                       orvo_colour::accent);
  for (std::size_t k = 0; k < kRackUnits; ++k)
    tile(ctx, ui, page, f, orvo_fx_tile_rect(f.tiles, inner, k), k, track);

  std::vector<std::size_t> also_on;
  for (std::uint64_t e : f.order)
    if (f.on[e] && e != f.open) also_on.push_back(e);
  const FxCards cards = orvo_fx_cards(rect, rect.min.y + f.tiles.card_height + 10.0f, also_on.size());
  const FxCardContext cc{ctx, ui, page, snapshot, track, command};
  orvo_fx_detail_card(cc, f, cards.detail);
  if (cards.also_on) orvo_fx_also_on_card(cc, also_on, *cards.also_on);
  orvo_fx_output_card(cc, cards.output);
}

}  // namespace hm
