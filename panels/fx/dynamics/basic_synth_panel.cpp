/*
 * Copies the synth's parameters and meter values into one Frame per call, then draws three cards
 * side by side and a row of seven knobs from it. The oscillator and filter cards also write
 * parameters back through PanelCtx, from the wave picker and the filter handle, while the envelope
 * card only draws. Each card begins with card_fill, which pushes a clip rect, and ends with
 * card_close, which pops it. The curve maths sits in three stateless functions that give a wave
 * value, the envelope points and the sample where the live trace starts.
 */
#include "panels/fx/dynamics/basic_synth_panel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/kit/curves.h"
#include "panels/kit/spectrum_display.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// Doubles as the accent colour when muted_look holds.
constexpr Rgba kTitle = rgb(0x6E757F);
constexpr Rgba kLine = rgb(0x25282D);
constexpr Rgba kCurve = rgb(0x4FB3C8);
// The window outlasts the trigger search: a start at index 1023 still leaves 1025 of the 2048
// samples, enough for the 960 that are drawn.
constexpr std::size_t kScopeWindow = 2048;
constexpr std::size_t kTrace = 960;

// The times a, d and r are in milliseconds, s is a level and c is the accent. Without taps, voices
// and level keep their zeros, which also keeps the oscillator card on its drawn shape.
struct Frame {
  int wave = 0;
  float a = 0, d = 0, s = 0, r = 0, cutoff = 1000, resonance = 0.707f;
  float voices = 0, level = 0;
  Rgba c;
  bool live = false;
};

// Leaves a clip rect pushed, one pixel inside the card. Every caller must finish with card_close,
// or the clip would cut whatever is drawn afterwards.
void card_fill(ImDrawList* dl, const Rect& card) {
  dl->AddRectFilled(card.min, card.max, im(rgb(0x0D0E10)), 4.0f);
  const Rect clip = card.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  dl->PushClipRect(clip.min, clip.max, true);
}

// The clip has to go before the outlines are stroked, because one runs along the card's edge and
// the other a pixel outside it, both beyond the clipped area.
void card_close(ImDrawList* dl, const Rect& card) {
  dl->PopClipRect();
  dl->AddRect(card.min, card.max, im(rgb(0x0A0B0C)), 4.0f, 0, 1.0f);
  const Rect outer = card.expand(1.0f);
  dl->AddRect(outer.min, outer.max, im(rgb(0x26292E)), 5.0f, 0, 1.0f);
}

// Samples the wave about every 1.5 pixels with both ends included, so a 300 pixel plot gives 200
// steps and 201 points. At least one step is kept, so t never divides by zero on a very narrow
// plot. The factor 0.42 makes a full-scale wave span 84% of the height.
std::vector<ImVec2> wave_points(const Rect& plot, int wave) {
  const int n = std::max(static_cast<int>(plot.width() / 1.5f), 1);
  const float mid = plot.centre().y;
  std::vector<ImVec2> out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    out.push_back({plot.min.x + t * plot.width(), mid - 0.42f * plot.height() * synth_wave_value(wave, t)});
  }
  return out;
}

