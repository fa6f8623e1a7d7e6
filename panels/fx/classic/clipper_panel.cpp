/*
 * Draws the clipper's panel: a meter strip, a picture of the transfer curve beside a level
 * history, and the knobs around and below them. Each frame clipper_panel reads the tap values,
 * smooths the level into state kept in env and hands it to picture_card, which plots clipper_curve
 * and marks the present level on it. The plot works in linear amplitude from 0 to 2 while the
 * ceiling is stored in dB, so it is converted on the way in and back again when its line is
 * dragged.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/util/number_text.h"
#include "panels/fx/classic/classic_panels.h"
#include "panels/kit/meters.h"
#include "panels/kit/traces.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {

// Passes x unchanged up to start, then bends it with a tanh whose slope is 1 at the joint, so the
// two pieces meet without a corner. With ceiling 1 and shape 0.5 the knee is 0.5 wide, and x = 1
// gives 0.5 + 0.5 * tanh(1), about 0.88. Negative input is returned as it is, since just the
// positive half is plotted.
double clipper_curve(double x, double ceiling, double shape) {
  const double knee = std::clamp(shape, 0.0, 1.0) * ceiling;
  // A knee this small would make the division below blow up, so the curve becomes a plain hard
  // clip.
  if (knee < 1e-6) return std::min(x, ceiling);
  const double start = ceiling - knee;
  const double y = x <= start ? x : start + knee * std::tanh((x - start) / knee);
  return std::min(y, ceiling);
}

std::string clipper_shape_text(double shape) {
  if (shape < 0.02) return "hard";
  if (shape > 0.98) return "soft";
  return format_fixed(shape * 100.0, 0) + " %";
}

namespace {

constexpr Rgba kCaption = dynamics_colors::caption;

// The plot's 0..2 amplitude square.
struct Plot {
  Rect r;
  float x(double a) const { return r.min.x + r.width() * static_cast<float>(a / 2.0); }
  // Screen y grows downward, so amplitude 0 sits on the bottom edge, 1.0 halfway up and 2.0 on the
  // top edge. Nothing is clamped here; callers keep their values in range.
  float y(double a) const { return r.max.y - r.height() * static_cast<float>(a / 2.0); }
};

// The curve's screen points, rebuilt only when the plot, the ceiling or the shape moved.
const std::vector<ImVec2>& curve_points(const Plot& p, double ceiling, double shape) {
  struct Cache {
    Rect r{};
    double ceiling = -1.0, shape = -1.0;
    std::vector<ImVec2> points;
  };
  // One entry per thread: panels with different settings drawn on the same thread replace each
  // other's curve. The returned reference is good until the next call on that thread changes the
  // points.
  thread_local Cache cache;
  const bool same = cache.r.min.x == p.r.min.x && cache.r.min.y == p.r.min.y && cache.r.max.x == p.r.max.x &&
                    cache.r.max.y == p.r.max.y && cache.ceiling == ceiling && cache.shape == shape;
  if (!same || cache.points.empty()) {
    cache = {p.r, ceiling, shape, std::vector<ImVec2>(161)};
    for (int j = 0; j <= 160; ++j) {
      // 161 points across 0..2 put one every 0.0125 of amplitude, both ends included.
      const double x = 2.0 * j / 160.0;
      cache.points[j] = {p.x(x), p.y(clipper_curve(x, ceiling, shape))};
    }
  }
  return cache.points;
}

void picture_card(PanelCtx& ctx, ImDrawList* dl, const Rect& card, Rgba accent, bool meters_on, float level) {
  dl->AddRectFilled(card.min, card.max, im(rgb(0x0D0E10)), 4.0f);
  const Plot p{card.shrink(8.0f, 24.0f, 8.0f, 8.0f)};
  for (double g : {0.5, 1.0, 1.5}) {
    const Rgba col = g == 1.0 ? rgb(0x25282D) : rgb(0x1A1C20);
    dl->AddLine({p.x(g), p.r.min.y}, {p.x(g), p.r.max.y}, im(col), 1.0f);
    dl->AddLine({p.r.min.x, p.y(g)}, {p.r.max.x, p.y(g)}, im(col), 1.0f);
  }
  dl->AddLine({p.x(0), p.y(0)}, {p.x(2), p.y(2)}, im(rgb(0x3A3E45)), 1.0f);
  const double ceiling_db = ctx.param_value("ceiling_db"), shape = ctx.param_value("shape");
  // 0 dB becomes amplitude 1.0, the middle of the plot, and -6 dB about 0.5.
  const double c = std::pow(10.0, ceiling_db / 20.0);
  const std::vector<ImVec2>& pts = curve_points(p, c, shape);
  fill_under_curve(dl, pts, p.r.max.y, with_alpha(accent, 40.0f / 255.0f), with_alpha(accent, 5.0f / 255.0f));
  dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(accent), 0, 2.0f);

  // The ceiling line drags on the plot's amplitude scale.
  const float yc = p.y(c);
  const Response r = interact({p.r.min.x, yc - 6.0f}, {p.r.max.x, yc + 6.0f}, widget_id("clip_ceil", "clipper", "ceiling_db"));
  const float height = p.r.height();
  param_drag(ctx, r, "ceiling_db", [height](double start, float, float dy, bool fine) {
    // The drag is linear in amplitude, so the line stays under the pointer: the full height is
    // worth 2.0, and dy is subtracted because down is positive. From 0 dB, 50 px down on a 200 px
    // plot gives 1.0 - 0.5 = 0.5, about -6 dB. Fine mode moves a quarter as far.
    const double amp = std::pow(10.0, start / 20.0) - 2.0 * dy / height * (fine ? 0.25 : 1.0);
    // The floor of 0.063, about -24 dB, keeps the logarithm away from zero and negative amplitudes
    // when the pointer goes below the plot.
    return 20.0 * std::log10(std::max(amp, 0.063));
  });
  if (r.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
  add_dashed_line(dl, {p.r.min.x, yc}, {p.r.max.x, yc}, r.hot() ? accent : with_alpha(accent, 191.0f / 255.0f),
                  r.hot() ? 1.5f : 1.0f, 4.0f, 3.0f);
  family_text(dl, FontFamily::monospace, {p.r.max.x - 4.0f, yc + 9.0f}, kRightCentre,
              "ceiling " + format_value(UnitKind::Db, ceiling_db), 9.0f, accent);

  // The present drive: how far the curve pulls it below the unity line.
  if (meters_on && level > 0.003f) {
    // Levels above 2.0 are held at the right edge so the marker stays inside the plot.
    const double x = std::min(static_cast<double>(level), 2.0);
    const ImVec2 on_curve{p.x(x), p.y(clipper_curve(x, c, shape))};
    dl->AddLine({p.x(x), p.y(x)}, on_curve, im(dynamics_colors::reduction), 2.0f);
    dl->AddCircleFilled(on_curve, 4.0f, im(rgb(0xFFFFFF)));
  }
  const Rect title = spaced_label(dl, {p.r.min.x, card.min.y + 10.0f}, kLeftCentre, "CURVE", kCaption);
  const std::string drive = "drive " + format_value(UnitKind::Db, ctx.param_value("input_db"));
  // The drive text is left out when it would come closer than 14 px to the title.
  if (p.r.max.x - text_width(FontFamily::monospace, 9.0f, drive) >= title.max.x + 14.0f)
    family_text(dl, FontFamily::monospace, {p.r.max.x, card.min.y + 10.0f}, kRightCentre, drive, 9.0f, kCaption);
  dl->AddRect(card.min, card.max, im(rgb(0x0A0B0C)), 4.0f, 0, 1.0f);
  dl->AddRect({card.min.x - 1.0f, card.min.y - 1.0f}, {card.max.x + 1.0f, card.max.y + 1.0f}, im(rgb(0x26292E)), 5.0f, 0,
              1.0f);
}

}  // namespace

void clipper_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const bool muted = muted_look(command);
  const bool meters_on = env.live && !muted;
  const Rgba accent = muted ? kCaption : rgb(0x9A7BD8);
  const std::shared_ptr<TapSet>& meters = env.meters;
  const float reduction = meters ? meters->value(0) : 0.0f;
  // With the meters off the level reads 0, so the marker sinks away through the smoothing below
  // instead of freezing.
  const float level = meters && meters_on ? meters->value(1) : 0.0f;
  float& shown = env.state<ClipperPanelState>().level;
  // Rises at once and falls by 12 % of the gap per frame: from 1.0 with silence it shows 0.88,
  // then about 0.77. The fall is counted in frames, not in seconds.
  shown = level > shown ? level : shown + (level - shown) * 0.12f;

  const KnobCardLayout lay = knob_card_layout(dl, rect, 1);
  const ColumnLayout cols = classic_meter_columns(dl, lay);
  const bool delta = ctx.param_value("delta") > 0.5;
  const Rect area = gr_meter_strip(dl, cols.centre, "CLIPPED OFF", reduction, 12.0f, meters_on,
                                   delta ? std::optional<StripBadge>({"LISTENING TO WHAT IS CLIPPED", accent})
                                         : std::nullopt);
  // The picture is never wider than it is high and takes at most 45 % of the width; the history
  // card gets the rest after an 8 px gap.
  const float side = std::min(0.45f * area.width(), area.height());
  picture_card(ctx, dl, {area.min, {area.min.x + side, area.max.y}}, accent, meters_on, shown);
  level_history_card(dl, {{area.min.x + side + 8.0f, area.min.y}, area.max}, meters, -36.0f, false);
  column_knob(ctx, dl, cols.left, cols.knob_size, "input_db", "INPUT", "DRIVE IN", accent);
  column_knob(ctx, dl, cols.right, cols.knob_size, "ceiling_db", "CEILING", "NEVER ABOVE", accent);

  const Rect& k = lay.card;
  const float w = k.width(), ky = k.min.y + 8.0f + lay.knob_size / 2.0f + 2.0f;
  param_knob(ctx, k.min.x + 0.155f * w, ky, lay.knob_size, "shape", "SHAPE", accent, clipper_shape_text);
  param_knob(ctx, k.min.x + 0.465f * w, ky, lay.knob_size, "output_db", "OUTPUT TRIM", accent);
  const float tx = k.min.x + 0.64f * w, ty = k.min.y + 8.0f + lay.knob_size / 2.0f - 9.0f;
  const Rect toggle{{tx, ty}, {tx + (lay.wide ? 120.0f : 86.0f), ty + 22.0f}};
  param_toggle(ctx, toggle, "delta", "Delta", accent);
  spaced_label(dl, {toggle.centre().x, toggle.max.y + 12.0f}, kCentre, "HEAR CLIPPING", dynamics_colors::light);
  if (k.max.x - toggle.max.x > 84.0f) {
    const float x = toggle.max.x + 14.0f, mid = k.centre().y;
    spaced_label(dl, {x, mid - 8.0f}, kLeftCentre, "4X OVERSAMPLED", kCaption);
    // Without a project the rate is taken as 48000. The text gives 48 samples as time: 1.0 ms at
    // 48000, 1.1 ms at 44100.
    const double rate = env.project ? env.project->sample_rate : 48000.0;
    family_text(dl, FontFamily::proportional, {x, mid + 8.0f}, kLeftCentre,
                format_fixed(48.0 / rate * 1000.0, 1) + " ms \xC2\xB7 48 smp", 10.0f, dynamics_colors::light);
  }
}

HM_EFFECT_PANEL(clipper_panel);

}  // namespace hm
