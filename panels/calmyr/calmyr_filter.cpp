/*
 * Draws the ladder filter section: a frequency graph that doubles as a drag surface, with a row of
 * knobs and switches under it. Each call eases the shown cutoff towards the live tap reading, or
 * towards the parameter when there is none, and updates an activity level that sets how bright the
 * curve is. It then refreshes the cached curve and paints grid, curve, marker and text. The
 * refresh has to come before the curve is drawn, and the knobs come last because their live mark
 * uses the cutoff eased earlier in the same call.
 */
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/dsp/tap/tap.h"
#include "engine/util/numerics.h"
#include "engine/util/number_text.h"
#include "panels/calmyr/calmyr_sections.h"
#include "panels/calmyr/calmyr_widgets.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {

namespace {

constexpr std::array<std::string_view, 4> kSlopeLabels = {"6", "12", "18", "24"};
constexpr std::array<std::string_view, 4> kKeytrackLabels = {"0", "\xE2\x85\x93", "\xE2\x85\x94", "1"};
constexpr std::array<float, 8> kFreqLines = {50, 100, 200, 500, 1000, 2000, 5000, 10000};
constexpr std::array<float, 5> kLevelLines = {12, 0, -12, -24, -36};
constexpr Rgba kHalo{0x3F, 0x17, 0x0D, 0x3F};
constexpr Rgba kGrid = rgb(0x1A1411);

// The graph's axes: 20 Hz to 20 kHz across, +24 dB to -48 dB down.
struct GraphAxes {
  // Pixel origin and size of the plot. Both mappings inset it, by 6 pixels at the sides and 8 at
  // top and bottom.
  float x0, y0, w, h;
  // Three decades span the width, so 200 Hz lands a third of the way across. The input is not
  // clamped here: callers keep f within 20 to 20000 to stay inside the plot.
  float x(double f) const { return x0 + 6.0f + (w - 12.0f) * static_cast<float>(std::log10(f / 20.0) / 3.0); }
  // Levels outside the range are pinned to the edge, which also holds a runaway resonance peak on
  // the graph. 0 dB sits at 24 / 72, a third of the way down.
  float y(double db) const {
    return y0 + 8.0f + (h - 16.0f) * static_cast<float>((24.0 - std::fmin(24.0, std::fmax(-48.0, db))) / 72.0);
  }
};

// The parameter holds an index, not decibels: 0 reads "6" and 3 reads "24". It is floored at 0
// before the conversion to an unsigned type and capped at the last label.
std::string_view slope_label(double slope) {
  return kSlopeLabels[std::min<std::size_t>(round_to<std::size_t>(nan_max(slope, 0.0)), 3)];
}

// The channels are narrowed without a clamp, so base plus span times t has to stay within 0 to
// 255. At full activity the curve line passes t = 0.65, which gives green 143 + 63 * 0.65 = 184.
Rgba ramp(float t, float base_g, float base_b, float g_span, float b_span) {
  return {static_cast<std::uint8_t>(std::lround(255.0f - 9.0f * t)),
          static_cast<std::uint8_t>(std::lround(base_g + g_span * t)),
          static_cast<std::uint8_t>(std::lround(base_b + b_span * t)), 255};
}

void draw_grid(ImDrawList* ui, const GraphAxes& ax, float x1, float b, bool large) {
  for (float f : kFreqLines) {
    const float x = ax.x(f);
    ui->AddLine({x, ax.y0 + 4.0f}, {x, b - 4.0f}, im(kGrid), 1.0f);
    // Frequency labels appear in the large layout; 500 reads "500" and 5000 reads "5k".
    if (large) {
      const std::string label = f < 1000.0f ? format_fixed(f, 0) : format_fixed(f / 1000.0f, 0) + "k";
      family_text(ui, FontFamily::monospace, {x + 3.0f, b - 9.0f}, kLeftCentre, label, 8.5f, calmyr_color::caption);
    }
  }
  for (float d : kLevelLines) {
    const float y = ax.y(d);
    ui->AddLine({ax.x0 + 4.0f, y}, {x1 - 4.0f, y}, im(d == 0.0f ? rgb(0x2A211C) : kGrid), 1.0f);
  }
}

// refresh_filter_curve must have filled the cache first. The cache stores hertz and decibels, so
// pixel positions are worked out on every draw and follow the current axes.
void draw_curve(ImDrawList* ui, const GraphAxes& ax, const FilterGraphCache& cache, float b, float activity) {
  const auto& cached = *cache.points;
  std::vector<ImVec2> pts(cached.size());
  for (std::size_t i = 0; i < cached.size(); ++i) pts[i] = {ax.x(cached[i].first), ax.y(cached[i].second)};
  // Activity above 1 adds no more brightness. The fill's opacity runs from 0.22 at rest to 0.72 at
  // full activity, and the wide glow's from 0.12 to 0.32.
  const float act = std::fmin(activity, 1.0f);
  const int fill_alpha = saturating_cast<int>(255.0f * clamp_to(0.5f * act + 0.22f, 0.0f, 1.0f));
  fill_to_base(
      ui, pts, b - 2.0f,
      [fill_alpha](std::size_t k) {
        return calmyr_alpha(ramp(0.6f * static_cast<float>(k) / 161.0f, 92, 53, 97, 37), fill_alpha);
      },
      Rgba{});
  const int glow = saturating_cast<int>(255.0f * clamp_to(0.2f * act + 0.12f, 0.0f, 1.0f));
  if (glow > 0) ui->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(calmyr_alpha(calmyr_color::orange, glow)), 0, 6.0f);
  ui->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(ramp(0.4f * act + 0.25f, 143, 63, 46, 27)), 0, 2.0f);
}

