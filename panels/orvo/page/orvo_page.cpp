/*
 * Draws one frame of the editor and acts on the clicks made in it. orvo_panel_frame finds the
 * state held in widget memory and passes it to orvo_panel, which takes browser replies, refreshes
 * the cached preset name, reads the live values and builds the one ModSnapshot that the views
 * share. The header is filled from both ends: mark, stepper, name box and star run rightwards,
 * meters, tabs and readouts run leftwards, and the preset's category takes the gap. Header clicks
 * change state.view before the body is chosen, so a new view shows in the same frame. Ended drags
 * are cleared after the body has run, so the body still sees them in the frame of the release.
 */
#include "panels/orvo/page/orvo_page.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/presets/factory_presets.h"
#include "engine/dsp/orvo/state/orvo_state.h"
#include "engine/dsp/orvo/synth/orvo_synth.h"
#include "engine/dsp/tap/tap.h"
#include "engine/util/number_text.h"
#include "panels/orvo/browser/browser_actions.h"
#include "panels/orvo/browser/favourites.h"
#include "panels/orvo/browser/preset_browser.h"
#include "panels/orvo/controls.h"
#include "panels/orvo/compact/compact_view.h"
#include "panels/orvo/fx/fx_view.h"
#include "panels/orvo/knob.h"
#include "panels/orvo/mod/mod_view.h"
#include "panels/orvo/modview/source_texts.h"
#include "panels/orvo/modview/text_fingerprint.h"
#include "panels/orvo/synth/synth_view.h"
#include "panels/orvo/synth/table_picker.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/orvo/page/frame_probe.h"
#include "panels/orvo/page/header_layout.h"
#include "panels/orvo/page/orvo_mark.h"
#include "panels/theme/fonts.h"

