/*
 * Describes the pump effect as constant data: a table of six parameters and the device entry that
 * carries its id, title, help text and that table.
 */
#include "engine/dsp/orvo/rows.h"

namespace hm {

namespace {

// Each row gives name, unit or kind, help text, lowest value, highest value and default; rate, for
// instance, runs from 1 to 15 and starts at 7, a quarter note.
constexpr ParamSpec kPumpParams[] = {
    {"rate", "enum",
     "cycle length: 1 = 4 bars, 2 = 2 bars, 3 = 1 bar, 4 = 1/2, 5 = 1/2t, 6 = 1/4d, 7 = 1/4, 8 = "
     "1/4t, 9 = 1/8d, 10 = 1/8, 11 = 1/8t, 12 = 1/16d, 13 = 1/16, 14 = 1/16t, 15 = 1/32",
     1, 15, 7},
    {"shape", "enum",
     "volume curve: 0 sidechain (duck on the beat), 1 hard, 2 swell, 3 reverse, 4 offbeat, 5 snib, "
     "6 tremolo",
     0, 6, 0},
    {"depth", "", "how far it ducks", 0, 1, 0.8},
    {"smooth", "", "edge softness", 0, 1, 0.2},
    {"mix", "", "dry/wet", 0, 1, 1},
    {"trigger", "enum",
     "0 tempo (the shape, on the beat), 1 sidechain (ducks when the key signal plays, needs a "
     "sidechain source; without one it stays on tempo)",
     0, 1, 0},
};

}  // namespace

// constinit guarantees this is ready before any dynamic initialiser runs.
constinit const DeviceInfo pump_info{
    "pump", "Pump",
    "Tempo-synced volume shaper: the sidechain pump without a sidechain. rate picks the cycle "
    "length, shape the curve (sidechain duck, hard, swell, reverse, offbeat, snib, tremolo), depth "
    "how far it ducks and smooth how soft the edges are. trigger 1 ducks from a sidechain key "
    "instead (route one with fx_sidechain). On pads, basses and whole mixes for the "
    "four-on-the-floor breathe.",
    kPumpParams, false};

}  // namespace hm
