/*
 * Draws a scrolling level display with a ride lane beneath it, a side column and a strip of
 * controls, all rebuilt from parameters and meter taps on each call. rider_panel first fixes the
 * geometry and colours in a View, then hands it to the display and side; the strip needs just the
 * target colour. Tap samples pass through a scratch object, become screen points through level_y
 * and rider_lane_y, and are drawn as curves. Edits go the other way, from the widgets through
 * PanelCtx into the named parameters.
 */
#include "panels/fx/vocal_rhythm/rider_panel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/util/number_text.h"
#include "panels/theme/palette.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/knob_widgets.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr std::string_view kScope = "plugin";
constexpr Rgba kInputLegend = rgb(0x6F7886);
constexpr Rgba kOutput = rgb(0x4FB3C8);
// The level area spans -66 dB at its bottom to 0 dB at its top. The grid, level_y and the drag
// step in level_line share this constant, so lines and pointer movement keep the same scale.
constexpr float kScaleDb = 66.0f;

// The tap read buffers and their points, kept between frames so that a frame allocates none.
struct RiderScratch {
  // draw_histories loops over input's size and uses the same index in output and ride, so the
  // three must be filled with equal counts.
  std::vector<float> input, output, ride;
  std::vector<ImVec2> in_pts, out_pts, ride_pts, zero_pts;
};

// The ride lane has no rectangle of its own: it runs from lane_top down to d.max.y, and level is
// the area above it.
struct View {
  Rect d, level;
  float lane_top = 0;
  Rgba target, ride;
};

// Takes the opacity on a 0 to 255 scale, so 71 becomes about 0.28.
Rgba alpha(Rgba c, float a) { return with_alpha(c, a / 255.0f); }

// Screen y grows downwards, so the share is taken off the bottom edge: -33 dB gives 0.5 and lands
// halfway up. Levels outside the scale are pinned to an edge because the share is clamped.
float level_y(const Rect& level, double db) { return level.max.y - rider_level_share(db) * level.height(); }

// The first sample sits on the left edge and the last on the right. Treating count as at least 2
// keeps the divisor at 1 or more, so a single sample lands on the left edge.
float point_x(const Rect& d, std::size_t i, std::size_t count) {
  return d.min.x + d.width() * static_cast<float>(i) / static_cast<float>(std::max<std::size_t>(count, 2) - 1);
}

void draw_histories(ImDrawList* dl, const View& v, RiderScratch& s, float range_db) {
  std::vector<ImVec2>&in_pts = s.in_pts, &out_pts = s.out_pts, &ride_pts = s.ride_pts, &zero_pts = s.zero_pts;
  for (auto* pts : {&in_pts, &out_pts, &ride_pts, &zero_pts}) pts->clear();
  // The floor of 1e-7 equals -140 dB. It keeps log10 away from zero for silence, and the result
  // still falls on the bottom edge of the scale.
  const auto level_of = [](float lin) { return 20.0 * std::log10(std::max(lin, 1e-7f)); };
  for (std::size_t i = 0; i < s.input.size(); ++i) {
    const float x = point_x(v.d, i, s.input.size());
    in_pts.push_back({x, level_y(v.level, level_of(s.input[i]))});
    out_pts.push_back({x, level_y(v.level, level_of(s.output[i]))});
    // Ride samples are already in dB, so they skip the level conversion used for the two linear
    // signals above.
    ride_pts.push_back({x, rider_lane_y(s.ride[i], range_db, v.lane_top, v.d.max.y)});
    // One zero point is stored per ride point at the same x, which gives the fill below a matching
    // baseline for rides in both directions.
    zero_pts.push_back({x, rider_lane_y(0.0f, range_db, v.lane_top, v.d.max.y)});
  }
  fill_under_curve(dl, in_pts, v.level.max.y, Rgba{0x21, 0x24, 0x28, 0x4C}, Rgba{0x07, 0x07, 0x08, 0x0F});
  dl->AddPolyline(in_pts.data(), static_cast<int>(in_pts.size()), im(Rgba{0x4D, 0x54, 0x5E, 0xB2}), 0, 1.0f);
  dl->AddPolyline(out_pts.data(), static_cast<int>(out_pts.size()), im(kOutput), 0, 1.6f);
  fill_between_curves(dl, ride_pts, zero_pts, alpha(v.ride, 71));
  dl->AddPolyline(ride_pts.data(), static_cast<int>(ride_pts.size()), im(v.ride), 0, 1.8f);
}

