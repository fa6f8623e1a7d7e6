/*
 * Draws the chorus panel from the present parameters and, when live, one meter that gives the LFO
 * phase. Delay and depth first fix the axis, and grid, base line, curves and markers are then all
 * placed through that same axis, so they agree with each other. The helpers for axis, labels and
 * note work on plain numbers and need no draw list. Content is drawn between a push and a pop of
 * the clip rectangle, and the display border and knobs follow after the pop.
 */
#include "panels/fx/modfx/chorus_panel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/util/number_text.h"
#include "panels/kit/cards.h"
#include "panels/kit/curve_points.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kRight = palette::teal;
constexpr float kMarkerRadius = 4.5f;

// Larger delays lie higher, and values beyond the axis rest on its edge. hi must be above lo, as
// their difference is the divisor.
float axis_y(const ChorusAxis& a, const Rect& plot, float v) {
  return plot.max.y - std::clamp((v - a.lo) / (a.hi - a.lo), 0.0f, 1.0f) * plot.height();
}

void polyline(ImDrawList* dl, const std::vector<ImVec2>& pts, Rgba c, float thickness) {
  dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(c), 0, thickness);
}

// The band between a curve and the base-delay line.
void fill_to_line(ImDrawList* dl, const std::vector<ImVec2>& curve, float y, Rgba color) {
  // Copying the curve gives the flat line the same x at each index, so the fill pairs points that
  // lie straight above one another.
  std::vector<ImVec2> line(curve);
  for (ImVec2& p : line) p.y = y;
  fill_between_curves(dl, curve, line, color);
}

}  // namespace

ChorusAxis chorus_axis(float delay_ms, float depth_ms) {
  // The room beyond the swing is 35 % of the depth, or 1 ms if that is more, so a depth of 0 still
  // yields an axis with some height.
  const float e = std::max(0.35f * depth_ms, 1.0f);
  const float span = 2.0f * (depth_ms + e);
  float h = 10.0f;
  // Takes the finest step that splits the span into at most 9 parts; spans above 45 ms keep 10.
  // Delay 10 and depth 4 give room 1.4 and span 10.8, so the step is 2 and the axis runs from 4 to
  // 16.
  for (float step : {0.5f, 1.0f, 2.0f, 5.0f}) {
    if (span / step <= 9.0f) {
      h = step;
      break;
    }
  }
  return {std::floor(std::max(delay_ms - depth_ms - e, 0.0f) / h) * h, std::ceil((delay_ms + depth_ms + e) / h) * h, h};
}

std::string chorus_grid_label(float value, float step) { return format_fixed(value, step < 1.0f ? 1 : 0) + " ms"; }

std::string chorus_note(double rate_hz, double depth_ms, double feedback) {
  // The lower bound on the rate avoids a division by zero and limits the text to 100 s.
  const double cycle = 1.0 / std::max(rate_hz, 0.01);
  // The delay's steepest change, 2 pi * rate * depth, is the largest relative change in playback
  // speed; depth is divided by 1000 to get seconds. At 0.8 Hz and 3 ms it is 0.0151, about 26
  // cents.
  const double cents = 1200.0 * std::log2(1.0 + 2.0 * std::numbers::pi * rate_hz * depth_ms / 1000.0);
  std::string out = format_fixed(cycle, 2) + " s per cycle   \xC2\xB1" + format_fixed(cents, 0) + " cents";
  if (feedback > 0.01) out += "   feedback on";
  return out;
}

Rect chorus_plot_rect(const Rect& display) { return display.shrink(52.0f, 34.0f, 12.0f, 14.0f); }

