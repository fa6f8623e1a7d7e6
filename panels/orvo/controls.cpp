#include "panels/orvo/controls.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/device/param_kind.h"
#include "engine/dsp/orvo/mod/options.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/orvo/orvo_palette.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/theme/fonts.h"
#include "panels/widgets/param_widgets.h"

namespace hm {
namespace {

constexpr std::string_view kBoxHint = "Drag up/down \xC2\xB7 Shift for fine \xC2\xB7 double-click to reset";
constexpr std::string_view kPercentHint = "Drag up/down \xC2\xB7 double-click to reset";

const ParamSpec& row_spec(std::size_t row) { return OrvoParamTable[row]; }

void box_look(ImDrawList* dl, const Rect& r, bool hot, Rgba outline) {
  dl->AddRectFilled(r.min, r.max, im(hot ? orvo_colour::box_hot : orvo_colour::track), 4.0f);
  dl->AddRect({r.min.x + 0.5f, r.min.y + 0.5f}, {r.max.x - 0.5f, r.max.y - 0.5f}, im(outline), 3.5f, 0, 1.0f);
}

std::string signed_text(std::string text) { return text.starts_with('-') ? text : "+" + text; }

}  // namespace

void orvo_send_param(PanelCtx& ctx, std::size_t row, double value) {
  if (row >= kOrvoParamCount) return;
  Json one = Json::object();
  one[std::string(row_spec(row).name)] = std::isfinite(value) ? Json(value) : Json(nullptr);
  ctx.set_params_json(one);
}

bool orvo_integer_row(std::size_t row) { return orvo_param_kind(row) != ParamKind::Continuous; }

double orvo_number_box_drag(std::size_t row, double start, float dy, bool fine) {
  const ParamSpec& spec = row_spec(row);
  const double v = start - static_cast<double>(dy) / (fine ? 400.0 : 110.0) * (spec.max - spec.min);
  return orvo_integer_row(row) ? std::round(v) : v;
}

NumberBoxText orvo_number_box_text(std::size_t row, double s) {
  if (!(std::fabs(s) >= 0.5)) return {"0", orvo_colour::dim};
  if (orvo_integer_row(row)) return {signed_text(std::to_string(round_to<long long>(s))), orvo_colour::bright};
  return {signed_text(format_fixed(s, 0)), orvo_colour::bright};
}

void orvo_number_box(PanelCtx& ctx, const Rect& r, const CommandContext& command, std::size_t row) {
  if (row >= kOrvoParamCount) return;
  const ParamSpec& spec = row_spec(row);
  const Response resp = interact(r.min, r.max, widget_id("tnum", command.track, spec.name));
  const double shown = param_drag(ctx, resp, spec.name, [row](double start, float, float dy, bool fine) {
    return orvo_number_box_drag(row, start, dy, fine);
  });
  if (resp.double_clicked) orvo_send_param(ctx, row, spec.default_value);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  box_look(dl, r, resp.hot(), resp.hot() ? orvo_colour::outline_hot : orvo_colour::outline);
  const NumberBoxText t = orvo_number_box_text(row, shown);
  family_text(dl, FontFamily::monospace, r.centre(), kCentre, t.text, 10.0f, t.colour);
  hover_text(resp, spec.help, kBoxHint);
}

void orvo_percent_box(PanelCtx& ctx, const Rect& r, const CommandContext& command, std::size_t row) {
  if (row >= kOrvoParamCount) return;
  const ParamSpec& spec = row_spec(row);
  const Response resp = interact(r.min, r.max, widget_id("tpct", command.track, spec.name));
  const double shown = param_drag(ctx, resp, spec.name, [](double start, float, float dy, bool fine) {
    return start - static_cast<double>(dy) / (fine ? 600.0 : 150.0);
  });
  if (resp.double_clicked) orvo_send_param(ctx, row, spec.default_value);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  box_look(dl, r, resp.hot(), orvo_colour::outline);
  family_text(dl, FontFamily::monospace, r.centre(), kCentre, format_fixed(shown * 100.0, 0) + "%", 10.0f,
              orvo_colour::bright);
  hover_text(resp, spec.help, kPercentHint);
}

void orvo_enum_dropdown(PanelCtx& ctx, const Rect& r, const CommandContext& command, std::size_t row, Rgba colour) {
  if (row >= kOrvoParamCount) return;
  const ParamSpec& spec = row_spec(row);
  const auto options = orvo_enum_options(row);
  const std::span<const std::string_view> all = options ? *options : std::span<const std::string_view>{};
  const std::size_t first = round_to<std::size_t>(std::floor(spec.min));
  const std::span<const std::string_view> shown = first < all.size() ? all.subspan(first) : std::span<const std::string_view>{};
  const double v = ctx.param_value(spec.name);
  const long long at = round_to<long long>(v) - static_cast<long long>(first);
  const std::size_t selected = at < 0 ? 0 : static_cast<std::size_t>(at);
  if (auto picked = orvo_dropdown(r, widget_id("tdrop", command.track, spec.name), shown, selected, colour))
    orvo_send_param(ctx, row, static_cast<double>(first + *picked));
}

Response orvo_lamp_button(const Rect& r, ImGuiID id, bool on, Rgba colour) {
  const Response resp = interact(r.min, r.max, id);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (on) {
    dl->AddCircleFilled(r.centre(), 6.5f, im(at_alpha(colour, 35)));
    dl->AddCircleFilled(r.centre(), 3.6f, im(colour));
  } else {
    dl->AddCircle(r.centre(), 3.6f, im(resp.hovered ? orvo_colour::text : orvo_colour::dim), 0, 1.2f);
  }
  return resp;
}

Response orvo_latch_button(const Rect& r, ImGuiID id, std::string_view label, bool on, Rgba colour) {
  const Response resp = interact(r.min, r.max, id);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Rgba fill = on ? at_alpha(colour, 40) : (resp.hovered ? orvo_colour::box_hot : orvo_colour::box);
  dl->AddRectFilled(r.min, r.max, im(fill), 4.0f);
  dl->AddRect({r.min.x + 0.5f, r.min.y + 0.5f}, {r.max.x - 0.5f, r.max.y - 0.5f},
              im(on ? at_alpha(colour, 153) : orvo_colour::outline), 3.5f, 0, 1.0f);
  const Rgba text = on ? mix_toward(colour, orvo_colour::highlight, 0.4f)
                       : (resp.hovered ? orvo_colour::bright : orvo_colour::text);
  spaced_text(dl, r.centre(), kCentre, label, 8.8f, 1.2f, text);
  return resp;
}

bool orvo_lamp(PanelCtx& ctx, const Rect& r, const CommandContext& command, std::size_t row, Rgba colour) {
  if (row >= kOrvoParamCount) return false;
  const ParamSpec& spec = row_spec(row);
  const bool on = ctx.param_value(spec.name) > 0.5;
  const Response resp = orvo_lamp_button(r, widget_id("tlamp", command.track, spec.name), on, colour);
  if (resp.clicked) orvo_send_param(ctx, row, on ? 0.0 : 1.0);
  hover_text(resp, on ? "On: click to switch it off" : "Off: click to switch it on");
  return on;
}

bool orvo_latch(PanelCtx& ctx, const Rect& r, const CommandContext& command, std::size_t row,
                std::string_view label, Rgba colour) {
  if (row >= kOrvoParamCount) return false;
  const ParamSpec& spec = row_spec(row);
  const bool on = ctx.param_value(spec.name) > 0.5;
  const Response resp = orvo_latch_button(r, widget_id("tlatch", command.track, spec.name), label, on, colour);
  if (resp.clicked) orvo_send_param(ctx, row, on ? 0.0 : 1.0);
  hover_text(resp, spec.help);
  return on;
}

}  // namespace hm
