/*
 * Turns the parameters of three modulation effects into panels that share one drawing recipe. Each
 * panel function reads its parameters, fills a ModPanel with curve, axis, marks and knob lists,
 * and hands it to draw_mod_panel, which draws the sweep view, header and rate row and then gives
 * the free rect back for the panel's own controls. ModPanel and SweepView refer to tags, marks and
 * values through spans, so those arrays must stay alive in the panel function until drawing ends.
 * The small functions between are pure and turn parameter values into texts, axes and indices.
 */
#include "panels/fx/modfx/mod_panels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/kit/cards.h"
#include "panels/kit/curves.h"
#include "panels/kit/knob_texts.h"
#include "panels/kit/sync_picker.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

constexpr Rgba kRight = palette::teal;
constexpr Rgba kNote = palette::text_dim;

// The number is the cycle length in beats, as synced_rate_hz divides by it: 4 at 120 BPM gives 120
// / 60 / 4 = 0.5 Hz. 0 means not synced.
constexpr NoteRow kSweepSync[] = {{0, "Free"}, {1, "1/4"}, {2, "1/2"}, {4, "1 bar"}, {8, "2 bars"}, {16, "4 bars"}};
constexpr NoteRow kTremoloSync[] = {{0, "Free"},    {0.125, "1/32"}, {0.25, "1/16"},
                                    {0.5, "1/8"},   {1, "1/4"},      {2, "1/2"}};

// The mute look replaces the accent only; kRight is a constant and keeps its colour.
Rgba panel_accent(const CommandContext& command, std::uint32_t hex) {
  return muted_look(command) ? palette::label : rgb(hex);
}

// Values come in the order of the device's parameter list, empty without a device. They end up in
// the key of the cached sweep picture, so a changed parameter redraws it. The view keeps just a
// span, hence each panel holds the result in a local.
std::vector<double> param_values(const PanelCtx& ctx) {
  std::vector<double> out;
  if (const DeviceInfo* info = ctx.device())
    for (const ParamSpec& s : info->params) out.push_back(ctx.param_value(s.name));
  return out;
}

// MarkText is a plain function pointer taking a double, so this adapter narrows for the float
// formatter.
std::string ms_or_zero(double x) { return fmt_ms_or_zero(static_cast<float>(x)); }

// The steps every modulation panel takes; `extras` draws the panel's own controls in the free
// rect and `over_plot` whatever goes over the plot before the header.
struct ModPanel {
  std::string_view title;
  std::span<const HeaderTag> tags;
  // Owned, unlike the title and tags, because the text is built anew from the values each frame.
  std::string note;
  SweepView view;
  std::span<const NoteRow> sync;
  std::span<const ModKnob> beside;
  std::span<const ModKnob> second;
  // Where the second knob row starts, as a fraction of the knob row's width; what lies left of it
  // becomes the free rect.
  float share = 0.0f;
};

// The order is layering: sweep_view fills the display well, so anything drawn before it would be
// covered. over_plot runs after sweep_view has popped its clip rect and must keep inside the plot
// by itself.
template <class OverPlot, class Extras>
void draw_mod_panel(FxPanelEnv& env, ImDrawList* ui, const ModFxLayout& layout, CommandContext& command,
                    ModPanel& p, OverPlot&& over_plot, Extras&& extras) {
  const Rect plot = sweep_view(ui, p.view);
  over_plot(plot);
  mod_fx_header(ui, layout.display, p.title, p.tags, p.note, kNote);
  display_well_border(ui, layout.display);
  const Rect free = mod_rate_row(env, layout, ui, command, p.view.accent, p.sync, p.beside, p.second, p.share);
  extras(free);
}

// Leaves axis, curve and marks for the caller to fill. The view holds pointers to the command and
// the taps, so it is meant for the current frame only. `kind` keeps the cached pictures of
// different panels on one track apart.
SweepView base_view(FxPanelEnv& env, const ModFxLayout& layout, const CommandContext& command, Rgba accent,
                    std::uint8_t kind, std::span<const double> values) {
  SweepView v;
  v.live = env.live;
  v.display = layout.display;
  v.command = &command;
  v.taps = env.meters.get();
  v.accent = accent;
  v.picture_kind = kind;
  v.values = values;
  return v;
}

}  // namespace

// `per` is appended only in the synced case; a NaN sync fails the comparison and shows the rate in
// Hz.
std::string mod_rate_text(double sync, double rate_hz, std::string_view per) {
  if (sync > 0.0) return sync_division_label(sync) + std::string(per);
  return format_fixed(rate_hz, 2) + " Hz";
}

// Two stages make one notch: 6 stages give "3 notches", 2 or 3 give "1 notch", and 0 is still
// shown as 1. The plural starts at 4 stages, where s / 2 reaches 2.
std::string phaser_note(double sync, double rate_hz, double stages) {
  const long s = round_to<long>(stages);
  const long n = std::max(1L, s / 2);
  return mod_rate_text(sync, rate_hz, " per sweep") + " \xC2\xB7 " + std::to_string(n) + " notch" +
         (s >= 4 ? "es" : "");
}

