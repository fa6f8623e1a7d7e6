#include "engine/dsp/druvon/rows.h"

namespace hm {

namespace {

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

}  // namespace hm
