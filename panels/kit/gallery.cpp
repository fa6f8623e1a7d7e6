/*
 * Draws a sample page of the widget kit: knobs, controls, text styles, plots and icons, each in
 * its own card. One entry function stacks the cards from top to bottom, painting each card and its
 * title before the helper that fills it, since a draw list paints in call order. Knobs, toggles
 * and fields are bound to parameters by name, while chips, buttons and most of the plotted shapes
 * use fixed sample values. The spectrum appears only when the caller supplies a tap.
 */
#include "panels/kit/gallery.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "panels/icons/icons.h"
#include "panels/kit/spectrum_display.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/knob_widgets.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void knobs_row(PanelCtx& ctx, const CommandContext& cmd, const Rect& card) {
  // The six small knobs share this centre line and stand 70 apart; the hero knob gets a rectangle
  // of its own at the end of the row.
  const float y = card.min.y + 50.0f;
  param_knob(ctx, card.min.x + 40, y, 40, "depth_db", "DEPTH", palette::accent);
  param_knob(ctx, card.min.x + 110, y, 40, "output_db", "OUTPUT", palette::teal);
  param_knob(ctx, card.min.x + 180, y, 40, "low_hz", "LOW", palette::amber);
  fx_knob(ctx, card.min.x + 250, y, 40, cmd, "attack_ms", "ATTACK", palette::green, KnobCurve::Log, {}, false);
  // This knob brings its own formatter to show a percentage, where the one before passes an empty
  // one.
  fx_knob(ctx, card.min.x + 320, y, 40, cmd, "sharpness", "SHARP", palette::blue, KnobCurve::Sqrt,
          [](double v) { return format_value(UnitKind::Percent, v); }, false);
  static constexpr double kBeats[] = {0.25, 0.5, 1.0, 2.0, 4.0};
  note_value_knob(ctx, card.min.x + 390, y, 40, cmd, "mix", "NOTE", palette::accent, kBeats);
  hero_knob(ctx, {{card.min.x + 430, card.min.y + 2}, {card.min.x + 560, card.max.y}}, 60, cmd, "release_ms",
            "RELEASE", palette::accent, [](double v) { return format_value(UnitKind::Ms, v); });
}

// Two lines of controls, the second 32 below the first. All positions are offsets from x and y, so
// moving the card moves everything with it.
void controls(PanelCtx& ctx, const Rect& card) {
  const float x = card.min.x + 10, y = card.min.y + 24;
  param_toggle(ctx, {{x, y}, {x + 70, y + 20}}, "delta", "DELTA", palette::accent);
  static constexpr std::string_view kModes[] = {"ST", "M/S", "MID", "SIDE"};
  param_segments(ctx, {{x + 80, y}, {x + 280, y + 20}}, "stereo", kModes, palette::teal);
  static constexpr std::string_view kOptions[] = {"Vocal", "Guitar", "Drums"};
  // The 1 is a literal and nothing here stores a choice between frames.
  dropdown({{x + 290, y}, {x + 400, y + 20}}, ImGui::GetID("gallery_dropdown"), kOptions, 1);
  ImVec2 cursor{x + 410, y - 12};
  param_field(ctx, cursor, "high_hz", "HIGH", UnitKind::Hz);

  const float y2 = y + 32;
  // Interaction comes first because the chip's look takes its response. The on and off states are
  // literals, so a click does not flip them.
  const Response chip_on = interact({x, y2}, {x + 50, y2 + 18}, ImGui::GetID("chip_on"));
  chip_button({{x, y2}, {x + 50, y2 + 18}}, chip_on, "ON", true, palette::amber);
  const Response chip_off = interact({x + 56, y2}, {x + 106, y2 + 18}, ImGui::GetID("chip_off"));
  chip_button({{x + 56, y2}, {x + 106, y2 + 18}}, chip_off, "OFF", false, palette::amber);
  static constexpr ButtonStyle kStyles[] = {ButtonStyle::Primary, ButtonStyle::Secondary, ButtonStyle::Ghost,
                                            ButtonStyle::Danger};
  static constexpr const char* kNames[] = {"Primary", "Secondary", "Ghost", "Danger"};
  // Five passes over four styles: the last, i = 4, shows the disabled look. The enabled tests
  // below also keep both four-entry arrays from being read at index 4, so a new style needs the
  // arrays, this bound and the test changed together.
  for (int i = 0; i <= 4; ++i) {
    // Buttons are 78 wide at a pitch of 84, which leaves gaps of 6; button 2 starts at x + 284.
    const Rect r{{x + 116 + 84.0f * i, y2}, {x + 194 + 84.0f * i, y2 + 20}};
    // The loop index becomes a pointer value only to be hashed into an id and is never
    // dereferenced. Each button needs a different id, or ImGui would treat them as one item.
    const Response resp = interact(r.min, r.max, ImGui::GetID(reinterpret_cast<const void*>(static_cast<std::intptr_t>(i + 100))));
    const bool enabled = i < 4;
    // The look answers the colour for the content, so it must run before the icon and the caption
    // that use it.
    const Rgba text = animated_button_look(r, resp, enabled ? kStyles[i] : ButtonStyle::Secondary, enabled);
    const Rect icon{{r.min.x + 4, r.min.y + 2}, {r.min.x + 20, r.min.y + 18}};
    draw_icon(ImGui::GetWindowDrawList(), icon.min, icon.max, IconKind::Play, text);
    family_text(ImGui::GetWindowDrawList(), FontFamily::proportional, {r.min.x + 24, r.centre().y}, kLeftCentre,
                enabled ? kNames[i] : "Disabled", 11.0f, text);
  }
  link_label({card.max.x - 10, y2 + 10}, kRightCentre, "made by Quorvane, the free DAW", kMakerPageAddress,
             palette::label, palette::text, "gallery");
}