std::string_view flanger_title(bool through_zero) {
  return through_zero ? "DELAY \xC2\xB7 THROUGH ZERO" : "DELAY";
}

// The 0.5 ms floor keeps the axis from collapsing to zero length, which sweep_y would divide by. A
// delay of 5 gives -5..5 through zero and 0..5 otherwise.
SweepAxis flanger_axis(double delay_ms, bool through_zero) {
  const double d = std::max(delay_ms, 0.5);
  return {through_zero ? -d : 0.0, d, false};
}

// The tolerance is strictly under one degree: 179.5 counts as auto-pan, 179 does not.
std::string_view tremolo_mode_tag(double phase) {
  if (std::fabs(phase - 180.0) < 1.0) return "AUTO-PAN";
  if (phase < 1.0) return "TREMOLO";
  return "STEREO TREMOLO";
}

// Uses the same limits as tremolo_mode_tag, so the header tag and the selected cell agree.
std::optional<std::size_t> tremolo_mode_index(double phase) {
  if (phase < 1.0) return 0;
  if (std::fabs(phase - 180.0) < 1.0) return 1;
  return std::nullopt;
}

// The clamp keeps the index within the four cells of the shape picker: 2.4 becomes 2 and 7 becomes
// 3.
int tremolo_shape_index(double shape) { return std::clamp(round_to<int>(shape), 0, 3); }

void phaser_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const ModFxLayout layout = mod_fx_layout(ui, rect);
  const Rgba accent = panel_accent(command, 0x57B894);
  const auto values = param_values(ctx);
  // Spread is in degrees while the curves count phase in cycles: 90 becomes 0.25.
  const PhaserShape shape{ctx.param_value("center_hz"), ctx.param_value("depth"), ctx.param_value("spread") / 360.0};

  ModPanel p;
  p.title = "SWEEP";
  const HeaderTag tags[] = {{"LEFT", accent}, {"RIGHT", kRight}};
  p.tags = tags;
  p.note = phaser_note(ctx.param_value("sync"), ctx.param_value("rate_hz"), ctx.param_value("stages"));
  p.view = base_view(env, layout, command, accent, 2, values);
  // The log axis spaces decades evenly: 1000 Hz lands at log(20) / log(320), about 0.52 of the
  // height.
  p.view.axis = {50.0, 16000.0, true};
  p.view.curve = [shape](double phase, int channel) { return phaser_lfo_shape(phase, channel, shape); };
  static constexpr double kMarks[] = {100.0, 1000.0, 10000.0};
  p.view.marks = kMarks;
  p.view.mark_text = fmt_hz;
  p.sync = kSweepSync;
  static constexpr ModKnob kBeside[] = {{"depth", "DEPTH", false, fmt_percent}, {"mix", "MIX", false, fmt_percent}};
  static constexpr ModKnob kSecond[] = {{"stages", "STAGES", false, fmt_whole},
                                        {"feedback", "RESONANCE", false, fmt_signed_percent},
                                        {"center_hz", "CENTER", true, fmt_hz},
                                        {"spread", "STEREO", false, fmt_degrees}};
  p.beside = kBeside;
  p.second = kSecond;
  // The four knobs take the whole row. The free rect then ends left of where it begins, so the
  // extras callback has to stay empty.
  p.share = 0.0f;
  draw_mod_panel(env, ui, layout, command, p, [](const Rect&) {}, [](const Rect&) {});
}

