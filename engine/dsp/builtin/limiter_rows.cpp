/*
 * Holds the limiter's parameter table and the catalog entry that points to it.
 */
#include "engine/dsp/builtin/rows.h"

namespace hm {

namespace {

// Names and defaults repeat those in Limiter::apply_params and must change with them. The ceiling
// stops at 0 dB, a gain of 1.0, so no setting within the range lets the output pass full scale.
constexpr ParamSpec kLimiterParams[] = {
    {"gain_db", "dB", "input gain", -12, 24, 0},
    {"ceiling_db", "dB", "output ceiling", -12, 0, -1},
    {"release_ms", "ms", "release time", 10, 1000, 120},
};

}  // namespace

// The 5 ms is text only: Limiter::prepare fixes the look-ahead at 0.005 of the sample rate, 240
// samples at 48 kHz, so a change there must be repeated here.
constinit const DeviceInfo limiter_info{
    "limiter", "Limiter",
    "Look-ahead brickwall limiter (5 ms). Push `gain_db` into `ceiling_db` for loudness.",
    kLimiterParams, false};

}  // namespace hm
