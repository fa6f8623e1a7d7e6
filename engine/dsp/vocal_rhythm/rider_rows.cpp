/*
 * Holds the rider's parameter table and the device description that points at it; the table stays
 * private to this file, and other code reaches it through rider_info.
 */
#include "engine/dsp/vocal_rhythm/rows.h"

namespace hm {

namespace {

// The three numbers closing each entry are minimum, maximum and default: speed_ms runs from 20 to
// 2000 and starts at 250.
constexpr ParamSpec kRiderParams[] = {
    {"target_db", "dB",
     "the level the voice is ridden toward (RMS dBFS; about where it sits in the mix before "
     "compression)",
     -40, -6, -18},
    {"range_db", "dB", "the most it will boost or cut", 0, 18, 6},
    {"speed_ms", "ms",
     "how quickly it rides: 50-150 follows words, 200-400 follows phrases, 1000+ only slow drifts",
     20, 2000, 250},
    {"gate_db", "dB",
     "below this the input is breath, noise or silence: never boosted",
     -80, -20, -50},
    {"output_db", "dB", "output trim", -12, 12, 0},
    {"voice_only", "bool",
     "measure through an 80 Hz high-pass so rumble and pops do not count",
     0, 1, 1},
};

}  // namespace

// A namespace-scope const is local to its file by default; the extern declaration in rows.h is
// what lets the device record link to this one.
constinit const DeviceInfo rider_info{
    "rider", "Vocal Rider",
    "Rides the vocal's gain toward a target level in real time, before compression, like an "
    "engineer riding the fader: quiet words come up, loud ones come down, at most range_db either "
    "way, at speed_ms. Breaths and silence (below gate_db) are never boosted. No latency. Put it "
    "before the compressor. rider_write renders the rides into the track's volume automation (and "
    "bypasses the device) so they can be seen and edited.",
    kRiderParams, false};

}  // namespace hm