void draw_lane_grid(ImDrawList* dl, const View& v, float range_db) {
  for (const float value : {-range_db, 0.0f, range_db}) {
    // Rounding and then adding half a pixel centres the one-pixel line on a pixel row, so it stays
    // sharp.
    const float y = std::round(rider_lane_y(value, range_db, v.lane_top, v.d.max.y)) + 0.5f;
    dl->AddLine({v.d.min.x, y}, {v.d.max.x, y}, im(value == 0.0f ? rgb(0x3A3E45) : palette::grid), 1.0f);
    family_text(dl, FontFamily::monospace, {v.d.max.x - 4.0f, y - 6.0f}, kRightCentre, rider_lane_label(value), 8.0f,
                palette::label);
  }
  spaced_label(dl, {v.d.min.x + 8.0f, v.lane_top + 9.0f}, kLeftCentre, "RIDE", alpha(v.ride, 229));
}

// A level line that drags its parameter up and down the 66 dB scale.
void level_line(PanelCtx& ctx, ImDrawList* dl, const View& v, std::string_view name, std::string_view caption,
                Rgba color, bool dashed) {
  // The grab zone is 12 pixels high around the stored value. It has to exist before the drag is
  // evaluated, so the line itself is placed later from the value the drag returns.
  const float y0 = level_y(v.level, ctx.param_value(name));
  const Response r = interact({v.d.min.x, y0 - 6.0f}, {v.d.max.x, y0 + 6.0f}, widget_id("rline", kScope, name));
  const float per_db = v.level.height() / kScaleDb;
  // Moving up gives a negative dy and must raise the level, hence the minus. With a level area 330
  // pixels high, per_db is 5, so a dy of -10 adds 2 dB.
  const double shown =
      param_drag(ctx, r, name, [per_db](double s, float, float dy, bool) { return s - dy / per_db; });
  if (r.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
  const float y = level_y(v.level, shown);
  const float width = r.hot() ? 2.0f : 1.6f;
  if (dashed) {
    add_dashed_line(dl, {v.d.min.x, y}, {v.d.max.x, y}, color, width, 4.0f, 3.0f);
  } else {
    dl->AddLine({v.d.min.x, y}, {v.d.max.x, y}, im(color), width);
  }
  spaced_label(dl, {v.d.min.x + 8.0f, y - 8.0f}, kLeftCentre,
               std::string(caption) + " " + format_fixed(shown, 0) + " DB", color);
}

// Paint order sets what stays visible: background, grid and gate shade lie under the histories,
// while the lane grid, draggable lines and legend lie over them. The outlines come after the clip
// is popped because they lie on or outside its edge.
void draw_display(PanelCtx& ctx, ImDrawList* dl, const View& v, const TapSet* meters, bool wide) {
  const Rect& d = v.d;
  dl->AddRectFilled(d.min, d.max, im(palette::bg), 4.0f);
  const Rect clip = d.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  dl->PushClipRect(clip.min, clip.max, true);
  dl->AddLine({d.min.x, d.min.y + 20.5f}, {d.max.x, d.min.y + 20.5f}, im(palette::grid_strong), 1.0f);
  dl->AddLine({d.min.x, v.lane_top - 0.5f}, {d.max.x, v.lane_top - 0.5f}, im(palette::grid_strong), 1.0f);

  db_grid(dl, v.level, -kScaleDb, 0.0, 12.0);
  const float gate_y = level_y(v.level, ctx.param_value("gate_db"));
  dl->AddRectFilled({d.min.x, gate_y}, {d.max.x, v.level.max.y}, im(alpha(rgb(0x000000), 70)));

  const auto range = static_cast<float>(ctx.param_value("range_db"));
  // Taps 0, 1 and 2 are read as input, output and ride. With fewer than three the curves are
  // skipped, but the grid and draggable lines still work.
  if (meters && meters->taps.size() >= 3) {
    const ImGuiID id = widget_id("rider_scr", kScope, "taps");
    RiderScratch s = widget_memory_take<RiderScratch>(id).value_or(RiderScratch{});
    // The points are stretched over the full width in both layouts, so the narrow one shows a
    // shorter stretch of history, not a denser one.
    const std::size_t n = wide ? 480 : 300;
    meters->taps[0].latest_into(n, s.input);
    meters->taps[1].latest_into(n, s.output);
    meters->taps[2].latest_into(n, s.ride);
    draw_histories(dl, v, s, range);
    widget_memory_put(id, std::move(s));
  }
  draw_lane_grid(dl, v, range);
  level_line(ctx, dl, v, "target_db", "TARGET", v.target, false);
  level_line(ctx, dl, v, "gate_db", "GATE", palette::label, true);

  const Tag legend[] = {{"IN", kInputLegend}, {"OUT", kOutput}, {"RIDE", v.ride}};
  card_legend_header(dl, d, "LEVEL \xC2\xB7 RIDE", "LEVEL", legend);
  dl->PopClipRect();
  dl->AddRect(d.min, d.max, im(palette::outline), 4.0f, 0, 1.0f);
  const Rect outer = d.expand(1.0f);
  dl->AddRect(outer.min, outer.max, im(rgb(0x26292E)), 5.0f, 0, 1.0f);
}

void draw_side(PanelCtx& ctx, ImDrawList* dl, const Rect& s, float hero, const CommandContext& command, bool live,
               bool gated, float ride, const View& v) {
  // The lowest 62 pixels are kept free for the ride readout, the bar and the link chip.
  const Rect area{s.min, {s.max.x, s.max.y - 62.0f}};
  // The knob shrinks with the column but not below 36 pixels: a height of 200 caps it at 78 even
  // when hero is 90.
  hero_knob(ctx, area, std::max(std::min(hero, s.height() - 122.0f), 36.0f), command, "target_db", "TARGET LEVEL",
            v.target, [](double x) { return format_fixed(x, 0) + " dB"; });
  const float y = s.max.y - 50.0f;
  // The live test matters because rider_panel passes gated as true when it has no reading; without
  // it an idle panel would claim to be holding.
  spaced_label(dl, {s.min.x + 12.0f, y}, kLeftCentre, live && gated ? "HOLDING \xC2\xB7 NO VOICE" : "RIDING",
               palette::label);
  family_text(dl, FontFamily::monospace, {s.max.x - 12.0f, y}, kRightCentre, rider_ride_text(ride), 11.0f,
              std::fabs(ride) > 0.05f ? v.ride : palette::text_dim);
  // A ride of 3 dB in a range of 6 fills half of one side. The lower bound of 1 prevents a
  // division by zero.
  const float share = ride / std::max(static_cast<float>(ctx.param_value("range_db")), 1.0f);
  bipolar_bar(dl, {{s.min.x + 12.0f, s.max.y - 38.0f}, {s.max.x - 12.0f, s.max.y - 28.0f}}, share, v.ride, v.ride);

  const Rect chip{{s.min.x + 12.0f, s.max.y - 26.0f}, {s.max.x - 12.0f, s.max.y - 6.0f}};
  const Response r = interact(chip.min, chip.max, widget_id("rider_write", kScope, "link"));
  chip_button(chip, r, kRiderWriteLabel, false, v.target);
  hover_text(r, "Writing the rides into a volume lane happens in Quorvane, the free DAW");
  // The panel never writes automation itself: the host application does, so point there.
  if (r.clicked || (r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left))) open_url(kMakerPageAddress);
}

