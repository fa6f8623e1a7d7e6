/*
 * Constant data that describes the reverb to the rest of the program: a parameter table and the
 * device description that points at it. Each row gives name, unit, help text, minimum, maximum and
 * default. The bench cases start from these defaults and override rows by name, so a renamed row
 * has to be renamed there too.
 */
#include "engine/dsp/space/rows.h"

namespace hm {

namespace {

// Where Reverb has a matching member, such as decay_s_ at 1.8 or damping_ at 0.4, the default
// repeats its initial value. The algo range ends at 5, the last algorithm with its own row in
// REVERB_ALGOS.
constexpr ParamSpec kReverbParams[] = {
    {"size", "",
     "room dimensions: bigger spaces have sparser, later echoes (in classic it also sets the "
     "decay)",
     0, 1, 0.6},
    {"damping", "", "how much faster the highs die than the lows", 0, 1, 0.4},
    {"predelay_ms", "ms",
     "gap before the reverb starts, keeps the dry sound clear (when predelay_sync is 0)",
     0, 500, 20},
    {"low_cut", "Hz", "high-pass on the reverb: keeps the low end clean", 20, 1000, 200},
    {"width", "", "stereo width of the reverb", 0, 1, 1},
    {"mix", "", "dry/wet (use 1.0 on a send bus)", 0, 1, 0.2},
    {"algo", "enum",
     "0 classic (the original), 1 plate, 2 hall, 3 room, 4 chamber, 5 space (huge, evolving, very "
     "long)",
     0, 5, 1},
    {"decay_s", "s",
     "time for the tail to fall 60 dB (not used by classic, where size sets it)",
     0.1, 100, 1.8},
    {"predelay_sync", "beats",
     "pre-delay locked to the tempo in beats (0.25 = 1/16, 0.125 = 1/32); 0 = use predelay_ms",
     0, 1, 0},
    {"high_cut", "Hz",
     "low-pass on the reverb: darker, further away; 20 kHz = off",
     1000, 20000, 20000},
    {"mod_depth", "",
     "movement in the tail: smooths metallic ringing, chorus-like when high",
     0, 1, 0.3},
    {"mod_rate", "Hz", "speed of that movement", 0.05, 5, 0.6},
    {"early", "",
     "early reflections against the tail: 0 tail only, 0.5 both, 1 reflections only",
     0, 1, 0.5},
    {"duck", "",
     "reverb ducks while the dry signal plays and blooms in the gaps (1 = up to 24 dB)",
     0, 1, 0},
};

}  // namespace

// Constant initialisation has this ready before any dynamic initialiser runs, so static objects
// elsewhere can use it.
constinit const DeviceInfo reverb_info{
    "reverb", "Reverb",
    "Algorithmic stereo reverb with six algorithms: classic, plate, hall, room, chamber and space "
    "(huge and evolving). decay_s sets the tail (classic takes it from size), predelay_ms or "
    "predelay_sync keeps the dry sound clear, low_cut and high_cut shape the tail, mod_depth and "
    "mod_rate add movement, early balances the reflections against the tail and duck lets the tail "
    "bloom in the gaps. Use mix 1.0 on a send bus.",
    kReverbParams, false};

}  // namespace hm
