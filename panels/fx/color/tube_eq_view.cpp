/*
 * Computes the geometry and texts of the tube EQ display from its settings. The largest gain picks
 * the dB range, the range gives the scale, and the scale turns the response of the four sections
 * into screen points. The handles use the same scale in reverse, from pixels back to a parameter
 * value. Nothing is kept between calls.
 */
#include "panels/fx/color/tube_eq_view.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/filters/biquad.h"
#include "engine/util/number_text.h"
#include "panels/kit/knob_texts.h"
#include "panels/kit/spectrum_display.h"

namespace hm {

float TubeEqScale::y(float db) const { return zero_y - std::clamp(db, -range - 2.0f, range + 2.0f) * px_per_db; }

float tube_eq_range_db(const TubeEqSettings& s) {
  // Cuts are stored as positive amounts, so one maximum covers boosts and cuts alike. The 0 covers
  // settings without any gain.
  const float g = std::max({0.0f, s.low_boost_db, s.low_cut_db, s.high_boost_db, s.high_cut_db});
  return g <= 4.5f ? 6.0f : (g <= 10.0f ? 12.0f : 18.0f);
}

TubeEqScale tube_eq_scale(const Rect& p, const TubeEqSettings& s) {
  TubeEqScale out;
  out.range = tube_eq_range_db(s);
  out.zero_y = (p.min.y + p.max.y) / 2.0f - 4.0f;
  // A plot 232 px high with a range of 12 has 100 px for 12 dB, about 8.3 px per dB.
  out.px_per_db = (p.height() / 2.0f - 16.0f) / out.range;
  return out;
}

std::array<ResponseBand, 4> tube_eq_bands(const TubeEqSettings& s) {
  const auto kind = [](BiquadKind k) { return static_cast<std::uint8_t>(k); };
  // The order is relied on: tube_eq_picture takes the first two as the low section and the last
  // two as the high one. A low cut of 10 dB lowers its shelf by only 6, and the 0.6 returns as
  // that handle's factor in tube_eq_handles.
  return {{{1.6f * s.low_hz, 1.1f, kind(BiquadKind::LowShelf), s.low_boost_db},
           {4.0f * s.low_hz, 0.9f, kind(BiquadKind::LowShelf), -0.6f * s.low_cut_db},
           {s.high_hz, 2.4f * std::pow(0.17f, s.high_width), kind(BiquadKind::Peak), s.high_boost_db},
           {s.high_cut_hz, 0.55f, kind(BiquadKind::HighShelf), -s.high_cut_db}}};
}

float tube_eq_x(const Rect& p, double hz) {
  // The lower limit of 1 Hz keeps the logarithm defined. The middle of the plot is about 620 Hz.
  return p.min.x + static_cast<float>(std::log(std::max(hz, 1.0) / kTubeEqLowHz) /
                                      std::log(kTubeEqHighHz / kTubeEqLowHz)) * p.width();
}

std::vector<ImVec2> tube_eq_picture(int number, const TubeEqSettings& s, float sample_rate, const Rect& p,
                                    const TubeEqScale& scale) {
  const int n = std::max(16, static_cast<int>(std::floor(p.width() * 0.5f)));
  std::vector<float> xs(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) xs[static_cast<std::size_t>(i)] = p.min.x + p.width() * static_cast<float>(i) / n;
  std::vector<ImVec2> out;
  out.reserve(xs.size());
  if (number == 3) {
    // The flat line uses the same x as the curves, so the two can be filled between point by
    // point.
    for (float x : xs) out.push_back({x, scale.zero_y});
    return out;
  }
  const auto all = tube_eq_bands(s);
  std::span<const ResponseBand> bands(all);
  if (number == 1) bands = bands.first(2);
  if (number == 2) bands = bands.last(2);
  const FreqAxis axis{p, kTubeEqLowHz, kTubeEqHighHz};
  const std::vector<float> db = response_curve_db(bands, sample_rate, axis, xs);
  for (std::size_t i = 0; i < xs.size(); ++i) out.push_back({xs[i], scale.y(db[i])});
  return out;
}

std::array<TubeEqHandle, 4> tube_eq_handles(const TubeEqSettings& s) {
  // The low handles stand on either side of the shelf's corner: 60 Hz puts them at 45 and 198 Hz.
  // The high cut handle stops at 15 kHz, so a 20 kHz cut shows it there and not at 16.
  return {{{"low_boost_db", 0.75 * s.low_hz, "BOOST", 1.0f, 1.0f, false},
           {"low_atten_db", 3.3 * s.low_hz, "CUT", -1.0f, 0.6f, false},
           {"high_boost_db", s.high_hz, "BOOST", 1.0f, 1.0f, true},
           {"high_atten_db", std::min(0.8 * s.high_cut_hz, 15000.0), "CUT", -1.0f, 1.0f, true}}};
}

double tube_eq_handle_drag(double start, float dy, bool fine, float px_per_db, const TubeEqHandle& h) {
  // A plot too short for a scale has no pixels per dB: the handle holds its value.
  if (!(std::fabs(px_per_db) > 1e-6f)) return start;
  // Dragging the low cut up 30 px at 10 px per dB gives start - (-30) / (10 x 0.6 x -1), which is
  // 5 dB less cut. The curve then rises 3 dB, the same 30 px.
  return start - static_cast<double>(dy) / (px_per_db * h.factor * h.sign) * (fine ? 0.25 : 1.0);
}

std::string grab_handle_label(std::string_view label, double value, float sign) {
  std::string out(label);
  // Values that would print as 0.0 lose their sign.
  if (std::fabs(value) < 0.05) return out + " 0";
  return out + (sign > 0 ? " +" : " \xE2\x88\x92") + format_fixed(value, 1);
}

std::string_view tube_eq_low_tag(float boost_db, float cut_db) {
  const bool boost = boost_db > 0.5f, cut = cut_db > 0.5f;
  if (boost && cut) return "LOW: BOOST + CUT = DEEP AND TIGHT";
  if (boost) return "LOW: SHELF BOOST";
  if (cut) return "LOW: SHELF CUT";
  return {};
}

std::string tube_eq_note(double drive) { return drive > 0.01 ? "TUBE " + fmt_percent(drive) : "TUBE OFF"; }

}  // namespace hm
