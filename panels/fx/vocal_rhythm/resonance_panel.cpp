/*
 * Draws the resonance panel: a scope with the input and output spectra and the cuts hanging from
 * the top, a depth knob with a reduction meter, and a strip of selectors and knobs. The panel
 * function collects the frame's geometry and values in a ScopeView and draws the scope first,
 * because the scope answers the reduction that the side column shows. The shown cuts live in
 * widget memory and follow the measured ones over time, while the spectrum analyzers belong to the
 * panel environment. The public helpers hold the arithmetic and do no drawing.
 */
#include "panels/fx/vocal_rhythm/resonance_panel.h"

#include <algorithm>
#include <cmath>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/theme/palette.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/knob_widgets.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

constexpr Rgba kInput = rgb(0x6F7886);
constexpr Rgba kOutput = rgb(0x4FB3C8);
constexpr std::string_view kScope = "plugin";

// Kept between frames under "res_scr": the newest 256 values of tap 2 and the shown cuts.
struct BandScratch {
  std::vector<float> raw;
  std::vector<float> shown;
};

// Takes alpha on a 0..255 scale and passes it on as 0..1.
Rgba alpha(Rgba c, float a) { return with_alpha(c, a / 255.0f); }

struct ScopeView {
  // d is the whole display; p is the plot below its 21 px header.
  Rect d, p;
  FreqAxis axis;
  float lo = 0, hi = 0;  // the focus range, smaller first
  float depth = 0;
  // Seconds since the last frame, at most 0.1; the analyzers and the cuts both advance by it.
  float dt = 0;
  bool live = false;
  Rgba accent;
};

void draw_spectra(std::array<SpectrumAnalyzer, 2>& analyzers, const TapSet& taps, const ScopeView& v) {
  // One column for every two pixels of width, held between 64 and 560.
  const auto n = static_cast<std::size_t>(std::clamp(std::floor(v.d.width() / 2.0f), 64.0f, 560.0f));
  const float rate = taps.sample_rate.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < 2; ++i) {
    SpectrumAnalyzer& a = analyzers[i];
    const auto& columns = a.spectrum_columns(taps.taps[i], rate, v.axis, n, v.dt, 4.5f);
    // A spectrum with every column below -120 dB counts as silence and is not drawn, so no flat
    // line lies along the bottom.
    if (std::all_of(columns.begin(), columns.end(), [](float c) { return c < -120.0f; })) continue;
    const auto pts = a.points(v.p, -90.0f, -6.0f);
    // The input comes first, as a filled shape, so that the output's line lies over it.
    if (i == 0) {
      fill_under_curve(ImGui::GetWindowDrawList(), pts, v.p.max.y, alpha(kInput, 51), alpha(kInput, 7));
      ImGui::GetWindowDrawList()->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(alpha(kInput, 153)), 0,
                                              1.0f);
    } else {
      ImGui::GetWindowDrawList()->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(alpha(kOutput, 242)), 0,
                                              1.4f);
    }
  }
}

// Updates the shown cuts from tap 2; answers the readout value.
float draw_cuts(ImDrawList* dl, const TapSet& taps, const ScopeView& v) {
  const ImGuiID id = widget_id("res_scr", kScope, "bands");
  BandScratch scratch = widget_memory_take<BandScratch>(id).value_or(BandScratch{});
  // On the first frame the memory is empty, and the resizes fill both vectors with zeros. Later
  // they change nothing.
  scratch.raw.resize(2 * kSothrenBands, 0.0f);
  scratch.shown.resize(kSothrenBands, 0.0f);
  const Tap& tap = taps.taps[2];
  const std::uint64_t count = tap.count();
  // Two frames' worth is fetched so that one complete frame lies inside, wherever the tap's
  // writing has got to.
  tap.latest_into(2 * kSothrenBands, scratch.raw);
  float readout = 0.0f;
  // Stays all zero unless the panel is live and tap value 3 is set. The shown cuts then sink to
  // nothing gradually, while the readout drops to 0 at once.
  std::array<float, kSothrenBands> frame{};
  if (v.live && taps.value(3) > 0.5f) {
    const auto newest = newest_band_frame(scratch.raw, count);
    std::copy(newest.begin(), newest.end(), frame.begin());
    readout = taps.value(0);
  }
  follow_band_cuts(scratch.shown, frame, v.dt);

  const float nyquist = std::max(taps.value(1), 1000.0f);
  // Pixels per dB, with the full scale filling 42 % of the plot height. A depth of 12 dB has a
  // full scale of 15 dB, so its dashed line sits at 33.6 % of the height.
  const float g = 0.42f * v.p.height() / sothren_full_scale_db(v.depth);
  // Once every shown cut has sunk to 0.05 dB or less, the curve is left out.
  if (std::any_of(scratch.shown.begin(), scratch.shown.end(), [](float s) { return s > 0.05f; })) {
    const auto curve = cut_curve_points(scratch.shown, nyquist, v.p, g);
    // The fill goes up to the plot's top edge, since cuts are measured downwards from there.
    fill_under_curve(dl, curve, v.p.min.y, alpha(v.accent, 140), alpha(v.accent, 63));
    dl->AddPolyline(curve.data(), static_cast<int>(curve.size()), im(v.accent), 0, 1.6f);
  }
  const float yd = v.p.min.y + v.depth * g;
  add_dashed_line(dl, {v.axis.x_of(v.lo), yd}, {v.axis.x_of(v.hi), yd}, alpha(v.accent, 153), 1.0f, 4.0f, 3.0f);
  family_text(dl, FontFamily::monospace, {v.axis.x_of(v.hi) - 6.0f, yd + 8.0f}, kRightCentre,
              "-" + format_fixed(v.depth, 1) + " dB", 9.0f, alpha(v.accent, 229));
  // The move gives the shown cuts back for the next frame. Without it they would start from zero
  // each time and never build up.
  widget_memory_put(id, std::move(scratch));
  return readout;
}

