/*
 * Turns a RigView into a frequency response plot in two stages: plain arithmetic picks bands, a dB
 * scale and screen points, and ImDrawList calls then paint them. draw_response_picture runs the
 * whole sequence. Its vertical scale comes from the matched bands alone, while its points cover
 * the full picture range, so a curve may leave the scale outside the matched range and is limited
 * there. Nothing is kept between calls, and later shapes cover earlier ones, so the order of
 * drawing is part of the result.
 */
#include "panels/voltarn/response_picture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/util/number_text.h"
#include "panels/theme/fonts.h"
#include "panels/voltarn/voltarn_widgets.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"

namespace hm {

namespace {

// Band numbers run 0 to 59, from 25 Hz up to about 22.8 kHz, so the grid reaches past both ends of
// the drawn axis.
constexpr std::size_t kBands = 60;
// Goes with the 30 in picture_x and with kPictureLowHz and kPictureHighHz; changing one end of the
// axis means changing them all.
constexpr double kAxisSpan = 6.279146619559763;  // ln(16000 / 30)
constexpr std::array<double, 8> kGridHz{50, 100, 200, 500, 1000, 2000, 5000, 10000};
constexpr std::array<std::string_view, 8> kGridLabels{"50", "100", "200", "500", "1k", "2k", "5k", "10k"};
constexpr Rgba kFaint{7, 7, 7, 8};
constexpr Rgba kVeil{5, 6, 7, 158};

// The largest finite value of a curve over the bands; none when no value there is finite.
std::optional<double> largest(std::span<const float> values, std::span<const std::size_t> bands) {
  std::optional<double> m;
  for (std::size_t i : bands) {
    // A band past the end of the curve is passed over like a non-finite value, so a short or empty
    // curve is accepted.
    if (i >= values.size() || !std::isfinite(values[i])) continue;
    m = m ? std::fmax(*m, static_cast<double>(values[i])) : static_cast<double>(values[i]);
  }
  return m;
}

// Returns the label's rectangle so that the caller can place another entry to its right.
Rect legend_entry(ImDrawList* dl, float x, float y, Rgba colour, std::string_view label) {
  dl->AddLine({x, y}, {x + 12, y}, im(colour), 1.2f);
  return caption_label(dl, {x + 18, y}, kLeftCentre, label, vtn_color::dim);
}

}  // namespace

double band_hz(std::size_t i) { return 25.0 * std::exp2(static_cast<double>(i) / 6.0); }

// The bounds need not fall on a band. For 75 to 9000 Hz the result is bands 10 (about 79 Hz) to 50
// (about 8063 Hz); for 30 to 16000 Hz it is bands 2 to 55.
std::vector<std::size_t> match_band_indices(double lo, double hi) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < kBands; ++i)
    if (band_hz(i) >= lo && band_hz(i) <= hi) out.push_back(i);
  return out;
}

MatchedRange matched_range(const RigView& view) {
  // Only instrument 1 is bass; any other value gets the guitar range. update_rig_view sets the
  // number.
  return view.instrument == 1 ? MatchedRange{30.0, 5000.0} : MatchedRange{75.0, 9000.0};
}

bool has_learn_curves(const RigView& view) {
  // Both curves must be complete. If either has another length, the picture and its scale both
  // fall back to the cabinet curve.
  return view.report && view.report->target_env.size() == kBands &&
         view.report->result_env.size() == kBands;
}

DbScale picture_scale(const RigView& view) {
  const MatchedRange range = matched_range(view);
  const auto bands = match_band_indices(range.lo, range.hi);
  std::optional<double> m;
  double depth = 42.0;
  if (has_learn_curves(view)) {
    depth = 54.0;
    const auto t = largest(view.report->target_env, bands);
    const auto r = largest(view.report->result_env, bands);
    // With only one curve holding finite values, that one sets the scale; with neither, m stays
    // empty.
    if (t && r) m = std::fmax(*t, *r);
    else m = t ? t : r;
  } else {
    m = largest(view.cab_db, bands);
  }
  // A curve with nothing finite in the range (a report read with nulls) scales as a flat 0 dB.
  const double top = 6.0 * std::ceil((m.value_or(0.0) + 7.0) / 6.0);
  return {top, top - depth};
}

