// The saturator's panel: the character pickers in a top row, the transfer curve with the stretch
// the signal uses, the drive column with its named zones, a sine through the curve and the
// harmonics it makes, over a card of knobs. The pictures come from the colour picture cache.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/util/number_text.h"
#include "panels/fx/color/color_panel_parts.h"
#include "panels/fx/color/color_picture_cache.h"
#include "panels/fx/color/saturator_view.h"
#include "panels/kit/cards.h"
#include "panels/kit/effect_panel.h"
#include "panels/widgets/cache_key.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kAccent = rgb(0xD46A6A);
constexpr Rgba kLight = rgb(0x9AA0A9);
// Indexed directly by `look.mode`, so the mode must be 0..8. The first four are the classic curves
// that `draw_top_row` offers in its list; the other five are its segments.
constexpr std::string_view kModeNames[] = {"SOFT", "WARM",    "HARD CLIP", "FUZZ",      "TUBE",
                                           "CONSOLE", "TAPE", "PENTODE",   "TRANSISTOR"};
constexpr std::string_view kAutoGainHelp = "keep the output about as loud as the input whatever the drive";
constexpr std::string_view kPunishHelp = "18 dB of extra drive, for crushed and destroyed sounds";
// One id per cached picture. The pictures share keys, so two with the same id would be handed each
// other's points.
enum Picture : std::uint8_t { kIdentity = 10, kTransfer = 11, kSineIn = 12, kSineOut = 13, kHarmonics = 14 };

// Lets a switch take part in a cache key, which is made of floats.
float flag(bool on) { return on ? 1.0f : 0.0f; }

// Draws the curve card from back to front: grid, tinted band, identity line, curve, then the
// stretch in use and the captions. `g.at` turns curve units into screen positions.
void draw_transfer(ImDrawList* dl, const Rect& card, const SaturatorLook& look, float peak,
                   const CommandContext& command) {
  display_well_fill(dl, card);
  // The grid reaches past the curve's +-1 and, on a short card, past the card itself.
  const Rect clip = card.shrink(1, 1, 1, 1);
  dl->PushClipRect(clip.min, clip.max, true);
  const TransferGraph g = transfer_graph(card);
  for (float v : {-0.5f, 0.5f}) {
    dl->AddLine(g.at(v, -1.2f), g.at(v, 1.2f), im(palette::grid), 1.0f);
    dl->AddLine(g.at(-1.2f, v), g.at(1.2f, v), im(palette::grid), 1.0f);
  }
  dl->AddLine(g.at(0, -1.2f), g.at(0, 1.2f), im(palette::grid_strong), 1.0f);
  dl->AddLine(g.at(-1.2f, 0), g.at(1.2f, 0), im(palette::grid_strong), 1.0f);

  // Everything that shapes or places the curve. The peak is left out on purpose: it moves while
  // audio plays and affects just the bright stretch, which is made outside the cache, so the curve
  // itself is not rebuilt by the meters.
  const float key_values[] = {static_cast<float>(look.mode), look.drive_db, flag(look.punish), flag(look.auto_gain),
                              look.mix,   look.output_db, card.min.x,        card.min.y,
                              card.width(), card.height()};
  const std::uint64_t key = cache_key_f32(key_values);
  const auto identity = color_cache_points(color_picture_id(command, kIdentity), key,
                                           [&] { return saturator_identity_picture(g); });
  const auto curve = color_cache_points(color_picture_id(command, kTransfer), key,
                                        [&] { return saturator_transfer_picture(look, g); });
  // The identity picture has half the curve's points; the band is filled against the identity
  // at the curve's own x, since a fill needs two lines of equal length.
  std::vector<ImVec2> diagonal;
  // Undoes `g.at` to get each point's x back in curve units: with the centre at 200 and a half
  // width of 80, a point at 240 is x = 0.5. The diagonal then has y equal to x, held within
  // +-1.25.
  diagonal.reserve(curve.size());
  for (const ImVec2 p : curve) {
    const float x = (p.x - g.centre.x) / g.half_w;
    diagonal.push_back(g.at(x, std::clamp(x, -1.25f, 1.25f)));
  }
  fill_between_curves(dl, diagonal, curve, at_alpha(kAccent, 45));
  draw_polyline(dl, identity, rgb(0x3A3E45), 1.0f);
  draw_polyline(dl, curve, kAccent, 2.2f);
  // 0.003 is about -50 dB; at or below it the input counts as silence and no stretch is marked.
  // `draw_sine` uses the same limit for its caption.
  if (peak > 0.003f) {
    const auto used = saturator_used_stretch(look, g, peak);
    // A wide faint line under a narrow bright one makes the stretch glow over the curve.
    draw_polyline(dl, used, at_alpha(palette::white, 35), 7.0f);
    draw_polyline(dl, used, palette::white, 3.0f);
  }
  // The mode name is drawn first because its right edge decides whether the second caption fits.
  // On a narrow card that caption is dropped, so the two never overlap.
  const float name_right =
      spaced_label(dl, {card.min.x + 8.0f, card.min.y + 10.0f}, kLeftCentre, kModeNames[look.mode], palette::label)
          .max.x;
  constexpr std::string_view kInOut = "in \xE2\x86\x92 out";
  if (name_right + 14.0f + text_width(FontFamily::proportional, 9.0f, kInOut) <= card.max.x - 8.0f)
    family_text(dl, FontFamily::proportional, {card.max.x - 8.0f, card.min.y + 10.0f}, kRightCentre, kInOut, 9.0f,
                palette::label);
  dl->PopClipRect();
  display_well_border(dl, card);
}

