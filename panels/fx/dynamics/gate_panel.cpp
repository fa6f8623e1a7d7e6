/*
 * Draws the gate's panel from parameter values and metering taps, and turns drags and knob moves
 * into parameter edits. The trace well is opened first and its content (threshold fill, traces,
 * drag line, pill) is drawn before the clip is popped; the key row, border, reduction meter and
 * knobs follow outside it. One attenuation value feeds both the pill and the reduction meter. The
 * macro at the end registers the panel.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "panels/fx/dynamics/dynamics_panels.h"
#include "panels/kit/cards.h"
#include "panels/kit/meters.h"
#include "panels/kit/traces.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {

// Without a running device the answer is false whatever the attenuation: 0.4 dB on a live gate
// reads open, exactly 1 dB already reads closed.
bool gate_shows_open(bool live, bool running, float attenuation_db) { return live && running && attenuation_db < 1.0f; }

namespace {

constexpr std::string_view kScope = "gate";
constexpr Rgba kCaption = dynamics_colors::caption;
constexpr Rgba kKey = dynamics_colors::key;
constexpr Rgba kInput = dynamics_colors::input;

}  // namespace

void gate_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const std::shared_ptr<TapSet>& meters = env.meters;
  const Rgba accent = muted_look(command) ? kCaption : palette::green;
  const bool has_source = command.sidechain.has_value();
  const double threshold = ctx.param_value("threshold_db");
  const double range = ctx.param_value("range_db");

  const KnobCardLayout lay = knob_card_layout(dl, rect, 1);
  const Rect& d = lay.display;
  const Rect s{d.min, {d.max.x - 42.0f, d.max.y - 30.0f}};
  // The meter column is 34 wide with a gap of 8 to the traces; the bottom 30 are left for the key
  // row, 22 high with the same gap of 8.
  const Rect g{{d.max.x - 34.0f, d.min.y}, {d.max.x, d.max.y - 30.0f}};
  const Rect row{{d.min.x, d.max.y - 22.0f}, d.max};

  const Rect a = open_trace_well(dl, s);
  // Height of the threshold on the -84..0 dB scale that the traces and the drag use: -21 dB gives
  // 63 / 84 = 0.75. The three must keep the same limits, or the line would no longer match the
  // levels behind it.
  const float t = std::min(std::max(static_cast<float>((threshold + 84.0) / 84.0), 0.0f), 1.0f);
  const float y = a.max.y - t * a.height();
  dl->AddRectFilled({a.min.x, y}, a.max, im(with_alpha(accent, 0.05f)));

  float attenuation = 0.0f;
  if (meters) {
    const TraceView view{meters, a, 240, -84.0f, 0.0f};
    db_grid(dl, a, -84.0, 0.0, 12.0);
    draw_level_trace(view, dl, 0, kInput, 0.28f, 0.7f);
    draw_level_trace(view, dl, 1, accent, 0.3f, 1.0f);
    // The key trace needs both a chosen source and a third tap, so the size is checked before tap
    // 2 is drawn.
    if (has_source && meters->taps.size() >= 3) draw_level_trace(view, dl, 2, kKey, 0.0f, 0.95f);
    attenuation = std::max(meters->value(0), 0.0f);  // NaN reads as 0 too
  }

  // The line is at most 2 thick, so the pointer gets a strip reaching 6 above and below it.
  const Response grab = interact({a.min.x, y - 6.0f}, {a.max.x, y + 6.0f}, widget_id("grab", kScope, "thr"));
  const float height = a.height();
  param_drag(ctx, grab, "threshold_db",
             [height](double v, float, float dy, bool fine) { return scale_drag_value(v, dy, fine, height, 0.0, -84.0); });
  if (grab.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
  // Line and label use the threshold read at the top of the function, so a drag handled just above
  // moves them in the next frame at the earliest.
  dl->AddLine({a.min.x, y}, {a.max.x, y}, im(grab.hot() ? palette::white : palette::amber), grab.hot() ? 2.0f : 1.5f);
  spaced_label(dl, {a.min.x + 8.0f, y - 8.0f}, kLeftCentre, "THRESHOLD " + format_value(UnitKind::Db, threshold),
               palette::amber);

  const bool open = gate_shows_open(env.live, meters != nullptr, attenuation);
  const ImVec2 p0{s.max.x - 56.0f, s.min.y + 3.0f}, p1{s.max.x - 6.0f, s.min.y + 18.0f};
  dl->AddRectFilled(p0, p1, im(open ? lerp_color(rgb(0x0D0E10), accent, 0.45f) : palette::button), 3.0f);
  spaced_label(dl, {(p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f}, kCentre, open ? "OPEN" : "CLOSED",
               open ? palette::white : rgb(0x9AA0A9));
  spaced_label(dl, {s.min.x + 8.0f, s.min.y + 10.0f}, kLeftCentre,
               has_source ? "INPUT \xC2\xB7 GATED OUTPUT \xC2\xB7 KEY" : "INPUT \xC2\xB7 GATED OUTPUT", kCaption);
  // The border and the meter lie on or beyond the edge of the well, so the clip has to end before
  // they are drawn.
  dl->PopClipRect();

  sidechain_key_row(ctx, dl, row, has_source, false);
  display_well_border(dl, s);
  // The sign of the range is flipped for the meter: -40 dB passes 40, while -3 dB is raised to the
  // floor of 6.
  gain_reduction_meter(dl, g, attenuation, static_cast<float>(std::max(-range, 6.0)));

  static constexpr KnobEntry kKnobs[] = {{"threshold_db", "THRESHOLD"}, {"range_db", "RANGE"}, {"attack_ms", "ATTACK"},
                                         {"hold_ms", "HOLD"}, {"release_ms", "RELEASE"}};
  knob_row(ctx, lay.card, lay.knob_size, kKnobs, accent, lay.card.centre().x, lay.card.width());
}

HM_EFFECT_PANEL(gate_panel);

}  // namespace hm
