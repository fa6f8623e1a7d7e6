/*
 * Lays out and draws the SYNTH view anew on each call. orvo_synth_view packs its arguments into a
 * Scope, splits the body with orvo_synth_layout and hands each card its rectangle. The cards read
 * values by parameter name and pass rows and the command on to the shared controls. Choices that
 * belong to the panel, such as the filter tab, the open view or the table picker, are written to
 * OrvoPanelState, where later code in the same frame or the next frame picks them up. The layout
 * functions depend on nothing but their sizes.
 */
#include "panels/orvo/synth/synth_view.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/describe.h"
#include "engine/dsp/orvo/patch/value_text.h"
#include "engine/util/numerics.h"
#include "panels/orvo/controls.h"
#include "panels/orvo/knob.h"
#include "panels/orvo/modview/source_chips.h"
#include "panels/orvo/modview/source_texts.h"
#include "panels/orvo/orvo_palette.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/orvo/synth/envelope.h"
#include "panels/orvo/synth/filter_curve.h"
#include "panels/orvo/synth/synth_common.h"
#include "panels/orvo/synth/table_picker.h"
#include "panels/orvo/table_picture.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kSub = orvo_colour::highlight;
constexpr std::string_view kChevronRight = "\xE2\x80\xBA";

// Everything a card's controls are handed besides their rectangle.
struct Scope {
  // The references, the pointer and the track view own nothing, so a Scope is good only during the
  // orvo_synth_view call that made it and must not be stored.
  PanelCtx& ctx;
  ImDrawList* ui;
  OrvoPanelState& state;
  const ModSnapshot& snapshot;
  std::string_view track;
  const CommandContext& command;

  double value(std::string_view name) const { return ctx.param_value(name); }
  // The name goes through orvo_row, so a misspelt one does not fail: the knob quietly shows and
  // edits row 0.
  double knob(float cx, float cy, float size, std::string_view name, std::string_view caption, Rgba accent) const {
    return orvo_knob(ctx, state, snapshot, cx, cy, size, track, command, orvo_row(name), caption, accent);
  }
};

Rect box(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y1}}; }

void chevron_down(ImDrawList* ui, float cx, float ya) {
  const ImVec2 pts[3] = {{cx - 4.0f, ya - 3.0f}, {cx, ya + 1.5f}, {cx + 4.0f, ya - 3.0f}};
  ui->AddPolyline(pts, 3, im(at_alpha(orvo_colour::accent, 178)), 0, 1.3f);
}

void chevron_right(ImDrawList* ui, float x, float y, Rgba colour) {
  const ImVec2 pts[3] = {{x, y - 4.0f}, {x + 4.5f, y}, {x, y + 4.0f}};
  ui->AddPolyline(pts, 3, im(colour), 0, 1.3f);
}

std::string osc_name(std::size_t m, std::string_view suffix) { return orvo_numbered("osc", m, suffix); }

// The wavetable box: the table's name, its category when there is room, and the picker on a click.
void table_box(const Scope& s, const Rect& r, std::size_t m, bool on) {
  // fmax lifts negative values to 0 and also turns a NaN into 0, since it returns the operand that
  // is a number. Rounding then picks the nearest table, so 2.6 reads as 3.
  const auto index = saturating_cast<std::size_t>(std::round(std::fmax(s.value(osc_name(m, "table")), 0.0)));
  const Response resp = interact(r.min, r.max, widget_id("orvo_table", s.track, std::to_string(m)));
  s.ui->AddRectFilled(r.min, r.max, im(resp.hovered ? orvo_colour::box_hot : orvo_colour::box), 4.0f);
  s.ui->AddRect(r.min, r.max, im(orvo_colour::outline), 4.0f, 0, 1.0f);
  float name_right = r.max.x - 6.0f;
  // The category is drawn first because its measured left edge limits the name. With the box
  // ending at x 300 and a category 60 wide, the category starts at 232 and the name must end by
  // 226.
  if (r.width() > 170.0f) {
    const Rect cat = spaced_text(s.ui, {r.max.x - 8.0f, r.centre().y}, kRightCentre,
                                 orvo_upper_ascii(orvo_table_category(index)), 8.8f, 1.6f, orvo_colour::dim);
    name_right = cat.min.x - 6.0f;
  }
  if (name_right > r.min.x + 8.0f)
    elided_text(s.ui, box(r.min.x + 8.0f, r.min.y, name_right, r.max.y), orvo_table_name(s.ctx, s.state, index), 11.5f,
                on ? orvo_colour::bright : orvo_colour::text);
  hover_text(resp, std::string(orvo_table_about(index)) + "\nClick to choose a wavetable");
  // Only records the request: which oscillator the picker is for, and a scroll of 0 so that its
  // list starts at the top.
  if (resp.clicked) {
    s.state.table_picker_open = true;
    s.state.table_picker_osc = m;
    s.state.table_picker_scroll = 0.0f;
  }
}

