// The EQ panel's controls outside the graph: the header row (gain range, spectrum switches,
// auto gain, scale, output) and the strip of the selected band, or the usage hints.
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>

#include "engine/util/number_text.h"
#include "panels/fx/eq/eq_frame.h"
#include "panels/theme/fonts.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

// The fixed middle part of the widget ids in the strip and header.
constexpr std::string_view kScope = "plugin";
// Labels and values match by position, and draw_eq_header relies on that order too. Each literal
// is split after the sign because a hex escape would otherwise take the following digit as part of
// itself.
constexpr std::string_view kRangeLabels[] = {"\xC2\xB1" "3", "\xC2\xB1" "6", "\xC2\xB1" "12", "\xC2\xB1" "30"};
constexpr float kRangeValues[] = {3, 6, 12, 30};
// The position of a cell is the placement value that is written to the band.
constexpr std::string_view kPlaceCells[] = {"ST", "L", "R", "M", "S"};

// A width written a / b: a in the wide layout, b in the narrow one.
float ab(const EqFrame& f, float wide, float narrow) { return f.layout.wide ? wide : narrow; }

// The band number is part of the id, so state held for one band's control is not picked up by the
// same control of another band when the selection changes.
ImGuiID band_id(std::string_view salt, std::size_t band) {
  return widget_id(salt, kScope, std::to_string(band));
}

// A control box 24 points high, set 12 below y to leave room for the caption.
Rect row(float x, float y, float w) { return {{x, y + 12.0f}, {x + w, y + 36.0f}}; }

// A captioned numeric field of band k's field whose caption sits at the top of (x, y).
void band_field(EqFrame& f, std::size_t k, std::size_t field, float x, float y, std::string_view caption,
                UnitKind unit, float w) {
  ImVec2 cursor{x, y};
  param_field(f.ctx, cursor, eq_band_spec(k, field).name, caption, unit, w);
}

// The pairs go out in one call, so fields that belong together change together. The span points
// into the caller's temporary list, which lives only until the full expression of the call ends.
void write(EqFrame& f, std::size_t k, std::initializer_list<EqFieldPair> pairs) {
  set_eq_band_fields(f.ops(), k, std::span(pairs.begin(), pairs.size()));
}

// A 24-point square ending 10 points inside the graph's right edge. The cross is drawn as two
// lines around its centre.
void delete_button(EqFrame& f, std::size_t k, float r) {
  const float right = f.layout.graph.max.x;
  const Rect b{{right - 34.0f, r + 12.0f}, {right - 10.0f, r + 36.0f}};
  const Response resp = interact(b.min, b.max, band_id("eq_del", k));
  f.dl->AddRectFilled(b.min, b.max, im(resp.hovered ? rgb(0x6A4342) : rgb(0x2A2E33)), 3.0f);
  eq_outline_inside(f.dl, b, palette::outline, 3.0f);
  const ImVec2 c = b.centre();
  const ImU32 ink = im(resp.hovered ? palette::white : palette::text_dim);
  f.dl->AddLine({c.x - 3.5f, c.y - 3.5f}, {c.x + 3.5f, c.y + 3.5f}, ink, 1.4f);
  f.dl->AddLine({c.x - 3.5f, c.y + 3.5f}, {c.x + 3.5f, c.y - 3.5f}, ink, 1.4f);
  hover_text(resp, "Delete this band (Delete key)");
  if (resp.clicked) delete_eq_band(f.ops(), k);
}

// Listen and bypass, right to left from the delete button; answers the bypass button's left edge.
float right_buttons(EqFrame& f, std::size_t k, float r) {
  const EqBandParams& b = f.bands[k];
  // The delete button takes 34 points from the edge and 4 more are the gap. With the graph ending
  // at 600 in the wide layout, Listen spans 512 to 562, Bypass 454 to 508, and the answer is 454.
  const float right = f.layout.graph.max.x - 34.0f - 4.0f;
  const Rect listen{{right - ab(f, 50, 24), r + 12.0f}, {right, r + 36.0f}};
  // The soloed band is numbered from 1, so 0 matches no band.
  const bool solo = f.solo == k + 1;
  const Response lr = toggle_button(listen, band_id("eq_solo", k), f.layout.wide ? "Listen" : "S", solo, kEqListen);
  hover_text(lr, "Hear only what this band works on (or Alt-drag the band)");
  if (lr.clicked) {
    Json j = Json::object();
    j["solo_band"] = solo ? 0.0 : static_cast<double>(k + 1);
    f.ctx.set_params_json(j);
  }
  const Rect byp{{listen.min.x - 4.0f - ab(f, 54, 32), r + 12.0f}, {listen.min.x - 4.0f, r + 36.0f}};
  const Response br =
      toggle_button(byp, band_id("eq_byp", k), f.layout.wide ? "Bypass" : "Byp", b.bypass, rgb(0xC97A3A));
  hover_text(br, "Keep the band but take it out of the signal");
  // The on flag is written with the bypass in both directions, so the band stays on and the strip
  // keeps showing it.
  if (br.clicked) write(f, k, {{kEqBypass, b.bypass ? 0.0 : 1.0}, {kEqOn, 1.0}});
  return byp.min.x;
}