float picture_x(double hz, float x0, float x1) {
  // Logarithmic: 30 Hz lands on x0 and 16 kHz on x1. The floor of 1 Hz keeps the logarithm finite
  // for zero or negative input. Frequencies beyond the axis are not clamped and land outside
  // x0..x1.
  return x0 + (x1 - x0) * static_cast<float>(std::log(std::fmax(hz, 1.0) / 30.0) / kAxisSpan);
}

std::vector<ImVec2> band_points(std::span<const float> values, std::span<const std::size_t> bands, DbScale scale,
                                float x0, float x1, float plot_top, float plot_bottom) {
  std::vector<ImVec2> out;
  out.reserve(bands.size());
  for (std::size_t i : bands) {
    if (i >= values.size()) continue;
    // The value's share of the scale, 0 at the bottom and 1 at the top: 0 dB on a 12 to -30 scale
    // gives 30 / 42, about 0.71. Screen y grows downwards, so the share is subtracted from
    // plot_bottom.
    double t = (static_cast<double>(values[i]) - scale.bottom) / (scale.top - scale.bottom);
    // A value that is not a number sits on the baseline rather than leaving the picture.
    t = std::isfinite(t) ? std::clamp(t, -0.05, 1.05) : 0.0;
    out.push_back({picture_x(band_hz(i), x0, x1), plot_bottom - (plot_bottom - plot_top) * static_cast<float>(t)});
  }
  return out;
}

std::string matched_range_text(MatchedRange range) {
  // The upper limit is rounded to a tenth of a kilohertz: 9000 becomes 90, then 9. The escaped
  // bytes are a UTF-8 en dash.
  return "MATCHED " + format_fixed(range.lo, 0) + " HZ \xE2\x80\x93 " + format_number(std::round(range.hi / 100.0) / 10.0) +
         " KHZ";
}

void curve_echo(ImDrawList* dl, std::span<const ImVec2> points, Rgba colour, float step, int count) {
  if (points.size() < 2) return;
  std::vector<ImVec2> moved(points.begin(), points.end());
  // Runs from the farthest copy to the nearest, so the stronger copies are painted over the
  // fainter ones.
  for (int k = count; k >= 1; --k) {
    // Opacity falls with the square of k: 33 for k = 1, 8 for k = 2, 1 for k = 5. From k = 6 it
    // truncates to 0 and the copy is skipped.
    const double a = std::clamp(0.13 / (static_cast<double>(k) * k) * 255.0, 0.0, 255.0);
    const int alpha = static_cast<int>(a);
    if (alpha == 0) continue;
    for (std::size_t i = 0; i < points.size(); ++i) moved[i] = {points[i].x, points[i].y - static_cast<float>(k) * step};
    dl->AddPolyline(moved.data(), static_cast<int>(moved.size()), im(vtn_alpha(colour, alpha * colour.a / 255)), 0,
                    1.0f);
  }
}

void glow_line(ImDrawList* dl, std::span<const ImVec2> points, Rgba colour, float width) {
  if (points.size() < 2) return;
  const int n = static_cast<int>(points.size());
  // The passes go from widest to narrowest so the sharp line ends on top. Their alphas are scaled
  // by the colour's own, so a translucent colour gets a weaker glow: with alpha 216 they are 9 and
  // 21 instead of 11 and 25.
  if (5.0f * width > 0) dl->AddPolyline(points.data(), n, im(vtn_alpha(colour, 11 * colour.a / 255)), 0, 5.0f * width);
  if (2.4f * width > 0) dl->AddPolyline(points.data(), n, im(vtn_alpha(colour, 25 * colour.a / 255)), 0, 2.4f * width);
  if (width > 0) dl->AddPolyline(points.data(), n, im(colour), 0, width);
}