void osc_card(const Scope& s, const Rect& card, std::size_t m, float top_row) {
  const bool on = s.value(osc_name(m, "on")) > 0.5;
  // Switching the oscillator off dims its knobs and picture but disables none of them. The lamp
  // gets the full colour directly and not this one.
  const Rgba accent = on ? kOscAccent[m] : orvo_colour::dim;
  const float xc = card.min.x, xr = card.max.x, y0 = card.min.y;
  const Rect inner = orvo_section_card(s.ui, card, "01", "", accent);
  orvo_lamp(s.ctx, box(xc + 29.0f, y0 + 5.0f, xc + 47.0f, y0 + 23.0f), s.command, orvo_row(osc_name(m, "on")),
            kOscAccent[m]);
  spaced_text(s.ui, {xc + 50.0f, y0 + 14.0f}, kLeftCentre, "OSC " + std::to_string(m + 1), 9.5f, 1.6f,
              on ? orvo_colour::bright : orvo_colour::dim);
  // The table box ends 6 points left of the route drop-down and is the card's width less w + 116.
  // A card 320 wide therefore gives it 140, too narrow for the category, which first appears once
  // the card is wider than 366.
  const float w = card.width() > 330.0f ? 80.0f : 64.0f;
  table_box(s, box(xc + 100.0f, y0 + 3.0f, xr - w - 16.0f, y0 + 25.0f), m, on);
  orvo_enum_dropdown(s.ctx, box(xr - w - 10.0f, y0 + 3.0f, xr - 10.0f, y0 + 25.0f), s.command,
                     orvo_row(osc_name(m, "route")), orvo_colour::bright);

  const OscCardLayout l = orvo_osc_card_layout(inner);
  orvo_osc_picture(s.ctx, s.state, s.snapshot, l.picture, m, accent, on);
  // Drawn after the picture, because the label lies inside the picture's top right corner.
  const auto voices = saturating_cast<std::int64_t>(s.value(osc_name(m, "unison")));
  if (voices > 1)
    spaced_text(s.ui, {inner.max.x - 8.0f, inner.min.y + 10.0f}, kRightCentre, std::to_string(voices) + " VOICES", 8.8f,
                1.6f, at_alpha(accent, 229));
  static constexpr std::array<std::string_view, 4> kRow1 = {"pos", "unison", "detune", "level"};
  static constexpr std::array<std::string_view, 4> kRow1Captions = {"POSITION", "UNISON", "DETUNE", "LEVEL"};
  for (std::size_t i = 0; i < 4; ++i) {
    // Each knob sits in the middle of a quarter of the width: 320 points give centres at 40, 120,
    // 200 and 280. All four share one centre line although the first is larger.
    const float cx = (static_cast<float>(i) + 0.5f) * inner.width() / 4.0f + inner.min.x;
    s.knob(cx, l.row1_top + l.big / 2.0f + 2.0f, i == 0 ? l.big : l.small, osc_name(m, kRow1[i]), kRow1Captions[i],
           accent);
  }
  if (l.two_rows) {
    static constexpr std::array<std::string_view, 5> kRow2 = {"width", "blend", "warp_amt", "pan", "phase"};
    static constexpr std::array<std::string_view, 5> kRow2Captions = {"WIDTH", "BLEND", "WARP", "PAN", "PHASE"};
    // The third knob stays on the card's centre and the first lies two pitches to its left. At 400
    // points wide the pitch is capped from 80 to 74, so the row runs from -148 to +148 around the
    // centre.
    const float pitch = std::min(inner.width() / 5.0f, 74.0f);
    const float first = inner.centre().x - 2.0f * pitch;
    for (std::size_t i = 0; i < 5; ++i)
      s.knob(first + pitch * static_cast<float>(i), l.row2_top + 19.0f, 28.0f, osc_name(m, kRow2[i]), kRow2Captions[i],
             at_alpha(accent, 216));
  }
  static constexpr std::array<std::string_view, 3> kNumbers = {"octave", "semi", "fine"};
  static constexpr std::array<std::string_view, 3> kNumberCaptions = {"OCT", "SEMI", "FINE"};
  const float yn = l.numbers_top;
  for (std::size_t i = 0; i < 3; ++i) {
    // A slot is box_width wide and its caption is taken out of it, so a 78 point slot with a 32
    // point caption leaves 46 for the number itself. Slots lie 4 points apart.
    const float xi = inner.min.x + static_cast<float>(i) * (l.box_width + 4.0f);
    if (l.caption_width > 0.0f)
      spaced_text(s.ui, {xi + 1.0f, yn + 11.0f}, kLeftCentre, kNumberCaptions[i], 8.8f, 1.6f, orvo_colour::dim);
    orvo_number_box(s.ctx, box(xi + l.caption_width, yn, xi + l.box_width, yn + 22.0f), s.command,
                    orvo_row(osc_name(m, kNumbers[i])));
  }
  orvo_enum_dropdown(s.ctx, box(inner.max.x - l.dropdown_width, yn, inner.max.x, yn + 22.0f), s.command,
                     orvo_row(osc_name(m, "warp")), orvo_colour::bright);
  // A plus sign in the middle of the 10 point gap to the card on the left; the first oscillator
  // has no such gap. This is the one use of top_row here.
  if (m > 0) {
    const ImVec2 c{xc - 5.0f, y0 + top_row / 2.0f - 30.0f};
    s.ui->AddLine({c.x - 3.0f, c.y}, {c.x + 3.0f, c.y}, im(orvo_colour::dim), 1.2f);
    s.ui->AddLine({c.x, c.y - 3.0f}, {c.x, c.y + 3.0f}, im(orvo_colour::dim), 1.2f);
  }
}

