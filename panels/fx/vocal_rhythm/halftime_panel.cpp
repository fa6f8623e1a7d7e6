/*
 * Draws the halftime panel and sends the edits made in it. The panel function first gathers
 * parameters and meter values into one Frame, then hands it to the picture, the pattern cells, the
 * side column and the knob strip, which draw from that snapshot. An edit therefore leaves the
 * Frame as it was until the next call builds a new one. The picture plots the read position
 * against time through the public curve function, and without enough meter taps the panel still
 * draws from the parameters alone.
 */
#include "panels/fx/vocal_rhythm/halftime_panel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dsp/vocal_rhythm/halftime.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/fx/vocal_rhythm/beats_step_knob.h"
#include "panels/kit/cards.h"
#include "panels/theme/palette.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/knobs.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

constexpr std::string_view kScope = "plugin";
constexpr Rgba kDead = rgb(0x4A4F57);

// What one frame of the panel reads.
struct Frame {
  // mode is 0..3. pattern is a bit mask with bit 0 for window 1, and place is the index of the
  // window now playing.
  std::uint32_t mode = 0, pattern = 0, place = 0;
  double length = 4, slice = 0.25;
  double s = 0.0625, q = 0;  // slice share of the window, lower end of the vertical scale
  // Both are shares of the window: progress places the playhead across, head places the read dot
  // on the vertical scale.
  float progress = 0, head = 0;
  bool has_taps = false, affecting = false, live = false;
  Rgba c;
};

// Maps q to the bottom edge and 1 to the top. q is never above 0, so the divisor is at least 1.
// With q at -0.25, the value 0 sits a fifth of the way up.
float value_y(const Frame& f, const Rect& p, double v) {
  return p.max.y - static_cast<float>((v - f.q) / (1.0 - f.q)) * p.height();
}

// The played part of the window as level bars rising from the bottom.
void level_bars(ImDrawList* dl, const Rect& p, const Frame& f, const TapSet& taps) {
  const float pps = taps.points_per_second.load(std::memory_order_relaxed);
  // Tap value 4 times progress acts as the played time in seconds, since it is multiplied by
  // points per second to get a count.
  const float e = std::max(taps.value(4), 0.05f) * f.progress;
  // At least one point is fetched even at the very start of a window, and at most 1023.
  const std::size_t k = std::clamp<std::size_t>(saturating_cast<std::size_t>(pps * e), 1, 1023);
  const ImGuiID id = widget_id("ht_scr", kScope, "level");
  // The buffer is taken out of widget memory and put back at the end, so its allocation is reused
  // from frame to frame. The first frame starts with an empty one.
  std::vector<float> buf = widget_memory_take<std::vector<float>>(id).value_or(std::vector<float>{});
  taps.taps[0].latest_into(k, buf);
  const float width = std::clamp(f.progress * p.width() / static_cast<float>(k) - 1.0f, 1.0f, 6.0f);
  // The floor of 1 keeps the division below defined while progress is still 0.
  const float span = std::max(pps * e, 1.0f);
  for (std::size_t j = 0; j < k; ++j) {
    const float x = p.min.x + static_cast<float>(j) / span * f.progress * p.width();
    const float db = amplitude_to_db(buf[j], 1e-7f);
    // Maps -60..0 dB to 0..22 % of the plot height, so -30 dB gives a bar of 11 %. Keeping the
    // bars low leaves the curve readable above them.
    const float h = std::clamp((db + 60.0f) / 60.0f, 0.0f, 1.0f) * 0.22f * p.height();
    dl->AddRectFilled({x, p.max.y - h}, {x + width, p.max.y}, im(Rgba{0x32, 0x36, 0x3C, 0x72}));
  }
  // The move empties buf, so this has to follow the last read of it.
  widget_memory_put(id, std::move(buf));
}

