// What the EQ graph draws: grids, the spectra going in and out, each band's curve with its
// dynamic range, the summed curve (split when bands sit on one side), the handles, the
// readout bubble and the hint of an empty graph. Curves use the device's own band design.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/dsp/eq/eq_design.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/fx/eq/eq_frame.h"
#include "panels/theme/fonts.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

constexpr Rgba kGraphBg = rgb(0x0D0E10);
constexpr Rgba kInput = rgb(0x6F7886);
constexpr Rgba kOutput = rgb(0x4FB3C8);
constexpr Rgba kSum = rgb(0xF4F1EA);

bool shows_dynamics(const EqBandParams& b) { return eq_band_is_dynamic(b); }

// The sample points of the curves, worked out once per frame.
struct Sampling {
  // The three vectors run in parallel: entry i of each belongs to the same point.
  std::vector<float> xs;
  std::vector<double> args;  // tan(pi f / fs) per point
  // The same x positions on the 0 dB line, the base of the band fills.
  std::vector<ImVec2> zero;
};

Sampling sample_points(const EqFrame& f) {
  const EqLayout& l = f.layout;
  const float w = l.graph.width();
  // One step per 2 of width and at least 32; n steps need n + 1 points so that both edges get one.
  // A width of 801 gives 400 steps and 401 points.
  const auto n = static_cast<std::size_t>(std::max(std::floor(w / 2.0f), 32.0f));
  Sampling s;
  s.xs.resize(n + 1);
  s.args.resize(n + 1);
  s.zero.resize(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    const float x = l.graph.min.x + static_cast<float>(i) / static_cast<float>(n) * w;
    // Equal steps in x multiply the frequency by an equal factor, so the middle of the graph is
    // the geometric mean of the two axis ends.
    const double hz = kEqAxisLowHz * std::pow(kEqAxisHighHz / kEqAxisLowHz, static_cast<double>(i) / n);
    s.xs[i] = x;
    // The tangent runs off to infinity at half the sample rate, so the frequency stops just short
    // of it, at 23995.2 Hz for 48 kHz. Points further right repeat that last value and the curve
    // runs on flat.
    s.args[i] = std::tan(std::numbers::pi * clamp_to(hz, 0.0, 0.4999 * f.sample_rate) / f.sample_rate);
    s.zero[i] = {x, l.centre};
  }
  return s;
}

// Designs the band for the given gain in place of its stored one, then evaluates it at the
// prepared points. draw_band_curves calls it for up to three gains of one band: live, at rest and
// at the end of its range.
void response(const EqFrame& f, const Sampling& s, const EqBandParams& b, double gain, std::vector<double>& out) {
  EqBandDesign d;
  d.count = design_eq_band(b, f.sample_rate, gain, d.sections);
  out.resize(s.args.size());
  for (std::size_t i = 0; i < s.args.size(); ++i) out[i] = eq_band_response_db(d, s.args[i]);
}

std::vector<ImVec2> points(const EqFrame& f, const Sampling& s, const std::vector<double>& db) {
  std::vector<EqPoint> pts;
  pts.reserve(db.size());
  eq_curve_points(s.xs, db, f.layout.vertical(), f.layout.bounds(), pts);
  std::vector<ImVec2> out(pts.size());
  std::transform(pts.begin(), pts.end(), out.begin(), [](EqPoint p) { return ImVec2{p.x, p.y}; });
  return out;
}

void polyline(ImDrawList* dl, const std::vector<ImVec2>& pts, Rgba c, float width) {
  dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(c), 0, width);
}

