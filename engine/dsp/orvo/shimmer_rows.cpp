/*
 * Defines the shimmer reverb's catalog entry and its parameter rows, which the entry refers to.
 */
#include "engine/dsp/orvo/rows.h"

namespace hm {

namespace {

// The three numbers closing a row are minimum, maximum and default, so predelay_ms runs from 0 to
// 250 and starts at 20. The numbers in the `pitch` text are the values that row takes, so text and
// range have to change together.
constexpr ParamSpec kShimmerParams[] = {
    {"decay_s", "s", "time for the tail to die away", 0.3, 40, 6},
    {"size", "", "size of the space", 0, 1, 0.8},
    {"damping", "", "high-frequency damping", 0, 1, 0.3},
    {"shimmer", "", "how much of the tail is fed back pitch-shifted: the rising halo", 0, 1, 0.4},
    {"pitch", "enum",
     "interval of the shimmer: 0 octave, 1 fifth, 2 two octaves, 3 octave down",
     0, 3, 0},
    {"mod", "", "slow movement inside the tail", 0, 1, 0.3},
    {"freeze", "bool", "hold the current tail forever and stop taking new sound", 0, 1, 0},
    {"predelay_ms", "ms", "pre-delay", 0, 250, 20},
    {"low_cut", "Hz", "high-pass on the wet signal", 20, 1000, 180},
    {"mix", "", "dry/wet", 0, 1, 0.3},
};

}  // namespace

// constinit demands compile-time initialisation, so static initialisers elsewhere can use the
// entry whatever order they run in.
constinit const DeviceInfo shimmer_info{
    "shimmer", "Shimmer Reverb",
    "Long reverb with a pitch-shifted halo: part of the tail is fed back an octave up (or a fifth, "
    "two octaves, an octave down), so it rises and glows. decay_s runs up to 40 s, mod keeps the "
    "tail moving and freeze holds it forever. Ambient pads, swells and endings.",
    kShimmerParams, false};

}  // namespace hm
