#pragma once
// The explanatory pictures of the generic effect panel for the devices built on one unit of
// the Orvo effects rack, drawn into the panel's display well from parameter and meter values.
#include <imgui.h>

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "engine/dsp/orvo/filter/orvo_filter.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/drag_state.h"

namespace hm {

struct PictureInputs {
  FunctionRef<double(std::string_view)> value;  // a parameter's present value by name
  std::span<const double> meters;               // the device's readouts, zeros without a `TapSet`
  bool has_meters = false;
  bool live = false;      // live meters and no muted look
  double play_bars = 0;   // the song position in bars
};

// [any-thread] Multiband squash: a band's gain in dB at input level L dB.
double ott_gain_db(double amount, double level_db);
// [any-thread] Cycles per 4/4 bar of a rack `rate` index (0 counts as 1, at most 15).
double rack_cycles_per_bar(double rate);
// [any-thread] The gater's level (1 open, 1 - depth closed) at cycle position p.
double gater_level(int pattern, double depth, double p);
// [any-thread] The pump's level at cycle position p.
double pump_level(int shape, double depth, double p);
// A level at cycle position p for a shape or pattern and a depth: `pump_level` or `gater_level`.
using RackLevelFn = double (*)(int shape, double depth, double p);
// [any-thread] 601 points of one bar of level across P.
std::vector<ImVec2> rack_level_curve(RackLevelFn level, double depth, int shape, double rate, const Rect& p);
// [any-thread] The shifted partials of f strictly inside 0..2400 Hz (two in ring mode).
std::vector<double> shifted_partials(double f, double shift_hz, bool ring);
// [any-thread] The shimmer tail's level in dB at t seconds, and the halo's.
double shimmer_tail_db(double t, double decay_s, bool frozen);
double shimmer_halo_db(double t, double decay_s, double shimmer);

// [any-thread] The distortion picture's curve at x: the unit's shaping mixed with the dry x.
double distortion_picture_y(unsigned type, double x, double drive_db, double mix);

// [any-thread] The auto-wah's filter at one cutoff: band-pass for `type` 0, low-pass above 0.5.
OrvoFilterSettings autowah_picture_setting(double type, double cutoff_hz, double res);

// A device's picture in the generic panel's display well (plot area = well less 14 px left and
// right, 22 px top and bottom); the caller clips. Each device's own panel file hands its one
// to the generic panel.
using GenericPictureFn = void (*)(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba accent);

// [gui-thread] The pictures of the devices built on one rack unit.
void ott_picture(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba accent);
void pump_picture(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba accent);
void gater_picture(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba accent);
void shifter_picture(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba accent);
void shimmer_picture(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba accent);
void distortion_picture(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba accent);
void autowah_picture(ImDrawList* dl, const PictureInputs& in, const Rect& well, Rgba accent);

}  // namespace hm
