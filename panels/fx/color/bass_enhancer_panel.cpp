// The bass enhancer's panel: the low end from 20 Hz to 2 kHz with the band below the crossover
// shaded, where phone speakers start, bars of the note and the harmonics added above it, the
// live spectra and the crossover line to drag; beside it a meter of the added harmonics.
#include <algorithm>
#include <cmath>
#include <string>

#include "panels/fx/color/bass_enhancer_view.h"
#include "panels/fx/color/color_panel_parts.h"
#include "panels/fx/color/color_picture_cache.h"
#include "panels/kit/cards.h"
#include "panels/kit/effect_panel.h"
#include "panels/kit/knob_texts.h"
#include "panels/kit/spectrum_display.h"
#include "panels/widgets/cache_key.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kBass = rgb(0x9A7BD8);
constexpr Rgba kAdded = rgb(0xE3A545);
// Tells this picture apart from others of the same track in the shared cache. Two pictures with
// the same number would keep replacing each other's entry.
constexpr std::uint8_t kBarsPicture = 30;

void draw_spectra(FxPanelEnv& env, ImDrawList* dl, const Rect& q, float bottom) {
  const TapSet* taps = env.meters.get();
  // Taps 1 and 2 are read below, so at least three must exist.
  if (!env.live || !taps || taps->taps.size() < 3) return;
  const FreqAxis axis{q, 20.0, 2000.0};
  // A stalled frame counts as 0.1 s at most, so the analyzers don't take one huge time step.
  const float dt = std::min(ImGui::GetIO().DeltaTime, 0.1f);
  // One column per 3 px, held between 48 and 400: a 600 px plot gets 200.
  const auto n = static_cast<std::size_t>(std::clamp(std::floor(q.width() / 3.0f), 48.0f, 400.0f));
  const float rate = taps->sample_rate.load(std::memory_order_relaxed);
  const std::pair<std::size_t, Rgba> spectra[] = {{1, palette::teal}, {2, kAdded}};
  for (std::size_t i = 0; i < 2; ++i) {
    // Each spectrum has its own analyzer, and points() is asked after spectrum_columns() has run
    // on it for this frame.
    SpectrumAnalyzer& a = env.analyzers[i];
    const auto& columns = a.spectrum_columns(taps->taps[spectra[i].first], rate, axis, n, dt, 0.0f);
    // With no column above -120 dB there is nothing to show, so neither fill nor line is drawn.
    if (std::none_of(columns.begin(), columns.end(), [](float v) { return v > -120.0f; })) continue;
    const auto pts = a.points(q, -84.0f, 0.0f);
    fill_under_curve(dl, pts, bottom, at_alpha(spectra[i].second, 35), at_alpha(spectra[i].second, 2));
    draw_polyline(dl, pts, at_alpha(spectra[i].second, 153), 1.0f);
  }
}