// The sub and noise cards: a switch, a title, a drop-down, two knobs and, with room, a route.
struct SideCard {
  std::string_view prefix;  // "sub" or "noise"
  std::string_view title;
  std::string_view choice;  // the drop-down's row suffix
  float choice_left;        // from the card's left edge
  // accent_on colours the card and its knobs while the switch is on and gives way to the dim
  // colour when it is off; the lamp is handed its own colour in both states.
  Rgba accent_on, lamp;
  std::array<std::string_view, 2> knobs, captions;
};

void side_card(const Scope& s, const Rect& card, const SideCard& c) {
  // These rows carry no number ("sub_on", "noise_type"), so orvo_numbered cannot build them.
  auto row = [&](std::string_view suffix) { return std::string(c.prefix) + "_" + std::string(suffix); };
  const bool on = s.value(row("on")) > 0.5;
  const Rgba accent = on ? c.accent_on : orvo_colour::dim;
  const float xs = card.min.x, y0 = card.min.y;
  const Rect inner = orvo_section_card(s.ui, card, "01", "", accent);
  orvo_lamp(s.ctx, box(xs + 29.0f, y0 + 5.0f, xs + 47.0f, y0 + 23.0f), s.command, orvo_row(row("on")), c.lamp);
  spaced_text(s.ui, {xs + 50.0f, y0 + 14.0f}, kLeftCentre, c.title, 9.5f, 1.6f,
              on ? orvo_colour::bright : orvo_colour::dim);
  orvo_enum_dropdown(s.ctx, box(xs + c.choice_left, y0 + 3.0f, card.max.x - 10.0f, y0 + 25.0f), s.command,
                     orvo_row(row(c.choice)), orvo_colour::bright);
  const float ks = std::clamp(inner.height() - 62.0f, 26.0f, 40.0f);
  // The knobs stand half a pitch either side of the centre. The cap of ks + 46 keeps them together
  // as a pair on a wide card instead of letting them drift to the quarter points.
  const float pitch = std::min(inner.width() / 2.0f, ks + 46.0f);
  for (std::size_t i = 0; i < 2; ++i) {
    const float cx = inner.centre().x + (static_cast<float>(i) - 0.5f) * pitch;
    s.knob(cx, inner.min.y + 7.0f + ks / 2.0f, ks, row(c.knobs[i]), c.captions[i], accent);
  }
  // Because ks itself follows the height, this comes down to an inner height above 86. At 86 the
  // knobs are at their smallest, 26, and the route row is dropped rather than squeezed in.
  if (inner.height() > ks + 60.0f) {
    spaced_text(s.ui, {inner.min.x, inner.max.y - 10.0f}, kLeftCentre, "TO", 8.8f, 1.6f, orvo_colour::dim);
    orvo_enum_dropdown(s.ctx, box(inner.min.x + 26.0f, inner.max.y - 20.0f, inner.max.x, inner.max.y), s.command,
                       orvo_row(row("route")), orvo_colour::bright);
  }
}

// Knobs in slots of weighted widths across `inner`, bottoms on one line.
struct SlotKnob {
  std::string_view name, caption;
  // The weight is a share relative to the other knobs in the same call, not a width in points;
  // size is the knob's own diameter and does not follow the slot.
  float weight, size;
  Rgba colour;
};

// Weights must add up to more than 0. An empty span is harmless, as the division happens only
// inside the second loop.
void knob_slots(const Scope& s, const Rect& inner, float bottom, std::span<const SlotKnob> knobs) {
  float total = 0.0f;
  for (const auto& k : knobs) total += k.weight;
  float x = inner.min.x;
  for (const auto& k : knobs) {
    // The filter card's weights 1.5, 1.5, 1, 1, 1, 1 total 7, so 350 points of width become two
    // slots of 75 and four of 50.
    const float w = k.weight * inner.width() / total;
    s.knob(x + w / 2.0f, bottom - k.size / 2.0f, k.size, k.name, k.caption, k.colour);
    x += w;
  }
}