void slope_button(PanelCtx& ctx, ImDrawList* ui, const Rect& r, const CommandContext& cmd) {
  const Response resp = interact(r.min, r.max, widget_id("gd_slope", kCalmyrScope, cmd.track));
  ui->AddRectFilled(r.min, r.max, im(resp.hovered ? calmyr_color::hover : calmyr_color::well), 4.0f);
  ui->AddRect({r.min.x + 0.5f, r.min.y + 0.5f}, {r.max.x - 0.5f, r.max.y - 0.5f}, im(rgb(0xC14C2F)), 4.0f, 0, 1.0f);
  const float cy = r.centre().y;
  ui->AddCircleFilled({r.min.x + 9.0f, cy}, 5.0f, im(kHalo));
  ui->AddCircleFilled({r.min.x + 9.0f, cy}, 2.8f, im(calmyr_color::orange));
  const double slope = ctx.param_value("slope");
  family_text(ui, FontFamily::proportional, {r.min.x + 17.0f, cy}, kLeftCentre,
              std::string(slope_label(slope)) + " dB", 10.5f, calmyr_color::bright);
  hover_text(resp, "Filter slope: click for the next (6, 12, 18, 24 dB per octave)");
  // Steps through the four indices and wraps: 3 (24 dB) gives (3 + 1) % 4 = 0, which is 6 dB
  // again.
  if (resp.clicked) calmyr_send_param(ctx, "slope", (round_to<int>(nan_max(slope, 0.0)) + 1) % 4);
}

void knob_rows(PanelCtx& ctx, ImDrawList* ui, const Rect& in, float b, const CommandContext& cmd,
               const CalmyrPanelState& state, bool awake, bool large) {
  const float W = in.width();
  if (!large) {
    const std::array<std::pair<std::string_view, std::string_view>, 4> knobs = {
        {{"cutoff", "CUTOFF"}, {"resonance", "RES"}, {"env_amount", "ENV"}, {"drive", "DRIVE"}}};
    for (std::size_t i = 0; i < knobs.size(); ++i)
      calmyr_knob(ctx, ui, in.min.x + (static_cast<float>(i) + 0.5f) * W / 5.0f, b + 30.0f, 38.0f, cmd, knobs[i].first,
                  knobs[i].second, calmyr_color::orange);
    const Rect slot{{in.min.x + 4.0f * W / 5.0f + 4.0f, b + 19.0f}, {in.max.x, b + 41.0f}};
    // The slot is a fifth of the width less 4 pixels, so the four-way segments need an inner width
    // of at least 570. Below that a single button cycles the slope.
    if (slot.width() >= 110.0f)
      calmyr_param_segments(ctx, ui, slot, cmd, "slope", kSlopeLabels, calmyr_color::orange);
    else
      slope_button(ctx, ui, slot, cmd);
    return;
  }
  // dy is the drop from the graph's bottom edge to the knob's centre. The two sizes end at 40 + 27
  // = 67 and 46 + 20 = 66 pixels, which keeps their captions almost level.
  struct Knob {
    std::string_view name, caption;
    float size, dy;
    Rgba colour;
  };
  const std::array<Knob, 5> knobs = {{{"cutoff", "CUTOFF", 54, 40, calmyr_color::orange},
                                      {"resonance", "RESONANCE", 54, 40, calmyr_color::orange},
                                      {"env_amount", "ENV AMT", 40, 46, calmyr_color::osc[0]},
                                      {"drive", "DRIVE", 40, 46, calmyr_color::osc[0]},
                                      {"filter_velocity", "VEL", 40, 46, calmyr_color::osc[0]}}};
  float live = 0.0f;
  if (const ParamSpec* row = ctx.spec("cutoff")) live = static_cast<float>(to_norm_ms_curve(*row, state.display_cutoff));
  // The knobs share the left 68% of the width and the switches take the rest. With W = 400 a knob
  // column is 54.4 pixels wide and the switches start at 280. The first knob alone carries the
  // live mark.
  for (std::size_t i = 0; i < knobs.size(); ++i)
    calmyr_knob(ctx, ui, in.min.x + (static_cast<float>(i) + 0.5f) * 0.68f * W / 5.0f, b + knobs[i].dy, knobs[i].size,
                cmd, knobs[i].name, knobs[i].caption, knobs[i].colour, i == 0 && awake, live);
  const float X = in.min.x + 0.68f * W + 8.0f;
  spaced_label(ui, {X, b + 10.0f}, kLeftCentre, "SLOPE dB/OCT", calmyr_color::caption);
  calmyr_param_segments(ctx, ui, {{X, b + 18.0f}, {in.max.x, b + 38.0f}}, cmd, "slope", kSlopeLabels,
                        calmyr_color::orange);
  spaced_label(ui, {X, b + 48.0f}, kLeftCentre, "KEY TRACK", calmyr_color::caption);
  calmyr_param_segments(ctx, ui, {{X, b + 56.0f}, {in.max.x, b + 76.0f}}, cmd, "keytrack", kKeytrackLabels,
                        calmyr_color::orange);
  calmyr_param_lamp(ctx, ui, {{X, b + 82.0f}, {in.max.x, b + 102.0f}}, cmd, "bass_comp", "KEEP BASS",
                    calmyr_color::amber);
}

}  // namespace

