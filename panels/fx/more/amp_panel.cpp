/*
 * Draws an amp panel: a column of gain-stage curves, a tone response over the input spectrum, and
 * the model, cabinet and knob controls. On each call amp_panel reads parameters and meter
 * readouts, advances the drive glow, computes the layout, then draws stages, tone card and
 * controls in that order. The order matters in the narrow layout, where the model and cabinet
 * controls lie on top of the tone card. The glow is kept in the panel state and sets how much of
 * the first two stage curves lights up.
 */
#include "panels/fx/more/amp_panel.h"

#include <algorithm>
#include <cmath>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/kit/amp_tone_curve.h"
#include "panels/kit/cards.h"
#include "panels/kit/curves.h"
#include "panels/theme/palette.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kCaption = rgb(0x9AA0A9);
constexpr Rgba kInput = rgb(0x6F7886);
constexpr Rgba kTeal = rgb(0x4FB3C8);
constexpr std::string_view kStageCaptions[3] = {"V1", "V2", "CLIP"};
// Indexed by model, and applied to the second stage's drive only.
constexpr float kDriveFactor[3] = {1.0f, 2.5f, 6.0f};

// Takes the opacity on a 0..255 scale, so 127 is about one half.
Rgba alpha(Rgba c, float a) { return with_alpha(c, a / 255.0f); }

void polyline(ImDrawList* dl, const std::vector<ImVec2>& pts, Rgba c, float thickness) {
  dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(c), 0, thickness);
}

// -140 dB is an amplitude of 1e-7, the same floor amp_panel passes when it converts the readouts.
struct Levels {
  float in_db = -140.0f, out_db = -140.0f;
};

void draw_stages(ImDrawList* dl, const Rect& l, int model, float glow, bool live, double gain_db, Rgba accent) {
  display_well_fill(dl, l);
  const Rect clip = l.shrink(1, 1, 1, 1);
  dl->PushClipRect(clip.min, clip.max, true);
  const int n = amp_stage_count(model);
  const float nf = static_cast<float>(n);
  // Splits what remains after the title, the margins and the 6 px gaps: 200 px with three stages
  // gives (200 - 26 - 12 - 8) / 3, about 51 px each.
  const float hs = (l.height() - 26.0f - 6.0f * (nf - 1.0f) - 8.0f) / nf;
  const Rgba lit = lighten(accent, 0.3f);
  for (int s = 0; s < n; ++s) {
    const float top = l.min.y + 24.0f + static_cast<float>(s) * (hs + 6.0f);
    const Rect b{{l.min.x + 8.0f, top}, {l.max.x - 8.0f, top + hs}};
    dl->AddRectFilled(b.min, b.max, im(Rgba{0x13, 0x15, 0x17, 0x72}), 3.0f);
    const ImVec2 c = b.centre();
    const float w = b.width() / 2.0f - 6.0f, v = b.height() / 2.0f - 5.0f;
    dl->AddLine({c.x - w, c.y}, {c.x + w, c.y}, im(palette::grid_strong), 1.0f);
    dl->AddLine({c.x, c.y - 1.1f * v}, {c.x, c.y + 1.1f * v}, im(palette::grid_strong), 1.0f);
    // x always maps to the same -3..3 scale, so a smaller extent traces just the middle part of
    // the same curve. An odd number of points puts one exactly at x = 0.
    auto curve = [&](int points, float extent) {
      std::vector<ImVec2> pts;
      pts.reserve(static_cast<std::size_t>(points));
      const float half = static_cast<float>(points - 1) / 2.0f;
      for (int i = 0; i < points; ++i) {
        const float x = static_cast<float>(i) / half * extent - extent;
        pts.push_back({c.x + w * x / 3.0f, c.y - v * std::clamp(amp_stage_curve(s, x), -1.1f, 1.1f)});
      }
      return pts;
    };
    polyline(dl, curve(121, 3.0f), alpha(accent, 153), 1.5f);
    // The lit stretch lies over the dim full curve: an extent of 1.25 brightens -1.25..1.25.
    // Extents up to 0.01 are skipped as nothing would be visible.
    const float e = amp_driven_extent(s, glow, model);
    if (live && e > 0.01f) polyline(dl, curve(61, e), lit, 2.5f);
    spaced_label(dl, {b.min.x + 6.0f, b.min.y + 8.0f}, kLeftCentre, kStageCaptions[s], kCaption);
  }
  card_title_row(dl, l, "GAIN STAGES", {}, amp_gain_note(gain_db), kCaption);
  dl->PopClipRect();
  display_well_border(dl, l);
}