// Dashes of 3 points with gaps of 3, measured along the curve so that they keep their size on
// steep parts; each dash is stroked as one path.
void dashed_polyline(ImDrawList* dl, const std::vector<ImVec2>& pts, Rgba c, float width) {
  if (pts.size() < 2) return;
  const ImU32 col = im(c);
  std::vector<ImVec2> dash{pts[0]};
  bool on = true;
  float left = 3.0f;  // of the present dash or gap
  // A path of fewer than two points draws nothing, but it is cleared all the same so that the next
  // dash starts empty.
  const auto stroke = [&] {
    if (dash.size() >= 2) dl->AddPolyline(dash.data(), static_cast<int>(dash.size()), col, 0, width);
    dash.clear();
  };
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const ImVec2 a = pts[i - 1], b = pts[i];
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    float t = 0.0f;
    // Cuts the segment at each change between dash and gap. With a length of 10 and 3 left, the
    // cuts fall at 3, 6 and 9. A segment of length zero does not enter the loop, so the divisions
    // by len are safe from zero.
    while (len - t > left) {
      t += left;
      const ImVec2 p{a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len};
      dash.push_back(p);  // a dash ends or starts here
      if (on) stroke();
      on = !on;
      left = 3.0f;
    }
    // The rest of the segment counts towards the present dash or gap: in the example above 1 is
    // used up and 2 carry over to the next segment.
    left -= len - t;
    // Keeps the corner when a dash runs across a curve point; without it the dash would cut
    // straight through the bend.
    if (on) dash.push_back(b);
  }
  // The curve may end in the middle of a dash, which has not been stroked yet.
  if (on) stroke();
}

void draw_gain_grid(const EqFrame& f) {
  const EqLayout& l = f.layout;
  const double range = l.range;
  const double step = eq_gain_grid_step(range);
  // The 0.01 of slack keeps the top line when the added steps overshoot the range by a rounding
  // error.
  for (double g = -range; g <= range + 0.01; g += step) {
    const float y = std::round(l.y_of(g)) + 0.5f;
    // The zero line is left out here and drawn last in a brighter colour, over the grid.
    if (std::fabs(g) > 0.01) f.dl->AddLine({l.graph.min.x, y}, {l.graph.max.x, y}, im(palette::grid), 1.0f);
    // At a range of 12 the labels appear at multiples of 6 alone; lines in between stay bare.
    if (range == 12 && std::fmod(std::fabs(g), 6.0) > 1e-9) continue;
    std::string text = "0";
    if (std::fabs(g) >= 0.01) {
      text = format_fixed(std::fabs(g), 0);
      text.insert(text.begin(), g > 0 ? '+' : '-');
    }
    // Labels sit above their line, except where that would reach past the top edge; there they go
    // below.
    const float ly = y - 13.0f < l.graph.min.y ? y + 7.5f : y - 6.5f;
    family_text(f.dl, FontFamily::monospace, {l.graph.max.x - 5.0f, ly}, kRightCentre, text, 8.5f, palette::text_dim);
  }
  const float y0 = std::round(l.y_of(0.0)) + 0.5f;
  f.dl->AddLine({l.graph.min.x, y0}, {l.graph.max.x, y0}, im(rgb(0x3A3E45)), 1.0f);
}

void draw_spectra(EqFrame& f) {
  if (!f.env.meters || f.env.meters->taps.size() < 2) return;
  const EqLayout& l = f.layout;
  const FreqAxis axis{l.graph, kEqAxisLowHz, kEqAxisHighHz};
  // About one column per 2 of width, within 64 to 640: a width of 801 gives 400.
  const auto columns = static_cast<std::size_t>(clamp_to(std::floor(l.graph.width() / 2.0f), 64.0f, 640.0f));
  // After a stalled frame the analyzers advance by at most 0.1 s, so their smoothing does not
  // jump.
  const float dt = std::min(ImGui::GetIO().DeltaTime, 0.1f);
  // Relaxed order is enough to read this one number; nothing else here is ordered by it.
  const float rate = f.env.meters->sample_rate.load(std::memory_order_relaxed);
  const bool shown[2] = {f.view.show_input, f.view.show_output};
  for (std::size_t i = 0; i < 2; ++i) {
    // A hidden spectrum is skipped before its analyzer is called, so it does not advance while
    // hidden.
    if (!shown[i]) continue;
    SpectrumAnalyzer& a = f.env.analyzers[i];
    const auto& cols = a.spectrum_columns(f.env.meters->taps[i], rate, axis, columns, dt, 4.5f);
    // Silence draws nothing, instead of a line along the bottom edge; an empty result is skipped
    // here too.
    if (std::all_of(cols.begin(), cols.end(), [](float c) { return c < -120.0f; })) continue;
    const auto pts = a.points(l.graph, -84.0f, -6.0f);
    const Rgba c = i == 0 ? kInput : kOutput;
    fill_under_curve(f.dl, pts, l.graph.max.y, eq_alpha(c, i == 0 ? 40 : 51), eq_alpha(c, i == 0 ? 7 : 5));
    polyline(f.dl, pts, eq_alpha(c, i == 0 ? 114 : 216), i == 0 ? 1.0f : 1.2f);
  }
}

