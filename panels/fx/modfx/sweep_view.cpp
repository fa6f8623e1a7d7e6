/*
 * Draws a two-cycle sweep view and lays out the rate row and second knob row under it. sweep_view
 * paints the grid and both curves through a picture cache, then adds labels and the live
 * oscillator markers afresh on each call. Curves, grid lines, labels and markers all go through
 * sweep_y, which is what keeps the markers on the curves. mod_rate_row gets its positions from
 * rate_row_geometry, draws the sync picker and knobs there, and returns the space left for the
 * caller's controls.
 */
#include "panels/fx/modfx/sweep_view.h"

#include <algorithm>
#include <cmath>

#include "engine/tempo/tempo_map.h"
#include "engine/util/numerics.h"
#include "panels/fx/space/space_cache.h"
#include "panels/kit/knob_texts.h"
#include "panels/kit/sync_picker.h"
#include "panels/widgets/cache_key.h"
#include "panels/widgets/knob_widgets.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kRight = palette::teal;
constexpr float kMarkerRadius = 5.0f;

// Flags 0 leave the line open, so its end is not joined to its start.
void polyline(ImDrawList* dl, const std::vector<ImVec2>& pts, Rgba c, float thickness) {
  dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(c), 0, thickness);
}

// The disc in the background colour hides the curve inside the ring.
void marker(ImDrawList* dl, ImVec2 at, Rgba color) {
  dl->AddCircleFilled(at, kMarkerRadius, im(palette::bg));
  dl->AddCircle(at, kMarkerRadius, im(color), 0, 2.0f);
}

KnobCurve curve_of(const ModKnob& k) { return k.log ? KnobCurve::Log : KnobCurve::Linear; }

}  // namespace

Rect sweep_plot_rect(const Rect& display) { return display.shrink(48.0f, 32.0f, 12.0f, 12.0f); }

// Maps the value to 0..1 along the axis and clamps it, so curves never leave the plot; y grows
// downwards, hence the subtraction. The 1e-6 floor keeps the logarithm defined for zero or
// negative values. A log axis needs a positive min, and both kinds need max to differ from min.
float sweep_y(const SweepAxis& axis, const Rect& plot, double value) {
  const double t = axis.log ? std::log(std::max(value, 1e-6) / axis.min) / std::log(axis.max / axis.min)
                            : (value - axis.min) / (axis.max - axis.min);
  return plot.max.y - static_cast<float>(std::clamp(t, 0.0, 1.0)) * plot.height();
}

std::vector<ImVec2> sweep_curve_points(const Rect& plot, const SweepAxis& axis, const SweepCurve& curve,
                                       int channel) {
  // One segment per 2 px but at least 8: a 300 px plot gets 150 segments and 151 points, both
  // edges included.
  const int n = std::max(static_cast<int>(std::trunc(plot.width() * 0.5f)), 8);
  std::vector<ImVec2> out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double e = static_cast<double>(i) / n;
    out.push_back({plot.min.x + static_cast<float>(e) * plot.width(), sweep_y(axis, plot, curve(2.0 * e, channel))});
  }
  return out;
}

// Distance is measured to the last label shown, not to the previous mark: of 100, 92 and 85 the
// second is dropped (8 px) and the third kept (15 px from 100).
std::vector<bool> sweep_labels_shown(std::span<const float> ys) {
  std::vector<bool> out;
  out.reserve(ys.size());
  bool any = false;
  float last = 0.0f;
  for (float y : ys) {
    const bool shown = !any || std::fabs(y - last) >= 13.0f;
    out.push_back(shown);
    if (shown) {
      any = true;
      last = y;
    }
  }
  return out;
}

std::uint64_t sweep_picture_id(std::string_view track, std::uint8_t kind) { return cache_key_id(track, kind); }

// Whatever changes the static picture has to show up in this key, or a stale picture stays on
// screen. Dimming counts because it changes the accent.
std::uint64_t sweep_picture_key(std::span<const double> values, const Rect& display, bool dim) {
  return cache_key_params(values, display, dim ? 1 : 0);
}

// Subtracting the floor also wraps negatives: 3.25 gives 0.25 and -0.25 gives 0.75. A value that
// is not finite gives 0 and so never reaches the drawing coordinates.
double live_lfo_phase(const TapSet* taps, bool live) {
  if (!taps || !live) return 0.0;
  const double p = taps->value(0);
  if (!std::isfinite(p)) return 0.0;
  return p - std::floor(p);
}

