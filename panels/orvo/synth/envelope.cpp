/*
 * Turns an envelope's eight parameters into a curve with draggable handles, and lays out the
 * section of tabs, graph and knobs around it. env_geometry maps the values to screen positions,
 * and both the curve and the handles are placed from that one result, so they agree. Handle drags
 * go through param_drag, with env_time_drag and env_sustain_drag turning pixels into values. The
 * values are read from the context on each frame and not kept here. Their order, attack, hold,
 * decay, sustain, release and three curves, is also the order of the parameter rows, so an index
 * serves both.
 */
#include "panels/orvo/synth/envelope.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/value_text.h"
#include "panels/orvo/controls.h"
#include "panels/orvo/knob.h"
#include "panels/orvo/modview/source_texts.h"
#include "panels/orvo/orvo_palette.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/orvo/table_picture.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr std::size_t kEnvelopes = 4;
// Sources 1 to 4 are the envelopes and 5 to 8 the LFOs; the zero-based tab numbers are offset by 1
// or by this.
constexpr std::size_t kLfoFirstSource = 5;
constexpr float kPlateau = 0.14f;  // of the plot width
constexpr std::string_view kHandleHint = "Drag \xC2\xB7 Shift for fine \xC2\xB7 double-click to reset";

// An index past the last envelope is clamped, so 7 gives the rows of envelope 3.
std::size_t first_row_of(std::size_t env) { return kOrvoEnvFirstRow + kOrvoEnvRows * std::min(env, kEnvelopes - 1); }

// The floor of 0.02 keeps the shortest stage visible: with a quarter of 100 it is still 2 wide.
float stage_width(std::size_t row, float value, float quarter) {
  return quarter * std::max(orvo_to_norm(row, value), 0.02f);
}

// Answers 0 for a snapshot that was never filled or a source out of range, so callers need no
// checks.
float live_source(const ModSnapshot& snapshot, std::size_t source) {
  return snapshot.valid && source < snapshot.values.size() ? snapshot.values[source] : 0.0f;
}

// Names follow row order and are not merged: a source routed twice to one target lists it twice.
// Rows with a target outside the table are skipped before it is indexed.
std::vector<std::string> targets_of(std::span<const ModRow> rows, std::size_t source) {
  std::vector<std::string> out;
  for (const ModRow& r : rows) {
    if (r.src == source && r.dst < OrvoParamTable.size()) out.emplace_back(OrvoParamTable[r.dst].name);
  }
  return out;
}

}  // namespace

// Runs from 0 at t = 0 to 1 at t = 1 whatever the curve. Positive c rises early and negative c
// late: at t = 0.5, c = 0.5 gives about 0.82 and c = -0.5 about 0.18.
float env_curve_shape(float t, float c) {
  // Near c = 0 the formula tends to 0 / 0, while its limit is the straight line returned here.
  if (std::fabs(c) < 0.001f) return t;
  return (1.0f - std::exp(-6.0f * c * t)) / (1.0f - std::exp(-6.0f * c));
}

// Stages are laid end to end, each starting where the last one ends, so a longer attack pushes all
// later points to the right. The plateau has a fixed share of the width because sustain is a level
// and has no length.
EnvGeometry env_geometry(const Rect& r, std::size_t first_row, const EnvValues& v) {
  EnvGeometry g;
  g.x = r.min.x + 14.0f;
  g.top = r.min.y + 12.0f;
  g.bottom = r.max.y - 12.0f;
  g.width = r.width() - 28.0f;
  g.height = g.bottom - g.top;
  g.quarter = g.width / 4.0f;
  const float a = stage_width(first_row, v[0], g.quarter);
  // Hold is the one stage that can vanish: at 0 it has no width, so hold_end equals attack_end.
  // Otherwise it gets 0.6 of the usual width, so half of a quarter of 100 becomes 30 instead of
  // 50.
  const float h = v[1] > 0.0f ? stage_width(first_row + 1, v[1], g.quarter) * 0.6f : 0.0f;
  const float d = stage_width(first_row + 2, v[2], g.quarter);
  const float rel = stage_width(first_row + 4, v[4], g.quarter);
  g.attack_end = g.x + a;
  g.hold_end = g.attack_end + h;
  g.decay_end = g.hold_end + d;
  g.sustain_end = g.decay_end + kPlateau * g.width;
  g.release_end = g.sustain_end + rel;
  // Screen y grows downwards, so a sustain of 1 lies at the top and 0 at the bottom.
  g.sustain_y = g.bottom - g.height * v[3];
  return g;
}