void draw_band_curves(EqFrame& f, const Sampling& s) {
  // Two sums in dB: the first takes stereo, left and mid bands, the second stereo, right and side
  // bands. Adding dB equals multiplying the gains of filters in series.
  std::vector<double> sum_a(s.xs.size(), 0.0), sum_b(s.xs.size(), 0.0);
  bool split = false;
  std::vector<double> dyn, stat, target;
  for (std::size_t k = 0; k < kEqBands; ++k) {
    const EqBandParams& b = f.bands[k];
    if (!b.on) continue;
    const Rgba col = b.bypass ? kEqDimmed : f.colour(k);
    const bool moving = shows_dynamics(b) && !b.bypass;
    // The present dynamic gain change in dB; static and bypassed bands get 0, which also keeps
    // them from drawing a live curve below.
    const double readout = moving ? f.readouts[k] : 0.0;
    const double display = eq_display_gain(b, f.scale);
    // `dyn` is the curve as it acts now: a display gain of 6 dB with a readout of -2 is designed
    // at 4 dB. The sums use this curve, so the total moves with the dynamics.
    response(f, s, b, display + readout, dyn);
    if (!b.bypass) {
      for (std::size_t i = 0; i < dyn.size(); ++i) {
        if (b.place == 0 || b.place == 1 || b.place == 3) sum_a[i] += dyn[i];
        if (b.place == 0 || b.place == 2 || b.place == 4) sum_b[i] += dyn[i];
      }
      split = split || b.place != 0;
    }
    // Below 0.01 dB the live and resting curves are taken as the same, which saves a second
    // design.
    const bool offset = std::fabs(readout) > 0.01;
    if (offset) {
      response(f, s, b, display, stat);
    } else {
      stat = dyn;
    }
    const auto curve = points(f, s, stat);
    const bool selected = f.selected == k;
    if (!b.bypass) {
      const float a = selected ? 0.26f : 0.13f;
      const float c = b.type == kEqLowCut || b.type == kEqHighCut ? 0.5f : 1.0f;
      // On the 0..255 scale: an unselected bell gets 33, a selected one 66 and an unselected cut
      // 16. Cuts are halved because their fill covers a large area.
      const int alpha = static_cast<int>(std::floor(255.0f * a * c));
      if (alpha > 0) fill_between_curves(f.dl, curve, s.zero, eq_alpha(col, alpha));
    }
    polyline(f.dl, curve, eq_alpha(col, selected ? 242 : 140), selected ? 1.5f : 1.0f);
    // The dashed range curve is drawn for bypassed bands as well, in the dimmed colour; just the
    // live part depends on the readout.
    if (shows_dynamics(b)) {
      response(f, s, b, eq_range_gain(b, f.scale), target);
      dashed_polyline(f.dl, points(f, s, target), eq_alpha(col, 140), 1.0f);
      if (offset) {
        const auto live = points(f, s, dyn);
        // The area between the resting and the live curve shows how far the dynamics move the band
        // at this moment.
        fill_between_curves(f.dl, live, curve, eq_alpha(col, 86));
        polyline(f.dl, live, col, 1.6f);
      }
    }
  }
  const Rgba total = f.dim ? kEqDimmed : kSum;
  // When no active band is limited to one side, both sums hold the same values and one curve is
  // enough. The second sum goes down first, so that the main one lies on top where they meet.
  if (split) polyline(f.dl, points(f, s, sum_b), eq_alpha(kOutput, f.dim ? 76 : 229), 1.4f);
  const auto sum = points(f, s, sum_a);
  // A wide, faint stroke under the solid one gives the sum a soft edge.
  polyline(f.dl, sum, eq_alpha(total, 25), 5.0f);
  polyline(f.dl, sum, total, 2.0f);
  if (split) {
    const Rect first = spaced_label(f.dl, {f.layout.graph.min.x + 8.0f, f.layout.graph.min.y + 9.0f}, kLeftCentre,
                                    "LEFT \xC2\xB7 MID", total);
    spaced_label(f.dl, {first.max.x + 12.0f, f.layout.graph.min.y + 9.0f}, kLeftCentre, "RIGHT \xC2\xB7 SIDE", kOutput);
  }
}

