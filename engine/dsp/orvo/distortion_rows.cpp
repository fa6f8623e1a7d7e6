/*
 * Holds the distortion's parameter table and its info entry.
 */
#include "engine/dsp/orvo/rows.h"

namespace hm {

namespace {

// Ten shapers are numbered from 0, so the maximum of type is 9 and its default 1 is the tube. A
// drive of 12 dB is a factor of about 4 in amplitude, and 36 dB about 63. By default tone_hz and
// pre_hz sit at the open ends of their ranges.
constexpr ParamSpec kDistortionParams[] = {
    {"type", "enum",
     "shaper: 0 soft (tape), 1 tube, 2 hard clip, 3 fuzz, 4 fold, 5 bitcrush, 6 diode, 7 sinefold, "
     "8 downsample, 9 asym",
     0, 9, 1},
    {"drive_db", "dB", "drive; the output is level-compensated", 0, 36, 12},
    {"tone_hz", "Hz", "low-pass after the shaper", 500, 20000, 20000},
    {"mix", "", "dry/wet", 0, 1, 1},
    {"pre_hz", "Hz",
     "high-pass before the shaper: keeps the low end from fuzzing out",
     20, 2000, 20},
    {"dynamics", "",
     "1 = output follows the input's level exactly, so drive changes tone and not loudness",
     0, 1, 0},
};

}  // namespace

// The shapers are listed in the same order as in the type row; a change to one list has to be made
// in both.
constinit const DeviceInfo distortion_info{
    "distortion", "Distortion",
    "Distortion with ten shapers, from warm grit to total destruction. type: soft (tape), tube, "
    "hard clip, fuzz, fold, bitcrush, diode, sine fold, downsample, asymmetric. drive_db pushes "
    "into the shaper with the level compensated, pre_hz lets the low end pass around it, tone_hz "
    "darkens the result, and dynamics 1 makes the output follow the input's level so drive changes "
    "the tone and not the loudness.",
    kDistortionParams, false};

}  // namespace hm
