#pragma once
// What the delay and reverb panels share: their texts and numbers worked out from parameter
// values, the tempo they follow and the output level of a meter tap. The panels themselves
// are `delay_panel` and `reverb_panel`, reached through the effect-panel entry.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/dsp/tap/tap.h"
#include "panels/kit/cards.h"
#include "panels/kit/curves.h"
#include "panels/kit/effect_panel.h"

namespace hm {

inline constexpr std::array<NoteRow, 6> kDelaySyncRows = {
    {{0, "Free"}, {0.25, "1/16"}, {0.5, "1/8"}, {1, "1/4"}, {2, "1/2"}, {4, "Bar"}}};
inline constexpr std::array<NoteRow, 5> kPredelaySyncRows = {
    {{0, "Free"}, {0.0625, "1/64"}, {0.125, "1/32"}, {0.25, "1/16"}, {0.5, "1/8"}}};

// The display of a space panel as `open_space_display` leaves it: filled, its contents clipped.
struct SpaceDisplay {
  ModFxLayout layout;
  bool tall = false;     // room for the header above the row of choices
  float row_top = 0.0f;  // top of the row of choices (styles, algorithms)
  const TapSet* taps = nullptr;  // the running device's, with its two meter taps
};
// [gui-thread] Lays out the panel, fills its display and clips to it; `close_space_display`
// pops the clip and draws the border.
SpaceDisplay open_space_display(ImDrawList* dl, const Rect& rect, const FxPanelEnv& env);
// [gui-thread]
void close_space_display(ImDrawList* dl, const SpaceDisplay& display);

// [gui-thread] The tempo at the song position, 20 at the least.
double space_panel_bpm(const FxPanelEnv& env);
// [any-thread] dB of the loudest of the newest 4 values of a tap (floor 1e-7); -140 before the
// tap received anything.
float newest_level_db(const Tap& tap);

// [any-thread] "1/8 · 250 ms" when synced, "350 ms · ≈ 1/8 D"-like when free.
std::string delay_time_text(double sync, double seconds, double beat);
// [any-thread] Seconds until the echoes have fallen 60 dB; the delay time itself without
// feedback.
double delay_t60(double feedback, double seconds);
// [any-thread] The note under the header: the tempo and t60.
std::string delay_tempo_note(double bpm, double t60);

// [any-thread] The step of the reverb picture's time axis for an axis end in seconds.
double reverb_time_step(double span);
// [any-thread] The time axis' text of t seconds with that step.
std::string reverb_time_text(double t, double step);

// [gui-thread]
void delay_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);
// [gui-thread]
void reverb_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);

}  // namespace hm
