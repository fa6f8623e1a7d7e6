/*
 * Defines the frequency shifter's catalog entry and its parameter rows. The include matters beyond
 * the types: its extern declaration gives the const object below external linkage, without which
 * other source files could not link to it.
 */
#include "engine/dsp/orvo/rows.h"

namespace hm {

namespace {

// Each row ends with minimum, maximum and default. At the default of 20 Hz, partials at 100, 200
// and 300 Hz move to 120, 220 and 320.
constexpr ParamSpec kShifterParams[] = {
    {"shift_hz", "Hz",
     "shift every partial by this many Hz (not a pitch shift: harmonics go inharmonic). Small "
     "values = endless phasing",
     -2000, 2000, 20},
    {"mode", "enum",
     "0 shift (single sideband), 1 ring (ring modulator at the same frequency)",
     0, 1, 0},
    {"feedback", "", "feedback: spirals of shifted copies", 0, 0.9, 0},
    {"spread", "", "1 = the right channel shifts the opposite way", 0, 1, 0},
    {"mix", "", "dry/wet", 0, 1, 0.5},
};

}  // namespace

constinit const DeviceInfo shifter_info{
    "shifter", "Frequency Shifter",
    "Frequency shifter and ring modulator: moves every partial by the same number of Hz, so "
    "harmonics go inharmonic (not a pitch shift). A few Hz give endless phasing, large shifts "
    "metallic and bell-like tones; mode 1 ring-modulates instead. feedback spirals shifted copies, "
    "spread sends the right channel the other way.",
    kShifterParams, false};

}  // namespace hm