// Draws the level against the named zones, with the zone's name and the auto gain below.
// `readings` is false when no live meters are there; the bar still shows the stored level then,
// but the name loses its colour.
void draw_drive_column(ImDrawList* dl, const Rect& col, float level_db, bool readings, bool auto_gain,
                       float auto_gain_db, const CommandContext& command) {
  display_well_fill(dl, col);
  const float cx = col.centre().x;
  spaced_label(dl, {cx, col.min.y + 10.0f}, kCentre, "DRIVE", palette::label);
  const Rect bar{{cx - 7.0f, col.min.y + 24.0f}, {cx + 7.0f, col.max.y - 34.0f}};
  // Screen y grows downwards, so the fraction is taken off the bar's bottom; a higher level gives
  // a smaller y.
  auto y_of = [&](float db) { return bar.max.y - drive_fraction(db) * bar.height(); };
  // Each zone is first tinted over its whole range, then filled from its low edge up to the level.
  // For a zone from 0 to 6 dB, a level of 4 fills two thirds of its range in decibels, 10 fills it
  // all and -2 leaves it tinted.
  for (const DriveZone& z : kDriveZones) {
    const Rgba c = accent_or_grey(command, z.color);
    dl->AddRectFilled({bar.min.x, y_of(z.high_db)}, {bar.max.x, y_of(z.low_db)}, im(at_alpha(c, 40)));
    // At -24 dB or lower nothing is filled, and the same limit below keeps the dash in place of a
    // zone name.
    if (level_db > -24.0f && level_db > z.low_db)
      dl->AddRectFilled({bar.min.x, y_of(std::min(level_db, z.high_db))}, {bar.max.x, y_of(z.low_db)}, im(c));
  }
  const float mark = y_of(level_db);
  dl->AddLine({bar.min.x - 4.0f, mark}, {bar.max.x + 4.0f, mark}, im(kLight), 1.0f);
  dl->AddRect(bar.min, bar.max, im(palette::outline), 2.0f, 0, 1.0f);

  // Can be empty, so it is tested before it indexes `kDriveZones`.
  const std::optional<std::size_t> zone = active_drive_zone(level_db);
  std::string_view name = "\xE2\x80\x94";
  Rgba name_color = palette::label;
  if (level_db > -24.0f && zone) {
    name = kDriveZones[*zone].name;
    if (readings) name_color = accent_or_grey(command, kDriveZones[*zone].color);
  }
  spaced_label(dl, {cx, col.max.y - 22.0f}, kCentre, name, name_color);
  // The gain is shown just when auto gain is on; the value passed in is ignored otherwise.
  const std::string gain = auto_gain ? format_value(UnitKind::Db, auto_gain_db) : std::string("AUTO OFF");
  family_text(dl, FontFamily::monospace, {cx, col.max.y - 9.0f}, kCentre, gain, 8.5f, kLight);
  display_well_border(dl, col);
}

