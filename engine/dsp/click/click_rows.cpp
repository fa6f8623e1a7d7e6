/*
 * Holds the catalog data of the metronome: a table of its five parameters and the device entry
 * that carries it.
 */
#include <array>

#include "engine/dsp/click/rows.h"

namespace hm {

namespace {
// Ranges and defaults repeat the clamps and fallbacks in ClickDevice::apply_params, such as 1 to 4
// with default 1 for `subdivision`. Change both together, or the catalog offers values that the
// device cuts off.
constexpr std::array<ParamSpec, 5> kClickParams{{
    {"sound", "enum",
     "0 Beep (sine, like the transport metronome), 1 Wood (wood block), 2 Tick (short and bright, "
     "cuts through loud headphones), 3 Bell (low clang)",
     0, 3, 0},
    {"accent", "bool", "1 = the first beat of every bar is louder and higher", 0, 1, 1},
    {"accent_db", "dB", "how much louder the first beat of the bar is", 0, 12, 6},
    {"subdivision", "",
     "clicks per beat: 1 beats only, 2 eighths in 4/4, 3 triplets, 4 sixteenths (subdivisions are "
     "quieter)",
     1, 4, 1},
    {"level_db", "dB", "level of a beat click (the fader comes after this)", -36, 6, -6},
}};
}  // namespace

const DeviceInfo click_info{
    "click", "Click",
    "The metronome as a track: a click on every beat of the session's tempo and meter maps (an "
    "eighth-note click in 17/8, the bar's first beat accented), with its own fader, mute, solo, "
    "inserts and output. Add one with click_track_add (its output defaults to the monitor, so it "
    "never lands in a mix); shape it with click_set (sound beep/wood/tick/bell, accent, "
    "subdivision); print it to audio with click_bounce.",
    kClickParams, true};

}  // namespace hm