void read_curve(ImDrawList* dl, const Rect& p, const Frame& f) {
  std::vector<ImVec2> run;
  run.reserve(241);
  double last = 0.0;
  for (int i = 0; i <= 240; ++i) {
    const double t = i / 240.0;
    const double r = halftime_read_curve(f.mode, f.s, t);
    // No line across a jump of the read position.
    if (i > 0 && std::fabs(r - last) > 0.08) {
      if (run.size() >= 2) dl->AddPolyline(run.data(), static_cast<int>(run.size()), im(f.c), 0, 2.2f);
      run.clear();
    }
    run.push_back({p.min.x + static_cast<float>(t) * p.width(), value_y(f, p, r)});
    last = r;
  }
  // The loop draws a run only when a jump ends it, so the last run is drawn here. In modes without
  // jumps this is the whole curve.
  if (run.size() >= 2) dl->AddPolyline(run.data(), static_cast<int>(run.size()), im(f.c), 0, 2.2f);
}

void picture(ImDrawList* dl, const Rect& a, const Frame& f, const TapSet* taps) {
  const Rect clip = a.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  dl->PushClipRect(clip.min, clip.max, true);
  display_well_fill(dl, a);
  // The margins hold the labels: 34 px at the left for "start" and "end", 16 px below for the beat
  // counts.
  const Rect p = header_separator(dl, a).shrink(34.0f, 8.0f, 10.0f, 16.0f);
  if (taps && f.live) level_bars(dl, p, f, *taps);

  const int g = halftime_grid_divisions(f.mode, f.s);
  for (int j = 0; j <= g; ++j) {
    // Rounding and then adding half a pixel centres the 1 px line on a pixel column, which keeps
    // it sharp.
    const float x = std::round(p.min.x + static_cast<float>(j) / static_cast<float>(g) * p.width()) + 0.5f;
    dl->AddLine({x, p.min.y}, {x, p.max.y}, im(j == 0 || j == g ? palette::grid_strong : palette::grid), 1.0f);
  }
  for (const double v : {0.0, 0.5, 1.0}) {
    const float y = std::round(value_y(f, p, v)) + 0.5f;
    dl->AddLine({p.min.x, y}, {p.max.x, y}, im(palette::grid), 1.0f);
  }
  family_text(dl, FontFamily::monospace, {p.min.x - 4.0f, value_y(f, p, 0)}, kRightCentre, "start", 8.0f,
              palette::label);
  family_text(dl, FontFamily::monospace, {p.min.x - 4.0f, value_y(f, p, 1)}, kRightCentre, "end", 8.0f, palette::label);
  family_text(dl, FontFamily::monospace, {p.min.x, p.max.y + 9.0f}, kLeftCentre, "0", 8.0f, palette::label);
  family_text(dl, FontFamily::monospace, {p.max.x, p.max.y + 9.0f}, kRightCentre, format_beats(f.length), 8.0f,
              palette::label);
  // The dashed diagonal is plain playback, where the read position equals the time. The curve's
  // distance from it shows how far the effect departs from the input.
  const ImVec2 plain[] = {{p.min.x, value_y(f, p, 0)}, {p.max.x, value_y(f, p, 1)}};
  dashed_polyline(dl, plain, palette::label, 1.0f, 4.0f, 4.0f);
  read_curve(dl, p, f);

  if (f.live) {
    const float x = p.min.x + f.progress * p.width();
    dl->AddLine({x, p.min.y}, {x, p.max.y}, im(Rgba{0x99, 0x99, 0x99, 0x99}), 1.0f);
    if (f.affecting) {
      // The clamp keeps the dot within the vertical scale even when the reported head lies outside
      // it.
      const ImVec2 at{x, value_y(f, p, std::clamp<double>(f.head, f.q, 1.0))};
      dl->AddCircleFilled(at, 5.0f, im(palette::white));
      dl->AddCircle(at, 5.0f, im(f.c), 0, 2.0f);
    } else {
      // While the effect is not acting, the dot rides the dashed diagonal, because reading and
      // playing coincide.
      dl->AddCircleFilled({x, value_y(f, p, f.progress)}, 3.5f, im(palette::text_dim));
    }
  }
  const HalftimeModeText& text = halftime_mode_text(f.mode);
  const Tag legend[] = {{"READS FROM", f.c}};
  card_legend_header(dl, a, text.title, text.short_name, legend);
  if (taps && taps->value(5) > 0.5f) {
    const float rate = taps->sample_rate.load(std::memory_order_relaxed);
    spaced_label(dl, {a.max.x - 8.0f, a.max.y - 10.0f}, kRightCentre, halftime_capped_text(rate), palette::error);
  }
  dl->PopClipRect();
  // The border is drawn after the pop because the clip rectangle is inset by 1 px and would cut it
  // off.
  display_well_border(dl, a);
}