void calmyr_filter_section(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext& cmd,
                           CalmyrPanelState& state, const TapSet* taps, bool awake, bool large) {
  const Rect in = calmyr_section_card(ui, rect, "LADDER FILTER", calmyr_color::orange);
  const float x0 = in.min.x, y0 = in.min.y, x1 = in.max.x, W = in.width();
  // Height kept free for knob_rows, which places its controls relative to b; the lowest one in the
  // large layout ends at b + 102.
  const float b = in.max.y - (large ? 112.0f : 70.0f);
  const GraphAxes ax{x0, y0, W, b - y0};
  ui->AddRectFilled({x0, y0}, {x1, b}, im(calmyr_color::well), 6.0f);
  draw_grid(ui, ax, x1, b, large);

  const double cutoff = ctx.param_value("cutoff"), resonance = ctx.param_value("resonance");
  const double slope = ctx.param_value("slope"), bass_comp = ctx.param_value("bass_comp");
  const float live_cutoff = awake && taps ? taps->value(kReadCutoffHz) : 0.0f;
  const float target = live_cutoff > 0.0f ? live_cutoff : static_cast<float>(cutoff);
  // Moves 45% of the remaining distance per call, measured in octaves rather than hertz, so a
  // sweep looks even on the logarithmic axis. From 100 towards 1000 it goes to 100 * 10^0.45 =
  // 282, then 498. A stored 0 means nothing has been shown yet: it jumps straight to the target,
  // which also avoids dividing by zero.
  state.display_cutoff =
      state.display_cutoff > 0.0f ? state.display_cutoff * std::pow(target / state.display_cutoff, 0.45f) : target;
  // Rises with the filter envelope at once and falls by at most a tenth per call; with no live
  // reading it fades by 15% per call.
  if (!awake || !taps)
    state.activity *= 0.85f;
  else
    state.activity = nan_max(taps->value(kReadFilterEnv), state.activity * 0.9f);
  const float curve_cutoff = clamp_to(nan_max(state.display_cutoff, 20.0f), 20.0f, 20000.0f);
  const float curve_res = awake && taps ? taps->value(kReadResonance) : static_cast<float>(resonance);
  const auto slope_index = round_to<std::uint32_t>(nan_max(slope, 0.0));
  refresh_filter_curve(state.filter_graph,
                       filter_curve_key(curve_cutoff, curve_res, slope_index, static_cast<float>(bass_comp), W, b - y0),
                       curve_cutoff, curve_res, slope_index, static_cast<float>(bass_comp));

  // Keeps the fill and the wide glow inside the well. The pop comes before the marker, so its halo
  // is not cut off by this rectangle near the edges.
  ui->PushClipRect({x0 + 1.0f, y0 + 1.0f}, {x1 - 1.0f, b - 1.0f}, true);
  draw_curve(ui, ax, state.filter_graph, b, state.activity);
  // Marks the live position once it is more than 2% from the set cutoff: for 1000 Hz, below 980 or
  // above 1020.
  if (awake && std::fabs(state.display_cutoff / cutoff - 1.0) > 0.02) {
    const float x = ax.x(curve_cutoff);
    ui->AddLine({x, y0 + 6.0f}, {x, b - 6.0f}, im(calmyr_alpha(calmyr_color::amber, 153)), 1.0f);
  }
  ui->PopClipRect();

  const Response graph = interact({x0, y0}, {x1, b}, widget_id("gd_graph", kCalmyrScope, cmd.track));
  // One response drives two parameters: cutoff uses dx and resonance uses dy, so a diagonal drag
  // changes both. On a 400 pixel wide graph, 40 pixels pass 0.1 to the cutoff law, or 0.025 in
  // fine mode.
  if (const ParamSpec* row = ctx.spec("cutoff"))
    calmyr_knob_drag(ctx, graph, "cutoff", [row, W](double v, float dx, float, bool fine) {
      return calmyr_law::curve(*row, v, dx / (fine ? 4.0 * W : W));
    });
  if (const ParamSpec* row = ctx.spec("resonance"))
    calmyr_knob_drag(ctx, graph, "resonance", [row, h = ax.h](double v, float, float dy, bool fine) {
      return calmyr_law::range_y(*row, v, dy, fine, h);
    });
  const bool hot = graph.hot();
  const double marker_f = clamp_to(cutoff, 20.0, 20000.0);
  // The marker sits on the response for the set values, while the curve follows the live ones. At
  // the cutoff each stage is 3 dB down, so four stages without resonance put it at -12 dB, halfway
  // down the plot.
  const ImVec2 marker{ax.x(marker_f),
                      ax.y(ladder_response_db(cutoff, cutoff, 4.5 * clamp_to(resonance, 0.0, 1.0), bass_comp > 0.5,
                                              slope_index))};
  ui->AddCircleFilled(marker, hot ? 11.0f : 9.0f, im(kHalo));
  ui->AddCircleFilled(marker, 5.5f, im(hot ? calmyr_color::white : calmyr_color::amber));
  ui->AddCircle(marker, 5.5f, im(calmyr_color::edge), 0, 1.2f);

  if (const ParamSpec* row = ctx.spec("cutoff"))
    family_text(ui, FontFamily::monospace, {x0 + 10.0f, y0 + 14.0f}, kLeftCentre, calmyr_value_text(*row, cutoff),
                large ? 16.0f : 13.0f, calmyr_color::bright);
  // At the cutoff four stages multiply to -0.25, so the loop term 1 + k * h1^4 in
  // ladder_response_db reaches zero at k = 4. Resonance 0.89 gives k = 4.5 * 0.89 = 4.005, just
  // past that point.
  const bool screaming = resonance >= 0.89;
  std::string second = "res " + format_fixed(100.0 * resonance, 0) + "%  \xC2\xB7  " + std::string(slope_label(slope)) + " dB";
  if (screaming) second += "  \xC2\xB7  self-oscillating";
  family_text(ui, FontFamily::monospace, {x0 + 10.0f, y0 + 14.0f + (large ? 18.0f : 15.0f)}, kLeftCentre, second,
              10.0f, screaming ? calmyr_color::amber : calmyr_color::dim);
  const double drive = ctx.param_value("drive");
  if (drive > 0.02) {
    const auto d = static_cast<float>(drive);
    // Goes from grey-brown to hot orange as drive rises: 1.0 gives 255, 92, 53. The clamp stops
    // larger values from wrapping in the 8-bit channels.
    const Rgba colour{static_cast<std::uint8_t>(clamp_to(std::lround(168.0f + 87.0f * d), 0L, 255L)),
                      static_cast<std::uint8_t>(clamp_to(std::lround(152.0f - 60.0f * d), 0L, 255L)),
                      static_cast<std::uint8_t>(clamp_to(std::lround(138.0f - 85.0f * d), 0L, 255L)), 255};
    spaced_label(ui, {x1 - 10.0f, y0 + 14.0f}, kRightCentre, "DRIVE " + format_fixed(100.0 * drive, 0), colour);
  }
  ui->AddRect({x0 + 0.5f, y0 + 0.5f}, {x1 - 0.5f, b - 0.5f}, im(calmyr_color::outline), 6.0f, 0, 1.0f);
  hover_text(graph, "Drag across for cutoff, up and down for resonance \xC2\xB7 Shift for fine");
  knob_rows(ctx, ui, in, b, cmd, state, awake, large);
}

}  // namespace hm