// One sample per text painter: two weights, letter-spaced, elided and monospace. The elided sample
// is given a box 150 wide to show the cut.
void texts(ImDrawList* dl, const Rect& card) {
  const float x = card.min.x + 10;
  weighted_text(dl, {x, card.min.y + 26}, kLeftCentre, "Sothren light", 15, 300, palette::text);
  weighted_text(dl, {x + 120, card.min.y + 26}, kLeftCentre, "Sothren bold", 15, 700, palette::text);
  spaced_label(dl, {x + 240, card.min.y + 26}, kLeftCentre, "SPACED LABEL", palette::text_dim);
  elided_text(dl, {{x, card.min.y + 40}, {x + 150, card.min.y + 56}}, "A long text that is cut to its box", 11,
              palette::text_dim);
  family_text(dl, FontFamily::monospace, {x + 170, card.min.y + 48}, kLeftCentre,
              format_value(UnitKind::Hz, 1500) + "  " + format_value(UnitKind::Db, -12.34) + "  " +
                  format_value(UnitKind::Note, 61) + "  " + format_beats(1.5) + "  \xE2\x80\x94\xE2\x80\xA6\xC2\xB7\xC2\xB5\xC2\xB0",
              11, palette::text);
}

// Small shapes fill a column 120 wide at the left, and the frequency display takes the rest of the
// card. The order of the calls in the display puts the grid under the curves.
void plots(ImDrawList* dl, const Rect& card, const Tap* scope, SpectrumAnalyzer& analyzer) {
  const Rect bars{{card.min.x + 10, card.min.y + 24}, {card.min.x + 130, card.min.y + 34}};
  bipolar_bar(dl, bars, -0.6f, palette::accent, palette::teal);
  bipolar_bar(dl, {{bars.min.x, bars.max.y + 6}, {bars.max.x, bars.max.y + 16}}, 0.4f, palette::accent, palette::teal);
  gradient_quad(dl, {{card.min.x + 10, card.min.y + 60}, {card.min.x + 130, card.min.y + 90}}, palette::accent,
                palette::amber, palette::teal, palette::blue);
  add_dashed_line(dl, {card.min.x + 10, card.min.y + 100}, {card.min.x + 130, card.min.y + 100}, palette::text_dim, 1,
                  4, 3);
  std::vector<ImVec2> star;
  for (int i = 0; i < 10; ++i) {
    // Ten corners 36 degrees apart, starting straight up, alternate between radius 20 and 8 and so
    // form a five-pointed star. Its inner corners are why the concave fill is used.
    const float a = -kPi / 2 + i * kPi / 5, r = i % 2 ? 8.0f : 20.0f;
    star.push_back({card.min.x + 70 + r * std::cos(a), card.min.y + 135 + r * std::sin(a)});
  }
  add_concave_fill(dl, star, palette::amber);

  const Rect display{{card.min.x + 150, card.min.y + 24}, {card.max.x - 10, card.max.y - 10}};
  dl->AddRectFilled(display.min, display.max, im(palette::bg), 3);
  db_grid(dl, display, -72, 12, 12);
  const FreqAxis axis{display, 20, 20000};
  axis.draw_grid(dl);
  std::vector<ImVec2> curve, lower;
  for (int i = 0; i <= 60; ++i) {
    const float x = display.min.x + display.width() * i / 60.0f;
    // A bell 30 high centred on i = 35; six steps to either side it has dropped to about 11.
    const float y = display.centre().y - 30 * std::exp(-std::pow((i - 35) / 6.0f, 2.0f));
    curve.push_back({x, y});
    // Each pass adds one point to both lists at the same x, so the curves stay matched pair by
    // pair for the fill between them.
    lower.push_back({x, display.centre().y});
  }
  fill_between_curves(dl, curve, lower, with_alpha(palette::accent, 0.35f));
  // With a null tap the display keeps its grid and the fixed bell curve.
  if (scope) {
    // The columns are computed from the tap before the points are taken from the same analyser.
    // The sample rate is fixed at 48000 here.
    analyzer.spectrum_columns(*scope, 48000, axis, 120, 1.0f, 0);
    const auto pts = analyzer.points(display, -90, 6);
    fill_under_curve(dl, pts, display.max.y, with_alpha(palette::teal, 0.5f), with_alpha(palette::teal, 0.0f));
    // Stroked after the fill so that the line stays on top of it.
    dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(palette::teal), ImDrawFlags_None, 1.2f);
  }
}

