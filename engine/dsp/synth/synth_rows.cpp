/*
 * Holds the synth's parameter table and the description that synth_record.cpp registers by
 * address.
 */
#include <array>

#include "engine/dsp/synth/rows.h"

namespace hm {

namespace {
// The numbers are minimum, maximum and default: cutoff runs from 60 to 18000 Hz and starts at
// 6000, the same value BasicSynth's cutoff_ starts with.
constexpr std::array<ParamSpec, 8> kSynthParams{{
    {"wave", "enum", "0 saw, 1 square, 2 sine, 3 triangle", 0, 3, 0},
    {"attack_ms", "ms", "amp attack", 0.5, 2000, 5},
    {"decay_ms", "ms", "amp decay", 1, 4000, 200},
    {"sustain", "", "amp sustain", 0, 1, 0.7},
    {"release_ms", "ms", "amp release", 1, 5000, 250},
    {"cutoff", "Hz", "filter cutoff", 60, 18000, 6000},
    {"resonance", "Q", "filter resonance", 0.3, 8, 0.8},
    {"gain_db", "dB", "output level", -36, 6, -12},
}};
}  // namespace

const DeviceInfo synth_info{"synth", "Basic Synth",
                            "16-voice subtractive synth. wave 0 saw, 1 square, 2 sine, 3 triangle.",
                            kSynthParams, true};

}  // namespace hm