// The title row holds both filters' lamps and tabs, while the drop-down, the picture and the knobs
// below it belong to the selected filter alone. A filter can thus be switched on or off without
// being selected.
void filter_card(const Scope& s, const Rect& card) {
  const float x0 = card.min.x, xF1 = card.max.x, yh = card.min.y + 14.0f;
  const Rect inner = orvo_section_card(s.ui, card, "02", "", orvo_colour::accent);
  for (std::size_t i = 0; i < 2; ++i) {
    const float xt = x0 + 36.0f + 89.0f * static_cast<float>(i);
    const bool on = orvo_lamp(s.ctx, box(xt - 9.0f, yh - 9.0f, xt + 9.0f, yh + 9.0f), s.command,
                              orvo_row(orvo_numbered("filter", i, "on")), orvo_colour::accent);
    // The tab's hit area starts where the lamp's box ends, so clicking the lamp does not also
    // select the tab. The index in the id keeps the two tabs' hover and click states apart.
    const Response tab = interact({xt + 9.0f, yh - 10.0f}, {xt + 71.0f, yh + 10.0f},
                                  widget_id("orvo_ftab", s.track, std::to_string(i)));
    const bool selected = (s.state.filter_tab != 0 ? 1u : 0u) == i;
    const Rect text = spaced_text(s.ui, {xt + 11.0f, yh}, kLeftCentre, "FILTER " + std::to_string(i + 1), 9.5f, 1.4f,
                                  selected ? orvo_colour::bright : (tab.hovered ? orvo_colour::text : orvo_colour::dim));
    if (selected)
      s.ui->AddLine({text.min.x, yh + 9.0f}, {text.max.x, yh + 9.0f},
                    im(on ? orvo_colour::accent : orvo_colour::dim), 1.5f);
    if (tab.clicked) s.state.filter_tab = i;
  }
  // Read after the tab loop, so a click already changes the controls below in this frame; the
  // clicked tab's own title was drawn before and brightens on the next. Any value other than 0
  // counts as the second filter, as in the loop.
  const std::size_t k = s.state.filter_tab != 0 ? 1 : 0;
  const Rgba colour = s.value(orvo_numbered("filter", k, "on")) > 0.5 ? orvo_colour::accent : orvo_colour::dim;
  const float tw = card.width() > 470.0f ? 92.0f : 74.0f;
  const float drop_right = x0 + 214.0f + tw;
  orvo_enum_dropdown(s.ctx, box(x0 + 214.0f, yh - 11.0f, drop_right, yh + 11.0f), s.command,
                     orvo_row(orvo_numbered("filter", k, "type")), orvo_colour::bright);
  // The balance box and routing switch need more than 150 points to the right of the drop-down. A
  // card 460 wide has 162 and shows them, one 440 wide has 142 and leaves them out.
  if ((xF1 - 10.0f) - drop_right > 150.0f) {
    orvo_percent_box(s.ctx, box(xF1 - 52.0f, yh - 10.0f, xF1 - 10.0f, yh + 10.0f), s.command,
                     orvo_row("filter_balance"));
    static constexpr std::array<std::string_view, 2> kRouting = {"Serial", "Parallel"};
    const auto routing = saturating_cast<std::size_t>(std::round(std::fmax(s.value("routing"), 0.0)));
    // The max keeps the switch clear of the drop-down: on a 460 wide card it starts at 296 instead
    // of 274. The picked segment's index is sent as the parameter's value, so the order of
    // kRouting must match the order of the row's values.
    if (const auto pick = orvo_segmented(box(std::max(drop_right + 8.0f, xF1 - 186.0f), yh - 11.0f, xF1 - 58.0f, yh + 11.0f),
                                         widget_id("orvo_routing", s.track, "routing"), kRouting, routing,
                                         orvo_colour::accent))
      orvo_send_param(s.ctx, orvo_row("routing"), static_cast<double>(*pick));
  }
  // The picture gets what the knobs leave. An inner height of 200 gives large knobs of 48 and
  // small ones of 30, a picture 116 high, and knob bottoms at 171, which leaves 29 points below
  // them for captions.
  const float ks = std::clamp(0.24f * inner.height(), 40.0f, 56.0f), small = std::round(0.62f * ks);
  const Rect picture = box(inner.min.x, inner.min.y, inner.max.x, inner.max.y - (ks + 36.0f));
  orvo_filter_curve(s.ctx, s.ui, s.state, s.snapshot, picture, k, 0);
  // The knobs hold views into these strings, so the array has to stay alive until knob_slots
  // returns; building the names inside the knob list would leave the views dangling.
  const std::string names[6] = {orvo_numbered("filter", k, "cutoff"), orvo_numbered("filter", k, "res"),
                                orvo_numbered("filter", k, "drive"),  orvo_numbered("filter", k, "keytrack"),
                                orvo_numbered("filter", k, "morph"),  orvo_numbered("filter", k, "mix")};
  const SlotKnob knobs[6] = {{names[0], "CUTOFF", 1.5f, ks, colour}, {names[1], "RESONANCE", 1.5f, ks, colour},
                             {names[2], "DRIVE", 1.0f, small, colour}, {names[3], "KEY", 1.0f, small, colour},
                             {names[4], "MORPH", 1.0f, small, colour}, {names[5], "MIX", 1.0f, small, colour}};
  knob_slots(s, inner, picture.max.y + 6.0f + 1.0f + ks, knobs);
}