struct ToneSettings {
  float bass, mid, treble, presence;
  bool cab;
  float sample_rate;
};

// `d` is the whole display and `r` the tone card in it; amp_layout gives both the same top and
// bottom, so heights from either agree.
void draw_tone(ImDrawList* dl, FxPanelEnv& env, const Rect& d, const Rect& r, const ToneSettings& t,
               const Levels& levels, bool live, Rgba accent) {
  display_well_fill(dl, r);
  const Rect clip = r.shrink(1, 1, 1, 1);
  dl->PushClipRect(clip.min, clip.max, true);
  const FreqAxis axis{r, 30.0, 16000.0};
  axis.draw_grid(dl);

  const std::shared_ptr<TapSet>& taps = env.meters;
  if (taps && !taps->taps.empty()) {
    const auto nc = static_cast<std::size_t>(std::clamp(std::floor(r.width() / 2.0f), 64.0f, 480.0f));
    // Capping the step at 0.1 s keeps one long frame from moving the spectrum too far at once.
    const float dt = std::min(ImGui::GetIO().DeltaTime, 0.1f);
    SpectrumAnalyzer& a = env.analyzers[0];
    const auto& columns =
        a.spectrum_columns(taps->taps[0], taps->sample_rate.load(std::memory_order_relaxed), axis, nc, dt, 3.0f);
    // With every column below -120 dB there is nothing worth showing, so neither fill nor line is
    // drawn.
    if (std::any_of(columns.begin(), columns.end(), [](float c) { return c >= -120.0f; })) {
      const auto pts = a.points(r, -84.0f, -6.0f);
      fill_under_curve(dl, pts, d.max.y, alpha(kInput, 40), alpha(kInput, 5));
      polyline(dl, pts, alpha(kInput, 127), 1.0f);
    }
  }

  // 0 dB sits 42 % down. At 24 dB per 0.4 of the height, the -24 dB line lands at 82 %, still
  // inside the card.
  const float zero = d.min.y + 0.42f * d.height();
  dl->AddLine({r.min.x, zero}, {r.max.x, zero}, im(rgb(0x3A3E45)), 1.0f);
  for (float v : {-24.0f, -12.0f, 12.0f}) {
    const float y = amp_curve_y(v, zero, r.height());
    dl->AddLine({r.min.x, y}, {r.max.x, y}, im(palette::grid), 1.0f);
    family_text(dl, FontFamily::monospace, {r.max.x - 5.0f, y - 6.5f}, kRightCentre,
                (v > 0 ? "+" : "") + format_fixed(v, 0), 8.5f, palette::label);
  }

  // At least one step, since the positions divide by n; n + 1 points cover both edges.
  const auto n = static_cast<std::size_t>(std::max(std::floor(r.width() / 2.0f), 1.0f));
  std::vector<float> xs(n + 1);
  for (std::size_t i = 0; i <= n; ++i) xs[i] = r.min.x + r.width() * static_cast<float>(i) / static_cast<float>(n);
  auto curve = [&](bool cab) {
    std::vector<ResponseBand> bands;
    for (const ToneBand& b : amp_tone_curve(t.bass, t.mid, t.treble, t.presence, cab))
      bands.push_back({b.freq, b.q, b.kind, b.gain});
    const auto db = response_curve_db(bands, t.sample_rate, axis, xs);
    std::vector<ImVec2> pts;
    for (std::size_t i = 0; i < std::min(xs.size(), db.size()); ++i)
      pts.push_back({xs[i], amp_curve_y(db[i], zero, r.height())});
    return pts;
  };
  // Without the cabinet this curve is the main one in the accent colour; with it, it turns into a
  // thin teal comparison line. The tags below swap colours the same way.
  const auto stack = curve(false);
  if (t.cab) {
    const auto through = curve(true);
    fill_under_curve(dl, through, d.max.y, with_alpha(accent, 0.14f), with_alpha(accent, 0.02f));
    polyline(dl, through, accent, 2.0f);
    polyline(dl, stack, alpha(kTeal, 229), 1.2f);
  } else {
    polyline(dl, stack, accent, 2.0f);
  }
  const Tag with_cab[] = {{"TONE STACK", kTeal}, {"THROUGH THE CABINET", accent}};
  const Tag without_cab[] = {{"TONE STACK", accent}};
  card_title_row(dl, r, "TONE", t.cab ? std::span<const Tag>(with_cab) : std::span<const Tag>(without_cab),
                 live ? amp_levels_note(levels.in_db, levels.out_db) : std::string(), kCaption);
  dl->PopClipRect();
  display_well_border(dl, r);
}

}  // namespace

