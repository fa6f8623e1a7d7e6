/*
 * Draws a stereo imager panel: a vectorscope beside a column with correlation, width fan and
 * bass-mono bar, and three knobs below. Parameters shape the fan and the bar, while meter taps
 * feed the scope, the correlation and the side level; without live meters the guides remain and
 * the texts fall back. The value maths sits in small functions on plain numbers, apart from the
 * drawing. The one thing kept between frames is the scope's display peak, held in the panel state
 * so that the zoom settles smoothly.
 */
#include "panels/fx/modfx/imager_panel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/util/number_text.h"
#include "panels/kit/cards.h"
#include "panels/kit/knob_texts.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

// 1/sqrt(2), used both to turn left/right into side/mid axes and to place points on 45 degree
// lines.
constexpr float kDiag = 0.70710677f;
constexpr std::size_t kScopeSamples = 1536;
constexpr Rgba kPositive = rgb(0x4CB87C);
constexpr Rgba kNegative = rgb(0xE05545);

// Guides come first and need no signal; the trace follows if two taps are there. Width and height
// are both considered because a narrow display gives a scope area that is taller than wide.
void vectorscope(ImDrawList* dl, FxPanelEnv& env, const Rect& sq, float height, Rgba accent) {
  const ImVec2 c = sq.centre();
  // 16 px are left around the diamond for the letters, and the lower bound stops a tiny area from
  // turning it inside out.
  const float g = std::max(std::min(sq.width(), height) / 2.0f - 16.0f, 0.0f);
  const ImU32 guide = im(palette::grid_strong), faint = im(palette::grid);
  for (float o : {0.5f * g, g}) {
    const ImVec2 diamond[] = {{c.x, c.y - o}, {c.x + o, c.y}, {c.x, c.y + o}, {c.x - o, c.y}};
    dl->AddPolyline(diamond, 4, guide, ImDrawFlags_Closed, 1.0f);
  }
  dl->AddLine({c.x, c.y - g}, {c.x, c.y + g}, guide, 1.0f);
  dl->AddLine({c.x - g, c.y}, {c.x + g, c.y}, faint, 1.0f);
  const float a = kDiag * g;
  dl->AddLine({c.x - a, c.y - a}, {c.x + a, c.y + a}, faint, 1.0f);
  dl->AddLine({c.x + a, c.y - a}, {c.x - a, c.y + a}, faint, 1.0f);
  spaced_label(dl, {c.x - a - 4.0f, c.y - a - 6.0f}, kCentre, "L", palette::text_dim);
  spaced_label(dl, {c.x + a + 4.0f, c.y - a - 6.0f}, kCentre, "R", palette::text_dim);
  spaced_label(dl, {c.x, c.y - g - 8.0f}, kCentre, "MID", palette::label);
  spaced_label(dl, {sq.min.x + 8.0f, sq.min.y + 10.0f}, kLeftCentre, "VECTORSCOPE", palette::label);

  const TapSet* taps = env.meters.get();
  // Leaves the guides standing without a trace. It also protects the reads of taps 0 and 1 below.
  if (!env.live || !taps || taps->taps.size() < 2) return;
  // Both loops below index l and r up to kScopeSamples, so each must hold that many samples.
  const std::vector<float> l = taps->taps[0].latest(kScopeSamples);
  const std::vector<float> r = taps->taps[1].latest(kScopeSamples);
  float peak = 1e-4f;
  for (std::size_t i = 0; i < kScopeSamples; ++i) peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
  ImagerPanelState& state = env.state<ImagerPanelState>();
  // Must be updated before the scale is worked out, so that a sudden loud block already fits in
  // this frame.
  state.display_peak = next_display_peak(state.display_peak, peak);
  // A sample at the display peak reaches sqrt(2) / 1.5, about 94 %, of the outer diamond, measured
  // as |x| + |y|. The floor of 0.001 keeps near silence from being blown up without limit.
  const float s = g / (1.5f * std::max(state.display_peak, 0.001f));

  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  vertices.reserve(4 * kScopeSamples);
  indices.reserve(6 * kScopeSamples);
  constexpr float h = 0.8f;  // half the dot
  for (std::size_t i = 0; i < kScopeSamples; ++i) {
    const ImVec2 p = vectorscope_point(c, l[i], r[i], s);
    // Opacity climbs with the sample index from 0.15 to just under 0.75, so the trace has a faint
    // end and a strong one.
    const Rgba color = with_alpha(accent, 0.15f + 0.6f * static_cast<float>(i) / kScopeSamples);
    // Taken before the four corners are added, so it is the index of this dot's first corner; the
    // six indices below form two triangles from it.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (ImVec2 corner : {ImVec2{p.x - h, p.y - h}, ImVec2{p.x + h, p.y - h}, ImVec2{p.x + h, p.y + h},
                          ImVec2{p.x - h, p.y + h}})
      vertices.push_back({corner, color});
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + k);
  }
  add_mesh(dl, vertices, indices);
}