void amp_card(const Scope& s, const Rect& card) {
  const float xA1 = card.max.x, yM0 = card.min.y;
  const Rect inner = orvo_section_card(s.ui, card, "03", "AMP", orvo_colour::envelope);
  const std::string readout = orvo_format_value(orvo_row("level_db"), s.value("level_db")) + "  \xC2\xB7  " +
                              (s.value("soft_clip") > 0.5 ? "soft clip on" : "soft clip off");
  family_text(s.ui, FontFamily::monospace, {xA1 - 60.0f, yM0 + 14.0f}, kRightCentre, readout, 9.5f, orvo_colour::dim);
  orvo_latch(s.ctx, box(xA1 - 54.0f, yM0 + 5.0f, xA1 - 10.0f, yM0 + 23.0f), s.command, orvo_row("soft_clip"), "CLIP",
             orvo_colour::accent);
  const float ks = std::clamp(0.22f * inner.height(), 36.0f, 46.0f);
  const Rect graph = box(inner.min.x, inner.min.y, inner.max.x, inner.max.y - (36.0f + ks));
  // Index 0 is the envelope whose rows start with "env1_", the same one the knobs below edit. The
  // hold handle is off, and the knob row has no hold either.
  orvo_envelope_graph(s.ctx, s.ui, s.state, s.snapshot, graph, s.track, s.command, 0, false);
  const float yk = graph.max.y + 6.0f;
  // The order matters beyond looks: a narrow card takes just the first five entries, which drops
  // VELOCITY and GLIDE.
  const SlotKnob all[7] = {{"env1_attack_ms", "ATTACK", 1.25f, ks, orvo_colour::envelope},
                           {"env1_decay_ms", "DECAY", 1.25f, ks, orvo_colour::envelope},
                           {"env1_sustain", "SUSTAIN", 1.25f, ks, orvo_colour::envelope},
                           {"env1_release_ms", "RELEASE", 1.25f, ks, orvo_colour::envelope},
                           {"level_db", "LEVEL", 1.0f, 32.0f, orvo_colour::text},
                           {"velocity_amp", "VELOCITY", 1.0f, 32.0f, orvo_colour::text},
                           {"glide_ms", "GLIDE", 1.0f, 32.0f, orvo_colour::text}};
  const std::size_t count = orvo_amp_knob_count(inner.width());
  // These are the weight sums of the knobs shown: 4 x 1.25 + 1 = 6 for five, 8 for seven. A
  // changed weight or count has to be carried over here, or the divider leaves its place.
  const float total = count == 7 ? 8.0f : 6.0f;
  knob_slots(s, inner, yk + 1.0f + ks, std::span(all, count));
  // The four envelope knobs weigh 5 together, so the divider falls right after them: at 300 of 480
  // points with seven knobs, at 350 of 420 with five.
  const float x = std::round(inner.min.x + 5.0f * inner.width() / total) + 0.5f;
  s.ui->AddLine({x, yk + 6.0f}, {x, yk + ks + 22.0f}, im(orvo_colour::outline), 1.0f);
  const float tick = std::round(yk) + 0.5f;
  s.ui->AddLine({x - 1.0f, tick}, {x, tick}, im(orvo_colour::outline), 1.0f);
}