int amp_model_index(double model) { return std::clamp(round_to<int>(model), 0, 2); }

// Each model adds a stage: model 0 shows one and model 2 all three, which also bounds the index
// into kStageCaptions.
int amp_stage_count(int model) { return std::clamp(model, 0, 2) + 1; }

// The constants are tanh(0.15) and tanh(0.1), so the shifted curves still pass through zero at x =
// 0. The shift makes them lopsided: stage 0 levels off near +0.85 and -1.15, the latter cut at
// -1.1 when drawn.
float amp_stage_curve(int stage, float x) {
  switch (stage) {
    case 0:
      return std::tanh(x + 0.15f) - 0.148885f;
    case 1:
      return std::tanh(x - 0.1f) + 0.099668f;
    default:
      return std::tanh(x);
  }
}

// Rises at once and falls by 8 % of the gap per call: from 1 with no drive it goes to 0.92, then
// about 0.846. The fall therefore depends on the frame rate.
float next_drive_glow(float glow, float drive) { return drive > glow ? drive : glow + (drive - glow) * 0.08f; }

float amp_driven_extent(int stage, float glow, int model) {
  switch (stage) {
    case 0:
      return std::min(glow, 3.0f);
    case 1:
      return std::min(std::min(glow, 1.0f) * kDriveFactor[std::clamp(model, 0, 2)], 3.0f);
    default:
      return 2.5f;
  }
}

// +12 dB is 0.2 of the card height above zero_y. The clamp bounds the coordinate but not to the
// card: -60 dB lies a full card height below, where the caller's clip rect cuts it off.
float amp_curve_y(float db, float zero_y, float card_height) {
  return zero_y - 0.4f * card_height * std::clamp(db, -60.0f, 30.0f) / 24.0f;
}

// Converts decibels to an amplitude factor: 20 dB reads "x10", 40 dB "x100".
std::string amp_gain_note(double gain_db) { return "x" + format_fixed(std::pow(10.0, gain_db / 20.0), 0) + " into V1"; }

std::string amp_levels_note(float in_db, float out_db) {
  return "in " + format_fixed(in_db, 0) + " dB   out " + format_fixed(out_db, 0) + " dB";
}

