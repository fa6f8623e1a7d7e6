/*
 * Lays out and runs the bus compressor's panel, reading its parameters through the panel context
 * and writing them back there. The display area is split into meter columns with a sidechain row
 * beneath, and the threshold line is laid over the rectangle that the column frame returns. The
 * card below holds three stepped pickers, placed from left to right by a running x position. A
 * wide layout shows the mix as a knob on the card, a narrow one as a field on the sidechain row.
 */
#include <algorithm>
#include <array>
#include <string>

#include "engine/catalog/catalog.h"
#include "panels/fx/classic/classic_panels.h"
#include "panels/kit/control_rows.h"
#include "panels/kit/traces.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {

// The graph covers 54 dB, from -48 at `g1` to +6 at `g0`: on a graph 108 px high, -21 dB lies 54
// px above the bottom. Values beyond the range aren't clamped and land outside it.
float bus_threshold_y(double threshold_db, float g0, float g1) {
  return g1 - static_cast<float>((threshold_db + 48.0) / 54.0) * (g1 - g0);
}

namespace {

// A stepped picker whose selected cell is the nearest step of the parameter's value.
template <std::size_t N>
std::optional<std::size_t> step_picker(PanelCtx& ctx, ImDrawList* dl, const Rect& r, std::string_view salt,
                                       std::string_view name, const std::array<std::string_view, N>& labels,
                                       std::span<const double> steps, std::optional<std::size_t> forced,
                                       std::string_view caption, Rgba accent) {
  // Snapping first makes the exact comparison below possible, so `steps` must hold the very values
  // the snap gives; with no match the first cell is shown as selected.
  const double v = snap_stepped_param("buscomp", name, ctx.param_value(name));
  std::size_t selected = 0;
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (steps[i] == v) selected = i;
  // `labels` may be longer than `steps`, so the cell returned can lie past the last step, and the
  // caller must handle it before indexing its values. `forced` lets such a cell show as selected.
  const auto hit = captioned_picker(dl, r, "buscomp", salt, labels, forced.value_or(selected), caption, accent);
  return hit;
}

// A numeric field ending at `right` on the sidechain row, with its caption to its left.
float row_field(PanelCtx& ctx, ImDrawList* dl, const Rect& row, float right, std::string_view name, UnitKind kind,
                std::string_view caption, float gap) {
  ImVec2 cursor{right - kNumberFieldSize.x, row.centre().y - kNumberFieldSize.y * 0.5f};
  param_field(ctx, cursor, name, "", kind);
  // Gives back the caption's left edge, from which the caller can place the next field further
  // left.
  return spaced_label(dl, {right - kNumberFieldSize.x - gap, row.centre().y}, kRightCentre, caption,
                      dynamics_colors::caption)
      .min.x;
}

void threshold_handle(PanelCtx& ctx, ImDrawList* dl, const Rect& card, Rgba accent) {
  const float g0 = card.min.y + 21.0f, g1 = card.max.y;
  // Read once, before the drag is handled, so the line, its grab area and the number agree within
  // a frame.
  const double threshold = ctx.param_value("threshold_db");
  const float y = bus_threshold_y(threshold, g0, g1);
  const Rect inside = card.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  // Keeps the line and its text inside the card's border, even near the ends of the range. It must
  // be paired with the pop at the end.
  dl->PushClipRect(inside.min, inside.max, true);
  // The strip reaches 6 px either side of the line but is cut at the graph's ends, so it doesn't
  // cover what lies above.
  const Response r = interact({card.min.x, std::max(y - 6.0f, g0)}, {card.max.x, std::min(y + 6.0f, g1)},
                              widget_id("grab", "buscomp", "bus_thr"));
  const float height = g1 - g0;
  // The 6 and -48 must match the range in `bus_threshold_y`, or the line would drift from the
  // pointer during a drag.
  param_drag(ctx, r, "threshold_db",
             [height](double s, float, float dy, bool fine) { return scale_drag_value(s, dy, fine, height, 6.0, -48.0); });
  if (r.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
  add_dashed_line(dl, {card.min.x, y}, {card.max.x, y}, r.hot() ? accent : with_alpha(accent, 204.0f / 255.0f),
                  r.hot() ? 1.5f : 1.0f, 4.0f, 3.0f);
  family_text(dl, FontFamily::monospace, {card.min.x + 8.0f, y - 7.0f}, kLeftCentre, format_value(UnitKind::Db, threshold),
              9.0f, accent);
  dl->PopClipRect();
}

}  // namespace

void bus_comp_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const std::shared_ptr<TapSet>& meters = env.meters;
  const bool muted = muted_look(command);
  const bool meters_on = env.live && !muted;
  const Rgba accent = muted ? dynamics_colors::caption : rgb(0x5B8DEF);
  // The key shows whenever the sidechain entry is present: in the plug-in its source is always
  // the host, so waiting for a slot as the source would never show it.
  const bool keyed = command.sidechain.has_value();

