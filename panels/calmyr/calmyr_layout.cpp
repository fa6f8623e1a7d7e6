/*
 * Lays out the full-size panel and draws the cards that belong to it: control, mixer, output and
 * modulation. calmyr_full_layout asks calmyr_full_bands for the rectangles and hands each one to a
 * card here or to a section drawn elsewhere. The cards keep no state of their own: they read
 * parameters through the context, send changes back by name and take live levels from the optional
 * tap set. Within a card, controls hang from the top or the bottom edge, and the part in between
 * absorbs changes in height.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/dsp/tap/tap.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/calmyr/calmyr_sections.h"
#include "panels/calmyr/calmyr_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"

namespace hm {

namespace {

constexpr Rgba kCopper = rgb(0xC98A5C);
constexpr Rgba kRed = rgb(0xD93B4A);
constexpr Rgba kRose = rgb(0xE06F8F);
constexpr Rgba kOrange = rgb(0xFF8F3F);
constexpr Rgba kPale = rgb(0xD8CBBD);

// Builds parameter names and captions with a number inside: "lfo", 2 and "_rate" give "lfo2_rate".
std::string numbered(std::string_view head, int n, std::string_view tail) {
  return std::string(head) + std::to_string(n) + std::string(tail);
}

// Reads a choice parameter as a list index. Negative values become 0 before the conversion to an
// unsigned type, which would otherwise turn them into huge indices.
std::size_t selection(PanelCtx& ctx, std::string_view name) {
  return static_cast<std::size_t>(std::max(round_to<int>(nan_max(ctx.param_value(name), 0.0)), 0));
}

void control_card(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext& cmd) {
  const Rect c = calmyr_section_card(ui, rect, "CONTROL", kCopper);
  const float L = c.min.x, T = c.min.y, R = c.max.x, B = c.max.y;
  calmyr_knob(ctx, ui, (L + R) * 0.5f, T + 30.0f, 46.0f, cmd, "glide_ms", "GLIDE", kCopper);
  static constexpr std::array<std::string_view, 2> modes = {"Always", "Legato"};
  static constexpr std::array<std::string_view, 2> curves = {"Lin", "Exp"};
  calmyr_param_segments(ctx, ui, {{L, T + 77.0f}, {R, T + 97.0f}}, cmd, "glide_mode", modes, kCopper);
  calmyr_param_segments(ctx, ui, {{L, T + 101.0f}, {R, T + 121.0f}}, cmd, "glide_curve", curves, kCopper);

  const float wx0 = L + 6.0f, wy0 = T + 133.0f;
  // The wheel takes the height left between the glide switches and the bottom rows. The 62 pixels
  // hold the MOD label and the two switch rows, so with wy0 = 173 and B = 400 the wheel is 165
  // high. The limits win over the fit on very short or tall cards.
  const float h = clamp_to(B - wy0 - 62.0f, 60.0f, 220.0f);
  const ImVec2 clip_min = ui->GetClipRectMin(), clip_max = ui->GetClipRectMax();
  // Cuts the hit area to the visible clip so that a partly hidden wheel takes no input outside it.
  // The outer max keeps the rectangle from turning inside out: with its top at 500 and the clip
  // ending at 480, both edges become 500 and the height is zero.
  const ImVec2 hit_min{std::max(wx0, clip_min.x), std::max(wy0, clip_min.y)};
  const ImVec2 hit_max{std::max(hit_min.x, std::min(wx0 + 26.0f, clip_max.x)),
                       std::max(hit_min.y, std::min(wy0 + h, clip_max.y))};
  const Response wheel = interact(hit_min, hit_max, widget_id("gd_wheel", kCalmyrScope, cmd.track));
  // The wheel height is the scale for the drag, so the response to a given movement depends on how
  // tall the wheel is drawn.
  const double v = calmyr_knob_drag(ctx, wheel, "modwheel", [h](double start, float, float dy, bool fine) {
    return calmyr_law::unit_y(start, dy, fine, h);
  });
  if (wheel.double_clicked) calmyr_send_param(ctx, "modwheel", 0.0);
  ui->AddRectFilled({wx0, wy0}, {wx0 + 26.0f, wy0 + h}, im(calmyr_color::well), 5.0f);
  // Fraction of a groove spacing by which the lines are shifted, so the grooves roll through three
  // spacings over the full travel. At v = 0.5, 3 * 0.5 = 1.5 leaves a shift of 0.5.
  const double phase = 3.0 * v - std::trunc(3.0 * v);
  for (int i = 0; i < 14; ++i) {
    const double t = (i + phase) / 14.0;
    const double n = std::pow(1.0 - std::fabs(2.0 * t - 1.0), 0.6);
    const auto channel = [n](double a, double b) {
      return static_cast<std::uint8_t>(std::clamp(round_to<int>(a + b * n), 0, 255));
    };
    const float y = wy0 + 3.0f + static_cast<float>(t) * (h - 6.0f);
    ui->AddLine({wx0 + 4.0f, y}, {wx0 + 22.0f, y}, im(Rgba{channel(32, 58), channel(26, 48), channel(22, 41), 255}),
                1.2f);
  }
  const float fv = static_cast<float>(std::clamp(v, 0.0, 1.0));
  // Level strip growing from the bottom: it has no height at 0 and stops 4 pixels short of the top
  // at 1.
  ui->AddRectFilled({wx0 + 4.0f, wy0 + h - (h - 4.0f) * fv}, {wx0 + 7.0f, wy0 + h}, im(kCopper), 1.0f);
  ui->AddRect({wx0, wy0}, {wx0 + 26.0f, wy0 + h}, im(calmyr_color::outline), 5.0f, 0, 1.0f);
  spaced_label(ui, {wx0 + 13.0f, wy0 + h + 10.0f}, kCentre, "MOD", calmyr_color::dim);
  hover_text(wheel, "Mod wheel: scales every matrix row marked W (the played wheel adds to it)");

  // Centres the two knobs 55% of the way across the space to the right of the wheel.
  const float kx = wx0 + 26.0f + 0.55f * (R - wx0 - 26.0f);
  calmyr_knob(ctx, ui, kx, wy0 + 22.0f, 34.0f, cmd, "bend_range", "BEND", kCopper);
  calmyr_knob(ctx, ui, kx, wy0 + 84.0f, 34.0f, cmd, "age", "AGE", kCopper);
  static constexpr std::array<std::string_view, 3> priorities = {"Last", "Low", "High"};
  static constexpr std::array<std::string_view, 2> triggers = {"Retrig", "Legato"};
  calmyr_param_segments(ctx, ui, {{L, B - 44.0f}, {R, B - 24.0f}}, cmd, "priority", priorities, kCopper);
  calmyr_param_segments(ctx, ui, {{L, B - 20.0f}, {R, B}}, cmd, "env_trigger", triggers, kCopper);
}

void mixer_card(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext& cmd) {
  const Rect c = calmyr_section_card(ui, rect, "MIXER", calmyr_color::amber);
  const float L = c.min.x, T = c.min.y, R = c.max.x, B = c.max.y, FW = R - L;
  // name is the parameter that is read and sent, and it also salts the widget id; caption is what
  // the user sees.
  struct Fader {
    std::string_view name, caption;
    Rgba colour;
  };
  const std::array<Fader, 6> faders = {
      Fader{"mix_osc1", "OSC 1", kOrange},  Fader{"mix_osc2", "OSC 2", calmyr_color::amber},
      Fader{"mix_osc3", "OSC 3", kRed},     Fader{"mix_sub", "SUB", kCopper},
      Fader{"mix_noise", "NOISE", calmyr_color::dim}, Fader{"feedback", "FEEDBACK", calmyr_color::orange}};
  // Shares the height between six faders after setting 44 pixels aside: 40 for the two switch rows
  // and 4 as a gap. An inner height of 284 gives rows of 40.
  const float rh = (B - T - 44.0f) / 6.0f;
  for (std::size_t i = 0; i < faders.size(); ++i) {
    const Fader& f = faders[i];
    const float ri = T + static_cast<float>(i) * rh, ty = ri + rh * 0.5f + 1.0f;
    spaced_label(ui, {L, ri + rh * 0.5f - 8.0f}, kLeftCentre, f.caption,
                 f.name == "feedback" ? calmyr_color::orange : calmyr_color::dim);
    // The whole row is the drag area, not just the thin bar. The max keeps its bottom from rising
    // above its top when the rows get very low.
    const Response resp = interact({L, ri + 2.0f}, {R, std::max(ri + 2.0f, ri + rh - 2.0f)},
                                   widget_id("gd_mix", kCalmyrScope, f.name));
    // The full bar width is the scale of the drag. The value returned here is what the bar, handle
    // and number below show.
    const double v = calmyr_knob_drag(ctx, resp, f.name, [FW](double start, float dx, float, bool fine) {
      return calmyr_law::unit_x(start, dx, fine, FW);
    });
    const ParamSpec* row = ctx.spec(f.name);
    // The reset needs the spec for its default, so without one a double-click does nothing and the
    // hover text is empty.
    if (resp.double_clicked && row) calmyr_send_param(ctx, f.name, row->default_value);
    hover_text(resp, row ? row->help : std::string_view{});
    const bool hot = resp.hot();
    const float w = FW * static_cast<float>(std::clamp(v, 0.0, 1.0));
    ui->AddRectFilled({L, ty}, {R, ty + 6.0f}, im(calmyr_color::well), 3.0f);
    // Skips fills of half a pixel or less, because the glow reaches 1.5 pixels past each side and
    // would still show on a fader at zero.
    if (w > 0.5f) {
      ui->AddRectFilled({L - 1.5f, ty - 1.5f}, {L + w + 1.5f, ty + 7.5f}, im(calmyr_alpha(f.colour, 35)), 4.0f);
      ui->AddRectFilled({L, ty}, {L + w, ty + 6.0f}, im(hot ? lighten(f.colour, 0.2f) : f.colour), 3.0f);
    }
    ui->AddCircleFilled({L + w, ty + 3.0f}, 5.0f, im(hot ? calmyr_color::bright : kPale));
    ui->AddCircle({L + w, ty + 3.0f}, 5.0f, im(calmyr_color::edge), 0, 1.0f);
    family_text(ui, FontFamily::proportional, {R, ri + rh * 0.5f - 8.0f}, kRightCentre, format_fixed(100.0 * v, 0),
                9.5f, hot ? calmyr_color::bright : calmyr_color::caption);
  }
  static constexpr std::array<std::string_view, 2> octaves = {"-1", "-2"};
  static constexpr std::array<std::string_view, 2> waves = {"Sq", "Sin"};
  static constexpr std::array<std::string_view, 2> noises = {"White", "Pink"};
  // Two equal boxes with a 4 pixel gap: FW = 134 gives 65 each.
  const float half = (FW - 4.0f) * 0.5f;
  calmyr_param_segments(ctx, ui, {{L, B - 40.0f}, {L + half, B - 22.0f}}, cmd, "sub_octave", octaves, kCopper);
  calmyr_param_segments(ctx, ui, {{L + half + 4.0f, B - 40.0f}, {R, B - 22.0f}}, cmd, "sub_wave", waves, kCopper);
  calmyr_param_segments(ctx, ui, {{L, B - 18.0f}, {R, B}}, cmd, "noise_type", noises, calmyr_color::dim);
}

void output_card(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext& cmd, const TapSet* taps) {
  const Rect c = calmyr_section_card(ui, rect, "OUTPUT", kRed);
  const float L = c.min.x, T = c.min.y, R = c.max.x, B = c.max.y, m = (L + R) * 0.5f, OW = R - L;
  calmyr_knob(ctx, ui, m - 30.0f, T + 28.0f, 40.0f, cmd, "out_drive", "DRIVE", kRed);
  calmyr_knob(ctx, ui, m + 30.0f, T + 28.0f, 40.0f, cmd, "level_db", "LEVEL", calmyr_color::bright);
  // The two lamps split the width around a 6 pixel gap, so OW = 126 gives 60 each.
  calmyr_param_lamp(ctx, ui, {{L, T + 78.0f}, {L + (OW - 6.0f) * 0.5f, T + 98.0f}}, cmd, "delay_on", "TAPE",
                    calmyr_color::amber);
  calmyr_param_lamp(ctx, ui, {{L + (OW - 6.0f) * 0.5f + 6.0f, T + 78.0f}, {R, T + 98.0f}}, cmd, "spring_on", "SPRING",
                    kRose);
  // With the echo switched off its knobs turn to the caption colour but are still drawn and can be
  // set in advance. The spring knobs below follow the same rule.
  const Rgba tape = ctx.param_value("delay_on") > 0.5 ? calmyr_color::amber : calmyr_color::caption;
  calmyr_knob(ctx, ui, m - 30.0f, T + 124.0f, 32.0f, cmd, "delay_mix", "ECHO", tape);
  calmyr_knob(ctx, ui, m + 30.0f, T + 124.0f, 32.0f, cmd, "delay_feedback", "REPEAT", tape);
  // The second pair of knobs needs an inner height above 270, or it would crowd the meters fixed
  // to the bottom. On shorter cards the SPRING lamp above remains.
  if (B - 70.0f > T + 200.0f) {
    const Rgba spring = ctx.param_value("spring_on") > 0.5 ? kRose : calmyr_color::caption;
    calmyr_knob(ctx, ui, m - 30.0f, T + 180.0f, 32.0f, cmd, "spring_mix", "SPRING", spring);
    calmyr_knob(ctx, ui, m + 30.0f, T + 180.0f, 32.0f, cmd, "spring_decay", "LENGTH", spring);
  }
  ui->AddRectFilled({L, B - 52.0f}, {R, B}, im(calmyr_color::well), 5.0f);
  const std::array<std::pair<std::string_view, Rgba>, 2> rows = {std::pair{"AMP", calmyr_color::bright},
                                                                 std::pair{"FILTER", calmyr_color::orange}};
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const float y = k == 0 ? B - 38.0f : B - 18.0f;
    // Without taps the meters read zero and show an empty track.
    const float level = taps ? taps->value(k == 0 ? kReadAmpEnv : kReadFilterEnv) : 0.0f;
    spaced_label(ui, {L + 8.0f, y}, kLeftCentre, rows[k].first, calmyr_color::caption);
    const float tx0 = L + 54.0f, tx1 = R - 8.0f;
    ui->AddRectFilled({tx0, y - 3.0f}, {tx1, y + 3.0f}, im(rgb(0x1A1411)), 2.0f);
    // The level is limited to 0 to 1 before it scales the bar, so a hot envelope fills the track
    // without running past it.
    const float f = std::clamp(nan_max(level, 0.0f), 0.0f, 1.0f);
    if (f > 0.0f) ui->AddRectFilled({tx0, y - 3.0f}, {tx0 + f * (tx1 - tx0), y + 3.0f}, im(rows[k].second), 2.0f);
  }
}

// n is 1 or 2 and appears in the parameter names, while the widget ids use n - 1. Rows are 56
// pixels high at a pitch of 60, which leaves a gap of 4.
void lfo_row(PanelCtx& ctx, ImDrawList* ui, const Rect& c, const CommandContext& cmd, int n, const TapSet* taps) {
  const float L = c.min.x, R = c.max.x, y = c.min.y + 60.0f * static_cast<float>(n - 1);
  ui->AddRectFilled({L, y}, {R, y + 56.0f}, im(calmyr_color::well), 5.0f);
  const float o = taps ? taps->value(n == 1 ? kReadLfo1 : kReadLfo2) : 0.0f;
  // The finite test comes before the clamp because std::clamp would let a NaN through and it would
  // reach the coordinates below.
  const float swing = std::isfinite(o) ? std::clamp(o, -1.0f, 1.0f) : 0.0f;
  // Maps the swing of -1 to 1 onto an opacity of 0.1 to 0.35, with 0.225 at rest. The dot moves up
  // to 7 pixels, upwards for positive values.
  const float glow = std::clamp(0.25f * (0.5f * swing + 0.5f) + 0.1f, 0.0f, 1.0f);
  ui->AddCircleFilled({L + 16.0f, y + 28.0f}, 9.0f, im(calmyr_alpha(kRose, saturating_cast<int>(255.0f * glow))));
  ui->AddCircleFilled({L + 16.0f, y + 28.0f - 7.0f * swing}, 2.6f, im(kRose));
  spaced_label(ui, {L + 32.0f, y + 11.0f}, kLeftCentre, numbered("LFO ", n, ""), calmyr_color::dim);
  // The position in these lists is the value sent for the parameter, so reordering the labels
  // changes what each one selects.
  static constexpr std::array<std::string_view, 7> shapes = {"Tri", "Sq", "Up", "Down", "Sine", "S&H", "Rand"};
  static constexpr std::array<std::string_view, 14> syncs = {"off", "4/1", "2/1",  "1/1", "1/2",  "1/4d",  "1/4",
                                                             "1/4t", "1/8d", "1/8", "1/8t", "1/16", "1/16t", "1/32"};
  const std::string shape = numbered("lfo", n, "_shape"), sync = numbered("lfo", n, "_sync");
  if (const auto pick = dropdown({{L + 32.0f, y + 22.0f}, {L + 102.0f, y + 44.0f}},
                                 widget_id("gd_lfo_shape", kCalmyrScope, std::to_string(n - 1)), shapes,
                                 selection(ctx, shape)))
    calmyr_send_param(ctx, shape, static_cast<double>(*pick));
  // Read once before the dropdown, so a new pick does not change the RATE knob until a later draw.
  const std::size_t synced = selection(ctx, sync);
  if (const auto pick = dropdown({{L + 108.0f, y + 22.0f}, {L + 170.0f, y + 44.0f}},
                                 widget_id("gd_lfo_sync", kCalmyrScope, std::to_string(n - 1)), syncs, synced))
    calmyr_send_param(ctx, sync, static_cast<double>(*pick));
  // A free rate has meaning when sync is at index 0, "off"; any other division hides the knob.
  if (synced == 0) calmyr_knob(ctx, ui, R - 62.0f, y + 24.0f, 30.0f, cmd, numbered("lfo", n, "_rate"), "RATE", kRose);
  calmyr_param_lamp(ctx, ui, {{R - 40.0f, y + 19.0f}, {R - 4.0f, y + 37.0f}}, cmd, numbered("lfo", n, "_retrig"), "R",
                    kRose);
}

// k counts from 0 for position and widget ids, while the parameter names count from 1: row 0 edits
// mod1_src, mod1_dst, mod1_amount and mod1_wheel.
void matrix_row(PanelCtx& ctx, ImDrawList* ui, const Rect& c, int k, float Y0, float rh) {
  const float L = c.min.x, R = c.max.x, y = Y0 + static_cast<float>(k) * rh, yb = y + rh - 4.0f,
              yc = y + (rh - 4.0f) * 0.5f;
  const int n = k + 1;
  const std::string src = numbered("mod", n, "_src"), dst = numbered("mod", n, "_dst"),
                    amount_name = numbered("mod", n, "_amount"), wheel_name = numbered("mod", n, "_wheel");
  const std::string salt = std::to_string(k);
  // Index 0, the dash, stands for no source here and no target in the next list; the active test
  // below relies on that.
  static constexpr std::array<std::string_view, 11> sources = {"\xE2\x80\x94", "LFO 1", "LFO 2", "Osc 3",
                                                               "F.Env",        "A.Env", "Noise", "Vel",
                                                               "Key",          "Wheel", "Touch"};
  static constexpr std::array<std::string_view, 9> targets = {"\xE2\x80\x94", "Pitch", "Osc 2", "Cutoff", "Res",
                                                              "Wave",         "PWM",   "Amp",   "Drive"};
  const std::size_t s = selection(ctx, src), d = selection(ctx, dst);
  // Each dropdown takes 27% of the width but no less than 64 pixels. With a width of 300 they are
  // 81 each, and the amount bar gets the 84 pixels from 188 to 272.
  const float sw = std::max(0.27f * (R - L), 64.0f);
  if (const auto pick = dropdown({{L, y}, {L + sw, yb}}, widget_id("gd_msrc", kCalmyrScope, salt), sources, s))
    calmyr_send_param(ctx, src, static_cast<double>(*pick));
  const ImVec2 amount_min{L + 2.0f * sw + 26.0f, y + 3.0f}, amount_max{R - 28.0f, y + rh - 7.0f};
  // Kept at 1 or more so that the drag scale never becomes zero or negative when the dropdowns
  // squeeze out the bar.
  const float aw = std::max(amount_max.x - amount_min.x, 1.0f);
  const Response bar = interact(amount_min, {std::max(amount_min.x, amount_max.x), std::max(amount_min.y, amount_max.y)},
                                widget_id("gd_mamt", kCalmyrScope, salt));
  const double a = calmyr_knob_drag(ctx, bar, amount_name, [aw](double start, float dx, float, bool fine) {
    return calmyr_law::bipolar_x(start, dx, fine, aw);
  });
  if (bar.double_clicked) calmyr_send_param(ctx, amount_name, 0.0);
  // A row has an effect when it has a source, a target and a non-zero amount. Otherwise the arrow
  // and the bar stay in the muted tone, which shows at a glance which rows are in use.
  const bool active = s != 0 && d != 0 && a != 0.0;
  const Rgba tone = active ? kRose : calmyr_color::caption;
  family_text(ui, FontFamily::proportional, {L + sw + 7.0f, yc}, kLeftCentre, "\xE2\x86\x92", 11.0f, tone);
  if (const auto pick =
          dropdown({{L + sw + 20.0f, y}, {L + 2.0f * sw + 20.0f, yb}}, widget_id("gd_mdst", kCalmyrScope, salt), targets, d))
    calmyr_send_param(ctx, dst, static_cast<double>(*pick));
  ui->AddRectFilled(amount_min, amount_max, im(calmyr_color::well), 3.0f);
  const float cx = (amount_min.x + amount_max.x) * 0.5f;
  if (a != 0.0) {
    // The bar grows from the centre in the direction of the sign: -0.5 on an 84 pixel bar ends 21
    // pixels left of centre. The min and max in the next call keep the corners in order for either
    // sign.
    const float end = cx + static_cast<float>(std::clamp(a, -1.0, 1.0)) * aw * 0.5f;
    ui->AddRectFilled({std::min(cx, end), amount_min.y + 2.0f}, {std::max(cx, end), amount_max.y - 2.0f}, im(tone),
                      2.0f);
  }
  ui->AddLine({cx, amount_min.y}, {cx, amount_max.y}, im(calmyr_color::outline), 1.0f);
  // The percentage appears over the bar while it is hot. The plus is added by hand, since the
  // number formatting supplies no sign for positive values.
  if (bar.hot())
    family_text(ui, FontFamily::proportional, {cx, (amount_min.y + amount_max.y) * 0.5f}, kCentre,
                (a >= 0.0 ? "+" : "") + format_fixed(100.0 * a, 0) + "%", 9.0f, calmyr_color::bright);

  const Response mw = interact({R - 24.0f, y}, {R, std::max(y, yb)}, widget_id("gd_mw", kCalmyrScope, salt));
  // Read before the click is handled, so the message sent below is the opposite of the state drawn
  // here.
  const bool on = ctx.param_value(wheel_name) > 0.5;
  ui->AddRectFilled({R - 24.0f, y}, {R, yb}, im(mw.hovered ? calmyr_color::hover : calmyr_color::well), 4.0f);
  ui->AddRect({R - 24.0f, y}, {R, yb}, im(on ? rgb(0x9B6C4A) : calmyr_color::outline), 4.0f, 0, 1.0f);
  if (on) ui->AddCircleFilled({R - 15.0f, yc}, 5.0f, im(calmyr_alpha(kCopper, 63)));
  ui->AddCircleFilled({R - 15.0f, yc}, 2.8f, im(on ? kCopper : calmyr_color::lamp_off));
  spaced_label(ui, {R - 6.0f, yc}, kRightCentre, "W", on ? kCopper : calmyr_color::caption);
  hover_text(mw, "Depth follows the mod wheel");
  if (mw.clicked) calmyr_send_param(ctx, wheel_name, on ? 0.0 : 1.0);
}

// The LFO rows have a fixed height, and the six matrix rows share whatever is left under them.
void modulation_card(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext& cmd, const TapSet* taps) {
  const Rect c = calmyr_section_card(ui, rect, "MODULATION", kRose);
  lfo_row(ctx, ui, c, cmd, 1, taps);
  lfo_row(ctx, ui, c, cmd, 2, taps);
  const float Y0 = c.min.y + 126.0f;
  // Rows shrink to fit but stop growing at 26 pixels: 120 pixels left give 20 each, and 156 or
  // more give 26.
  const float rh = std::min((c.max.y - Y0) / 6.0f, 26.0f);
  // Less than 48 pixels for the six rows would make them unusable, so the matrix is left out and
  // the LFO rows stay.
  if (rh < 8.0f) return;
  for (int k = 0; k < 6; ++k) matrix_row(ctx, ui, c, k, Y0, rh);
}

}  // namespace

// Splits the body into an upper row of five bands and a lower row of two or three, with 8 pixel
// gaps. Minimum sizes win over fitting, so a small body gets bands that reach past its right edge.
CalmyrBands calmyr_full_bands(const Rect& body, bool wide) {
  const float x0 = body.min.x, y0 = body.min.y, x1 = body.max.x, y1 = body.max.y, W = x1 - x0, H = y1 - y0;
  // The wide form gives the upper row less height, which leaves more for the pattern. With H = 700
  // it is 308 instead of 392.
  const float hu = wide ? std::max(0.44f * H, 300.0f) : std::max(0.56f * H, 330.0f);
  const float top = y0, bottom = y0 + hu, low = bottom + 8.0f;
  CalmyrBands b;
  b.control = {{x0, top}, {x0 + 128.0f, bottom}};
  const float e = clamp_to(0.25f * W, 300.0f, 380.0f);
  b.oscillators = {{x0 + 136.0f, top}, {x0 + 136.0f + e, bottom}};
  b.mixer = {{b.oscillators.max.x + 8.0f, top}, {b.oscillators.max.x + 158.0f, bottom}};
  // The filter takes what the other four bands leave; 32 is the four gaps. With W = 1200 the
  // oscillators get 300 and the filter 1200 - 128 - 300 - 300 - 32 = 440. Below W = 1000 the
  // minimum of 240 applies and the row runs past the body.
  const float f = std::max(W - 128.0f - e - 150.0f - 150.0f - 32.0f, 240.0f);
  b.filter = {{b.mixer.max.x + 8.0f, top}, {b.mixer.max.x + 8.0f + f, bottom}};
  b.output = {{b.filter.max.x + 8.0f, top}, {b.filter.max.x + 158.0f, bottom}};
  // The wide form leaves modulation unset and gives its room to the pattern. At W = 1200 the
  // pattern is 832 pixels wide here, against 476 when the modulation card sits between it and the
  // envelopes.
  if (wide) {
    b.envelopes = {{x0, low}, {x0 + std::max(0.3f * W, 320.0f), y1}};
    b.pattern = {{b.envelopes.max.x + 8.0f, low}, {x1, y1}};
  } else {
    b.envelopes = {{x0, low}, {x0 + std::max(0.32f * W, 330.0f), y1}};
    b.modulation = Rect{{b.envelopes.max.x + 8.0f, low}, {b.envelopes.max.x + 8.0f + std::max(0.27f * W, 300.0f), y1}};
    b.pattern = {{b.modulation->max.x + 8.0f, low}, {x1, y1}};
  }
  return b;
}

// The bands are recomputed on each call, so a change of wide_pattern or of the body takes effect
// at the next draw. The filter and pattern sections also receive the panel state.
void calmyr_full_layout(PanelCtx& ctx, ImDrawList* ui, const Rect& body, const CommandContext& cmd,
                        CalmyrPanelState& state, const TapSet* taps, bool awake) {
  const CalmyrBands b = calmyr_full_bands(body, state.wide_pattern);
  control_card(ctx, ui, b.control, cmd);
  calmyr_oscillators_page(ctx, ui, b.oscillators, cmd, taps, awake);
  mixer_card(ctx, ui, b.mixer, cmd);
  calmyr_filter_section(ctx, ui, b.filter, cmd, state, taps, awake, true);
  output_card(ctx, ui, b.output, cmd, taps);
  calmyr_envelopes_section(ctx, ui, b.envelopes, cmd, taps);
  // The band is empty in the wide form, so it has to be tested before it is dereferenced.
  if (b.modulation) modulation_card(ctx, ui, *b.modulation, cmd, taps);
  calmyr_pattern_section(ctx, ui, b.pattern, cmd, state, taps);
}

}  // namespace hm
