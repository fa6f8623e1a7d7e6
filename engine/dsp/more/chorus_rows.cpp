/*
 * Holds the chorus's parameter table and the device description that carries it.
 */
#include "engine/dsp/more/rows.h"

namespace hm {

namespace {

// The names and defaults repeat the keys and fallbacks in Chorus::apply_params, so change both
// together.
constexpr ParamSpec kChorusParams[] = {
    {"rate_hz", "Hz", "modulation rate", 0.05, 8, 0.8},
    {"depth_ms", "ms", "modulation depth", 0, 10, 3},
    {"delay_ms", "ms", "base delay", 1, 40, 12},
    {"feedback", "", "feedback", 0, 0.9, 0},
    {"mix", "", "wet level", 0, 1, 0.4},
};

}  // namespace

constinit const DeviceInfo chorus_info{
    "chorus", "Chorus",
    "Stereo chorus / doubler. Short delay_ms with feedback gets flanger-like; rate near 0.3 with "
    "depth 5 thickens pads and backing vocals.",
    kChorusParams, false};

}  // namespace hm