// One focus edge: LOW sits at the smaller, HIGH at the larger frequency of the range, each
// dragging and showing its own parameter.
void focus_edge(PanelCtx& ctx, ImDrawList* dl, const ScopeView& v, std::string_view name, float at_hz,
                std::string_view label, bool low, Rgba amber) {
  const float x = v.axis.x_of(at_hz);
  // The grab zone is 12 px wide, far easier to hit than the thin line drawn in it.
  const Response r = interact({x - 6.0f, v.p.min.y}, {x + 6.0f, v.p.max.y}, widget_id("focus", kScope, name));
  const FreqAxis& axis = v.axis;
  // Only the horizontal movement counts, and the axis turns it into a frequency.
  const double value =
      param_drag(ctx, r, name, [&axis](double s, float dx, float, bool) { return freq_axis_drag(axis, s, dx); });
  if (r.hot()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  dl->AddLine({x, v.p.min.y}, {x, v.p.max.y}, im(r.hot() ? palette::white : amber), r.hot() ? 2.0f : 1.2f);
  const std::string text = std::string(label) + " " + format_hz(value);
  const float y = v.d.max.y - 34.0f;
  // Both labels sit on the inner side of their lines, within the focus range.
  if (low) {
    spaced_label(dl, {x + 5.0f, y}, kLeftCentre, text, amber);
  } else {
    spaced_label(dl, {x - 5.0f, y}, kRightCentre, text, amber);
  }
}

float draw_scope(FxPanelEnv& env, ImDrawList* dl, const ScopeView& v, bool delta, Rgba amber) {
  dl->AddRectFilled(v.d.min, v.d.max, im(rgb(0x0D0E10)), 4.0f);
  const Rect clip = v.d.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  dl->PushClipRect(clip.min, clip.max, true);
  dl->AddLine({v.d.min.x, v.d.min.y + 20.5f}, {v.d.max.x, v.d.min.y + 20.5f}, im(rgb(0x25282D)), 1.0f);
  v.axis.draw_grid(dl);
  const Rgba shade = alpha(rgb(0x000000), 90);
  // The two dark areas cover what lies outside the focus range, so the part being worked on stands
  // out.
  dl->AddRectFilled({v.d.min.x, v.p.min.y}, {v.axis.x_of(v.lo), v.p.max.y}, im(shade));
  dl->AddRectFilled({v.axis.x_of(v.hi), v.p.min.y}, {v.d.max.x, v.p.max.y}, im(shade));

  float readout = 0.0f;
  const std::shared_ptr<TapSet>& taps = env.meters;
  // Taps 0 and 1 feed the spectra and tap 2 the cuts. With fewer than three, both are skipped and
  // the readout stays 0.
  if (taps && taps->taps.size() >= 3) {
    draw_spectra(env.analyzers, *taps, v);
    readout = draw_cuts(dl, *taps, v);
  }
  // The edges come after the spectra and the cuts so that their lines and labels stay on top.
  focus_edge(env.ctx, dl, v, "low_hz", v.lo, "LOW", true, amber);
  focus_edge(env.ctx, dl, v, "high_hz", v.hi, "HIGH", false, amber);

  const Tag legend[] = {{"IN", kInput}, {"OUT", kOutput}, {"CUT", v.accent}};
  card_legend_header(dl, v.d, delta ? "SPECTRUM \xC2\xB7 LISTENING TO WHAT IS REMOVED" : "SPECTRUM \xC2\xB7 WHAT IS CUT",
                     delta ? "DELTA" : "SPECTRUM", legend);
  // The frame lines lie on and just outside the display's edge, so the clip has to end before they
  // are drawn.
  dl->PopClipRect();
  dl->AddRect(v.d.min, v.d.max, im(rgb(0x0A0B0C)), 4.0f, 0, 1.0f);
  const Rect outer = v.d.expand(1.0f);
  dl->AddRect(outer.min, outer.max, im(rgb(0x26292E)), 5.0f, 0, 1.0f);
  return readout;
}

void draw_side(FxPanelEnv& env, ImDrawList* dl, const Rect& s, float hero, const CommandContext& command, float depth,
               float readout, Rgba accent) {
  const Rect area{s.min, {s.max.x, s.max.y - 54.0f}};
  // The knob shrinks with the column, leaving 60 px of its area free, but never below 36 px.
  hero_knob(env.ctx, area, std::max(std::min(hero, area.height() - 60.0f), 36.0f), command, "depth_db", "DEPTH", accent,
            [](double v) { return format_fixed(v, 1) + " dB"; });
  const float y = s.max.y - 40.0f;
  spaced_label(dl, {s.min.x + 12.0f, y}, kLeftCentre, "CUTTING NOW", palette::label);
  family_text(dl, FontFamily::monospace, {s.max.x - 12.0f, y}, kRightCentre, cutting_now_text(readout), 10.0f,
              readout > 0.05f ? accent : palette::text_dim);
  const Rect track{{s.min.x + 12.0f, s.max.y - 30.0f}, {s.max.x - 12.0f, s.max.y - 22.0f}};
  dl->AddRectFilled(track.min, track.max, im(rgb(0x0D0E10)), 2.0f);
  // The bar shows the reduction as a share of the depth: 3 dB at a depth of 12 dB fills a quarter.
  // The floor of 1 prevents a division by zero when the depth is 0.
  const float share = std::clamp(readout / std::max(depth, 1.0f), 0.0f, 1.0f);
  if (share > 0.0f) {
    dl->AddRectFilled(track.min, {track.min.x + track.width() * share, track.max.y}, im(accent), 2.0f);
  }
  dl->AddRect(track.min, track.max, im(rgb(0x0A0B0C)), 2.0f, 0, 1.0f);
}

void draw_strip(FxPanelEnv& env, ImDrawList* dl, const Rect& t, float s, bool wide, Rgba accent, Rgba amber) {
  PanelCtx& ctx = env.ctx;
  const SothrenStrip strip = sothren_strip_layout(t, s, wide);
  static constexpr std::string_view kModes[] = {"STEREO", "M/S", "MID", "SIDE"};
  const double stereo = round_half_away(ctx.param_value("stereo"));
  // A negative value selects the first segment. The segment's index is also the value sent back,
  // so the order of the names must match the parameter's numbering.
  const std::size_t selected = stereo > 0.0 ? saturating_cast<std::size_t>(stereo) : 0;
  if (auto picked = segment_picker(strip.selector, widget_id("seg", kScope, "stereo"), kModes, selected, amber)) {
    ctx.set_param_value("stereo", static_cast<double>(*picked));
  }
  param_toggle(ctx, strip.delta, "delta", "DELTA", accent);
  static constexpr std::pair<std::string_view, std::string_view> kKnobs[] = {
      {"sharpness", "SHARPNESS"}, {"selectivity", "SELECTIVITY"}, {"attack_ms", "ATTACK"},
      {"release_ms", "RELEASE"},  {"mix", "MIX"},                 {"output_db", "OUTPUT"}};
  for (std::size_t j = 0; j < 6; ++j) {
    param_knob(ctx, strip.knobs[j].x, strip.knobs[j].y, s, kKnobs[j].first, kKnobs[j].second, amber);
  }
  spaced_label(dl, {t.min.x + 10.0f, t.max.y - 10.0f}, kLeftCentre, sothren_latency_text(env.project->sample_rate),
               palette::label);
}

}  // namespace

