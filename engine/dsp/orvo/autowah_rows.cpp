/*
 * Holds the auto-wah's parameter table and the info entry that carries it.
 */
#include "engine/dsp/orvo/rows.h"

namespace hm {

namespace {

// At the defaults, 2.5 octaves up from 350 Hz is 350 x 2^2.5, about 1980 Hz. The enum rows use
// their maximum as the last option's number, so another option needs a higher maximum as well as
// new text.
constexpr ParamSpec kAutowahParams[] = {
    {"low_hz", "Hz", "where the filter sits with no signal", 100, 2000, 350},
    {"range", "oct.", "octaves the filter travels at full level", 0, 5, 2.5},
    {"sensitivity", "", "how easily playing opens it", 0, 1, 0.5},
    {"res", "", "resonance: the quack", 0, 1, 0.55},
    {"direction", "enum", "0 up (opens when you play hard), 1 down", 0, 1, 0},
    {"type", "enum", "0 bp (classic wah), 1 lp (fatter and keeps the low end)", 0, 1, 0},
    {"speed_ms", "ms", "how fast it falls back", 5, 1000, 120},
    {"mix", "", "dry/wet", 0, 1, 1},
};

}  // namespace

// constinit makes the compiler reject this entry if it would need run-time initialisation, so it
// is ready before any dynamic initialiser runs.
constinit const DeviceInfo autowah_info{
    "autowah", "Auto-Wah",
    "Envelope-following wah: the filter opens as the playing gets louder. low_hz is where it "
    "rests, range how many octaves it travels, sensitivity how easily it opens and res the quack; "
    "direction 1 sweeps down instead, type 1 swaps the band-pass for a fatter low-pass. Funk "
    "guitar, clav, bass and synth stabs.",
    kAutowahParams, false};

}  // namespace hm
