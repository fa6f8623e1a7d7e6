/*
 * Draws the card of one LFO at a time and edits its parameters. The tab strip picks the LFO, which
 * fixes a base row, and the controls below address their parameters as offsets from it. The
 * waveform is painted through the page's picture cache and rebuilt when its key changes, while the
 * step handles, the live dot and the knobs are drawn anew each frame on top or below. Small
 * functions for text, layout, drag and curve values take plain arguments and hold no state, so the
 * card function itself mostly reads values and places things.
 */
#include "panels/orvo/mod/lfo_card.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/voice/lfo.h"
#include "engine/util/numerics.h"
#include "panels/orvo/controls.h"
#include "panels/orvo/knob.h"
#include "panels/orvo/modview/source_texts.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/orvo/synth/envelope.h"
#include "panels/orvo/table_picture.h"
#include "panels/theme/fonts.h"
#include "panels/widgets/param_widgets.h"

namespace hm {
namespace {

constexpr std::size_t kFirstLfoSource = 5;
// Offsets from an LFO's first row. The sixteen step values follow each other at offsets 9 to 24.
constexpr std::size_t kSyncOffset = 2, kRetrigOffset = 3, kPolyOffset = 4, kSmoothOffset = 7, kStepsOffset = 8,
                      kFirstStepOffset = 9, kStepCount = 16;
// Equals the index of "Steps" in kShapes.
constexpr std::uint64_t kStepsShape = 7;

constexpr std::array<std::string_view, 4> kTabs = {"LFO 1", "LFO 2", "LFO 3", "LFO 4"};
// The index of a label is the value written to the shape parameter, so the order must match the
// engine's shape numbers and the cases in orvo_lfo_picture_value.
constexpr std::array<std::string_view, 8> kShapes = {"Sine", "Tri", "Saw up", "Saw down",
                                                     "Square", "S & H", "Smooth", "Steps"};

const ParamSpec& spec_of(std::size_t row) { return OrvoParamTable[row]; }

// The result has max below min when `r` lies wholly outside the clip rectangle; callers test for
// that before using it as a hit area.
Rect clipped(ImDrawList* dl, const Rect& r) {
  const ImVec2 lo = dl->GetClipRectMin(), hi = dl->GetClipRectMax();
  return {{std::max(r.min.x, lo.x), std::max(r.min.y, lo.y)}, {std::min(r.max.x, hi.x), std::min(r.max.y, hi.y)}};
}

// Maps 1 to the top edge, 0 to the middle and -1 to the bottom: in a plot from y = 0 to 100, a
// value of 0.5 lands at 25.
float plot_y(const Rect& p, float v) { return (p.min.y + p.max.y) * 0.5f - p.height() * std::clamp(v, -1.0f, 1.0f) * 0.5f; }

// Samples two cycles at 241 points, 120 steps to a cycle. Point 120 has t = 0.5, so its phase
// wraps to 0 and the second cycle begins there.
void paint_wave(ImDrawList& shapes, const Rect& p, std::uint64_t shape, std::uint64_t steps, float smooth,
                std::span<const float> step_values) {
  const float yc = (p.min.y + p.max.y) * 0.5f;
  shapes.AddLine({p.min.x, yc}, {p.max.x, yc}, im(orvo_colour::outline), 1.0f);
  std::array<ImVec2, 241> points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float t = static_cast<float>(i) / 240.0f;
    const float two = 2.0f * t;
    const float f = std::min(two - std::floor(two), 0.9999f);
    points[i] = {p.min.x + t * p.width(), plot_y(p, orvo_lfo_picture_value(shape, steps, smooth, step_values, f))};
  }
  push_fill_under_curve(shapes, points, yc, at_alpha(orvo_colour::lfo, 51), at_alpha(orvo_colour::lfo, 5));
  push_glow_line(shapes, points, orvo_colour::lfo, 1.8f);
}

}  // namespace

// An empty list gives a fixed notice; the card picks the dim colour for it by the same test.
std::string orvo_lfo_routing_text(std::span<const std::string> names) {
  if (names.empty()) return "NOT ROUTED YET";
  std::string text = "\xE2\x86\x92 ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) text += ", ";
    text += orvo_upper_ascii(names[i]);
  }
  return text;
}

float orvo_lfo_display_hold(std::uint64_t k) {
  return static_cast<float>((k * 2654435761ull) % 1000ull) / 500.0f - 1.0f;
}