void draw_sweep_picture(ImDrawList* dl, const Rect& plot, const SweepView& view) {
  for (double mark : view.marks) {
    // Rounding and adding half a pixel centres the 1 px line on a pixel row, so it stays crisp.
    const float y = std::round(sweep_y(view.axis, plot, mark)) + 0.5f;
    dl->AddLine({plot.min.x + 1.0f, y}, {plot.max.x - 1.0f, y}, im(palette::grid), 1.0f);
  }
  // The lines mark the start, the end of the first cycle and the end of the second; the middle one
  // is stronger.
  for (int k = 0; k < 3; ++k) {
    const float x = std::round(plot.min.x + static_cast<float>(k) * plot.width() / 2.0f) + 0.5f;
    dl->AddLine({x, plot.min.y - 6.0f}, {x, plot.max.y}, im(k == 1 ? palette::grid_strong : palette::grid), 1.0f);
  }
  // The right channel goes first, so the left one's fill and thicker line lie on top where they
  // meet.
  const auto right = sweep_curve_points(plot, view.axis, view.curve, 1);
  polyline(dl, right, with_alpha(kRight, 0.9f), 1.5f);
  const auto left = sweep_curve_points(plot, view.axis, view.curve, 0);
  fill_under_curve(dl, left, plot.max.y, with_alpha(view.accent, 40.0f / 255.0f),
                   with_alpha(view.accent, 5.0f / 255.0f));
  polyline(dl, left, view.accent, 2.0f);
}

Rect sweep_view(ImDrawList* dl, const SweepView& view) {
  const Rect& d = view.display;
  const Rect plot = sweep_plot_rect(d);
  display_well_fill(dl, d);
  const Rect clip = d.shrink(1, 1, 1, 1);
  dl->PushClipRect(clip.min, clip.max, true);
  // The static part follows the settings, the size and dimming only: drawn once per change.
  const std::string_view track =
      view.command && !view.command->track.empty() ? std::string_view(view.command->track) : std::string_view("plugin");
  const bool dim = view.command && muted_look(*view.command);
  cached_space_picture(dl, sweep_picture_id(track, view.picture_kind), sweep_picture_key(view.values, d, dim),
                       [&](PictureBuild& b) { draw_sweep_picture(b.shapes, plot, view); });

  std::vector<float> ys;
  for (double mark : view.marks) ys.push_back(sweep_y(view.axis, plot, mark));
  const auto shown = sweep_labels_shown(ys);
  for (std::size_t i = 0; i < ys.size(); ++i) {
    if (!shown[i] || !view.mark_text) continue;
    family_text(dl, FontFamily::monospace, {d.min.x + 6.0f, ys[i] - 6.5f}, kLeftCentre, view.mark_text(view.marks[i]),
                8.5f, palette::label);
  }

  if (view.live && view.taps) {
    const double p = live_lfo_phase(view.taps, true);
    // The plot spans two cycles but p covers one, so the markers move in the left half only: p =
    // 0.5 sits at a quarter of the width.
    const float x = plot.min.x + plot.width() * static_cast<float>(p) / 2.0f;
    dl->AddLine({x, plot.min.y - 6.0f}, {x, plot.max.y}, im(with_alpha(palette::white, 30.0f / 255.0f)), 1.0f);
    marker(dl, {x, sweep_y(view.axis, plot, view.curve(p, 1))}, kRight);
    marker(dl, {x, sweep_y(view.axis, plot, view.curve(p, 0))}, view.accent);
  }
  dl->PopClipRect();
  return plot;
}

