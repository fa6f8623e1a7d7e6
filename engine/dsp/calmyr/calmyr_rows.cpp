#include "engine/dsp/calmyr/rows.h"

namespace hm {

constinit const DeviceInfo calmyr_info{
    "calmyr", "Calmyr",
    "Signature analog-style mono/duo synth in the classic 70s American monosynth tradition: 3 "
    "band-limited oscillators (triangle, sharktooth, saw, square, wide/narrow pulse, variable; osc "
    "3 doubles as an LFO), sub and noise, a mixer with an overdrive feedback path, a "
    "self-oscillating 4-pole ladder low-pass (6-24 dB, drive, key tracking), two snappy ADSRs, two "
    "LFOs, a six-row mod matrix with mod-wheel depth, glide, mono or duo paraphonic voicing, an "
    "arpeggiator, a 16-step sequencer (accent, glide, tie, rest), output drive, tape delay and "
    "spring reverb. Program it with calmyr_patch (presets, params), read it with calmyr_describe; "
    "calmyr_presets lists 120+ factory sounds; calmyr_arp and calmyr_seq drive the pattern "
    "section.",
    {}, true};

}  // namespace hm
