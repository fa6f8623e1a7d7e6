/*
 * Holds the retro device's parameter table and catalog entry as constant data; the device record
 * points to the entry, and the benchmark builds its default settings from it.
 */
#include "engine/dsp/color/rows.h"

namespace hm {

namespace {

// The numbers in a row are lowest value, highest value and default: bits runs from 4 to 16 and
// starts at 10. Names are lookup keys that bench_cases repeats as strings, so a rename must be
// made there too.
constexpr ParamSpec kRetroParams[] = {
    {"noise", "", "noise level (crackle, hiss or hum)", 0, 1, 0.15},
    {"noise_type", "enum", "0 vinyl crackle, 1 tape hiss, 2 hum 50 Hz, 3 hum 60 Hz", 0, 3, 0},
    {"wobble", "", "wow and flutter depth (pitch drift)", 0, 1, 0.2},
    {"wobble_rate_hz", "Hz",
     "speed of the slow pitch drift (wow); flutter stays fast",
     0.1, 6, 0.6},
    {"distort", "", "soft drive", 0, 1, 0.15},
    {"digital", "", "blend of the bit-crushed, down-sampled signal", 0, 1, 0},
    {"bits", "bits", "bit depth of the digital module", 4, 16, 10},
    {"rate_hz", "Hz", "sample rate of the digital module", 1000, 48000, 12000},
    {"space", "", "short dark room", 0, 1, 0.1},
    {"magnetic", "", "tape: saturation, head bump, softer top and dropouts", 0, 1, 0.2},
    {"tone", "", "master tone: negative darker, positive thinner", -1, 1, -0.15},
    {"magnitude", "", "scales every module at once", 0, 1, 1},
    {"mix", "", "dry/wet", 0, 1, 1},
    {"output_db", "dB", "output level", -12, 12, 0},
};

}  // namespace

// constinit rejects an initializer that needs run-time work, so the entry is ready before any
// dynamic initialization. The extern declaration in rows.h gives this const external linkage;
// without it retro_record.cpp would not link.
constinit const DeviceInfo retro_info{
    "retro", "Retro",
    "Lo-fi colour box: six modules of vintage damage, each off at 0. noise is generated vinyl "
    "crackle, tape hiss or mains hum and plays only while the transport runs; wobble is wow and "
    "flutter, free-running and not tempo-synced; distort is soft drive; digital blends in a "
    "bit-crushed, down-sampled copy (bits, rate_hz); space is a short dark room; magnetic is tape "
    "saturation, head bump, a softer top and dropouts. tone tilts the result darker (negative) or "
    "thinner (positive), magnitude scales every module at once and mix blends with the dry signal. "
    "6 ms latency, compensated.",
    kRetroParams, false};

}  // namespace hm
