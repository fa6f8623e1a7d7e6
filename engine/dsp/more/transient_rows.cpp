/*
 * Holds the transient shaper's two parameter rows and its info entry.
 */
#include "engine/dsp/more/rows.h"

namespace hm {

namespace {

// The keys must match the strings apply_params looks up. With both values at 0 the gain target
// stays 0 dB whatever the envelopes do.
constexpr ParamSpec kTransientParams[] = {
    {"attack_db", "dB", "boost or soften the hit", -12, 12, 0},
    {"sustain_db", "dB", "lengthen or shorten the tail", -12, 12, 0},
};

}  // namespace

constinit const DeviceInfo transient_info{
    "transient", "Transient Shaper",
    "Level-independent attack and sustain control. More attack for punch on drums, less sustain to "
    "dry up room or ring.",
    kTransientParams, false};

}  // namespace hm
