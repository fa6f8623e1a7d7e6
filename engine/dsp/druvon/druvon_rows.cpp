/*
 * Defines the parameter tables of the Druvon device and the text that presents it to a host. Each
 * row gives a name, a unit, a help text, the lowest and highest value and the default, in that
 * order. One table covers the kit as a whole, one a pad and one a mic. The state's set_pad_param
 * and set_mic_param take a row by its number, so a row's place in its table matters as well as its
 * name. The kit rows are reached both through the device info and through a span, which share one
 * array.
 */
#include "engine/dsp/druvon/rows.h"

namespace hm {

namespace {

// The numbers close each row: level_db runs from -36 to 6 and starts at -3. glue, room, parallel,
// bus_drive and the four EQ gains start at 0, so they add nothing until raised. The kit's room
// starts at 0 while a pad's own room starts at 1, so raising this one knob is enough to hear the
// pads in the room.
constexpr ParamSpec kDruvonParams[] = {
    {"level_db", "dB", "kit output level", -36, 6, -3},
    {"glue", "", "glue compressor on the whole kit: 0 off, 0.3 gentle, 0.7 squashed", 0, 1, 0},
    {"room", "",
     "room send return: how much of the kit is heard in a small room (each pad's `room` sets its "
     "share)",
     0, 1, 0},
    {"room_size", "", "size of the room", 0, 1, 0.35},
    {"room_decay_s", "s", "room decay time", 0.2, 4, 0.8},
    {"humanize_ms", "ms",
     "random lateness per hit, 0 = off. 2-6 ms loosens a programmed beat",
     0, 20, 0},
    {"humanize_vel", "", "random velocity per hit (1 = up to +-24), 0 = off", 0, 1, 0},
    {"layer_xfade", "vel",
     "crossfade width between velocity layers in velocity steps; 0 = hard switch",
     0, 32, 0},
    {"polyphony", "voices",
     "voices before the quietest one is stolen (it fades, never clicks)",
     4, 64, 32},
    {"rr_mode", "enum",
     "round robins: 0 cycle in order, 1 random (never the same twice in a row)",
     0, 1, 0},
    {"bus_low_db", "dB", "kit bus EQ: low shelf at 90 Hz (weight)", -12, 12, 0},
    {"bus_mid_db", "dB", "kit bus EQ: bell at 450 Hz (cut for less box, add for wood)", -12, 12, 0},
    {"bus_presence_db", "dB", "kit bus EQ: bell at 3.5 kHz (attack and snap)", -12, 12, 0},
    {"bus_air_db", "dB", "kit bus EQ: high shelf at 10 kHz (air, cymbal shine)", -12, 12, 0},
    {"parallel", "",
     "parallel compression: a hard-squashed copy of the kit mixed under it (sustain, density, "
     "excitement)",
     0, 1, 0},
    {"bus_drive", "",
     "kit bus saturation/clipper, 4x oversampled: rounds off the peaks so the kit sits denser at "
     "the same loudness",
     0, 1, 0},
};

}  // namespace

// The array length is written out, so a 40th row does not compile until the number is raised.
// Several ranges use one end as off: decay_ms 10000, lowpass_hz 20000, highpass_hz 20 and
// comp_ratio 1. Those ends are also the defaults, so narrowing such a range takes away its off
// position. In choke, -1 and 0 differ: -1 leaves the group to the kit, 0 puts the pad in none.
// With hold_ms 100 and decay_ms 500, a hit is 60 dB down 600 ms after its fade-in.
constinit const std::array<ParamSpec, 39> PadParamTable{{
    {"level_db", "dB", "pad level", -48, 12, 0},
    {"pan", "", "-1 left ... 1 right", -1, 1, 0},
    {"tune_st", "st", "pitch in semitones (resampled: lower is longer and darker, higher is shorter and brighter)", -24, 24, 0},
    {"cents", "ct", "fine pitch", -100, 100, 0},
    {"start_ms", "ms", "skip into the sample: cuts the attack, softens the hit", 0, 500, 0},
    {"attack_ms", "ms", "fade-in; 0 keeps the full transient", 0, 200, 0},
    {"hold_ms", "ms", "time at full level before the decay starts", 0, 2000, 0},
    {"decay_ms", "ms", "time to fall 60 dB after the hold. 10000 = off (the sample's own tail). Shorter = tighter", 10, 10000, 10000},
    {"release_ms", "ms", "gated mode: fade after the note ends", 5, 4000, 150},
    {"gated", "bool", "0 one-shot (plays out whatever the note length), 1 gated (stops with the note, with release)", 0, 1, 0},
    {"lowpass_hz", "Hz", "low-pass filter; 20000 = off. Lower = darker", 200, 20000, 20000},
    {"highpass_hz", "Hz", "high-pass filter; 20 = off. Higher = thinner, less boom", 20, 5000, 20},
    {"resonance", "", "filter resonance (both filters)", 0, 1, 0},
    {"drive", "", "saturation amount (2x oversampled, last in the pad chain; sat_type sets its character): more = louder-sounding, grittier, rounder peaks", 0, 1, 0},
    {"vel_sens", "", "how much velocity changes the level inside a velocity layer (layers already differ)", 0, 1, 0.75},
    {"reverse", "bool", "play the sample backwards", 0, 1, 0},
    {"choke", "group", "-1 as the kit says, 0 none, 1-16: a hit cuts every other pad in the same group (open hat in the closed hat's group)", -1, 16, -1},
    {"mute", "bool", "mute the pad", 0, 1, 0},
    {"solo", "bool", "solo the pad (every other pad is silent while any pad is soloed)", 0, 1, 0},
    {"room", "", "how much of this pad goes to the room (the kit's room knob sets the overall amount)", 0, 1, 1},
    {"eq_low_hz", "Hz", "pad EQ low shelf frequency", 30, 500, 100},
    {"eq_low_db", "dB", "pad EQ low shelf gain: body and boom", -18, 18, 0},
    {"eq_mid1_hz", "Hz", "pad EQ first bell frequency (boxiness lives at 300-600 Hz)", 40, 4000, 400},
    {"eq_mid1_db", "dB", "pad EQ first bell gain", -18, 18, 0},
    {"eq_mid1_q", "Q", "pad EQ first bell width", 0.3, 8, 1},
    {"eq_mid2_hz", "Hz", "pad EQ second bell frequency (attack, crack, click: 2-5 kHz)", 400, 16000, 3000},
    {"eq_mid2_db", "dB", "pad EQ second bell gain", -18, 18, 0},
    {"eq_mid2_q", "Q", "pad EQ second bell width", 0.3, 8, 1},
    {"eq_high_hz", "Hz", "pad EQ high shelf frequency", 1500, 18000, 8000},
    {"eq_high_db", "dB", "pad EQ high shelf gain: air and sizzle", -18, 18, 0},
    {"comp_threshold_db", "dB", "pad compressor threshold", -48, 0, -12},
    {"comp_ratio", ":1", "pad compressor ratio; 1 = off", 1, 20, 1},
    {"comp_attack_ms", "ms", "pad compressor attack: longer lets the hit through (punch), shorter flattens it", 0.1, 100, 10},
    {"comp_release_ms", "ms", "pad compressor release", 10, 1000, 120},
    {"comp_makeup_db", "dB", "pad compressor make-up gain", 0, 24, 0},
    {"trans_attack_db", "dB", "transient shaper: more or less of the hit's front", -12, 12, 0},
    {"trans_sustain_db", "dB", "transient shaper: longer or shorter ring after the hit", -12, 12, 0},
    {"sat_type", "enum", "saturation character: 0 soft, 1 tape (warm, even harmonics), 2 tube (rounder, more even), 3 hard (clipped, aggressive)", 0, 3, 0},
    {"hit", "enum", "which hit the pad plays: 0 cycles through its round robins (natural, like a drummer playing), 1-8 always plays that one hit (programmed beats: EDM, trap, hip-hop use the same sample every time)", 0, 8, 0},
}};

// Switches are numbers like the rest: kit_load_request counts a mic as muted above 0.5 and lists
// it so that its files are not loaded. A mute therefore changes what a load brings into memory,
// not only what is heard.
constinit const std::array<ParamSpec, 3> MicParamTable{{
    {"level_db", "dB", "mic level", -60, 12, 0},
    {"pan", "", "mic balance -1 left ... 1 right", -1, 1, 0},
    {"mute", "bool", "mute the mic", 0, 1, 0},
}};

// The text names parameters, notes and commands by hand and nothing ties it to the tables, so a
// renamed row or command has to be changed here too.
constinit const DeviceInfo druvon_info{
    "druvon", "Druvon",
    "Signature drum sampler: plays sampled drum kits (acoustic, electronic, percussion, lo-fi) "
    "from the kit library. Pads on General MIDI notes (36 kick, 38 snare, 42/46 hats ...), "
    "velocity layers, round robins, multi-mic kits with a mic mixer. Load a kit with "
    "druvon_kit_load, read it with druvon_describe, shape pads with druvon_pad_set (level, tune, "
    "decay, filter, drive, choke ...), mics with druvon_mic_set. Kit-wide parameters (fx_set): "
    "level_db, glue, room, humanize, and the kit bus (bus_low_db, bus_mid_db, bus_presence_db, "
    "bus_air_db, parallel, bus_drive). Kits come with produced mixes (druvon_mix picks one, or "
    "raw: the samples as recorded); kit-wide values set while a mix is on move relative to that "
    "mix.",
    kDruvonParams, true};

// kDruvonParams is private to this file; the span lets other files read the same rows without a
// copy. Its length, now 16, follows the array.
constinit const std::span<const ParamSpec> KitParamTable{kDruvonParams};

}  // namespace hm