// Shows the recent output when the device is live, a voice sounds and the signal is above a small
// floor; otherwise it shows the selected wave as a filled shape. In the live view that shape stays
// behind the trace as a faint guide.
void oscillator_card(PanelCtx& ctx, ImDrawList* dl, const Rect& card, const Frame& f, const TapSet* taps) {
  card_fill(dl, card);
  const Rect plot{{card.min.x + 10.0f, card.min.y + 26.0f}, {card.max.x - 10.0f, card.max.y - 34.0f}};
  const float mid = plot.centre().y;
  dl->AddLine({card.min.x, mid}, {card.max.x, mid}, im(kLine), 1.0f);
  const std::vector<ImVec2> shape = wave_points(plot, std::clamp(f.wave, 0, 3));

  std::vector<float> samples;
  float peak = 0.0f;
  if (f.live && taps && f.voices > 0.5f && taps->taps.size() >= 1) {
    samples = taps->taps.back().latest(kScopeWindow);
    for (const float v : samples)
      if (!std::isnan(v)) peak = std::max(peak, std::fabs(v));
  }
  // The trace divides by peak, so this floor also rules out a division by zero during silence.
  const bool live_view = peak > 1e-4f;
  if (live_view) {
    dl->AddPolyline(shape.data(), static_cast<int>(shape.size()), im(with_alpha(f.c, 76.0f / 255.0f)), 0, 1.0f);
    // Starting at a rising crossing keeps a steady tone in place from frame to frame instead of
    // letting it slide sideways.
    const std::size_t start = synth_trigger_index(samples);
    // A peak was found, so samples is not empty and start lies inside it; the unsigned subtraction
    // can't wrap.
    const std::size_t count = std::min(kTrace, samples.size() - start);
    std::vector<ImVec2> trace;
    trace.reserve(count);
    // Spacing goes by kTrace and not by count, so a short trace ends early instead of stretching.
    // Dividing by peak draws quiet and loud signals at the same height.
    for (std::size_t i = 0; i < count; ++i)
      trace.push_back({plot.min.x + plot.width() * static_cast<float>(i) / static_cast<float>(kTrace - 1),
                       mid - 0.42f * plot.height() * samples[start + i] / peak});
    dl->AddPolyline(trace.data(), static_cast<int>(trace.size()), im(lighten(f.c, 0.2f)), 0, 1.5f);
  } else {
    std::vector<ImVec2> centre(shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) centre[i] = {shape[i].x, mid};
    fill_between_curves(dl, shape, centre, with_alpha(f.c, 35.0f / 255.0f));
    dl->AddPolyline(shape.data(), static_cast<int>(shape.size()), im(f.c), 0, 2.0f);
  }
  const Rect title = spaced_label(dl, {card.min.x + 8.0f, card.min.y + 10.0f}, kLeftCentre,
                                  live_view ? "OSC \xC2\xB7 LIVE" : "OSCILLATOR", kTitle);
  // The voice count is left out when it would come within 14 pixels of the title.
  const std::string voices = format_fixed(f.voices, 0) + " / 16 voices";
  if (card.max.x - 8.0f >= title.max.x + 14.0f + text_width(FontFamily::monospace, 9.0f, voices))
    family_text(dl, FontFamily::monospace, {card.max.x - 8.0f, card.min.y + 10.0f}, kRightCentre, voices, 9.0f,
                f.voices > 0.5f ? rgb(0xD9DCE1) : kTitle);

  static constexpr std::string_view kLong[] = {"Saw", "Square", "Sine", "Triangle"};
  static constexpr std::string_view kShort[] = {"Saw", "Sq", "Sin", "Tri"};
  const Rect row{{card.min.x + 8.0f, card.max.y - 28.0f}, {card.max.x - 8.0f, card.max.y - 8.0f}};
  // A negative value would turn into a huge index as size_t, so it is raised to 0 first.
  const auto selected = static_cast<std::size_t>(std::max(f.wave, 0));
  // The index picked is the parameter's value, so both name lists must keep the order of
  // synth_wave_value: Sine stores 2.
  if (const auto pick = segment_picker(row, widget_id("seg", "plugin", "wave"),
                                       card.width() > 230.0f ? std::span(kLong) : std::span(kShort), selected, f.c))
    ctx.set_param_value("wave", static_cast<double>(*pick));
  card_close(dl, card);
}

void envelope_card(ImDrawList* dl, const Rect& card, const Frame& f) {
  card_fill(dl, card);
  const Rect plot{{card.min.x + 12.0f, card.min.y + 28.0f}, {card.max.x - 12.0f, card.max.y - 20.0f}};
  // Repeats the hold formula of synth_envelope_points; the two must agree, or the letters and
  // dividers would slip off the curve. The 200 ms floor makes hold at least 50 ms, so total stays
  // above zero even with all times at 0. For a = 10, d = 100 and r = 200, hold is 77.5 and total
  // 387.5.
  const float hold = std::max(f.a + f.d + f.r, 200.0f) * 0.25f;
  const float total = f.a + f.d + hold + f.r;
  const auto x = [&](float t) { return plot.min.x + plot.width() * t / total; };
  std::vector<ImVec2> pts = synth_envelope_points(f.a, f.d, f.s, f.r);
  // Turns each point from milliseconds and level into pixels in place; y is subtracted because
  // screen y grows downwards.
  for (ImVec2& p : pts) p = {x(p.x), plot.max.y - plot.height() * p.y};
  fill_under_curve(dl, pts, plot.max.y, with_alpha(f.c, 56.0f / 255.0f), with_alpha(f.c, 7.0f / 255.0f));
  dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(f.c), 0, 2.0f);
  const float y = card.max.y - 9.0f;
  spaced_label(dl, {x(f.a * 0.5f), y}, kCentre, "A", rgb(0x9AA0A9));
  spaced_label(dl, {x(f.a + f.d * 0.5f), y}, kCentre, "D", rgb(0x9AA0A9));
  spaced_label(dl, {x(f.a + f.d + hold * 0.5f), y}, kCentre, "S", rgb(0x9AA0A9));
  spaced_label(dl, {x(f.a + f.d + hold + f.r * 0.5f), y}, kCentre, "R", rgb(0x9AA0A9));
  for (const float t : {f.a, f.a + f.d, f.a + f.d + hold})
    dl->AddLine({x(t), plot.min.y}, {x(t), plot.max.y}, im(kLine), 1.0f);
  if (f.live) {
    dl->AddRectFilled({card.max.x - 9.0f, plot.min.y}, {card.max.x - 5.0f, plot.max.y}, im(rgb(0x2A2E33)), 1.0f);
    const float top = plot.max.y - plot.height() * std::clamp(f.level, 0.0f, 1.0f);
    if (top < plot.max.y) dl->AddRectFilled({card.max.x - 9.0f, top}, {card.max.x - 5.0f, plot.max.y}, im(f.c), 1.0f);
  }
  spaced_label(dl, {card.min.x + 8.0f, card.min.y + 10.0f}, kLeftCentre, "ENVELOPE", kTitle);
  card_close(dl, card);
}

