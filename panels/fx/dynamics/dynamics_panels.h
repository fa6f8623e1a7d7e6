#pragma once
// Panels of the built-in dynamics devices (compressor, gate, de-esser, limiter) and the
// key/sidechain row they share. All run on the GUI thread once per editor frame and keep no
// state of their own; drag states live in the toolkit's per-widget memory.
#include <imgui.h>

#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "engine/commands/command.h"
#include "engine/dsp/tap/tap.h"
#include "panels/fx/fx_env.h"
#include "panels/wx/draw.h"

namespace hm {

// Colours the dynamics panels share: captions, input, output, gain reduction and key traces.
namespace dynamics_colors {
inline constexpr Rgba caption = rgb(0x6E757F);
inline constexpr Rgba light = rgb(0x9AA0A9);
inline constexpr Rgba input = rgb(0x6F7886);
inline constexpr Rgba output = rgb(0x4FB3C8);
inline constexpr Rgba reduction = rgb(0xE06A4A);
inline constexpr Rgba key = rgb(0xA98BE6);
}  // namespace dynamics_colors

// (parameter name, caption) of one knob of a panel's knob row.
using KnobEntry = std::pair<std::string_view, std::string_view>;
// [gui-thread] One row of knobs in the knob card, in slots of min(span / count, diameter + 62)
// centred on `centre_x`, their centres 8 + diameter / 2 + 2 below the card's top.
void knob_row(PanelCtx& ctx, const Rect& card, float diameter, std::span<const KnobEntry> knobs, Rgba accent,
              float centre_x, float span);

// [gui-thread] The key row: KEY label, the shell's "External sidechain" toggle and, with
// `full`, the range field, the key-listen toggle and the key high-pass field.
void sidechain_key_row(PanelCtx& ctx, ImDrawList* dl, const Rect& row, bool has_source, bool full);

// [gui-thread]
void compressor_panel(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, const CommandContext& command,
                      const std::shared_ptr<TapSet>& meters);
// [gui-thread]
void deesser_panel(PanelCtx& ctx, bool live, ImDrawList* dl, const Rect& rect, const CommandContext& command,
                   EffectPanelState& scopes);
// [gui-thread]
void gate_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, const CommandContext& command,
                const std::shared_ptr<TapSet>& meters);
// [gui-thread]
void limiter_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, const CommandContext& command,
                   const std::shared_ptr<TapSet>& meters);

// The compressor's static curve as drawn (its gain computer without the range):
// out(in) = in - reduction + make-up. [any-thread]
double compressor_curve_out(double in_db, double threshold_db, double ratio, double knee_db, double makeup_db);
// [any-thread] The ratio that puts the curve at +3 dB input where the handle was dragged: the
// rise from the threshold moved by the vertical travel, between ratio 1 and 20.
double ratio_drag_value(double start_ratio, double threshold_db, float dy, float px_per_db);
// [any-thread] The de-esser split's share of the display width on its 200 Hz .. 22 kHz axis.
float deesser_split_share(double freq_hz);
// [any-thread] The gate's OPEN pill: meters live from a running device and under 1 dB of attenuation.
bool gate_shows_open(bool live, bool running, float attenuation_db);
// [any-thread] A true-peak readout turns red more than 0.3 dB over the ceiling.
bool true_peak_over_ceiling(float true_peak_db, double ceiling_db);
// [any-thread] The limiter readout text: "{:.1} {unit}" when live and at least -90, else a dash.
std::string limiter_readout_text(float value, std::string_view unit, bool live);

}  // namespace hm
