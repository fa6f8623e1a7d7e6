/*
 * Holds the phaser's catalog entry and the range and default of each parameter.
 */
#include "engine/dsp/modfx/rows.h"

namespace hm {

namespace {

// The upper limit for stages equals Phaser::kMaxStages, to which apply_params clamps. At the
// defaults, depth 0.7 sweeps 1.75 octaves each way, so the corner moves between about 238 and 2691
// Hz around 800.
constexpr ParamSpec kPhaserParams[] = {
    {"stages", "stages",
     "all-pass stages: 2 is subtle, 4-6 the classic swirl, 8-12 deep and vocal",
     2, 12, 6},
    {"rate_hz", "Hz", "sweep rate when sync is 0", 0.02, 10, 0.4},
    {"sync", "beats",
     "sweep cycle locked to the song in beats (1 = a quarter note, 4 = a bar); 0 = free",
     0, 16, 0},
    {"depth", "", "how far the notches sweep (up to ±2.5 octaves)", 0, 1, 0.7},
    {"feedback", "", "resonance: sharper, ringing notches; negative moves them", -0.9, 0.9, 0.3},
    {"center_hz", "Hz", "middle of the sweep", 100, 4000, 800},
    {"spread", "deg", "right channel's sweep offset; 0 = mono, 180 = opposite", 0, 180, 90},
    {"mix", "", "dry/wet; 0.5 gives the deepest notches", 0, 1, 0.5},
};

}  // namespace

// constinit makes the compiler reject any initialiser that would have to run at startup, so the
// entry is ready before dynamic initialisation.
constinit const DeviceInfo phaser_info{
    "phaser", "Phaser",
    "Stereo phaser: 2-12 all-pass stages swept by an LFO, free (rate_hz) or locked to the song "
    "(sync in beats per cycle). feedback sharpens the notches, center_hz sets where they sweep, "
    "spread offsets the right side for width. Slow and subtle on keys and guitars, deep on pads "
    "and drums.",
    kPhaserParams, false};

}  // namespace hm
