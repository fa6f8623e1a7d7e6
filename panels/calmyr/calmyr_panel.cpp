/*
 * Draws the whole editor for one frame: the header, then the body that fits the space below it.
 * calmyr_panel_frame fetches the state that outlives a frame and passes it to calmyr_panel, which
 * first turns the taps into level, load and activity, then draws the header and lastly picks a
 * body. Bodies with room use the shared section functions, while the two compact ones replace the
 * oscillator and pattern sections with the small strips defined here. Header clicks are handled
 * before the body is chosen, so opening or closing the preset page takes effect in the same frame.
 */
#include "panels/calmyr/calmyr_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "engine/dsp/calmyr/calmyr_presets.h"
#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/dsp/tap/tap.h"
#include "engine/util/json_strict.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/calmyr/calmyr_widgets.h"
#include "panels/icons/icons.h"
#include "panels/theme/palette.h"
#include "panels/widgets/text.h"

namespace hm {

namespace {

constexpr Rgba kRed = rgb(0xD93B4A);
constexpr Rgba kVoiceLit = rgb(0xFF8F3F);
constexpr Rgba kFieldOpen = rgb(0x5B2E21);
constexpr Rgba kDark = rgb(0x0F0C0B);

void strip_card(ImDrawList* ui, const Rect& r) {
  ui->AddRectFilled(r.min, r.max, im(calmyr_color::card), 7.0f);
  ui->AddRect({r.min.x + 0.5f, r.min.y + 0.5f}, {r.max.x - 0.5f, r.max.y - 0.5f}, im(calmyr_color::outline), 7.0f, 0,
              1.0f);
}

// Shows the three oscillators as columns that have only a picture, an octave label and a click for
// the next wave. It keeps nothing itself: a click sends the parameter, and the picture is drawn
// from the value read earlier in the call.
void oscillator_strip(PanelCtx& ctx, ImDrawList* ui, const Rect& r, const TapSet* taps, bool awake) {
  strip_card(ui, r);
  static constexpr std::array<std::string_view, 5> footage = {"32", "16", "8", "4", "2"};
  // The 16 is a margin of 6 on both sides plus two gaps of 2. A strip 256 wide gives columns of 80
  // starting at 6, 88 and 170, and the last one ends at 250.
  const float cw = (r.width() - 16.0f) / 3.0f;
  const bool held = taps && taps->value(kReadHeld) > 0.5f;
  for (int n = 1; n <= 3; ++n) {
    const std::string osc = "osc" + std::to_string(n);
    const float x = r.min.x + 6.0f + static_cast<float>(n - 1) * (cw + 2.0f);
    // The max calls keep the column from turning inside out when the strip is narrower or lower
    // than its margins.
    const Rect col{{x, r.min.y + 6.0f}, {x + std::max(cw, 0.0f), std::max(r.min.y + 6.0f, r.max.y - 6.0f)}};
    ui->AddRectFilled(col.min, col.max, im(calmyr_color::well), 5.0f);
    const double mix = ctx.param_value("mix_osc" + std::to_string(n));
    const Rgba base = calmyr_color::osc[static_cast<std::size_t>(n - 1)];
    // An oscillator with no level in the mix is faded 60 percent towards the dark colour, and its
    // picture is not shown as live below.
    const Rgba colour = mix <= 0.0 ? lerp_color(base, kDark, 0.6f) : base;
    const double wave = ctx.param_value(osc + "_wave");
    draw_wave_picture(ui, {{col.min.x + 5.0f, r.min.y + 20.0f}, {col.max.x - 5.0f, r.max.y - 10.0f}},
                      calmyr_wave_mix(wave, ctx.param_value(osc + "_shape")), colour, awake && held && mix > 0.0);
    // Clamped because the result indexes the five footage labels.
    const int oct = std::clamp(round_to<int>(ctx.param_value(osc + "_octave")), 0, 4);
    spaced_label(ui, {col.min.x + 6.0f, r.min.y + 15.0f}, kLeftCentre,
                 std::to_string(n) + "  " + std::string(footage[static_cast<std::size_t>(oct)]) + "'",
                 lerp_color(colour, calmyr_color::bright, 0.3f));
    const Response click = interact(col.min, col.max, widget_id("gd_nw", kCalmyrScope, std::to_string(n - 1)));
    hover_text(click, "Click for the next wave");
    // The wave is floored at zero before the step so that the remainder cannot be negative. From
    // the last wave, 6 on oscillators 1 and 2 or 5 on oscillator 3, the click goes back to 0.
    if (click.clicked)
      calmyr_send_param(ctx, osc + "_wave", (std::max(round_to<int>(nan_max(wave, 0.0)), 0) + 1) % (n < 3 ? 7 : 6));
  }
}

// Gives a small view of the 16 steps without editing them; the lamp in the corner is its one
// control. It reads the parameters anew in each call, so it holds no state.
void pattern_strip(PanelCtx& ctx, ImDrawList* ui, const CommandContext& cmd, const Rect& r, const TapSet* taps) {
  strip_card(ui, r);
  const bool seq = ctx.param_value("seq_on") > 0.5, arp = ctx.param_value("arp_on") > 0.5;
  spaced_label(ui, {r.min.x + 10.0f, r.min.y + 12.0f}, kLeftCentre,
               seq ? "SEQUENCE" : arp ? "ARPEGGIO" : "PATTERN OFF", seq || arp ? calmyr_color::amber : calmyr_color::caption);
  // The sequencer takes precedence over the arpeggiator here as in the title. The lamp is bound to
  // arp_on only while the arpeggiator is on and the sequencer off; with both off it is bound to
  // seq_on.
  calmyr_param_lamp(ctx, ui, {{r.max.x - 62.0f, r.min.y + 4.0f}, {r.max.x - 6.0f, r.min.y + 22.0f}}, cmd,
                    arp && !seq ? "arp_on" : "seq_on", "ON", calmyr_color::amber);
  const float xs = r.min.x + 8.0f, xe = r.max.x - 8.0f, yt = r.min.y + 26.0f, yb = r.max.y - 8.0f;
  // Too little room for the steps leaves just the title and the lamp, and keeps negative sizes out
  // of the layout below.
  if (yb <= yt || xe <= xs) return;
  // Note 0 lies 70 percent of the way down, and a is the height of 24 semitones. With yt = 0 and
  // yb = 100, yc is 70 and a is 66, so note 12 is drawn at 37 and note 24 at 4.
  const float sw = (xe - xs) / 16.0f, yc = yb - 0.3f * (yb - yt), a = yc - yt - 4.0f;
  const float hw = std::max(sw - 4.0f, 3.0f) / 2.0f;
  const int len = std::clamp(round_to<int>(ctx.param_value("seq_length")), 1, 16);
  // With no taps or a stopped clock the value is -2, which matches none of the indexes 0 to 15, so
  // no step is highlighted.
  const int playing = taps && taps->value(kReadClockRunning) > 0.5f ? saturating_cast<int>(taps->value(kReadStep)) : -2;
  for (int n = 1; n <= 16; ++n) {
    const std::string step = "seq_s" + std::to_string(n) + "_";
    const float cx = xs + (static_cast<float>(n) - 0.5f) * sw;
    Rgba colour = ctx.param_value(step + "accent") > 0.5 ? calmyr_color::orange : calmyr_color::amber;
    // Steps past the pattern's end are dimmed, and so is the whole row when the sequencer is off,
    // whatever their accent.
    if (n > len || !seq) colour = calmyr_color::lamp_off;
    const bool now = n - 1 == playing;
    if (now)
      ui->AddRectFilled({cx - sw * 0.5f + 1.0f, yt}, {cx + sw * 0.5f - 1.0f, yb}, im(calmyr_alpha(calmyr_color::amber, 35)),
                        3.0f);
    if (ctx.param_value(step + "on") > 0.5) {
      const float y = yc - a * static_cast<float>(ctx.param_value(step + "note")) / 24.0f;
      ui->AddRectFilled({cx - hw, y - 2.0f}, {cx + hw, y + 2.0f}, im(now ? calmyr_color::white : colour), 2.0f);
    } else {
      ui->AddCircle({cx, yc}, 2.5f, im(colour), 0, 1.0f);
    }
  }
}

}  // namespace

// A missing state, text that from_json does not accept and a state without a preset name are
// treated alike, so callers get a name in every case and cannot tell these apart.
std::string calmyr_loaded_preset(const CommandContext& cmd) {
  if (cmd.state)
    if (auto st = CalmyrState::from_json(*cmd.state); st && st->preset) return *st->preset;
  return "Init";
}

// The index comes from the list of names, but calmyr_panel uses it on calmyr_factory_presets(), so
// the two lists must keep the same order and length. An empty list gives no index, and the caller
// then does nothing.
std::optional<std::size_t> calmyr_preset_step(std::string_view loaded, int direction) {
  const auto names = calmyr_factory_preset_names();
  if (names.empty()) return std::nullopt;
  const std::size_t n = names.size();
  const auto it = std::find(names.begin(), names.end(), loaded);
  if (it == names.end()) return 0;
  const auto d = static_cast<std::size_t>(it - names.begin());
  // The values are unsigned, so n is added before 1 is taken away. With 10 presets, stepping back
  // from 0 gives (0 + 10 - 1) % 10 = 9, where 0 - 1 would wrap to a huge number.
  return direction < 0 ? (d + n - 1) % n : (d + 1) % n;
}

// The tests depend on their order: the preset page wins at any size, then height alone decides for
// full, and width counts only below that height. For example, 950 by 370 gives strip, 800 by 370
// gives compact_stacked and 800 by 300 gives compact_side.
CalmyrBody calmyr_body_choice(bool presets_open, float width, float height) {
  if (presets_open) return CalmyrBody::presets;
  if (height >= 390.0f) return CalmyrBody::full;
  if (width >= 900.0f) return CalmyrBody::strip;
  return height >= 360.0f ? CalmyrBody::compact_stacked : CalmyrBody::compact_side;
}

Rgba calmyr_level_colour(float hold) {
  // Maps -48 dB to 0 dB onto 0 to 1. A hold of 0.1 is -20 dB, so t = 28 / 48, about 0.58. The
  // floor of 1e-7 keeps log10 finite at silence, where t clamps to 0. calmyr_panel uses the same
  // formula for the bar's length, so change both together.
  const float t = std::clamp((20.0f * std::log10(std::max(hold, 1e-7f)) + 48.0f) / 48.0f, 0.0f, 1.0f);
  if (hold > 0.7f) return kRed;
  const auto ch = [](float v) { return static_cast<std::uint8_t>(std::clamp(round_to<int>(v), 0, 255)); };
  // The blend runs from (255, 92, 53) at t = 0 to (246, 189, 90) at t = 1, though a hold above
  // 0.7, about -3 dB, has already returned red.
  return Rgba{ch(255.0f - 9.0f * t), ch(92.0f + 97.0f * t), ch(53.0f + 37.0f * t), 255};
}

// The header is laid out from both ends. The left part starts at the logo and the right part works
// inwards from the level bar, both using the extents that the text calls return, so a change of
// one label moves what comes after it.
void calmyr_panel(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track, float& hold,
                  CalmyrPanelState& state) {
  const CommandContext cmd = ctx.command_context();
  const TapSet* taps = ctx.meters.get();
  float cpu = 0.0f;
  bool awake = false;
  if (ctx.meters) {
    // The exchange reads the peak and clears it in one step, so a peak that arrives between frames
    // is seen once and not lost. A second reader of this tap would take peaks away from this bar.
    const float peak = ctx.meters->values[kReadPeak].exchange(0.0f, std::memory_order_relaxed);
    const float decayed = hold * 0.88f;
    // The bar jumps up at once and falls by 0.88 per call, about 1.1 dB, so its speed follows the
    // frame rate. A NaN left in hold is replaced by the new peak instead of staying there for
    // good, and fmax passes over a NaN peak.
    hold = std::isnan(decayed) ? peak : std::fmax(peak, decayed);
    cpu = 100.0f * taps->value(kReadLoad);
    awake = taps->value(kReadIdle) < 0.5f;
  } else {
    // Without meters the bar still sinks towards zero, and fmax turns a NaN into 0.
    hold = std::fmax(hold * 0.88f, 0.0f);
  }

  const float x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y;
  const float ix0 = x0 + 10.0f, iy0 = y0 + 10.0f, ix1 = x1 - 10.0f, iy1 = y1 - 10.0f, W = ix1 - ix0;
  const float cy = y0 + 27.0f, HB = y0 + 44.0f;

  draw_calmyr_mark(ui, {ix0, y0 + 11.0f}, {ix0 + 32.0f, y0 + 43.0f});
  const Rect logo = weighted_text(ui, {x0 + 52.0f, cy}, kLeftCentre, "C A L M Y R", 13.0f, 600.0f, calmyr_color::bright);

  const std::string loaded = calmyr_loaded_preset(cmd);
  const auto& factory = calmyr_factory_presets();
  // Stays null when the loaded name is not a factory preset, in which case the header shows no
  // category or description.
  const CalmyrPreset* found = nullptr;
  for (const CalmyrPreset& p : factory)
    if (p.name == loaded) {
      found = &p;
      break;
    }

  static constexpr std::array<std::string_view, 2> glyphs = {"\xE2\x80\xB9", "\xE2\x80\xBA"};
  static constexpr std::array<std::string_view, 2> hovers = {"Previous preset", "Next preset"};
  for (int i = 0; i < 2; ++i) {
    const float bx = logo.max.x + 18.0f + 26.0f * static_cast<float>(i);
    const Response b = interact({bx, y0 + 14.0f}, {bx + 24.0f, y0 + 40.0f},
                                widget_id("gd_step", kCalmyrScope, std::to_string(i)));
    ui->AddRectFilled({bx, y0 + 14.0f}, {bx + 24.0f, y0 + 40.0f}, im(b.hovered ? calmyr_color::hover : calmyr_color::card),
                      4.0f);
    family_text(ui, FontFamily::proportional, {bx + 12.0f, y0 + 27.0f}, kCentre, glyphs[static_cast<std::size_t>(i)],
                15.0f, b.hovered ? calmyr_color::bright : calmyr_color::dim);
    hover_text(b, hovers[static_cast<std::size_t>(i)]);
    // The command runs inside this frame, but loaded was copied before it, so the rest of the
    // frame still works with the former name.
    if (b.clicked)
      if (const auto target = calmyr_preset_step(loaded, i == 0 ? -1 : 1))
        ctx.run_command_sync("calmyr_patch", Json{{"track", std::string(track)},
                                                  {"preset", factory[*target].name},
                                                  {"from", "panel"}});
  }

  const Rect field{{logo.max.x + 72.0f, y0 + 14.0f}, {logo.max.x + 72.0f + std::min(0.26f * W, 250.0f), y0 + 40.0f}};
  // W is negative for a rect less than 20 wide, which would put the field's right edge left of its
  // left edge; the max stops that for the click area.
  const Response fr = interact(field.min, {std::max(field.min.x, field.max.x), field.max.y},
                               widget_id("gd_preset", kCalmyrScope, "field"));
  ui->AddRectFilled(field.min, field.max,
                    im(state.presets_open ? kFieldOpen : fr.hovered ? calmyr_color::hover : calmyr_color::well), 5.0f);
  ui->AddRect({field.min.x + 0.5f, field.min.y + 0.5f}, {field.max.x - 0.5f, field.max.y - 0.5f},
              im(state.presets_open ? calmyr_color::orange : calmyr_color::outline), 5.0f, 0, 1.0f);
  elided_text(ui, {{field.min.x + 10.0f, field.min.y}, {std::max(field.min.x + 10.0f, field.max.x - 22.0f), field.max.y}},
              loaded, 13.0f, calmyr_color::bright);
  ui->AddTriangleFilled({field.max.x - 16.0f, cy - 2.0f}, {field.max.x - 8.0f, cy - 2.0f},
                        {field.max.x - 12.0f, cy + 3.0f}, im(calmyr_color::dim));
  hover_text(fr, "Browse presets: categories, tags, search, favourites");
  if (fr.clicked) state.presets_open = !state.presets_open;

  if (found && W >= 760.0f) {
    const Rect cat = spaced_label(ui, {field.max.x + 12.0f, cy}, kLeftCentre, found->category, calmyr_color::orange);
    // The description needs both a wide panel and free space after the category, since the last
    // 430 units on the right are kept for voicing, CPU and level.
    if (W > 1100.0f && ix1 - 430.0f > cat.max.x + 10.0f)
      elided_text(ui, {{cat.max.x + 10.0f, iy0}, {ix1 - 430.0f, HB}}, found->about, 11.0f, calmyr_color::dim);
  }

  ui->AddRectFilled({ix1 - 70.0f, cy - 4.0f}, {ix1, cy + 4.0f}, im(calmyr_color::well), 3.0f);
  const float t = std::clamp((20.0f * std::log10(std::max(hold, 1e-7f)) + 48.0f) / 48.0f, 0.0f, 1.0f);
  if (t > 0.0f)
    ui->AddRectFilled({ix1 - 70.0f, cy - 4.0f}, {ix1 - 70.0f + 70.0f * t, cy + 4.0f}, im(calmyr_level_colour(hold)),
                      3.0f);
  const Rect cpu_text = family_text(ui, FontFamily::monospace, {ix1 - 82.0f, cy}, kRightCentre,
                                    format_fixed(cpu, 1) + "%", 10.0f, calmyr_color::dim);
  const Rect cpu_caption = spaced_label(ui, {cpu_text.min.x - 5.0f, cy}, kRightCentre, "CPU", calmyr_color::caption);
  if (W >= 760.0f) {
    const float c = cpu_caption.min.x;
    static constexpr std::array<std::string_view, 2> voicing = {"Mono", "Duo"};
    calmyr_param_segments(ctx, ui, {{c - 134.0f, y0 + 16.0f}, {c - 14.0f, y0 + 38.0f}}, cmd, "voicing", voicing,
                          calmyr_color::orange);
    const float voices = taps ? taps->value(kReadVoices) : 0.0f;
    for (int j = 0; j < 2; ++j) {
      const ImVec2 p{c - 156.0f + 10.0f * static_cast<float>(j), cy};
      // The lamps fill from the left: one voice lights the first and two voices light both.
      if (voices > static_cast<float>(j)) {
        ui->AddCircleFilled(p, 6.0f, im(calmyr_alpha(calmyr_color::orange, 63)));
        ui->AddCircleFilled(p, 3.0f, im(kVoiceLit));
      } else {
        ui->AddCircleFilled(p, 3.0f, im(calmyr_color::lamp_off));
      }
    }
  }

  const Rect C{{ix0, HB + 8.0f}, {ix1, std::max(HB + 8.0f, iy1)}};
  // This is the rect's height less 62: 44 of header, a gap of 8 and the lower margin of 10. The
  // full body, which needs 390, therefore appears from a rect 452 high. Unlike C, H may be
  // negative, and the choice below then falls to a low body.
  const float H = iy1 - (HB + 8.0f);
  if (!state.presets_open) state.browser.user_presets.reset();  // listed afresh when it opens
  switch (calmyr_body_choice(state.presets_open, W, H)) {
    case CalmyrBody::presets: calmyr_preset_browser(ctx, ui, C, track, state, loaded); break;
    case CalmyrBody::full: calmyr_full_layout(ctx, ui, C, cmd, state, taps, awake); break;
    case CalmyrBody::strip: {
      // With W = 1000 the oscillators get 240 and the pattern 300, which leaves 444 for the filter
      // after two gaps of 8.
      const float wo = clamp_to(0.24f * W, 240.0f, 330.0f), wp = clamp_to(0.3f * W, 260.0f, 460.0f);
      calmyr_oscillators_page(ctx, ui, {{ix0, C.min.y}, {ix0 + wo, C.max.y}}, cmd, taps, awake);
      calmyr_filter_section(ctx, ui, {{ix0 + wo + 8.0f, C.min.y}, {ix1 - wp - 8.0f, C.max.y}}, cmd, state, taps, awake,
                            false);
      // Set before the pattern section draws, so that a sequencer which is on has its tab showing
      // in this frame. With seq_on clear the chosen tab is left alone.
      if (!state.pattern_tab_sequencer) state.pattern_tab_sequencer = ctx.param_value("seq_on") > 0.5;
      calmyr_pattern_section(ctx, ui, {{ix1 - wp, C.min.y}, {ix1, C.max.y}}, cmd, state, taps);
      break;
    }
    // The filter takes the upper 60 percent, and the two strips share the rest. With H = 370 that
    // is 222 for the filter, a gap of 8 and 140 for the strips.
    case CalmyrBody::compact_stacked: {
      calmyr_filter_section(ctx, ui, {{ix0, C.min.y}, {ix1, C.min.y + 0.6f * H}}, cmd, state, taps, awake, false);
      const Rect osc{{ix0, C.min.y + 0.6f * H + 8.0f}, {ix0 + std::min(0.42f * W, 260.0f), C.max.y}};
      oscillator_strip(ctx, ui, osc, taps, awake);
      pattern_strip(ctx, ui, cmd, {{osc.max.x + 8.0f, osc.min.y}, {ix1, C.max.y}}, taps);
      break;
    }
    // The filter takes 56 percent of the width at full height, with the strips stacked beside it.
    // With H = 308 the oscillators get 135 and the pattern gets 165 below a gap of 8.
    case CalmyrBody::compact_side: {
      const Rect filter{{ix0, C.min.y}, {ix0 + 0.56f * W, C.max.y}};
      calmyr_filter_section(ctx, ui, filter, cmd, state, taps, awake, false);
      const Rect osc{{filter.max.x + 8.0f, C.min.y}, {ix1, C.min.y + (H - 8.0f) * 0.45f}};
      oscillator_strip(ctx, ui, osc, taps, awake);
      pattern_strip(ctx, ui, cmd, {{osc.min.x, osc.max.y + 8.0f}, {ix1, C.max.y}}, taps);
      break;
    }
  }
}

// The first call creates the state and later ones find it under the same id. What is stored is a
// shared pointer, and the local copy keeps the object alive and in place while calmyr_panel holds
// references into it, even if drawing adds other entries to the widget memory.
void calmyr_panel_frame(PanelCtx& ctx, ImDrawList* ui, const Rect& rect) {
  struct Held {
    CalmyrPanelState state;
    float hold = 0.0f;
  };
  const ImGuiID id = widget_id("calmyr_state", kCalmyrScope, "panel");
  std::shared_ptr<Held> held;
  if (auto* kept = widget_memory<std::shared_ptr<Held>>(id)) held = *kept;
  if (!held) {
    held = std::make_shared<Held>();
    widget_memory_put(id, held);
  }
  calmyr_panel(ctx, ui, rect, "plugin", held->hold, held->state);
}

}  // namespace hm
