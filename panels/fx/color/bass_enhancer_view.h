#pragma once
// What the bass enhancer's panel draws, worked out apart from the drawing: the low-frequency
// axis, the bars of the note and its added harmonics, and the harmonics meter. Pure.
#include <imgui.h>

#include <array>
#include <string>
#include <vector>

#include "panels/theme/draw_list.h"

namespace hm {

// [any-thread] The x of a frequency on the 20 Hz .. 2 kHz axis over the plot rect q.
float bass_axis_x(const Rect& q, double hz);

// [any-thread] The note the crossover leaves (0.55 of it, at least 25 Hz) with its level
// bass_db - 6, then the 2nd, 3rd and 4th harmonic with their levels through the device's
// harmonic band-pass (-120 dB when there are none): four (Hz, dB) pairs.
std::vector<ImVec2> bass_harmonic_bars(float freq, float harmonics, float bass_db, float sample_rate);

// [any-thread] The top of a bar of `level_db` over the display d: a full bar at 0 dB reaches
// 59 px below d's top, -54 dB and less sits at the base 16 px above its bottom.
float bass_bar_top(const Rect& d, float level_db);

// [any-thread] The held meter level after one frame: up at once, else 8 % of the gap down.
float next_held_level(float held_db, float level_db);
// [any-thread] The meter's value text: the held level without decimals, "—" when not live or
// at or below -60 dB.
std::string bass_meter_text(float held_db, bool live);

// What the panel keeps between frames.
struct BassEnhancerPanelState {
  float held_db = -90.0f;  // the harmonics meter, empty at first
};

}  // namespace hm
