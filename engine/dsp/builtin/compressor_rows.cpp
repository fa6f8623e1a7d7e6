/*
 * Holds the compressor's parameter table and descriptive text as constant data, which its device
 * record points to and its benchmark builds parameters from.
 */
#include "engine/dsp/builtin/rows.h"

namespace hm {

namespace {

// Numbers in a row are minimum, maximum and default. Ratio 1 gives slope 0, hence no reduction; at
// the default 3, a level 12 dB over the threshold is past the 6 dB knee and calls for 12 x 2/3 = 8
// dB.
constexpr ParamSpec kCompressorParams[] = {
    {"threshold_db", "dB", "level above which gain reduction starts", -60, 0, -18},
    {"ratio", ":1", "compression ratio", 1, 20, 3},
    {"attack_ms", "ms", "attack time", 0.1, 200, 10},
    {"release_ms", "ms", "release time", 10, 2000, 120},
    {"knee_db", "dB", "soft knee width", 0, 24, 6},
    {"makeup_db", "dB", "make-up gain", -12, 24, 0},
    {"mix", "", "dry/wet (parallel compression below 1)", 0, 1, 1},
    {"range_db", "dB",
     "most gain reduction allowed; 60 = no limit. With a sidechain key and a low threshold this is "
     "the ducking depth",
     0, 60, 60},
    {"key_hpf_hz", "Hz",
     "high-pass on what the detector hears (its own input or the sidechain key); 20 = off",
     20, 2000, 20},
    {"key_listen", "bool",
     "hear the detector signal (the filtered key) instead of the compressed audio, for setting the "
     "key filter",
     0, 1, 0},
};

}  // namespace

// constinit guarantees compile-time initialisation, so static initialisers in other files can read
// this in any order.
constinit const DeviceInfo compressor_info{
    "compressor", "Compressor",
    "Feed-forward stereo-linked compressor with soft knee and parallel mix. Takes a sidechain key "
    "from another track or bus (fx_sidechain, or duck for the usual kick-ducks-bass move); "
    "key_hpf_hz filters what the detector hears, range_db caps the gain reduction.",
    kCompressorParams, false};

}  // namespace hm
