// The tube EQ's panel: the summed response of its four sections over the live output spectrum,
// the low and high sections shaded apart, four handles that drag the gains on the curve, and a
// knob card with the two sections' controls.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/util/number_text.h"
#include "panels/fx/color/color_panel_parts.h"
#include "panels/fx/color/color_picture_cache.h"
#include "panels/fx/color/tube_eq_view.h"
#include "panels/kit/cards.h"
#include "panels/kit/effect_panel.h"
#include "panels/kit/knob_texts.h"
#include "panels/kit/spectrum_display.h"
#include "panels/widgets/cache_key.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kLowColor = rgb(0xE3A545);
constexpr Rgba kHighColor = rgb(0x4FB3C8);
constexpr Rgba kTubeColor = rgb(0xD46A6A);
constexpr Rgba kCurveColor = rgb(0xECE6DA);

// The colours after accent_or_grey, resolved once per call of tube_eq_panel so that the display
// and the knob card use the same set.
struct Colors {
  Rgba low, high, tube, curve;
};

// Collects the parameters that shape the response and leaves their conversion to from_params.
// Drive and output_db are not among them, as they do not enter the curve. A new parameter that
// bends the curve has to be added to this list, and its setting to the cache key in draw_display.
TubeEqSettings settings_of(const PanelCtx& ctx) {
  ParamMap map;
  for (std::string_view name : {"low_freq", "low_boost_db", "low_atten_db", "high_freq", "high_boost_db", "high_bw",
                                "high_atten_freq", "high_atten_db"})
    map[std::string(name)] = ctx.param_value(name);
  return TubeEqSettings::from_params(map);
}

// A caption above a segment picker bound to an enum parameter; a click writes the cell's index.
void param_segment_row(PanelCtx& ctx, ImDrawList* dl, const Rect& r, std::string_view name, std::string_view caption,
                       std::span<const std::string_view> labels, Rgba color) {
  spaced_label(dl, {r.min.x + 1.0f, r.min.y - 8.0f}, kLeftCentre, caption, palette::label);
  const double v = std::round(ctx.param_value(name));
  // Negative values are raised to 0 before the cast, because converting a negative double to an
  // unsigned type is undefined.
  const auto selected = static_cast<std::size_t>(v < 0.0 ? 0.0 : v);
  if (auto i = segment_picker(r, widget_id("seg", "plugin", name), labels, selected, color))
    ctx.set_param_value(name, static_cast<double>(*i));
}

// What one frame's handles need to find their place on the curve. draw_display fills it once, and
// the curves are computed from the same values, so handles and curves cannot drift apart.
struct Plot {
  Rect p;
  TubeEqScale scale;
  TubeEqSettings settings;
  float sample_rate;
};

void curve_grab_handle(PanelCtx& ctx, ImDrawList* dl, const Plot& plot, const CommandContext& command,
                       const TubeEqHandle& h, Rgba color) {
  const Rect& p = plot.p;
  const auto bands = tube_eq_bands(plot.settings);
  const float x = tube_eq_x(p, h.hz);
  // The height comes from the sum of all four sections at the handle's frequency, so the handle
  // sits on the total curve and also moves when another section's gain changes.
  const float y = plot.scale.y(response_db_at(bands, plot.sample_rate, h.hz));
  // The pointer area is a square of 18 px, larger than the dot of 5.5 px radius, to make it easier
  // to grab. The parameter name in the id keeps the four handles apart.
  const Response r = interact({x - 9.0f, y - 9.0f}, {x + 9.0f, y + 9.0f}, widget_id("cgrab", command.track, h.name));
  const float ppd = plot.scale.px_per_db;
  // Only the vertical movement counts. tube_eq_handle_drag turns it into a parameter value by way
  // of the plot's scale, so the curve follows the pointer.
  const double value = param_drag(ctx, r, h.name, [&](double start, float, float dy, bool fine) {
    return tube_eq_handle_drag(start, dy, fine, ppd, h);
  });
  const bool hot = r.hot();
  if (hot) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
  dl->AddCircleFilled({x, y}, hot ? 6.5f : 5.5f, im(palette::bg));
  dl->AddCircle({x, y}, hot ? 6.5f : 5.5f, im(hot ? palette::white : color), 0, 2.0f);
  // Keeps the label's centre 34 px away from both sides. On a plot narrower than 68 px the right
  // limit would fall below the left one, which std::clamp does not allow, so the inner max raises
  // it.
  const float lx = std::clamp(x, p.min.x + 34.0f, std::max(p.min.x + 34.0f, p.max.x - 34.0f));
  // Boost handles carry their label above the dot and cut handles below it.
  spaced_label(dl, {lx, h.sign > 0 ? y - 15.0f : y + 15.0f}, kCentre, grab_handle_label(h.label, value, h.sign),
               hot ? palette::white : color);
}

