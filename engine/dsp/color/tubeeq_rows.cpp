/*
 * Holds the tube EQ's constant parameter table and the DeviceInfo that exposes it along with the
 * id, name and help text.
 */
#include "engine/dsp/color/rows.h"

namespace hm {

namespace {

// Columns are name, unit, help, minimum, maximum, default. The maximum of each enum must stay the
// last index of its frequency table in tubeeq.cpp: 3 for kLowHz, 6 for kHighHz, 2 for kHighCutHz.
// The defaults are repeated there as fallbacks for missing names, so change both together.
constexpr ParamSpec kTubeeqParams[] = {
    {"low_freq", "enum",
     "low section frequency: 0 = 20 Hz, 1 = 30 Hz, 2 = 60 Hz, 3 = 100 Hz",
     0, 3, 2},
    {"low_boost_db", "dB", "low shelf boost at low_freq", 0, 12, 3},
    {"low_atten_db", "dB",
     "cut shelf above low_freq (on its own a 10 dB setting cuts about 6 dB); with the boost it "
     "tightens the low end: bottom up, mud down",
     0, 12, 2},
    {"high_freq", "enum",
     "high boost frequency: 0 = 3k, 1 = 4k, 2 = 5k, 3 = 8k, 4 = 10k, 5 = 12k, 6 = 16k",
     0, 6, 4},
    {"high_boost_db", "dB", "high bell boost at high_freq", 0, 12, 2},
    {"high_bw", "", "high boost width: 0 sharp, 1 broad", 0, 1, 0.6},
    {"high_atten_freq", "enum", "high cut shelf frequency: 0 = 5k, 1 = 10k, 2 = 20k", 0, 2, 2},
    {"high_atten_db", "dB", "high shelf cut at high_atten_freq", 0, 12, 0},
    {"drive", "", "tube warmth: subtle even harmonics, more on louder signals", 0, 1, 0.25},
    {"output_db", "dB", "output level", -12, 12, 0},
};

}  // namespace

// Built at compile time, so the device record can point to it whatever the order of static
// initialization.
constinit const DeviceInfo tubeeq_info{
    "tubeeq", "Tube EQ",
    "Passive-style program EQ with a tube stage. The low section boosts a shelf and cuts a shelf "
    "just above it at one stepped frequency (20, 30, 60 or 100 Hz): both together is the classic "
    "move that keeps the bottom up and the mud down. The high section is a bell boost at a stepped "
    "frequency (3k to 16k) whose width high_bw takes from sharp to broad, and a gentle shelf cut "
    "at 5k, 10k or 20k. drive adds tube warmth, mostly even harmonics, more on louder signals. For "
    "kick and bass weight, vocal air, or gently on the mix bus and master.",
    kTubeeqParams, false};

}  // namespace hm
