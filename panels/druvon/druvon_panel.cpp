/*
 * Runs one frame of the Druvon panel. A frame first takes the answers of background jobs and file
 * picks, then refreshes the kit view from the device state, then reads the meters, and draws after
 * that, so the drawing works on values of the same frame. What lasts between frames sits in
 * DruvonPanelState and the peak holds, which druvon_panel_frame keeps in widget memory and passes
 * down. The layout is then chosen by whether a kit was found and by the width.
 */
#include "panels/druvon/druvon_panel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/dsp/druvon/device/druvon_device.h"
#include "engine/dsp/tap/tap.h"
#include "engine/util/numerics.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/druvon/kit_knob.h"
#include "panels/druvon/pad_controls.h"
#include "panels/druvon/pad_editor.h"
#include "panels/druvon/pad_grid.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr std::string_view kScope = "druvon";
constexpr std::size_t kNotes = 128;

// Answers of the background jobs and file picks, taken at the start of a frame.
void take_replies(PanelCtx& ctx, DruvonPanelState& st, std::string_view track) {
  // A value or an error ends the wait and lowers kits_pending, the flag request_kit_list checks
  // before it asks again. A failed request keeps the old list.
  if (auto r = ctx.take_job_result("dru_kits")) {
    if (r->is_value()) {
      st.kits_pending = false;
      st.kit_list = r->json();
    } else if (r->is_error()) {
      st.kits_pending = false;
      ctx.set_status(r->error_text());
    }
  }
  if (auto r = ctx.take_job_result("dru_save")) {
    if (r->is_value()) {
      // An answer that is no object, or whose "saved" is absent or not a string, gives an empty
      // name; the save is still reported.
      const auto saved = r->json().is_object() ? r->json().find("saved") : r->json().end();
      const std::string name = r->json().is_object() && saved != r->json().end() && saved->is_string()
                                   ? saved->get<std::string>()
                                   : std::string();
      ctx.editor.status = StatusLine{"Saved kit " + name, false, ctx.now};
      // Without a list, draw_druvon_panel asks for a new one later in this same frame, unless a
      // request is already under way.
      st.kit_list.reset();
    } else if (r->is_error()) {
      ctx.set_status(r->error_text());
    }
  }
  // A pick goes to the pad it was asked for, wherever the selection went meanwhile.
  if (auto r = ctx.take_job_result("dru_pick_replace"); r && r->is_value()) {
    // The pair (layer, round robin) was picked among the old samples and may not exist after the
    // replacement. The "rr" pick below keeps the selection.
    st.selected_hit.reset();
    ctx.run_command_sync("druvon_sample_assign",
                         Json{{"track", std::string(track)}, {"pad", st.pick_note}, {"file", r->json()}});
  }
  if (auto r = ctx.take_job_result("dru_pick_rr"); r && r->is_value())
    ctx.run_command_sync("druvon_sample_assign", Json{{"track", std::string(track)},
                                                      {"pad", st.pick_note},
                                                      {"file", r->json()},
                                                      {"mode", "rr"}});
}