// Paints from back to front: well, grid, spectrum, section curves, total curve, handles, title
// row. The settings are read before the scale, since the scale depends on the largest gain.
void draw_display(FxPanelEnv& env, ImDrawList* dl, const Rect& d, const CommandContext& command, const Colors& c) {
  PanelCtx& ctx = env.ctx;
  display_well_fill(dl, d);
  // One pixel is kept free on each side for the border, which is drawn last, after the clip has
  // been popped.
  const Rect clip = d.shrink(1, 1, 1, 1);
  dl->PushClipRect(clip.min, clip.max, true);
  dl->AddLine({d.min.x, d.min.y + 20.5f}, {d.max.x, d.min.y + 20.5f}, im(palette::grid_strong), 1.0f);
  Plot plot;
  plot.p = {{d.min.x, d.min.y + 21.0f}, d.max};
  plot.settings = settings_of(ctx);
  plot.scale = tube_eq_scale(plot.p, plot.settings);
  plot.sample_rate = static_cast<float>(env.project->sample_rate);
  const Rect& p = plot.p;
  // Uses the same frequency limits as tube_eq_x and tube_eq_picture, so grid, spectrum, curves and
  // handles line up.
  const FreqAxis axis{p, kTubeEqLowHz, kTubeEqHighHz};
  axis.draw_grid(dl);

  const float e = plot.scale.range;
  // Lines at the full and half range: a range of 12 gives -12, -6, +6 and +12. The 0 dB line
  // follows separately in a stronger colour.
  for (float v : {-e, -e / 2.0f, e / 2.0f, e}) {
    // Rounding and adding 0.5 puts the 1 px line on the middle of a pixel row, so it stays sharp.
    const float y = std::round(plot.scale.y(v)) + 0.5f;
    dl->AddLine({p.min.x, y}, {p.max.x, y}, im(palette::grid), 1.0f);
    family_text(dl, FontFamily::monospace, {d.min.x + 5.0f, y - 6.5f}, kLeftCentre,
                (v > 0 ? "+" : "") + format_fixed(v, 0), 8.5f, palette::label);
  }
  dl->AddLine({p.min.x, plot.scale.zero_y}, {p.max.x, plot.scale.zero_y}, im(rgb(0x3A3E45)), 1.0f);

  const TapSet* taps = env.meters.get();
  // The spectrum reads the second tap, so both the set and that entry have to exist. Otherwise the
  // display shows the curves alone.
  if (env.live && taps && taps->taps.size() >= 2) {
    const float dt = std::min(ImGui::GetIO().DeltaTime, 0.1f);
    // One column for every 3 px, between 48 and 400: a plot 900 px wide gets 300.
    const auto n = static_cast<std::size_t>(std::clamp(std::floor(p.width() / 3.0f), 48.0f, 400.0f));
    SpectrumAnalyzer& a = env.analyzers[0];
    const auto& columns = a.spectrum_columns(taps->taps[1], taps->sample_rate.load(std::memory_order_relaxed), axis,
                                             n, dt, 4.5f);
    // Nothing is filled while every column is at or below -120 dB.
    if (std::any_of(columns.begin(), columns.end(), [](float v) { return v > -120.0f; }))
      fill_under_curve(dl, a.points(p, -90.0f, -6.0f), p.max.y, at_alpha(palette::teal, 30),
                       at_alpha(palette::teal, 2));
  }

  const TubeEqSettings& s = plot.settings;
  // Holds every input of tube_eq_picture apart from the picture number, which goes into the id.
  // The scale is missing because it follows from the plot rect and the gains. An input left out
  // here would let an old picture stay on screen after it changed.
  const float key_values[] = {s.low_hz,      s.low_boost_db, s.low_cut_db,  s.high_hz,    s.high_boost_db,
                              s.high_width,  s.high_cut_hz,  s.high_cut_db, plot.sample_rate, p.min.x,
                              p.min.y,       p.width(),      p.height()};
  const std::uint64_t key = cache_key_f32(key_values);
  std::array<std::vector<ImVec2>, 4> pictures;
  for (int i = 0; i < 4; ++i)
    pictures[static_cast<std::size_t>(i)] =
        color_cache_points(color_picture_id(command, static_cast<std::uint8_t>(i)), key,
                           [&] { return tube_eq_picture(i, s, plot.sample_rate, p, plot.scale); });
  // Picture 3 is the 0 dB line, so each fill covers the area between a curve and zero. All four
  // pictures have their points at the same x.
  fill_between_curves(dl, pictures[1], pictures[3], at_alpha(c.low, 25));
  fill_between_curves(dl, pictures[2], pictures[3], at_alpha(c.high, 25));
  draw_polyline(dl, pictures[1], at_alpha(c.low, 140), 1.0f);
  draw_polyline(dl, pictures[2], at_alpha(c.high, 140), 1.0f);
  fill_between_curves(dl, pictures[0], pictures[3], at_alpha(palette::white, 12));
  draw_polyline(dl, pictures[0], c.curve, 2.2f);

  // Handles come after the curves so that their dots cover the line.
  for (const TubeEqHandle& h : tube_eq_handles(s))
    curve_grab_handle(ctx, dl, plot, command, h, h.high ? c.high : c.low);

  const std::string_view tag = tube_eq_low_tag(s.low_boost_db, s.low_cut_db);
  const Tag tags[] = {{tag, c.low}};
  const double drive = ctx.param_value("drive");
  // An empty tag is passed as an empty span, so the title row gets no blank tag.
  card_title_row(dl, d, "RESPONSE", tag.empty() ? std::span<const Tag>() : std::span<const Tag>(tags),
                 tube_eq_note(drive), drive > 0.01 ? c.tube : palette::label);
  dl->PopClipRect();
  display_well_border(dl, d);
}

