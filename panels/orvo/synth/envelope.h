#pragma once
// The envelope card (four envelope tabs with activity dots, where the chosen one is routed, its
// graph and eight knobs) and the graph itself, whose stage points drag the envelope's times and
// sustain. The SYNTH view shows the amp envelope's graph without the hold handle.
#include <imgui.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands/command.h"
#include "panels/orvo/panel_state.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"
#include "panels/widgets/response.h"

namespace hm {

enum class EnvStage : std::uint8_t { attack, hold, decay, sustain, release };

// An envelope's eight values in row order: attack, hold, decay (ms), sustain (0..1), release
// (ms), then the attack, decay and release curves (-1..1).
using EnvValues = std::array<float, 8>;

// Where an envelope's stages fall in a graph's plot area.
struct EnvGeometry {
  float x = 0, top = 0, bottom = 0, width = 0, height = 0, quarter = 0;
  float attack_end = 0, hold_end = 0, decay_end = 0, sustain_end = 0, release_end = 0;
  float sustain_y = 0;
};

// [any-thread] The eased fraction of a stage at t (0..1) for curve amount c; straight within
// 0.001 of zero.
float env_curve_shape(float t, float c);
// [any-thread] The stages of `v` in graph rectangle `r` (plot = r less 14 left and right, 12
// top and bottom); the row of the envelope's first value is `first_row`.
EnvGeometry env_geometry(const Rect& r, std::size_t first_row, const EnvValues& v);
// [any-thread] The 77 points of the curve: attack, the hold's end, decay, the sustain's end,
// release.
std::vector<ImVec2> env_curve_points(const EnvGeometry& g, const EnvValues& v);

// [any-thread] The handles' drag laws: a time moves by the cube-root position over a quarter
// of the plot width, the sustain by the plot height; `fine` takes a fifth of the distance.
double env_time_drag(double start, double lo, double hi, float dx, float quarter, bool fine);
double env_sustain_drag(double start, float dy, float height, bool fine);

// [any-thread] Live values of envelope sources 1..4 (0 each without a valid snapshot).
std::array<float, 4> orvo_env_activity(const ModSnapshot& snapshot);
// [any-thread] Absolute live values of the LFO sources 5..8 (0 each without a valid snapshot).
std::array<float, 4> orvo_lfo_activity(const ModSnapshot& snapshot);
// [any-thread] The destination names of the rows driven by envelope n (0..3), in row order.
std::vector<std::string> orvo_env_targets(std::span<const ModRow> rows, std::size_t n);
// [any-thread] The same for LFO n (0..3).
std::vector<std::string> orvo_lfo_targets(std::span<const ModRow> rows, std::size_t n);
// [any-thread] The card's routing line for envelope e (0..3).
std::string orvo_env_routing_text(std::span<const ModRow> rows, std::size_t e);

// [gui-thread] A handle's drag: the same flow as the Orvo bar drag, with the handle's law.
double orvo_handle_drag(PanelCtx& ctx, const Response& response, std::string_view name, EnvStage stage,
                        const EnvGeometry& g);

// [gui-thread] The graph of envelope `env` (0..3, clamped) in `r`.
void orvo_envelope_graph(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const ModSnapshot& snapshot,
                         const Rect& r, std::string_view track, const CommandContext& command, std::size_t env,
                         bool show_hold);

// [gui-thread] The envelope card in `card`.
void orvo_env_lfo_section(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const ModSnapshot& snapshot,
                          const Rect& card, std::string_view track, const CommandContext& command);

}  // namespace hm
