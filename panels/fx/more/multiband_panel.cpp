/*
 * Paints the whole panel once per frame from the current parameters and live meters, and passes
 * mouse drags to param_drag. The display comes first, inside one clip rectangle: band tints,
 * spectra, band overlays, then crossover lines; the knob strips follow. Crossovers, band edges and
 * spectra share one frequency axis, while threshold lines and level bars share
 * multiband_threshold_y, so a bar touching a line is at that threshold. Meter slots are fixed by
 * position: values 0 to 2 are reduction, 3 to 5 band level, and taps 6 and 7 feed the spectra.
 */
#include "panels/fx/more/multiband_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/util/number_text.h"
#include "panels/kit/cards.h"
#include "panels/kit/spectrum_display.h"
#include "panels/theme/palette.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {

// A negative width becomes 0 before the cast, because converting a negative float to an unsigned
// type is undefined. A width of 100 gives 50, raised to 64; 900 gives 450.
std::size_t multiband_spectrum_columns(float width) {
  return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(width, 0.0f) / 2.0f), 64, 640);
}

// The 46 subtracted from the height is the 30 pixel top margin plus the 16 pixel bottom one. With
// top 0 and bottom 246, -30 dB lands at 230 - 0.5 * 200 = 130. Values outside the scale stick to
// its ends.
float multiband_threshold_y(double db, float top, float bottom) {
  const float h = bottom - top;
  return (bottom - 16.0f) - static_cast<float>(std::clamp((db + 60.0) / 60.0, 0.0, 1.0)) * (h - 46.0f);
}

namespace {

constexpr std::array<Rgba, 3> kBandColors = {rgb(0xD46A6A), rgb(0xE3A545), rgb(0x4FB3C8)};
constexpr std::array<std::string_view, 3> kBandTitles = {"LOW", "MID", "HIGH"};
// Row order follows kBandTitles and the meter slots. Column 0 must stay the threshold, since
// band_overlay drags that entry, and the columns must match kCaptions in the strip.
constexpr std::array<std::array<std::string_view, 3>, 3> kBandParams = {{
    {"low_threshold_db", "low_ratio", "low_gain_db"},
    {"mid_threshold_db", "mid_ratio", "mid_gain_db"},
    {"high_threshold_db", "high_ratio", "high_gain_db"},
}};
constexpr Rgba kCaption = rgb(0x6E757F);
constexpr Rgba kReduction = rgb(0xE06A4A);

// Takes opacity on a 0 to 255 scale, so 127 is about half.
Rgba alpha(Rgba c, float a) { return with_alpha(c, a / 255.0f); }

// Dereferences env.meters unchecked, so the caller must test it first.
void spectra(ImDrawList* dl, const FreqAxis& axis, const Rect& d, FxPanelEnv& env) {
  const TapSet& taps = *env.meters;
  const std::size_t n = multiband_spectrum_columns(d.width());
  // A long stall counts as at most 0.1 s of smoothing time.
  const float dt = std::min(ImGui::GetIO().DeltaTime, 0.1f);
  const float rate = taps.sample_rate.load(std::memory_order_relaxed);
  struct Look {
    std::size_t tap;
    Rgba color;
    float fill, line;
  };
  const Look looks[2] = {{6, rgb(0x6F7886), 35.0f, 127.0f}, {7, rgb(0xE8E6E0), 25.0f, 216.0f}};
  for (std::size_t i = 0; i < 2; ++i) {
    // Each signal keeps its own analyser, because the smoothing carries over from frame to frame.
    SpectrumAnalyzer& a = env.analyzers[i];
    const std::vector<float>& cols = a.spectrum_columns(taps.taps[looks[i].tap], rate, axis, n, dt, 4.5f);
    // Nothing is drawn when no column reaches -120 dB. The test follows the analyser call, so the
    // analyser is still updated during silence.
    if (std::none_of(cols.begin(), cols.end(), [](float v) { return v >= -120.0f; })) continue;
    const std::vector<ImVec2> pts = a.points(d, -84.0f, -6.0f);
    fill_under_curve(dl, pts, d.max.y, alpha(looks[i].color, looks[i].fill), alpha(looks[i].color, 2.0f));
    dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(alpha(looks[i].color, looks[i].line)), 0, 1.2f);
  }
}