// Position x runs from left to right, each control moving it on by its width and a gap. The wide
// layout has a single row; the narrow one puts placement and dynamics in a second. The caller must
// pass a band that is on, as k is used unchecked as an index.
void band_strip(EqFrame& f, std::size_t k) {
  const EqLayout& l = f.layout;
  const EqBandParams& b = f.bands[k];
  const Rgba col = eq_band_colour(k);
  const float r = l.strip.min.y + ab(f, 8, 6);
  const float x0 = l.graph.min.x + 12.0f;
  ImDrawList* dl = f.dl;
  dl->AddRectFilled(l.strip.min, {l.graph.min.x + 3.0f, l.strip.max.y}, im(col), 4.0f, ImDrawFlags_RoundCornersLeft);
  dl->AddCircleFilled({x0 + 10.0f, r + 22.0f}, 10.0f, im(col));
  family_text(dl, FontFamily::monospace, {x0 + 10.0f, r + 22.0f}, kCentre, std::to_string(k + 1), 10.0f,
              rgb(0x121212));

  float x = x0 + ab(f, 30, 26);
  spaced_label(dl, {x + 1.0f, r + 5.0f}, kLeftCentre, "TYPE", palette::label);
  if (auto t = dropdown(row(x, r, ab(f, 100, 80)), band_id("eq_type", k), kEqTypeLabels, b.type))
    set_eq_band_type(f.ops(), k, b, static_cast<std::uint8_t>(*t));
  x += ab(f, 110, 86);
  band_field(f, k, kEqFreq, x, r, "FREQ", UnitKind::Hz, ab(f, 80, 66));
  const std::string note = hz_to_note_label(b.freq);
  // The note name has a column of its own when wide. When narrow it sits at the right end of the
  // second row, and x moves on only past the frequency field: 66 points and a gap of 6.
  if (l.wide) {
    const float xn = x + 90.0f;
    spaced_label(dl, {xn + 1.0f, r + 5.0f}, kLeftCentre, "NOTE", palette::label);
    family_text(dl, FontFamily::monospace, {xn + 1.0f, r + 24.0f}, kLeftCentre, note, 10.5f, palette::text_dim);
    x = xn + 72.0f;
  } else {
    family_text(dl, FontFamily::monospace, {l.graph.max.x - 12.0f, r + 66.0f}, kRightCentre, note, 10.5f,
                palette::text_dim);
    x += 72.0f;
  }
  // Gain and slope share this place. A type with neither leaves no hole, because x does not move
  // and Q follows at once.
  if (eq_type_has_gain(b.type)) {
    band_field(f, k, kEqGain, x, r, "GAIN", UnitKind::Db, ab(f, 72, 60));
    x += ab(f, 82, 66);
  } else if (b.type == kEqLowCut || b.type == kEqHighCut) {
    spaced_label(dl, {x + 1.0f, r + 5.0f}, kLeftCentre, "SLOPE", palette::label);
    // The stored slope is turned into a list position for display, and the chosen position is
    // turned back into a slope through kEqSlopeValues.
    if (auto s = dropdown(row(x, r, ab(f, 96, 78)), band_id("eq_slope", k), kEqSlopeLabels, eq_slope_entry(b.slope)))
      write(f, k, {{kEqSlope, kEqSlopeValues[*s]}});
    x += ab(f, 106, 84);
  }
  band_field(f, k, kEqQ, x, r, "Q", UnitKind::Plain, ab(f, 56, 42));

  delete_button(f, k, r);
  // The left edge of these buttons is needed further down, to tell whether the present gain offset
  // still fits before them.
  const float bypass_left = right_buttons(f, k, r);

  // The wide layout goes on after the Q field; the narrow one starts again at the left, 42 points
  // lower, which clears the first row's controls ending at 36.
  const float xp = l.wide ? x + 70.0f : x0;
  const float yp = l.wide ? r : r + 42.0f;
  spaced_label(dl, {xp + 1.0f, yp + 5.0f}, kLeftCentre, "PLACEMENT", palette::label);
  if (auto p = segment_picker(row(xp, yp, ab(f, 150, 136)), band_id("eq_place", k), kPlaceCells, b.place, col))
    write(f, k, {{kEqPlace, static_cast<double>(*p)}});
  // Everything below concerns dynamics, which are offered only for types with gain.
  if (!eq_type_has_gain(b.type)) return;

  const float xd = xp + ab(f, 164, 142);
  // The same 0.05 dB test and -6 dB starting range as in the graph's menu, so both show and switch
  // the same state.
  const bool dynamic = std::fabs(b.dyn_range) > 0.05;
  spaced_label(dl, {xd + 1.0f, yp + 5.0f}, kLeftCentre, "DYNAMIC", palette::label);
  const Response dr = toggle_button(row(xd, yp, ab(f, 62, 56)), band_id("eq_dyn", k), dynamic ? "On" : "Off", dynamic, col);
  hover_text(dr, "Let this band's gain move with the level inside it");
  if (dr.clicked) write(f, k, {{kEqDynRange, dynamic ? 0.0 : -6.0}});
  // Threshold and range appear only while dynamics are on, so setting the range field to 0 also
  // removes these fields.
  if (!dynamic) return;
  const float xt = xd + ab(f, 72, 62);
  band_field(f, k, kEqDynThresh, xt, yp, "THRESHOLD", UnitKind::Db, ab(f, 72, 62));
  const float xr = xt + ab(f, 82, 68);
  band_field(f, k, kEqDynRange, xr, yp, "RANGE", UnitKind::Db, ab(f, 72, 62));
  const float xn = xr + ab(f, 82, 68);
  // The readout needs about 50 points. In the wide layout it shares the row with Bypass and is
  // left out when it would reach it; in the narrow one the buttons are in the row above, so it is
  // drawn without the test.
  if (!l.wide || xn + 50.0f < bypass_left) {
    // A bypassed band shows 0 whatever its meter says. Offsets of up to 0.05 dB are drawn dim, as
    // no movement.
    const double now = b.bypass ? 0.0 : f.readouts[k];
    spaced_label(dl, {xn + 1.0f, yp + 5.0f}, kLeftCentre, "NOW", palette::label);
    family_text(dl, FontFamily::monospace, {xn + 1.0f, yp + 24.0f}, kLeftCentre, format_value(UnitKind::Db, now),
                10.5f, std::fabs(now) > 0.05 ? col : palette::text_dim);
  }
}

