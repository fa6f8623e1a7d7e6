/*
 * Draws the transient shaper's panel in two cards and a pair of knobs. The left card is computed
 * from the two amounts alone, by multiplying the model envelope with the model gain, so it needs
 * no running device; the right card shows the live taps and the gain applied. Both backgrounds go
 * down first and both frames last, so that curves and fills do not cover the frames.
 */
#include "panels/fx/dynamics/transient_panel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "panels/kit/cards.h"
#include "panels/kit/traces.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {

// The decay weights 0.62 and 0.38 add up to 1, and the rise factor starts at 0, so the hit starts
// at 0 and stays below 1. It peaks at about 0.66 near 9 ms; the slower decay of 160 ms then forms
// the tail.
double transient_hit_envelope(double tau) {
  return (1.0 - std::exp(-tau / 0.004)) * (0.62 * std::exp(-tau / 0.018) + 0.38 * std::exp(-tau / 0.16));
}

// Attack fades out linearly until 30 ms and sustain fades in from there to 80 ms, so the two do
// not overlap and the gain is exactly 1 at 30 ms. The weighting is done in dB: an attack of 6 dB
// at 15 ms counts half, giving 3 dB or about 1.41.
double transient_model_gain(double tau, double attack_db, double sustain_db) {
  const double a = std::clamp(1.0 - tau / 0.03, 0.0, 1.0), s = std::clamp((tau - 0.03) / 0.05, 0.0, 1.0);
  return std::pow(10.0, (a * attack_db + s * sustain_db) / 20.0);
}

namespace {

constexpr Rgba kInput = dynamics_colors::input;
constexpr Rgba kGain = rgb(0xE3A545);
constexpr Rgba kDivider = rgb(0x25282D);

// Two nested outlines, the outer one 1 beyond the card, which is why the caller draws frames
// outside the clip.
void card_frame(ImDrawList* dl, const Rect& r) {
  dl->AddRect(r.min, r.max, im(rgb(0x0A0B0C)), 4.0f, 0, 1.0f);
  dl->AddRect({r.min.x - 1.0f, r.min.y - 1.0f}, {r.max.x + 1.0f, r.max.y + 1.0f}, im(rgb(0x26292E)), 5.0f, 0, 1.0f);
}

void one_hit_card(ImDrawList* dl, const Rect& card, double attack_db, double sustain_db, Rgba accent) {
  const Rect p = card.shrink(12.0f, 28.0f, 12.0f, 18.0f);
  const float w = p.width(), h = p.height();
  // One step per 1.5 of width, 300 giving 200 steps; at least one, because the loop divides by n.
  const int n = std::max(1, static_cast<int>(w / 1.5f));
  // Both curves share this scale, so a positive attack makes the input look smaller instead of
  // pushing the output off the card: +6 dB gives about 1.79, zero or negative attack 0.896.
  // Sustain is not counted here; the clamps in the loop stop a raised tail at the top edge.
  const double scale = std::max(std::pow(10.0, std::max(attack_db, 0.0) / 20.0), 1.0) * 0.8 * 1.12;
  std::vector<ImVec2> in(n + 1), out(n + 1);
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, tau = 0.3 * t * t;  // the start of the hit stretched
    const double e = transient_hit_envelope(tau), g = transient_model_gain(tau, attack_db, sustain_db);
    const float x = p.min.x + static_cast<float>(t) * w;
    in[i] = {x, p.max.y - static_cast<float>(std::clamp(e / scale, 0.0, 1.0)) * h};
    out[i] = {x, p.max.y - static_cast<float>(std::clamp(e * g / scale, 0.0, 1.0)) * h};
  }
  dl->AddLine({card.min.x, card.min.y + 20.5f}, {card.max.x, card.min.y + 20.5f}, im(kDivider), 1.0f);
  // Where 0.3 * t * t reaches 0.03 s: t is the square root of 0.1. It depends on the 0.3 s span
  // above and on the 30 ms boundary in transient_model_gain.
  const float xd = p.min.x + 0.3162277f * w;  // 30 ms
  dl->AddLine({xd, card.min.y + 20.0f}, {xd, card.max.y}, im(kDivider), 1.0f);
  dl->AddRectFilled({card.min.x, card.min.y + 21.0f}, {xd, card.max.y}, im(with_alpha(accent, 10.0f / 255.0f)));
  spaced_label(dl, {xd - 6.0f, card.max.y - 9.0f}, kRightCentre, "ATTACK", dynamics_colors::caption);
  spaced_label(dl, {xd + 6.0f, card.max.y - 9.0f}, kLeftCentre, "SUSTAIN", dynamics_colors::caption);
  fill_under_curve(dl, in, p.max.y, with_alpha(kInput, 56.0f / 255.0f), with_alpha(kInput, 12.0f / 255.0f));
  dl->AddPolyline(in.data(), static_cast<int>(in.size()), im(with_alpha(kInput, 204.0f / 255.0f)), 0, 1.0f);
  fill_under_curve(dl, out, p.max.y, with_alpha(accent, 51.0f / 255.0f), with_alpha(accent, 7.0f / 255.0f));
  dl->AddPolyline(out.data(), static_cast<int>(out.size()), im(accent), 0, 2.0f);
  const LegendEntry legend[] = {{"IN", kInput}, {"OUT", accent}};
  card_legend_header_fit(dl, card, "ONE HIT", "HIT", legend);
}

