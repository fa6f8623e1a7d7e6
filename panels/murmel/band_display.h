#pragma once
// Murmel's band display: across a logarithmic frequency axis, one column per vocoder band; the
// voice's band envelopes rise above a split line, the carrier bands as the voice shapes them
// hang below it (shifted sideways by the formant setting) with five fading echoes of earlier
// moments, and two lamps show the voice gate and a consonant taking over.
#include <imgui.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/dsp/tap/tap.h"
#include "panels/theme/draw_list.h"

namespace hm {

inline constexpr std::size_t kMaxBands = 32;
using BandLevels = std::array<float, kMaxBands>;

// The vocoder panel's state, kept by the editor while it is open; zeroed at first.
struct VocoderPanelState {
  std::string key;             // the panel key this state belongs to ("plugin")
  std::vector<float> scratch;  // tap blocks, reused frame after frame
  BandLevels voice_levels{};   // smoothed display levels 0..1
  BandLevels shaped_levels{};
  float held_sung = 0;  // last sung note seen above 1
  float hold_left = 0;  // seconds it is still shown
};

// The echo rows E1..E5 of one frame: 4, 8, 12, 16 and 20 blocks older than the newest.
using EchoRows = std::array<BandLevels, 5>;

// [any-thread] A 60 dB window ending at full scale: 1 gives 1, 0.001 and below give 0.
float display_level(float amplitude);
// [any-thread] A level rises at once and falls by min(14 dt, 1) of the distance per frame.
float smoothed_level(float stored, float level, float dt);
// [any-thread] Bands shown: the device's count once it runs, else the `bands` value, 8..32.
std::size_t band_count(const TapSet* taps, double bands);
// [any-thread] The colour of the band gradient (violet, magenta, pink, teal) at t in 0..1.
Rgba band_gradient(float t);

// [gui-thread] Reads the band taps into the state's levels and the echo rows (left at zero
// without taps, or with fewer than two).
void update_band_levels(VocoderPanelState& s, const TapSet* taps, std::size_t n, float dt, EchoRows& echoes);

struct BandDisplayInput {
  std::size_t n = 8;
  double low_hz = 90, high_hz = 9000, formant = 0;
  bool sidechain = false, gate_lit = false, consonant_lit = false;
};

// [any-thread] The split line's y of a display rectangle.
float band_split_y(const Rect& d);
// [any-thread] The axis x of a frequency in a display rectangle.
float band_axis_x(const Rect& d, double low_hz, double high_hz, double hz);

// [gui-thread] Paints the display into d.
void draw_band_display(ImDrawList* dl, const Rect& d, const BandDisplayInput& in, const VocoderPanelState& s,
                       const EchoRows& echoes);

}  // namespace hm