void chorus_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const Rgba accent = muted_look(command) ? palette::label : palette::blue;
  const auto depth = static_cast<float>(ctx.param_value("depth_ms"));
  const auto delay = static_cast<float>(ctx.param_value("delay_ms"));
  const double feedback = ctx.param_value("feedback");

  const KnobCardLayout kl = knob_card_layout(ui, rect, 1);
  const Rect& d = kl.display;
  display_well_fill(ui, d);
  const Rect clip = d.shrink(1, 1, 1, 1);
  ui->PushClipRect(clip.min, clip.max, true);
  header_separator(ui, d);
  const Rect plot = chorus_plot_rect(d);
  const ChorusAxis axis = chorus_axis(delay, depth);

  // The extra 0.01 keeps the top grid line when repeated float additions end slightly above hi.
  for (float v = axis.lo; v <= axis.hi + 0.01f; v += axis.step) {
    const float y = axis_y(axis, plot, v);
    // Half a pixel past a whole number puts a 1 px line on one pixel row instead of blurring it
    // over two.
    const float line = std::round(y) + 0.5f;
    ui->AddLine({d.min.x, line}, {d.max.x, line}, im(palette::grid), 1.0f);
    family_text(ui, FontFamily::monospace, {d.min.x + 6.0f, y - 6.5f}, kLeftCentre, chorus_grid_label(v, axis.step),
                8.5f, palette::label);
  }
  const float base_y = axis_y(axis, plot, delay);
  add_dashed_line(ui, {plot.min.x, base_y}, {plot.max.x, base_y}, palette::label, 1.0f, 4.0f, 3.0f);

  // Too narrow a plot has no points to draw (a count of 0).
  const float half = std::trunc(plot.width() / 2.0f);
  // One point per 2 px of width. The test comes before the cast because a negative float has no
  // valid unsigned value.
  const std::uint64_t n = half > 0.0f ? static_cast<std::uint64_t>(half) : 0;
  const auto left = chorus_delay_points(plot, axis.lo, axis.hi, delay, depth, 2.0f, 0.0f, n);
  // The right channel runs a quarter cycle ahead. The marker offsets below must match these
  // phases, or the markers leave their curves.
  const auto right = chorus_delay_points(plot, axis.lo, axis.hi, delay, depth, 2.0f, 0.25f, n);
  if (left.size() >= 2) {
    fill_to_line(ui, left, base_y, with_alpha(accent, 30.0f / 255.0f));
    fill_to_line(ui, right, base_y, with_alpha(kRight, 20.0f / 255.0f));
    // Right goes first, so the thicker left line stays on top where they cross.
    polyline(ui, right, kRight, 1.5f);
    polyline(ui, left, accent, 2.0f);
  }

  const TapSet* taps = env.meters.get();
  const double g = env.live && taps ? taps->value(0) : 0.0;
  const double fg = std::isfinite(g) ? g - std::floor(g) : 0.0;
  // The plot holds two cycles, so the phase moves the markers through its left half: phase 0.5
  // stands at a quarter of the width. Without live meters the phase is 0 and they rest at the left
  // edge.
  const float x = plot.min.x + plot.width() * static_cast<float>(fg) / 2.0f;
  for (const auto& [offset, color] : {std::pair{0.0, accent}, std::pair{0.25, kRight}}) {
    const double v = std::max(delay + depth * std::sin(2.0 * std::numbers::pi * (offset + g)), 0.5);
    const ImVec2 at{x, axis_y(axis, plot, static_cast<float>(v))};
    // The background disc hides the curve inside the ring.
    ui->AddCircleFilled(at, kMarkerRadius, im(palette::bg));
    ui->AddCircle(at, kMarkerRadius, im(color), 0, 2.0f);
  }

  const Tag tags[] = {{"LEFT", accent}, {"RIGHT", kRight}};
  card_title_row(ui, d, "DELAY TIME", tags, chorus_note(ctx.param_value("rate_hz"), ctx.param_value("depth_ms"), feedback), palette::text_dim);
  ui->PopClipRect();
  display_well_border(ui, d);

  static constexpr std::pair<std::string_view, std::string_view> kKnobs[] = {
      {"rate_hz", "RATE"}, {"depth_ms", "DEPTH"}, {"delay_ms", "DELAY"}, {"feedback", "FEEDBACK"}, {"mix", "MIX"}};
  const float k = kl.knob_size;
  // Slots are capped at 62 px plus the knob size, so a wide card keeps the knobs grouped at its
  // centre. With 40 px knobs on a 600 px card a slot is 102 px and the first knob sits 204 px left
  // of centre.
  const float slot = std::min(kl.card.width() / 5.0f, 62.0f + k);
  const float x0 = kl.card.centre().x - 2.5f * slot;
  for (std::size_t i = 0; i < 5; ++i)
    param_knob(ctx, x0 + (static_cast<float>(i) + 0.5f) * slot, kl.card.min.y + 10.0f + k / 2.0f, k, kKnobs[i].first,
               kKnobs[i].second, accent);
}

HM_EFFECT_PANEL(chorus_panel);

}  // namespace hm