// `f` is the phase within one cycle. Shapes 5 and 6 are drawn from the display holds, eight to a
// cycle; the rest ask the engine's own orvo_lfo_value, so their picture follows its shapes.
float orvo_lfo_picture_value(std::uint64_t shape, std::uint64_t steps, float smooth,
                             std::span<const float> step_values, float f) {
  if (shape == 5) return orvo_lfo_display_hold(saturating_cast<std::uint64_t>(std::floor(8.0f * f)));
  // Eases from one hold to the next with u * u * (3 - 2u), which is flat at both ends. At f =
  // 0.1875, g is 1.5, so the result is midway between 0.522 and 0.044, about 0.283.
  if (shape == 6) {
    const float g = 8.0f * f;
    const float k = std::floor(g), u = g - k;
    const auto i = saturating_cast<std::uint64_t>(k);
    const float a = orvo_lfo_display_hold(i), b = orvo_lfo_display_hold(i + 1);
    return a + (b - a) * u * u * (3.0f - 2.0f * u);
  }
  LfoSettings s;
  s.shape = shape;
  s.steps = steps;
  s.smooth = smooth;
  return orvo_lfo_value(0.0f, 0.0f, s, f, step_values);
}

// The numbers are row offsets within the LFO. RATE drops out when synced, so callers have to lay
// out four or five knobs.
std::vector<LfoKnob> orvo_lfo_knobs(bool synced) {
  std::vector<LfoKnob> out;
  if (!synced) out.push_back({"RATE", 1});
  out.insert(out.end(), {{"PHASE", 5}, {"FADE IN", 6}, {"SMOOTH", 7}, {"STEPS", 8}});
  return out;
}

// The knob size here must match `F` in orvo_lfo_card. For a content height of 200 it is 34, so the
// display ends 68 above the bottom; the 34 beyond the knob hold its gap, value and caption.
Rect orvo_lfo_display(const Rect& c) {
  const float knob = std::clamp(0.17f * c.height(), 30.0f, 40.0f);
  return {{c.min.x, c.min.y + 28.0f}, {c.max.x, c.max.y - 34.0f - knob}};
}

// Moving by half the plot's height changes the step by 1, which keeps the handle under the
// pointer. With half = 40, dy = -20 adds 0.5, or 0.1 when fine. A plot without height leaves the
// value alone.
double orvo_lfo_step_drag(double start, float dy, float half, bool fine) {
  const double travel = half > 0.0f ? static_cast<double>(-dy) / static_cast<double>(half) : 0.0;
  return start + travel * (fine ? 0.2 : 1.0);
}

// Answers an index only on a click that changes the selection. A `selected` beyond the labels
// highlights none of them.
std::optional<std::size_t> orvo_boxed_segments(ImDrawList* ui, const Rect& r, ImGuiID id,
                                               std::span<const std::string_view> labels, std::size_t selected,
                                               Rgba accent) {
  ui->AddRectFilled(r.min, r.max, im(orvo_colour::track), 4.0f);
  ui->AddRect({r.min.x + 0.5f, r.min.y + 0.5f}, {r.max.x - 0.5f, r.max.y - 0.5f}, im(orvo_colour::outline), 3.5f, 0,
              1.0f);
  // The floor of 1 avoids a division by zero for an empty list.
  const float w = r.width() / static_cast<float>(std::max<std::size_t>(labels.size(), 1));
  const float size = segmented_label_size(r.height());
  std::optional<std::size_t> out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const Rect cell{{r.min.x + static_cast<float>(i) * w + 2.0f, r.min.y + 2.0f},
                    {r.min.x + static_cast<float>(i + 1) * w - 2.0f, r.max.y - 2.0f}};
    const Rect sense = clipped(ui, cell);
    Response resp;
    // A cell that is clipped away registers no hit area and keeps the default response.
    if (sense.max.x > sense.min.x && sense.max.y > sense.min.y)
      resp = interact(sense.min, sense.max, derived_id(id, std::to_string(i)));
    Rgba text = orvo_colour::text;
    if (i == selected) {
      ui->AddRectFilled(cell.min, cell.max, im(at_alpha(accent, 40)), 3.0f);
      ui->AddRect({cell.min.x + 0.5f, cell.min.y + 0.5f}, {cell.max.x - 0.5f, cell.max.y - 0.5f},
                  im(at_alpha(accent, 140)), 2.5f, 0, 1.0f);
      text = mix_toward(accent, orvo_colour::highlight, 0.45f);
    } else if (resp.hovered) {
      ui->AddRectFilled(cell.min, cell.max, im(orvo_colour::box), 3.0f);
      text = orvo_colour::bright;
    }
    family_text(ui, FontFamily::proportional, cell.centre(), kCentre, labels[i], size, text);
    if (resp.clicked && i != selected) out = i;
  }
  return out;
}