  KnobCardLayout lay = knob_card_layout(dl, rect, 1);
  // Kept before the display is shortened, because the row is placed from the original bottom. With
  // a bottom at 300 the row takes 278 to 300 and the columns end at 270, leaving an 8 px gap.
  const float bottom = lay.display.max.y;
  // The space left free on the right holds the numeric fields: one in the wide layout, two in the
  // narrow one, hence the larger reserve.
  const Rect row{{lay.display.min.x, bottom - 22.0f}, {lay.display.max.x - (lay.wide ? 120.0f : 196.0f), bottom}};
  // Must come before the columns are laid out, since they take their height from this rectangle.
  lay.display.max.y = bottom - 30.0f;
  const ColumnLayout cols = classic_meter_columns(dl, lay);
  const Rect below = classic_frame(ctx, dl, cols, meters, 12.0f, meters_on,
                                   keyed ? std::optional<StripBadge>({"KEYED", dynamics_colors::key}) : std::nullopt,
                                   keyed, {"threshold_db", "THRESHOLD", "HOW MUCH"},
                                   {"makeup_db", "MAKE-UP", "LEVEL OUT"}, accent);
  threshold_handle(ctx, dl, below, accent);

  sidechain_key_row(ctx, dl, row, keyed, false);
  const Rect full_row{{row.min.x, row.min.y}, {lay.display.max.x, bottom}};
  if (lay.wide) {
    row_field(ctx, dl, full_row, full_row.max.x, "sc_hpf_hz", UnitKind::Hz, "SC HPF", 6.0f);
  } else {
    // The mix field goes first because its caption's left edge decides where the filter field
    // ends.
    const float mix_label = row_field(ctx, dl, full_row, full_row.max.x, "mix", UnitKind::Percent, "MIX", 5.0f);
    row_field(ctx, dl, full_row, mix_label - 10.0f, "sc_hpf_hz", UnitKind::Hz, "SC HPF", 5.0f);
  }

  const Rect& k = lay.card;
  const float c = k.min.y + 8.0f + lay.knob_size / 2.0f;
  const float u = lay.wide ? 34.0f : 26.0f, gap = lay.wide ? 16.0f : 10.0f;
  float x = k.min.x + 10.0f;
  // Each call takes the next stretch of the card and moves `x` on, so the order of calls is the
  // order on screen. In the wide layout three cells take 102 px, and the next picker starts 118 px
  // after the first.
  auto cells = [&](float width) {
    const Rect r{{x, c - 9.0f}, {x + width, c + 13.0f}};
    x += width + gap;
    return r;
  };
  // Values and labels are matched by index and must be changed together. The release has one label
  // more than it has values: its last cell is the automatic mode.
  static constexpr std::array<double, 3> kRatios = {2, 4, 10};
  static constexpr std::array<double, 6> kAttacks = {0.1, 0.3, 1, 3, 10, 30};
  static constexpr std::array<double, 4> kReleases = {0.1, 0.3, 0.6, 1.2};
  static constexpr std::array<std::string_view, 3> kRatioLabels = {"2", "4", "10"};
  static constexpr std::array<std::string_view, 6> kAttackLabels = {".1", ".3", "1", "3", "10", "30"};
  static constexpr std::array<std::string_view, 5> kReleaseLabels = {".1", ".3", ".6", "1.2", "Auto"};
  if (const auto hit = step_picker(ctx, dl, cells(3 * u), "bus_ratio", "ratio", kRatioLabels, kRatios, std::nullopt,
                                   "RATIO", accent))
    ctx.set_param_value("ratio", kRatios[*hit]);
  if (const auto hit = step_picker(ctx, dl, cells(6 * u), "bus_att", "attack_ms", kAttackLabels, kAttacks,
                                   std::nullopt, "ATTACK ms", accent))
    ctx.set_param_value("attack_ms", kAttacks[*hit]);
  const bool auto_release = ctx.param_value("auto_release") > 0.5;
  const Rect release = cells(5 * u + 14.0f);
  // While automatic release is on, cell 4 is shown as selected in place of the stored time.
  if (const auto hit = step_picker(ctx, dl, release, "bus_rel", "release_s", kReleaseLabels, kReleases,
                                   auto_release ? std::optional<std::size_t>(4) : std::nullopt, "RELEASE s", accent)) {
    if (*hit == 4) {
      // Leaves `release_s` as it is, so the chosen time is still there when automatic release goes
      // off.
      ctx.set_param_value("auto_release", 1.0);
    } else {
      // Picking a time also turns automatic release off; both values go in one call, so the time
      // doesn't take effect separately from the mode.
      const ParamPair pairs[] = {{"auto_release", 0.0}, {"release_s", kReleases[*hit]}};
      ctx.set_param_values(pairs);
    }
  }
  // Centres the knob in what is left of the card: with the release picker ending at 500 and the
  // card at 600, it sits at 551.
  if (lay.wide)
    param_knob(ctx, (release.max.x + 6.0f + k.max.x - 4.0f) / 2.0f, k.min.y + 8.0f + lay.knob_size / 2.0f + 2.0f,
               lay.knob_size, "mix", "MIX", accent);
}

HM_EFFECT_PANEL(bus_comp_panel);

}  // namespace hm
