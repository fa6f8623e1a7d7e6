/*
 * Defines Orvo's device description: its id, display name, help text and parameter table, which
 * the device record points to.
 */
#include "engine/dsp/orvo/rows.h"

#include "engine/dsp/orvo/mod/param_table.h"

namespace hm {

// constinit demands compile-time initialization, so code that runs during static initialization
// already finds this filled.
constinit const DeviceInfo orvo_info{
    "orvo", "Orvo",
    "Flagship wavetable synth: 3 wavetable oscillators (160 tables, unison to 16, warp), sub, "
    "noise, 2 multimode filters, 4 envelopes, 4 LFOs, 4 macros, a 32-slot modulation matrix and an "
    "effects rack. Program it with synth_patch (presets, partial patches, readable mod rows), read "
    "it with synth_describe; synth_presets and synth_tables list what ships. Every control is also "
    "a plain parameter for fx_set (osc1_table, filter1_cutoff, env1_attack_ms, lfo1_rate, "
    "mod1_src, macro1, fx_reverb_mix ...).",
    OrvoParamTable, true};

}  // namespace hm
