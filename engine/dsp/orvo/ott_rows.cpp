/*
 * Holds the parameter rows and the device description of the multiband compressor, which its
 * device record reaches through ott_info.
 */
#include "engine/dsp/orvo/rows.h"

namespace hm {

namespace {

// A row gives name, unit, help text, minimum, maximum and default: release_ms runs from 10 to 2000
// and starts at 120.
constexpr ParamSpec kOttParams[] = {
    {"amount", "", "depth of both the downward and upward compression", 0, 1, 0.5},
    {"attack_ms", "ms", "attack", 0.1, 200, 10},
    {"release_ms", "ms", "release", 10, 2000, 120},
    {"makeup_db", "dB", "make-up gain", -12, 24, 0},
    {"mix", "", "dry/wet", 0, 1, 1},
};

}  // namespace

constinit const DeviceInfo ott_info{
    "ott", "Multiband Squash",
    "Three-band upward and downward compression: loud parts squeezed down and quiet detail lifted "
    "up, band by band. amount sets the depth of both, attack_ms and release_ms how fast the bands "
    "react, makeup_db brings the level back. The hyped, in-your-face sound on basses, leads and "
    "vocals; mix below 1 for parallel use.",
    kOttParams, false};

}  // namespace hm
