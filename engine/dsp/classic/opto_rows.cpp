/*
 * Holds the catalog data of the opto compressor: a table of its five parameters and the device
 * entry that carries the table with the name and description.
 */
#include "engine/dsp/classic/rows.h"

namespace hm {

namespace {

// Each row ends with minimum, maximum and default. The defaults of `warmth`, `mix` and `gain_db`
// (0 dB is a gain of 1) agree with the starting values in OptoCompressor's controls_, so change
// both together.
constexpr ParamSpec kOptoParams[] = {
    {"peak_reduction", "",
     "how hard the light cell is driven; the only compression control (0 = none)",
     0, 1, 0.4},
    {"gain_db", "dB", "make-up gain", -12, 30, 0},
    {"limit", "bool",
     "0 compress (gentle ratio, wide knee), 1 limit (higher ratio, firmer knee)",
     0, 1, 0},
    {"warmth", "",
     "tube colour of the output stage, mostly even harmonics: 0 clean, 1 obvious",
     0, 1, 0.3},
    {"mix", "", "dry/wet", 0, 1, 1},
};

}  // namespace

constinit const DeviceInfo opto_info{
    "opto", "Opto Compressor",
    "Slow, smooth, program-dependent leveller (light-dependent cell): about 10 ms attack, then a "
    "fast ~60 ms release of half the reduction and a slow 1-5 s tail that gets longer the longer "
    "and harder it was working. One control does the work: `peak_reduction`; `gain_db` makes it "
    "back up. `limit` 1 for a firmer ratio. Put it after a fast compressor to level a vocal or "
    "bass; `warmth` adds subtle tube colour.",
    kOptoParams, false};

}  // namespace hm
