#pragma once
// The pad editor's curves: a hit's waveform as a band of its peaks shaped by a gain function,
// the envelope line drawn over it, and the summed response of the pad EQ's sections.
#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/dsp/filters/biquad.h"
#include "panels/druvon/pad_sample_view.h"
#include "panels/kit/spectrum_display.h"
#include "panels/theme/draw_list.h"

namespace hm {

// A gain along the shown span (u 0..1) read from the envelope record.
using PadGainFn = float (*)(const PadEnvelope& envelope, float u);

// The outline of a waveform band: one top and one bottom point per drawn column.
struct WaveformOutline {
  std::vector<ImVec2> top, bottom;
};

// [any-thread] The outline `draw_waveform_peaks` paints: max(trunc(width), 2) columns, at most
// 1600, each over its share of the (min, max) pairs (from the end when reversed) and the centre
// line, scaled by `scale` times the gain at the column and cut at 94 % of the half height. Empty
// for fewer than two pairs.
WaveformOutline waveform_outline(const Rect& r, std::span<const std::pair<float, float>> peaks, float scale,
                                 bool reversed, PadGainFn gain, const PadEnvelope& envelope);

// [any-thread] A colour's R, G and B times alpha / 255 with that alpha: the same hue, as faint.
Rgba faded_colour(Rgba c, std::uint8_t alpha);

// [gui-thread] The band filled in the colour at 89/255 (alpha 89) with both outlines 1 px in the
// colour itself.
void draw_waveform_peaks(ImDrawList* dl, const Rect& r, std::span<const std::pair<float, float>> peaks, float scale,
                         bool reversed, PadGainFn gain, const PadEnvelope& envelope, Rgba colour);

inline constexpr std::size_t kEnvelopePoints = 241;

// [any-thread] The envelope line: full level on the top edge, silence 47 % of the height below.
std::array<ImVec2, kEnvelopePoints> envelope_curve_points(const Rect& r, const PadEnvelope& envelope);

// [any-thread] n + 1 points of the summed response of the sections (designed at 48 kHz) across
// the plot less 2 px a side, limited to ±range dB, `scale` dB to the plot's half height less 6 px.
std::vector<ImVec2> eq_response_points(const Rect& plot, const FreqAxis& axis, std::span<const BiquadCoeffs> sections,
                                       std::size_t n, float range_db = 18.0f, float scale_db = 18.0f);

}  // namespace hm
