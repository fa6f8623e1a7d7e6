/*
 * Draws the limiter's panel: level and reduction traces with a draggable ceiling line, a reduction
 * meter, four readouts and the knobs. Columns are cut from the right edge of the display, and the
 * trace well takes the width that remains. The ceiling read at the start positions the line and
 * also decides when a peak readout turns red. Without meters the graph keeps its ceiling line and
 * legend, the reduction reads 0 and the readouts show their dash.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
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

std::string limiter_readout_text(float value, std::string_view unit, bool live) {
  // NaN fails the comparison and so ends in the dash as well; -90 itself is still printed. A live
  // -3.24 with unit dBTP becomes "-3.2 dBTP".
  if (live && value >= -90.0f) return format_fixed(value, 1) + " " + std::string(unit);
  return "\xE2\x80\x94  " + std::string(unit);
}

bool true_peak_over_ceiling(float true_peak_db, double ceiling_db) {
  // The margin keeps a peak that just touches the ceiling from turning red: with a ceiling of -1
  // dB the limit is -0.7 dB.
  return true_peak_db > static_cast<float>(ceiling_db) + 0.3f;
}

namespace {

constexpr std::string_view kScope = "limiter";
constexpr Rgba kCaption = dynamics_colors::caption;
constexpr Rgba kInput = dynamics_colors::input;
constexpr Rgba kOutput = dynamics_colors::output;
constexpr Rgba kReduction = dynamics_colors::reduction;
constexpr Rgba kReadout = rgb(0xD9DCE1);
constexpr Rgba kOver = rgb(0xE05545);

}  // namespace

void limiter_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const std::shared_ptr<TapSet>& meters = env.meters;
  const Rgba accent = muted_look(command) ? kCaption : palette::amber;
  const double ceiling = ctx.param_value("ceiling_db");

  const KnobCardLayout lay = knob_card_layout(dl, rect, 1);
  const Rect& d = lay.display;
  const float w = lay.wide ? 150.0f : 104.0f;
  const Rect column{{d.max.x - w, d.min.y}, d.max};
  // From the right: readout column, gap of 8, meter 34 wide, gap of 8, traces. The 42 and 50 are
  // the sums of these parts.
  const Rect g{{d.max.x - w - 42.0f, d.min.y}, {d.max.x - w - 8.0f, d.max.y}};
  const Rect s{d.min, {d.max.x - w - 50.0f, d.max.y}};

  const Rect a = open_trace_well(dl, s);
  if (meters) {
    const TraceView view{meters, a, 240, -36.0f, 6.0f};
    db_grid(dl, a, -36.0, 6.0, 6.0);
    draw_level_trace(view, dl, 0, kInput, 0.3f, 0.7f);
    draw_level_trace(view, dl, 1, kOutput, 0.22f, 0.95f);
    draw_reduction_trace(view, dl, 2, kReduction);
  }
  // The 36 and 42 restate the trace view's -36..6 dB range, and the drag below has the same ends;
  // change them together. A ceiling of -1 dB lies at 35 / 42, about 0.83 of the height.
  const float y = a.max.y - a.height() * static_cast<float>((ceiling + 36.0) / 42.0);
  const Response grab = interact({a.min.x, y - 6.0f}, {a.max.x, y + 6.0f}, widget_id("grab", kScope, "ceil"));
  const float height = a.height();
  param_drag(ctx, grab, "ceiling_db",
             [height](double v, float, float dy, bool fine) { return scale_drag_value(v, dy, fine, height, 6.0, -36.0); });
  if (grab.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
  dl->AddLine({a.min.x, y}, {a.max.x, y}, im(grab.hot() ? palette::white : accent), grab.hot() ? 2.0f : 1.5f);
  spaced_label(dl, {a.min.x + 8.0f, y - 8.0f}, kLeftCentre, "CEILING " + format_value(UnitKind::Db, ceiling), accent);
  const LegendEntry legend[] = {{"IN", kInput}, {"OUT", kOutput}, {"GR", kReduction}};
  card_legend_header_fit(dl, s, "INPUT AFTER GAIN \xC2\xB7 OUTPUT \xC2\xB7 GAIN REDUCTION", "LEVEL", legend);
  dl->PopClipRect();

  display_well_border(dl, s);
  gain_reduction_meter(dl, g, meters ? meters->value(0) : 0.0f, 18.0f);

  // Readouts: held true peak, its maximum, momentary and short-term loudness.
  struct Row {
    std::string_view caption;
    // Index for the meters' value(); 0 is the gain reduction used above, so the rows take 1 to 4,
    // though not in that order.
    std::size_t value;
    std::string_view unit;
    // Marks the rows that are compared with the ceiling; the loudness rows keep the plain colour
    // at any value.
    bool peak;
  };
  static constexpr Row kRows[] = {
      {"TRUE PEAK", 1, "dBTP", true}, {"TRUE PEAK MAX", 4, "dBTP", true}, {"MOMENTARY", 2, "LUFS", false},
      {"SHORT-TERM", 3, "LUFS", false}};
  // The 18 is three gaps of 6 between four boxes: a display 258 high gives boxes of 60, and from
  // 274 on they stay at 64.
  const float h = std::min((d.height() - 18.0f) / 4.0f, 64.0f);
  for (std::size_t i = 0; i < 4; ++i) {
    const Row& r = kRows[i];
    // -120 lies below the -90 limit of the readout text, so missing meters show the dash.
    const float v = meters ? meters->value(r.value) : -120.0f;
    const Rgba col = r.peak && true_peak_over_ceiling(v, ceiling) ? kOver : kReadout;
    const float top = d.min.y + static_cast<float>(i) * (h + 6.0f);
    readout_box(dl, {{column.min.x, top}, {column.max.x, top + h}}, r.caption, limiter_readout_text(v, r.unit, env.live),
                col);
  }

  // The knobs share the left 70 % of the card; the look-ahead note takes the rest.
  static constexpr KnobEntry kKnobs[] = {{"gain_db", "GAIN"}, {"ceiling_db", "CEILING"}, {"release_ms", "RELEASE"}};
  const Rect& k = lay.card;
  // Centre 0.35 with width 0.7 makes the knob row run from the card's left edge to 0.7, exactly
  // where the note starts.
  knob_row(ctx, k, lay.knob_size, kKnobs, accent, k.min.x + 0.35f * k.width(), 0.7f * k.width());
  const float note_x = k.min.x + 0.7f * k.width();
  spaced_label(dl, {note_x, k.centre().y - 8.0f}, kLeftCentre, "LOOK-AHEAD", kCaption);
  // Without a project the note assumes 48 kHz, which gives 240 samples. The 5 ms stand both in the
  // factor 0.005 and in the text, so the two must change together.
  const double rate = env.project ? env.project->sample_rate : 48000.0;
  const auto samples = saturating_cast<std::uint64_t>(rate * 0.005);
  family_text(dl, FontFamily::monospace, {note_x, k.centre().y + 8.0f}, kLeftCentre,
              "5 ms \xC2\xB7 " + std::to_string(samples) + " smp", 10.0f, rgb(0x9AA0A9));
}

HM_EFFECT_PANEL(limiter_panel);

}  // namespace hm