// Pad lights and the output meters from the device's taps; without a device the lights fade.
void read_meters(PanelCtx& ctx, DruvonPanelState& st, PeakHolds& holds) {
  // hit_flash stands for all five vectors, which are sized together and indexed by MIDI note
  // without further checks. The start value -10 puts the last click far enough back that its light
  // is 0.
  if (st.hit_flash.size() != kNotes) {
    st.hit_flash.assign(kNotes, 0.0f);
    st.hit_glow.assign(kNotes, 0.0f);
    st.hit_level.assign(kNotes, 0.0f);
    st.pad_gr_db.assign(kNotes, 0.0f);
    st.clicked_at.assign(kNotes, -10.0);
  }
  const TapSet* taps = ctx.meters.get();
  // Both note taps must be there before they are indexed: the first carries the hits, the second
  // the pad compressors' reduction.
  if (taps && taps->taps.size() >= 2) {
    taps->taps[0].latest_into(kNotes, st.tap_hits);
    taps->taps[1].latest_into(kNotes, st.tap_reduction);
    st.gain_reduction_db = taps->value(kReadGlue);
    st.voices = taps->value(kReadVoices);
    st.kit_state = taps->value(kReadKit);
    for (std::size_t ch = 0; ch < 2; ++ch) {
      // The exchange empties the slot, so the next frame sees the peak since this one; a second
      // reader of the same slot would take peaks away from this meter. The hold falls by a factor
      // per frame: a peak of 1.0 followed by silence reads 0.88, 0.77, 0.68.
      const float peak = ctx.meters->values[ch == 0 ? kReadPeakL : kReadPeakR].exchange(0.0f, std::memory_order_relaxed);
      holds[ch] = std::fmax(peak, 0.88f * holds[ch]);
    }
  } else {
    // The inputs are zeroed, not the levels, so the loop below goes on fading what was lit.
    st.tap_hits.assign(kNotes, 0.0f);
    st.tap_reduction.assign(kNotes, 0.0f);
    st.gain_reduction_db = st.voices = st.kit_state = 0.0f;
  }
  for (std::size_t n = 0; n < kNotes; ++n) {
    const float hit = st.tap_hits[n], reduction = st.tap_reduction[n];
    st.hit_level[n] = std::fmax(hit, 0.9f * st.hit_level[n]);
    st.pad_gr_db[n] = std::fmax(reduction, 0.9f * st.pad_gr_db[n]);
    // A click's light is its own ramp, out of the decay, so it is gone 0.25 s after the click.
    const auto click = static_cast<float>(std::clamp(4.0 * (st.clicked_at[n] - ctx.now + 0.25), 0.0, 1.0));
    // The glow may pass 1 so that a strong hit stays fully lit for a while: a hit of 1.0 gives
    // 1.6, then 1.38, 1.18, 1.02 and 0.88 in the frames after it.
    st.hit_glow[n] = std::fmax(1.6f * hit, 0.86f * st.hit_glow[n]);
    // The brighter of the two shows. The glow is kept apart so that a click never enters its
    // decay. A click 0.1 s ago gives 4 * (0.25 - 0.1) = 0.6.
    st.hit_flash[n] = std::fmax(st.hit_glow[n], click);
  }
}

// The pad the kit view works on: the kept one when the kit has it, else the kick, else the first.
void keep_selection(DruvonPanelState& st, const KitManifest& kit) {
  const auto has = [&](std::uint8_t note) {
    return std::any_of(kit.pads.begin(), kit.pads.end(), [&](const PadDef& p) { return p.note == note; });
  };
  // Runs each frame a kit is shown, so a kit change corrects the selection by itself: with pads 38
  // and 42 and note 40 kept, 38 is chosen. A kit without pads leaves 36 selected although no pad
  // has it.
  std::uint8_t note = 36;
  if (st.has_selection && has(st.selected_pad))
    note = st.selected_pad;
  else if (!has(36) && !kit.pads.empty())
    note = kit.pads.front().note;
  st.has_selection = true;
  st.selected_pad = note;
}

// The pointer goes into kit.pads and must not outlive the kit view. If two pads share a note the
// first one wins; null means no pad has it.
const PadDef* pad_on(const KitManifest& kit, std::uint8_t note) {
  for (const PadDef& p : kit.pads)
    if (p.note == note) return &p;
  return nullptr;
}

void centred_hint(ImDrawList* dl, const Rect& area, std::string_view text) {
  family_text(dl, FontFamily::proportional, area.centre(), kCentre, text, 12.0f, druvon_color::dim);
}

}  // namespace

void request_kit_list(PanelCtx& ctx, DruvonPanelState& st, bool online) {
  // One request at a time: the flag stays up until take_replies sees the answer.
  if (st.kits_pending) return;
  st.kits_pending = true;
  st.kit_list_asked_at = ctx.now;
  ctx.run_command_async("dru_kits", "druvon_kits", Json{{"online", online}});
}

