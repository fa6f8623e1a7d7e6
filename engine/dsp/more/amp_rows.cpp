/*
 * Holds the amp's parameter table and the device description that carries it.
 */
#include "engine/dsp/more/rows.h"

namespace hm {

namespace {

// A row ends with lowest value, highest value and default. The names must match the keys in
// Amp::apply_params, which turns the dB gains into linear factors.
constexpr ParamSpec kAmpParams[] = {
    {"model", "enum", "0 clean, 1 crunch, 2 high gain", 0, 2, 1},
    {"gain_db", "dB", "preamp gain", 0, 48, 24},
    {"bass", "dB", "tone stack bass", -12, 12, 0},
    {"mid", "dB", "tone stack mid", -12, 12, 0},
    {"treble", "dB", "tone stack treble", -12, 12, 0},
    {"presence", "dB", "presence (4 kHz)", -12, 12, 0},
    {"cab", "bool", "speaker cabinet on/off", 0, 1, 1},
    {"level_db", "dB", "output level", -36, 12, -10},
};

}  // namespace

constinit const DeviceInfo amp_info{
    "amp", "Amp",
    "Guitar/bass amp simulator with cabinet. model 0 clean, 1 crunch, 2 high gain. Put it first on "
    "a DI guitar or bass; also useful subtly on vocals or keys for grit.",
    kAmpParams, false};

}  // namespace hm
