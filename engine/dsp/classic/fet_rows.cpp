/*
 * Holds the FET compressor's parameter rows and the DeviceInfo that wraps them, as constant data
 * that fet_record.cpp refers to by address.
 */
#include "engine/dsp/classic/rows.h"

namespace hm {

namespace {

// Each row ends in minimum, maximum and default. FetCompressor::apply_params repeats these
// defaults as its fallbacks and clamps attack_us, release_ms and mix to the same ranges, so a
// change here must be made there too. The ratio row only sets the span; snapping to a step happens
// outside the table.
constexpr ParamSpec kFetParams[] = {
    {"input_db", "dB",
     "drive into the fixed threshold: more input means more compression and more colour",
     -12, 36, 6},
    {"output_db", "dB", "output level after compression", -36, 12, 0},
    {"attack_us", "us",
     "attack in microseconds: 20 grabs the very front of a transient, 800 lets some snap through",
     20, 800, 200},
    {"release_ms", "ms",
     "release: 50 ms is the fast, breathing setting, 1100 ms the smooth one",
     50, 1100, 250},
    {"ratio", ":1", "4, 8, 12 or 20 (snaps to the nearest)", 4, 20, 4},
    {"all", "bool",
     "all ratios at once: harder than 20:1 with an odd knee that over-compresses loud hits, slower "
     "attack, faster release, more distortion and pumping (drum smash)",
     0, 1, 0},
    {"mix", "", "dry/wet; below 1 is parallel compression", 0, 1, 1},
};

}  // namespace

constinit const DeviceInfo fet_info{
    "fet", "FET Compressor",
    "Fast, aggressive character compressor: the first compressor in a vocal chain to catch peaks, "
    "and the one that smashes drums. Turn `input_db` up to drive it into its fixed threshold (more "
    "input = more compression and more colour), bring `output_db` down to match. Attack in "
    "microseconds (20-800), release 50-1100 ms, ratio 4/8/12/20, and `all` for every ratio at once "
    "(over-compression, distortion and pumping; use it in parallel with mix 0.3-0.5). Harmonic "
    "colour rises with gain reduction.",
    kFetParams, false};

}  // namespace hm
