#pragma once
// What the saturator's panel draws, worked out apart from the drawing: the settings as the
// device reads them, the pictures (transfer curve, a sine through it, its harmonics), the drive
// zones, the meter smoothing and where every element of the panel goes. Pure.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panels/theme/draw_list.h"

namespace hm {

// The saturator's settings as its device reads them.
struct SaturatorLook {
  std::uint8_t mode = 4;
  float drive_db = 6.0f;
  bool punish = false;
  bool auto_gain = true;
  float mix = 1.0f;
  float output_db = 0.0f;
  float drive_gain = 1.0f;    // 10^((drive_db + 18 with punish) / 20)
  float compensation = 1.0f;  // auto_gain_compensation of the mode, drive gain and switch
  float output_gain = 1.0f;
};

// [any-thread] mode rounded and limited to 0..8, the switches on above 0.5.
SaturatorLook saturator_look(double drive_db, double mode, double mix, double output_db, double punish,
                             double auto_gain);
// [any-thread] What the device makes of x: the wet curve at drive, compensated, mixed with the
// dry x and trimmed.
float saturator_transfer(const SaturatorLook& look, float x);

// The transfer card's graph: (x, y) of -1..1 at centre + (x half_w, -y half_h).
struct TransferGraph {
  ImVec2 centre;
  float half_w = 0, half_h = 0;
  ImVec2 at(float x, float y) const { return {centre.x + x * half_w, centre.y - y * half_h}; }
};
// [any-thread] The graph of a transfer card: its centre 6 px low, 12 and 14 px in from its sides.
TransferGraph transfer_graph(const Rect& card);
// [any-thread] y = x over 101 points (picture 10).
std::vector<ImVec2> saturator_identity_picture(const TransferGraph& g);
// [any-thread] The transfer curve over -1..1 in 201 points, limited to +-1.25 (picture 11).
std::vector<ImVec2> saturator_transfer_picture(const SaturatorLook& look, const TransferGraph& g);
// [any-thread] The stretch the signal uses, -peak..peak, in 41 points.
std::vector<ImVec2> saturator_used_stretch(const SaturatorLook& look, const TransferGraph& g, float peak);

// [any-thread] The probe amplitude: the live peak above 0.003, else 0.5 (-6 dB).
float saturator_probe_amplitude(float displayed_peak);
// [any-thread] The probe level in half-decibel steps (part of the sine pictures' key).
float saturator_level_key(float amplitude);
// [any-thread] Two periods of a sine across the card, as it goes in (picture 12) and as it comes
// out at amplitude a (picture 13), both scaled by 1/1.6 of the half height.
std::vector<ImVec2> saturator_sine_in_picture(const Rect& card);
std::vector<ImVec2> saturator_sine_out_picture(const SaturatorLook& look, float amplitude, const Rect& card);
// [any-thread] The magnitudes m_0..m_10 of one period of the output at amplitude a (m_0 = 0);
// picture 14 keeps them as the x of eleven points.
std::array<float, 11> saturator_harmonics(const SaturatorLook& look, float amplitude);
// [any-thread] 100 sqrt(sum over k = 2..10 of (m_k / m_1)^2).
float saturator_thd(const std::array<float, 11>& m);
// [any-thread] dB of harmonic k relative to the fundamental, floored at -120.
float harmonic_db(const std::array<float, 11>& m, int k);

// The drive column's four zones, from -24 dB up in 12 dB steps.
struct DriveZone {
  std::string_view name;
  float low_db, high_db;
  Rgba color;
};
extern const std::array<DriveZone, 4> kDriveZones;
// [any-thread] The zone holding the level (the top one at exactly +24 dB), none outside.
std::optional<std::size_t> active_drive_zone(float level_db);
// [any-thread] 0 at -24 dB, 1 at +24 dB.
float drive_fraction(float level_db);

// What the panel keeps between frames.
struct SaturatorPanelState {
  float peak = 0.0f;          // displayed input peak, linear
  float level_db = -140.0f;   // displayed level entering the curve
};
// [any-thread] One frame of the meters: a peak and a level rise at once and fall by 8 % and 6 %
// of the gap per frame; stopped, the peak falls to 0 and the level to -60 dB.
void step_saturator_meters(SaturatorPanelState& s, bool running, float input_peak, float curve_peak);

// Where the panel's elements go in the display above its knob card.
struct SaturatorLayout {
  Rect modes, classic, auto_gain, oversample;  // the top row
  Rect transfer, drive, sine, harmonics;       // the cards
};
// [any-thread]
SaturatorLayout saturator_layout(const Rect& display);

}  // namespace hm
