#pragma once
// The EQ panel's geometry and the pure pieces its graph, strip and menu share: the layout of
// header, graph and strip, the frequency and gain mappings of the graph, the band palette,
// the handle hit test and the texts the panel writes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/dsp/eq/eq_band.h"
#include "engine/dsp/eq/eq_curve.h"
#include "panels/theme/draw_list.h"

namespace hm {

inline constexpr double kEqAxisLowHz = 16.0;
inline constexpr double kEqAxisHighHz = 24000.0;
inline constexpr float kEqWideFrom = 780.0f;

inline constexpr std::array<Rgba, 8> kEqBandPalette = {rgb(0xE3A545), rgb(0x57B894), rgb(0x5B8DEF), rgb(0xD46A6A),
                                                        rgb(0x9A7BD8), rgb(0x4FB3C8), rgb(0xD98AC0), rgb(0xA8C256)};
inline constexpr Rgba kEqDimmed = rgb(0x6E757F);
inline constexpr Rgba kEqListen = rgb(0xD9B83C);

inline constexpr std::array<std::string_view, 8> kEqTypeLabels = {"Bell",    "Low Shelf", "High Shelf", "Low Cut",
                                                                   "High Cut", "Notch",     "Band Pass",  "Tilt"};
inline constexpr std::array<double, 8> kEqSlopeValues = {6, 12, 18, 24, 36, 48, 72, 96};
inline constexpr std::array<std::string_view, 8> kEqSlopeLabels = {"6 dB/oct",  "12 dB/oct", "18 dB/oct",
                                                                    "24 dB/oct", "36 dB/oct", "48 dB/oct",
                                                                    "72 dB/oct", "96 dB/oct"};
inline constexpr std::array<std::string_view, 5> kEqPlaceLabels = {"Stereo", "Left", "Right", "Mid", "Side"};

// Where everything of the panel sits for one panel rectangle and gain range.
struct EqLayout {
  bool wide = true;
  float pad = 12.0f;
  float top = 0.0f;  // content top; the header row spans top - 1 .. top + 21
  Rect graph;
  Rect strip;
  float range = 12.0f;
  float half = 0.0f;    // height from the 0 dB line to +range
  float centre = 0.0f;  // y of 0 dB

  // [any-thread] the graph's logarithmic frequency axis, 16 Hz .. 24 kHz
  float x_of(double hz) const;
  double hz_at(float x) const;
  // [any-thread] the gain axis, +range at top + 14 and -range at bottom - 20
  float y_of(double db) const;
  double db_at(float y) const;

  EqFreqAxis freq_axis() const { return {graph.min.x, graph.max.x, kEqAxisLowHz, kEqAxisHighHz}; }
  EqVerticalMap vertical() const { return {centre, range, half}; }
  EqRect bounds() const { return {graph.min.x, graph.min.y, graph.max.x, graph.max.y}; }
};

// [any-thread] The layout of a panel rectangle: narrow below 780 points of width.
EqLayout eq_layout(const Rect& panel, float range_db);

// [any-thread] The gain a band's curve and handle show: none for cuts, notch and band-pass.
double eq_display_gain(const EqBandParams& band, double scale);
// [any-thread] Where the dynamic range takes the gain.
inline double eq_range_gain(const EqBandParams& band, double scale) { return (band.gain + band.dyn_range) * scale; }
// [any-thread] The band's handle and its dynamic-range handle, held inside the gain range.
ImVec2 eq_handle_point(const EqLayout& layout, const EqBandParams& band, double scale);
ImVec2 eq_range_handle_point(const EqLayout& layout, const EqBandParams& band, double scale);

// [any-thread] The band whose handle lies within 12 points of the point, the selected band
// counting 2 points nearer; ties go to the lower band.
std::optional<std::size_t> hit_eq_band_handle(std::span<const EqBandParams> bands, const EqLayout& layout,
                                              double scale, std::optional<std::size_t> selected, ImVec2 point);

// [any-thread] The palette colour of band i (0-based).
inline Rgba eq_band_colour(std::size_t band) { return kEqBandPalette[band % kEqBandPalette.size()]; }

// [any-thread] The soloed band's number (1..24), 0 for none; negative and NaN count as 0.
std::size_t eq_solo_number(double solo_band);

// [any-thread] The type a double click adds at a frequency: cuts at the edges, shelves near
// them, bells between.
std::uint8_t eq_added_type(double hz);

// [any-thread] A Q after a wheel of s steps, limited to 0.05..40 and rounded to 0.01.
double eq_wheel_q(double q, double steps);

// [any-thread] The step of the gain grid of a range.
double eq_gain_grid_step(double range_db);

// [any-thread] The index of the slope entry (12 dB/oct when none matches).
std::size_t eq_slope_entry(double slope);

// [any-thread] A frequency as a note name with octave and, off pitch, the cents: "A4",
// "A4 +20c"; empty at 0 Hz and below.
std::string hz_to_note_label(double hz);

// [gui-thread] The readout bubble's text of a band: frequency, note, gain or slope, and Q.
std::string eq_bubble_text(const EqBandParams& band);

}  // namespace hm