void pattern_strip(PanelCtx& ctx, ImDrawList* dl, const Rect& d, const Frame& f) {
  spaced_label(dl, {d.min.x + 2.0f, d.max.y - 15.0f}, kLeftCentre, "PATTERN", palette::label);
  // The caption takes 64 px and the eight cells share the rest, each at least 10 px with its 4 px
  // gap included.
  const float w = std::max((d.width() - 64.0f) / 8.0f, 10.0f);
  for (std::uint32_t i = 0; i < 8; ++i) {
    const Rect cell{{d.min.x + 64.0f + static_cast<float>(i) * w, d.max.y - 30.0f},
                    {d.min.x + 64.0f + static_cast<float>(i) * w + w - 4.0f, d.max.y}};
    const Response r = interact(cell.min, cell.max, widget_id("pat", kScope, std::to_string(i)));
    const bool on = (f.pattern >> i) & 1u;
    // place is 0 when there are no taps, so without the has_taps test the first cell would light
    // up falsely.
    const bool now = f.live && f.has_taps && f.place == i;
    const Rgba fill = on ? halftime_cell_fill(f.c, now) : (r.hovered ? palette::button_hover : palette::button);
    dl->AddRectFilled(cell.min, cell.max, im(fill), 2.0f);
    dl->AddRect(cell.min, cell.max, im(now ? palette::white : palette::outline), 2.0f, 0, now ? 1.5f : 1.0f);
    family_text(dl, FontFamily::monospace, cell.centre(), kCentre, std::to_string(i + 1), 10.0f,
                on ? palette::white : palette::label);
    // The exclusive or flips this window's bit alone: pattern 5 (windows 1 and 3) becomes 1 after
    // a click on cell 3.
    if (r.clicked) ctx.set_param_value("pattern", static_cast<double>(f.pattern ^ (1u << i)));
    if (r.hovered) {
      hover_text(r, "Window " + std::to_string(i + 1) + " of every 8 (" + format_beats(f.length) +
                        " each): click to switch the effect on or off there");
    }
  }
}

void side_column(PanelCtx& ctx, ImDrawList* dl, const Rect& c, const Frame& f) {
  const Rect in = c.shrink(8.0f, 8.0f, 8.0f, 8.0f);
  spaced_label(dl, {in.centre().x, in.min.y + 4.0f}, kCentre, "EFFECT", palette::label);
  // Four buttons with 6 px gaps share the height, held between 20 and 44 px each.
  const float hb = std::clamp((in.height() - 16.0f) * 0.25f - 6.0f, 20.0f, 44.0f);
  for (std::uint32_t i = 0; i < 4; ++i) {
    const float y = in.min.y + 14.0f + static_cast<float>(i) * (hb + 6.0f);
    const Response r = toggle_button({{in.min.x, y}, {in.max.x, y + hb}}, widget_id("htmode", kScope, std::to_string(i)),
                                     halftime_mode_text(i).short_name, f.mode == i, f.c);
    // A click on the mode already chosen sends nothing, so it makes no needless edit.
    if (r.clicked && f.mode != i) ctx.set_param_value("mode", static_cast<double>(i));
  }
  const float y = in.min.y + 14.0f + 4.0f * (hb + 6.0f) + 10.0f;
  // With 70 px or less left under the buttons, the summary and the status line are both dropped.
  if (in.max.y - y <= 70.0f) return;
  const HalftimeModeText& text = halftime_mode_text(f.mode);
  // Modes 0 and 3 do not use the slice length, so a word takes the place of the beats.
  const std::string second = f.mode == 0 ? "HALF" : f.mode == 3 ? "TO A STOP" : format_beats(f.slice);
  const std::pair<std::string_view, std::string> rows[] = {{"WINDOW", format_beats(f.length)},
                                                           {text.second_caption, second}};
  for (std::size_t j = 0; j < 2; ++j) {
    const float ry = y + 14.0f + 40.0f * static_cast<float>(j);
    spaced_label(dl, {in.min.x + 4.0f, ry}, kLeftCentre, rows[j].first, palette::label);
    family_text(dl, FontFamily::monospace, {in.min.x + 4.0f, ry + 18.0f}, kLeftCentre, rows[j].second, 16.0f,
                palette::text);
  }
  const ImVec2 status{in.min.x + 4.0f, in.max.y - 8.0f};
  if (!f.live) {
    spaced_label(dl, status, kLeftCentre, "STOPPED", palette::label);
  } else if (f.affecting) {
    spaced_label(dl, status, kLeftCentre, "AFFECTING NOW", f.c);
  } else {
    spaced_label(dl, status, kLeftCentre, "PASSING THROUGH", palette::label);
  }
}