void flanger_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const ModFxLayout layout = mod_fx_layout(ui, rect);
  const Rgba accent = panel_accent(command, 0xD98AC0);
  const auto values = param_values(ctx);
  const double delay = ctx.param_value("delay_ms");
  const bool through_zero = ctx.param_value("through_zero") > 0.5;
  const FlangerShape shape{delay, ctx.param_value("depth"), ctx.param_value("spread") / 360.0, through_zero};

  ModPanel p;
  p.title = flanger_title(through_zero);
  const HeaderTag tags[] = {{"LEFT", accent}, {"RIGHT", kRight}};
  p.tags = tags;
  p.note = mod_rate_text(ctx.param_value("sync"), ctx.param_value("rate_hz"), " per sweep");
  p.view = base_view(env, layout, command, accent, 3, values);
  p.view.axis = flanger_axis(delay, through_zero);
  p.view.curve = [shape](double phase, int channel) { return flanger_sweep_shape(phase, channel, shape); };
  // A quarter, half and three quarters up the axis, from 0.5 ms of delay on: 8 ms gives -4, 0, 4
  // through zero and 2, 4, 6 otherwise. The array needs a name because the view only refers to it.
  const std::array<double, 3> marks = through_zero ? std::array<double, 3>{-0.5 * delay, 0.0, 0.5 * delay}
                                                   : std::array<double, 3>{0.25 * delay, 0.5 * delay, 0.75 * delay};
  p.view.marks = marks;
  p.view.mark_text = ms_or_zero;
  p.sync = kSweepSync;
  static constexpr ModKnob kBeside[] = {{"depth", "DEPTH", false, fmt_percent},
                                        {"feedback", "FEEDBACK", false, fmt_signed_percent},
                                        {"mix", "MIX", false, fmt_percent}};
  static constexpr ModKnob kSecond[] = {{"delay_ms", "DELAY", true, fmt_ms_auto},
                                        {"spread", "STEREO", false, fmt_degrees}};
  p.beside = kBeside;
  p.second = kSecond;
  p.share = 0.4f;
  const float k2 = layout.knob_size;
  draw_mod_panel(
      env, ui, layout, command, p,
      [&](const Rect& plot) {
        if (!through_zero) return;
        // The axis is symmetric in this mode, so zero delay lies exactly at half height.
        const float y = plot.min.y + plot.height() / 2.0f;
        add_dashed_line(ui, {plot.min.x, y}, {plot.max.x, y}, palette::text_dim, 1.0f, 4.0f, 3.0f);
      },
      [&](const Rect& free) {
        const float w = std::min(free.width(), 150.0f);
        // The free rect starts 6 px into the knob row, as the knobs do, so half a knob size down
        // lines the toggle up with the knob centres.
        const float cx = free.centre().x, cy = free.min.y + k2 / 2.0f;
        const Rect toggle{{cx - w / 2.0f, cy - 11.0f}, {cx + w / 2.0f, cy + 11.0f}};
        param_toggle(ctx, toggle, "through_zero", "Through zero", accent);
        spaced_label(ui, {cx, toggle.max.y + 10.0f}, kCentre, "MODE", palette::text_dim);
      });
}

void tremolo_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const ModFxLayout layout = mod_fx_layout(ui, rect);
  const Rgba accent = panel_accent(command, 0xD46A6A);
  const auto values = param_values(ctx);
  const double phase = ctx.param_value("phase");
  const int shape_index = tremolo_shape_index(ctx.param_value("shape"));
  const TremoloShape shape{shape_index, ctx.param_value("mix"), ctx.param_value("depth"), phase / 360.0};

  ModPanel p;
  p.title = "LEVEL";
  const HeaderTag tags[] = {{tremolo_mode_tag(phase), accent}, {"LEFT", accent}, {"RIGHT", kRight}};
  p.tags = tags;
  p.note = mod_rate_text(ctx.param_value("sync"), ctx.param_value("rate_hz"), " per cycle");
  p.view = base_view(env, layout, command, accent, 4, values);
  // The 5 % headroom keeps full gain visible below the top edge, at 1 / 1.05 or about 95 % of the
  // height.
  p.view.axis = {0.0, 1.05, false};
  p.view.curve = [shape](double q, int channel) { return tremolo_gain_shape(q, channel, shape).first; };
  static constexpr double kMarks[] = {0.25, 0.5, 0.75, 1.0};
  p.view.marks = kMarks;
  p.view.mark_text = fmt_percent;
  p.sync = kTremoloSync;
  static constexpr ModKnob kBeside[] = {{"depth", "DEPTH", false, fmt_percent}, {"mix", "MIX", false, fmt_percent}};
  static constexpr ModKnob kSecond[] = {{"phase", "STEREO PHASE", false, fmt_degrees},
                                        {"smooth_ms", "SMOOTHING", false, fmt_ms_1}};
  p.beside = kBeside;
  p.second = kSecond;
  p.share = 0.58f;
  draw_mod_panel(env, ui, layout, command, p, [](const Rect&) {}, [&](const Rect& free) {
    const float row = sync_row_height(free.height());
    const Rect shapes{free.min, {free.max.x, free.min.y + row}};
    const Rect modes{{free.min.x, shapes.max.y + 5.0f}, {free.max.x, shapes.max.y + 5.0f + row}};
    static constexpr std::string_view kShapes[] = {"Sine", "Triangle", "Square", "Saw"};
    static constexpr std::string_view kModes[] = {"Tremolo (both sides)", "Auto-pan (side to side)"};
    // The largest size_t matches no cell, so a phase such as 90 leaves both modes unselected.
    constexpr auto kNone = static_cast<std::size_t>(-1);
    if (auto s = segment_picker(shapes, widget_id("trem_shape", command.track, "shape"), kShapes,
                                static_cast<std::size_t>(shape_index), accent))
      ctx.set_params_json(Json{{"shape", static_cast<double>(*s)}});
    // The mode is no parameter of its own: it is read from the phase, and a pick writes phase 0 or
    // 180.
    if (auto m = segment_picker(modes, widget_id("trem_mode", command.track, "phase"), kModes,
                                tremolo_mode_index(phase).value_or(kNone), accent))
      ctx.set_params_json(Json{{"phase", *m == 0 ? 0.0 : 180.0}});
  });
}

HM_EFFECT_PANEL(phaser_panel);
HM_EFFECT_PANEL(flanger_panel);
HM_EFFECT_PANEL(tremolo_panel);

}  // namespace hm