void icons(ImDrawList* dl, const Rect& card) {
  for (int k = 0; k < kIconCount; ++k) {
    // Rows of 28: icon 30 falls in the second row, third column, 80 right of and 56 below the
    // card's corner. A full row needs a card at least 950 wide.
    const float x = card.min.x + 12 + 34.0f * (k % 28), y = card.min.y + 26 + 30.0f * (k / 28);
    // The cast relies on the icon kinds being numbered from 0 without gaps up to kIconCount. Every
    // seventh icon is amber to show tinting.
    draw_icon(dl, {x, y}, {x + 20, y + 20}, static_cast<IconKind>(k), k % 7 == 0 ? palette::amber : palette::text);
  }
}

}  // namespace

void draw_widget_gallery(PanelCtx& ctx, const Rect& area, const Tap* scope) {
  // Built on the first call and kept between frames, so all calls share this one analyser.
  static SpectrumAnalyzer analyzer(ANALYZER_SIZE);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const CommandContext cmd = ctx.command_context();
  const float left = area.min.x + 8, right = area.max.x - 8;
  // Each later card starts 8 below the one before, so changing one height shifts all that follow.
  const Rect knob_card{{left, area.min.y + 8}, {right, area.min.y + 128}};
  draw_card(dl, knob_card);
  static constexpr Tag kTags[] = {{"LIVE", palette::green}, {"ADAPTIVE", palette::amber}};
  card_title_row(dl, knob_card, "KNOBS", kTags, "6.0 dB", palette::text_dim);
  knobs_row(ctx, cmd, knob_card);

  const Rect control_card{{left, knob_card.max.y + 8}, {right, knob_card.max.y + 96}};
  draw_card(dl, control_card);
  card_title_row(dl, control_card, "CONTROLS", {}, "", palette::text_dim);
  controls(ctx, control_card);

  const Rect text_card{{left, control_card.max.y + 8}, {right, control_card.max.y + 72}};
  draw_card(dl, text_card);
  card_title_row(dl, text_card, "TEXT", {}, "", palette::text_dim);
  texts(dl, text_card);

  const Rect plot_card{{left, text_card.max.y + 8}, {right, text_card.max.y + 176}};
  draw_card(dl, plot_card);
  static constexpr Tag kLegend[] = {{"CUT", palette::accent}, {"INPUT", palette::teal}};
  card_legend_header(dl, plot_card, "PLOTS AND SPECTRUM", "PLOTS", kLegend);
  plots(dl, plot_card, scope, analyzer);

  // The icon card takes the remaining height. The cards above end 472 below the area's top, so the
  // area must be taller than 488 for this one to have any height.
  const Rect icon_card{{left, plot_card.max.y + 8}, {right, area.max.y - 8}};
  draw_card(dl, icon_card);
  card_title_row(dl, icon_card, "ICONS", {}, "", palette::text_dim);
  icons(dl, icon_card);
}

}  // namespace hm