// The curve and the handle share y0 as their 0 dB line and one dB scale, so a change to either
// must reach both.
void filter_card(PanelCtx& ctx, ImDrawList* dl, const Rect& card, const Frame& f, double rate) {
  card_fill(dl, card);
  const FreqAxis axis{card, 30.0, 20000.0};
  axis.draw_grid(dl);
  const float y0 = card.min.y + 0.4f * card.height();
  dl->AddLine({card.min.x, y0}, {card.max.x, y0}, im(rgb(0x3A3E45)), 1.0f);
  // Two points are the least that keep n - 1 from being zero.
  const int n = std::max(static_cast<int>(card.width() * 0.5f), 2);
  std::vector<float> xs(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) xs[i] = card.min.x + card.width() * static_cast<float>(i) / static_cast<float>(n - 1);
  const ResponseBand band{f.cutoff, f.resonance, 0, 0.0f};
  const std::vector<float> db = response_curve_db({&band, 1}, static_cast<float>(rate), axis, xs);
  // 24 dB take 30% of the card's height. At 200 pixels that is 2.5 pixels per dB with y0 80 below
  // the top, so the +30 dB limit stays 5 pixels inside, while -60 dB falls past the bottom and is
  // clipped.
  const float scale = 0.3f * card.height() / 24.0f;
  std::vector<ImVec2> pts(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) pts[i] = {xs[i], y0 - scale * std::clamp(db[i], -60.0f, 30.0f)};
  fill_under_curve(dl, pts, card.max.y, with_alpha(kCurve, 45.0f / 255.0f), with_alpha(kCurve, 5.0f / 255.0f));
  dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(kCurve), 0, 2.0f);

  const float span = std::log(20000.0f / 30.0f);
  // Places the cutoff on the same 30 Hz to 20 kHz log scale as the axis: 1000 Hz lands at about
  // 0.54 of the width. The floor of 1 keeps the logarithm finite.
  const float hx = card.min.x + card.width() * std::log(std::max(f.cutoff, 1.0f) / 30.0f) / span;
  // The height is the resonance read as a gain in dB, so 0.707 puts the handle about 3 dB below
  // the 0 dB line.
  const float hy = y0 - scale * 20.0f * std::log10(f.resonance);
  // One handle, two mappings: the pointer's horizontal travel moves the cutoff along the log
  // axis, its vertical travel the resonance.
  const Response r = interact({hx - 9.0f, hy - 9.0f}, {hx + 9.0f, hy + 9.0f}, widget_id("grab", "plugin", "cut"));
  const float width = card.width(), left = card.min.x;
  // Converts start to a pixel offset, adds dx and converts back, so equal travel gives equal
  // frequency ratios. On a 300 pixel card, 30 pixels to the right take 1000 Hz to about 1916 Hz.
  param_drag(ctx, r, "cutoff", [&](double start, float dx, float, bool) {
    const double p = left + width * std::log(std::max(start, 1.0) / 30.0) / span - left + dx;
    return 30.0 * std::pow(20000.0 / 30.0, p / width);
  });
  // The second mapping keeps its drag state under an id of its own.
  Response res = r;
  res.id = derived_id(r.id, "res");
  // Upward travel has a negative dy and raises the value; about 58 pixels double it. Scaling
  // instead of adding keeps a positive resonance positive.
  param_drag(ctx, res, "resonance",
             [](double start, float, float dy, bool) { return start * std::exp(-0.012 * static_cast<double>(dy)); });
  if (r.hot()) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    dl->AddCircleFilled({hx, hy}, 6.0f, im(rgb(0x0D0E10)));
    dl->AddCircle({hx, hy}, 6.0f, im(rgb(0xFFFFFF)), 0, 2.0f);
  } else {
    dl->AddCircle({hx, hy}, 5.0f, im(kCurve), 0, 2.0f);
  }
  spaced_label(dl, {card.min.x + 8.0f, card.min.y + 10.0f}, kLeftCentre, "FILTER", kTitle);
  card_close(dl, card);
}

}  // namespace