std::vector<ImVec2> env_curve_points(const EnvGeometry& g, const EnvValues& v) {
  std::vector<ImVec2> pts;
  // Three runs of 25 points and two single corners make 77.
  pts.reserve(77);
  const float a = g.attack_end - g.x, d = g.decay_end - g.hold_end, r = g.release_end - g.sustain_end;
  const float s = v[3];
  auto level = [&](float fraction) { return g.bottom - g.height * fraction; };
  for (int k = 0; k <= 24; ++k) {
    const float t = static_cast<float>(k) / 24.0f;
    pts.push_back({g.x + t * a, level(env_curve_shape(t, v[5]))});
  }
  pts.push_back({g.hold_end, g.top});
  for (int k = 0; k <= 24; ++k) {
    const float t = static_cast<float>(k) / 24.0f;
    // Falls from 1 to the sustain level: with s = 0.4 and a shape of 0.5 the level is 1 - 0.6 *
    // 0.5 = 0.7.
    pts.push_back({g.hold_end + t * d, level(1.0f - (1.0f - s) * env_curve_shape(t, v[6]))});
  }
  pts.push_back({g.sustain_end, g.sustain_y});
  for (int k = 0; k <= 24; ++k) {
    const float t = static_cast<float>(k) / 24.0f;
    // Starts from the sustain level, not from 1, so the run joins the plateau without a jump and
    // ends at 0.
    pts.push_back({g.sustain_end + t * r, level(s * (1.0f - env_curve_shape(t, v[7])))});
  }
  return pts;
}

// Works on the cube root of the value's share of the range, which gives short times more of the
// travel. In a range of 0 to 8, a start of 1 has u0 = 0.5; a drag of 25 with a quarter of 100
// makes u = 0.75 and the value 3.375. The fine drag moves u by 0.05 instead and gives about 1.33.
double env_time_drag(double start, double lo, double hi, float dx, float quarter, bool fine) {
  const double span = hi - lo;
  // An empty range would divide by zero, so it starts at 0 and the result is always `lo`.
  const double u0 = span > 0.0 ? std::clamp(std::cbrt((start - lo) / span), 0.0, 1.0) : 0.0;
  const double f = fine ? 0.2 : 1.0;
  const double q = quarter > 0.0f ? quarter : 1.0f;
  const double u = std::clamp(u0 + static_cast<double>(dx) * f / q, 0.0, 1.0);
  return lo + span * u * u * u;
}

// Upward movement has a negative dy and raises the level: from 0.5, a dy of -20 over a height of
// 100 gives 0.7, or 0.54 when fine. The result is not clamped here.
double env_sustain_drag(double start, float dy, float height, bool fine) {
  const double h = height > 0.0f ? height : 1.0f;
  return start - static_cast<double>(dy) * (fine ? 0.2 : 1.0) / h;
}

std::array<float, 4> orvo_env_activity(const ModSnapshot& snapshot) {
  std::array<float, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) out[i] = live_source(snapshot, i + 1);
  return out;
}

// The absolute value lets an LFO's negative swing count as activity as much as its positive one.
std::array<float, 4> orvo_lfo_activity(const ModSnapshot& snapshot) {
  std::array<float, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) out[i] = std::fabs(live_source(snapshot, i + kLfoFirstSource));
  return out;
}

std::vector<std::string> orvo_env_targets(std::span<const ModRow> rows, std::size_t n) { return targets_of(rows, n + 1); }

std::vector<std::string> orvo_lfo_targets(std::span<const ModRow> rows, std::size_t n) {
  return targets_of(rows, n + kLfoFirstSource);
}

// The first envelope has a fixed text and its rows are not looked at. The section compares the
// result with "NOT ROUTED YET" to pick a colour, so that wording must match in both places.
std::string orvo_env_routing_text(std::span<const ModRow> rows, std::size_t e) {
  if (e == 0) return "SHAPES EVERY NOTE'S LEVEL";
  const auto names = orvo_env_targets(rows, e);
  if (names.empty()) return "NOT ROUTED YET";
  std::string text = "\xE2\x86\x92 ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  return orvo_upper_ascii(text);
}

// Sustain follows the vertical movement only, the timed stages the horizontal only. A parameter
// without a spec is dragged over 0 to 1. The value param_drag answers is passed on for the hover
// text.
double orvo_handle_drag(PanelCtx& ctx, const Response& response, std::string_view name, EnvStage stage,
                        const EnvGeometry& g) {
  if (stage == EnvStage::sustain) {
    return param_drag(ctx, response, name, [&](double start, float, float dy, bool fine) {
      return env_sustain_drag(start, dy, g.height, fine);
    });
  }
  const ParamSpec* spec = ctx.spec(name);
  const double lo = spec ? spec->min : 0.0, hi = spec ? spec->max : 1.0;
  return param_drag(ctx, response, name, [&](double start, float dx, float, bool fine) {
    return env_time_drag(start, lo, hi, dx, g.quarter, fine);
  });
}

