/*
 * Holds the drum kit's parameter table and the device info that refers to it, so names, ranges and
 * defaults stand in one place.
 */
#include <array>

#include "engine/dsp/drums/rows.h"

namespace hm {

namespace {
// A row reads name, unit, help text, minimum, maximum, default. The array size is fixed at 12: a
// further row needs it raised, and with a row taken out but the size kept, an empty row would stay
// at the end.
constexpr std::array<ParamSpec, 12> kDrumsParams{{
    {"kit", "enum", "0 Studio, 1 Deep (long low kick), 2 Electro (hard, bright), 3 Dusty (short, dark)", 0, 3, 0},
    {"tune_st", "st", "tune the whole kit", -12, 12, 0},
    {"decay", "", "decay time multiplier: under 1 tighter, over 1 longer", 0.3, 2.5, 1},
    {"tone", "", "darker (-) or brighter (+) noise and cymbals", -1, 1, 0},
    {"drive", "", "saturation on the kit", 0, 1, 0.15},
    {"kick_db", "dB", "kick level", -24, 12, 0},
    {"snare_db", "dB", "snare, clap and rim level", -24, 12, 0},
    {"hats_db", "dB", "closed and open hat level", -24, 12, 0},
    {"toms_db", "dB", "tom level", -24, 12, 0},
    {"cymbals_db", "dB", "crash and ride level", -24, 12, 0},
    {"perc_db", "dB", "perc level", -24, 12, 0},
    {"gain_db", "dB", "output level", -36, 6, -6},
}};
}  // namespace

const DeviceInfo drums_info{
    "drums", "Drum Kit",
    "Twelve synthesized drum pads on the General MIDI notes: kick 36, rim 37, snare 38, clap 39, "
    "low tom 41, closed hat 42, mid tom 45, open hat 46, high tom 48, crash 49, ride 51, perc 56. "
    "kit 0 Studio, 1 Deep, 2 Electro, 3 Dusty. Program it with pattern_set.",
    kDrumsParams, true};

}  // namespace hm