void effects_card(const Scope& s, const Rect& card) {
  const float x1 = card.max.x, yM0 = card.min.y;
  const Rect inner = orvo_section_card(s.ui, card, "04", "EFFECTS", orvo_colour::accent);
  const Response rack = orvo_chip(box(x1 - 92.0f, yM0 + 4.0f, x1 - 10.0f, yM0 + 24.0f),
                                  widget_id("orvo_open_fx", s.track, "rack"), "Rack  " + std::string(kChevronRight), false);
  hover_text(rack, "Every effect in the rack, its order and controls");
  if (rack.clicked) s.state.view = 2;
  // The active effects are picked out of the rack order, so the chips read left to right in the
  // order of the rack and not by index.
  const auto order = orvo_panel_rack_order(s.ctx);
  const std::vector<std::size_t> shown = orvo_active_effects(order, s.ctx);
  float x = inner.min.x, y = inner.min.y + 10.0f;
  for (std::size_t n = 0; n < shown.size(); ++n) {
    const std::size_t i = shown[n];
    const std::string_view name = orvo_rack_unit_name(i);
    const float w = text_width(FontFamily::proportional, 11.5f, name) + 18.0f;
    // The first test keeps a name wider than the card on the line it starts, where it would
    // otherwise leave an empty line above itself. y is the centre of the chip line, and the 24
    // point step leaves 4 between the 20 point chips.
    if (x > inner.min.x && x + w > inner.max.x) {
      x = inner.min.x;
      y += 24.0f;
    }
    const Rect tile = box(x, y - 10.0f, x + w, y + 10.0f);
    // The id uses the effect's index and not its place in the list, so a chip keeps its identity
    // when the rack is reordered.
    const Response resp = interact(tile.min, tile.max, widget_id("orvo_fxc", s.track, std::to_string(i)));
    s.ui->AddRectFilled(tile.min, tile.max, im(resp.hovered ? orvo_colour::box_hot : at_alpha(orvo_colour::accent, 20)),
                        10.0f);
    s.ui->AddRect(tile.min, tile.max, im(at_alpha(orvo_colour::accent, 102)), 10.0f, 0, 1.0f);
    family_text(s.ui, FontFamily::proportional, tile.centre(), kCentre, name, 11.0f, orvo_colour::bright);
    hover_text(resp, "Open it in the rack");
    // Besides opening the rack as the button above does, this tells it which effect to focus.
    if (resp.clicked) {
      s.state.fx_focus = i;
      s.state.view = 2;
    }
    if (n + 1 < shown.size()) chevron_right(s.ui, tile.max.x + 4.0f, y, orvo_colour::dim);
    x = tile.max.x + 14.0f;
  }
  std::vector<std::pair<std::size_t, std::string_view>> mixes;
  for (std::size_t i : shown) {
    // Four is the limit on knobs, not on effects looked at: one without a mix row is skipped and
    // leaves its place to the next in rack order.
    if (mixes.size() == 4) break;
    if (const auto m = orvo_fx_mix_row(i)) mixes.push_back(*m);
  }
  // y is the centre of the last chip line by now, so each wrapped line takes 24 points away from
  // the knobs. At 60 or less the whole mix row is left out.
  const float room = inner.max.y - (y + 20.0f);
  if (!mixes.empty() && room > 60.0f) {
    spaced_text(s.ui, {inner.min.x, y + 22.0f}, kLeftCentre, "MIX", 8.8f, 1.6f, orvo_colour::dim);
    const float ks = std::clamp(room - 44.0f, 28.0f, 48.0f);
    const float pitch = std::min(inner.width() / static_cast<float>(mixes.size()), ks + 46.0f);
    // Centres the row: three knobs start one pitch left of the middle, a single one sits on it.
    // The emptiness test above also guards the division by the count and keeps size() - 1 from
    // wrapping around.
    const float first = inner.centre().x - pitch * static_cast<float>(mixes.size() - 1) / 2.0f;
    for (std::size_t j = 0; j < mixes.size(); ++j)
      orvo_knob(s.ctx, s.state, s.snapshot, first + pitch * static_cast<float>(j), y + 37.0f + ks / 2.0f, ks, s.track,
                s.command, mixes[j].first, orvo_upper_ascii(mixes[j].second), orvo_colour::accent);
  }
  // With mix knobs present the line needs free space under them: the largest knob ends at y + 37 +
  // 48 = y + 85, and y + 110 leaves room for its caption. With no mix knobs it is shown at any
  // height.
  if (mixes.empty() || inner.max.y - (y + 110.0f) > 14.0f)
    family_text(s.ui, FontFamily::proportional, {inner.min.x, inner.max.y - 6.0f}, kLeftCentre,
                orvo_fx_more_text(shown.size()), 10.5f, orvo_colour::dim);
  if (shown.empty()) {
    family_text(s.ui, FontFamily::proportional, {inner.min.x, inner.min.y + 14.0f}, kLeftCentre,
                "Dry: no effects are on.", 11.0f, orvo_colour::text);
    family_text(s.ui, FontFamily::proportional, {inner.min.x, inner.min.y + 32.0f}, kLeftCentre,
                "Open the rack to add some.", 11.0f, orvo_colour::dim);
  }
}

void macros_card(const Scope& s, const Rect& card) {
  const Rect inner = orvo_section_card(s.ui, card, "", "MACROS", orvo_colour::macro);
  orvo_knob_row(s.ctx, s.state, s.snapshot, box(inner.min.x, inner.min.y - 6.0f, inner.max.x, inner.max.y),
                std::clamp(inner.height() - 36.0f, 34.0f, 62.0f), s.track, s.command);
}