namespace hm {
namespace {

// Must stay the position of PRESETS among the header's tab labels, because a picked tab index is
// compared with it and stored as the view.
constexpr std::uint8_t kPresetsView = 3;

// One frame's readings. `load` is a fraction, shown multiplied by 100 as a percentage.
struct Live {
  float voices = 0.0f, load = 0.0f;
  std::array<float, kOrvoSourceCount> sources{};
};

// `peaks` is changed in place and carries the meters' fall from one frame to the next. Without
// taps, voices and load stay 0 and only the macro sources get values.
Live read_live(PanelCtx& ctx, std::array<float, 2>& peaks, const std::array<double, 4>& macros) {
  Live live;
  if (TapSet* taps = ctx.meters.get()) {
    live.voices = taps->value(kOrvoReadoutVoices);
    live.load = taps->value(kOrvoReadoutLoad);
    // Reading and zeroing in one atomic step means a peak stored by another thread in between
    // cannot be wiped unread. Each stored peak is taken by one frame, and the held value then
    // decays from it.
    for (std::size_t k = 0; k < 2; ++k)
      peaks[k] = orvo_decay_peak(peaks[k], taps->values[kOrvoReadoutPeakLeft + k].exchange(0.0f, std::memory_order_relaxed), 0.9f);
    for (std::size_t s = 0; s < live.sources.size(); ++s) live.sources[s] = taps->value(kOrvoReadoutSources + s);
  } else {
    // The macros are sources 15 to 18, so m = 2 puts macro3 into source 17.
    for (std::size_t m = 0; m < 4; ++m) live.sources[15 + m] = static_cast<float>(macros[m]);
    // The fade is per frame, not per second: a held 1.0 becomes 0.85, then 0.7225, and about 0.2
    // after ten frames.
    for (float& p : peaks) p *= 0.85f;
  }
  return live;
}

// Exact, case-sensitive search; the first match wins. Null tells the header that the name is not a
// factory preset, which switches off the category and description.
const FactoryPreset* factory_named(std::string_view name) {
  for (const FactoryPreset& p : factory_presets())
    if (p.name == name) return &p;
  return nullptr;
}

// The body tests the picker before the MOD and FX views, so a picker left open would hide the view
// just chosen.
void close_picker_and_show(OrvoPanelState& state, std::uint8_t view) {
  state.view = view;
  state.table_picker_open = false;
}

// Header right to left from L: readouts, mode switch and view tabs; answers the new L.
float full_header_right(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const OrvoHeaderLayout& h,
                        const Live& live, float L, float box_right) {
  const float cy = h.cy;
  // Each readout is placed from the measured left edge of the one before it, so they must be drawn
  // in this order: load, its caption, the dots, their caption. L moves left only when they are
  // drawn, and narrower headers give that room to the tabs.
  if (h.width > 1180.0f) {
    const Rect load = family_text(ui, FontFamily::monospace, {L, cy}, kRightCentre,
                                  format_fixed(static_cast<double>(live.load) * 100.0, 1) + "%", 10.0f, orvo_colour::text);
    const Rect cpu = spaced_text(ui, {load.min.x - 5.0f, cy}, kRightCentre, "CPU", 8.8f, 1.6f, orvo_colour::dim);
    const float X = cpu.min.x - 14.0f;
    const int n = orvo_voice_dots(ctx.param_value("voices"));
    // Dots run left to right and end at X: with n = 8 the first centre is at X - 45 and the last
    // at X - 3. Dot i is lit while i is below the voice count, so 2 voices light dots 0 and 1.
    for (int i = 0; i < n; ++i)
      ui->AddCircleFilled({X - 6.0f * static_cast<float>(n - i) + 3.0f, cy}, 2.0f,
                          im(static_cast<float>(i) < live.voices ? orvo_colour::highlight : orvo_colour::outline_hot), 8);
    const Rect voices =
        spaced_text(ui, {X - 6.0f * static_cast<float>(n) - 6.0f, cy}, kRightCentre, "VOICES", 8.8f, 1.6f, orvo_colour::dim);
    L = voices.min.x - 16.0f;
  }
  static constexpr std::array<std::string_view, 3> modes = {"Poly", "Mono", "Legato"};
  // Rounded to the nearest index and held at 0 or above, since converting a negative float to an
  // unsigned type is undefined.
  const std::size_t mode = static_cast<std::size_t>(std::max(std::round(ctx.param_value("mode")), 0.0));
  if (const auto pick = orvo_segmented({{L - h.mode_width, cy - 12.0f}, {L, cy + 12.0f}},
                                       widget_id("orvo_mode", "orvo", "header"), modes, mode, orvo_colour::accent))
    orvo_send_param(ctx, *orvo_param_index("mode"), static_cast<double>(*pick));
  L -= h.mode_width + 20.0f;

  // The 40 kept after the name box covers the star, which ends 28 past the box. On a wide header a
  // space of 400 gives tabs 260 wide; the lower clamp keeps them at 230 even when space runs
  // short.
  const float space = L - (box_right + 40.0f);
  const float width = h.wide ? std::clamp(space - 140.0f, 230.0f, 320.0f) : std::clamp(space - 8.0f, 150.0f, 230.0f);
  static constexpr std::array<std::string_view, 4> views = {"SYNTH", "MOD", "FX", "PRESETS"};
  if (const auto tab = orvo_tab_strip({{L - width, cy - 13.0f}, {L, cy + 13.0f}}, widget_id("orvo_views", "orvo", "header"),
                                      views, state.view)) {
    // PRESETS goes through the toggle, so picking it while the browser is shown closes the browser
    // instead of opening it again.
    if (*tab == kPresetsView) {
      orvo_toggle_browser(ctx, state);
    } else {
      // The browser is closed through its own path first. That call is handed state.view, so the
      // picked tab has to be written after it to be the one that stands.
      if (state.view == kPresetsView) orvo_toggle_browser(ctx, state);
      close_picker_and_show(state, static_cast<std::uint8_t>(*tab));
    }
  }
  return L - width - 18.0f;
}

void source_drag_ghost(OrvoPanelState& state) {
  const SourceDrag& d = state.source_drag;
  const ImVec2 p = ImGui::GetIO().MousePos;
  // An origin of exactly (0, 0) counts as not set yet, so no line is drawn from the screen corner
  // before the drag has a start point.
  if (!d.on || (d.origin.x == 0.0f && d.origin.y == 0.0f) || !ImGui::IsMousePosValid(&p)) return;
  // The foreground list is drawn over the windows, so the line stays visible above whichever view
  // the pointer crosses.
  ImDrawList* top = ImGui::GetForegroundDrawList();
  const Rgba c = orvo_source_colour(d.source);
  top->AddLine(d.origin, p, im(at_alpha(c, 204)), 1.5f);
  top->AddCircleFilled(p, 9.0f, im(at_alpha(c, 45)), 24);
  spaced_text(top, {p.x + 12.0f, p.y - 10.0f}, kLeftCentre, orvo_source_label(d.source), 8.8f, 1.0f, c);
}

}  // namespace

// Track and fingerprint must both match for the early return. Text that is absent or fails to
// parse leaves `parsed` as a default OrvoState, so the last patch's name and tables are replaced
// rather than kept.
void orvo_refresh_state_cache(OrvoPanelState& state, const CommandContext& command) {
  const std::uint64_t fp = text_fingerprint(command.state);
  if (command.track == state.cache_track && fp == state.cache_fingerprint) return;
  OrvoState parsed;
  if (command.state)
    if (auto st = OrvoState::from_json(*command.state); std::holds_alternative<OrvoState>(st))
      parsed = std::get<OrvoState>(std::move(st));
  state.preset_name = parsed.preset.value_or("Init");
  // Emptied first because the copy stops at the shorter of the two lists, and slots past it would
  // otherwise keep the last patch's tables.
  state.user_tables = {};
  for (std::size_t k = 0; k < state.user_tables.size() && k < parsed.user.size(); ++k)
    state.user_tables[k] = parsed.user[k];
  // Stored after a failed parse too, so unreadable text is tried once and not on every frame.
  state.cache_track = command.track;
  state.cache_fingerprint = fp;
}

// previous_view is recorded only on the way in, while state.view still names the view being left.
// Set after the switch, it would hold PRESETS itself.
void orvo_toggle_browser(PanelCtx& ctx, OrvoPanelState& state) {
  if (state.view == kPresetsView) {
    orvo_close_browser(ctx, state.browser, state.view, state.previous_view);
  } else {
    state.previous_view = state.view;
    close_picker_and_show(state, kPresetsView);
  }
}

// The order at the top matters: replies are taken and the cache is refreshed before the stepper,
// name box and star read preset_name, and the live values are read before the snapshot that copies
// them.
void orvo_panel(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                const CommandContext& command, std::array<float, 2>& peaks, OrvoPanelState& state) {
  const auto start = std::chrono::steady_clock::now();
  orvo_take_favourites_reply(ctx, state.browser);
  orvo_take_audition_reply(ctx, state.browser);
  orvo_refresh_state_cache(state, command);
  const std::array<double, 4> macros = {ctx.param_value("macro1"), ctx.param_value("macro2"), ctx.param_value("macro3"),
                                        ctx.param_value("macro4")};
  const Live live = read_live(ctx, peaks, macros);
  const ModSnapshot snapshot = build_mod_snapshot(command.params, live.sources, live.voices, live.load, ctx.now);

  paint_panel_gradient(ui, rect);
  const OrvoHeaderLayout h = orvo_header_layout(rect);
  const float cy = h.cy;
  const float r = h.compact ? 11.0f : 15.0f;
  // snapshot.time moves in steps of 0.05 s, so the phase advances by 0.0175 at a time, at most 20
  // times a second.
  orvo_logo_mark(ui, {{h.x0, cy - r}, {h.x0 + 2.0f * r, cy + r}}, snapshot.time * 0.35f);
  float cursor = h.x0 + 2.0f * r + 8.0f;
  if (h.wide) cursor = spaced_text(ui, {cursor, cy}, kLeftCentre, "ORVO", 11.0f, 3.2f, orvo_colour::bright).max.x + 16.0f;

  // Preset stepper over the factory list.
  const FactoryPreset* found = factory_named(state.preset_name);
  static constexpr std::array<std::string_view, 2> glyphs = {"\xE2\x80\xB9", "\xE2\x80\xBA"};
  static constexpr std::array<std::string_view, 2> hovers = {"Previous preset", "Next preset"};
  for (int i = 0; i < 2; ++i) {
    const float bx = cursor + 27.0f * static_cast<float>(i);
    const Response b = orvo_chip({{bx, cy - 12.0f}, {bx + 24.0f, cy + 12.0f}},
                                 widget_id("orvo_step", track, std::to_string(i)), glyphs[static_cast<std::size_t>(i)], false);
    hover_text(b, hovers[static_cast<std::size_t>(i)]);
    // The list of names is built only on a click, so ordinary frames do not pay for it.
    if (!b.clicked) continue;
    const auto& list = factory_presets();
    std::vector<std::string_view> names;
    names.reserve(list.size());
    for (const FactoryPreset& p : list) names.push_back(p.name);
    // No target means no command. preset_name is not set here; the refresh at the top of a frame
    // picks up the new name once the state text has changed.
    if (const auto target = orvo_preset_step(names, state.preset_name, i == 0 ? -1 : 1))
      ctx.run_command_sync("synth_patch", Json{{"track", std::string(track)}, {"preset", std::string(names[*target])}});
  }

  // Name box and favourite star.
  const float x = cursor + 54.0f;
  const float bw = orvo_name_box_width(h, x);
  const Rect box{{x + 2.0f, cy - 13.0f}, {x + 2.0f + bw, cy + 13.0f}};
  // Taken before the box's own click is handled, so the box keeps its present look for this frame
  // while the body below already follows the new state.view.
  const bool open = state.view == kPresetsView;
  const Response nb = interact(box.min, box.max, widget_id("orvo_preset", track, ""));
  ui->AddRectFilled(box.min, box.max,
                    im(open ? at_alpha(orvo_colour::accent, 30) : nb.hovered ? orvo_colour::box_hot : orvo_colour::box), 5.0f);
  // The half-pixel inset puts the one-wide outline on pixel centres, which keeps it sharp and
  // inside the box.
  ui->AddRect({box.min.x + 0.5f, box.min.y + 0.5f}, {box.max.x - 0.5f, box.max.y - 0.5f},
              im(open ? at_alpha(orvo_colour::accent, 153) : orvo_colour::outline), 5.0f, 0, 1.0f);
  // The right side leaves 18 for the arrow. The max keeps the text area from turning inside out
  // when the box is very narrow.
  elided_text(ui, {{box.min.x + 10.0f, box.min.y}, {std::max(box.min.x + 10.0f, box.max.x - 18.0f), box.max.y}},
              state.preset_name, h.compact ? 12.0f : 13.5f, orvo_colour::bright);
  const float xr = box.max.x - 10.0f;
  ui->AddTriangleFilled({xr - 3.5f, cy - 1.5f}, {xr, cy + 2.0f}, {xr + 3.5f, cy - 1.5f}, im(orvo_colour::text));
  hover_text(nb, "Browse presets: search, favourites, audition with the arrow keys");
  if (nb.clicked) orvo_toggle_browser(ctx, state);

  const std::vector<std::string>& favs = state.browser.list.favourites;
  const bool favourite = std::find(favs.begin(), favs.end(), state.preset_name) != favs.end();
  const Rect star{{box.max.x + 6.0f, cy - 11.0f}, {box.max.x + 28.0f, cy + 11.0f}};
  const Response sr = interact(star.min, star.max, widget_id("orvo_fav", track, ""));
  // The request goes out on hover, ahead of any click on the star, and its reply is taken at the
  // top of a frame by orvo_take_favourites_reply.
  if (sr.hovered) orvo_request_favourites(ctx, state.browser);
  paint_star(ui, star.centre(), 7.0f, favourite,
             favourite ? orvo_colour::macro : sr.hovered ? orvo_colour::text : orvo_colour::dim);
  hover_text(sr, favourite ? "Remove from favourites" : "Add to favourites");
  if (sr.clicked) orvo_set_favourite(ctx, state.browser, state.preset_name, !favourite);

  // Output meters.
  for (std::size_t k = 0; k < 2; ++k) {
    // The two bars are 7 high with a gap of 3: the left channel spans cy - 9 to cy - 2, the right
    // cy + 1 to cy + 8.
    const float y = cy - 9.0f + 10.0f * static_cast<float>(k);
    ui->AddRectFilled({h.x1 - 46.0f, y}, {h.x1, y + 7.0f}, im(orvo_colour::track), 2.0f);
    const float level = orvo_meter_level(peaks[k]);
    if (level > 0.0f)
      ui->AddRectFilled({h.x1 - 46.0f, y}, {h.x1 - 46.0f + 46.0f * level, y + 7.0f}, im(orvo_meter_colour(peaks[k])), 2.0f);
  }
  // From here L is the right edge of the free space; whatever is drawn next to it moves it left.
  float L = h.x1 - 46.0f - 12.0f;
  if (h.compact) {
    if (h.width > 560.0f && !open) {
      static constexpr std::array<std::string_view, 3> views = {"SYNTH", "MOD", "FX"};
      // The compact strip has no PRESETS tab, so its index equals state.view for all three tabs,
      // and a pick can be stored as it is.
      const std::size_t sel = state.view == 1 || state.view == 2 ? state.view : 0;
      if (const auto tab = orvo_tab_strip({{L - 156.0f, cy - 12.0f}, {L, cy + 12.0f}},
                                          widget_id("orvo_views_c", "orvo", "header"), views, sel))
        close_picker_and_show(state, static_cast<std::uint8_t>(*tab));
      L -= 166.0f;
    }
  } else {
    L = full_header_right(ctx, ui, state, h, live, L, box.max.x);
  }

  // What the preset is, in the space left.
  const float info_x = box.max.x + 40.0f, space = L - info_x;
  // The category needs more than 70 of room, and the description more than 80 after it. With 200
  // free and a category 90 wide, 110 remain and both are drawn.
  if (found && space > 70.0f) {
    const Rect cat = spaced_text(ui, {info_x, cy}, kLeftCentre, orvo_upper_ascii(found->category), 8.8f, 1.6f,
                                 orvo_colour::accent);
    if (L - cat.max.x > 80.0f)
      elided_text(ui, {{cat.max.x + 10.0f, h.top}, {L, h.bottom}}, found->description, 11.0f, orvo_colour::text);
  } else if (!found && space > 90.0f && state.preset_name != "Init") {
    spaced_text(ui, {info_x, cy}, kLeftCentre, "YOUR PRESET", 8.8f, 1.6f, orvo_colour::macro);
  }
  // Rounding and then adding a half centres the line on one pixel row instead of smearing it over
  // two: a compact header ending at 40.3 gives 43.5.
  const float rule = std::round(h.bottom + (h.compact ? 3.0f : 6.0f)) + 0.5f;
  ui->AddLine({h.x0, rule}, {h.x1, rule}, im(orvo_colour::outline), 1.0f);

  // The body: the browser, the wavetable picker, or the view shown.
  const Rect body{{h.x0, h.bottom + (h.compact ? 7.0f : 12.0f)}, {h.x1, std::max(h.bottom, rect.max.y - h.margin)}};
  // The order sets what wins: the browser covers an open picker, and the picker covers the other
  // views. The compact layout replaces only the SYNTH view; MOD and FX are the same calls at both
  // sizes.
  if (state.view == kPresetsView) {
    orvo_preset_browser(ctx, ui, state, body, track, h.compact);
  } else if (state.table_picker_open) {
    orvo_table_picker(ctx, ui, state, body, track, command, state.table_picker_osc);
  } else if (state.view == 1) {
    orvo_mod_view(ctx, ui, state, snapshot, body, track, command);
  } else if (state.view == 2) {
    orvo_fx_view(ctx, ui, state, snapshot, body, track, command);
  } else if (h.compact) {
    orvo_compact_view(ctx, ui, state, snapshot, body, track, command);
  } else {
    orvo_synth_view(ctx, ui, state, snapshot, body, track, command);
  }

  // Called after the body, so a drag that a view starts in this frame shows its line at once.
  source_drag_ghost(state);
  // Must stay after the body: cleared earlier, a drag would be gone before a view could handle its
  // drop. A source drag whose origin is still (0, 0) is left on even with no button held.
  if (!ImGui::IsAnyMouseDown()) {
    if (state.source_drag.on && (state.source_drag.origin.x != 0.0f || state.source_drag.origin.y != 0.0f))
      state.source_drag.on = false;
    state.fx_drag.reset();
  }
  orvo_load_recent(ctx, state.browser, state.preset_name);
  const float ms = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
  orvo_frame_probe(state.frame_probe, ms, true, state.picture_cache.misses(), state.picture_cache.hits());
}

// Held sits behind a shared_ptr, and the local copy keeps it alive and at one address for the
// whole frame, while the widgets drawn below use widget memory themselves.
void orvo_panel_frame(PanelCtx& ctx, ImDrawList* ui, const Rect& rect) {
  struct Held {
    OrvoPanelState state;
    std::array<float, 2> peaks{};
  };
  const ImGuiID id = widget_id("orvo_state", "orvo", "panel");
  std::shared_ptr<Held> held;
  if (auto* kept = widget_memory<std::shared_ptr<Held>>(id)) held = *kept;
  if (!held) {
    held = std::make_shared<Held>();
    // The pointer is stored, not the state, so later changes to `held` need no writing back.
    widget_memory_put(id, held);
  }
  const CommandContext command = ctx.command_context();
  orvo_panel(ctx, ui, rect, "plugin", command, held->peaks, held->state);
}

}  // namespace hm
