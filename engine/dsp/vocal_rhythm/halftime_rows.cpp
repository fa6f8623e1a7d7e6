/*
 * Holds the constant catalog entry of the halftime effect: a table of parameter rows wrapped in
 * one descriptor, which the device record points to and the benchmark cases draw their default
 * parameter map from.
 */
#include "engine/dsp/vocal_rhythm/rows.h"

namespace hm {

namespace {

// Each row ends with minimum, maximum and default; the defaults equal the member initialisers in
// Halftime, so change both together. A pattern string reads left to right from bit 0: "...x...x"
// sets bits 3 and 7, 8 + 128 = 136.
constexpr ParamSpec kHalftimeParams[] = {
    {"mode", "enum",
     "0 halftime (half speed, an octave down), 1 stutter (repeat the first slice), 2 reverse (each "
     "slice played backwards), 3 tape stop (slows to a halt); settable by name",
     0, 3, 0},
    {"length_beats", "beats",
     "the window, synced to the beat grid: 4 = one bar of 4/4, 2 = half a bar, 1 = a beat",
     0.25, 8, 4},
    {"slice_beats", "beats",
     "stutter / reverse slice: 1 = 1/4 note, 0.5 = 1/8, 0.25 = 1/16, 0.125 = 1/32",
     0.0625, 2, 0.25},
    {"active", "bool",
     "effect on; automate it per bar to throw the effect in only where wanted",
     0, 1, 1},
    {"pattern", "steps",
     "which of every eight windows are affected, one bit per window (bit 0 = the first): 255 all, "
     "128 only the 8th, 136 the 4th and 8th; or a string like \"...x...x\"",
     0, 255, 255},
    {"mix", "", "dry/wet while the effect is on", 0, 1, 1},
    {"smooth_ms", "ms", "crossfade at every jump, so slices do not click", 1, 20, 4},
};

}  // namespace

// Constant initialisation means static initialisers in other sources can read this in any order. A
// namespace-scope const is local to its source unless declared extern first, so the include of
// rows.h must stay.
constinit const DeviceInfo halftime_info{
    "halftime", "Halftime / Stutter",
    "Tempo-synced rhythm effect on whatever plays through it: halftime (the window plays at half "
    "speed, an octave down: the half-time drop), stutter (the first slice repeats, 1/4 to 1/32), "
    "reverse (slices played backwards) and tape stop (slows to a halt). length_beats is the synced "
    "window (4 = a bar), slice_beats the stutter/reverse slice. pattern picks which of every eight "
    "windows are hit, or automate active per bar: \"halftime the last bar\" is length 4 with "
    "pattern \".......x\" (or active automated on for that bar only). No latency. On a bus or the "
    "master it does the whole mix.",
    kHalftimeParams, false};

}  // namespace hm