void draw_handle(EqFrame& f, std::size_t k) {
  const EqLayout& l = f.layout;
  const EqBandParams& b = f.bands[k];
  const Rgba col = f.colour(k);
  const ImVec2 h = eq_handle_point(l, b, f.scale);
  // A dragged handle stays active even when the pointer is no longer over it.
  const bool active = f.hover == k || (f.view.drag.active() && f.view.drag.band == k);
  const bool selected = f.selected == k;
  const float r = active || selected ? 9.0f : 8.0f;
  ImDrawList* dl = f.dl;
  if (shows_dynamics(b)) {
    const ImVec2 rh = eq_range_handle_point(l, b, f.scale);
    // Drawn before the handle so that the handle covers the line's start; the diamond is filled
    // with the background to hide its other end.
    dl->AddLine(h, rh, im(eq_alpha(col, 178)), 1.0f);
    if (selected) {
      const ImVec2 diamond[] = {{rh.x, rh.y - 4.5f}, {rh.x + 4.5f, rh.y}, {rh.x, rh.y + 4.5f}, {rh.x - 4.5f, rh.y}};
      dl->AddConvexPolyFilled(diamond, 4, im(kGraphBg));
      dl->AddPolyline(diamond, 4, im(col), ImDrawFlags_Closed, 1.5f);
    } else {
      dl->AddCircleFilled(rh, 2.5f, im(col));
    }
    if (!b.bypass && std::fabs(f.readouts[k]) > 0.05) {
      // The moving dot is held inside the graph: 10 dB plus a readout of 5 at a range of 12 shows
      // at 12.
      const double g = clamp_to(eq_display_gain(b, f.scale) + f.readouts[k], -double(l.range), double(l.range));
      dl->AddCircleFilled({h.x, l.y_of(g)}, 3.0f, im(lighten(col, 0.5f)));
    }
  }
  if (selected) dl->AddCircleFilled(h, r + 5.0f, im(eq_alpha(col, 56)));
  if (b.bypass) {
    dl->AddCircleFilled(h, r, im(kGraphBg));
    dl->AddCircle(h, r - 0.5f, im(eq_alpha(col, 204)), 0, 1.5f);
  } else {
    dl->AddCircleFilled(h, r, im(col));
    dl->AddCircle(h, r - 0.5f, im(scale_rgb(col, 0.55f)), 0, 1.0f);
  }
  if (active || selected) dl->AddCircle(h, 10.0f, im(palette::white), 0, 1.5f);
  // Numbers from 10 on have two digits and get a smaller size to fit the circle.
  family_text(dl, FontFamily::monospace, {h.x, h.y + 0.5f}, kCentre, std::to_string(k + 1), k < 9 ? 9.5f : 8.0f,
              b.bypass ? col : rgb(0x121212));
  if (b.place != 0) {
    // Indexed by the band's place, which must stay within 0 to 4; 0 is stereo and has no letter.
    constexpr std::string_view kSides[] = {"", "L", "R", "M", "S"};
    spaced_label(dl, {h.x + r + 4.0f, h.y - r}, kLeftCentre, kSides[b.place], col);
  }
  // `solo` counts bands from 1, so it is compared with k + 1.
  if (f.solo == k + 1) spaced_label(dl, {h.x, h.y + r + 8.0f}, kCentre, "LISTEN", kEqListen);
}

