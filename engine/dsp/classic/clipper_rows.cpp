/*
 * Declares the clipper's parameter table and the DeviceInfo that carries it, which the record in
 * clipper_record.cpp points to.
 */
#include "engine/dsp/classic/rows.h"

namespace hm {

namespace {

// Each row ends in minimum, maximum and default. The defaults agree with the starting values of
// Clipper's smoothed controls: a ceiling of -1 dB is 0.8912509 linear.
constexpr ParamSpec kClipperParams[] = {
    {"input_db", "dB", "drive into the clipper", -12, 24, 0},
    {"ceiling_db", "dB", "nothing comes out above this (before the output trim)", -24, 0, -1},
    {"shape", "", "0 hard clip, up to 1 soft: the width of the knee below the ceiling", 0, 1, 0.3},
    {"output_db", "dB", "output trim after clipping", -24, 6, 0},
    {"delta", "bool",
     "hear only what is being clipped off (input minus output), to set the drive by ear",
     0, 1, 0},
};

}  // namespace

constinit const DeviceInfo clipper_info{
    "clipper", "Clipper",
    "4x oversampled soft/hard clipper with a ceiling that is never exceeded. Shaves peaks off "
    "drums, 808s or a whole mix before the limiter so the limiter works less. `input_db` drives "
    "it, `shape` 0 hard to 1 soft, `delta` 1 plays only what is being clipped off. 48 samples of "
    "latency (1 ms at 48 kHz, compensated).",
    kClipperParams, false};

}  // namespace hm