// Draws a sine and the same sine through the curve, with the difference tinted. The key comes from
// `saturator_panel`, which also passes it to `draw_harmonics`, so both pictures follow the same
// settings and level.
void draw_sine(ImDrawList* dl, const Rect& card, const SaturatorLook& look, float peak, std::uint64_t key,
               const CommandContext& command) {
  display_well_fill(dl, card);
  const float a = saturator_probe_amplitude(peak);
  const float caption_right =
      spaced_label(dl, {card.min.x + 8.0f, card.min.y + 10.0f}, kLeftCentre, "A SINE THROUGH IT", palette::label)
          .max.x;
  // Says which level the sine has: a peak of 0.25 reads "at the live peak, -12.0 dB". The
  // logarithm is reached for peaks above 0.003, so it never sees zero.
  const std::string at = peak > 0.003f ? "at the live peak, " + format_fixed(20.0 * std::log10(peak), 1) + " dB"
                                       : std::string("at -6 dB");
  if (caption_right + 14.0f + text_width(FontFamily::proportional, 9.0f, at) <= card.max.x - 8.0f)
    family_text(dl, FontFamily::proportional, {card.max.x - 8.0f, card.min.y + 10.0f}, kRightCentre, at, 9.0f, kLight);
  // Moved down 8 px from the card's middle to leave room for the title row.
  const float centre = card.centre().y + 8.0f;
  dl->AddLine({card.min.x, centre}, {card.max.x, centre}, im(palette::grid_strong), 1.0f);
  const auto in = color_cache_points(color_picture_id(command, kSineIn), key,
                                     [&] { return saturator_sine_in_picture(card); });
  const auto out = color_cache_points(color_picture_id(command, kSineOut), key,
                                      [&] { return saturator_sine_out_picture(look, a, card); });
  fill_between_curves(dl, in, out, at_alpha(kAccent, 56));
  draw_polyline(dl, in, at_alpha(rgb(0x646C78), 229), 1.0f);
  draw_polyline(dl, out, kAccent, 2.0f);
  display_well_border(dl, card);
}

// Draws ten bars on a scale from 0 down to -60 dB, with the total distortion in the title row.
void draw_harmonics(ImDrawList* dl, const Rect& card, const SaturatorLook& look, float peak, std::uint64_t key,
                    const CommandContext& command) {
  display_well_fill(dl, card);
  const float a = saturator_probe_amplitude(peak);
  // The cache stores points, so the magnitudes travel in x with y left at 0. These are not screen
  // positions, which is why the card's rect need not be in the key.
  const auto picture = color_cache_points(color_picture_id(command, kHarmonics), key, [&] {
    const auto m = saturator_harmonics(look, a);
    std::vector<ImVec2> pts;
    for (float v : m) pts.push_back({v, 0.0f});
    return pts;
  });
  // Starts zeroed and copies no more than both sides hold, so a shorter picture leaves the
  // remaining harmonics at 0. Index k is harmonic k; index 0 is not drawn as a bar.
  std::array<float, 11> m{};
  for (std::size_t k = 0; k < m.size() && k < picture.size(); ++k) m[k] = picture[k].x;

  const float top = card.min.y + 26.0f, bottom = card.max.y - 18.0f;
  for (int db : {0, -20, -40, -60}) {
    // Rounding down and adding half a pixel puts the 1 px line on a pixel centre, so it stays
    // sharp. The -20 line falls a third of the way down.
    const float y = std::floor(top + (bottom - top) * static_cast<float>(-db) / 60.0f) + 0.5f;
    dl->AddLine({card.min.x, y}, {card.max.x, y}, im(palette::grid), 1.0f);
    family_text(dl, FontFamily::monospace, {card.max.x - 5.0f, y - 6.5f}, kRightCentre, std::to_string(db), 8.5f,
                palette::label);
  }
  // The 48 px are the margins: 14 at the left and the rest at the right, where the decibel labels
  // stand. A card 348 px wide gives a spacing of 30 px and bars 16.8 px wide.
  const float spacing = (card.width() - 48.0f) / 10.0f;
  const float half = std::min(0.28f * spacing, 11.0f);
  for (int k = 1; k <= 10; ++k) {
    const float x = card.min.x + 14.0f + (static_cast<float>(k) - 0.5f) * spacing;
    // How far the bar's top lies below the 0 dB line: -30 dB gives 0.5. Values above 0 dB stop at
    // the top, and those below -60 dB give a bar of no height.
    const float down = std::min(std::max(-harmonic_db(m, k) / 60.0f, 0.0f), 1.0f);
    // The fundamental is grey, even harmonics teal and odd ones red; the tags in the title row
    // explain the last two.
    const Rgba c = k == 1 ? kLight : (k % 2 == 0 ? palette::teal : kAccent);
    dl->AddRectFilled({x - half, top + down * (bottom - top)}, {x + half, bottom}, im(c), 2.0f);
    family_text(dl, FontFamily::monospace, {x, card.max.y - 9.0f}, kCentre, k == 1 ? "f" : std::to_string(k), 8.5f,
                kLight);
  }
  const Tag tags[] = {{"EVEN", palette::teal}, {"ODD", kAccent}};
  card_title_row(dl, card, "HARMONICS", tags, "THD " + format_fixed(saturator_thd(m), 1) + " %", kLight);
  display_well_border(dl, card);
}

