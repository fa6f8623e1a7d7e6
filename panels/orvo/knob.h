#pragma once
// The Orvo knob: turns one parameter row, shows what modulates it (a ring over the summed
// depths and a dot at the live value), takes modulation sources dropped on it, resets on a
// double click and offers a menu on a secondary click. Also the two modulation readings other
// pictures share, and the dial painter.
#include <imgui.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/commands/command.h"
#include "engine/dsp/orvo/patch/mod_rows.h"
#include "panels/orvo/panel_state.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

struct ModRing {
  float neg = 0.0f;  // summed downward depth, 0 or less
  float pos = 0.0f;  // summed upward depth, 0 or more
  Rgba colour;       // of the first row's source
  float live = 0.0f;  // the live offset, in positions of Orvo's knob curve
};

inline constexpr std::string_view kOrvoKnobModHint =
    "Drag up/down \xC2\xB7 Shift for fine \xC2\xB7 double-click to reset \xC2\xB7 right-click for modulation";

// [any-thread] The colour of a source's kind: envelopes, LFOs, macros, the rest.
Rgba orvo_source_colour(std::size_t source);
// [any-thread] Sources that swing both ways.
bool orvo_source_bipolar(std::size_t source);
// [any-thread] The depth a source gets when dropped on a knob: 0.2 for the LFOs, else 0.3.
double orvo_drop_amount(std::size_t source);

// [any-thread] The ring of the rows that drive `row`, or none.
std::optional<ModRing> orvo_mod_ring(const ModSnapshot& snapshot, std::size_t row);
// [any-thread] The value a display shows for `row`: `value` moved by the live modulation.
double orvo_live_value(const ModSnapshot& snapshot, std::size_t row, double value);

// [gui-thread] The dial: track, value arc from the origin, disc, rim light and pointer.
void orvo_knob_face(ImDrawList* dl, float cx, float cy, float size, float position, float origin, bool hot,
                    Rgba accent);

// [gui-thread] Draws and runs the knob of `row` for one frame; answers the value it shows (0,
// with nothing drawn, for a row the device's catalogue lacks).
double orvo_knob(PanelCtx& ctx, const OrvoPanelState& page, const ModSnapshot& snapshot, float cx, float cy,
                 float size, std::string_view track, const CommandContext& command, std::size_t row,
                 std::string_view caption, Rgba accent);

// The knob menu's requests of one frame.
struct KnobMenuRequests {
  std::optional<ModRow> remove;  // the row whose button was clicked
  bool reset = false;
};

// [any-thread] The text of a row's remove button.
std::string orvo_knob_menu_remove_text(const ModRow& row, std::string_view name);
// [gui-thread] The menu's contents, drawn into the open popup; a click closes it.
void orvo_knob_menu(std::span<const ModRow> rows, std::size_t row, std::string_view name, KnobMenuRequests& out);

// [any-thread] The arguments of a `synth_patch` that writes one row.
Json orvo_mod_patch_args(std::string_view track, std::size_t source, std::string_view destination, double amount);
// [gui-thread] Takes one modulation row off: by `synth_patch` when that command would clear
// this very slot, else by setting the slot's four rows back to their defaults in one write (a
// pair's first slot may be another, earlier or inactive, slot).
void orvo_remove_mod(PanelCtx& ctx, std::string_view track, const ModRow& row);

}  // namespace hm