void draw_graph(FxPanelEnv& env, ImDrawList* dl, const Rect& d, const CommandContext& command, Rgba bass,
                Rgba added) {
  PanelCtx& ctx = env.ctx;
  const float x0 = d.min.x, y0 = d.min.y, y1 = d.max.y;
  // Leaves 48 px on the right: 40 for the well that draw_meter places there and 8 as a gap.
  const Rect g{d.min, {d.max.x - 48.0f, y1}};
  // The plot starts below a 21 px header that holds the title and the legend.
  const Rect q{{x0, y0 + 21.0f}, g.max};
  const float freq = static_cast<float>(ctx.param_value("freq"));
  const float harmonics = static_cast<float>(ctx.param_value("harmonics"));
  const float bass_db = static_cast<float>(ctx.param_value("bass_db"));
  const float rate = static_cast<float>(env.project->sample_rate);

  display_well_fill(dl, g);
  const Rect clip = g.shrink(1, 1, 1, 1);
  // Paired with the PopClipRect near the end; the border is drawn after that so it isn't clipped.
  // An early return in between would leave the clip rectangle on the stack.
  dl->PushClipRect(clip.min, clip.max, true);
  dl->AddLine({x0, y0 + 20.5f}, {g.max.x, y0 + 20.5f}, im(palette::grid_strong), 1.0f);
  const FreqAxis axis{q, 20.0, 2000.0};
  axis.draw_grid(dl);
  const float xf = bass_axis_x(q, freq);
  dl->AddRectFilled({x0, y0 + 21.0f}, {xf, y1}, im(at_alpha(bass, 20)));

  const float phone = bass_axis_x(q, 150.0);
  add_dashed_line(dl, {phone, y0 + 39.0f}, {phone, y1 - 16.0f}, palette::label, 1.0f, 3.0f, 3.0f);
  spaced_label(dl, {phone + 5.0f, y0 + 33.0f}, kLeftCentre, "PHONE SPEAKERS PLAY FROM HERE \xE2\x86\x92",
               palette::label);

  draw_spectra(env, dl, q, y1);

  // The key must hold every input of bass_harmonic_bars, or a change to the one left out would
  // keep showing old bars. The cached points are in Hz and dB and become screen positions below,
  // on each frame.
  const float key_values[] = {freq, harmonics, bass_db, rate, q.min.x, q.min.y, q.width(), q.height()};
  const auto bars = color_cache_points(color_picture_id(command, kBarsPicture), cache_key_f32(key_values),
                                       [&] { return bass_harmonic_bars(freq, harmonics, bass_db, rate); });
  static constexpr std::string_view kBarCaptions[] = {"NOTE", "2\xC3\x97", "3\xC3\x97", "4\xC3\x97"};
  for (std::size_t i = 0; i < bars.size() && i < 4; ++i) {
    const Rgba c = i == 0 ? bass : added;
    const float x = bass_axis_x(q, bars[i].x), top = bass_bar_top(d, bars[i].y);
    // At -54 dB and below, bass_bar_top returns the base line, so there is no bar to fill; its
    // caption is still drawn.
    if (bars[i].y > -54.0f) {
      // Bars are fainter while live so that the spectra behind them stay readable.
      const float alpha = env.live ? 114.0f : (i == 0 ? 191.0f : 242.0f);
      dl->AddRectFilled({x - 5.0f, top}, {x + 5.0f, y1 - 16.0f}, im(at_alpha(c, alpha)), 2.0f);
    }
    // A full bar tops out 43 px below y0, which would put its caption at 34 px, on top of the
    // phone speaker label at 33. The limit of 49 px keeps them apart.
    spaced_label(dl, {x, std::max(top - 9.0f, y0 + 49.0f)}, kCentre, kBarCaptions[i], c);
  }

  // A 12 px wide grip around the line makes it easy to catch. The track is part of the id so that
  // panels of different tracks don't share a drag.
  const Response r = interact({xf - 6.0f, y0 + 21.0f}, {xf + 6.0f, y1}, widget_id("bxo", command.track, "freq"));
  const double shown = param_drag(ctx, r, "freq", [&](double start, float dx, float, bool) {
    return freq_axis_drag(axis, start, dx);
  });
  // The line and its badge use the value param_drag returns, while the shading and bars above were
  // drawn from the value read at the start of the frame.
  const float xs = bass_axis_x(q, shown);
  if (r.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  dl->AddLine({xs, y0 + 21.0f}, {xs, y1}, im(r.hot() ? palette::white : bass), r.hot() ? 2.0f : 1.5f);
  const Rect badge{{xs - 28.0f, y1 - 35.5f}, {xs + 28.0f, y1 - 20.5f}};
  dl->AddRectFilled(badge.min, badge.max, im(palette::button), 3.0f);
  dl->AddRect(badge.min, badge.max, im(palette::outline), 3.0f, 0, 1.0f);
  family_text(dl, FontFamily::monospace, badge.centre(), kCentre, format_hz(shown), 8.5f, palette::text);

  float x = spaced_label(dl, {x0 + 8.0f, y0 + 10.0f}, kLeftCentre, "LOW END", palette::label).max.x + 14.0f;
  const Tag legend[] = {{"BASS", bass}, {"ADDED HARMONICS", added}};
  for (const Tag& t : legend) {
    // Stops at the first tag that doesn't fit, leaving 8 px before the edge of the graph.
    if (x + spaced_text_width(t.text, FontFamily::proportional, kSpacedLabelSize, kSpacedLabelSpacing) >
        d.max.x - 56.0f)
      break;
    x = spaced_label(dl, {x, y0 + 10.0f}, kLeftCentre, t.text, t.color).max.x + 12.0f;
  }
  dl->PopClipRect();
  display_well_border(dl, g);
}

void draw_meter(FxPanelEnv& env, ImDrawList* dl, const Rect& d, Rgba added) {
  const float x1 = d.max.x, y0 = d.min.y, y1 = d.max.y;
  const Rect m{{x1 - 40.0f, y0}, {x1, y1}};
  display_well_fill(dl, m);
  const Rect clip = m.shrink(1, 1, 1, 1);
  dl->PushClipRect(clip.min, clip.max, true);
  spaced_label(dl, {x1 - 20.0f, y0 + 10.0f}, kCentre, "ADDED", palette::label);
  const TapSet* taps = env.meters.get();
  // The floor of 1e-7, or -140 dB, keeps the logarithm finite on silence. When not live the target
  // is -90 dB, so the bar drains instead of stopping.
  const float level = env.live && taps ? 20.0f * std::log10(std::max(taps->value(1), 1e-7f)) : -90.0f;
  float& held = env.state<BassEnhancerPanelState>().held_db;
  // Must run once per frame, since each call moves the held level one step.
  held = next_held_level(held, level);
  const float yt = y0 + 22.0f, yb = y1 - 20.0f;
  dl->AddRectFilled({x1 - 26.0f, yt}, {x1 - 14.0f, yb}, im(palette::bg), 2.0f);
  // Maps -48..0 dB to an empty..full bar, so -24 dB fills half. The text goes down further, so
  // levels between -60 and -48 dB show a number beside an empty bar.
  const float fill = std::clamp((held + 48.0f) / 48.0f, 0.0f, 1.0f);
  if (fill > 0.0f) dl->AddRectFilled({x1 - 25.0f, yb - fill * (yb - yt)}, {x1 - 15.0f, yb - 1.0f}, im(added), 1.0f);
  dl->AddRect({x1 - 26.0f, yt}, {x1 - 14.0f, yb}, im(palette::outline), 2.0f, 0, 1.0f);
  family_text(dl, FontFamily::monospace, {x1 - 20.0f, y1 - 9.0f}, kCentre, bass_meter_text(held, env.live), 8.5f,
              palette::text_dim);
  dl->PopClipRect();
  display_well_border(dl, m);
}

void draw_knobs(PanelCtx& ctx, const KnobCardLayout& kl, Rgba bass, Rgba added) {
  const Rect& c = kl.card;
  const float k = kl.knob_size, wc = c.width();
  param_knob(ctx, c.min.x + 0.16f * wc, c.min.y + 6.0f + 0.5f * k, 1.2f * k, "harmonics", "HARMONICS", added,
             fmt_percent);
  const float s = 0.9f * k, left = c.min.x + 0.32f * wc;
  // The three smaller knobs share the space right of left, at most 62 px plus a knob apart, and
  // are centred in it. With s = 36 the widest spacing is 98, which puts them at middle - 98,
  // middle and middle + 98.
  const float spacing = std::min((c.max.x - left) / 3.0f, 62.0f + s), middle = (left + c.max.x) / 2.0f;
  static constexpr std::pair<std::string_view, std::string_view> kKnobs[] = {
      {"freq", "FREQUENCY"}, {"bass_db", "ORIGINAL BASS"}, {"output_db", "OUTPUT"}};
  for (std::size_t j = 0; j < 3; ++j)
    param_knob(ctx, middle - 1.5f * spacing + (static_cast<float>(j) + 0.5f) * spacing, c.min.y + 10.0f + s / 2.0f,
               s, kKnobs[j].first, kKnobs[j].second, bass);
}

}  // namespace

// [gui-thread]
void bass_enhancer_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  const Rgba bass = accent_or_grey(command, kBass), added = accent_or_grey(command, kAdded);
  const KnobCardLayout kl = knob_card_layout(ui, rect, 1);
  // The graph and the meter get the same display rectangle and divide it between them, so their
  // widths must be changed together.
  draw_graph(env, ui, kl.display, command, bass, added);
  draw_meter(env, ui, kl.display, added);
  draw_knobs(env.ctx, kl, bass, added);
}

HM_EFFECT_PANEL(bass_enhancer_panel);

}  // namespace hm
