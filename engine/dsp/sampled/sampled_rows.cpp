/*
 * Holds the parameter table of the device and the catalog entry that points to it. The table is
 * read by row number as well as by name, so its order is part of the contract with the device
 * class.
 */
#include "engine/dsp/sampled/rows.h"

namespace hm {

namespace {

// A row gives the name, unit, help text, lowest value, highest value and default. PellumParam in
// pellum_device.h numbers the same twelve rows, for example string_lock as 9 and blend as 11, so a
// row added in the middle must be added at the same place there. The defaults agree with those of
// PlaySettings, such as 120 ms of release and 0.4 of fret noise, and should be changed together.
constexpr ParamSpec kSampledParams[] = {
    {"level_db", "dB", "output level", -36, 12, 0},
    {"tone", "",
     "tilt EQ around 700 Hz: -1 dark (lows up, highs down 6 dB), 0 as recorded, 1 bright",
     -1, 1, 0},
    {"release_ms", "ms",
     "how long a note takes to die away after it is let go (60 dB)",
     5, 2000, 120},
    {"legato", "bool",
     "overlapping notes on one string play as hammer-ons / pull-offs / slides (fretted); 0 = every "
     "note is plucked",
     0, 1, 1},
    {"slide_ms", "ms",
     "legato without a recorded transition: 0 = the new note starts without its pluck; above 0 the "
     "ringing note slides there over this time",
     0, 400, 0},
    {"release_noise", "",
     "level of the recorded release sounds at note-off (string release, finger off the string)",
     0, 1, 0.5},
    {"fret_noise", "",
     "level of fret and slide noises when the hand moves along the neck",
     0, 1, 0.4},
    {"humanize", "",
     "random timing (up to 6 ms late), velocity and a few cents of pitch per note; 0 = exact",
     0, 1, 0},
    {"vel_curve", "",
     "velocity response: -1 soft (needs harder playing for the loud layers), 0 linear, 1 hard "
     "(loud layers come early)",
     -1, 1, 0},
    {"string_lock", "enum",
     "fretted: 0 = the player picks strings; 1..N = every note on that string (1 = highest string)",
     0, 8, 0},
    {"chan_strings", "bool",
     "fretted: MIDI channels 1..N play strings 1..N (1 = highest string), for string-per-channel "
     "controllers",
     0, 1, 0},
    {"blend", "",
     "instruments recorded with two outputs (DI and amp, close and room): 0 the first only, 1 the "
     "second only, between = a mix",
     0, 1, 0},
};

}  // namespace

// constinit has the compiler refuse a value that would need code at start-up, so other static
// objects can use this entry whatever order they are set up in. The description lists the
// parameters by hand and must follow changes to the table.
constinit const DeviceInfo sampled_info{
    "sampled", "Pellum",
    "Pellum, the signature sampled-instrument player: plays real recorded instruments from the "
    "instrument library (recorded with Quorvane Capture, or imported from SFZ with "
    "sampled_import_sfz). Load one with sampled_load, read it with sampled_describe (profile, "
    "range, strings, articulations and their keyswitches), pick an articulation with "
    "sampled_articulation (or play its keyswitch note). Fretted instruments pick strings like a "
    "player (hand position, low-fret bias), keep each string monophonic, and turn overlapping "
    "notes into hammer-ons, pull-offs and slides. Parameters (fx_set): level_db, tone, release_ms, "
    "legato, slide_ms, release_noise, fret_noise, humanize, vel_curve, string_lock, chan_strings, "
    "blend.",
    kSampledParams, true};

}  // namespace hm
