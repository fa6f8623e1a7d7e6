/*
 * Draws the pattern section with its Arp and Sequencer tabs, and writes played keys into the steps
 * while step recording is on. calmyr_pattern_section takes one snapshot of the taps, draws the
 * title row and then hands over to the chosen tab; recording advances just before the sequencer
 * tab is drawn. The pattern itself lives in the parameters, which are read again in each frame and
 * changed by sending new values. CalmyrPanelState carries the chosen tab and the recording
 * progress from frame to frame, while the recording's root key is kept in the widget memory.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/dsp/tap/tap.h"
#include "engine/util/json_strict.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/calmyr/calmyr_sections.h"
#include "panels/calmyr/calmyr_widgets.h"
#include "panels/widgets/text.h"

namespace hm {

namespace {

constexpr Rgba kRed = rgb(0xD93B4A);
constexpr Rgba kOrange = rgb(0xFF8F3F);
constexpr Rgba kUnlit = rgb(0x332A24);
constexpr Rgba kRing = rgb(0x4A3D34);
constexpr std::array<std::string_view, 7> kRates = {"1/4", "1/8d", "1/8", "1/8t", "1/16", "1/16t", "1/32"};

// A copy of one step's parameters for the current frame. Changing it does not alter the pattern,
// which needs a parameter to be sent.
struct Step {
  bool on = false, tie = false, accent = false, glide = false;
  int note = 0;
};

// Steps are numbered from 1 in parameter names but from 0 in the arrays and the taps, so callers
// pass i + 1.
std::string step_name(int n, std::string_view lane) { return "seq_s" + std::to_string(n) + "_" + std::string(lane); }

// The frame's readouts; all quiet without taps.
struct Readouts {
  bool present = false;
  // Zero-based, so -1 matches no column.
  int step = -1;
  // Step recording compares this with the count it saw last to notice a new key.
  float note_count = 0.0f;
  int last_key = 0;
  bool held = false;
  // A note number for the keyboard strip; 0 counts as no pitch there.
  int pitch = 0;
  bool running = false;
};

// Reads the taps once so that the title row, the recording and the tab drawn work from the same
// values, even if the taps change while the frame is drawn.
Readouts read_taps(const TapSet* taps) {
  Readouts r;
  if (!taps) return r;
  r.present = true;
  r.step = saturating_cast<int>(taps->value(kReadStep));
  r.note_count = taps->value(kReadNoteOns);
  r.last_key = saturating_cast<int>(taps->value(kReadLastNote));
  r.held = taps->value(kReadHeld) > 0.5f;
  r.pitch = round_to<int>(taps->value(kReadPitch1));
  r.running = taps->value(kReadClockRunning) > 0.5f;
  return r;
}

// Gives 16 when the seq_length parameter does not exist, and otherwise a value from 1 to 16, which
// callers use as a bound without checking it again.
int pattern_length(PanelCtx& ctx) {
  if (!ctx.spec("seq_length")) return 16;
  return std::clamp(round_to<int>(ctx.param_value("seq_length")), 1, 16);
}

// Draws a caption and a row of buttons for a parameter with whole-number choices. The offset is
// the parameter value of the first label: arp_octaves uses 1, so a value of 3 selects index 2, and
// a click on index 3 sends 4.
void selector_row(PanelCtx& ctx, ImDrawList* ui, float L, float R, float y, std::string_view name,
                  std::string_view caption, std::span<const std::string_view> labels, int offset) {
  spaced_label(ui, {L, y + 11.0f}, kLeftCentre, caption, calmyr_color::caption);
  const Rect well{{L + 64.0f, y}, {R, y + 22.0f}};
  ui->AddRectFilled(well.min, well.max, im(calmyr_color::well), 4.0f);
  // Values below the first label select it, while a value beyond the last label matches no cell
  // and leaves the row without a selection.
  const int selected = std::max(round_to<int>(nan_max(ctx.param_value(name), 0.0)) - offset, 0);
  const float cw = well.width() / static_cast<float>(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const float x = well.min.x + static_cast<float>(i) * cw;
    const Rect cell{{x + 1.5f, y + 1.5f}, {x + cw - 1.5f, y + 20.5f}};
    const Response resp = interact({x, y}, {x + cw, y + 22.0f}, widget_id("gd_arp", name, std::to_string(i)));
    const bool sel = static_cast<int>(i) == selected;
    Rgba label = resp.hovered ? calmyr_color::bright : calmyr_color::dim;
    if (sel) {
      ui->AddRectFilled(cell.min, cell.max, im(rgb(0x67512E)), 3.0f);
      ui->AddRect(cell.min, cell.max, im(rgb(0xBB9049)), 3.0f, 0, 1.0f);
      label = rgb(0xFADBA4);
    } else if (resp.hovered) {
      ui->AddRectFilled(cell.min, cell.max, im(calmyr_color::hover), 3.0f);
    }
    family_text(ui, FontFamily::proportional, {x + cw * 0.5f, y + 11.0f}, kCentre, labels[i],
                std::clamp(11.0f, 9.0f, 11.5f), label);
    // A click on the cell that is already selected sends nothing.
    if (resp.clicked && !sel) calmyr_send_param(ctx, name, static_cast<double>(i) + offset);
  }
}

bool is_black(int note) {
  // In C++ the remainder of a negative number is negative, so 12 is added and the remainder taken
  // again: -2 becomes 10, a black key.
  const int pc = ((note % 12) + 12) % 12;
  return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

// Draws the 61 keys from 36 to 96, 36 of them white, and lights the one equal to key. A key
// outside that range lights nothing.
void keyboard_strip(ImDrawList* ui, const Rect& r, bool lit, int key, Rgba colour) {
  constexpr int lo = 36, hi = 96;
  int whites = 0;
  for (int n = lo; n <= hi; ++n) whites += is_black(n) ? 0 : 1;
  const float kw = r.width() / static_cast<float>(whites);
  int j = 0;
  for (int n = lo; n <= hi; ++n) {
    if (is_black(n)) continue;
    const float x = r.min.x + static_cast<float>(j) * kw;
    const bool on = lit && n == key;
    if (on)
      ui->AddRectFilled({x - 2.0f, r.min.y - 2.0f}, {x + kw + 1.0f, r.max.y + 2.0f}, im(calmyr_alpha(colour, 63)), 4.0f);
    ui->AddRectFilled({x, r.min.y}, {x + kw - 1.0f, r.max.y}, im(on ? colour : rgb(0xCFC3B6)), 3.0f,
                      ImDrawFlags_RoundCornersBottom);
    // Labels the C keys: 36 becomes C2 and 60 becomes C4.
    if (n % 12 == 0)
      family_text(ui, FontFamily::proportional, {x + kw * 0.5f, r.max.y - 7.0f}, kCentre,
                  "C" + std::to_string(n / 12 - 1), 8.0f, on ? rgb(0x0F0C0B) : calmyr_color::caption);
    ++j;
  }
  // The black keys need a second pass because they overlap the white ones on both sides, and a
  // white key drawn later would cover them.
  j = 0;
  for (int n = lo; n <= hi; ++n) {
    if (is_black(n)) continue;
    if (n + 1 <= hi && is_black(n + 1)) {
      // A black key is 0.6 of a white key wide and starts 0.3 before the border between its two
      // white neighbours, so it is centred on that border.
      const float x = r.min.x + static_cast<float>(j + 1) * kw - 0.3f * kw;
      const bool on = lit && n + 1 == key;
      ui->AddRectFilled({x, r.min.y}, {x + 0.6f * kw, r.min.y + 0.6f * r.height()}, im(on ? colour : rgb(0x1C1714)),
                        2.0f, ImDrawFlags_RoundCornersBottom);
    }
    ++j;
  }
}

void arp_tab(PanelCtx& ctx, ImDrawList* ui, const Rect& c, const CommandContext& cmd, const Readouts& taps) {
  const bool on = ctx.param_value("arp_on") > 0.5;
  const Rgba colour = on ? calmyr_color::amber : calmyr_color::caption;
  const float L = c.min.x, T = c.min.y, R = c.max.x, B = c.max.y, W = c.width();
  static constexpr std::array<std::string_view, 5> modes = {"Up", "Down", "Up\xC2\xB7" "Dn", "Order", "Rand"};
  static constexpr std::array<std::string_view, 4> octaves = {"1", "2", "3", "4"};
  selector_row(ctx, ui, L, R, T + 2.0f, "arp_mode", "MODE", modes, 0);
  selector_row(ctx, ui, L, R, T + 32.0f, "arp_rate", "RATE", kRates, 0);
  selector_row(ctx, ui, L, R, T + 62.0f, "arp_octaves", "OCTAVES", octaves, 1);
  // The 80 taken from the width is kept for the LATCH lamp at the right edge. With W = 400 the two
  // knobs stand at 80 and 240.
  calmyr_knob(ctx, ui, L + (W - 80.0f) / 4.0f, T + 120.0f, 40.0f, cmd, "arp_gate", "GATE", colour);
  calmyr_knob(ctx, ui, L + 3.0f * (W - 80.0f) / 4.0f, T + 120.0f, 40.0f, cmd, "arp_swing", "SWING", colour);
  calmyr_param_lamp(ctx, ui, {{R - 76.0f, T + 110.0f}, {R, T + 130.0f}}, cmd, "arp_latch", "LATCH", calmyr_color::amber);
  // In a low card the row of step dots moves up so that it stays 12 above the bottom edge.
  const float y = std::min(T + 166.0f, B - 12.0f);
  for (int i = 0; i < 16; ++i) {
    const ImVec2 p{L + (static_cast<float>(i) + 0.5f) * W / 16.0f, y};
    const bool now = on && taps.present && i == taps.step;
    if (now) ui->AddCircleFilled(p, 7.0f, im(calmyr_alpha(calmyr_color::amber, 63)));
    ui->AddCircleFilled(p, 3.0f, im(now ? calmyr_color::amber : kUnlit));
  }
  // The keyboard is left out unless more than 24 units of height remain below the dots. A key
  // lights only for a pitch above 0 while a note is held or the clock runs, so an old pitch does
  // not stay lit.
  if (B - (y + 16.0f) > 24.0f)
    keyboard_strip(ui, {{L, y + 16.0f}, {R, B}}, taps.pitch > 0 && (taps.held || taps.running), taps.pitch,
                   calmyr_color::amber);
}

// Draws a horizontal slider whose bar and text use the value returned by calmyr_knob_drag, so both
// follow a drag in the same frame. If the parameter does not exist, nothing is drawn and its space
// stays empty.
void value_slider(PanelCtx& ctx, ImDrawList* ui, float x, float T, float sw, std::string_view name,
                  std::string_view caption) {
  const ParamSpec* row = ctx.spec(name);
  if (!row) return;
  const Response resp = interact({x, T}, {x + sw, T + 22.0f}, widget_id("gd_sf", kCalmyrScope, name));
  const double v = calmyr_knob_drag(ctx, resp, name, [row, sw](double start, float dx, float, bool fine) {
    return calmyr_law::range_x(*row, start, dx, fine, sw);
  });
  ui->AddRectFilled({x, T}, {x + sw, T + 22.0f}, im(calmyr_color::well), 4.0f);
  const double span = row->max - row->min;
  // The bar shows the position within the parameter's range, while the text shows the value
  // itself. For a range of 0.1 to 1, a value of 0.55 fills half the bar and reads 55%. A range
  // with no width gives an empty bar instead of a division by zero.
  const float t = span > 0.0 ? static_cast<float>(std::clamp((v - row->min) / span, 0.0, 1.0)) : 0.0f;
  if (t > 0.0f) ui->AddRectFilled({x, T}, {x + t * sw, T + 22.0f}, im(calmyr_alpha(calmyr_color::amber, 56)), 4.0f);
  spaced_label(ui, {x + 7.0f, T + 11.0f}, kLeftCentre, caption, calmyr_color::dim);
  family_text(ui, FontFamily::proportional, {x + sw - 7.0f, T + 11.0f}, kRightCentre, format_fixed(100.0 * v, 0) + "%",
              10.0f, calmyr_color::bright);
}

// Works in a fixed order: read the 16 steps, run the drags, settle the vertical scale, draw the
// grid, then the lamp rows and the row of length numbers. The steps array is shared by all of
// these, so a dragged note shows at its new height at once.
void sequencer_tab(PanelCtx& ctx, ImDrawList* ui, const Rect& c, const CommandContext& cmd, CalmyrPanelState& state,
                   const Readouts& taps) {
  const float L = c.min.x, T = c.min.y, R = c.max.x, B = c.max.y, W = c.width();
  const int len = pattern_length(ctx);
  const float rate_right = L + std::min(0.42f * W, 300.0f);
  const auto rate = static_cast<std::size_t>(std::max(round_to<int>(nan_max(ctx.param_value("seq_rate"), 0.0)), 0));
  if (const auto hit = calmyr_tab_strip(ui, {{L, T}, {rate_right, T + 22.0f}}, "gd_seq_rate", kRates, rate))
    calmyr_send_param(ctx, "seq_rate", static_cast<double>(*hit));
  const float start = rate_right + 10.0f;
  // What is left after the rate tabs and the LATCH lamp is split between two sliders of at least
  // 60. With W = 700 the rates end at 294, and the sliders run from 304 to 462 and from 468 to
  // 626, just before the lamp at 628.
  const float sw = std::max((R - start - 80.0f) / 2.0f, 60.0f);
  value_slider(ctx, ui, start, T, sw, "seq_gate", "GATE");
  value_slider(ctx, ui, start + sw + 6.0f, T, sw, "seq_swing", "SWING");
  calmyr_param_lamp(ctx, ui, {{R - 72.0f, T}, {R, T + 22.0f}}, cmd, "seq_latch", "LATCH", calmyr_color::amber);

  std::array<Step, 16> steps;
  for (int i = 0; i < 16; ++i) {
    Step& s = steps[static_cast<std::size_t>(i)];
    s.on = ctx.param_value(step_name(i + 1, "on")) > 0.5;
    s.tie = ctx.param_value(step_name(i + 1, "tie")) > 0.5;
    s.accent = ctx.param_value(step_name(i + 1, "accent")) > 0.5;
    s.glide = ctx.param_value(step_name(i + 1, "glide")) > 0.5;
    s.note = std::clamp(round_to<int>(ctx.param_value(step_name(i + 1, "note"))), -128, 127);
  }

  // The 67 below the grid holds three lamp rows of 15 and the legend row centred 57 down, so a new
  // row needs this number changed too. The max keeps the grid's height from going negative.
  const Rect G{{L, T + 30.0f}, {R, std::max(T + 30.0f, B - 67.0f)}};
  const float cw = W / 16.0f;
  ui->AddRectFilled(G.min, G.max, im(calmyr_color::well), 5.0f);
  // Shades the second and fourth groups of four steps.
  for (const int g : {1, 3})
    ui->AddRectFilled({G.min.x + 4.0f * g * cw, G.min.y + 1.0f}, {G.min.x + 4.0f * (g + 1) * cw, G.max.y - 1.0f},
                      im(rgb(0x0E0B0A)));
  // Dragging a note changes the scale while it moves, so the drags run before anything is drawn.
  const bool playing = ctx.param_value("seq_on") > 0.5 && taps.running;
  std::array<Response, 16> columns;
  // The grid reaches down to -12, or to -24 as soon as any step lies below -12. Steps that are off
  // count too.
  const auto scale_of = [&steps] {
    return std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.note < -12; }) ? 24 : 12;
  };
  int below = scale_of();
  // The height of 24 semitones, after 6 is left free at the top and bottom. A grid 156 high gives
  // 144 / 36 * 24 = 96 when it ends at -12, and 72 when it ends at -24.
  float h24 = (G.height() - 12.0f) / static_cast<float>(below + 24) * 24.0f;
  for (int i = 0; i < 16; ++i) {
    const float x = G.min.x + static_cast<float>(i) * cw;
    Response& col = columns[static_cast<std::size_t>(i)];
    col = interact({x, G.min.y}, {x + cw, G.max.y}, widget_id("gd_step", kCalmyrScope, std::to_string(i)));
    const std::string name = step_name(i + 1, "note");
    // The drags use the scale from before the loop, so one column's drag does not change the scale
    // for the columns after it. The height is held at 1 or more because h24 drops to zero or below
    // in a grid no taller than 12.
    const int b = below;
    const float t = std::max(h24, 1.0f);
    const double shown = calmyr_knob_drag(ctx, col, name, [b, t](double v, float, float dy, bool fine) {
      // The last argument is the lower of the grid's bottom and the value handed in. For a step at
      // -30 with b = 24 it is therefore -30, not -24.
      return calmyr_law::semitone_y(v, dy, fine, t, std::min(static_cast<double>(-b), v));
    });
    if (col.double_clicked) calmyr_send_param(ctx, name, 0.0);
    // The dragged value replaces the one read earlier, so both the new scale and the drawing use
    // it without waiting for the parameter to be read again.
    steps[static_cast<std::size_t>(i)].note = std::clamp(round_to<int>(shown), -128, 127);
    hover_text(col, "Drag the step's pitch (semitones from the held key) \xC2\xB7 double-click for 0");
  }
  // Worked out again because a drag may have moved a note across -12; everything drawn from here
  // on must use the new values.
  below = scale_of();
  h24 = (G.height() - 12.0f) / static_cast<float>(below + 24) * 24.0f;
  const float base = G.min.y + 6.0f + h24;
  // With h24 = 96, note 24 lies 96 above the base line, at the top margin, and note -12 lies 48
  // below it, at the bottom margin.
  const auto note_y = [&](int note) { return base - static_cast<float>(note) * h24 / 24.0f; };
  for (const int g : {-24, -12, 12, 24}) {
    // Skips the -24 line when the grid ends at -12, where it would fall outside.
    if (g < -below) continue;
    ui->AddLine({G.min.x + 2.0f, note_y(g)}, {G.max.x - 2.0f, note_y(g)}, im(rgb(0x1B1512)), 1.0f);
  }
  ui->AddLine({G.min.x + 2.0f, base}, {G.max.x - 2.0f, base}, im(rgb(0x2D241E)), 1.0f);

  // Note positions are collected here so that the connecting lines can be drawn after the bars, on
  // top of them.
  std::array<ImVec2, 16> heads{};
  for (int i = 0; i < 16; ++i) {
    const Step& s = steps[static_cast<std::size_t>(i)];
    const float x = G.min.x + static_cast<float>(i) * cw, cx = x + 0.5f * cw;
    // The step tap also drives the dots of the Arp tab, so a step is marked here only if the
    // sequencer is on and the clock runs.
    const bool head = playing && i == taps.step;
    if (head) ui->AddRectFilled({x + 1.0f, G.min.y + 2.0f}, {x + cw - 1.0f, G.max.y - 2.0f},
                                im(calmyr_alpha(calmyr_color::amber, 30)), 3.0f);
    if (i == 4 || i == 8 || i == 12) ui->AddLine({x, G.min.y + 4.0f}, {x, G.max.y - 4.0f}, im(rgb(0x261E19)), 1.0f);
    // Steps past the pattern's length are greyed but can still be dragged, so they can be prepared
    // before the length is raised.
    const Rgba colour = i < len ? (s.accent ? calmyr_color::orange : calmyr_color::amber) : calmyr_color::lamp_off;
    const float y = note_y(s.note);
    heads[static_cast<std::size_t>(i)] = {cx, y};
    // A step that is off shows a ring on the base line instead of its note, but the note is kept
    // and still answers to drags.
    if (!s.on) {
      ui->AddCircle({cx, base}, 3.0f, im(i < len ? kRing : calmyr_color::lamp_off), 0, 1.0f);
    } else {
      const float hw = std::max(cw - 8.0f, 4.0f) / 2.0f;
      // The note may lie above or below the base line, so min and max put the edges in order; the
      // extra 0.5 keeps the bar from having no height at note 0.
      ui->AddRectFilled({cx - hw, std::min(y, base)}, {cx + hw, std::max(y, base) + 0.5f},
                        im(calmyr_alpha(colour, head ? 140 : 71)), 2.0f);
      if (head)
        ui->AddRectFilled({cx - hw - 3.0f, y - 5.5f}, {cx + hw + 3.0f, y + 5.5f}, im(calmyr_alpha(colour, 89)), 4.0f);
      ui->AddRectFilled({cx - hw, y - 2.5f}, {cx + hw, y + 2.5f}, im(head ? calmyr_color::white : colour), 2.0f);
      if (i < len && cw > 22.0f && s.note != 0)
        family_text(ui, FontFamily::proportional, {cx, y - 10.5f}, kCentre, std::to_string(s.note), 9.0f,
                    head ? calmyr_color::bright : calmyr_alpha(colour, 204));
    }
    // The column in use shows its note with a sign, also for steps that are off. Negative numbers
    // bring their own minus, so only a plus has to be added.
    if (columns[static_cast<std::size_t>(i)].hot())
      family_text(ui, FontFamily::proportional, {cx, G.min.y + 9.0f}, kCentre,
                  (s.note >= 0 ? "+" : "") + std::to_string(s.note), 9.5f, calmyr_color::bright);
  }
  // Joins neighbouring steps that are both on; glide wins when tie is set as well. The loop stops
  // at the 15th step, so no line leads from the last step back to the first.
  for (std::size_t i = 0; i + 1 < 16; ++i) {
    if (!steps[i].on || !steps[i + 1].on) continue;
    if (steps[i].glide)
      ui->AddLine(heads[i], heads[i + 1], im(calmyr_alpha(calmyr_color::amber, 204)), 2.0f);
    else if (steps[i].tie)
      ui->AddLine(heads[i], heads[i + 1], im(calmyr_alpha(calmyr_color::bright, 102)), 1.0f);
  }
  // recorded_steps counts the steps already written, which makes it the zero-based column of the
  // next one to be filled.
  if (state.step_recording && state.recorded_steps < 16) {
    const float x = G.min.x + static_cast<float>(state.recorded_steps) * cw + 1.0f;
    ui->AddRect({x, G.min.y + 1.0f}, {x + cw - 2.0f, G.max.y - 1.0f}, im(kRed), 3.0f, 0, 1.5f);
  }
  ui->AddRect(G.min, G.max, im(calmyr_color::outline), 5.0f, 0, 1.0f);

  struct Lane {
    std::string_view flag, caption;
    Rgba colour;
  };
  const std::array<Lane, 3> lanes = {Lane{"on", "STEP", calmyr_color::amber},
                                     Lane{"accent", "ACCENT", calmyr_color::orange}, Lane{"glide", "GLIDE", kOrange}};
  for (std::size_t k = 0; k < lanes.size(); ++k) {
    const float y = G.max.y + 4.0f + 15.0f * static_cast<float>(k) + 7.5f;
    for (int i = 0; i < 16; ++i) {
      const Step& s = steps[static_cast<std::size_t>(i)];
      // The order on, accent, glide must match the lanes array, which supplies the parameter name
      // and colour for the same k.
      const bool set = k == 0 ? s.on : k == 1 ? s.accent : s.glide;
      const float cx = G.min.x + (static_cast<float>(i) + 0.5f) * cw;
      const Response resp = interact({cx - 0.5f * cw, y - 7.5f}, {cx + 0.5f * cw, y + 7.5f},
                                     widget_id("gd_lamp", std::to_string(k), std::to_string(i)));
      const bool head = playing && i == taps.step;
      // A flag set on a step past the length looks unlit, yet a click below still reverses its
      // stored value.
      if (i < len && set) {
        ui->AddCircleFilled({cx, y}, head ? 7.0f : 5.0f, im(calmyr_alpha(lanes[k].colour, head ? 114 : 51)));
        ui->AddCircleFilled({cx, y}, 3.0f, im(head ? calmyr_color::white : lanes[k].colour));
      } else {
        ui->AddCircleFilled({cx, y}, 3.0f, im(resp.hovered ? calmyr_color::dim : kUnlit));
      }
      if (resp.clicked) {
        OrderedJson obj = OrderedJson::object();
        obj[step_name(i + 1, lanes[k].flag)] = set ? 0.0 : 1.0;
        ctx.set_params_json(obj);
      }
    }
  }

  const float ly = G.max.y + 57.0f;
  float x = G.min.x, caption_end = x;
  for (const Lane& lane : lanes) {
    ui->AddCircleFilled({x + 4.0f, ly}, 3.0f, im(lane.colour));
    caption_end = spaced_label(ui, {x + 15.0f, ly}, kLeftCentre, lane.caption, calmyr_color::caption).max.x;
    x = caption_end + 14.0f;
  }
  // Runs from 16 downwards and stops where the numbers would come too close to the legend, so
  // short lengths may have no number to click. If the captions end at 190 and the columns are 40
  // wide, 7 starts at 240 and is shown, but 6 would start at 200, below the limit of 224.
  for (int n = 16; n >= 1; --n) {
    const float lx = G.min.x + static_cast<float>(n - 1) * cw;
    if (lx < caption_end + 34.0f) break;
    const Response resp = interact({lx, ly - 7.0f}, {lx + cw, ly + 7.0f},
                                   widget_id("gd_len", kCalmyrScope, std::to_string(n - 1)));
    family_text(ui, FontFamily::proportional, {lx + 0.5f * cw, ly}, kCentre, std::to_string(n), 9.0f,
                n == len ? calmyr_color::amber : resp.hovered ? calmyr_color::bright : calmyr_color::caption);
    hover_text(resp, "Click to make this the last step");
    if (resp.clicked) calmyr_send_param(ctx, "seq_length", n);
  }
}

}  // namespace

// Turns a rise in the note count into at most one recorded step. It updates the progress in state
// but sends nothing, so the caller must write the returned step to the parameters and keep its
// root for the next calls. With root 60, playing 60 and then 67 gives step 1 with note 0 and step
// 2 with note 7.
std::optional<RecordedStep> advance_step_recording(CalmyrPanelState& state, float note_count, int key, int length,
                                                   std::optional<int> root) {
  if (!state.step_recording) return std::nullopt;
  // The first call after REC only notes the current count, so keys played earlier are not
  // recorded. A count that has gone down is taken as a new starting point in the same way.
  if (state.last_note_count < 0.0f || note_count < state.last_note_count) {
    state.last_note_count = note_count;
    return std::nullopt;
  }
  // Only the fact of a change matters: if the count goes from 5 to 7 between two frames, one step
  // is written, with the latest key.
  if (note_count == state.last_note_count) return std::nullopt;
  RecordedStep out;
  out.step = state.recorded_steps + 1;
  // The first key becomes the root and ignores the one passed in, which may come from an earlier
  // recording. Without a stored root, a later step uses its own key and so gets note 0.
  out.root = state.recorded_steps == 0 ? key : root.value_or(key);
  out.note = std::clamp(key - out.root, -24, 24);
  // Recording extends the pattern but never shortens it: with a length of 8, step 9 raises it to
  // 9.
  out.length = std::max(length, static_cast<int>(out.step));
  state.recorded_steps = out.step;
  state.last_note_count = note_count;
  // Writing step 16 ends the recording by itself.
  state.step_recording = out.step < 16;
  return out;
}

void calmyr_pattern_section(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const CommandContext& cmd,
                            CalmyrPanelState& state, const TapSet* taps_in) {
  const Readouts taps = read_taps(taps_in);
  const float x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x;
  const Rect c = calmyr_section_card(ui, rect, "PATTERN", calmyr_color::amber);
  static constexpr std::array<std::string_view, 2> tabs = {"Arp", "Sequencer"};
  // The tab click is applied before seq is read below, so the ON lamp and the body already belong
  // to the new tab in this frame.
  if (const auto hit = calmyr_tab_strip(ui, {{x0 + 92.0f, y0 + 4.0f}, {x0 + 242.0f, y0 + 24.0f}}, "gd_ptab", tabs,
                                        state.pattern_tab_sequencer ? 1 : 0))
    state.pattern_tab_sequencer = *hit == 1;
  if (taps.running) spaced_label(ui, {x0 + 252.0f, y0 + 14.0f}, kLeftCentre, "RUNNING", calmyr_color::amber);
  const bool seq = state.pattern_tab_sequencer;
  calmyr_param_lamp(ctx, ui, {{x1 - 74.0f, y0 + 4.0f}, {x1 - 10.0f, y0 + 24.0f}}, cmd, seq ? "seq_on" : "arp_on", "ON",
                    calmyr_color::amber);
  // REC and WIDE need the Sequencer tab and enough width. A recording that is already on goes on
  // without its button if the section becomes narrower.
  if (seq && x1 - x0 > 520.0f) {
    const Response wide = calmyr_chip(ui, {{x1 - 144.0f, y0 + 4.0f}, {x1 - 80.0f, y0 + 24.0f}}, "gd_focus", "WIDE",
                                      state.wide_pattern, calmyr_color::amber);
    hover_text(wide, "Give the sequencer the whole lower half");
    if (wide.clicked) state.wide_pattern = !state.wide_pattern;
    const Response rec = calmyr_chip(ui, {{x1 - 214.0f, y0 + 4.0f}, {x1 - 150.0f, y0 + 24.0f}}, "gd_rec", "REC",
                                     state.step_recording, kRed);
    hover_text(rec, "Step recording: each key you play writes the next step (from step 1), relative to the first key");
    if (rec.clicked) {
      // Turning REC on or off resets the progress, so a new recording starts at step 1, and the
      // count of -1 makes the next call take a new starting point.
      state.step_recording = !state.step_recording;
      state.recorded_steps = 0;
      state.last_note_count = -1.0f;
    }
  }
  // This return comes before the recording code, so no step is written while the Arp tab is
  // showing.
  if (!seq) {
    arp_tab(ctx, ui, c, cmd, taps);
    return;
  }
  const ImGuiID root_id = widget_id("gd_rec_root", kCalmyrScope, cmd.track);
  // Null until a first step has been recorded for this track. The value is copied into an optional
  // for the call, so the pointer is not needed once the memory is written below.
  const int* kept = widget_memory<int>(root_id);
  if (const auto step = advance_step_recording(state, taps.note_count, taps.last_key, pattern_length(ctx),
                                               kept ? std::optional<int>(*kept) : std::nullopt)) {
    // Only the first step sets the root; later steps read it back to work out their distance from
    // it.
    if (step->step == 1) widget_memory_put(root_id, step->root);
    // Note, on flag and length go out in one object, so a recorded step reaches set_params_json as
    // a single change.
    OrderedJson obj = OrderedJson::object();
    obj[step_name(static_cast<int>(step->step), "note")] = step->note;
    obj[step_name(static_cast<int>(step->step), "on")] = 1;
    obj["seq_length"] = step->length;
    ctx.set_params_json(obj);
  }
  sequencer_tab(ctx, ui, c, cmd, state, taps);
}

}  // namespace hm