void bottom_strip(PanelCtx& ctx, ImDrawList* dl, const Rect& b, float d, bool wide, const CommandContext& command,
                  const Frame& f) {
  const float cy = b.min.y + 8.0f + d * 0.5f;
  const float tw = wide ? 80.0f : 64.0f;
  param_toggle(ctx, {{b.min.x + 10.0f, cy - 10.0f}, {b.min.x + 10.0f + tw, cy + 12.0f}}, "active", "ON", f.c);
  // The knobs start to the right of the switch, at a share held to 0.26..0.4 of the width. A wide
  // strip of 600 px needs 98 px, or 0.163, so 0.26 applies and each knob slot is 111 px.
  const float share = std::clamp((10.0f + tw + 8.0f) / b.width(), 0.26f, 0.4f);
  const float slot = (1.0f - share) * b.width() / 4.0f;
  const auto x_of = [&](int i) { return b.min.x + share * b.width() + (static_cast<float>(i) + 0.5f) * slot; };
  const float y = cy + 2.0f;
  beats_step_knob(ctx, x_of(0), y, d, command, "length_beats", "WINDOW", kWindowLengths, f.c);
  if (f.mode == 1 || f.mode == 2) {
    beats_step_knob(ctx, x_of(1), y, d, command, "slice_beats", "SLICE", kSliceLengths, f.c);
  } else {
    // Halftime and tape stop have no slices: a dead knob holds the place.
    draw_knob(dl, x_of(1), y, d, 0.0f, 0.0f, kDead, false);
    spaced_label(dl, {x_of(1), y + d * 0.5f + 9.0f}, kCentre, "SLICE", kDead);
    family_text(dl, FontFamily::monospace, {x_of(1), y + d * 0.5f + 22.0f}, kCentre, "\xE2\x80\x94", 9.5f, kDead);
  }
  param_knob(ctx, x_of(2), y, d, "mix", "MIX", f.c);
  param_knob(ctx, x_of(3), y, d, "smooth_ms", "SMOOTH", f.c);
  spaced_label(dl, {b.min.x + 10.0f, b.max.y - 10.0f}, kLeftCentre, "ON THE BEAT \xC2\xB7 NO LATENCY", palette::label);
}

}  // namespace

const HalftimeModeText& halftime_mode_text(std::uint32_t mode) {
  // The order is the mode number. The table is static, so the returned reference stays valid, and
  // a mode above 3 gets the last entry.
  static constexpr HalftimeModeText kModes[] = {
      {"HALFTIME \xC2\xB7 HALF SPEED, AN OCTAVE DOWN", "HALFTIME", "SPEED"},
      {"STUTTER \xC2\xB7 THE FIRST SLICE REPEATS", "STUTTER", "SLICE"},
      {"REVERSE \xC2\xB7 EACH SLICE BACKWARDS", "REVERSE", "SLICE"},
      {"TAPE STOP \xC2\xB7 SLOWS TO A HALT", "TAPE STOP", "SPEED"},
  };
  return kModes[std::min<std::uint32_t>(mode, 3)];
}

