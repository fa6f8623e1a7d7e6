/*
 * Holds the gater's parameter rows and the device info that points to them, as constant data
 * without any processing.
 */
#include "engine/dsp/orvo/rows.h"

namespace hm {

namespace {

// The three numbers closing a row are minimum, maximum and default: rate runs 1 to 15 and starts
// at 13, a 1/16 cycle.
constexpr ParamSpec kGaterParams[] = {
    {"rate", "enum",
     "cycle length: 1 = 4 bars, 2 = 2 bars, 3 = 1 bar, 4 = 1/2, 5 = 1/2t, 6 = 1/4d, 7 = 1/4, 8 = "
     "1/4t, 9 = 1/8d, 10 = 1/8, 11 = 1/8t, 12 = 1/16d, 13 = 1/16, 14 = 1/16t, 15 = 1/32",
     1, 15, 13},
    {"pattern", "enum",
     "16-step pattern: 0 eighths, 1 sixteenths, 2 offbeat, 3 gallop, 4 tresillo, 5 syncopated, 6 "
     "broken, 7 rolling",
     0, 7, 3},
    {"depth", "", "how far closed steps are turned down", 0, 1, 1},
    {"smooth", "", "edge softness", 0, 1, 0.1},
    {"mix", "", "dry/wet", 0, 1, 1},
};

}  // namespace

// constinit makes the compiler reject any run-time initialisation, so other static data can refer
// to this at start-up.
constinit const DeviceInfo gater_info{
    "gater", "Gater",
    "Tempo-synced gate: chops the sound with one of eight 16-step patterns (eighths, sixteenths, "
    "offbeat, gallop, tresillo, syncopated, broken, rolling). rate sets the cycle, depth how far "
    "closed steps drop and smooth how soft the edges are. Trance gates on pads and vocals, rhythm "
    "out of anything sustained.",
    kGaterParams, false};

}  // namespace hm