// The narrow layout splits the hints into two lines, 9 points above and below the middle, and has
// no band count. The wide one keeps one line and counts the bands that are on at the right.
void hints(EqFrame& f) {
  const EqLayout& l = f.layout;
  const float m = l.strip.centre().y;
  family_text(f.dl, FontFamily::proportional, {l.graph.min.x + 12.0f, l.wide ? m : m - 9.0f}, kLeftCentre,
              "Double-click the graph to add a band  \xC2\xB7  drag to move  \xC2\xB7  scroll or Ctrl-drag for Q", 11.0f,
              palette::text_dim);
  if (!l.wide) {
    family_text(f.dl, FontFamily::proportional, {l.graph.min.x + 12.0f, m + 9.0f}, kLeftCentre,
                "Right-click for type, slope, placement, dynamics  \xC2\xB7  Alt-drag to listen  \xC2\xB7  Delete removes",
                10.5f, palette::label);
    return;
  }
  std::size_t on = 0;
  for (const EqBandParams& b : f.bands) on += b.on ? 1 : 0;
  family_text(f.dl, FontFamily::monospace, {l.graph.max.x - 12.0f, m}, kRightCentre,
              std::to_string(on) + " / " + std::to_string(kEqBands) + " bands", 10.0f, palette::label);
}

}  // namespace

