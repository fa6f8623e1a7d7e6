/*
 * Holds the tremolo's parameter table and the device description that carries it.
 */
#include "engine/dsp/modfx/rows.h"

namespace hm {

namespace {

// A row gives name, unit, help text, lowest value, highest value and default. The names are the
// keys Tremolo::apply_params looks up, and the defaults equal its fallbacks, so change both places
// together.
constexpr ParamSpec kTremoloParams[] = {
    {"rate_hz", "Hz", "speed when sync is 0", 0.05, 20, 4},
    {"sync", "beats",
     "cycle locked to the song in beats (0.5 = 1/8, 0.25 = 1/16); 0 = free",
     0, 16, 0},
    {"depth", "", "how far the level dips; 1 = all the way to silence", 0, 1, 0.6},
    {"shape", "enum",
     "the wave: 0 sine, 1 triangle, 2 square (hard on and off), 3 saw (falling)",
     0, 3, 0},
    {"phase", "deg", "right channel's offset; 0 = tremolo, 180 = auto-pan", 0, 180, 0},
    {"smooth_ms", "ms", "rounds the corners of the square and saw so they do not click", 0, 20, 2},
    {"mix", "", "dry/wet", 0, 1, 1},
};

}  // namespace

// Built at compile time, so start-up code can use it whatever the order of initialisation.
constinit const DeviceInfo tremolo_info{
    "tremolo", "Tremolo / Auto-pan",
    "Tremolo and auto-pan: an LFO of four shapes (sine, triangle, square, saw) moves the level, "
    "free (rate_hz) or locked to the song (sync in beats per cycle). phase 0 is tremolo, 180 moves "
    "the sound from side to side; smooth_ms rounds the edges of the square and saw. Choppy pulses "
    "on pads, slow pans on keys and guitars.",
    kTremoloParams, false};

}  // namespace hm