void draw_strip(PanelCtx& ctx, ImDrawList* dl, const Rect& k, float size, bool wide, Rgba target) {
  const float yc = k.min.y + 8.0f + size * 0.5f;
  const float w = wide ? 110.0f : 86.0f;
  param_toggle(ctx, {{k.min.x + 10.0f, yc - 10.0f}, {k.min.x + 10.0f + w, yc + 12.0f}}, "voice_only", "IGNORE LOWS",
               target);
  // Share of the strip where the knobs begin, just right of the toggle: 128 of 400 pixels gives
  // 0.32. The limits stop a wide strip from pulling them too far left and a narrow one from
  // squeezing them out.
  const float q = std::clamp((10.0f + w + 8.0f) / k.width(), 0.26f, 0.5f);
  static constexpr std::pair<std::string_view, std::string_view> kKnobs[] = {
      {"range_db", "RANGE"}, {"speed_ms", "SPEED"}, {"gate_db", "GATE"}, {"output_db", "OUTPUT"}};
  for (std::size_t i = 0; i < 4; ++i) {
    // The rest is cut into four equal columns with a knob centred in each. With q 0.32 and a width
    // of 400, a column is 68 pixels and the first centre is at 162.
    const float x = k.min.x + q * k.width() + (static_cast<float>(i) + 0.5f) * (1.0f - q) * k.width() / 4.0f;
    param_knob(ctx, x, yc + 2.0f, size, kKnobs[i].first, kKnobs[i].second, target);
  }
  spaced_label(dl, {k.min.x + 10.0f, k.max.y - 10.0f}, kLeftCentre, "NO LATENCY", palette::label);
}

}  // namespace