void draw_response_picture(ImDrawList* dl, const Rect& rect, const RigView& view, bool full) {
  const float x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y;
  // The 2 px margin leaves room for strokes on the edge. The clip is matched by the PopClipRect at
  // the end, so a return added in between would leave it on the stack.
  dl->PushClipRect({x0 - 2, y0 - 2}, {x1 + 2, y1 + 2}, true);
  const auto bands = match_band_indices(kPictureLowHz, kPictureHighHz);
  const bool learn = has_learn_curves(view);
  const DbScale scale = picture_scale(view);
  // The full form keeps 26 px above the plot for the legend and 16 px below for the frequency
  // labels.
  const float top = full ? y0 + 26 : y0 + 4;
  const float bottom = full ? y1 - 16 : y1 - 4;
  // Must stay the same mapping as in band_points, or the level lines would no longer agree with
  // the curves.
  auto y_of = [&](double db) {
    return bottom - (bottom - top) * static_cast<float>((db - scale.bottom) / (scale.top - scale.bottom));
  };

  for (double hz : kGridHz) {
    const float x = pixel_centre(picture_x(hz, x0, x1));
    dl->AddLine({x, top}, {x, bottom}, im(kFaint), 1.0f);
  }
  if (full) {
    // Starts at the first multiple of 12 dB on or above the bottom: a 12 to -30 scale gets lines
    // at -24, -12, 0 and 12.
    for (double level = 12.0 * std::ceil(scale.bottom / 12.0); level <= scale.top; level += 12.0) {
      const float y = pixel_centre(y_of(level));
      dl->AddLine({x0, y}, {x1, y}, im(kFaint), 1.0f);
    }
  }
  const float base = pixel_centre(bottom);
  dl->AddLine({x0, base}, {x1, base}, im(vtn_color::rule), 1.0f);

  const float echo_step = full ? 9.0f : 5.0f;
  if (learn) {
    // has_learn_curves guarantees 60 values in each curve, so both point lists skip no band and
    // match point for point in x.
    const auto record = band_points(view.report->target_env, bands, scale, x0, x1, top, bottom);
    const auto captured = band_points(view.report->result_env, bands, scale, x0, x1, top, bottom);
    fill_between_curves(dl, record, captured, vtn_alpha(vtn_color::accent, 12));
    dl->AddPolyline(record.data(), static_cast<int>(record.size()), im(vtn_color::record), 0, 1.1f);
    curve_echo(dl, captured, vtn_color::accent, echo_step, 2);
    glow_line(dl, captured, vtn_color::accent, 1.4f);
  } else {
    const auto cab = band_points(view.cab_db, bands, scale, x0, x1, top, bottom);
    fill_under_curve(dl, cab, bottom, vtn_alpha(vtn_color::accent, 15), Rgba{});
    curve_echo(dl, cab, vtn_color::accent, echo_step, 2);
    glow_line(dl, cab, vtn_alpha(vtn_color::accent, 216), 1.3f);
  }

  const MatchedRange range = matched_range(view);
  // Painted after the curves, so it dims them outside the matched range. For bass the left veil
  // has no width, because 30 Hz is already x0. The 20 px above the plot reach into the legend
  // strip in the full form, which is why the text is drawn afterwards.
  dl->AddRectFilled({x0, top - 20}, {picture_x(range.lo, x0, x1), bottom}, im(kVeil));
  dl->AddRectFilled({picture_x(range.hi, x0, x1), top - 20}, {x1, bottom}, im(kVeil));

  if (full) {
    for (std::size_t i = 0; i < kGridHz.size(); ++i)
      family_text(dl, FontFamily::monospace, {pixel_centre(picture_x(kGridHz[i], x0, x1)), y1 - 5}, kCentre,
                  kGridLabels[i], 8.5f, vtn_color::dim);
    const float ly = y0 + 7;
    if (learn) {
      const Rect first = legend_entry(dl, x0, ly, vtn_color::record, "THE RECORD");
      legend_entry(dl, first.max.x + 18, ly, vtn_color::accent, "THE CAPTURED TONE");
    } else if (view.capture_summary) {
      legend_entry(dl, x0, ly, vtn_color::accent, view.has_cabinet ? "CABINET AFTER THE CAPTURE" : "NO CABINET ADDED");
    } else {
      legend_entry(dl, x0, ly, vtn_color::accent, "STARTING RIG CABINET");
    }
    caption_label(dl, {x1, ly}, kRightCentre, matched_range_text(range), vtn_color::disabled);
  }
  dl->PopClipRect();
}

}  // namespace hm