// Rows are placed downwards from the top and the mono bar upwards from the bottom; the fan takes
// the height left between them.
void right_column(ImDrawList* dl, FxPanelEnv& env, const Rect& col, double width, double mono_below, Rgba accent) {
  const float x = col.min.x, t = col.min.y, bottom = col.max.y;
  const float a = x + 14.0f, b = col.max.x - 14.0f;
  const TapSet* taps = env.meters.get();
  const bool live = env.live && taps;
  // 0 centres the bar without a signal. The text gets the live flag as well, since 0 is also a
  // valid reading.
  const float corr = live ? taps->value(0) : 0.0f;

  spaced_label(dl, {x + 8.0f, t + 10.0f}, kLeftCentre, "CORRELATION", palette::label);
  family_text(dl, FontFamily::monospace, {b, t + 10.0f}, kRightCentre, correlation_text(corr, live), 10.0f,
              corr < 0.0f ? kNegative : palette::text);
  const Rect bar{{a, t + 24.0f}, {b, t + 38.0f}};
  bipolar_bar(dl, bar, corr, kNegative, kPositive);
  const float ly = bar.max.y + 8.0f;
  family_text(dl, FontFamily::monospace, {a, ly}, kLeftCentre, "-1", 8.5f, palette::label);
  family_text(dl, FontFamily::monospace, {(a + b) / 2.0f, ly}, kCentre, "0", 8.5f, palette::label);
  family_text(dl, FontFamily::monospace, {b, ly}, kRightCentre, "+1", 8.5f, palette::label);

  const float wy = bar.max.y + 26.0f;
  spaced_label(dl, {x + 8.0f, wy}, kLeftCentre, "WIDTH", palette::label);
  // -120 lies under the -90 dB limit in imager_width_text, so without live meters the width
  // parameter is shown in place of a measurement.
  const float side_db = live ? taps->value(1) : -120.0f;
  family_text(dl, FontFamily::monospace, {b, wy}, kRightCentre, imager_width_text(side_db, width), 9.5f,
              palette::text_dim);

  const ImVec2 fc{(a + b) / 2.0f, std::max(wy + 40.0f, bottom - 30.0f)};
  // The radius fits under the width row and within half the column, but never drops below 10 px,
  // so a very low panel still gets a fan.
  const float q = std::max(std::min(fc.y - wy - 16.0f, (b - a) / 2.0f), 10.0f);
  const float pi = std::numbers::pi_v<float>;
  const ImU32 guide = im(palette::grid_strong);
  // Screen y grows downwards, so the angles from pi to 2 pi trace the upper half circle.
  dl->PathArcTo(fc, q, pi, 2.0f * pi, 48);
  dl->PathStroke(guide, 0, 1.0f);
  dl->AddLine(fc, {fc.x - kDiag * q, fc.y - kDiag * q}, guide, 1.0f);
  dl->AddLine(fc, {fc.x + kDiag * q, fc.y - kDiag * q}, guide, 1.0f);
  const float half = width_fan_half_angle(width);
  // A fan this thin has almost no area, so a single upright line marks mono.
  if (half <= 0.01f) {
    dl->AddLine(fc, {fc.x, fc.y - q}, im(accent), 2.0f);
  } else {
    // Segments follow the angle: width 1 gives 12 and the full half circle 24, with at least 4 for
    // narrow fans.
    const int segments = std::max(4, static_cast<int>(48.0f * half / pi));
    dl->PathLineTo(fc);
    dl->PathArcTo(fc, q, -0.5f * pi - half, -0.5f * pi + half, segments);
    dl->PathFillConvex(im(with_alpha(accent, 56.0f / 255.0f)));
    // The path is built again because PathFillConvex clears it. The fan stays convex since its
    // half angle is at most 90 degrees.
    dl->PathLineTo(fc);
    dl->PathArcTo(fc, q, -0.5f * pi - half, -0.5f * pi + half, segments);
    dl->PathStroke(im(accent), ImDrawFlags_Closed, 1.5f);
  }

  dl->AddRectFilled({a, bottom - 20.0f}, {b, bottom - 12.0f}, im(palette::button), 2.0f);
  // Below 20 Hz the logarithm in mono_fill_end would be negative and the fill would end left of
  // the bar; such values are shown as off.
  if (mono_below >= 20.0) {
    const float end = mono_fill_end(a, b, mono_below);
    dl->AddRectFilled({a, bottom - 20.0f}, {end, bottom - 12.0f}, im(palette::amber), 2.0f);
    spaced_label(dl, {end + 6.0f, bottom - 27.0f}, kLeftCentre, "MONO BELOW " + format_hz(mono_below), palette::amber);
  } else {
    spaced_label(dl, {a, bottom - 27.0f}, kLeftCentre, "BASS MONO OFF", palette::label);
  }
}

}  // namespace

