/*
 * Holds the imager's parameter table and the device description that carries it.
 */
#include "engine/dsp/more/rows.h"

namespace hm {

namespace {

// The names and defaults repeat those in StereoImager::apply_params, where mono_below takes effect
// from 20 Hz.
constexpr ParamSpec kImagerParams[] = {
    {"width", "", "side level multiplier", 0, 2, 1},
    {"mono_below", "Hz", "make everything below this mono; 0 = off", 0, 400, 0},
    {"output_db", "dB", "output trim", -12, 12, 0},
};

}  // namespace

constinit const DeviceInfo imager_info{
    "imager", "Stereo Imager",
    "Stereo width (mid/side) and bass mono. width 0 = mono, 1 = unchanged, 2 = double the sides. "
    "mono_below keeps the low end centred.",
    kImagerParams, false};

}  // namespace hm
