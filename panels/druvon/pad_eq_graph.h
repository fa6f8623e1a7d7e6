#pragma once
// The pad's four-band EQ drawn as its summed response over a log frequency grid, with a handle
// per band that moves the band's frequency and gain together.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/dsp/druvon/kit_settings.h"
#include "panels/druvon/druvon_panel_state.h"
#include "panels/kit/spectrum_display.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// One band of the pad EQ: its name, its frequency and gain rows, the filter kind and its Q row
// (none for the shelves' fixed 0.7).
struct PadEqBand {
  std::string_view name;
  std::size_t freq_row, gain_row;
  std::uint8_t kind;  // BiquadKind
  std::optional<std::size_t> q_row;
};
// [any-thread] The four bands: low shelf, two bells, high shelf.
std::span<const PadEqBand> pad_eq_bands();

// A band's frequency (whole hertz, rounded down) and gain carried as one number, so that one
// drag moves both: 1000 F + (g + 50).
// [any-thread]
double eq_handle_value(double freq_hz, double gain_db);
// [any-thread] The frequency back, whole hertz.
double eq_handle_freq(double value);
// [any-thread] The gain back, as drawn (unrounded).
double eq_handle_gain(double value);
// [any-thread] The gain back as sent: to 0.1 dB.
double eq_handle_sent_gain(double value);

// [any-thread] The pad EQ's frequency axis for a plot: 16 Hz to 24 kHz over the plot less 2 px a side.
FreqAxis pad_eq_axis(const Rect& plot);
// [any-thread] A gain's height in the plot: ±18 dB over its height less 6 px at each end.
float pad_eq_gain_y(const Rect& plot, double gain_db);

// [any-thread] A handle dragged by (dx, dy) from `start` (a handle value), a quarter as fast
// when fine: the frequency along the log axis in whole hertz, the gain along the dB scale, each
// limited to its row's range.
double eq_handle_drag(const Rect& plot, const PadEqBand& band, double start, float dx, float dy, bool fine);

// [gui-thread] The graph in `plot` for the pad on `note` with its 39 values.
void draw_pad_eq_graph(PanelCtx& ctx, ImDrawList* dl, const DruvonPanelState& st, const Rect& plot,
                       std::string_view track, std::uint8_t note, const PadValues& values);

}  // namespace hm
