/*
 * Draws the input and output spectra with a draggable split line, a detector bar beside that line,
 * a reduction meter and three knobs. The split's x position comes from deesser_split_share, and
 * the shading, detector bar, handle and label are all placed from it. Everything in the spectrum
 * well is drawn under one clip rect, which is popped before the border and meter. Without meters,
 * the spectra and detector are left out and the reduction reads 0, but the split can still be
 * dragged.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "panels/fx/dynamics/dynamics_panels.h"
#include "panels/kit/cards.h"
#include "panels/kit/meters.h"
#include "panels/kit/spectrum_display.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {

// Gives the position on a log scale from 200 Hz (0) to 22 kHz (1), as 200 * 110 is 22000; about
// 2098 Hz is halfway. The range must match the panel's FreqAxis, or the split line would miss the
// grid. Frequencies under 200 give a negative share, and the floor of 1 keeps the logarithm
// finite.
float deesser_split_share(double freq_hz) {
  return static_cast<float>(std::log(std::max(freq_hz, 1.0) / 200.0) / std::log(110.0));
}

namespace {

constexpr std::string_view kScope = "deesser";
constexpr Rgba kCaption = dynamics_colors::caption;
constexpr Rgba kInput = dynamics_colors::input;
constexpr Rgba kOutput = dynamics_colors::output;
constexpr Rgba kTrack{0x22, 0x25, 0x29, 0xcc};  // as stored: premultiplied

Rgba at_alpha(Rgba c, float a) { return with_alpha(c, a / 255.0f); }

void draw_spectra(std::array<SpectrumAnalyzer, 2>& analyzers, ImDrawList* dl, const TapSet& taps, const FreqAxis& axis, const Rect& s) {
  // One column for every two pixels, held within 64 to 560: a width of 800 gives 400.
  const auto n = static_cast<std::size_t>(std::clamp(std::trunc(s.width() / 2.0f), 64.0f, 560.0f));
  // After a stall the analyzers are given at most a tenth of a second.
  const float dt = std::min(ImGui::GetIO().DeltaTime, 0.1f);
  const float rate = taps.sample_rate.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < 2; ++i) {
    SpectrumAnalyzer& a = analyzers[i];
    const auto& columns = a.spectrum_columns(taps.taps[2 + i], rate, axis, n, dt, 4.5f);
    // Skips the curve when no column reaches -120 dB. The analyzer has already been updated by
    // then, so it keeps running through silence.
    if (std::none_of(columns.begin(), columns.end(), [](float c) { return c >= -120.0f; })) continue;
    // Takes its data from the analyzer itself, so spectrum_columns has to run first in the same
    // pass.
    const auto pts = a.points(s, -84.0f, -6.0f);
    const Rgba col = i == 0 ? kInput : kOutput;
    fill_under_curve(dl, pts, s.max.y, at_alpha(col, i == 0 ? 40.0f : 51.0f), at_alpha(col, 5.0f));
    dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(at_alpha(col, i == 0 ? 127.0f : 229.0f)), 0, 1.2f);
  }
}

// The detector level beside the split line, with the threshold mark across it.
void draw_detector(ImDrawList* dl, const TapSet& taps, const Rect& s, float xf, double threshold, bool live,
                   Rgba accent) {
  const Rect b{{xf + 6.0f, s.min.y + 22.0f}, {xf + 12.0f, s.max.y - 16.0f}};
  dl->AddRectFilled(b.min, b.max, im(kTrack), 2.0f);
  if (live) {
    const float level = taps.value(1);
    // Maps -72..0 dB onto the bar, so -36 fills half of it. The threshold mark below uses the same
    // scale, which makes the two comparable by eye.
    const float f = std::clamp((level + 72.0f) / 72.0f, 0.0f, 1.0f);
    if (f > 0.0f)
      dl->AddRectFilled({b.min.x, b.max.y - f * b.height()}, b.max,
                        im(level > threshold ? accent : at_alpha(accent, 114.0f)), 2.0f);
  }
  // The mark is drawn even when the device is not live, so the threshold can still be read while
  // the bar is empty.
  const float ft = std::clamp(static_cast<float>((threshold + 72.0) / 72.0), 0.0f, 1.0f);
  const float yt = b.max.y - ft * b.height();
  dl->AddLine({xf + 3.0f, yt}, {xf + 58.0f, yt}, im(palette::amber), 1.5f);
  family_text(dl, FontFamily::monospace, {xf + 18.0f, yt - 7.0f}, kLeftCentre, format_value(UnitKind::Db, threshold),
              9.0f, palette::amber);
}

}  // namespace

void deesser_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const bool live = env.live;
  const Rgba accent = muted_look(command) ? kCaption : rgb(0xD98AC0);
  const double freq = ctx.param_value("freq");
  const double threshold = ctx.param_value("threshold_db");

  const KnobCardLayout lay = knob_card_layout(dl, rect, 1);
  const Rect& d = lay.display;
  const Rect s{d.min, {d.max.x - 42.0f, d.max.y}};
  const Rect m{{d.max.x - 34.0f, d.min.y}, d.max};

  display_well_fill(dl, s);
  const Rect clip = s.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  dl->PushClipRect(clip.min, clip.max, true);
  const FreqAxis axis{s, 200.0, 22000.0};
  axis.draw_grid(dl);
  const float xf = s.min.x + s.width() * deesser_split_share(freq);
  // Tints the range above the split, the part that the label names.
  dl->AddRectFilled({xf, s.min.y}, s.max, im(at_alpha(accent, 17.0f)));

  float reduction = 0.0f;
  if (const auto& taps = env.meters) {
    draw_spectra(env.analyzers, dl, *taps, axis, s);
    draw_detector(dl, *taps, s, xf, threshold, live, accent);
    // A negative reading is shown as no reduction.
    reduction = std::max(taps->value(0), 0.0f);
  }

  // The grab area is 12 pixels wide and the full height of the well, much easier to hit than the
  // thin line.
  const Response split = interact({xf - 6.0f, s.min.y}, {xf + 6.0f, s.max.y}, widget_id("freq", kScope, "freq"));
  param_drag(ctx, split, "freq", [&axis](double v, float dx, float, bool) { return freq_axis_drag(axis, v, dx); });
  if (split.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  dl->AddLine({xf, s.min.y}, {xf, s.max.y}, im(split.hot() ? palette::white : accent), split.hot() ? 2.0f : 1.5f);

  const std::string label = "SIBILANCE ABOVE " + format_hz(freq);
  // The label normally sits to the right of the split, clear of the detector bar that ends 12
  // pixels from it. When it would pass the well's right edge, it moves to the left side.
  if (s.max.x - 6.0f > xf + 18.0f + spaced_label_width(label)) {
    spaced_label(dl, {xf + 18.0f, s.min.y + 10.0f}, kLeftCentre, label, accent);
  } else {
    spaced_label(dl, {xf - 8.0f, s.min.y + 10.0f}, kRightCentre, label, accent);
  }
  spaced_label(dl, {s.min.x + 8.0f, s.min.y + 10.0f}, kLeftCentre, "SPECTRUM", kCaption);
  dl->PopClipRect();
  display_well_border(dl, s);
  // The meter's range follows the amount setting but never drops below 6 dB, so a small or zero
  // amount still leaves a usable scale.
  gain_reduction_meter(dl, m, reduction, static_cast<float>(std::max(ctx.param_value("amount_db"), 6.0)));

  static constexpr KnobEntry kKnobs[] = {{"freq", "FREQUENCY"}, {"threshold_db", "THRESHOLD"}, {"amount_db", "REDUCTION"}};
  knob_row(ctx, lay.card, lay.knob_size, kKnobs, accent, lay.card.centre().x, lay.card.width());
}

HM_EFFECT_PANEL(deesser_panel);

}  // namespace hm
