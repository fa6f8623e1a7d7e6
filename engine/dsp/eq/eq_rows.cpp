#include "engine/dsp/eq/rows.h"

namespace hm {

constinit const DeviceInfo eq_info{
    "eq", "EQ",
    "Parametric EQ with up to 24 bands (b1…b24). Each band: on, type (bell, low/high shelf, "
    "low/high cut, notch, band-pass, tilt), freq, gain, Q, slope for cuts, stereo placement "
    "(stereo/left/right/mid/side) and an optional dynamic range that compresses or expands just "
    "that band. Setting any property of a band turns it on; eq_band_add picks a free band for you. "
    "Zero latency, minimum phase.",
    {}, false};

}  // namespace hm
