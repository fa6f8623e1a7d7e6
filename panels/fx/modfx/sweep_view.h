#pragma once
// What the phaser, flanger and tremolo panels share: the sweep view (two LFO cycles of what
// the oscillator does to the effect, one curve per channel, with the live oscillator position
// marked) and the rate row under it (tempo-sync picker, RATE and its neighbours, and a second
// row of knobs leaving room at its left for the panel's own controls).
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands/command.h"
#include "engine/dsp/tap/tap.h"
#include "panels/kit/cards.h"
#include "panels/kit/curves.h"
#include "panels/kit/effect_panel.h"
#include "panels/theme/draw_list.h"

namespace hm {

struct SweepAxis {
  double min = 0.0;
  double max = 1.0;
  bool log = false;
};

// (phase in cycles, channel 0 left / 1 right) -> value on the axis.
using SweepCurve = std::function<double(double, int)>;
using MarkText = std::string (*)(double);

struct SweepView {
  bool live = false;
  Rect display;
  const CommandContext* command = nullptr;
  const TapSet* taps = nullptr;  // the device's; none before it runs
  Rgba accent;
  std::uint8_t picture_kind = 0;
  std::span<const double> values;  // the panel's parameter values in catalogue order
  SweepAxis axis;
  SweepCurve curve;
  std::span<const double> marks;
  MarkText mark_text = nullptr;
};

// One knob of a rate row.
struct ModKnob {
  std::string_view name;
  std::string_view caption;
  bool log = false;
  std::string (*text)(double) = nullptr;
};

// Where `mod_rate_row` puts things.
struct RateRowGeometry {
  Rect picker;
  ImVec2 rate;                       // RATE's centre
  std::vector<ImVec2> beside;        // the knobs right of RATE
  std::vector<ImVec2> second;        // the second row's knobs
  Rect free;                         // left of the second row, for the panel's own controls
};

// [any-thread] The display less the room for labels and header.
Rect sweep_plot_rect(const Rect& display);
// [any-thread] The y of a value on the axis within the plot.
float sweep_y(const SweepAxis& axis, const Rect& plot, double value);
// [any-thread] One channel's polyline over two cycles across the plot.
std::vector<ImVec2> sweep_curve_points(const Rect& plot, const SweepAxis& axis, const SweepCurve& curve, int channel);
// [any-thread] Which of the marks (in order, by their y) get a label: none closer than 13 px
// to the last one drawn.
std::vector<bool> sweep_labels_shown(std::span<const float> ys);
// [any-thread] The widget id and content key of a sweep picture: it follows the parameter
// values, the display's size and place and dimming, and nothing else.
std::uint64_t sweep_picture_id(std::string_view track, std::uint8_t kind);
std::uint64_t sweep_picture_key(std::span<const double> values, const Rect& display, bool dim);

// [any-thread] The oscillator phase a panel marks: readout 0 wrapped to 0..1 while live with
// taps, else 0.
double live_lfo_phase(const TapSet* taps, bool live);

// [gui-thread] The static part of the sweep view: grid, cycle lines and both curves.
void draw_sweep_picture(ImDrawList* dl, const Rect& plot, const SweepView& view);
// [gui-thread] Draws the whole sweep view into its display; answers the plot rect.
Rect sweep_view(ImDrawList* dl, const SweepView& view);

// [any-thread] The rate row's layout for n knobs beside RATE and m in the second row starting
// at share d of the knob row.
RateRowGeometry rate_row_geometry(const ModFxLayout& layout, std::size_t n, std::size_t m, float d);
// [any-thread] The rate a free-running sweep keeps when synced at `sync` beats: the tempo's
// rate, limited to 0.02 .. max_hz; the present rate while not synced.
double synced_rate_hz(double sync, double rate_hz, double bpm, double max_hz);

// [gui-thread] The rate row and second row; answers the free rect at the second row's left.
Rect mod_rate_row(FxPanelEnv& env, const ModFxLayout& layout, ImDrawList* dl, const CommandContext& command,
                  Rgba accent, std::span<const NoteRow> options, std::span<const ModKnob> beside,
                  std::span<const ModKnob> second, float d);

}  // namespace hm