// Two controls write the one `mode` parameter: the list covers 0..3 and the segments 4..8.
// Whichever does not hold the current mode shows no choice of its own, so they cannot seem to be
// set at once.
void draw_top_row(PanelCtx& ctx, const SaturatorLayout& l, const SaturatorLook& look, bool oversample,
                  const CommandContext& command) {
  static constexpr std::string_view kModes[] = {"Tube", "Console", "Tape", "Pentode", "Transistor"};
  const std::size_t none = SIZE_MAX;
  // Segment i is mode i + 4, so "Tape", index 2, writes 6. The test for 4 or more must come before
  // the subtraction, which would wrap for a classic mode; `none` leaves all segments unselected.
  if (auto i = segment_picker(l.modes, widget_id("satmode", command.track, "mode"), kModes,
                              look.mode >= 4 ? look.mode - 4u : none, accent_or_grey(command, kAccent)))
    ctx.set_param_value("mode", static_cast<double>(*i + 4));
  static constexpr std::string_view kClassic[] = {"Classic\xE2\x80\xA6", "Soft", "Warm", "Hard clip", "Fuzz"};
  // Entry 0 is a heading, shown while a segment mode is active, and picking it changes nothing.
  // The real entries are one higher than their mode: "Hard clip" is entry 3 and writes 2.
  if (auto k = dropdown(l.classic, widget_id("satclassic", command.track, "mode"), kClassic,
                        look.mode <= 3 ? look.mode + 1u : 0u);
      k && *k >= 1)
    ctx.set_param_value("mode", static_cast<double>(*k - 1));
  param_switch(ctx, l.auto_gain, command, "auto_gain", "AUTO GAIN", look.auto_gain, palette::green, kAutoGainHelp);
  static constexpr std::string_view kFactors[] = {"2x", "4x"};
  // The parameter holds the index, not the factor: 0 is 2x and 1 is 4x.
  if (auto i = segment_picker(l.oversample, widget_id("satos", command.track, "oversample"), kFactors,
                              oversample ? 1u : 0u, kLight))
    ctx.set_param_value("oversample", static_cast<double>(*i));
}