void orvo_envelope_graph(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const ModSnapshot& snapshot,
                         const Rect& r, std::string_view track, const CommandContext&, std::size_t env,
                         bool show_hold) {
  const std::size_t e = std::min(env, kEnvelopes - 1);
  const std::size_t first = first_row_of(e);
  EnvValues v{};
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(ctx.param_value(OrvoParamTable[first + i].name));
  ui->AddRectFilled(r.min, r.max, im(orvo_colour::track), 4.0f);
  const EnvGeometry g = env_geometry(r, first, v);

  // The key holds what the curve is drawn from: the corners and the eight values. Corners are
  // rounded, so a shift that stays within the same whole pixel does not redraw.
  PictureKey check("env");
  check.add(std::round(r.min.x)).add(std::round(r.min.y)).add(std::round(r.max.x)).add(std::round(r.max.y));
  for (float x : v) check.add(x);
  // The slot depends on show_hold alone, so the envelopes share it. Switching to one with other
  // values replaces the mesh instead of adding another.
  const std::uint64_t id = PictureKey("env").add(static_cast<std::uint64_t>(show_hold ? 10 : 0)).value();
  const Rect clip = r.expand(-1.0f);
  // The max keeps the clip area from turning inside out when the graph is only a pixel or two
  // across.
  ui->PushClipRect(clip.min, {std::max(clip.min.x, clip.max.x), std::max(clip.min.y, clip.max.y)}, true);
  state.picture_cache.paint(*ui, id, check.value(), [&](ImDrawList& shapes) {
    shapes.AddLine({g.sustain_end, g.top}, {g.sustain_end, g.bottom}, im(at_alpha(orvo_colour::dim, 63)), 1.0f);
    const auto pts = env_curve_points(g, v);
    push_fill_under_curve(shapes, pts, g.bottom, at_alpha(orvo_colour::envelope, 56), Rgba{});
    push_glow_line(shapes, pts, orvo_colour::envelope, 1.8f);
  });
  ui->PopClipRect();
  // Drawn outside the cached picture because the level changes while notes play; inside, it would
  // need a place in the key and force redraws.
  if (snapshot.valid) {
    const float x = r.max.x - 6.0f;
    const float level = std::clamp(live_source(snapshot, e + 1), 0.0f, 1.0f);
    ui->AddLine({x, g.bottom}, {x, g.bottom - g.height * level}, im(orvo_colour::highlight), 3.0f);
  }
  ui->AddRect(r.min, r.max, im(orvo_colour::outline), 4.0f, 0, 1.0f);

  struct Handle {
    EnvStage stage;
    ImVec2 at;
  };
  std::vector<Handle> handles = {{EnvStage::attack, {g.attack_end, g.top}}};
  // Kept at least 8 right of the attack handle, or the two would lie on top of each other when
  // hold is 0.
  if (show_hold) handles.push_back({EnvStage::hold, {std::max(g.hold_end, g.attack_end + 8.0f), g.top}});
  handles.push_back({EnvStage::decay, {g.decay_end, g.sustain_y}});
  handles.push_back({EnvStage::sustain, {(g.decay_end + g.sustain_end) * 0.5f, g.sustain_y}});
  handles.push_back({EnvStage::release, {g.release_end, g.bottom}});
  for (const Handle& h : handles) {
    // The stage's number is added to the first row, so EnvStage must keep the order of the
    // parameter table.
    const auto k = static_cast<std::size_t>(h.stage);
    const std::size_t row = first + k;
    const std::string_view name = OrvoParamTable[row].name;
    const bool bar = h.stage == EnvStage::sustain;
    // The sustain handle is a bar as wide as the plateau, 56 for a plot of 400, and never under 18
    // so it can still be grabbed on a small graph.
    const ImVec2 half = bar ? ImVec2{std::max(kPlateau * g.width, 18.0f) * 0.5f, 7.0f} : ImVec2{9.0f, 9.0f};
    // Envelope and stage go into the id, so changing tabs does not hand a drag over to another
    // envelope's handle.
    const std::string salt = std::to_string(e) + ":" + std::to_string(k) + ":" + (show_hold ? "1" : "0");
    const Response resp =
        interact({h.at.x - half.x, h.at.y - half.y}, {h.at.x + half.x, h.at.y + half.y}, widget_id("orvo_envh", track, salt));
    const double shown = orvo_handle_drag(ctx, resp, name, h.stage, g);
    // Sent after the drag has been handled, so the default is the last value sent for the handle
    // in this frame.
    if (resp.double_clicked) {
      if (const ParamSpec* spec = ctx.spec(name)) orvo_send_param(ctx, row, spec->default_value);
    }
    const bool hot = resp.hot();
    if (bar) {
      if (hot) ui->AddLine({g.decay_end, g.sustain_y}, {g.sustain_end, g.sustain_y}, im(orvo_colour::highlight), 3.0f);
    } else {
      const float radius = hot ? 5.5f : 4.0f;
      const Rgba fill = hot ? orvo_colour::highlight
                            : (h.stage == EnvStage::hold ? orvo_colour::text : orvo_colour::envelope);
      ui->AddCircleFilled(h.at, radius, im(fill));
      ui->AddCircle(h.at, radius, im(orvo_colour::track), 0, 1.5f);
    }
    if (resp.hovered) {
      const ParamSpec* spec = ctx.spec(name);
      hover_text(resp, std::string(spec ? spec->help : "") + ": " + orvo_format_value(row, shown), kHandleHint);
    }
  }
}