// Leaves a quarter of headroom above the depth: 12 dB gives 15 dB. Depths below 6 dB count as 6,
// so the scale does not go under 7.5 dB and small cuts are not blown up.
float sothren_full_scale_db(float depth_db) { return std::max(std::max(depth_db, 6.0f) * 1.25f, 1.0f); }

std::span<const float> newest_band_frame(std::span<const float> band_raw, std::uint64_t tap_count) {
  // Steps back over the unfinished frame at the end. With 128 bands and a count of 300, 44 values
  // belong to that frame, so the start is 84 and the answer is values 128..255 of the stream. This
  // relies on frames being written whole, in band order, from count 0, and band_raw must hold two
  // frames.
  const std::size_t start = kSothrenBands - static_cast<std::size_t>(tap_count % kSothrenBands);
  return band_raw.subspan(start, kSothrenBands);
}

void follow_band_cuts(std::span<float> shown, std::span<const float> frame, float dt) {
  // Rising closes a share of the gap: at dt 0.01 a cut of 0 moves to 4 when the target is 10. From
  // 0.025 s on the share is 1, so it arrives at once without overshooting.
  const float rise = std::min(40.0f * dt, 1.0f);
  for (std::size_t c = 0; c < shown.size() && c < frame.size(); ++c) {
    if (frame[c] > shown[c]) {
      shown[c] += (frame[c] - shown[c]) * rise;
    } else {
      // Falling is a steady 30 dB per second, 0.3 dB at dt 0.01, and stops at the measured value.
      shown[c] = std::max(shown[c] - 30.0f * dt, frame[c]);
    }
  }
}