AmpLayout amp_layout(const Rect& display, const Rect& card, float knob_size, bool wide) {
  AmpLayout a;
  a.display = display;
  a.card = card;
  a.knob_size = knob_size;
  a.wide = wide;
  const Rect& d = display;
  // Never wider than it is high: a 600 x 200 display gives min(216, 200) = 200 px, and the tone
  // card starts 8 px further right.
  a.stages = {d.min, {d.min.x + std::min(0.36f * d.width(), d.height()), d.max.y}};
  a.tone = {{a.stages.max.x + 8.0f, d.min.y}, d.max};
  const Rect& k = card;
  float span_l = k.min.x;
  // Wide cards keep 254 px at the left for the model and cabinet controls. Narrow ones move them
  // onto the bottom of the tone card, leaving the full card width to the knobs.
  if (wide) {
    const float yc = k.min.y + 8.0f + knob_size / 2.0f;
    a.model = {{k.min.x + 12.0f, yc - 9.0f}, {k.min.x + 242.0f, yc + 13.0f}};
    a.cab = {{k.min.x + 12.0f, yc + 18.0f}, {k.min.x + 98.0f, yc + 36.0f}};
    span_l = k.min.x + 254.0f;
  } else {
    const Rect& r = a.tone;
    a.model = {{r.min.x + 8.0f, d.max.y - 40.0f}, {r.min.x + 178.0f, d.max.y - 22.0f}};
    a.cab = {{r.min.x + 184.0f, d.max.y - 40.0f}, {r.min.x + 224.0f, d.max.y - 22.0f}};
  }
  const float span_w = k.max.x - span_l;
  // The cap keeps the six knobs together on broad cards: 900 px with a knob size of 50 gives
  // min(150, 112) = 112 px each, centred about mx.
  const float c = std::min(span_w / 6.0f, knob_size + 62.0f);
  const float mx = span_l + span_w / 2.0f;
  for (std::size_t i = 0; i < 6; ++i)
    a.knobs[i] = {mx - 3.0f * c + (static_cast<float>(i) + 0.5f) * c, k.min.y + 10.0f + knob_size / 2.0f};
  return a;
}

void amp_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  AmpPanelState& state = env.state<AmpPanelState>();
  const Rgba accent = muted_look(command) ? palette::label : palette::amber;
  const int model = amp_model_index(ctx.param_value("model"));
  const bool cab = ctx.param_value("cab") > 0.5;

  Levels levels;
  float drive = 0.0f;
  if (const TapSet* taps = env.meters.get()) {
    levels.in_db = amplitude_to_db(taps->value(0), 1e-7f);
    levels.out_db = amplitude_to_db(taps->value(2), 1e-7f);
    drive = taps->value(1);
  }
  // Zeroing the drive while not live lets the glow fade out instead of holding its last value.
  if (!env.live) drive = 0.0f;
  // Must run once per frame, as each call advances the fade.
  state.drive_glow = next_drive_glow(state.drive_glow, drive);

  const KnobCardLayout kl = knob_card_layout(ui, rect, 1);
  const AmpLayout a = amp_layout(kl.display, kl.card, kl.knob_size, kl.wide);
  draw_stages(ui, a.stages, model, state.drive_glow, env.live, ctx.param_value("gain_db"), accent);
  auto value = [&ctx](std::string_view name) { return static_cast<float>(ctx.param_value(name)); };
  const ToneSettings tone{value("bass"), value("mid"), value("treble"), value("presence"), cab,
                          static_cast<float>(env.project->sample_rate)};
  draw_tone(ui, env, a.display, a.tone, tone, levels, env.live, accent);

  static constexpr std::string_view kWideModels[] = {"Clean", "Crunch", "High Gain"};
  static constexpr std::string_view kNarrowModels[] = {"Clean", "Crunch", "High"};
  param_segments(ctx, a.model, "model", a.wide ? std::span(kWideModels) : std::span(kNarrowModels), accent);
  param_toggle(ctx, a.cab, "cab", a.wide ? "Cabinet" : "Cab", accent);
  if (a.wide) spaced_label(ui, {a.card.min.x + 108.0f, a.cab.centre().y}, kLeftCentre, "MODEL", kCaption);
  // Paired by index with the six positions in a.knobs, so the order here is the order from left to
  // right.
  static constexpr std::pair<std::string_view, std::string_view> kKnobs[] = {
      {"gain_db", "GAIN"},     {"bass", "BASS"},         {"mid", "MID"},
      {"treble", "TREBLE"},    {"presence", "PRESENCE"}, {"level_db", "LEVEL"}};
  for (std::size_t i = 0; i < 6; ++i)
    param_knob(ctx, a.knobs[i].x, a.knobs[i].y, a.knob_size, kKnobs[i].first, kKnobs[i].second, accent);
}

HM_EFFECT_PANEL(amp_panel);

}  // namespace hm