void orvo_lfo_card(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& page, const ModSnapshot& snapshot, const Rect& rect,
                   std::string_view track, const CommandContext& command) {
  const Rect c = orvo_section_card(ui, rect, "", "", orvo_colour::lfo);
  const float X0 = rect.min.x, Y0 = rect.min.y, X1 = rect.max.x;

  // Tabs, then the LFO they pick.
  const Rect tabs{{X0 + 8.0f, Y0 + 3.0f}, {X0 + 8.0f + std::min(0.5f * rect.width(), 260.0f), Y0 + 25.0f}};
  const std::array<float, 4> activity = orvo_lfo_activity(snapshot);
  // The strip runs before `n` is taken from the page, so a click switches the whole card within
  // the same frame.
  if (const auto tab = orvo_tab_strip(tabs, widget_id("orvo_lfo", command.track, "tabs"), kTabs, page.lfo_tab, activity))
    page.lfo_tab = *tab;
  const std::size_t n = std::min<std::size_t>(page.lfo_tab, 3);
  const std::size_t b = kOrvoLfoFirstRow + kOrvoLfoRows * n;
  const auto value = [&](std::size_t offset) { return ctx.param_value(spec_of(b + offset).name); };

  // What it drives, only when the whole line fits.
  const std::vector<std::string> names = orvo_lfo_targets(snapshot.rows, n);
  const std::string routing = orvo_lfo_routing_text(names);
  const Rect free{{tabs.max.x + 12.0f, Y0 + 4.0f}, {X1 - 10.0f, Y0 + 24.0f}};
  // The estimate errs on the wide side: it measures at 9.5 while the text is drawn at 8.8, and it
  // counts bytes for the letter spacing, where the arrow takes three. A line near the limit is
  // dropped rather than cut.
  if (free.width() > static_cast<float>(routing.size()) * 1.6f + text_width(FontFamily::proportional, 9.5f, routing)) {
    ui->PushClipRect(free.min, free.max, true);
    spaced_text(ui, {X1 - 10.0f, Y0 + 14.0f}, kRightCentre, routing, 8.8f, 1.6f,
                names.empty() ? orvo_colour::dim : orvo_colour::lfo);
    ui->PopClipRect();
  }

  // Shape.
  const auto shape = static_cast<std::uint64_t>(std::max(round_to<long long>(value(0)), 0LL));
  // A pick is sent off, but `shape` keeps the value read above, so the rest of this frame still
  // shows the former shape.
  if (const auto pick = orvo_boxed_segments(ui, {c.min, {c.max.x, c.min.y + 22.0f}},
                                            widget_id("orvo_lfo_shape", command.track, std::to_string(n)), kShapes,
                                            shape, orvo_colour::lfo))
    orvo_send_param(ctx, b, static_cast<double>(*pick));

  // The display and its picture, cached while its inputs stay.
  const float F = std::clamp(0.17f * c.height(), 30.0f, 40.0f);
  const Rect D = orvo_lfo_display(c);
  const Rect P = D.shrink(12.0f, 10.0f, 12.0f, 10.0f);
  const float half = P.height() * 0.5f;
  ui->AddRectFilled(D.min, D.max, im(orvo_colour::track), 4.0f);
  // Truncated, so 7.9 means 7 steps. The range 2 to 16 also guards the column width's divisor and
  // the index into step_values below.
  const auto steps = static_cast<std::uint64_t>(std::clamp(saturating_cast<long long>(std::trunc(value(kStepsOffset))), 2LL, 16LL));
  const auto smooth = static_cast<float>(value(kSmoothOffset));
  std::array<float, kStepCount> step_values{};
  for (std::size_t i = 0; i < kStepCount; ++i) step_values[i] = static_cast<float>(value(kFirstStepOffset + i));
  // Everything paint_wave draws from must go into the key, or a stale picture would stay up. The
  // LFO's number is not needed, as equal settings give equal curves. Corners are rounded, so
  // shifts that round to the same pixels do not rebuild.
  PictureKey key("lfo");
  for (float v : {D.min.x, D.min.y, D.max.x, D.max.y}) key.add(std::round(v));
  key.add(shape).add(steps).add(smooth);
  for (float v : step_values) key.add(v);
  const PictureShape picture =
      page.picture_cache.shape(*ui, ImGui::GetIO().DisplayFramebufferScale.x, PictureKey("lfo").value(), key.value(),
                               [&](ImDrawList& shapes) { paint_wave(shapes, P, shape, steps, smooth, step_values); });
  if (picture) {
    const Rect clip = D.expand(-1.0f);
    ui->PushClipRect(clip.min, clip.max, true);
    paint_picture_mesh(ui, *picture);
    ui->PopClipRect();
  }

  // Step editor: the steps of the first cycle, each a column to drag.
  if (shape == kStepsShape) {
    // The plot shows two cycles, so the columns share its left half: a plot 240 wide with 8 steps
    // has columns of 15.
    const float cw = P.width() * 0.5f / static_cast<float>(steps);
    for (std::size_t i = 0; i < steps; ++i) {
      const Rect col{{P.min.x + static_cast<float>(i) * cw, P.min.y}, {P.min.x + static_cast<float>(i + 1) * cw, P.max.y}};
      const Rect sense = clipped(ui, col);
      Response resp;
      const std::string_view name = spec_of(b + kFirstStepOffset + i).name;
      if (sense.max.x > sense.min.x && sense.max.y > sense.min.y) {
        // The id carries both the LFO and the step, so the same column on another tab is a
        // different control.
        resp = interact(sense.min, sense.max,
                        widget_id("orvo_step", command.track, std::to_string(n) + ":" + std::to_string(i)));
        param_drag(ctx, resp, name, [half](double start, float, float dy, bool fine) {
          return orvo_lfo_step_drag(start, dy, half, fine);
        });
      }
      // The handle sits at the step's stored value, read before this frame's drag, not on the
      // smoothed curve.
      const ImVec2 at{col.centre().x, plot_y(P, step_values[i])};
      if (resp.hot())
        ui->AddCircleFilled(at, 5.0f, im(orvo_colour::highlight), 16);
      else
        ui->AddCircleFilled(at, 3.2f, im(orvo_colour::lfo), 12);
    }
  }

  if (snapshot.valid) {
    // Marks the LFO's present output by height alone. Its x lies in the 12 pixel margin right of
    // the plot, clear of the curve.
    const ImVec2 dot{c.max.x - 8.0f, plot_y(P, snapshot.values[kFirstLfoSource + n])};
    ui->AddCircleFilled(dot, 6.0f, im(at_alpha(orvo_colour::highlight, 38)), 16);
    ui->AddCircleFilled(dot, 3.2f, im(orvo_colour::highlight), 12);
  }
  ui->AddRect({D.min.x + 0.5f, D.min.y + 0.5f}, {D.max.x - 0.5f, D.max.y - 0.5f}, im(orvo_colour::outline), 4.0f, 0,
              1.0f);

  // Knobs, then the side column.
  const float T = D.max.y + 6.0f;
  const float s = std::min(0.32f * c.width(), 150.0f);
  const std::vector<LfoKnob> knobs = orvo_lfo_knobs(value(kSyncOffset) >= 0.5);
  const float k = static_cast<float>(knobs.size());
  const float area = c.width() - s - 8.0f;
  // Knobs share the width left of the side column, up to a cap. At width 500, s is 150 and the
  // area 342: five knobs stand 68.4 apart, while four would get 85.5 and are held to 80 when F is
  // 34.
  const float spacing = std::min(area / k, 46.0f + F);
  // The centre of the knob area, so a row narrowed by the cap stays centred.
  const float mid = (c.min.x + c.max.x - s - 8.0f) * 0.5f;
  for (std::size_t j = 0; j < knobs.size(); ++j)
    orvo_knob(ctx, page, snapshot, mid - spacing * k / 2.0f + (static_cast<float>(j) + 0.5f) * spacing,
              T + 3.0f + F / 2.0f, F, track, command, b + knobs[j].offset, knobs[j].caption, orvo_colour::lfo);

  const float sx = c.max.x - s;
  spaced_text(ui, {sx, T + 6.0f}, kLeftCentre, "SYNC", 8.8f, 1.6f, orvo_colour::dim);
  orvo_enum_dropdown(ctx, {{sx + 38.0f, T - 4.0f}, {c.max.x, T + 18.0f}}, command, b + kSyncOffset, orvo_colour::bright);
  // Two latches with a gap of 6 fill the side column exactly.
  const float lw = (s - 6.0f) / 2.0f;
  orvo_latch(ctx, {{sx, T + 26.0f}, {sx + lw, T + 48.0f}}, command, b + kRetrigOffset, "RETRIG", orvo_colour::lfo);
  orvo_latch(ctx, {{sx + lw + 6.0f, T + 26.0f}, {sx + 2.0f * lw + 6.0f, T + 48.0f}}, command, b + kPolyOffset, "POLY",
             orvo_colour::lfo);
}

}  // namespace hm