RateRowGeometry rate_row_geometry(const ModFxLayout& layout, std::size_t n, std::size_t m, float d) {
  RateRowGeometry g;
  const Rect& row = layout.rate_row;
  const float k1 = layout.rate_extra, k2 = layout.knob_size;
  const float right = row.min.x + 10.0f + std::min(row.width() * (layout.wide ? 0.36f : 0.44f), 330.0f);
  g.picker = {{row.min.x + 10.0f, row.min.y + 16.0f}, {right, row.max.y - 8.0f}};

  float u = right + 10.0f;
  const float free_width = row.max.x - u;
  // RATE takes a slot as well. With n = 2, k1 = 40 and 400 px free, the slot is min(133, 130) =
  // 130, and the 10 px left over are split to centre the group.
  const float count = static_cast<float>(n + 1);
  const float slot = std::min(free_width / count, 90.0f + k1);
  u += (free_width - slot * count) / 2.0f;
  const float y = row.min.y + 6.0f + k1 / 2.0f;
  g.rate = {u + slot / 2.0f, y};
  // RATE is centred at half a slot, so the first neighbour is at one and a half.
  for (std::size_t k = 0; k < n; ++k) g.beside.push_back({u + (static_cast<float>(k) + 1.5f) * slot, y});

  const Rect& kr = layout.knob_row;
  const float s = kr.min.x + d * kr.width();
  // Counting at least one knob avoids a division by zero when the second row is empty.
  const float mf = static_cast<float>(std::max<std::size_t>(m, 1));
  const float slot2 = std::min((kr.max.x - s) / mf, 70.0f + k2);
  // Centres the group between s and the row's end: for 200..500, two knobs and slots of 110, the
  // centres are 295 and 405.
  const float first = (kr.max.x + s) / 2.0f - slot2 * mf / 2.0f + slot2 / 2.0f;
  for (std::size_t k = 0; k < m; ++k)
    g.second.push_back({first + static_cast<float>(k) * slot2, kr.min.y + 6.0f + k2 / 2.0f});
  g.free = {{kr.min.x + 10.0f, kr.min.y + 6.0f}, {s - 6.0f, kr.max.y - 6.0f}};
  return g;
}

// bpm / 60 is beats per second and sync the beats per cycle: 120 BPM at 4 beats gives 0.5 Hz,
// while 0.125 beats gives 16 Hz and is cut to max_hz if that is lower.
double synced_rate_hz(double sync, double rate_hz, double bpm, double max_hz) {
  const double r = sync > 0.0 ? bpm / 60.0 / sync : rate_hz;
  return clamp_to(r, 0.02, max_hz);
}

Rect mod_rate_row(FxPanelEnv& env, const ModFxLayout& layout, ImDrawList* dl, const CommandContext& command,
                  Rgba accent, std::span<const NoteRow> options, std::span<const ModKnob> beside,
                  std::span<const ModKnob> second, float d) {
  PanelCtx& ctx = env.ctx;
  const RateRowGeometry g = rate_row_geometry(layout, beside.size(), second.size(), d);
  spaced_label(dl, {layout.rate_row.min.x + 11.0f, layout.rate_row.min.y + 7.0f}, kLeftCentre, "TEMPO SYNC",
               palette::label);

  const double sync = ctx.param_value("sync");
  const ParamSpec* rate_row = ctx.spec("rate_hz");
  const double max_hz = rate_row ? rate_row->max : 10.0;
  // Stands in when there is no project; otherwise the tempo is taken at the current song position.
  double bpm = 120.0;
  if (env.project) bpm = project_tempo_map(*env.project).bpm_at_seconds(env.song_seconds);
  const double keep = synced_rate_hz(sync, ctx.param_value("rate_hz"), bpm, max_hz);
  sync_picker(ctx, g.picker, command.track, "sync", options, 16.0, accent, SyncCompanion{"rate_hz", keep});

  const float k1 = layout.rate_extra, k2 = layout.knob_size;
  // The RATE knob edits a different parameter in each mode: the note value in `sync`, or `rate_hz`
  // on a log scale.
  if (sync > 0.0) {
    const auto marks = unique_sorted_marks(options, 16.0);
    note_value_knob(ctx, g.rate.x, g.rate.y, k1, command, "sync", "RATE", accent, marks);
  } else {
    fx_knob(ctx, g.rate.x, g.rate.y, k1, command, "rate_hz", "RATE", accent, KnobCurve::Log, fmt_rate_hz, true);
  }
  for (std::size_t k = 0; k < beside.size(); ++k)
    fx_knob(ctx, g.beside[k].x, g.beside[k].y, k1, command, beside[k].name, beside[k].caption, accent,
            curve_of(beside[k]), beside[k].text, true);
  for (std::size_t k = 0; k < second.size(); ++k)
    fx_knob(ctx, g.second[k].x, g.second[k].y, k2, command, second[k].name, second[k].caption, accent,
            curve_of(second[k]), second[k].text, false);
  return g.free;
}

}  // namespace hm