void modulation_card(const Scope& s, const Rect& card) {
  const Rect inner = orvo_section_card(s.ui, card, "", "MODULATION  \xC2\xB7  DRAG A SOURCE ONTO ANY KNOB",
                                       orvo_colour::lfo);
  const Response chip = orvo_chip(box(card.max.x - 140.0f, card.min.y + 4.0f, card.max.x - 10.0f, card.min.y + 24.0f),
                                  widget_id("orvo_open_mod", s.track, "mod"),
                                  std::to_string(s.snapshot.rows.size()) + " routings  " + std::string(kChevronRight),
                                  false);
  hover_text(chip, "The whole modulation matrix, every envelope and LFO");
  if (chip.clicked) s.state.view = 1;
  // The order here is the order of the chips. Numbers 2 to 4 are envelopes and 5 to 8 LFOs,
  // counted as in the envelope code's activity functions; envelope source 1 gets no chip.
  static constexpr std::array<std::size_t, 16> kSources = {2, 3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 9, 10, 12, 11, 14};
  orvo_source_chips(s.ui, s.state, s.snapshot, box(inner.min.x, inner.min.y + 4.0f, inner.max.x, inner.max.y),
                    kSources);
}

}  // namespace

// Heights are settled from the outside in: the bottom strip first, then the top row's share of the
// rest, and the middle row takes what remains. For a body 820 high the strip is capped at 140, the
// top row is 370 and the middle row 290, which with two gaps of 10 adds up to 820 again.
SynthViewLayout orvo_synth_layout(const Rect& body) {
  SynthViewLayout l;
  const float x0 = body.min.x, y0 = body.min.y, x1 = body.max.x, y1 = body.max.y;
  const float W = body.width(), H = body.height();
  l.strip = std::clamp(0.19f * (H - 20.0f), 112.0f, 140.0f);
  l.top_row = std::round(0.56f * (H - 20.0f - l.strip));
  const float yM0 = y0 + l.top_row + 10.0f, yM1 = y1 - l.strip - 10.0f;
  l.side = std::clamp(0.135f * W, 160.0f, 210.0f);
  // The 30 covers three gaps, the last one before the side column. A width of 1000 gives a side of
  // 160 and oscillators of 270 at 0, 280 and 560, ending at 830 with the side column at 840.
  l.osc_width = (W - l.side - 30.0f) / 3.0f;
  for (std::size_t m = 0; m < 3; ++m) {
    const float left = x0 + static_cast<float>(m) * (l.osc_width + 10.0f);
    l.osc[m] = box(left, y0, left + l.osc_width, y0 + l.top_row);
  }
  const float xs = x1 - l.side, half = (l.top_row - 10.0f) / 2.0f;
  l.sub = box(xs, y0, x1, y0 + half);
  l.noise = box(xs, y0 + half + 10.0f, x1, y0 + l.top_row);
  // The effects card has no share of its own and runs to the right edge, so rounding cannot open a
  // gap there. At a width of 1020 the filter gets 385, the amp 375 and the effects the remaining
  // 240.
  const float xF1 = x0 + 0.385f * (W - 20.0f), xA1 = xF1 + 10.0f + 0.375f * (W - 20.0f);
  l.filter = box(x0, yM0, xF1, yM1);
  l.amp = box(xF1 + 10.0f, yM0, xA1, yM1);
  l.effects = box(xA1 + 10.0f, yM0, x1, yM1);
  const float xM = x0 + 0.42f * (W - 10.0f);
  l.macros = box(x0, y1 - l.strip, xM, y1);
  l.modulation = box(xM + 10.0f, y1 - l.strip, x1, y1);
  return l;
}

OscCardLayout orvo_osc_card_layout(const Rect& inner) {
  OscCardLayout l;
  const float wi = inner.width(), hi = inner.height();
  l.big = std::clamp(0.25f * wi - 34.0f, 40.0f, 54.0f);
  l.small = std::round(0.8f * l.big);
  // With this threshold the picture stays more than big + 28 points high even after two knob rows
  // are taken off; below it the second row is given up first.
  l.two_rows = hi > 2.0f * l.big + 150.0f;
  // Must equal the sum of the offsets below: 6 + big + 34, another 60 with a second row, and the
  // 22 high number boxes. With 340 by 300 inside, big is 51 and kept 173, so the picture is 127
  // high, the numbers start at 278 and end exactly at 300.
  const float kept = (l.two_rows ? l.big + 94.0f : l.big + 34.0f) + 28.0f;
  l.picture = box(inner.min.x, inner.min.y, inner.max.x, inner.max.y - kept);
  l.row1_top = l.picture.max.y + 6.0f;
  // Has meaning only when two_rows is set; with one row it coincides with numbers_top.
  l.row2_top = l.row1_top + l.big + 34.0f;
  l.numbers_top = l.row1_top + l.big + 34.0f + (l.two_rows ? 60.0f : 0.0f);
  l.dropdown_width = wi > 320.0f ? 100.0f : 76.0f;
  // Three slots share what the drop-down leaves, each giving up 4 points for its gap. An inner
  // width of 340 gives about 72.7 and keeps the captions; 300 gives about 67.3, under 70, so the
  // captions go and the boxes use the full slot.
  l.box_width = std::min((wi - l.dropdown_width - 10.0f) / 3.0f - 4.0f, 78.0f);
  l.caption_width = l.box_width >= 70.0f ? 32.0f : 0.0f;
  return l;
}