float rider_level_share(double db) { return static_cast<float>(std::clamp((db + kScaleDb) / kScaleDb, 0.0, 1.0)); }

// Tiny rides are caught first so that they don't read as "+0.0". Negative values bring their own
// minus sign, so just the plus is added here.
std::string rider_ride_text(float ride_db) {
  if (std::fabs(ride_db) < 0.05f) return "0.0 dB";
  return (ride_db > 0.0f ? "+" : "") + format_fixed(ride_db, 1) + " dB";
}

std::string rider_lane_label(double value_db) {
  if (value_db == 0.0) return "0";
  return (value_db > 0.0 ? "+" : "") + format_fixed(value_db, 0);
}

// Zero sits in the middle and positive rides go up. For a range of 6 and a lane from 100 to 200,
// scale is 6.9, so a ride of 6 lands at 110. Ranges under 3 are scaled as 3, and the clamp with
// the 0.46 factor keeps a margin at both edges.
float rider_lane_y(float ride_db, float range_db, float top, float bottom) {
  const float scale = std::max(range_db, 3.0f) * 1.15f;
  return (top + bottom) * 0.5f - 0.46f * (bottom - top) * std::clamp(ride_db / scale, -1.0f, 1.0f);
}

void rider_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const bool live = env.live;
  const TapSet* meters = env.meters.get();
  const bool muted = muted_look(command);
  View v;
  v.target = muted ? palette::label : palette::amber;
  v.ride = muted ? palette::label : palette::green;
  const DisplaySideLayout layout = display_side_layout(ui, rect, kRiderSideWidth);
  v.d = layout.display;
  const float top = v.d.min.y + 21.0f;
  // The lane takes 34% of the space under the 21 pixel header, but at least 40 pixels. A display
  // from 0 to 221 gives a 68 pixel lane starting at 153, with the level area from 21 to 152.
  v.lane_top = v.d.max.y - std::max(0.34f * (v.d.max.y - top), 40.0f);
  v.level = {{v.d.min.x, top}, {v.d.max.x, v.lane_top - 1.0f}};

  const bool reading = meters && live;
  const float ride = reading ? meters->value(0) : 0.0f;
  // Without a running device the state defaults to gated with a ride of 0, so no old meter value
  // is shown in the side column.
  const bool gated = reading ? meters->value(1) > 0.5f : true;
  draw_display(ctx, ui, v, meters, layout.wide);
  draw_side(ctx, ui, layout.side, layout.knob_spacing, command, live, gated, ride, v);
  draw_strip(ctx, ui, layout.strip, layout.strip_size, layout.wide, v.target);
}

HM_EFFECT_PANEL(rider_panel);

}  // namespace hm