// The low section takes the left 36 % of the card, with a picker above two large knobs. The high
// section fills the rest in two rows.
void draw_knob_card(PanelCtx& ctx, ImDrawList* dl, const KnobCardLayout& kl, const Colors& c) {
  const Rect& card = kl.card;
  const float k = kl.knob_size, rh = kl.row_height;
  const float cx0 = card.min.x, cy0 = card.min.y, cx1 = card.max.x, cy1 = card.max.y;
  const float lw = 0.36f * card.width(), sx = cx0 + lw;
  dl->AddRectFilled({cx0 + 8.0f, cy0 + 4.0f}, {sx - 8.0f, cy0 + 6.0f}, im(at_alpha(c.low, 204)), 1.0f);
  static constexpr std::string_view kLowHz[] = {"20 Hz", "30", "60", "100"};
  param_segment_row(ctx, dl, {{cx0 + 12.0f, cy0 + 22.0f}, {sx - 12.0f, cy0 + 44.0f}}, "low_freq", "LOW FREQUENCY",
                    kLowHz, c.low);
  // The knobs start 52 px below the card's top and keep 40 px free under them, 92 in total. With k
  // = 40, lw = 288 and a height of 150 the candidates are 64, 86.4 and 58, so the height decides.
  // On a card of 92 px or less the size is not positive and both knobs are left out.
  const float s1 = std::min({1.6f * k, 0.3f * lw, cy1 - cy0 - 92.0f});
  if (s1 > 0.0f) {
    param_knob(ctx, cx0 + 0.3f * lw, cy0 + 52.0f + s1 / 2.0f, s1, "low_boost_db", "BOOST", c.low);
    param_knob(ctx, cx0 + 0.7f * lw, cy0 + 52.0f + s1 / 2.0f, s1, "low_atten_db", "CUT", c.low);
  }
  dl->AddLine({sx, cy0 + 8.0f}, {sx, cy1 - 8.0f}, im(palette::stroke), 1.0f);

  const float hx = sx + 10.0f, hw = (cx1 - 6.0f) - hx, s2 = 0.82f * k;
  static constexpr std::string_view kHighHz[] = {"3k", "4k", "5k", "8k", "10k", "12k", "16k"};
  param_segment_row(ctx, dl, {{hx, cy0 + 14.0f}, {hx + 0.56f * hw - 8.0f, cy0 + 36.0f}}, "high_freq", "HIGH BOOST",
                    kHighHz, c.high);
  // The pair shares the 44 % to the right of the picker. At 0.22 of hw each knob stands in the
  // middle of its half; on wide cards the other limit keeps the two together.
  const float spacing = std::min(0.22f * hw, 62.0f + s2);
  const float centre = (hx + 0.56f * hw + cx1 - 6.0f) / 2.0f;
  param_knob(ctx, centre - spacing / 2.0f, cy0 + s2 / 2.0f + 2.0f, s2, "high_boost_db", "BOOST", c.high);
  param_knob(ctx, centre + spacing / 2.0f, cy0 + s2 / 2.0f + 2.0f, s2, "high_bw", "WIDTH", c.high);
  static constexpr std::string_view kCutHz[] = {"5k", "10k", "20k"};
  const float cut_w = 0.3472f * hw;  // 0.56 x 0.62 of the high section
  param_segment_row(ctx, dl, {{hx, cy0 + rh + 14.0f}, {hx + cut_w, cy0 + rh + 36.0f}}, "high_atten_freq", "HIGH CUT",
                    kCutHz, c.high);
  // Three equal slots to the right of the picker, with a knob in the middle of each: a rest of 300
  // px puts them 50, 150 and 250 px in.
  const float rest = hw - cut_w, y2 = cy0 + rh + s2 / 2.0f + 2.0f;
  const float x2 = hx + cut_w + rest / 6.0f;
  param_knob(ctx, x2, y2, s2, "high_atten_db", "CUT", c.high);
  param_knob(ctx, x2 + rest / 3.0f, y2, s2, "drive", "TUBE", c.tube, fmt_percent);
  // The output knob has a fixed grey and does not go through accent_or_grey.
  param_knob(ctx, x2 + 2.0f * rest / 3.0f, y2, s2, "output_db", "OUTPUT", rgb(0x9AA0A9));
}

}  // namespace

// [gui-thread]
void tube_eq_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  const Colors c{accent_or_grey(command, kLowColor), accent_or_grey(command, kHighColor),
                 accent_or_grey(command, kTubeColor), accent_or_grey(command, kCurveColor)};
  // Two knob rows are requested. The layout divides the rect into the display and the card below
  // it, which the next two calls fill.
  const KnobCardLayout kl = knob_card_layout(ui, rect, 2);
  draw_display(env, ui, kl.display, command, c);
  draw_knob_card(env.ctx, ui, kl, c);
}

HM_EFFECT_PANEL(tube_eq_panel);

}  // namespace hm
