/*
 * Holds the saturator's constant parameter table and the DeviceInfo that publishes it with the id,
 * display name and help text. The table is private to this file and is reached through
 * saturator_info.params, which is also where the benchmark's default map comes from.
 */
#include "engine/dsp/color/rows.h"

namespace hm {

namespace {

// Columns are name, unit, help, minimum, maximum, default: drive_db runs from 0 to 36 and starts
// at 6. The names are lookup keys, so renaming one here also means changing the code that reads or
// sets it by string.
constexpr ParamSpec kSaturatorParams[] = {
    {"drive_db", "dB", "input drive into the curve", 0, 36, 6},
    {"mode", "enum",
     "0 soft, 1 warm, 2 hard clip, 3 fuzz, 4 tube preamp, 5 console, 6 tape, 7 pentode, 8 "
     "transistor",
     0, 8, 4},
    {"tone_hz", "Hz", "high cut on the saturated signal", 500, 20000, 20000},
    {"mix", "", "dry/wet (parallel saturation below 1)", 0, 1, 1},
    {"output_db", "dB", "output trim", -24, 12, 0},
    {"tilt_db", "dB",
     "tone tilt around 700 Hz on the saturated signal: negative darker, positive brighter",
     -6, 6, 0},
    {"low_cut_hz", "Hz", "low cut on the saturated signal; 20 = off", 20, 1000, 20},
    {"punish", "bool", "18 dB of extra drive, for crushed and destroyed sounds", 0, 1, 0},
    {"auto_gain", "bool", "keep the output about as loud as the input whatever the drive", 0, 1, 1},
    {"oversample", "enum", "0 = 2x, 1 = 4x (cleaner top end on hard modes, more CPU)", 0, 1, 0},
};

}  // namespace

// constinit forces compile-time initialization, so other static objects can take this address
// during start-up in any order.
constinit const DeviceInfo saturator_info{
    "saturator", "Saturator",
    "Stereo saturation and distortion with nine characters, oversampled. mode: soft rounds gently; "
    "warm thickens the low mids; hard clip flattens the peaks; fuzz buzzes; tube preamp adds even "
    "harmonics; console is a mixing desk's subtle colour; tape compresses softly with a warm bump; "
    "pentode bites brighter; transistor adds edgy odd harmonics. punish adds 18 dB more drive for "
    "crushed and destroyed sounds. tilt_db, low_cut_hz and tone_hz shape the saturated signal "
    "after the curve; mix below 1 is parallel saturation. auto_gain keeps the output about as loud "
    "as the input, so drive changes the tone and not the level. oversample 0 runs at 2x, 1 at 4x "
    "(cleaner top end on the hard modes, more CPU).",
    kSaturatorParams, false};

}  // namespace hm
