/*
 * Holds the de-esser's parameter table and descriptive text as constant data.
 */
#include "engine/dsp/builtin/rows.h"

namespace hm {

namespace {

// With the defaults, a detector level of -20 dB is 10 dB over, and amount_db caps the reduction at
// 8.
constexpr ParamSpec kDeesserParams[] = {
    {"freq", "Hz", "split frequency", 2000, 12000, 6000},
    {"threshold_db", "dB", "sibilance threshold", -60, 0, -30},
    {"amount_db", "dB", "maximum reduction", 0, 24, 8},
};

}  // namespace

constinit const DeviceInfo deesser_info{
    "deesser", "De-esser",
    "Split-band de-esser: compresses only the band above `freq` when sibilance crosses the "
    "threshold.",
    kDeesserParams, false};

}  // namespace hm
