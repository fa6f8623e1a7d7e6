/*
 * Holds the catalog data of the bass enhancer: its four parameters and the device entry that
 * carries them.
 */
#include "engine/dsp/color/rows.h"

namespace hm {

namespace {

// The `freq` range is narrower than the 20 to 400 Hz that BassEnhancer::apply_params accepts. The
// defaults equal its fallbacks, so change both together.
constexpr ParamSpec kBassenhParams[] = {
    {"freq", "Hz", "crossover: harmonics are generated from everything below it", 40, 250, 100},
    {"harmonics", "", "amount of generated harmonics", 0, 1, 0.5},
    {"bass_db", "dB", "level of the original band below freq", -24, 6, 0},
    {"output_db", "dB", "output level", -12, 12, 0},
};

}  // namespace

constinit const DeviceInfo bassenh_info{
    "bassenh", "Bass Enhancer",
    "Makes low bass audible on small speakers without adding sub energy. Everything below freq is "
    "turned into its 2nd, 3rd and 4th harmonics, which the ear hears as the missing low note; "
    "harmonics sets how much of them is added above the crossover. Turn bass_db down to save "
    "headroom and let the harmonics carry the note. For kick, 808 and bass tracks, or gently on "
    "the mix bus.",
    kBassenhParams, false};

}  // namespace hm