void draw_bubble(EqFrame& f) {
  // During a drag the bubble stays with the dragged band, even if the pointer passes over another
  // handle.
  const std::optional<std::size_t> band = f.view.drag.active() ? std::optional(f.view.drag.band) : f.hover;
  if (!band || *band >= kEqBands) return;
  const EqLayout& l = f.layout;
  const EqBandParams& b = f.bands[*band];
  const ImVec2 h = eq_handle_point(l, b, f.scale);
  const std::string text = eq_bubble_text(b);
  const ImVec2 ts = text_size(FontFamily::monospace, 10.0f, text);
  const ImVec2 box{ts.x + 14.0f, ts.y + 8.0f};
  const float lo = l.graph.min.x + box.x / 2 + 4, hi = l.graph.max.x - box.x / 2 - 4;
  // Keeps the box 4 inside the graph's sides. In a graph narrower than the box the limits change
  // places, a width of 100 with a box of 120 giving 64 and 36 from the left, so they are put in
  // order first.
  const float cx = clamp_to(h.x, std::min(lo, hi), std::max(lo, hi));
  // The bubble floats 26 above the handle and switches to 28 below when the handle is less than 34
  // from the top edge.
  const float cy = h.y - 30.0f < l.graph.min.y + 4.0f ? h.y + 28.0f : h.y - 26.0f;
  const Rect r{{cx - box.x / 2, cy - box.y / 2}, {cx + box.x / 2, cy + box.y / 2}};
  f.dl->AddRectFilled(r.min, r.max, im(Rgba{15, 16, 18, 235}), 3.0f);
  eq_outline_inside(f.dl, r, eq_alpha(eq_band_colour(*band), 204), 3.0f);
  family_text(f.dl, FontFamily::monospace, {r.min.x + 7.0f, r.min.y + 4.0f}, kLeftTop, text, 10.0f, palette::text);
}

}  // namespace

// The call order is the stacking order: grid lines at the bottom, then the spectra, then the
// curves. The background is filled before the clip, which starts 1 further in.
void draw_eq_graph_under(EqFrame& f) {
  const EqLayout& l = f.layout;
  f.dl->AddRectFilled(l.graph.min, l.graph.max, im(kGraphBg), 4.0f);
  const Rect clip = l.graph.shrink(1, 1, 1, 1);
  f.dl->PushClipRect(clip.min, clip.max, true);
  FreqAxis{l.graph, kEqAxisLowHz, kEqAxisHighHz}.draw_grid(f.dl);
  draw_gain_grid(f);
  draw_spectra(f);
  draw_band_curves(f, sample_points(f));
  f.dl->PopClipRect();
}

// Draws what lies on top of the curves. The bubble comes after the handles so that none of them
// covers it, and the outlines follow once the clip is gone, as they lie on and just outside the
// graph's edge.
void draw_eq_graph_over(EqFrame& f) {
  const EqLayout& l = f.layout;
  const Rect clip = l.graph.shrink(1, 1, 1, 1);
  f.dl->PushClipRect(clip.min, clip.max, true);
  // Bypassed bands count as on, so the hint appears just when all bands are switched off.
  bool any_on = false;
  for (std::size_t k = 0; k < kEqBands; ++k) {
    if (!f.bands[k].on) continue;
    any_on = true;
    draw_handle(f, k);
  }
  draw_bubble(f);
  if (!any_on) {
    const float cx = (l.graph.min.x + l.graph.max.x) / 2;
    family_text(f.dl, FontFamily::proportional, {cx, l.centre - 22.0f}, kCentre, "Double-click to add a band", 12.5f,
                palette::text_dim);
    family_text(f.dl, FontFamily::proportional, {cx, l.centre - 5.0f}, kCentre,
                "cuts at the edges, shelves near them, bells in between", 10.5f, palette::label);
  }
  f.dl->PopClipRect();
  eq_outline_inside(f.dl, l.graph, palette::outline, 4.0f);
  eq_outline_inside(f.dl, l.graph.expand(1.0f), rgb(0x26292E), 5.0f);
}

}  // namespace hm