double halftime_read_curve(std::uint32_t mode, double s, double t) {
  // The start of the slice that holds t; modes 1 and 2 use it, so s must be above 0 for them.
  const double start = std::floor(t / s) * s;
  switch (mode) {
    case 1: return t - start;
    // Runs backwards from the slice's start: with s at 0.25, t = 0.3 reads 0.2, and t = 0.1 reads
    // -0.1, before the window. That is why the vertical scale goes below 0 in this mode.
    case 2: return start - (t - start);
    // The speed is (1 - t) to the power 1.5: full at the start, zero at the end, where the read
    // position has reached 0.4 of the window.
    case 3: return (1.0 - std::pow(1.0 - t, 2.5)) / 2.5;
    default: return t / 2.0;
  }
}

int halftime_grid_divisions(std::uint32_t mode, double s) {
  if (mode != 1 && mode != 2) return 4;
  // A slice share of 0.0625 gives 16 divisions; the cap of 64 stops very short slices from filling
  // the plot with lines.
  return static_cast<int>(std::clamp(round_half_away(1.0 / s), 1.0, 64.0));
}

std::string halftime_capped_text(float sample_rate) {
  // The limit comes from the device's own function, so the text follows it if it changes.
  return "WINDOW CAPPED AT " + format_fixed(halftime_window_cap_seconds(sample_rate), 1) + " S";
}

Rgba halftime_cell_fill(Rgba accent, bool now_playing) {
  const float t = now_playing ? 0.75f : 0.38f;
  const auto mix = [t](std::uint8_t base, std::uint8_t to) {
    // Each channel moves by the share t: from 40 towards 240 it reaches 116 for a set cell and 190
    // for the one playing.
    return static_cast<std::uint8_t>(std::clamp(std::round(base + t * (to - base)), 0.0f, 255.0f));
  };
  const Rgba base = palette::button;
  return {mix(base.r, accent.r), mix(base.g, accent.g), mix(base.b, accent.b), 255};
}

void halftime_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const std::shared_ptr<TapSet>& meters = env.meters;
  Frame f;
  f.mode = static_cast<std::uint32_t>(std::clamp(round_half_away(ctx.param_value("mode")), 0.0, 3.0));
  f.length = ctx.param_value("length_beats");
  f.slice = ctx.param_value("slice_beats");
  f.pattern = static_cast<std::uint32_t>(std::clamp(round_half_away(ctx.param_value("pattern")), 0.0, 255.0));
  // A slice longer than the window counts as the whole window, and the lower bound keeps the
  // divisions by s defined.
  f.s = std::clamp(f.slice / f.length, 0.005, 1.0);
  // Only reverse reads before the window's start, by up to one slice, so only there does the scale
  // reach below 0, to -0.5 at the lowest.
  f.q = f.mode == 2 ? -std::min(f.s, 0.5) : 0.0;
  f.live = env.live;
  f.c = muted_look(command) ? palette::label : palette::amber;
  // With no meters or fewer than two taps the pointer stays null, and the Frame keeps its default
  // meter values.
  const TapSet* taps = meters && meters->taps.size() >= 2 ? meters.get() : nullptr;
  if (taps) {
    f.has_taps = true;
    f.progress = taps->value(0);
    f.head = taps->value(1);
    f.place = saturating_cast<std::uint32_t>(taps->value(2));
    f.affecting = taps->value(3) > 0.02f;
  }

  const DisplaySideLayout layout = display_side_layout(ui, rect, kHalftimeSideWidth);
  const Rect& d = layout.display;
  // The 38 px left free at the bottom hold the 30 px pattern cells and a gap of 8 px.
  picture(ui, {d.min, {d.max.x, d.max.y - 38.0f}}, f, taps);
  pattern_strip(ctx, ui, d, f);
  side_column(ctx, ui, layout.side, f);
  bottom_strip(ctx, ui, layout.strip, layout.strip_size, layout.wide, command, f);
}

HM_EFFECT_PANEL(halftime_panel);

}  // namespace hm