// The amp card derives its weight total from this result, so a third possible count would need a
// total there as well.
std::size_t orvo_amp_knob_count(float inner_width) { return inner_width <= 470.0f ? 5 : 7; }

std::array<std::size_t, kOrvoRackEffects> orvo_panel_rack_order(PanelCtx& ctx) {
  std::array<std::size_t, kOrvoRackEffects> order{};
  std::array<double, kOrvoRackEffects> pos{};
  for (std::size_t i = 0; i < kOrvoRackEffects; ++i) {
    order[i] = i;
    pos[i] = ctx.param_value("fx_" + std::string(orvo_rack_unit_name(i)) + "_pos");
  }
  // Insertion sort keeps equal positions in index order.
  for (std::size_t i = 1; i < kOrvoRackEffects; ++i) {
    // Sorts the indices and leaves pos untouched, looking positions up through order. The strict
    // comparison is what keeps ties in place: positions 2, 0, 2, 1 give the order 1, 3, 0, 2.
    for (std::size_t j = i; j > 0 && pos[order[j]] < pos[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
  }
  return order;
}

// Keeps the order of the indices it is given, so the caller decides between rack order and index
// order.
std::vector<std::size_t> orvo_active_effects(std::span<const std::size_t> indices, PanelCtx& ctx) {
  std::vector<std::size_t> out;
  for (std::size_t i : indices) {
    if (ctx.param_value("fx_" + std::string(orvo_rack_unit_name(i)) + "_on") > 0.5) out.push_back(i);
  }
  return out;
}

std::optional<std::pair<std::size_t, std::string_view>> orvo_fx_mix_row(std::size_t i) {
  const std::string_view name = orvo_rack_unit_name(i);
  // Uses orvo_param_index and not orvo_row, because an effect without a mix row is a normal case
  // here and row 0 would put a wrong knob on the card.
  const auto row = orvo_param_index("fx_" + std::string(name) + "_mix");
  if (!row) return std::nullopt;
  return std::pair{*row, name};
}

std::string orvo_fx_more_text(std::size_t on_count) {
  // The min stops the unsigned subtraction from wrapping to a huge number if the count ever
  // exceeds the rack's size; the text then says 0.
  return std::to_string(kOrvoRackEffects - std::min(on_count, kOrvoRackEffects)) + " more in the rack, off";
}

void orvo_synth_view(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const ModSnapshot& snapshot,
                     const Rect& rect, std::string_view track, const CommandContext& command) {
  const Scope s{ctx, ui, state, snapshot, track, command};
  const SynthViewLayout l = orvo_synth_layout(rect);
  for (std::size_t m = 0; m < 3; ++m) osc_card(s, l.osc[m], m, l.top_row);
  // The braces fill SideCard in the order of its fields, so a field added in the middle shifts
  // every value after it. The noise card's drop-down starts at 100 instead of 86, clear of its
  // longer title.
  side_card(s, l.sub, {"sub", "SUB", "shape", 86.0f, kSub, kSub, {"level", "octave"}, {"LEVEL", "OCTAVE"}});
  side_card(s, l.noise, {"noise", "NOISE", "type", 100.0f, orvo_colour::text, orvo_colour::bright, {"level", "color"},
                         {"LEVEL", "COLOUR"}});
  // The three arrows lie in the 10 point gaps between cards: this one spans 3 to 7.5 points below
  // the top row, the next two 3 to 7.5 points right of the filter and amp cards.
  chevron_down(ui, (l.filter.min.x + l.filter.max.x) / 2.0f, rect.min.y + l.top_row + 6.0f);
  chevron_right(ui, l.filter.max.x + 3.0f, l.filter.min.y + 14.0f, at_alpha(orvo_colour::accent, 178));
  chevron_right(ui, l.amp.max.x + 3.0f, l.amp.min.y + 14.0f, at_alpha(orvo_colour::accent, 178));
  filter_card(s, l.filter);
  amp_card(s, l.amp);
  effects_card(s, l.effects);
  macros_card(s, l.macros);
  modulation_card(s, l.modulation);
}

}  // namespace hm
