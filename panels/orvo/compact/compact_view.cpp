/*
 * Draws the synth page for a small area, either as one strip of knobs or, from 236 points of
 * height, as oscillator, filter, macro and amp cards. The geometry comes from functions that only
 * compute rectangles and sizes, and the drawing functions follow it. Controls are addressed by row
 * in the parameter table, so the row offsets here must keep step with that table. Clicks on titles
 * change the shared page state: which filter is shown and whether the table picker is open.
 */
#include "panels/orvo/compact/compact_view.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_text.h"
#include "engine/dsp/orvo/recipes/catalogue.h"
#include "engine/util/numerics.h"
#include "panels/orvo/controls.h"
#include "panels/orvo/knob.h"
#include "panels/orvo/modview/source_chips.h"
#include "panels/orvo/modview/source_texts.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/orvo/synth/filter_curve.h"
#include "panels/orvo/table_picture.h"

namespace hm {
namespace {

constexpr std::array<Rgba, 3> kOscColours = {rgb(0x38E2C4), rgb(0x58C8F0), rgb(0x9AB4FF)};
// Distance in the parameter table from a row of the first filter to the same row of the second.
constexpr std::size_t kFilterRows = 8;
// Offsets within one oscillator's block of rows. The numbers follow the order of the parameter
// table, and the jump from 2 to 10 passes over rows this view does not use.
enum OscRow : std::size_t { kOn = 0, kTable = 1, kPos = 2, kUnison = 10, kDetune = 11 };
enum FilterRow : std::size_t { kFilterOn = 0, kType = 1, kCutoff = 2, kRes = 3 };

std::size_t osc_row(std::size_t osc, OscRow r) { return kOrvoOscFirstRow + kOrvoOscRows * osc + r; }
// The second filter's cutoff is filter1_on + 8 + 2. The lookup is dereferenced unchecked, so the
// name has to stay in the table.
std::size_t filter_row(std::size_t filter, FilterRow r) {
  return *orvo_param_index("filter1_on") + kFilterRows * filter + r;
}
double value(PanelCtx& ctx, std::size_t row) { return ctx.param_value(OrvoParamTable[row].name); }

std::size_t leading(PanelCtx& ctx) {
  return orvo_leading_osc({value(ctx, osc_row(0, kOn)), value(ctx, osc_row(1, kOn)), value(ctx, osc_row(2, kOn))});
}

// The caption is an owned string because macro captions are built anew for each frame.
struct KnobPlace {
  std::size_t row;
  std::string caption;
  Rgba accent;
};

void strip(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& page, const ModSnapshot& snapshot, const Rect& rect,
           std::string_view track, const CommandContext& command) {
  const Rect inner = orvo_section_card(ui, rect, "", "", orvo_colour::accent);
  const std::size_t osc = leading(ctx);
  const std::size_t filter = page.filter_tab == 0 ? 0 : 1;
  // Order is priority: the strip draws the first `s.count` knobs, so at four the macros drop out.
  // The list must hold at least eight, the largest count the layout gives.
  std::vector<KnobPlace> list = {{osc_row(osc, kPos), "POSITION", kOscColours[osc]},
                                 {osc_row(osc, kDetune), "DETUNE", kOscColours[osc]},
                                 {filter_row(filter, kCutoff), "CUTOFF", orvo_colour::accent},
                                 {filter_row(filter, kRes), "RES", orvo_colour::accent}};
  const std::array<std::string, 4> captions = orvo_macro_captions(command);
  // The four macros are read as consecutive rows starting at this one.
  const std::size_t macro1 = *orvo_param_index("macro1");
  for (std::size_t m = 0; m < 4; ++m) list.push_back({macro1 + m, captions[m], orvo_colour::macro});

  const CompactStrip s = orvo_compact_strip(rect.width(), rect.height());
  const float y = (inner.min.y - 18.0f + rect.max.y) / 2.0f - 12.0f;
  // Each knob sits in the middle of its slot: with a spacing of 70 the centres lie 35, 105, 175
  // and so on from the left edge.
  for (std::size_t k = 0; k < s.count; ++k)
    orvo_knob(ctx, page, snapshot, rect.min.x + (static_cast<float>(k) + 0.5f) * s.spacing, y, s.diameter, track,
              command, list[k].row, list[k].caption, list[k].accent);
  // Falls between the fourth and fifth slot, which parts the sound knobs from the macros.
  if (s.separator) {
    const float x = std::round(rect.min.x + 4.0f * s.spacing) + 0.5f;
    ui->AddLine({x, rect.min.y + 10.0f}, {x, rect.max.y - 10.0f}, im(orvo_colour::outline), 1.0f);
  }
}

// A row of knobs centred on a card's content rectangle.
void knob_line(PanelCtx& ctx, OrvoPanelState& page, const ModSnapshot& snapshot, const Rect& inner, float y,
               float size, float spacing, std::span<const KnobPlace> knobs, std::string_view track,
               const CommandContext& command) {
  const float n = static_cast<float>(knobs.size());
  const float middle = inner.centre().x;
  // Three knobs at spacing 80 around a middle of 200 land at 120, 200 and 280.
  for (std::size_t i = 0; i < knobs.size(); ++i)
    orvo_knob(ctx, page, snapshot, middle - n / 2.0f * spacing + (static_cast<float>(i) + 0.5f) * spacing, y, size,
              track, command, knobs[i].row, knobs[i].caption, knobs[i].accent);
}

void osc_card(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& page, const ModSnapshot& snapshot, const Rect& card,
              std::size_t o, float v, std::string_view track, const CommandContext& command) {
  const Rgba k = kOscColours[o];
  const bool on = value(ctx, osc_row(o, kOn)) > 0.5;
  // An oscillator that is off dims its card, picture and knobs, while the lamp is still handed the
  // oscillator's own colour.
  const Rgba accent = on ? k : orvo_colour::dim;
  const Rect inner = orvo_section_card(ui, card, "", "", accent);
  const float cx0 = card.min.x, cx1 = card.max.x, y0 = card.min.y;
  orvo_lamp(ctx, {{cx0 + 6.0f, y0 + 6.0f}, {cx0 + 22.0f, y0 + 22.0f}}, command, osc_row(o, kOn), k);

  // Negative values are raised to 0 before the cast, since an unsigned index would wrap to a huge
  // number.
  const auto t = static_cast<std::size_t>(std::max(round_to<long long>(value(ctx, osc_row(o, kTable))), 0LL));
  const Rect title{{cx0 + 26.0f, y0 + 5.0f}, {std::max(cx0 + 26.0f, cx1 - 8.0f), y0 + 23.0f}};
  const Response resp = interact(title.min, title.max, widget_id("orvo_ctable", track, std::to_string(o)));
  // Keeps a long table name inside the title area; the pop below must stay paired with this push.
  ui->PushClipRect(title.min, {title.max.x, title.max.y}, true);
  spaced_text(ui, {cx0 + 26.0f, y0 + 14.0f}, kLeftCentre,
              "OSC " + std::to_string(o + 1) + "  \xC2\xB7  " + orvo_upper_ascii(orvo_table_display_name(page, t)), 8.8f,
              1.6f, resp.hovered ? orvo_colour::bright : orvo_colour::text);
  ui->PopClipRect();
  hover_text(resp, orvo_table_hover(t));
  // Only records the request in the page state, with the oscillator that asked; the list starts at
  // its top.
  if (resp.clicked) {
    page.table_picker_open = true;
    page.table_picker_osc = o;
    page.table_picker_scroll = 0.0f;
  }

  // Reserves the knob and 34 points more under the picture, 64 for a 30-point knob. On a card too
  // short for that the picture is left out and the knobs are still drawn.
  const float bottom = inner.max.y - (34.0f + v);
  if (bottom > inner.min.y) orvo_osc_picture(ctx, page, snapshot, {inner.min, {inner.max.x, bottom}}, o, accent, on);
  const KnobPlace knobs[] = {{osc_row(o, kPos), "POSITION", accent},
                             {osc_row(o, kUnison), "UNISON", accent},
                             {osc_row(o, kDetune), "DETUNE", accent}};
  // The knobs share the width evenly up to a limit, so they stay together on a wide card: at size
  // 30 an inner width of 180 gives a spacing of 60, and 300 gives 76 instead of 100.
  knob_line(ctx, page, snapshot, inner, bottom + 2.0f + v / 2.0f + 5.0f, v, std::min(inner.width() / 3.0f, 46.0f + v),
            knobs, track, command);
}

void filter_card(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& page, const ModSnapshot& snapshot, const Rect& card,
                 float v, std::string_view track, const CommandContext& command) {
  // Read once, before the title is tested, so a click that flips the tab leaves this frame
  // consistently on the old filter and shows the other one on the next.
  const std::size_t f = page.filter_tab == 0 ? 0 : 1;
  const Rect inner = orvo_section_card(ui, card, "", "", orvo_colour::accent);
  const float cx0 = card.min.x, cx1 = card.max.x, y0 = card.min.y;
  orvo_lamp(ctx, {{cx0 + 6.0f, y0 + 6.0f}, {cx0 + 22.0f, y0 + 22.0f}}, command, filter_row(f, kFilterOn),
            orvo_colour::accent);
  const Response title = interact({cx0 + 26.0f, y0 + 5.0f}, {cx0 + 96.0f, y0 + 23.0f}, widget_id("orvo_cfilt", track, ""));
  spaced_text(ui, {cx0 + 26.0f, y0 + 14.0f}, kLeftCentre, "FILTER " + std::to_string(f + 1), 8.8f, 1.6f,
              title.hovered ? orvo_colour::bright : orvo_colour::text);
  hover_text(title, "Click to show the other filter");
  if (title.clicked) page.filter_tab = page.filter_tab == 0 ? 1 : 0;
  // The left edge never comes nearer than 4 points to the title's hit area, which ends at cx0 +
  // 96.
  orvo_enum_dropdown(ctx, {{std::max(cx1 - 80.0f, cx0 + 100.0f), y0 + 4.0f}, {cx1 - 8.0f, y0 + 24.0f}}, command,
                     filter_row(f, kType), orvo_colour::bright);

  const float bottom = inner.max.y - (34.0f + v);
  if (bottom > inner.min.y) orvo_filter_curve(ctx, ui, page, snapshot, {inner.min, {inner.max.x, bottom}}, f, 1);
  const Rgba accent = value(ctx, filter_row(f, kFilterOn)) > 0.5 ? orvo_colour::accent : orvo_colour::dim;
  const KnobPlace knobs[] = {{filter_row(f, kCutoff), "CUTOFF", accent}, {filter_row(f, kRes), "RES", accent}};
  knob_line(ctx, page, snapshot, inner, bottom + 2.0f + v / 2.0f + 5.0f, v, std::min(inner.width() / 2.0f, 46.0f + v),
            knobs, track, command);
}

}  // namespace

// An index past the last oscillator takes the third colour.
Rgba orvo_osc_colour(std::size_t osc) { return kOscColours[std::min<std::size_t>(osc, 2)]; }

std::array<std::string, 4> orvo_macro_captions(const CommandContext& command) {
  std::array<std::string, 4> out;
  for (std::size_t m = 0; m < out.size(); ++m) {
    // A macro without targets falls back to its number, "M3" for m = 2. Longer texts are cut to
    // eight bytes to fit under a knob: "RESONANCE" becomes "RESONANC".
    std::string text = orvo_upper_ascii(orvo_macro_targets_text(command.params, m));
    if (text.empty()) text = "M" + std::to_string(m + 1);
    if (text.size() > 8) text.resize(8);
    out[m] = std::move(text);
  }
  return out;
}

// The first oscillator that is on: {0, 1, 1} gives 1. With all of them off it gives 0, so the
// result can be used as an index without a test.
std::size_t orvo_leading_osc(const std::array<double, 3>& on_values) {
  for (std::size_t o = 0; o < on_values.size(); ++o)
    if (on_values[o] > 0.5) return o;
  return 0;
}

std::string orvo_table_hover(std::size_t t) {
  // The range test guards the facts lookup; an index from the factory count upwards is described
  // as a table stored with the instrument.
  const std::string about = t < kFactoryTableCount ? std::string(factory_table_facts(t).about)
                                                   : "a table made with synth_wavetable_make, stored with this instrument";
  return about + "\nClick to choose a wavetable";
}

bool orvo_compact_is_strip(float height) { return height < 236.0f; }

CompactStrip orvo_compact_strip(float W, float h) {
  CompactStrip s;
  // Limited by height and by width, but never under 24. W = 560 and h = 100 give min(40, 48) = 40;
  // then 560 / 66 is 8.48, so eight knobs at a spacing of 70.
  s.diameter = std::min(std::clamp(h - 50.0f, 24.0f, 40.0f), std::max(0.125f * W - 22.0f, 24.0f));
  // The lower bound holds even if four knobs do not fit at full pitch; the spacing then shrinks,
  // to 25 at W = 100.
  s.count = static_cast<std::size_t>(std::clamp(std::floor(W / (26.0f + s.diameter)), 4.0f, 8.0f));
  s.spacing = W / static_cast<float>(s.count);
  s.separator = s.count > 4;
  return s;
}

// The bottom row is fixed in height and the upper cards take what is left, 6 points apart. For W =
// 1000 the filter is 260 wide and each oscillator (1000 - 260 - 6 - 12) / 3 = 240.7, so the third
// ends at 734 and the filter starts at 740.
CompactCards orvo_compact_cards(const Rect& rect) {
  CompactCards c;
  const float x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y, W = x1 - x0;
  // One flag sets both knob sizes and the height of the bottom row, so larger knobs come with the
  // room they need.
  const bool tall = rect.height() > 330.0f;
  c.knob = tall ? 34.0f : 30.0f;
  c.macro_knob = tall ? 40.0f : 32.0f;
  const float b = tall ? 102.0f : 94.0f;
  const float yb = y1 - b - 6.0f;
  c.wide = W >= 700.0f;
  // Below 700 points a single oscillator shares the row with the filter: W = 506 gives the filter
  // 210 and the oscillator 290.
  const float f = c.wide ? std::min(320.0f, std::max(200.0f, 0.26f * W)) : 0.42f * (W - 6.0f);
  const std::size_t cards = c.wide ? 3 : 1;
  const float n = static_cast<float>(cards);
  const float w = (W - f - 6.0f - 6.0f * (n - 1.0f)) / n;
  for (std::size_t j = 0; j < cards; ++j) {
    const float left = x0 + static_cast<float>(j) * (w + 6.0f);
    c.oscillators.push_back({{left, y0}, {left + w, yb}});
  }
  c.filter = {{x1 - f, y0}, {x1, yb}};
  const float amp = std::min(0.42f * W, 520.0f);
  c.macros = {{x0, y1 - b}, {c.wide ? x1 - amp - 6.0f : x1, y1}};
  // On a narrow area `amp` stays empty and the macros take the full width; the view tests `amp`
  // before drawing it.
  if (c.wide) c.amp = Rect{{x1 - amp, y1 - b}, {x1, y1}};
  return c;
}

void orvo_compact_view(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& page, const ModSnapshot& snapshot,
                       const Rect& rect, std::string_view track, const CommandContext& command) {
  if (orvo_compact_is_strip(rect.height())) {
    strip(ctx, ui, page, snapshot, rect, track, command);
    return;
  }
  const CompactCards c = orvo_compact_cards(rect);
  if (c.wide) {
    for (std::size_t o = 0; o < 3; ++o) osc_card(ctx, ui, page, snapshot, c.oscillators[o], o, c.knob, track, command);
  } else {
    // The narrow layout has one oscillator rectangle, given to the first oscillator that is on.
    // Switching that one off moves the card to the next one on.
    osc_card(ctx, ui, page, snapshot, c.oscillators[0], leading(ctx), c.knob, track, command);
  }
  filter_card(ctx, ui, page, snapshot, c.filter, c.knob, track, command);
  const Rect macros = orvo_section_card(ui, c.macros, "", "MACROS", orvo_colour::macro);
  orvo_knob_row(ctx, page, snapshot, macros.shrink(0.0f, -6.0f, 0.0f, 0.0f), c.macro_knob, track, command);
  if (c.amp) {
    const Rect inner = orvo_section_card(ui, *c.amp, "", "AMP", orvo_colour::envelope);
    // Slightly smaller than the macro knobs beside it: 36 points in the tall layout, 28 otherwise.
    const float d = c.macro_knob - 4.0f;
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kAmp = {
        {{"ATTACK", "env1_attack_ms"}, {"DECAY", "env1_decay_ms"}, {"SUSTAIN", "env1_sustain"},
         {"RELEASE", "env1_release_ms"}, {"LEVEL", "level_db"}}};
    std::vector<KnobPlace> knobs;
    // Each name in `kAmp` must exist in the parameter table, as the lookup is dereferenced without
    // a test.
    for (const auto& [caption, name] : kAmp) knobs.push_back({*orvo_param_index(name), std::string(caption), orvo_colour::envelope});
    knob_line(ctx, page, snapshot, inner, inner.min.y - 4.0f + d / 2.0f + 5.0f, d,
              std::min(inner.width() / 5.0f, 46.0f + d), knobs, track, command);
  }
}

}  // namespace hm