// Places a large drive knob, the punish switch beside it, a dividing line and five smaller knobs.
// Each x builds on the one before, so changing the drive knob's size shifts the rest.
void draw_knobs(PanelCtx& ctx, const KnobCardLayout& kl, bool punish, const CommandContext& command) {
  const float s = kl.knob_size, row = kl.card.min.y + 8.0f;
  const float drive_x = kl.card.min.x + 24.0f + 0.65f * s, drive_y = row + s / 2.0f - 2.0f;
  param_knob(ctx, drive_x, drive_y, 1.3f * s, "drive_db", "DRIVE", kAccent);
  // The switch begins 18 px after the knob's edge and is 80 px wide. With a knob size of 40 the
  // drive centre is 50 px in and the switch runs from 94 to 174.
  const Rect sw{{drive_x + 0.65f * s + 18.0f, drive_y - 11.0f}, {drive_x + 0.65f * s + 98.0f, drive_y + 11.0f}};
  param_switch(ctx, sw, command, "punish", "PUNISH +18", punish, rgb(0xE04540), kPunishHelp);
  ImGui::GetWindowDrawList()->AddLine({sw.max.x + 12.0f, row}, {sw.max.x + 12.0f, kl.card.max.y - 8.0f},
                                      im(palette::stroke), 1.0f);
  static constexpr std::pair<std::string_view, std::string_view> kKnobs[] = {
      {"tilt_db", "TILT"}, {"low_cut_hz", "LOW CUT"}, {"tone_hz", "HIGH CUT"}, {"mix", "MIX"}, {"output_db", "OUTPUT"}};
  const float start = sw.max.x + 18.0f, span = kl.card.max.x - start, size = 0.85f * s;
  // The spacing is capped, so on a wide card the knobs stay together around the middle. With size
  // 34 and 600 px of room it is 96, not 120. The third knob is in the centre; the 5 and 2.5 depend
  // on there being five knobs.
  const float spacing = std::min(span / 5.0f, 62.0f + size);
  for (std::size_t i = 0; i < 5; ++i) {
    const float x = start + span / 2.0f + (static_cast<float>(i) + 0.5f - 2.5f) * spacing;
    param_knob(ctx, x, row + 0.425f * s + 2.0f, size, kKnobs[i].first, kKnobs[i].second, kAccent);
  }
}

}  // namespace

// [gui-thread]
void saturator_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  // Reads the parameters into one look, steps the meters, then draws. The meters must be stepped
  // before the drawing, since the curve, column, sine and harmonics use `state.peak` or
  // `state.level_db`, which live on in the panel state between frames.
  PanelCtx& ctx = env.ctx;
  SaturatorPanelState& state = env.state<SaturatorPanelState>();
  // A map without `auto_gain` reads as off, as the device reads a missing value.
  const double auto_gain = command.params.count("auto_gain") ? ctx.param_value("auto_gain") : 0.0;
  const SaturatorLook look = saturator_look(ctx.param_value("drive_db"), ctx.param_value("mode"),
                                            ctx.param_value("mix"), ctx.param_value("output_db"),
                                            ctx.param_value("punish"), auto_gain);

  const TapSet* taps = env.meters.get();
  // Called on every frame, with zeros when there are no taps, so the state is updated even without
  // audio.
  step_saturator_meters(state, env.live, taps ? taps->value(0) : 0.0f, taps ? taps->value(2) : 0.0f);
  const bool readings = env.live && taps;
  // The device's own reading when live, else the look's compensation factor in decibels: 0.5 gives
  // about -6 dB. The floor of 1e-6 keeps the logarithm finite and limits the result to -120 dB.
  const float auto_gain_db =
      readings ? taps->value(3) : 20.0f * std::log10(std::max(look.compensation, 1e-6f));

  const KnobCardLayout kl = knob_card_layout(ui, rect, 1);
  const SaturatorLayout l = saturator_layout(kl.display);
  draw_top_row(ctx, l, look, ctx.param_value("oversample") > 0.5, command);
  draw_transfer(ui, l.transfer, look, state.peak, command);
  draw_drive_column(ui, l.drive, state.level_db, readings, look.auto_gain, auto_gain_db, command);
  // The level enters the key through `saturator_level_key` and not as the raw peak, so the sine
  // and harmonics are renewed when that value changes.
  const float level_key = saturator_level_key(saturator_probe_amplitude(state.peak));
  const Rect& sc = l.sine;
  // Serves both lower pictures. The sine card's rect is needed since its points are screen
  // positions; the harmonics hold bare magnitudes, so another card's rect does them no harm. If
  // they ever stored positions, their own rect would have to go in.
  const float sine_key[] = {static_cast<float>(look.mode), look.drive_db, flag(look.punish), flag(look.auto_gain), look.mix,
                            look.output_db, level_key, sc.min.x, sc.min.y, sc.width(), sc.height()};
  const std::uint64_t key = cache_key_f32(sine_key);
  draw_sine(ui, l.sine, look, state.peak, key, command);
  draw_harmonics(ui, l.harmonics, look, state.peak, key, command);
  draw_knobs(ctx, kl, look.punish, command);
}

HM_EFFECT_PANEL(saturator_panel);

}  // namespace hm