void draw_druvon_panel(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, std::string_view track,
                       const CommandContext& cmd, PeakHolds& holds, DruvonPanelState& st) {
  take_replies(ctx, st, track);
  const TapSet* taps = ctx.meters.get();
  const double tap_rate = taps ? static_cast<double>(taps->sample_rate.load(std::memory_order_relaxed)) : 0.0;
  // The rate the device reports counts only above 1000; a missing tap set or an unset rate of 0
  // falls back to the instance's rate.
  refresh_kit_view(st, cmd.state, tap_rate > 1000.0 ? tap_rate : ctx.instance.sample_rate(), ctx.now);
  read_meters(ctx, st, holds);
  // view_load_key belongs to the view just refreshed, so the job is looked up after it.
  const KitJobStatus job = kit_job_status(st.view_load_key);

  dl->AddRectFilled(rect.min, rect.max, im(druvon_color::background));
  const std::optional<MissingKit> missing =
      st.view_missing_id ? std::optional<MissingKit>(missing_kit_of(*st.view_missing_id)) : std::nullopt;
  const std::string title = st.view_kit ? st.view_kit->name : missing ? missing->title : "No kit loaded";
  // A span owns nothing, so kit_list has to stay as it is until the header is drawn. The request
  // on the next line touches only the pending flag and the time asked.
  const std::span<const Json> installed = installed_kits(st.kit_list);
  if (!st.kit_list && !st.kits_pending) request_kit_list(ctx, st, false);

  const float W = rect.width() - 16.0f;
  const bool wide = W >= 760.0f;
  draw_druvon_header(ctx, dl, rect, st, {track, title, installed, holds, job, wide});

  // 44 px are the 8 px margin, the 30 px header and a 6 px gap. On a very short panel the bottom
  // is held at the top, which gives an empty area instead of an inverted one.
  const Rect area{{rect.min.x + 8.0f, rect.min.y + 44.0f},
                  {rect.max.x - 8.0f, std::max(rect.min.y + 44.0f, rect.max.y - 8.0f)}};
  if (!st.view_kit) {
    // An open browser takes precedence over the card of a missing kit.
    if (!missing || st.browser_open) {
      if (!wide)
        centred_hint(dl, area, "Pick a kit: click the kit name above");
      else
        panel_card(dl, area, "KITS");
    } else {
      panel_card(dl, area, missing->title);
    }
    // The code below reads view_kit without a check and relies on this return.
    return;
  }

  const KitManifest& kit = *st.view_kit;
  // Comes before the lookup, so `selected` is null only when the kit has no pads.
  keep_selection(st, kit);
  const PadDef* selected = pad_on(kit, st.selected_pad);
  const float H = area.height();
  if (wide) {
    // 40 % of the width within limits: 1000 px gives 400, while 760 px would give 304 and is
    // raised to 380.
    const float left_w = clamp_to(0.4f * W, 380.0f, 600.0f);
    // Height kept free below the grid: the 250 px bus strip and one 8 px gap, or, from two mics
    // on, also 132 px for the mixer and a second gap, 398 px in all.
    const float B = kit.mics.size() >= 2 ? 250.0f + 132.0f + 16.0f : 250.0f + 8.0f;
    const Rect grid{area.min, {area.min.x + left_w, std::max(area.min.y, area.max.y - B)}};
    draw_pad_grid(ctx, dl, st, grid, track, kit.pads, st.selected_pad);
    const Rect bus{{grid.min.x, grid.max.y + 8.0f}, {grid.max.x, grid.max.y + 258.0f}};
    draw_kit_bus_strip(ctx, dl, bus, st, cmd);
    if (kit.mics.size() >= 2)
      panel_card(dl, {{bus.min.x, bus.max.y + 8.0f}, {bus.max.x, std::max(bus.max.y + 8.0f, area.max.y)}},
                 "MIC MIXER  \xC2\xB7  " + std::to_string(kit.mics.size()) + " MICS ON EVERY PAD");
    const Rect right{{grid.max.x + 8.0f, area.min.y}, {std::max(grid.max.x + 8.0f, area.max.x), area.max.y}};
    // The browser replaces the pad editor and leaves the grid and bus strip in place. The editor
    // gets the loaded kit only in the Ready state and null otherwise, with loading told to it
    // separately.
    if (st.browser_open)
      panel_card(dl, right, "KITS");
    else
      draw_pad_editor(ctx, dl, st, right, track, kit.pads, st.selected_pad,
                      job.state == KitJobStatus::State::Ready ? job.kit.get() : nullptr,
                      job.state == KitJobStatus::State::Loading);
    return;
  }

  // Compact: the grid at the left, the selected pad's name and a few knobs beside it.
  const Rect grid{area.min, {area.min.x + std::min(0.56f * W, 1.5f * H), area.max.y}};
  draw_pad_grid(ctx, dl, st, grid, track, kit.pads, st.selected_pad);
  const float cx0 = grid.max.x + 8.0f, cx1 = std::max(cx0, area.max.x);
  elided_text(dl, {{cx0, area.min.y}, {cx1, area.min.y + 18.0f}}, selected ? selected->name : "", 12.5f,
              druvon_color::text);
  // Knob diameter, a third of the height left after fixed spacing: 220 px gives 22, 200 px would
  // give 15.3 and is raised to 18.
  const float s = clamp_to((H - 24.0f - 114.0f - 16.0f) / 3.0f, 18.0f, 32.0f);
  const float row1 = area.min.y + 24.0f;
  const float row2 = row1 + (s + 34.0f) + 4.0f;
  static constexpr PadKnobItem kRow1[] = {{2, "TUNE"}, {7, "DECAY"}};
  static constexpr PadKnobItem kRow2[] = {{0, "LEVEL"}, {13, "DRIVE"}};
  if (selected) {
    pad_knob_row(ctx, dl, st, {{cx0, row1}, {cx1, row1 + s + 34.0f}}, s, track, st.selected_pad, kRow1,
                 druvon_color::accent);
    pad_knob_row(ctx, dl, st, {{cx0, row2}, {cx1, row2 + s + 34.0f}}, s, track, st.selected_pad, kRow2,
                 druvon_color::accent);
  }
  const float row2_bottom = row2 + s + 34.0f;
  // The third row appears only if it fits under the second. At H = 220, s is 22 and 80 px remain
  // against 74 needed, so it is drawn; at H = 200, s is 18 and 68 px fall short of 70.
  if (area.max.y - row2_bottom > s + 52.0f) {
    const float ky = row2_bottom + s / 2.0f + 6.0f;
    // On a narrow column the gap is half its width, which puts the knobs at one quarter and three
    // quarters of it.
    const float mid = (cx0 + cx1) / 2.0f, gap = std::min((cx1 - cx0) / 2.0f, s + 62.0f);
    // As played under the mix, like the kit bus strip's, so a width change never changes the reading.
    kit_param_knob(ctx, dl, st, mid - gap / 2.0f, ky, s, cmd, "glue", "GLUE", druvon_color::accent, percent_or_off_text);
    kit_param_knob(ctx, dl, st, mid + gap / 2.0f, ky, s, cmd, "room", "ROOM", druvon_color::accent, percent_or_off_text);
  }
  spaced_label(dl, {(cx0 + cx1) / 2.0f, area.max.y - 6.0f}, {Align::Centre, Align::Max}, "EXPAND FOR THE FULL KIT",
               druvon_color::grey);
}

void druvon_panel_frame(PanelCtx& ctx, ImDrawList* dl, const Rect& rect) {
  struct Held {
    DruvonPanelState state;
    PeakHolds holds{};
  };
  const ImGuiID id = widget_id("druvon_state", kScope, "panel");
  // The local shared pointer keeps the record alive through the whole frame, even if the widget
  // memory moves or drops its entry while the panel draws.
  std::shared_ptr<Held> held;
  if (auto* kept = widget_memory<std::shared_ptr<Held>>(id)) held = *kept;
  if (!held) {
    held = std::make_shared<Held>();
    widget_memory_put(id, held);
  }
  const CommandContext& cmd = ctx.command_context();
  draw_druvon_panel(ctx, dl, rect, "plugin", cmd, held->holds, held->state);
}

}  // namespace hm
