/*
 * Holds the multiband compressor's parameter table and the info entry that publishes it, which the
 * device record points to.
 */
#include "engine/dsp/more/rows.h"

namespace hm {

namespace {

// Each row gives key, unit, description, minimum, maximum and default. The highest low_freq, 500
// Hz, times the 1.5 spacing kept by high_crossover is 750 Hz, still under the 800 Hz minimum of
// high_freq, so values inside these ranges already meet that spacing.
constexpr ParamSpec kMultibandParams[] = {
    {"low_freq", "Hz", "low/mid crossover", 40, 500, 150},
    {"high_freq", "Hz", "mid/high crossover", 800, 10000, 3000},
    {"low_threshold_db", "dB", "low band threshold", -60, 0, -20},
    {"low_ratio", ":1", "low band ratio", 1, 10, 2},
    {"low_gain_db", "dB", "low band output gain", -12, 12, 0},
    {"mid_threshold_db", "dB", "mid band threshold", -60, 0, -20},
    {"mid_ratio", ":1", "mid band ratio", 1, 10, 2},
    {"mid_gain_db", "dB", "mid band output gain", -12, 12, 0},
    {"high_threshold_db", "dB", "high band threshold", -60, 0, -20},
    {"high_ratio", ":1", "high band ratio", 1, 10, 2},
    {"high_gain_db", "dB", "high band output gain", -12, 12, 0},
    {"attack_ms", "ms", "attack (all bands)", 0.5, 200, 15},
    {"release_ms", "ms", "release (all bands)", 20, 1000, 150},
};

}  // namespace

// The extern declaration in rows.h gives this const object external linkage; without that include
// the record could not link to it.
constinit const DeviceInfo multiband_info{
    "multiband", "Multiband Compressor",
    "Three-band compressor (crossovers at low_freq and high_freq). For controlling low end on a "
    "bass or the mix bus, taming harsh upper mids only when they jump out, or gluing a master. "
    "Takes a sidechain key (fx_sidechain): each band then follows the same band of the key.",
    kMultibandParams, false};

}  // namespace hm
