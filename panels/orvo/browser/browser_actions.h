#pragma once
// What the PRESETS view does besides drawing: its keys, loading, closing, the audition queue and
// saving the present sound. Commands leave through the panel context.
#include <array>
#include <cstdint>
#include <string_view>

#include "panels/orvo/browser/preset_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// The browser's keys of one frame. They are hidden from every widget that runs until
// `give_back` (the search field among them), so the list keeps them while the field has focus.
struct BrowserKeys {
  int step = 0;  // arrows 1, page keys 10, summed
  bool enter = false;
  bool escape = false;

  // [gui-thread] the keys as they were, for the widgets after the hidden stretch.
  void give_back();

  std::array<int, 6> held{};       // toolkit key indices hidden, -1 for none
  std::array<float, 6> duration{};  // their press durations before hiding
};

// [gui-thread] reads arrow, page, Enter and Escape presses without modifiers and hides them.
BrowserKeys orvo_browser_keys();

// [gui-thread] stops a playing preview, drops a pending audition and loads the preset.
void orvo_load_preset(PanelCtx& ctx, OrvoBrowserState& state, std::string_view track, std::string_view name);

// [gui-thread] back to the previous view (SYNTH when that was PRESETS); the list is rebuilt on
// the next opening and a playing preview stops.
void orvo_close_browser(PanelCtx& ctx, OrvoBrowserState& state, std::uint8_t& view, std::uint8_t previous_view);

// [gui-thread] a newer queue replaces an older one, so a burst of selections plays only the last.
void orvo_queue_audition(OrvoBrowserState& state, std::string_view name, double now);
// [gui-thread] sends the pending audition unless its time has not come or one is in flight.
void orvo_send_pending_audition(PanelCtx& ctx, OrvoBrowserState& state);
// [gui-thread] takes the audition reply: any reply ends the flight, an error shows in the status line.
void orvo_take_audition_reply(PanelCtx& ctx, OrvoBrowserState& state);

// [gui-thread] saves the present sound under the trimmed save name (nothing for a blank one), then
// shows the user's presets.
void orvo_save_sound(PanelCtx& ctx, OrvoBrowserState& state, std::string_view track);

}  // namespace hm
