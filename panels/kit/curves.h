#pragma once
// Curves and keys shared by the effect panels: filter response curves on a log-frequency
// axis, cache keys of parameter-driven pictures, note-length marks, the time-axis ceiling,
// scope polylines and the LFO shapes of the modulation panels. Pure functions.
#include <imgui.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "panels/kit/spectrum_display.h"
#include "panels/theme/draw_list.h"

namespace hm {

// One filter section of a drawn response curve; `kind` is a `BiquadKind`.
struct ResponseBand {
  float freq = 1000.0f;
  float q = 0.707f;
  std::uint8_t kind = 2;
  float gain_db = 0.0f;
};

// A length in beats and its label.
struct NoteRow {
  double beats = 0.0;
  std::string_view label;
};

// [any-thread] The summed magnitude response in dB of the cascade at every screen x of the
// log-frequency axis.
std::vector<float> response_curve_db(std::span<const ResponseBand> bands, float sample_rate, const FreqAxis& axis,
                                     std::span<const float> xs);

// [any-thread] The same sum at one frequency.
float response_db_at(std::span<const ResponseBand> bands, float sample_rate, double hz);

// [any-thread] SipHash-1-3 (keys 0) of the values' raw bytes, the rect's four floats and the count.
std::uint64_t cache_key_params(std::span<const double> values, const Rect& rect, std::uint64_t count);

// [any-thread] Every row's length, dotted and triplet length up to max_beats, sorted, without
// near-duplicates.
std::vector<double> unique_sorted_marks(std::span<const NoteRow> rows, double max_beats);

// [any-thread] The first "nice" time-axis end not below x; 120 beyond the list (and for NaN).
float nice_time_ceiling(float x);

// [any-thread] The polyline of a waveform scope: sample i of `samples` sits at position
// first_index + i of `count` across the rect.
std::vector<ImVec2> scope_points(std::span<const float> samples, std::size_t first_index, std::size_t count,
                                 float peak, const Rect& rect);

struct PhaserShape {
  double centre = 1000.0;  // Hz
  double depth = 0.5;
  double step = 0.0;       // phase offset per point
};
struct FlangerShape {
  double base = 1.0;
  double depth = 0.5;
  double step = 0.0;
  bool through_zero = false;
};
struct TremoloShape {
  int shape = 0;  // 0 sine, 1 triangle, 2 square, 3 saw
  double mix = 1.0;
  double depth = 0.5;
  double step = 0.0;
};

// [any-thread] The notch frequency at phase x of point i.
double phaser_lfo_shape(double x, int i, const PhaserShape& p);
// [any-thread] The delay of the sweep at phase x of point i.
double flanger_sweep_shape(double x, int i, const FlangerShape& p);
// [any-thread] (gain at phase x of point i, the dry floor 1 - mix)
std::pair<double, double> tremolo_gain_shape(double x, int i, const TremoloShape& p);

}  // namespace hm