// Two positions close in on each other: x moves right over the range and spectrum switches, and
// right moves left over output, scale and auto gain. Labels are measured as they are drawn, so
// each control is placed only after its neighbour. The left group changes view state; the right
// group edits parameters.
void draw_eq_header(EqFrame& f) {
  const EqLayout& l = f.layout;
  EqPanelState& v = f.view;
  const float t = l.top;
  ImDrawList* dl = f.dl;
  float x = l.graph.min.x;
  if (l.wide) x = spaced_label(dl, {x, t + 10.0f}, kLeftCentre, "RANGE", palette::label).max.x + 7.0f;
  const float range_w = ab(f, 132, 108);
  // Exact comparison works because these small whole numbers are copied from kRangeValues
  // unchanged. Any other value shows as position 2, the 12 dB entry.
  const std::size_t chosen = v.range_db == 3 ? 0 : v.range_db == 6 ? 1 : v.range_db == 30 ? 3 : 2;
  // The frame's layout was built from the old range before this runs, so a new choice reaches the
  // graph on the next frame.
  if (auto c = segment_picker({{x, t - 1.0f}, {x + range_w, t + 21.0f}}, widget_id("eq_range", kScope, "range"),
                              kRangeLabels, chosen, palette::amber))
    v.range_db = kRangeValues[*c];
  x += range_w + ab(f, 16, 8);
  if (l.wide) x = spaced_label(dl, {x, t + 10.0f}, kLeftCentre, "ANALYZER", palette::label).max.x + 7.0f;
  const float sw = ab(f, 44, 36);
  const Response pre = toggle_button({{x, t - 1.0f}, {x + sw, t + 21.0f}}, widget_id("eq_pre", kScope, "pre"), "Pre",
                                     v.show_input, rgb(0x6F7886));
  hover_text(pre, "Show the spectrum going in");
  if (pre.clicked) v.show_input = !v.show_input;
  x += sw + 3.0f;
  const Response post = toggle_button({{x, t - 1.0f}, {x + sw, t + 21.0f}}, widget_id("eq_post", kScope, "post"),
                                      "Post", v.show_output, rgb(0x4FB3C8));
  hover_text(post, "Show the spectrum coming out");
  if (post.clicked) v.show_output = !v.show_output;

  // Right side, from the graph's right edge leftwards.
  const float field_y = t - 1.0f + (22.0f - kNumberFieldSize.y) / 2.0f;
  float right = l.graph.max.x;
  const float out_w = ab(f, 72, 62);
  ImVec2 cursor{right - out_w, field_y};
  param_field(f.ctx, cursor, "output_db", "", UnitKind::Db, out_w);
  // The label is right-aligned against the field, and its left edge becomes the limit for the next
  // control.
  right = spaced_label(dl, {right - out_w - 6.0f, t + 10.0f}, kRightCentre, "OUT", palette::label).min.x;
  const float scale_w = ab(f, 60, 52);
  right -= ab(f, 14, 7);
  cursor = {right - scale_w, field_y};
  param_field(f.ctx, cursor, "scale", "", UnitKind::Percent, scale_w);
  right = spaced_label(dl, {right - scale_w - 6.0f, t + 10.0f}, kRightCentre, "SCALE", palette::label).min.x;
  right -= ab(f, 14, 7);
  const float auto_w = ab(f, 78, 40);
  std::string label = "Auto";
  // The present make-up is added only where there is room, auto gain is on and meters exist. The
  // sign is written apart from the magnitude so that a gain also gets one: -2.34 gives "Auto -2.3"
  // and 1.5 gives "Auto +1.5".
  if (l.wide && f.ctx.param_value("auto_gain") > 0.5 && f.has_taps) {
    const double g = f.make_up_db;
    label += g < 0 ? " -" : " +";
    label += format_fixed(std::fabs(g), 1);
  }
  param_toggle(f.ctx, {{right - auto_w, t - 1.0f}, {right, t + 21.0f}}, "auto_gain", label, palette::green);
}

void draw_eq_strip(EqFrame& f) {
  const EqLayout& l = f.layout;
  f.dl->AddRectFilled(l.strip.min, l.strip.max, im(palette::card), 4.0f);
  eq_outline_inside(f.dl, l.strip, palette::outline, 4.0f);
  // The test is false for an empty selection as well as for a band that is off, so the dereference
  // below it always has a value.
  if (f.band_on(f.selected)) {
    band_strip(f, *f.selected);
  } else {
    hints(f);
  }
}

}  // namespace hm