std::vector<ImVec2> cut_curve_points(std::span<const float> shown, float nyquist, const Rect& plot, float g) {
  const FreqAxis axis{plot, 20.0, 20000.0};
  std::vector<ImVec2> out;
  out.reserve(shown.size());
  const float last = static_cast<float>(kSothrenBands - 1);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // The bands are spaced evenly on a logarithmic scale, from 20 Hz at the first to nyquist at
    // the last. With 128 bands and nyquist at 24000 Hz, band 64 lies near 712 Hz.
    const double f = 20.0 * std::pow(nyquist / 20.0, static_cast<float>(i) / last);
    out.push_back({axis.x_of(f), plot.min.y + shown[i] * g});
  }
  return out;
}

std::string cutting_now_text(float reduction_db) {
  // Values that would round to zero are shown without the minus sign, so "-0.0 dB" does not
  // appear.
  if (reduction_db < 0.05f) return "0.0 dB";
  return "-" + format_fixed(reduction_db, 1) + " dB";
}

std::string sothren_latency_text(double sample_rate) {
  // The larger frame above 60000 Hz keeps the time similar: 1024 samples at 48000 Hz and 2048 at
  // 96000 Hz both read 21 MS.
  const double frame = sample_rate > 60000.0 ? 2048.0 : 1024.0;
  return "LATENCY " + format_fixed(1000.0 * frame / sample_rate, 0) + " MS \xC2\xB7 COMPENSATED";
}

SothrenStrip sothren_strip_layout(const Rect& t, float s, bool wide) {
  SothrenStrip out;
  const float yc = t.min.y + 8.0f + 0.5f * s;
  out.selector = {{t.min.x + 10.0f, yc - 10.0f}, {t.min.x + 10.0f + (wide ? 220.0f : 160.0f), yc + 12.0f}};
  out.delta = {{out.selector.max.x + 8.0f, yc - 10.0f}, {out.selector.max.x + 8.0f + (wide ? 70.0f : 56.0f), yc + 12.0f}};
  const float left = out.delta.max.x + 8.0f;
  // The share of the width taken by the selector and the toggle, at most 0.6 so the knobs keep
  // some room. A wide strip of 1000 px gives 0.316 and knob slots of 114 px, with the first knob
  // centred 373 px from the left.
  const float f = std::min((left - t.min.x) / t.width(), 0.6f);
  const float c = (1.0f - f) * t.width() / 6.0f;
  for (std::size_t j = 0; j < 6; ++j) {
    out.knobs[j] = {t.min.x + f * t.width() + (static_cast<float>(j) + 0.5f) * c, yc + 2.0f};
  }
  return out;
}

void sothren_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const bool muted = muted_look(command);
  const Rgba accent = muted ? palette::label : palette::accent;
  const Rgba amber = muted ? palette::label : palette::amber;
  const DisplaySideLayout layout = display_side_layout(ui, rect, kSothrenSideWidth);

  ScopeView v;
  v.d = layout.display;
  v.p = {{v.d.min.x, v.d.min.y + 21.0f}, v.d.max};
  v.axis = FreqAxis{v.p, 20.0, 20000.0};
  const double low = ctx.param_value("low_hz"), high = ctx.param_value("high_hz");
  // The two parameters may cross, so they are sorted here; the shading and the depth line rely on
  // lo being the smaller.
  v.lo = static_cast<float>(std::min(low, high));
  v.hi = static_cast<float>(std::max(low, high));
  v.depth = static_cast<float>(ctx.param_value("depth_db"));
  // The cap limits what a long pause between frames can do: the shown cuts fall by at most 3 dB in
  // one step.
  v.dt = std::min(ImGui::GetIO().DeltaTime, 0.1f);
  v.live = env.live;
  v.accent = accent;
  const bool delta = ctx.param_value("delta") > 0.5;

  const float readout = draw_scope(env, ui, v, delta, amber);
  draw_side(env, ui, layout.side, layout.knob_spacing, command, v.depth, readout, accent);
  draw_strip(env, ui, layout.strip, layout.strip_size, layout.wide, accent, amber);
}

HM_EFFECT_PANEL(sothren_panel);

}  // namespace hm