float synth_wave_value(int wave, float t) {
  const float p = 2.0f * t - std::floor(2.0f * t);
  switch (wave) {
    case 0: return 2.0f * p - 1.0f;
    case 1: return p < 0.5f ? 1.0f : -1.0f;
    case 2: return std::sin(2.0f * std::numbers::pi_v<float> * p);
    default: return 4.0f * std::fabs(p - 0.5f) - 1.0f;
  }
}

std::vector<ImVec2> synth_envelope_points(float a, float d, float s, float r) {
  const float hold = std::max(a + d + r, 200.0f) * 0.25f;
  std::vector<ImVec2> out;
  out.reserve(51);
  out.push_back({0.0f, 0.0f});
  out.push_back({a, 1.0f});
  for (int k = 1; k <= 24; ++k) {
    const float u = static_cast<float>(k) / 24.0f;
    out.push_back({a + d * u, s + (1.0f - s) * std::exp(-4.0f * u)});
  }
  out.push_back({a + d + hold, s});
  for (int k = 1; k <= 24; ++k) {
    const float u = static_cast<float>(k) / 24.0f;
    out.push_back({a + d + hold + r * u, s * std::exp(-6.9f * u)});
  }
  return out;
}

// A crossing goes from zero or below to above zero, so {0.2, -0.1, 0.3} gives 2. Empty and
// single-sample input skip the loop and give 0.
std::size_t synth_trigger_index(std::span<const float> s) {
  for (std::size_t j = 1; j < std::min<std::size_t>(s.size(), 1024); ++j)
    if (s[j - 1] <= 0.0f && s[j] > 0.0f) return j;
  return 0;
}

void basic_synth_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  Frame f;
  // Parameters arrive as doubles, so the wave is rounded to the nearest index before the cast.
  f.wave = saturating_cast<int>(round_half_away(ctx.param_value("wave")));
  f.a = static_cast<float>(ctx.param_value("attack_ms"));
  f.d = static_cast<float>(ctx.param_value("decay_ms"));
  f.s = static_cast<float>(ctx.param_value("sustain"));
  f.r = static_cast<float>(ctx.param_value("release_ms"));
  f.cutoff = static_cast<float>(ctx.param_value("cutoff"));
  f.resonance = static_cast<float>(ctx.param_value("resonance"));
  f.c = muted_look(command) ? kTitle : rgb(0xD46A6A);
  f.live = env.live;
  const TapSet* taps = env.meters.get();
  if (taps) {
    f.voices = taps->value(0);
    f.level = taps->value(1);
  }
  // Without a project, the filter curve is computed for 48 kHz.
  const double rate = env.project ? env.project->sample_rate : 48000.0;

  const KnobCardLayout layout = knob_card_layout(ui, rect, 1);
  const Rect& d = layout.display;
  // Three equal cards with two gaps of 8 pixels fill the display's width.
  const float w = (d.width() - 16.0f) / 3.0f;
  const auto card = [&](int k) {
    const float x = d.min.x + static_cast<float>(k) * (w + 8.0f);
    return Rect{{x, d.min.y}, {x + w, d.max.y}};
  };
  oscillator_card(ctx, ui, card(0), f, taps);
  envelope_card(ui, card(1), f);
  filter_card(ctx, ui, card(2), f, rate);

  struct Knob {
    std::string_view name, caption;
  };
  static constexpr Knob kKnobs[] = {{"attack_ms", "ATTACK"}, {"decay_ms", "DECAY"},  {"sustain", "SUSTAIN"},
                                    {"release_ms", "RELEASE"}, {"cutoff", "CUTOFF"}, {"resonance", "RESONANCE"},
                                    {"gain_db", "LEVEL"}};
  const Rect& kc = layout.card;
  const float size = layout.knob_size;
  // The spacing shrinks with the card so that seven slots always fit. The offsets below centre the
  // row: for k = 3, -3.5 and +3.5 cancel and the knob sits on the card's centre.
  const float spacing = std::min(kc.width() / 7.0f, 62.0f + size);
  for (std::size_t k = 0; k < std::size(kKnobs); ++k)
    param_knob(ctx, kc.centre().x - 3.5f * spacing + (static_cast<float>(k) + 0.5f) * spacing,
               kc.min.y + 8.0f + size * 0.5f + 2.0f, size, kKnobs[k].name, kKnobs[k].caption, f.c);
}

HM_EFFECT_PANEL(basic_synth_panel);

}  // namespace hm
