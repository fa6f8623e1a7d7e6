#pragma once
// One frame of the EQ panel as its parts share it: the bands read once, the derived values
// and the frame's selection. Built by `eq_panel`, read by the graph, strip and menu.
#include <imgui.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/commands/command.h"
#include "panels/fx/eq/band_ops.h"
#include "panels/fx/eq/eq_panel_state.h"
#include "panels/fx/eq/eq_view.h"
#include "panels/kit/effect_panel.h"

namespace hm {

// The plug-in's own track name, which the band-add command is given as its plugin.
inline constexpr std::string_view kEqPluginTrack = "plugin";

struct EqFrame {
  FxPanelEnv& env;
  PanelCtx& ctx;
  CommandContext& command;
  EqPanelState& view;
  ImDrawList* dl;
  EqLayout layout;
  std::array<EqBandParams, kEqBands> bands{};
  double scale = 1.0;
  std::size_t solo = 0;                    // soloed band number, 0 for none
  std::array<double, kEqBands> readouts{};  // each band's dynamic gain offset now, dB
  double make_up_db = 0.0;                 // the auto gain's present make-up
  bool has_taps = false;
  bool dim = false;
  double sample_rate = 48000.0;
  std::optional<std::size_t> selected;  // the frame selection
  std::optional<std::size_t> hover;

  EqBandOpCtx ops() { return {ctx, view.selected_band}; }
  bool band_on(std::optional<std::size_t> b) const { return b && *b < kEqBands && bands[*b].on; }
  Rgba colour(std::size_t band) const { return dim ? kEqDimmed : eq_band_colour(band); }
};

// [gui-thread] Background, grids, spectra and curves, under the handles.
void draw_eq_graph_under(EqFrame& f);
// [gui-thread] The graph's pointer, wheel and menu handling.
void eq_graph_interaction(EqFrame& f);
// [gui-thread] Handles, readout bubble, empty hint and outline.
void draw_eq_graph_over(EqFrame& f);
// [gui-thread] The header row above the graph and the selected band's strip below it.
void draw_eq_header(EqFrame& f);
void draw_eq_strip(EqFrame& f);

// [gui-thread] The body of the graph's pop-up menu: the target band's edits, or adding a band
// at the point where the menu was opened.
void eq_band_menu(std::optional<std::size_t> target, std::span<const EqBandParams> bands, EqBandOpCtx ops,
                  std::string_view track, double menu_hz, double menu_db);

// [any-thread] Premultiplied colour at an alpha byte.
inline Rgba eq_alpha(Rgba c, int a) { return with_alpha(c, (static_cast<float>(a) + 0.5f) / 255.0f); }

// [gui-thread] A 1-point outline just inside the rectangle.
inline void eq_outline_inside(ImDrawList* dl, const Rect& r, Rgba c, float rounding) {
  const Rect in = r.shrink(0.5f, 0.5f, 0.5f, 0.5f);
  dl->AddRect(in.min, in.max, im(c), rounding, 0, 1.0f);
}

}  // namespace hm