// The scope is square if the display is wide enough, and otherwise takes half the width. 600 x 200
// gives a 200 px scope, an 8 px gap and a 392 px column; 300 x 200 gives a scope of 150 x 200.
ImagerLayout imager_layout(const Rect& d) {
  const float side = std::min(d.height(), d.width() / 2.0f);
  return {{d.min, {d.min.x + side, d.max.y}}, {{d.min.x + side + 8.0f, d.min.y}, d.max}};
}

// Jumps up at once and falls by 5 % of the remaining distance per call: from 1 towards 0 it goes
// 0.95, then 0.9025. The fall therefore depends on how often the panel is drawn.
float next_display_peak(float held, float peak) { return peak > held ? peak : held + (peak - held) * 0.05f; }

// Equal channels give a vertical line and opposite ones a horizontal line. With l = r = 0.5 and s
// = 100 the point is 70.7 px above c; with l alone it moves up and to the left, towards the L
// mark.
ImVec2 vectorscope_point(ImVec2 c, float l, float r, float s) {
  return {c.x - kDiag * (l - r) * s, c.y - kDiag * (l + r) * s};
}

std::string correlation_text(float correlation, bool live) {
  if (!live) return "\xE2\x80\x94";
  const std::string text = format_fixed(correlation, 2);
  // The sign is read from the formatted text, not the number, so that rounding can't leave the
  // text with two signs.
  return text.starts_with('-') ? text : "+" + text;
}

std::string imager_width_text(float side_db, double width) {
  if (side_db > -90.0f) {
    std::string db = format_fixed(side_db, 1);
    if (!db.starts_with('-')) db = "+" + db;
    return "side " + db + " dB vs mid";
  }
  return format_fixed(width * 100.0, 0) + " %";
}

// Width 1 gives 45 degrees, where the fan's edges meet the two slanted guides; width 2 and above
// give 90, the full half circle. Negative widths count as 0.
float width_fan_half_angle(double width) {
  return static_cast<float>(std::min(std::max(width / 2.0, 0.0), 1.0) * std::numbers::pi / 2.0);
}

// A logarithmic scale over three decades, from 20 Hz at a to 20 kHz at b: 200 Hz lies a third of
// the way along. The frequency must be above zero.
float mono_fill_end(float a, float b, double mono_below_hz) {
  return a + (b - a) * static_cast<float>(std::log(mono_below_hz / 20.0) / std::log(1000.0));
}

void imager_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const Rgba accent = muted_look(command) ? palette::label : palette::teal;
  const KnobCardLayout kl = knob_card_layout(ui, rect, 1);
  const ImagerLayout l = imager_layout(kl.display);
  const double width = ctx.param_value("width"), mono_below = ctx.param_value("mono_below");

  // Fills the well, then draws inside a clip 1 px smaller on each side, with push and pop kept in
  // pairs. The borders are drawn after both areas, so they lie over the content's edge.
  auto clipped = [ui](const Rect& r, auto&& draw) {
    display_well_fill(ui, r);
    const Rect clip = r.shrink(1, 1, 1, 1);
    ui->PushClipRect(clip.min, clip.max, true);
    draw();
    ui->PopClipRect();
  };
  clipped(l.scope, [&] { vectorscope(ui, env, l.scope, kl.display.height(), accent); });
  clipped(l.column, [&] { right_column(ui, env, l.column, width, mono_below, accent); });
  for (const Rect& r : {l.scope, l.column}) display_well_border(ui, r);

  const float k = kl.knob_size;
  const float slot = std::min(kl.card.width() / 3.0f, 60.0f + k);
  const float x0 = kl.card.centre().x - 1.5f * slot, y = kl.card.min.y + 10.0f + k / 2.0f;
  param_knob(ctx, x0 + 0.5f * slot, y, k, "width", "WIDTH", accent);
  // Amber ties this knob to the mono bar in the column, and both keep that colour when the panel
  // is muted.
  param_knob(ctx, x0 + 1.5f * slot, y, k, "mono_below", "MONO BELOW", palette::amber, fmt_mono_below);
  param_knob(ctx, x0 + 2.5f * slot, y, k, "output_db", "OUTPUT", accent);
}

HM_EFFECT_PANEL(imager_panel);

}  // namespace hm
