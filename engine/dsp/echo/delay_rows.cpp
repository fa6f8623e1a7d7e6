/*
 * Holds the delay's parameter table and the delay_info record that publishes it, as constant data
 * that the device registration, the benchmark cases and other readers of the catalogue share.
 */
#include "engine/dsp/echo/rows.h"

namespace hm {

namespace {

// A row reads name, unit, help text, minimum, maximum, default. delay_echo_list carries its own
// copies of three defaults for missing names (0.35 s, -9.118639 dB for feedback 0.35, head setting
// 6), so a default changed here must be changed there as well. The feedback maximum keeps repeats
// fading: at 0.95 each loses about 0.45 dB, and the echo list drops below -70 dB after 158
// repeats, within its cap of 256.
constexpr ParamSpec kDelayParams[] = {
    {"time_ms", "ms", "delay time when sync is 0", 1, 2000, 350},
    {"sync", "beats",
     "tempo-synced time in beats; 0 = free. 0.25 = 1/16, 0.5 = 1/8, 0.75 = dotted 1/8, 1 = 1/4, "
     "1.5 = dotted 1/4, 1/3 = 1/8 triplet, 2/3 = 1/4 triplet",
     0, 4, 0},
    {"feedback", "",
     "how much of each repeat comes round again: more = more repeats",
     0, 0.95, 0.35},
    {"ping_pong", "bool",
     "repeats alternate left and right (any style except space echo)",
     0, 1, 0},
    {"low_cut", "Hz", "high-pass inside the loop: each repeat thinner", 20, 2000, 150},
    {"high_cut", "Hz", "low-pass inside the loop: each repeat darker", 500, 20000, 7000},
    {"mix", "", "dry/wet (use 1.0 on a send bus)", 0, 1, 0.25},
    {"style", "enum", "0 digital, 1 tape, 2 analog, 3 space echo, 4 ping-pong", 0, 4, 0},
    {"feel", "%",
     "swing between repeat pairs: + lays the second back (33 = triplet swing), - pushes it",
     -50, 50, 0},
    {"saturation", "",
     "drive inside the loop: repeats thicken and compress, and high feedback stays under control",
     0, 1, 0},
    {"wobble", "", "wow and flutter: slow and fast pitch drift on the repeats", 0, 1, 0},
    {"duck", "",
     "repeats duck while the dry signal plays and come back in the gaps (1 = up to 24 dB)",
     0, 1, 0},
    {"width", "", "stereo width of the repeats: 0 mono, 1 as is, 2 extra wide", 0, 2, 1},
    {"heads", "enum",
     "space echo playback heads: 0 '1', 1 '2', 2 '3', 3 '1+2', 4 '2+3', 5 '1+3', 6 '1+2+3' "
     "(multiples of the time)",
     0, 6, 6},
};

}  // namespace

// constinit has the record initialised before any dynamic initialiser runs, so static objects in
// other source files can read it whatever their order.
constinit const DeviceInfo delay_info{
    "delay", "Delay",
    "Styled stereo echo: digital, tape, analog, multi-head space echo or ping-pong. time_ms runs "
    "free, or sync locks the time to the tempo in beats (0.75 = dotted 1/8). low_cut and high_cut "
    "thin and darken each repeat, saturation thickens them inside the loop, wobble adds wow and "
    "flutter, feel swings the repeat pairs, duck tucks the repeats under the dry signal and width "
    "spreads them. heads picks the playback heads of the space echo. Use mix 1.0 on a send bus.",
    kDelayParams, false};

}  // namespace hm
