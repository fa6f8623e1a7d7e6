/*
 * Holds Voltarn's parameter table and its device description as constant data with no logic; the
 * device record and the bench's default parameter map both read the description, so a range or
 * default changed here reaches them without another edit.
 */
#include "engine/dsp/voltarn/rows.h"

namespace hm {

namespace {

// Columns are name, unit, help text, minimum, maximum and default. Row order matters: the device's
// set_param takes a row index and its live values are an array of ten, so adding, removing or
// moving a row has to be matched there. cab_blend is the one row whose default is not 0.
constexpr ParamSpec kVoltarnParams[] = {
    {"gain", "dB", "more or less gain than the captured rig (0 = as captured)", -24, 24, 0},
    {"bass", "dB", "tone stack bass, on top of the captured tone", -12, 12, 0},
    {"mid", "dB", "tone stack mid", -12, 12, 0},
    {"treble", "dB", "tone stack treble", -12, 12, 0},
    {"presence", "dB", "presence (upper-mid bite)", -12, 12, 0},
    {"tight", "",
     "low-end tightness ahead of the gain: + tighter (less flub), - looser and fuller",
     -1, 1, 0},
    {"cab_blend", "",
     "captured cabinet response: 1 = all of it, 0 = bypassed (the bare amp)",
     0, 1, 1},
    {"level_db", "dB", "output level", -24, 12, 0},
    {"input_db", "dB",
     "input trim: a quiet DI drives the rig less than it was captured for; raise this to "
     "compensate",
     -24, 24, 0},
    {"ab", "bool",
     "A/B: 0 = your instrument through the rig, 1 = the target section it was captured from, at "
     "matched loudness",
     0, 1, 0},
};

}  // namespace

// constinit makes the compiler reject any run-time initialisation here. The text names parameters
// and commands literally, so renaming one means editing it too.
constinit const DeviceInfo voltarn_info{
    "voltarn", "Voltarn",
    "Voltarn: an amp and cabinet matched to a recording. voltarn_capture points it at a section of "
    "a song where a guitar or bass plays (voltarn_scan finds the sections in a whole song) and "
    "captures the rig so a DI through it lands near that tone: a quick match first (fitted gain "
    "stages, tight/boost input, sag, a short cabinet response), then a learned amp (a small "
    "network read from the section by a pretrained model, or trained from the DI of the same take "
    "when there is one); never delay, reverb or modulation. It is a blind match, not a clone: "
    "voltarn_describe gives the match score and what limited it. After capture the controls are "
    "offsets on the captured tone: gain, bass/mid/treble/presence, tight, cab_blend, level_db, "
    "input_db; ab 1 plays the target section at matched loudness. Without a capture it is a plain "
    "amp (voltarn_load picks a starting rig: clean, edge, crunch, high gain, fuzz; bass clean, "
    "grit, driven). Put it first on a DI guitar or bass.",
    kVoltarnParams, false};

}  // namespace hm
