/*
 * Holds the gate's parameter table and the catalog entry that points to it.
 */
#include "engine/dsp/builtin/rows.h"

namespace hm {

namespace {

// The numbers are minimum, maximum and default. Names and defaults repeat those in
// Gate::apply_params, so change both together: a renamed row would no longer reach its setting.
// The default range of -40 dB gives a closed gain of 0.01.
constexpr ParamSpec kGateParams[] = {
    {"threshold_db", "dB", "opens above this level", -80, 0, -45},
    {"range_db", "dB", "attenuation when closed", -80, 0, -40},
    {"attack_ms", "ms", "opening time", 0.1, 50, 1},
    {"hold_ms", "ms", "hold before closing", 0, 500, 60},
    {"release_ms", "ms", "closing time", 5, 1000, 120},
};

}  // namespace

constinit const DeviceInfo gate_info{
    "gate", "Gate",
    "Noise gate / expander. Takes a sidechain key from another track or bus (fx_sidechain), so one "
    "track can open another.",
    kGateParams, false};

}  // namespace hm
