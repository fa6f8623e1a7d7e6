/*
 * Builds the plot in layers, back to front. The grid, the zero line and both set curves go through
 * the picture cache, and the hertz labels, the live curves and the border are drawn over them on
 * each call. Set values are read once per call by orvo_filter_inputs; the cache key and the curves
 * both use that reading, so a changed switch or setting changes the key. Live values come from the
 * modulation snapshot and stay out of the key, so modulation alone does not call for a new cached
 * picture.
 */
#include "panels/orvo/synth/filter_curve.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/util/numerics.h"
#include "panels/kit/filter_curve.h"
#include "panels/kit/spectrum_display.h"
#include "panels/orvo/knob.h"
#include "panels/orvo/orvo_palette.h"
#include "panels/orvo/synth/synth_common.h"
#include "panels/orvo/table_picture.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr float kLowDb = -42.0f, kHighDb = 24.0f;
constexpr double kGridHz[3] = {100.0, 1000.0, 10000.0};

// Row suffixes a filter's picture reads, in the order of its setting's fields.
constexpr std::array<std::string_view, 4> kMoving = {"cutoff", "res", "morph", "mix"};

std::string filter_row(std::size_t k, std::string_view suffix) { return orvo_numbered("filter", k, suffix); }

FreqAxis plot_axis(const Rect& r) { return FreqAxis{r, 16.0, 24000.0}; }

// Clamps the level, then keeps 4 points free above and below. In a rectangle from y 0 to 74 the 66
// dB span fills 66 points, so 0 dB lands at 70 - 42 = 28.
float level_y(const Rect& r, float db) {
  return (r.max.y - 4.0f) - (r.max.y - r.min.y - 8.0f) * (std::clamp(db, kLowDb, kHighDb) - kLowDb) / (kHighDb - kLowDb);
}

}  // namespace

OrvoFilterPictureInputs orvo_filter_inputs(PanelCtx& ctx, std::size_t k) {
  OrvoFilterPictureInputs in;
  in.on = ctx.param_value(filter_row(k, "on")) > 0.5;
  in.setting.kind = saturating_cast<std::uint64_t>(ctx.param_value(filter_row(k, "type")));
  in.setting.cutoff = static_cast<float>(ctx.param_value(filter_row(k, "cutoff")));
  in.setting.resonance = static_cast<float>(ctx.param_value(filter_row(k, "res")));
  in.setting.morph = static_cast<float>(ctx.param_value(filter_row(k, "morph")));
  in.setting.mix = static_cast<float>(ctx.param_value(filter_row(k, "mix")));
  in.setting.drive = 0.0f;
  return in;
}

// A value that the cached drawing starts to read must be added here too, or the old picture stays
// up when it changes. Drive can be left out because orvo_filter_inputs fixes it at 0.
std::uint64_t orvo_filter_curve_key(const Rect& r, std::size_t shown, const OrvoFilterPictureInputs (&f)[2]) {
  PictureKey key("fcurve");
  key.add(std::round(r.min.x)).add(std::round(r.min.y)).add(std::round(r.max.x)).add(std::round(r.max.y));
  key.add(static_cast<std::uint64_t>(shown)).add(static_cast<std::uint64_t>(f[0].on)).add(static_cast<std::uint64_t>(f[1].on));
  for (const auto& in : f) {
    key.add(in.setting.kind).add(in.setting.cutoff).add(in.setting.resonance).add(in.setting.morph).add(in.setting.mix);
  }
  return key.value();
}

void orvo_filter_curve(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const ModSnapshot& snapshot,
                       const Rect& r, std::size_t shown, std::size_t caller) {
  ui->AddRectFilled(r.min, r.max, im(orvo_colour::track), 4.0f);
  const OrvoFilterPictureInputs f[2] = {orvo_filter_inputs(ctx, 0), orvo_filter_inputs(ctx, 1)};
  const std::size_t front = shown != 0 ? 1 : 0;
  const FreqAxis axis = plot_axis(r);
  const std::uint64_t id = PictureKey("fcurve").add(static_cast<std::uint64_t>(caller)).value();
  state.picture_cache.paint(*ui, id, orvo_filter_curve_key(r, shown, f), [&](ImDrawList& shapes) {
    for (double hz : kGridHz) {
      // The half point centres the one-point line on a pixel column instead of spreading it over
      // two.
      const float x = std::round(axis.x_of(hz)) + 0.5f;
      shapes.AddLine({x, r.min.y}, {x, r.max.y}, im(orvo_colour::outline), 1.0f);
    }
    const float zero = level_y(r, 0.0f);
    shapes.AddLine({r.min.x, zero}, {r.max.x, zero}, im(at_alpha(orvo_colour::dim, 89)), 1.0f);
    // The other filter goes first so that the shown one's fill and glow lie over it.
    const std::size_t back = 1 - front;
    if (f[back].on) {
      const auto pts = filter_curve_points(axis, f[back].setting, kLowDb, kHighDb, r);
      shapes.AddPolyline(pts.data(), static_cast<int>(pts.size()), im(at_alpha(orvo_colour::lfo, 127)), 0, 1.2f);
    }
    if (f[front].on) {
      const auto pts = filter_curve_points(axis, f[front].setting, kLowDb, kHighDb, r);
      push_fill_under_curve(shapes, pts, r.max.y, at_alpha(orvo_colour::accent, 56), Rgba{});
      push_glow_line(shapes, pts, orvo_colour::accent, 1.8f);
    }
  });
  for (double hz : kGridHz) {
    family_text(ui, FontFamily::proportional, {axis.x_of(hz) + 3.0f, r.max.y - 7.0f}, kLeftCentre,
                freq_label(hz), 8.5f, orvo_colour::dim);
  }
  if (snapshot.valid) {
    for (std::size_t k = 0; k < 2; ++k) {
      if (!f[k].on) continue;
      OrvoFilterSettings live = f[k].setting;
      // The pointers follow the order of kMoving; reordering one without the other would write a
      // live value into the wrong field.
      float* fields[4] = {&live.cutoff, &live.resonance, &live.morph, &live.mix};
      bool moved = false;
      for (std::size_t i = 0; i < kMoving.size(); ++i) {
        const auto row = orvo_param_index(filter_row(k, kMoving[i]));
        if (!row) continue;
        // Taken before the field is overwritten. It is a float widened to double, so if it comes
        // back unchanged it narrows to the same float and the exact comparison sees no movement.
        const double set = *fields[i];
        const auto now = static_cast<float>(orvo_live_value(snapshot, *row, set));
        moved = moved || now != *fields[i];
        *fields[i] = now;
      }
      // A filter whose live values all equal its set ones gets no second line over its curve.
      if (!moved) continue;
      const auto pts = filter_curve_points(axis, live, kLowDb, kHighDb, r);
      ui->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(at_alpha(orvo_colour::highlight, 229)), 0, 1.2f);
    }
  }
  if (!f[0].on && !f[1].on) {
    family_text(ui, FontFamily::proportional, r.centre(), kCentre, "Both filters off: straight to the amp", 10.5f,
                orvo_colour::dim);
  }
  ui->AddRect(r.min, r.max, im(orvo_colour::outline), 4.0f, 0, 1.0f);
}

}  // namespace hm
