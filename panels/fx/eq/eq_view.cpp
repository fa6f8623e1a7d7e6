/*
 * Maps frequencies and gains to points of the EQ graph and back, and supplies the hit test, value
 * choices and texts that go with it. eq_layout fills an EqLayout from the panel rectangle and gain
 * range; the axis functions then read its graph, centre, half and range, so they need a filled
 * layout. No state is kept between calls.
 */
#include "panels/fx/eq/eq_view.h"

#include <algorithm>
#include <cmath>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/widgets/value_format.h"

namespace hm {

float EqLayout::x_of(double hz) const {
  const double w = graph.width();
  // The floor of 1 Hz keeps the logarithm away from zero and negative input. The axis spans a
  // ratio of 1500, so its middle lies near 620 Hz; frequencies under 16 Hz land left of the graph.
  return static_cast<float>(graph.min.x + w * std::log(std::max(hz, 1.0) / kEqAxisLowHz) /
                                              std::log(kEqAxisHighHz / kEqAxisLowHz));
}

double EqLayout::hz_at(float x) const {
  return kEqAxisLowHz * std::pow(kEqAxisHighHz / kEqAxisLowHz, (x - graph.min.x) / graph.width());
}

float EqLayout::y_of(double db) const { return static_cast<float>(centre - db / range * half); }

double EqLayout::db_at(float y) const { return (centre - y) / static_cast<double>(half) * range; }

EqLayout eq_layout(const Rect& panel, float range_db) {
  EqLayout l;
  l.wide = panel.width() >= kEqWideFrom;
  l.pad = l.wide ? 12.0f : 8.0f;
  l.top = panel.min.y + l.pad;
  const float strip_h = l.wide ? 52.0f : 88.0f;
  l.strip = {{panel.min.x + l.pad, panel.max.y - l.pad - strip_h}, {panel.max.x - l.pad, panel.max.y - l.pad}};
  l.graph = {{panel.min.x + l.pad, l.top + 29.0f}, {panel.max.x - l.pad, l.strip.min.y - 8.0f}};
  l.range = range_db;
  // The 34 points are 14 above +range and 20 below -range. An 800 by 400 panel at the origin has
  // its graph from y 41 to 328, so half is 126.5 and centre 181.5. db_at divides by half, so the
  // graph must be taller than 34 points.
  l.half = (l.graph.height() - 34.0f) / 2.0f;
  l.centre = l.graph.min.y + 14.0f + l.half;
  return l;
}

double eq_display_gain(const EqBandParams& band, double scale) {
  return eq_type_has_gain(band.type) ? band.gain * scale : 0.0;
}

ImVec2 eq_handle_point(const EqLayout& l, const EqBandParams& band, double scale) {
  return {l.x_of(band.freq), l.y_of(clamp_to(eq_display_gain(band, scale), -double(l.range), double(l.range)))};
}

ImVec2 eq_range_handle_point(const EqLayout& l, const EqBandParams& band, double scale) {
  return {l.x_of(band.freq), l.y_of(clamp_to(eq_range_gain(band, scale), -double(l.range), double(l.range)))};
}

std::optional<std::size_t> hit_eq_band_handle(std::span<const EqBandParams> bands, const EqLayout& layout,
                                              double scale, std::optional<std::size_t> selected, ImVec2 point) {
  std::optional<std::size_t> best;
  double best_d = 0.0;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    if (!bands[i].on) continue;
    const ImVec2 h = eq_handle_point(layout, bands[i], scale);
    double d = std::hypot(double(point.x) - h.x, double(point.y) - h.y);
    // Taken off before the radius test, so the selected handle also reaches further: at 13 points
    // it counts as 11 and beats another handle at 11.5.
    if (selected == i) d -= 2.0;
    if (d < 12.0 && (!best || d < best_d)) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

std::size_t eq_solo_number(double solo_band) {
  return saturating_cast<std::size_t>(nan_max(round_half_away(solo_band), 0.0));
}

std::uint8_t eq_added_type(double hz) {
  // The outer limits come first because 25 Hz would also pass the shelf test. Exactly 30 Hz gives
  // a low shelf and exactly 90 Hz a bell.
  if (hz < 30) return kEqLowCut;
  if (hz > 16000) return kEqHighCut;
  if (hz < 90) return kEqLowShelf;
  if (hz > 9000) return kEqHighShelf;
  return kEqBell;
}

double eq_wheel_q(double q, double steps) {
  // Steps multiply, so ten of them take Q 1 to 1.06 and Q 10 to 10.62.
  return round_half_away(clamp_to(q * std::exp(0.006 * steps), 0.05, 40.0) * 100.0) / 100.0;
}

double eq_gain_grid_step(double range_db) {
  if (range_db == 3) return 1;
  if (range_db == 6) return 2;
  if (range_db == 12) return 3;
  if (range_db == 30) return 10;
  constexpr double kOthers[] = {1, 10, 10, 2, 10, 10, 10, 10, 10, 3};
  // Other ranges go by their whole dB: 6.5 gives index 3 and step 2. Anything outside the table,
  // NaN included, gets 10.
  const double i = std::floor(range_db) - 3;
  return i >= 0 && i < 10 ? kOthers[static_cast<std::size_t>(i)] : 10;
}

std::size_t eq_slope_entry(double slope) {
  for (std::size_t i = 0; i < kEqSlopeValues.size(); ++i)
    if (kEqSlopeValues[i] == slope) return i;
  return 1;
}

std::string hz_to_note_label(double hz) {
  // Written as a negation so that NaN also returns the empty text.
  if (!(hz > 0)) return {};
  const double m = 12.0 * std::log2(hz / 440.0) + 69.0;
  const double n = round_half_away(m);
  const auto cents = saturating_cast<std::int32_t>(round_half_away((m - n) * 100.0));
  // Keeps the remainder and the table index from going negative for very low pitches. For 445 Hz,
  // m is about 69.2, so note 69 gives octave 4 and the cents are +20.
  const int note = saturating_cast<int>(clamp_to(n, 0.0, 127.0));
  std::string out(NOTE_NAMES[static_cast<std::size_t>(note % 12)]);
  out += std::to_string(note / 12 - 1);
  if (cents != 0) {
    out += cents > 0 ? " +" : " ";
    out += std::to_string(cents);
    out += 'c';
  }
  return out;
}

std::string eq_bubble_text(const EqBandParams& band) {
  std::string out = format_hz(band.freq) + "  " + hz_to_note_label(band.freq);
  // The gain here is the band's own, without the scale the handle applies. Types with neither gain
  // nor slope go straight on to Q.
  if (eq_type_has_gain(band.type)) {
    out += "   " + format_value(UnitKind::Db, band.gain);
  } else if (band.type == kEqLowCut || band.type == kEqHighCut) {
    out += "   " + format_fixed(band.slope, 0) + " dB/oct";
  }
  out += "   Q " + format_fixed(band.q, 2);
  return out;
}

}  // namespace hm