void band_overlay(PanelCtx& ctx, ImDrawList* dl, const Rect& d, std::size_t b, float x0, float x1, Rgba c,
                  const TapSet* taps, bool live) {
  const float h = d.height();
  const float reduction = taps ? std::max(taps->value(b), 0.0f) : 0.0f;
  // 24 dB of reduction fills half the display height: 12 dB in a 200 pixel display gives a 50
  // pixel bar.
  const float g = std::clamp(reduction / 24.0f, 0.0f, 1.0f) * h / 2.0f;
  if (taps && g > 0.5f)
    dl->AddRectFilled({x0 + 3.0f, d.min.y + 20.0f}, {x1 - 3.0f, d.min.y + 20.0f + g}, im(alpha(kReduction, 140.0f)), 2.0f);
  spaced_label(dl, {x0 + 8.0f, d.min.y + 10.0f}, kLeftCentre, kBandTitles[b], c);
  std::string text = "0.0 dB";
  // Below 0.05 the value would round to zero at one decimal, so the plain text stays and "-0.0 dB"
  // never shows. A reduction of 3.24 reads "-3.2 dB".
  if (reduction >= 0.05f) {
    text = format_fixed(reduction, 1);
    text.insert(text.begin(), '-');
    text.append(" dB");
  }
  family_text(dl, FontFamily::monospace, {x1 - 8.0f, d.min.y + 10.0f}, kRightCentre, text, 9.5f,
              reduction > 0.05f ? kReduction : kCaption);

  // Threshold: dragged up and down on the -60 .. 0 dB scale.
  const std::string_view name = kBandParams[b][0];
  const double t = ctx.param_value(name);
  const float y = multiband_threshold_y(t, d.min.y, d.max.y);
  const Response r = interact({x0 + 8.0f, y - 6.0f}, {x1 - 8.0f, y + 6.0f}, widget_id("grab", "multiband", name));
  const float px_per_db = (h - 46.0f) / 60.0f;
  // Screen y grows downwards, so dragging down lowers the threshold. In a 246 pixel display the
  // scale is 200 / 60 pixels per dB, so 10 pixels move it 3 dB, or 0.75 dB in fine mode. The 1e-6
  // floor avoids dividing by zero in a display of 46 pixels or less.
  param_drag(ctx, r, name, [px_per_db](double s, float, float dy, bool fine) {
    return s - dy / std::max(px_per_db, 1e-6f) * (fine ? 0.25 : 1.0);
  });
  if (r.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
  dl->AddLine({x0 + 4.0f, y}, {x1 - 4.0f, y}, im(r.hot() ? palette::white : c), r.hot() ? 2.0f : 1.5f);
  family_text(dl, FontFamily::monospace, {(x0 + x1) / 2.0f, y - 8.0f}, kCentre, format_value(UnitKind::Db, t), 9.0f, c);

  // Without meters the level is -120, which fails the test below, so no bar is drawn. The bar
  // brightens once the level passes the threshold.
  const float level = taps ? taps->value(3 + b) : -120.0f;
  if (live && level > -60.0f)
    dl->AddRectFilled({x1 - 9.0f, multiband_threshold_y(level, d.min.y, d.max.y)}, {x1 - 5.0f, d.max.y - 16.0f},
                      im(alpha(c, level > t ? 242.0f : 102.0f)), 1.0f);
}

// The grab zone is 12 pixels wide over the full display height. The label shows the frequency
// passed in, which for the upper crossover may be the raised value from multiband_panel.
void crossover(PanelCtx& ctx, ImDrawList* dl, const Rect& d, const FreqAxis& axis, std::string_view name, double hz) {
  const float x = axis.x_of(hz);
  const Response r = interact({x - 6.0f, d.min.y}, {x + 6.0f, d.max.y}, widget_id("grab", "multiband", name));
  param_drag(ctx, r, name, [&axis](double s, float dx, float, bool) { return freq_axis_drag(axis, s, dx); });
  if (r.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  dl->AddLine({x, d.min.y}, {x, d.max.y}, im(r.hot() ? palette::white : rgb(0x9AA0A9)), r.hot() ? 2.0f : 1.0f);
  const ImVec2 a{x - 27.0f, d.max.y - 33.5f}, b{x + 27.0f, d.max.y - 18.5f};
  dl->AddRectFilled(a, b, im(rgb(0x2A2E33)), 3.0f);
  dl->AddRect({a.x + 0.5f, a.y + 0.5f}, {b.x - 0.5f, b.y - 0.5f}, im(rgb(0x0A0B0C)), 3.0f, 0, 1.0f);
  family_text(dl, FontFamily::monospace, {x, d.max.y - 26.0f}, kCentre, format_hz(hz), 8.5f, rgb(0xD9DCE1));
}

// One band's stripe and its threshold, ratio and gain knobs, centred in `s`.
void multiband_band_strip(PanelCtx& ctx, ImDrawList* dl, std::size_t b, const Rect& s, float k) {
  const Rgba c = kBandColors[b];
  dl->AddRectFilled({s.min.x + 6.0f, s.min.y - 3.0f}, {s.max.x - 6.0f, s.min.y - 1.0f}, im(alpha(c, 204.0f)), 1.0f);
  static constexpr std::array<std::string_view, 3> kCaptions = {"THRESH", "RATIO", "GAIN"};
  // Columns stop growing at knob size plus 62, and the group stays centred. A 360 pixel strip with
  // 40 pixel knobs has 102 pixel columns, with knobs at -102, 0 and +102 from the centre.
  const float col = std::min(s.width() / 3.0f, k + 62.0f);
  const float left = s.centre().x - 1.5f * col, y = s.min.y + 4.0f + k / 2.0f + 2.0f;
  for (std::size_t i = 0; i < 3; ++i)
    param_knob(ctx, left + (static_cast<float>(i) + 0.5f) * col, y, k, kBandParams[b][i], kCaptions[i], c);
}

// One attack and release pair serves the panel, placed symmetrically about the middle of the given
// span.
void times(PanelCtx& ctx, float x0, float x1, float y, float k) {
  const float col = std::min((x1 - x0) / 2.0f, k + 62.0f), mid = (x0 + x1) / 2.0f;
  param_knob(ctx, mid - col / 2.0f, y, k, "attack_ms", "ATTACK", rgb(0x9AA0A9));
  param_knob(ctx, mid + col / 2.0f, y, k, "release_ms", "RELEASE", rgb(0x9AA0A9));
}

}  // namespace

void multiband_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const bool muted = muted_look(command);
  const KnobCardLayout lay = knob_card_layout(dl, rect, rect.width() >= 780.0f ? 1 : 2);
  const Rect& d = lay.display;
  display_well_fill(dl, d);
  const Rect clip = d.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  dl->PushClipRect(clip.min, clip.max, true);
  const FreqAxis axis{d, 16.0, 24000.0};
  axis.draw_grid(dl);
  const double lo = ctx.param_value("low_freq");
  // Keeps the upper crossover at least 1.5 times the lower one for drawing: 200 and 250 Hz show as
  // 200 and 300. The parameter itself is not written here.
  const double hi = std::max(ctx.param_value("high_freq"), 1.5 * lo);
  // Clamping keeps the edges inside the display and in rising order, so no band rectangle is
  // inverted even for a crossover off the axis.
  const float edges[4] = {d.min.x, std::clamp(axis.x_of(lo), d.min.x, d.max.x), std::clamp(axis.x_of(hi), d.min.x, d.max.x),
                          d.max.x};
  for (std::size_t b = 0; b < 3; ++b)
    dl->AddRectFilled({edges[b], d.min.y}, {edges[b + 1], d.max.y},
                      im(alpha(muted ? kCaption : kBandColors[b], muted ? 5.0f : 15.0f)));
  const TapSet* taps = env.meters.get();
  if (taps) spectra(dl, axis, d, env);
  for (std::size_t b = 0; b < 3; ++b)
    band_overlay(ctx, dl, d, b, edges[b], edges[b + 1], muted ? kCaption : kBandColors[b], taps, env.live);
  crossover(ctx, dl, d, axis, "low_freq", lo);
  crossover(ctx, dl, d, axis, "high_freq", hi);
  // Popped before the border is drawn, because the clip is inset by one pixel and would cut it
  // off.
  dl->PopClipRect();
  display_well_border(dl, d);

  const Rect& k = lay.card;
  const float w = k.width(), r = lay.row_height, ks = lay.knob_size;
  // Three strips take 27 % each and the times start at 82 %: in a 1000 pixel card the strips begin
  // at 0, 270 and 540 and the times at 820.
  if (lay.wide) {
    for (std::size_t b = 0; b < 3; ++b) {
      const float x0 = k.min.x + 0.27f * static_cast<float>(b) * w;
      multiband_band_strip(ctx, dl, b, {{x0, k.min.y + 8.0f}, {x0 + 0.27f * w, k.min.y + 8.0f + r}}, ks);
    }
    times(ctx, k.min.x + 0.82f * w, k.max.x, k.min.y + 13.0f + ks / 2.0f, ks);
  } else {
    // The narrow layout is two by two: low and mid above, high and the times below.
    const float half = w / 2.0f, row0 = k.min.y + 8.0f, row1 = row0 + r;
    multiband_band_strip(ctx, dl, 0, {{k.min.x, row0}, {k.min.x + half, row1}}, ks);
    multiband_band_strip(ctx, dl, 1, {{k.min.x + half, row0}, {k.max.x, row1}}, ks);
    multiband_band_strip(ctx, dl, 2, {{k.min.x, row1}, {k.min.x + half, row1 + r}}, ks);
    times(ctx, k.min.x + 0.55f * w, k.min.x + 0.95f * w, k.min.y + 8.0f + r + 5.0f + ks / 2.0f, ks);
  }
}

HM_EFFECT_PANEL(multiband_panel);

}  // namespace hm
