/*
 * Draws a transfer graph with draggable handles, a scrolling level history, a reduction meter, a
 * sidechain row and the knobs. compressor_panel reads the four curve parameters once into a Curve,
 * and the graph, its handles and the operating point work from that copy. The drawn line, the knee
 * highlight and two of the handles take their heights from compressor_curve_out, so they stay on
 * one curve. The handles write through param_drag, and the threshold can be dragged both in the
 * graph and in the history. Both displays span -60 to +6 dB, which is where the recurring 60 and
 * 66 come from.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/util/number_text.h"
#include "panels/fx/dynamics/dynamics_panels.h"
#include "panels/kit/cards.h"
#include "panels/kit/meters.h"
#include "panels/kit/traces.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {

// Levels are in dB. With threshold -20, ratio 4, no knee and no make-up, an input of -8 is 12
// over, is reduced by 0.75 * 12 = 9 and leaves at -17. Ratios below 1 count as 1, which means no
// reduction.
double compressor_curve_out(double in, double threshold, double ratio, double knee, double makeup) {
  const double slope = 1.0 - 1.0 / std::max(ratio, 1.0);
  const double over = in - threshold;
  double gr = 0.0;
  // Inside the knee the reduction grows as a square and meets both straight parts: for a knee of 6
  // and ratio 4 it is 0 at 3 dB under the threshold and 2.25 at 3 dB over, the same as 0.75 * 3.
  // Testing knee > 0 first prevents a division by zero when the input sits exactly on the
  // threshold.
  if (knee > 0.0 && knee >= 2.0 * std::fabs(over)) {
    gr = slope * (over + knee / 2.0) * (over + knee / 2.0) / (2.0 * knee);
  } else if (over > 0.0) {
    gr = slope * over;
  }
  return in - gr + makeup;
}

// Works on the output's rise above the threshold at +3 dB input, which is a / ratio, so the ratio
// handle follows the pointer in dB. With threshold -21 and ratio 4, a is 24 and the rise 6;
// dragging up by 6 dB makes it 12 and the ratio 2. The limits on the rise, a / 20 and a, hold the
// result between 20 and 1.
double ratio_drag_value(double start, double threshold, float dy, float px_per_db) {
  const double a = std::max(3.0 - threshold, 1.0);
  const double rise = std::max(a / std::max(start, 1.0) - dy / std::max(px_per_db, 1e-6f), a / 20.0);
  return a / std::min(a, rise);
}

namespace {

constexpr std::string_view kScope = "compressor";
constexpr Rgba kCaption = dynamics_colors::caption;
constexpr Rgba kLight = dynamics_colors::light;
constexpr Rgba kWell = rgb(0x0D0E10);
constexpr Rgba kReduction = dynamics_colors::reduction;
constexpr Rgba kKey = dynamics_colors::key;
constexpr Rgba kInput = dynamics_colors::input;
constexpr Rgba kOutput = dynamics_colors::output;

// Takes the alpha on a 0..255 scale.
Rgba at_alpha(Rgba c, float a) { return with_alpha(c, a / 255.0f); }

// The transfer graph's -60 .. +6 dB square.
struct Transfer {
  Rect t;
  float x(double l) const { return t.min.x + t.width() * static_cast<float>((l + 60.0) / 66.0); }
  float y(double l) const { return t.max.y - t.height() * static_cast<float>((l + 60.0) / 66.0); }
  // Pixels per dB, kept apart for each direction because the graph becomes narrower than it is
  // tall when the panel's width limits it.
  float px_x() const { return t.width() / 66.0f; }
  float px_y() const { return t.height() / 66.0f; }
};

struct Curve {
  double threshold, ratio, knee, makeup;
  double out(double in) const { return compressor_curve_out(in, threshold, ratio, knee, makeup); }
};

// The well-coloured disc hides the curve behind the ring.
void round_handle(ImDrawList* dl, ImVec2 p, bool hot, Rgba accent) {
  dl->AddCircleFilled(p, hot ? 6.0f : 5.0f, im(kWell));
  dl->AddCircle(p, hot ? 6.0f : 5.0f, im(hot ? palette::white : accent), 0, 2.0f);
}

void draw_grid_and_curve(ImDrawList* dl, const Transfer& g, const Curve& c, Rgba accent) {
  for (double l : {-48.0, -36.0, -24.0, -12.0, 0.0}) {
    const Rgba col = l == 0.0 ? rgb(0x25282D) : rgb(0x1A1C20);
    // Rounding and adding half a pixel centres the one-pixel lines on pixels, which keeps them
    // sharp.
    const float x = std::round(g.x(l)) + 0.5f, y = std::round(g.y(l)) + 0.5f;
    dl->AddLine({x, g.t.min.y}, {x, g.t.max.y}, im(col), 1.0f);
    dl->AddLine({g.t.min.x, y}, {g.t.max.x, y}, im(col), 1.0f);
    family_text(dl, FontFamily::monospace, {g.x(l) + 3.0f, g.t.max.y - 7.0f}, kLeftCentre,
                std::to_string(static_cast<int>(l)), 8.0f, kCaption);
  }
  // The diagonal marks output equal to input, the reference the curve is read against.
  dl->AddLine({g.x(-60), g.y(-60)}, {g.x(6), g.y(6)}, im(rgb(0x3A3E45)), 1.0f);
  std::vector<ImVec2> pts(161);
  for (int i = 0; i <= 160; ++i) {
    const double in = -60.0 + 66.0 * i / 160.0;
    // Values may run up to 20 pixels past the graph, so the line leaves through the edge and is
    // cut by the clip instead of flattening along it.
    pts[i] = {g.x(in), std::clamp(g.y(c.out(in)), g.t.min.y - 20.0f, g.t.max.y + 20.0f)};
  }
  fill_under_curve(dl, pts, g.t.max.y, at_alpha(accent, 40), at_alpha(accent, 5));
  dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(accent), 0, 2.0f);
  // Overlays a wide, faint stroke on the knee's range, from half a knee below the threshold to
  // half a knee above; at 0.2 dB or less it is skipped.
  if (c.knee > 0.2) {
    std::vector<ImVec2> knee(25);
    for (int i = 0; i <= 24; ++i) {
      const double in = c.threshold - c.knee / 2.0 + c.knee * i / 24.0;
      knee[i] = {g.x(in), g.y(c.out(in))};
    }
    dl->AddPolyline(knee.data(), static_cast<int>(knee.size()), im(at_alpha(accent, 89)), 0, 4.0f);
  }
}

void draw_handles(PanelCtx& ctx, ImDrawList* dl, const Transfer& g, const Curve& c, Rgba accent) {
  // Threshold: a dashed vertical line dragged sideways.
  const float xt = g.x(c.threshold);
  const Response thr = interact({xt - 6.0f, g.t.min.y}, {xt + 6.0f, g.t.max.y}, widget_id("thr", kScope, "threshold_db"));
  const float px_x = g.px_x(), px_y = g.px_y();
  param_drag(ctx, thr, "threshold_db",
             [px_x](double s, float dx, float, bool fine) { return s + dx / px_x * (fine ? 0.25 : 1.0); });
  if (thr.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  add_dashed_line(dl, {xt, g.t.min.y}, {xt, g.t.max.y}, thr.hot() ? accent : at_alpha(accent, 178),
                  thr.hot() ? 1.5f : 1.0f, 4.0f, 3.0f);
  spaced_label(dl, {xt + 5.0f, g.t.min.y + 30.0f}, kLeftCentre, "THRESH", at_alpha(accent, 229));

  // Knee: at the lower knee corner; dragging right narrows it.
  const double in_k = c.threshold - c.knee / 2.0;
  const ImVec2 pk{g.x(in_k), g.y(c.out(in_k))};
  const Response knee = interact({pk.x - 8.0f, pk.y - 8.0f}, {pk.x + 8.0f, pk.y + 8.0f}, widget_id("knee", kScope, "knee_db"));
  // The corner lies half a knee below the threshold, so moving it by 1 dB changes the knee by 2:
  // from a knee of 6, one dB to the right gives 4.
  param_drag(ctx, knee, "knee_db", [px_x](double s, float dx, float, bool) { return s - 2.0 * dx / px_x; });
  if (knee.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  // With a narrow knee the handle would sit on the threshold line, so it is hidden within 8 pixels
  // of it until hovered or dragged. At 4 pixels per dB it shows for knees above 4 dB.
  if (knee.hot() || std::fabs(pk.x - xt) > 8.0f) round_handle(dl, pk, knee.hot(), accent);

  // Ratio: on the curve at +3 dB input, dragged up and down.
  const ImVec2 pr{g.x(3.0), g.y(c.out(3.0))};
  const Response ratio = interact({pr.x - 9.0f, pr.y - 9.0f}, {pr.x + 9.0f, pr.y + 9.0f}, widget_id("ratio", kScope, "ratio"));
  const double threshold = c.threshold;
  param_drag(ctx, ratio, "ratio",
             [threshold, px_y](double s, float, float dy, bool) { return ratio_drag_value(s, threshold, dy, px_y); });
  if (ratio.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
  round_handle(dl, pr, ratio.hot(), accent);
  family_text(dl, FontFamily::monospace, {pr.x - 9.0f, pr.y + 12.0f}, kRightCentre, format_fixed(c.ratio, 1) + ":1", 9.0f,
              kLight);

  const Rect title = spaced_label(dl, {g.t.min.x + 8.0f, g.t.min.y + 10.0f}, kLeftCentre, "TRANSFER", kCaption);
  const std::string_view note = "out / in dB";
  if (g.t.max.x - 8.0f >= title.max.x + 14.0f + text_width(FontFamily::monospace, 9.0f, note))
    family_text(dl, FontFamily::monospace, {g.t.max.x - 8.0f, g.t.min.y + 10.0f}, kRightCentre, note, 9.0f, kCaption);
}

// How far the compressor pulls the present level below the uncompressed line.
void draw_operating_point(ImDrawList* dl, const Transfer& g, const TapSet& taps, bool keyed, double makeup) {
  // When keyed, the level comes from the key tap, since that signal drives the reduction. keyed is
  // true only with at least four taps, which makes index 3 valid.
  const auto newest = taps.taps[keyed ? 3 : 0].latest(4);
  const float top = *std::max_element(newest.begin(), newest.end());
  // The floor of 1e-7 turns silence into -140 dB instead of minus infinity, and the next test then
  // drops it as off the graph.
  const double l = 20.0 * std::log10(std::max(top, 0.0000001f));
  if (l <= -60.0) return;
  const double r = taps.value(0);
  // Both ends include the make-up gain, so the line's length is the reduction alone: level -12,
  // reduction 4 and make-up 3 draw it from -9 down to -13.
  const ImVec2 a{g.x(l), g.y(l + makeup)}, b{g.x(l), g.y(l - r + makeup)};
  dl->AddLine(a, b, im(kReduction), 2.0f);
  dl->AddCircleFilled(b, 4.0f, im(palette::white));
}

void draw_history(PanelCtx& ctx, ImDrawList* dl, const Rect& h, const std::shared_ptr<TapSet>& meters, bool keyed,
                  double threshold, Rgba accent) {
  // Relies on open_trace_well leaving a clip rect pushed, which the PopClipRect at the end of this
  // function takes off.
  const Rect g = open_trace_well(dl, h);
  if (meters) {
    const TraceView view{meters, g, 240, -60.0f, 6.0f};
    db_grid(dl, g, -60.0, 6.0, 12.0);
    draw_level_trace(view, dl, 0, kInput, 0.3f, 0.7f);
    draw_level_trace(view, dl, 1, kOutput, 0.0f, 0.95f);
    draw_reduction_trace(view, dl, 2, kReduction);
    if (keyed) draw_level_trace(view, dl, 3, kKey, 0.0f, 0.95f);
  }
  // Uses the same -60 to +6 dB range as the TraceView and the grid; all of them must change
  // together, or the line would no longer match the traces.
  const float yh = g.max.y - g.height() * static_cast<float>((threshold + 60.0) / 66.0);
  // A second handle for the same parameter as the graph's vertical line, so it has an id of its
  // own.
  const Response line = interact({g.min.x, yh - 6.0f}, {g.max.x, yh + 6.0f}, widget_id("thr_h", kScope, "threshold_db"));
  const float height = g.height();
  param_drag(ctx, line, "threshold_db",
             [height](double s, float, float dy, bool fine) { return scale_drag_value(s, dy, fine, height, 6.0, -60.0); });
  if (line.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
  add_dashed_line(dl, {g.min.x, yh}, {g.max.x, yh}, line.hot() ? accent : at_alpha(accent, 178), line.hot() ? 1.5f : 1.0f,
                  4.0f, 3.0f);
  family_text(dl, FontFamily::monospace, {g.min.x + 8.0f, yh - 7.0f}, kLeftCentre, format_value(UnitKind::Db, threshold),
              9.0f, accent);
  std::vector<LegendEntry> legend{{"IN", kInput}, {"OUT", kOutput}};
  // The KEY entry appears only when its trace is drawn, and goes before GR.
  if (keyed) legend.push_back({"KEY", kKey});
  legend.push_back({"GR", kReduction});
  card_legend_header_fit(dl, h, "LEVEL \xC2\xB7 GAIN REDUCTION", "LEVEL", legend);
  dl->PopClipRect();
}

}  // namespace

void compressor_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const std::shared_ptr<TapSet>& meters = env.meters;
  const Rgba accent = muted_look(command) ? kCaption : palette::amber;
  // The key trace follows the sidechain entry: in the plug-in its source is always the host.
  const bool has_source = command.sidechain.has_value();
  // The key trace also needs its tap to exist, so a sidechain entry alone is not enough.
  const bool keyed = has_source && meters && meters->taps.size() >= 4;
  const Curve c{ctx.param_value("threshold_db"), ctx.param_value("ratio"), ctx.param_value("knee_db"),
                ctx.param_value("makeup_db")};

  const KnobCardLayout lay = knob_card_layout(dl, rect, 1);
  const Rect& d = lay.display;
  // The graph is as wide as it is tall unless that would exceed 42% of the display. For a display
  // of 800 by 230, both sides are 200.
  const float s = std::min(0.42f * d.width(), d.max.y - 30.0f - d.min.y);
  const Transfer g{{d.min, {d.min.x + s, d.max.y - 30.0f}}};
  // The 42 pixels on the right hold the 34 pixel meter and a gap of 8; the 30 below hold the 22
  // pixel key row and the same gap.
  const Rect h{{g.t.max.x + 8.0f, d.min.y}, {d.max.x - 42.0f, d.max.y - 30.0f}};
  const Rect m{{d.max.x - 34.0f, d.min.y}, {d.max.x, d.max.y - 30.0f}};
  const Rect k{{d.min.x, d.max.y - 22.0f}, d.max};

  display_well_fill(dl, g.t);
  const Rect clip = g.t.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  dl->PushClipRect(clip.min, clip.max, true);
  draw_grid_and_curve(dl, g, c, accent);
  draw_handles(ctx, dl, g, c, accent);
  // Comes after the curve and handles so that the moving point stays on top, and inside the clip
  // because make-up gain can push it past the edge.
  if (meters) draw_operating_point(dl, g, *meters, keyed, c.makeup);
  dl->PopClipRect();

  draw_history(ctx, dl, h, meters, keyed, c.threshold, accent);
  sidechain_key_row(ctx, dl, k, has_source, true);
  // The borders go on last, over the edges of the finished displays.
  display_well_border(dl, g.t);
  display_well_border(dl, h);
  gain_reduction_meter(dl, m, meters ? meters->value(0) : 0.0f, 24.0f);

  static constexpr KnobEntry kKnobs[] = {{"threshold_db", "THRESHOLD"}, {"ratio", "RATIO"}, {"attack_ms", "ATTACK"},
                                         {"release_ms", "RELEASE"},     {"knee_db", "KNEE"},  {"makeup_db", "MAKE-UP"},
                                         {"mix", "MIX"}};
  knob_row(ctx, lay.card, lay.knob_size, kKnobs, accent, lay.card.centre().x, lay.card.width());
}

HM_EFFECT_PANEL(compressor_panel);

}  // namespace hm