void level_card(ImDrawList* dl, const Rect& card, const std::shared_ptr<TapSet>& meters, Rgba accent) {
  const LegendEntry legend[] = {{"IN", kInput}, {"OUT", accent}, {"GAIN", kGain}};
  card_legend_header_fit(dl, card, "LEVEL \xC2\xB7 GAIN APPLIED", "LEVEL", legend);
  const Rect plot{{card.min.x, card.min.y + 21.0f}, card.max};
  // Gain strip on top, ±12 dB around its middle line.
  const float sh = std::clamp(0.26f * (plot.height() - 1.0f), 40.0f, 110.0f);
  const Rect strip{plot.min, {plot.max.x, plot.min.y + sh}};
  // Leaves a margin of 4 at the top and bottom: a strip 80 high gives 36 / 12 = 3 per dB, so +12
  // dB lies 36 above the middle line.
  const float mid = strip.centre().y, px_per_db = (sh / 2.0f - 4.0f) / 12.0f;
  dl->AddLine({strip.min.x, mid}, {strip.max.x, mid}, im(rgb(0x3A3E45)), 1.0f);
  dl->AddLine({strip.min.x, strip.max.y}, {strip.max.x, strip.max.y}, im(kDivider), 1.0f);
  family_text(dl, FontFamily::monospace, {strip.max.x - 5.0f, mid - 12.0f * px_per_db + 6.0f}, kRightCentre, "+12",
              8.0f, dynamics_colors::caption);
  family_text(dl, FontFamily::monospace, {strip.max.x - 5.0f, mid + 12.0f * px_per_db - 6.0f}, kRightCentre, "-12",
              8.0f, dynamics_colors::caption);
  if (meters) {
    const Rect levels{{plot.min.x, strip.max.y}, plot.max};
    const TraceView view{meters, levels, 240, -60.0f, 6.0f};
    db_grid(dl, levels, -60.0, 6.0, 12.0);
    draw_level_trace(view, dl, 0, kInput, 0.0f, 0.95f);
    draw_level_trace(view, dl, 1, accent, 0.0f, 0.95f);
    // The same count as in the trace view above. The divisor 239 below is one less, so that the
    // last of 240 values lands on the strip's right edge.
    const std::vector<float> gain = meters->taps[2].latest(240);
    std::vector<ImVec2> trace(gain.size()), zero(gain.size());
    for (std::size_t i = 0; i < gain.size(); ++i) {
      const float x = strip.min.x + strip.width() * static_cast<float>(i) / 239.0f;
      // Limits the drawing to what the strip can show; the GAIN text below prints the value as it
      // is.
      trace[i] = {x, mid - std::clamp(gain[i], -12.0f, 12.0f) * px_per_db};
      zero[i] = {x, mid};
    }
    fill_between_curves(dl, trace, zero, with_alpha(kGain, 76.0f / 255.0f));
    dl->AddPolyline(trace.data(), static_cast<int>(trace.size()), im(kGain), 0, 1.3f);
  }
  const float applied = meters ? meters->value(0) : 0.0f;
  family_text(dl, FontFamily::monospace, {strip.min.x + 8.0f, strip.min.y + 9.0f}, kLeftCentre,
              "GAIN " + format_value(UnitKind::Db, applied), 9.5f, kGain);
}

}  // namespace

void transient_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const Rgba accent = muted_look(command) ? dynamics_colors::caption : rgb(0x57B894);
  const KnobCardLayout lay = knob_card_layout(dl, rect, 1);
  const Rect& d = lay.display;
  // 42 % of the display but at least 150: a width of 600 gives 252, a width of 300 gives 150
  // instead of 126. The level card takes the rest after a gap of 8.
  const Rect hit{d.min, {d.min.x + std::max(0.42f * d.width(), 150.0f), d.max.y}};
  const Rect level{{hit.max.x + 8.0f, d.min.y}, d.max};
  for (const Rect& c : {hit, level}) dl->AddRectFilled(c.min, c.max, im(rgb(0x0D0E10)), 4.0f);
  one_hit_card(dl, hit, ctx.param_value("attack_db"), ctx.param_value("sustain_db"), accent);
  const Rect clip = level.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  dl->PushClipRect(clip.min, clip.max, true);
  level_card(dl, level, env.meters, accent);
  dl->PopClipRect();
  card_frame(dl, hit);
  card_frame(dl, level);

  const Rect& k = lay.card;
  // Distance between the knob centres: with a knob size of 56 it is 146, or half the card when
  // that is less, so the pair moves together on a narrow card.
  const float m = std::min(k.width() / 2.0f, lay.knob_size + 90.0f);
  const float y = k.min.y + 8.0f + lay.knob_size / 2.0f + 2.0f;
  param_knob(ctx, k.centre().x - m / 2.0f, y, lay.knob_size, "attack_db", "ATTACK", accent);
  param_knob(ctx, k.centre().x + m / 2.0f, y, lay.knob_size, "sustain_db", "SUSTAIN", accent);
}

HM_EFFECT_PANEL(transient_panel);

}  // namespace hm