// The state's tab is read again after the strip, so a newly picked envelope already shows in the
// graph, routing text and knobs of the same frame.
void orvo_env_lfo_section(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const ModSnapshot& snapshot,
                          const Rect& card, std::string_view track, const CommandContext& command) {
  const Rect c = orvo_section_card(ui, card, "", "", orvo_colour::envelope);
  const std::array<float, 4> activity = orvo_env_activity(snapshot);
  static constexpr std::array<std::string_view, 4> kTabs = {"AMP ENV", "ENV 2", "ENV 3", "ENV 4"};
  const float strip_w = std::min(0.6f * card.width(), 300.0f);
  const Rect strip{{card.min.x + 8.0f, card.min.y + 3.0f}, {card.min.x + 8.0f + strip_w, card.min.y + 25.0f}};
  if (const auto tab = orvo_tab_strip(strip, widget_id("orvo_env", track, "tabs"), kTabs,
                                      std::min<std::size_t>(state.env_tab, 3), activity))
    state.env_tab = *tab;
  const std::size_t e = std::min<std::size_t>(state.env_tab, 3);

  const std::string routing = orvo_env_routing_text(snapshot.rows, e);
  const float free = (card.max.x - 10.0f) - (strip.max.x + 12.0f);
  // Estimated on the generous side: measured at 9.5 but drawn at 8.8, with spacing counted per
  // byte. Text that might not fit is left out rather than shortened.
  const float needed = text_width(FontFamily::proportional, 9.5f, routing) + 1.6f * static_cast<float>(routing.size());
  if (free > needed) {
    spaced_text(ui, {card.max.x - 10.0f, card.min.y + 14.0f}, kRightCentre, routing, 8.8f, 1.6f,
                routing == "NOT ROUTED YET" ? orvo_colour::dim : orvo_colour::envelope);
  }

  // Knob size follows the card within limits: a height of 220 gives 37.4. The graph then gives up
  // that size plus 34 at the bottom for the knob row.
  const float p = std::clamp(0.17f * c.height(), 32.0f, 42.0f);
  const Rect graph{c.min, {c.max.x, c.max.y - 34.0f - p}};
  orvo_envelope_graph(ctx, ui, state, snapshot, graph, track, command, e, true);
  static constexpr std::array<std::string_view, 8> kCaptions = {"ATTACK",  "HOLD",    "DECAY",   "SUSTAIN",
                                                                "RELEASE", "A CURVE", "D CURVE", "R CURVE"};
  const std::size_t first = first_row_of(e);
  for (std::size_t i = 0; i < 8; ++i) {
    const bool curve = i >= 5;
    const float size = curve ? std::round(0.78f * p) : p;
    const float cx = c.min.x + (static_cast<float>(i) + 0.5f) * c.width() / 8.0f;
    // The smaller curve knobs are lowered so that all bottom edges line up: with p = 40 they are
    // 31 wide and sit 4.5 lower.
    const float cy = graph.max.y + 6.0f + p / 2.0f + (p - size) / 2.0f;
    orvo_knob(ctx, state, snapshot, cx, cy, size, track, command, first + i, kCaptions[i],
              curve ? orvo_colour::text : orvo_colour::envelope);
  }
}

}  // namespace hm
