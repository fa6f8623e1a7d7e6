/*
 * Holds the 495 parameter rows and derives the rest from them: a row's kind, its number from its
 * name, whether it is deferred, and the mapping between a value and a 0 to 1 position. The unit
 * text steers behaviour as well as display, because both the kind and the curve are chosen by it.
 * orvo_to_norm and orvo_from_norm are inverses that share one curve choice. The table is constant;
 * the name index, built on the first lookup, is the only other lasting data. Apart from
 * orvo_is_deferred_row, functions taking a row number expect a valid one.
 */
#include "engine/dsp/orvo/mod/param_table.h"

#include <cmath>
#include <string_view>
#include <unordered_map>

#include "engine/util/numerics.h"

namespace hm {

// Row order is the stored format: hosts, saved states and presets index values by it.
constinit const std::array<ParamSpec, kOrvoParamCount> OrvoParamTable{{
    {"level_db", "dB", "output level, after the effects. Above -3 dBFS the output is soft-clipped, never hard", -36, 24, -6},  // 0
    {"voices", "voices", "polyphony limit (poly mode)", 1, 32, 12},  // 1
    {"mode", "enum", "poly, mono (retriggers envelopes), legato (overlapping notes slide without retriggering)", 0, 2, 0},  // 2
    {"glide_ms", "ms", "portamento time between notes; 0 = off", 0, 3000, 0},  // 3
    {"glide_legato", "bool", "glide only between overlapping notes", 0, 1, 0},  // 4
    {"bend_range", "st", "pitch-bend range in semitones", 0, 24, 2},  // 5
    {"pitch", "st", "transpose all oscillators; modulate for pitch sweeps (amount 1 = 48 st)", -24, 24, 0},  // 6
    {"fine", "cents", "fine tune all oscillators; modulate for vibrato (amount 0.1 = +/-20 cents)", -100, 100, 0},  // 7
    {"velocity_amp", "", "how much velocity controls loudness: 0 = every note full level", 0, 1, 0.6},  // 8
    {"routing", "enum", "serial (filter1 into filter2) or parallel", 0, 1, 0},  // 9
    {"filter_balance", "", "parallel: 0 = filter1 only, 0.5 = both, 1 = filter2 only. serial: below 0.5 mixes filter1's own output back in", 0, 1, 0.5},  // 10
    {"macro1", "", "macro knob 1, a modulation source; presets map it to their most useful control", 0, 1, 0},  // 11
    {"macro2", "", "macro knob 2", 0, 1, 0},  // 12
    {"macro3", "", "macro knob 3", 0, 1, 0},  // 13
    {"macro4", "", "macro knob 4", 0, 1, 0},  // 14
    {"chaos_rate", "Hz", "speed of the chaos source: a smooth, never-repeating wander between -1 and 1", 0.02, 30, 1},  // 15
    {"mpe_bend_range", "st", "per-note pitch-bend range for notes arriving on their own MIDI channel", 0, 96, 48},  // 16
    {"mono_below", "Hz", "keep everything below this frequency mono (centred) at the output; 0 = off. 120-150 for basses with a wide top", 0, 500, 0},  // 17
    {"soft_clip", "bool", "output safety: above -3 dBFS the signal eases into full scale instead of going over. Off = plain output that can exceed 0 dBFS", 0, 1, 1},  // 18
    {"osc1_on", "bool", "oscillator on/off", 0, 1, 1},  // 19
    {"osc1_table", "enum", "wavetable by name or index (synth_tables lists them)", 0, 162, 0},  // 20
    {"osc1_pos", "", "position in the wavetable: sweeps through its frames", 0, 1, 0},  // 21
    {"osc1_octave", "oct", "octave shift", -4, 4, 0},  // 22
    {"osc1_semi", "st", "semitone shift", -12, 12, 0},  // 23
    {"osc1_fine", "cents", "fine tune", -100, 100, 0},  // 24
    {"osc1_level", "", "level", 0, 1, 0.7},  // 25
    {"osc1_pan", "", "pan", -1, 1, 0},  // 26
    {"osc1_phase", "", "start phase of each note", 0, 1, 0},  // 27
    {"osc1_phase_rand", "", "random start phase: 1 = free (smooth pads, natural unison), 0 = every note identical (tight bass, drums)", 0, 1, 1},  // 28
    {"osc1_unison", "voices", "stacked detuned copies", 1, 16, 1},  // 29
    {"osc1_detune", "", "unison spread: 1 = +/-100 cents, 0.2 = classic supersaw", 0, 1, 0.2},  // 30
    {"osc1_blend", "", "level of the detuned copies against the centre: 0 = centre only, 1 = all equal", 0, 1, 0.8},  // 31
    {"osc1_width", "", "stereo spread of the unison copies: up to 1 they fan out from the centre, 2 = every detuned copy hard left or right (the widest stack)", 0, 2, 0.8},  // 32
    {"osc1_warp", "enum", "off, sync, bend_plus, bend_minus, pwm, mirror, fm, ring, phase_dist, quantize", 0, 9, 0},  // 33
    {"osc1_warp_amt", "", "warp depth", 0, 1, 0},  // 34
    {"osc1_warp_src", "enum", "modulator for fm and ring warp: osc1, osc2, osc3, sub (it need not be switched on)", 0, 3, 1},  // 35
    {"osc1_route", "enum", "filter1, filter2, both, direct (skips the filters)", 0, 3, 0},  // 36
    {"osc2_on", "bool", "oscillator on/off", 0, 1, 0},  // 37
    {"osc2_table", "enum", "wavetable by name or index (synth_tables lists them)", 0, 162, 0},  // 38
    {"osc2_pos", "", "position in the wavetable: sweeps through its frames", 0, 1, 0},  // 39
    {"osc2_octave", "oct", "octave shift", -4, 4, 0},  // 40
    {"osc2_semi", "st", "semitone shift", -12, 12, 0},  // 41
    {"osc2_fine", "cents", "fine tune", -100, 100, 0},  // 42
    {"osc2_level", "", "level", 0, 1, 0.7},  // 43
    {"osc2_pan", "", "pan", -1, 1, 0},  // 44
    {"osc2_phase", "", "start phase of each note", 0, 1, 0},  // 45
    {"osc2_phase_rand", "", "random start phase: 1 = free (smooth pads, natural unison), 0 = every note identical (tight bass, drums)", 0, 1, 1},  // 46
    {"osc2_unison", "voices", "stacked detuned copies", 1, 16, 1},  // 47
    {"osc2_detune", "", "unison spread: 1 = +/-100 cents, 0.2 = classic supersaw", 0, 1, 0.2},  // 48
    {"osc2_blend", "", "level of the detuned copies against the centre: 0 = centre only, 1 = all equal", 0, 1, 0.8},  // 49
    {"osc2_width", "", "stereo spread of the unison copies: up to 1 they fan out from the centre, 2 = every detuned copy hard left or right (the widest stack)", 0, 2, 0.8},  // 50
    {"osc2_warp", "enum", "off, sync, bend_plus, bend_minus, pwm, mirror, fm, ring, phase_dist, quantize", 0, 9, 0},  // 51
    {"osc2_warp_amt", "", "warp depth", 0, 1, 0},  // 52
    {"osc2_warp_src", "enum", "modulator for fm and ring warp: osc1, osc2, osc3, sub (it need not be switched on)", 0, 3, 0},  // 53
    {"osc2_route", "enum", "filter1, filter2, both, direct (skips the filters)", 0, 3, 0},  // 54
    {"osc3_on", "bool", "oscillator on/off", 0, 1, 0},  // 55
    {"osc3_table", "enum", "wavetable by name or index (synth_tables lists them)", 0, 162, 0},  // 56
    {"osc3_pos", "", "position in the wavetable: sweeps through its frames", 0, 1, 0},  // 57
    {"osc3_octave", "oct", "octave shift", -4, 4, 0},  // 58
    {"osc3_semi", "st", "semitone shift", -12, 12, 0},  // 59
    {"osc3_fine", "cents", "fine tune", -100, 100, 0},  // 60
    {"osc3_level", "", "level", 0, 1, 0.7},  // 61
    {"osc3_pan", "", "pan", -1, 1, 0},  // 62
    {"osc3_phase", "", "start phase of each note", 0, 1, 0},  // 63
    {"osc3_phase_rand", "", "random start phase: 1 = free (smooth pads, natural unison), 0 = every note identical (tight bass, drums)", 0, 1, 1},  // 64
    {"osc3_unison", "voices", "stacked detuned copies", 1, 16, 1},  // 65
    {"osc3_detune", "", "unison spread: 1 = +/-100 cents, 0.2 = classic supersaw", 0, 1, 0.2},  // 66
    {"osc3_blend", "", "level of the detuned copies against the centre: 0 = centre only, 1 = all equal", 0, 1, 0.8},  // 67
    {"osc3_width", "", "stereo spread of the unison copies: up to 1 they fan out from the centre, 2 = every detuned copy hard left or right (the widest stack)", 0, 2, 0.8},  // 68
    {"osc3_warp", "enum", "off, sync, bend_plus, bend_minus, pwm, mirror, fm, ring, phase_dist, quantize", 0, 9, 0},  // 69
    {"osc3_warp_amt", "", "warp depth", 0, 1, 0},  // 70
    {"osc3_warp_src", "enum", "modulator for fm and ring warp: osc1, osc2, osc3, sub (it need not be switched on)", 0, 3, 0},  // 71
    {"osc3_route", "enum", "filter1, filter2, both, direct (skips the filters)", 0, 3, 0},  // 72
    {"sub_on", "bool", "sub oscillator on/off", 0, 1, 0},  // 73
    {"sub_shape", "enum", "sine, triangle, saw, square", 0, 3, 0},  // 74
    {"sub_octave", "oct", "octaves below the note", -3, 0, -1},  // 75
    {"sub_level", "", "level", 0, 1, 0.6},  // 76
    {"sub_pan", "", "pan", -1, 1, 0},  // 77
    {"sub_route", "enum", "filter1, filter2, both, direct", 0, 3, 3},  // 78
    {"noise_on", "bool", "noise source on/off", 0, 1, 0},  // 79
    {"noise_type", "enum", "white, pink, brown, digital (stepped, pitch follows the note)", 0, 3, 0},  // 80
    {"noise_level", "", "level", 0, 1, 0.3},  // 81
    {"noise_pan", "", "pan", -1, 1, 0},  // 82
    {"noise_width", "", "stereo width: 0 = mono noise", 0, 1, 1},  // 83
    {"noise_color", "", "tone: negative darkens (low-pass), positive thins (high-pass)", -1, 1, 0},  // 84
    {"noise_route", "enum", "filter1, filter2, both, direct", 0, 3, 0},  // 85
    {"filter1_on", "bool", "filter on/off", 0, 1, 0},  // 86
    {"filter1_type", "enum", "lp12, lp24, hp12, hp24, bp, notch, peak, ladder, comb, formant", 0, 9, 0},  // 87
    {"filter1_cutoff", "Hz", "cutoff (comb: pitch of the comb; formant: 1000 = natural vowel, higher = smaller mouth)", 20, 20000, 20000},  // 88
    {"filter1_res", "", "resonance (comb: feedback; formant: sharpness)", 0, 1, 0.1},  // 89
    {"filter1_drive", "", "saturation into the filter", 0, 1, 0},  // 90
    {"filter1_keytrack", "", "cutoff follows the note: 1 = one octave per octave, centred on C4", -1, 1, 0},  // 91
    {"filter1_morph", "", "formant: vowel a-e-i-o-u; comb: damping; peak: boost", 0, 1, 0},  // 92
    {"filter1_mix", "", "dry/wet", 0, 1, 1},  // 93
    {"filter2_on", "bool", "filter on/off", 0, 1, 0},  // 94
    {"filter2_type", "enum", "lp12, lp24, hp12, hp24, bp, notch, peak, ladder, comb, formant", 0, 9, 0},  // 95
    {"filter2_cutoff", "Hz", "cutoff (comb: pitch of the comb; formant: 1000 = natural vowel, higher = smaller mouth)", 20, 20000, 20000},  // 96
    {"filter2_res", "", "resonance (comb: feedback; formant: sharpness)", 0, 1, 0.1},  // 97
    {"filter2_drive", "", "saturation into the filter", 0, 1, 0},  // 98
    {"filter2_keytrack", "", "cutoff follows the note: 1 = one octave per octave, centred on C4", -1, 1, 0},  // 99
    {"filter2_morph", "", "formant: vowel a-e-i-o-u; comb: damping; peak: boost", 0, 1, 0},  // 100
    {"filter2_mix", "", "dry/wet", 0, 1, 1},  // 101
    {"env1_attack_ms", "ms", "amp envelope: attack", 0, 10000, 2},  // 102
    {"env1_hold_ms", "ms", "hold at peak before the decay", 0, 5000, 0},  // 103
    {"env1_decay_ms", "ms", "decay time to the sustain level", 1, 15000, 300},  // 104
    {"env1_sustain", "", "sustain level", 0, 1, 1},  // 105
    {"env1_release_ms", "ms", "release time to silence", 1, 15000, 120},  // 106
    {"env1_attack_curve", "", "attack shape: 0 linear, positive rises fast then eases, negative starts slow", -1, 1, 0},  // 107
    {"env1_decay_curve", "", "decay shape: positive drops fast then eases (natural), 0 linear, negative holds then falls", -1, 1, 0.5},  // 108
    {"env1_release_curve", "", "release shape, as decay", -1, 1, 0.5},  // 109
    {"env2_attack_ms", "ms", "modulation envelope 2: attack", 0, 10000, 2},  // 110
    {"env2_hold_ms", "ms", "hold at peak before the decay", 0, 5000, 0},  // 111
    {"env2_decay_ms", "ms", "decay time to the sustain level", 1, 15000, 400},  // 112
    {"env2_sustain", "", "sustain level", 0, 1, 0},  // 113
    {"env2_release_ms", "ms", "release time to silence", 1, 15000, 200},  // 114
    {"env2_attack_curve", "", "attack shape: 0 linear, positive rises fast then eases, negative starts slow", -1, 1, 0},  // 115
    {"env2_decay_curve", "", "decay shape: positive drops fast then eases (natural), 0 linear, negative holds then falls", -1, 1, 0.5},  // 116
    {"env2_release_curve", "", "release shape, as decay", -1, 1, 0.5},  // 117
    {"env3_attack_ms", "ms", "modulation envelope 3: attack", 0, 10000, 2},  // 118
    {"env3_hold_ms", "ms", "hold at peak before the decay", 0, 5000, 0},  // 119
    {"env3_decay_ms", "ms", "decay time to the sustain level", 1, 15000, 400},  // 120
    {"env3_sustain", "", "sustain level", 0, 1, 0},  // 121
    {"env3_release_ms", "ms", "release time to silence", 1, 15000, 200},  // 122
    {"env3_attack_curve", "", "attack shape: 0 linear, positive rises fast then eases, negative starts slow", -1, 1, 0},  // 123
    {"env3_decay_curve", "", "decay shape: positive drops fast then eases (natural), 0 linear, negative holds then falls", -1, 1, 0.5},  // 124
    {"env3_release_curve", "", "release shape, as decay", -1, 1, 0.5},  // 125
    {"env4_attack_ms", "ms", "modulation envelope 4: attack", 0, 10000, 2},  // 126
    {"env4_hold_ms", "ms", "hold at peak before the decay", 0, 5000, 0},  // 127
    {"env4_decay_ms", "ms", "decay time to the sustain level", 1, 15000, 400},  // 128
    {"env4_sustain", "", "sustain level", 0, 1, 0},  // 129
    {"env4_release_ms", "ms", "release time to silence", 1, 15000, 200},  // 130
    {"env4_attack_curve", "", "attack shape: 0 linear, positive rises fast then eases, negative starts slow", -1, 1, 0},  // 131
    {"env4_decay_curve", "", "decay shape: positive drops fast then eases (natural), 0 linear, negative holds then falls", -1, 1, 0.5},  // 132
    {"env4_release_curve", "", "release shape, as decay", -1, 1, 0.5},  // 133
    {"lfo1_shape", "enum", "sine, triangle, saw_up, saw_down, square, sample_hold, smooth_random, steps (drawn: lfoN_s1..s16)", 0, 7, 0},  // 134
    {"lfo1_rate", "Hz", "rate when sync is off", 0.01, 100, 2},  // 135
    {"lfo1_sync", "enum", "tempo-synced cycle length: off, 4/1, 2/1, 1/1, 1/2, 1/2t, 1/4d, 1/4, 1/4t, 1/8d, 1/8, 1/8t, 1/16d, 1/16, 1/16t, 1/32", 0, 15, 0},  // 136
    {"lfo1_retrig", "bool", "restart on each note; 0 = free running (follows the song position when synced)", 0, 1, 1},  // 137
    {"lfo1_poly", "bool", "one LFO per voice instead of one shared by all notes", 0, 1, 0},  // 138
    {"lfo1_phase", "", "start phase", 0, 1, 0},  // 139
    {"lfo1_fade_ms", "ms", "fade-in time after the note starts (delayed vibrato)", 0, 10000, 0},  // 140
    {"lfo1_smooth", "", "steps shape: 0 = hard steps, 1 = straight lines between the points", 0, 1, 0},  // 141
    {"lfo1_steps", "steps", "how many of s1..s16 make one cycle", 2, 16, 8},  // 142
    {"lfo1_s1", "", "step/point value for the steps shape", -1, 1, 0},  // 143
    {"lfo1_s2", "", "step/point value for the steps shape", -1, 1, 0},  // 144
    {"lfo1_s3", "", "step/point value for the steps shape", -1, 1, 0},  // 145
    {"lfo1_s4", "", "step/point value for the steps shape", -1, 1, 0},  // 146
    {"lfo1_s5", "", "step/point value for the steps shape", -1, 1, 0},  // 147
    {"lfo1_s6", "", "step/point value for the steps shape", -1, 1, 0},  // 148
    {"lfo1_s7", "", "step/point value for the steps shape", -1, 1, 0},  // 149
    {"lfo1_s8", "", "step/point value for the steps shape", -1, 1, 0},  // 150
    {"lfo1_s9", "", "step/point value for the steps shape", -1, 1, 0},  // 151
    {"lfo1_s10", "", "step/point value for the steps shape", -1, 1, 0},  // 152
    {"lfo1_s11", "", "step/point value for the steps shape", -1, 1, 0},  // 153
    {"lfo1_s12", "", "step/point value for the steps shape", -1, 1, 0},  // 154
    {"lfo1_s13", "", "step/point value for the steps shape", -1, 1, 0},  // 155
    {"lfo1_s14", "", "step/point value for the steps shape", -1, 1, 0},  // 156
    {"lfo1_s15", "", "step/point value for the steps shape", -1, 1, 0},  // 157
    {"lfo1_s16", "", "step/point value for the steps shape", -1, 1, 0},  // 158
    {"lfo2_shape", "enum", "sine, triangle, saw_up, saw_down, square, sample_hold, smooth_random, steps (drawn: lfoN_s1..s16)", 0, 7, 0},  // 159
    {"lfo2_rate", "Hz", "rate when sync is off", 0.01, 100, 2},  // 160
    {"lfo2_sync", "enum", "tempo-synced cycle length: off, 4/1, 2/1, 1/1, 1/2, 1/2t, 1/4d, 1/4, 1/4t, 1/8d, 1/8, 1/8t, 1/16d, 1/16, 1/16t, 1/32", 0, 15, 0},  // 161
    {"lfo2_retrig", "bool", "restart on each note; 0 = free running (follows the song position when synced)", 0, 1, 1},  // 162
    {"lfo2_poly", "bool", "one LFO per voice instead of one shared by all notes", 0, 1, 0},  // 163
    {"lfo2_phase", "", "start phase", 0, 1, 0},  // 164
    {"lfo2_fade_ms", "ms", "fade-in time after the note starts (delayed vibrato)", 0, 10000, 0},  // 165
    {"lfo2_smooth", "", "steps shape: 0 = hard steps, 1 = straight lines between the points", 0, 1, 0},  // 166
    {"lfo2_steps", "steps", "how many of s1..s16 make one cycle", 2, 16, 8},  // 167
    {"lfo2_s1", "", "step/point value for the steps shape", -1, 1, 0},  // 168
    {"lfo2_s2", "", "step/point value for the steps shape", -1, 1, 0},  // 169
    {"lfo2_s3", "", "step/point value for the steps shape", -1, 1, 0},  // 170
    {"lfo2_s4", "", "step/point value for the steps shape", -1, 1, 0},  // 171
    {"lfo2_s5", "", "step/point value for the steps shape", -1, 1, 0},  // 172
    {"lfo2_s6", "", "step/point value for the steps shape", -1, 1, 0},  // 173
    {"lfo2_s7", "", "step/point value for the steps shape", -1, 1, 0},  // 174
    {"lfo2_s8", "", "step/point value for the steps shape", -1, 1, 0},  // 175
    {"lfo2_s9", "", "step/point value for the steps shape", -1, 1, 0},  // 176
    {"lfo2_s10", "", "step/point value for the steps shape", -1, 1, 0},  // 177
    {"lfo2_s11", "", "step/point value for the steps shape", -1, 1, 0},  // 178
    {"lfo2_s12", "", "step/point value for the steps shape", -1, 1, 0},  // 179
    {"lfo2_s13", "", "step/point value for the steps shape", -1, 1, 0},  // 180
    {"lfo2_s14", "", "step/point value for the steps shape", -1, 1, 0},  // 181
    {"lfo2_s15", "", "step/point value for the steps shape", -1, 1, 0},  // 182
    {"lfo2_s16", "", "step/point value for the steps shape", -1, 1, 0},  // 183
    {"lfo3_shape", "enum", "sine, triangle, saw_up, saw_down, square, sample_hold, smooth_random, steps (drawn: lfoN_s1..s16)", 0, 7, 0},  // 184
    {"lfo3_rate", "Hz", "rate when sync is off", 0.01, 100, 2},  // 185
    {"lfo3_sync", "enum", "tempo-synced cycle length: off, 4/1, 2/1, 1/1, 1/2, 1/2t, 1/4d, 1/4, 1/4t, 1/8d, 1/8, 1/8t, 1/16d, 1/16, 1/16t, 1/32", 0, 15, 0},  // 186
    {"lfo3_retrig", "bool", "restart on each note; 0 = free running (follows the song position when synced)", 0, 1, 1},  // 187
    {"lfo3_poly", "bool", "one LFO per voice instead of one shared by all notes", 0, 1, 0},  // 188
    {"lfo3_phase", "", "start phase", 0, 1, 0},  // 189
    {"lfo3_fade_ms", "ms", "fade-in time after the note starts (delayed vibrato)", 0, 10000, 0},  // 190
    {"lfo3_smooth", "", "steps shape: 0 = hard steps, 1 = straight lines between the points", 0, 1, 0},  // 191
    {"lfo3_steps", "steps", "how many of s1..s16 make one cycle", 2, 16, 8},  // 192
    {"lfo3_s1", "", "step/point value for the steps shape", -1, 1, 0},  // 193
    {"lfo3_s2", "", "step/point value for the steps shape", -1, 1, 0},  // 194
    {"lfo3_s3", "", "step/point value for the steps shape", -1, 1, 0},  // 195
    {"lfo3_s4", "", "step/point value for the steps shape", -1, 1, 0},  // 196
    {"lfo3_s5", "", "step/point value for the steps shape", -1, 1, 0},  // 197
    {"lfo3_s6", "", "step/point value for the steps shape", -1, 1, 0},  // 198
    {"lfo3_s7", "", "step/point value for the steps shape", -1, 1, 0},  // 199
    {"lfo3_s8", "", "step/point value for the steps shape", -1, 1, 0},  // 200
    {"lfo3_s9", "", "step/point value for the steps shape", -1, 1, 0},  // 201
    {"lfo3_s10", "", "step/point value for the steps shape", -1, 1, 0},  // 202
    {"lfo3_s11", "", "step/point value for the steps shape", -1, 1, 0},  // 203
    {"lfo3_s12", "", "step/point value for the steps shape", -1, 1, 0},  // 204
    {"lfo3_s13", "", "step/point value for the steps shape", -1, 1, 0},  // 205
    {"lfo3_s14", "", "step/point value for the steps shape", -1, 1, 0},  // 206
    {"lfo3_s15", "", "step/point value for the steps shape", -1, 1, 0},  // 207
    {"lfo3_s16", "", "step/point value for the steps shape", -1, 1, 0},  // 208
    {"lfo4_shape", "enum", "sine, triangle, saw_up, saw_down, square, sample_hold, smooth_random, steps (drawn: lfoN_s1..s16)", 0, 7, 0},  // 209
    {"lfo4_rate", "Hz", "rate when sync is off", 0.01, 100, 2},  // 210
    {"lfo4_sync", "enum", "tempo-synced cycle length: off, 4/1, 2/1, 1/1, 1/2, 1/2t, 1/4d, 1/4, 1/4t, 1/8d, 1/8, 1/8t, 1/16d, 1/16, 1/16t, 1/32", 0, 15, 0},  // 211
    {"lfo4_retrig", "bool", "restart on each note; 0 = free running (follows the song position when synced)", 0, 1, 1},  // 212
    {"lfo4_poly", "bool", "one LFO per voice instead of one shared by all notes", 0, 1, 0},  // 213
    {"lfo4_phase", "", "start phase", 0, 1, 0},  // 214
    {"lfo4_fade_ms", "ms", "fade-in time after the note starts (delayed vibrato)", 0, 10000, 0},  // 215
    {"lfo4_smooth", "", "steps shape: 0 = hard steps, 1 = straight lines between the points", 0, 1, 0},  // 216
    {"lfo4_steps", "steps", "how many of s1..s16 make one cycle", 2, 16, 8},  // 217
    {"lfo4_s1", "", "step/point value for the steps shape", -1, 1, 0},  // 218
    {"lfo4_s2", "", "step/point value for the steps shape", -1, 1, 0},  // 219
    {"lfo4_s3", "", "step/point value for the steps shape", -1, 1, 0},  // 220
    {"lfo4_s4", "", "step/point value for the steps shape", -1, 1, 0},  // 221
    {"lfo4_s5", "", "step/point value for the steps shape", -1, 1, 0},  // 222
    {"lfo4_s6", "", "step/point value for the steps shape", -1, 1, 0},  // 223
    {"lfo4_s7", "", "step/point value for the steps shape", -1, 1, 0},  // 224
    {"lfo4_s8", "", "step/point value for the steps shape", -1, 1, 0},  // 225
    {"lfo4_s9", "", "step/point value for the steps shape", -1, 1, 0},  // 226
    {"lfo4_s10", "", "step/point value for the steps shape", -1, 1, 0},  // 227
    {"lfo4_s11", "", "step/point value for the steps shape", -1, 1, 0},  // 228
    {"lfo4_s12", "", "step/point value for the steps shape", -1, 1, 0},  // 229
    {"lfo4_s13", "", "step/point value for the steps shape", -1, 1, 0},  // 230
    {"lfo4_s14", "", "step/point value for the steps shape", -1, 1, 0},  // 231
    {"lfo4_s15", "", "step/point value for the steps shape", -1, 1, 0},  // 232
    {"lfo4_s16", "", "step/point value for the steps shape", -1, 1, 0},  // 233
    {"mod1_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 234
    {"mod1_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 235
    {"mod1_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 236
    {"mod1_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 237
    {"mod2_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 238
    {"mod2_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 239
    {"mod2_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 240
    {"mod2_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 241
    {"mod3_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 242
    {"mod3_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 243
    {"mod3_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 244
    {"mod3_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 245
    {"mod4_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 246
    {"mod4_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 247
    {"mod4_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 248
    {"mod4_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 249
    {"mod5_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 250
    {"mod5_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 251
    {"mod5_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 252
    {"mod5_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 253
    {"mod6_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 254
    {"mod6_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 255
    {"mod6_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 256
    {"mod6_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 257
    {"mod7_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 258
    {"mod7_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 259
    {"mod7_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 260
    {"mod7_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 261
    {"mod8_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 262
    {"mod8_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 263
    {"mod8_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 264
    {"mod8_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 265
    {"mod9_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 266
    {"mod9_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 267
    {"mod9_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 268
    {"mod9_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 269
    {"mod10_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 270
    {"mod10_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 271
    {"mod10_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 272
    {"mod10_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 273
    {"mod11_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 274
    {"mod11_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 275
    {"mod11_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 276
    {"mod11_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 277
    {"mod12_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 278
    {"mod12_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 279
    {"mod12_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 280
    {"mod12_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 281
    {"mod13_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 282
    {"mod13_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 283
    {"mod13_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 284
    {"mod13_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 285
    {"mod14_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 286
    {"mod14_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 287
    {"mod14_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 288
    {"mod14_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 289
    {"mod15_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 290
    {"mod15_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 291
    {"mod15_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 292
    {"mod15_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 293
    {"mod16_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 294
    {"mod16_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 295
    {"mod16_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 296
    {"mod16_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 297
    {"mod17_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 298
    {"mod17_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 299
    {"mod17_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 300
    {"mod17_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 301
    {"mod18_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 302
    {"mod18_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 303
    {"mod18_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 304
    {"mod18_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 305
    {"mod19_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 306
    {"mod19_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 307
    {"mod19_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 308
    {"mod19_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 309
    {"mod20_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 310
    {"mod20_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 311
    {"mod20_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 312
    {"mod20_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 313
    {"mod21_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 314
    {"mod21_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 315
    {"mod21_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 316
    {"mod21_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 317
    {"mod22_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 318
    {"mod22_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 319
    {"mod22_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 320
    {"mod22_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 321
    {"mod23_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 322
    {"mod23_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 323
    {"mod23_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 324
    {"mod23_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 325
    {"mod24_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 326
    {"mod24_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 327
    {"mod24_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 328
    {"mod24_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 329
    {"mod25_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 330
    {"mod25_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 331
    {"mod25_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 332
    {"mod25_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 333
    {"mod26_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 334
    {"mod26_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 335
    {"mod26_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 336
    {"mod26_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 337
    {"mod27_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 338
    {"mod27_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 339
    {"mod27_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 340
    {"mod27_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 341
    {"mod28_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 342
    {"mod28_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 343
    {"mod28_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 344
    {"mod28_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 345
    {"mod29_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 346
    {"mod29_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 347
    {"mod29_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 348
    {"mod29_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 349
    {"mod30_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 350
    {"mod30_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 351
    {"mod30_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 352
    {"mod30_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 353
    {"mod31_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 354
    {"mod31_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 355
    {"mod31_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 356
    {"mod31_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 357
    {"mod32_src", "enum", "source: none, env1-4, lfo1-4, velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1-4, chaos, follower (the synth's own level), note_pressure, note_slide", 0, 22, 0},  // 358
    {"mod32_dst", "enum", "destination: any continuous parameter by name (fx_params lists them), or none", 0, 255, 0},  // 359
    {"mod32_amt", "", "depth: 1 moves the destination across its whole range", -1, 1, 0},  // 360
    {"mod32_via", "enum", "optional second source that scales the depth (e.g. modwheel for vibrato amount)", 0, 22, 0},  // 361
    {"fx_dist_on", "bool", "distortion on/off", 0, 1, 0},  // 362
    {"fx_dist_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 1},  // 363
    {"fx_dist_type", "enum", "soft (tape), tube, hard clip, fuzz, fold, bitcrush, diode, sinefold, downsample, asym", 0, 9, 0},  // 364
    {"fx_dist_drive_db", "dB", "drive; the output is level-compensated", 0, 36, 12},  // 365
    {"fx_dist_tone_hz", "Hz", "low-pass after the shaper", 500, 20000, 20000},  // 366
    {"fx_dist_mix", "", "dry/wet", 0, 1, 1},  // 367
    {"fx_dist_pre_hz", "Hz", "high-pass before the shaper: keeps the low end from fuzzing out", 20, 2000, 20},  // 368
    {"fx_dist_dynamics", "", "1 = output follows the input's level exactly, so drive changes tone and not loudness", 0, 1, 0},  // 369
    {"fx_filter_on", "bool", "effects-rack filter (after the voices, shared by all notes) on/off", 0, 1, 0},  // 370
    {"fx_filter_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 2},  // 371
    {"fx_filter_type", "enum", "lp, hp, bp, notch", 0, 3, 0},  // 372
    {"fx_filter_cutoff", "Hz", "cutoff", 20, 20000, 2000},  // 373
    {"fx_filter_res", "", "resonance", 0, 1, 0.2},  // 374
    {"fx_filter_mix", "", "dry/wet", 0, 1, 1},  // 375
    {"fx_chorus_on", "bool", "chorus on/off", 0, 1, 0},  // 376
    {"fx_chorus_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 3},  // 377
    {"fx_chorus_rate_hz", "Hz", "modulation rate", 0.05, 8, 0.6},  // 378
    {"fx_chorus_depth_ms", "ms", "modulation depth", 0, 10, 3},  // 379
    {"fx_chorus_delay_ms", "ms", "base delay", 1, 40, 12},  // 380
    {"fx_chorus_feedback", "", "feedback", 0, 0.9, 0},  // 381
    {"fx_chorus_mix", "", "dry/wet", 0, 1, 0.4},  // 382
    {"fx_phaser_on", "bool", "phaser on/off", 0, 1, 0},  // 383
    {"fx_phaser_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 4},  // 384
    {"fx_phaser_rate_hz", "Hz", "sweep rate", 0.02, 10, 0.4},  // 385
    {"fx_phaser_depth", "", "sweep depth", 0, 1, 0.7},  // 386
    {"fx_phaser_center_hz", "Hz", "centre of the sweep", 100, 8000, 900},  // 387
    {"fx_phaser_feedback", "", "feedback", 0, 0.95, 0.4},  // 388
    {"fx_phaser_mix", "", "dry/wet", 0, 1, 0.5},  // 389
    {"fx_phaser_stages", "steps", "all-pass stages: 4 = classic two-notch swirl, 8 = dense", 2, 8, 6},  // 390
    {"fx_flanger_on", "bool", "flanger on/off", 0, 1, 0},  // 391
    {"fx_flanger_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 5},  // 392
    {"fx_flanger_rate_hz", "Hz", "sweep rate", 0.02, 10, 0.25},  // 393
    {"fx_flanger_depth_ms", "ms", "sweep depth", 0, 8, 2},  // 394
    {"fx_flanger_delay_ms", "ms", "base delay", 0.1, 10, 1.5},  // 395
    {"fx_flanger_feedback", "", "feedback (negative = hollow)", -0.95, 0.95, 0.5},  // 396
    {"fx_flanger_mix", "", "dry/wet", 0, 1, 0.5},  // 397
    {"fx_eq_on", "bool", "three-band EQ on/off", 0, 1, 0},  // 398
    {"fx_eq_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 6},  // 399
    {"fx_eq_low_hz", "Hz", "low shelf frequency", 30, 800, 120},  // 400
    {"fx_eq_low_db", "dB", "low shelf gain", -18, 18, 0},  // 401
    {"fx_eq_mid_hz", "Hz", "mid bell frequency", 100, 10000, 1000},  // 402
    {"fx_eq_mid_db", "dB", "mid bell gain", -18, 18, 0},  // 403
    {"fx_eq_mid_q", "Q", "mid bell width", 0.2, 8, 0.8},  // 404
    {"fx_eq_high_hz", "Hz", "high shelf frequency", 1000, 18000, 7000},  // 405
    {"fx_eq_high_db", "dB", "high shelf gain", -18, 18, 0},  // 406
    {"fx_comp_on", "bool", "compressor on/off", 0, 1, 0},  // 407
    {"fx_comp_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 7},  // 408
    {"fx_comp_mode", "enum", "compressor (one band) or multiband (three bands, squeezes loud parts down and lifts quiet detail up: the aggressive, hyped sound on basses and leads)", 0, 1, 0},  // 409
    {"fx_comp_amount", "", "multiband: depth of both the downward and upward compression", 0, 1, 0.5},  // 410
    {"fx_comp_threshold_db", "dB", "compressor: threshold", -60, 0, -18},  // 411
    {"fx_comp_ratio", ":1", "compressor: ratio", 1, 20, 3},  // 412
    {"fx_comp_attack_ms", "ms", "attack", 0.1, 200, 10},  // 413
    {"fx_comp_release_ms", "ms", "release", 10, 2000, 120},  // 414
    {"fx_comp_makeup_db", "dB", "make-up gain", -12, 24, 0},  // 415
    {"fx_comp_mix", "", "dry/wet", 0, 1, 1},  // 416
    {"fx_delay_on", "bool", "delay on/off", 0, 1, 0},  // 417
    {"fx_delay_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 8},  // 418
    {"fx_delay_time_ms", "ms", "delay time when sync is off", 1, 2000, 350},  // 419
    {"fx_delay_sync", "enum", "tempo-synced time: off, 4/1 ... 1/4, 1/8d, 1/8, 1/8t, 1/16 ... 1/32", 0, 15, 0},  // 420
    {"fx_delay_feedback", "", "feedback", 0, 0.95, 0.35},  // 421
    {"fx_delay_ping_pong", "bool", "ping-pong", 0, 1, 0},  // 422
    {"fx_delay_low_cut", "Hz", "high-pass on repeats", 20, 2000, 150},  // 423
    {"fx_delay_high_cut", "Hz", "low-pass on repeats", 500, 20000, 7000},  // 424
    {"fx_delay_mix", "", "dry/wet", 0, 1, 0.25},  // 425
    {"fx_delay_diffusion", "", "smear each repeat a little more than the last: echoes melt into a wash", 0, 1, 0},  // 426
    {"fx_delay_duck", "", "turn the repeats down while notes are playing, so they bloom in the gaps", 0, 1, 0},  // 427
    {"fx_reverb_on", "bool", "hall reverb on/off", 0, 1, 0},  // 428
    {"fx_reverb_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 9},  // 429
    {"fx_reverb_size", "", "room size / decay", 0, 1, 0.6},  // 430
    {"fx_reverb_damping", "", "high-frequency damping", 0, 1, 0.4},  // 431
    {"fx_reverb_predelay_ms", "ms", "pre-delay", 0, 200, 20},  // 432
    {"fx_reverb_low_cut", "Hz", "high-pass on the wet signal", 20, 1000, 200},  // 433
    {"fx_reverb_width", "", "stereo width", 0, 1, 1},  // 434
    {"fx_reverb_mix", "", "dry/wet", 0, 1, 0.2},  // 435
    {"fx_shimmer_on", "bool", "long reverb with shimmer and freeze on/off", 0, 1, 0},  // 436
    {"fx_shimmer_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 10},  // 437
    {"fx_shimmer_decay_s", "s", "time for the tail to die away", 0.3, 40, 6},  // 438
    {"fx_shimmer_size", "", "size of the space", 0, 1, 0.8},  // 439
    {"fx_shimmer_damping", "", "high-frequency damping", 0, 1, 0.3},  // 440
    {"fx_shimmer_amount", "", "how much of the tail is fed back pitch-shifted: the rising halo", 0, 1, 0.4},  // 441
    {"fx_shimmer_pitch", "enum", "interval of the shimmer: octave, fifth, two_octaves, octave_down", 0, 3, 0},  // 442
    {"fx_shimmer_mod", "", "slow movement inside the tail", 0, 1, 0.3},  // 443
    {"fx_shimmer_freeze", "bool", "hold the current tail forever and stop taking new sound", 0, 1, 0},  // 444
    {"fx_shimmer_predelay_ms", "ms", "pre-delay", 0, 250, 20},  // 445
    {"fx_shimmer_low_cut", "Hz", "high-pass on the wet signal", 20, 1000, 180},  // 446
    {"fx_shimmer_mix", "", "dry/wet", 0, 1, 0.3},  // 447
    {"fx_dimension_on", "bool", "dimension (wide stereo thickening) on/off", 0, 1, 0},  // 448
    {"fx_dimension_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 11},  // 449
    {"fx_dimension_amount", "", "depth of the thickening", 0, 1, 0.6},  // 450
    {"fx_dimension_rate_hz", "Hz", "movement rate", 0.05, 4, 0.35},  // 451
    {"fx_dimension_mix", "", "amount added", 0, 1, 0.6},  // 452
    {"fx_shifter_on", "bool", "frequency shifter / ring modulator on/off", 0, 1, 0},  // 453
    {"fx_shifter_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 12},  // 454
    {"fx_shifter_hz", "Hz", "shift every partial by this many Hz (not a pitch shift: harmonics go inharmonic). Small values = endless phasing", -2000, 2000, 20},  // 455
    {"fx_shifter_mode", "enum", "shift (single sideband) or ring (ring modulator at the same frequency)", 0, 1, 0},  // 456
    {"fx_shifter_feedback", "", "feedback: spirals of shifted copies", 0, 0.9, 0},  // 457
    {"fx_shifter_spread", "", "1 = the right channel shifts the opposite way", 0, 1, 0},  // 458
    {"fx_shifter_mix", "", "dry/wet", 0, 1, 0.5},  // 459
    {"fx_resonator_on", "bool", "resonator (strings tuned to the played note) on/off", 0, 1, 0},  // 460
    {"fx_resonator_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 13},  // 461
    {"fx_resonator_tune", "st", "offset of the resonating strings from the played note", -24, 24, 0},  // 462
    {"fx_resonator_chord", "enum", "how the five strings are tuned: unison, octaves, fifths, major, minor, sus", 0, 5, 2},  // 463
    {"fx_resonator_decay", "", "ring time", 0, 1, 0.5},  // 464
    {"fx_resonator_damping", "", "high-frequency damping", 0, 1, 0.3},  // 465
    {"fx_resonator_mix", "", "dry/wet", 0, 1, 0.4},  // 466
    {"fx_gate_on", "bool", "tempo-synced gate on/off", 0, 1, 0},  // 467
    {"fx_gate_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 14},  // 468
    {"fx_gate_rate", "enum", "cycle length: 4/1, 2/1, 1/1, 1/2, 1/2t, 1/4d, 1/4, 1/4t, 1/8d, 1/8, 1/8t, 1/16d, 1/16, 1/16t, 1/32", 1, 15, 13},  // 469
    {"fx_gate_pattern", "enum", "16-step pattern: eighths, sixteenths, offbeat, gallop, tresillo, syncopated, broken, rolling", 0, 7, 3},  // 470
    {"fx_gate_depth", "", "how far closed steps are turned down", 0, 1, 1},  // 471
    {"fx_gate_smooth", "", "edge softness", 0, 1, 0.1},  // 472
    {"fx_gate_mix", "", "dry/wet", 0, 1, 1},  // 473
    {"fx_tape_on", "bool", "tape stop on/off", 0, 1, 0},  // 474
    {"fx_tape_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 15},  // 475
    {"fx_tape_stop", "", "0 = running, 1 = stopped. Sweep it up (macro, envelope, automation) for a tape-stop or pitch dive; back to 0 resumes", 0, 1, 0},  // 476
    {"fx_wah_on", "bool", "auto-wah on/off", 0, 1, 0},  // 477
    {"fx_wah_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 16},  // 478
    {"fx_wah_low_hz", "Hz", "where the filter sits with no signal", 100, 2000, 350},  // 479
    {"fx_wah_range", "", "octaves the filter travels at full level", 0, 5, 2.5},  // 480
    {"fx_wah_sensitivity", "", "how easily playing opens it", 0, 1, 0.5},  // 481
    {"fx_wah_res", "", "resonance: the quack", 0, 1, 0.55},  // 482
    {"fx_wah_direction", "enum", "up (opens when you play hard) or down", 0, 1, 0},  // 483
    {"fx_wah_type", "enum", "bp (classic wah) or lp (fatter, keeps the low end)", 0, 1, 0},  // 484
    {"fx_wah_speed_ms", "ms", "how fast it falls back", 5, 1000, 120},  // 485
    {"fx_wah_mix", "", "dry/wet", 0, 1, 1},  // 486
    {"fx_pump_on", "bool", "pump (tempo-synced volume shaper) on/off", 0, 1, 0},  // 487
    {"fx_pump_pos", "slot", "place in the effects chain, 1 = first", 1, 17, 17},  // 488
    {"fx_pump_rate", "enum", "cycle length: 4/1, 2/1, 1/1, 1/2, 1/2t, 1/4d, 1/4, 1/4t, 1/8d, 1/8, 1/8t, 1/16d, 1/16, 1/16t, 1/32", 1, 15, 7},  // 489
    {"fx_pump_shape", "enum", "sidechain (duck on the beat), hard, swell, reverse, offbeat, snib, tremolo", 0, 6, 0},  // 490
    {"fx_pump_depth", "", "how far it ducks", 0, 1, 0.8},  // 491
    {"fx_pump_smooth", "", "edge softness", 0, 1, 0.2},  // 492
    {"fx_pump_mix", "", "dry/wet", 0, 1, 1},  // 493
    {"fx_pump_trigger", "enum", "tempo (the shape, on the beat) or sidechain (ducks when the key signal plays; needs a sidechain source, otherwise it stays on tempo)", 0, 1, 0},  // 494
}};

namespace {

// Limits a position to 0 to 1: the lower bound is applied first, then the upper, so -0.3 gives 0
// and 1.2 gives 1. orvo_to_norm uses it on the fraction it computes and orvo_from_norm on the
// position it receives, so neither needs its caller to stay inside the range.
float clamp01(float p) { return nan_min(nan_max(p, 0.0f), 1.0f); }

// The shapes a row's travel can have between position 0 and 1. A new shape needs a matching branch
// in orvo_to_norm and in orvo_from_norm. Changing the shape of a row changes what a position
// means: on glide_ms, 0 to 3000, position 0.5 is 375 ms on the cubic curve but would be 1500 ms on
// the linear one.
enum class Curve { linear, log, cubic };

// Picks the curve from the unit and the lower limit, not from the row number, so a new row gets
// its curve by the unit it is given. Both conversions ask this one function, which is what keeps
// them inverse to each other. Examples are filter1_cutoff (Hz from 20) on the log curve,
// env1_attack_ms on the cubic one and osc1_pan on the linear one.
Curve curve_of(const ParamSpec& spec) {
  // The log curve divides by the lower limit and takes a logarithm of the ratio, so that limit
  // must be above zero. Two Hz rows do not meet this and fall through to linear: mono_below, which
  // starts at 0, and fx_shifter_hz, which starts at -2000. The test is made on the float value
  // because the conversions calculate with the limits as floats. The unit "s" means seconds and is
  // used by fx_shimmer_decay_s; semitones are "st" and do not match.
  if ((spec.unit == "Hz" || spec.unit == "s") && static_cast<float>(spec.min) > 0.0f) return Curve::log;
  // Times often start at 0 (attack, hold, glide), where a log curve is impossible. The cube still
  // gives short times most of the travel: on a 0 to 10000 ms row the lower half of the positions
  // covers 0 to 1250 ms. Rows that start above 0, such as the 1 to 15000 ms decays, use the same
  // curve so that times behave alike.
  if (spec.unit == "ms") return Curve::cubic;
  // Takes what is left: dB, semitones, cents, rows with no unit, and also the stepped, bool and
  // enum rows. For those last ones it spaces the whole values evenly, so the three choices of mode
  // lie at 0, 0.5 and 1.
  return Curve::linear;
}

}  // namespace

// Derives the kind from the unit text by exact comparison, so the table needs no separate kind
// column. The kind decides how typed text is read in orvo_param_from_text, whether
// orvo_set_named_params rounds, and whether orvo_enum_options looks for a list. A misspelt unit
// raises no error: the row simply becomes Continuous. `row` is not checked and must be below
// kOrvoParamCount; orvo_enum_options tests that first, and the setters use numbers returned by
// orvo_param_index.
ParamKind orvo_param_kind(std::size_t row) {
  const std::string_view unit = OrvoParamTable[row].unit;
  // Counts and places that exist only as whole numbers, such as the polyphony limit or a slot from
  // 1 to 17 in the effects chain. Semitone rows are left out on purpose of this list's effect:
  // "st" is Continuous, so osc1_semi keeps 0.5 as a quarter-tone shift, while osc1_octave rounds.
  if (unit == "oct" || unit == "slot" || unit == "steps" || unit == "voices") return ParamKind::Stepped;
  // Stored as 0 or 1 after clamping and rounding, so 0.4 becomes 0 and 7 becomes 1. Typed text for
  // these rows goes through the on/off words and not through the number parser.
  if (unit == "bool") return ParamKind::Bool;
  // The stored number is an index into the list from orvo_enum_options. That function finds the
  // list by the row's name, so giving a row this unit is only half of adding an enum: the name
  // must be matched there too.
  if (unit == "enum") return ParamKind::Enum;
  // The default for any unit not named above, including the empty one. Values are clamped but keep
  // their fraction, so fx_comp_ratio can hold 2.5.
  return ParamKind::Continuous;
}

// Finds a row number by exact name: "filter1_cutoff" gives 88, while "Filter1_Cutoff" and
// "filter1cutoff" give none. The looser matching in the named setter serves its suggestions, not
// this lookup. None is the signal for an unknown parameter, and callers must test it before
// indexing the table, because row 0 is a real parameter (level_db) and cannot stand for a miss.
std::optional<std::size_t> orvo_param_index(std::string_view name) {
  // Built inside the first call. The language guarantees that a local static is initialised once
  // even when several threads arrive together, and later calls only read the map, so lookups need
  // no lock. The first call does allocate memory and visit every row, which matters to a caller
  // with a time limit. The keys are views of names in the constant table, so no name text is
  // copied and the views stay valid as long as the program runs.
  static const std::unordered_map<std::string_view, std::size_t> index = [] {
    std::unordered_map<std::string_view, std::size_t> m;
    // Makes room for every row before filling, so the map does not rehash while it is being built.
    m.reserve(kOrvoParamCount);
    // Names must be unique across the table. emplace keeps the first entry for a key, so a second
    // row with the same name would be ignored here and could no longer be reached by name,
    // although its row number would still work.
    for (std::size_t row = 0; row < kOrvoParamCount; ++row) m.emplace(OrvoParamTable[row].name, row);
    return m;
  }();
  // The search takes the view as it is, with no temporary string, and a miss adds nothing to the
  // map.
  auto it = index.find(name);
  if (it == index.end()) return std::nullopt;
  // The number is the row's place in OrvoParamTable, the same one written at the end of each table
  // line: "level_db" gives 0 and "fx_pump_trigger" gives 494. It can be passed straight to the
  // functions here that take a row.
  return it->second;
}

// True for thirteen rows: the three oscillator wavetable choices (20, 38 and 56), five compressor
// settings and five reverb settings. The on/off, position and mix rows of those two effects are
// not among them. The answer depends only on the row number and the constant table, so it is the
// same on every call.
bool orvo_is_deferred_row(std::size_t row) {
  // A number past the end answers false and does not read outside the table, so this function may
  // be asked about any number, unlike the conversions below.
  if (row >= kOrvoParamCount) return false;
  // The wavetable rows are found by name and follow the table if it changes. The effect rows are
  // fixed numbers tied to the present order: 411 to 415 run from fx_comp_threshold_db to
  // fx_comp_makeup_db, and 430 to 434 from fx_reverb_size to fx_reverb_width. Inserting a row
  // anywhere before them means moving these limits, or neighbours such as fx_comp_amount (410) or
  // fx_reverb_mix (435) would be picked instead.
  return OrvoParamTable[row].name.ends_with("_table") || (row >= 411 && row <= 415) ||
         (row >= 430 && row <= 434);
}

// Turns a value in the row's own unit into a position from 0 to 1, the inverse of orvo_from_norm
// up to float rounding for values inside the range. Values outside the range land on the nearest
// end, so that round trip returns the limit and not the original number. The value is not rounded
// for stepped or enum rows: 12.5 voices gets a position between those of 12 and 13. `row` must be
// below kOrvoParamCount.
float orvo_to_norm(std::size_t row, float value) {
  const ParamSpec& spec = OrvoParamTable[row];
  // The limits are narrowed to float before any arithmetic, and orvo_from_norm narrows them in the
  // same way, so both directions work with identical limits even where a decimal such as 0.02 has
  // no exact binary form.
  const float lo = static_cast<float>(spec.min);
  const float hi = static_cast<float>(spec.max);
  // The shape is looked up from the row on each call. There is no default label, so a compiler
  // that checks switches over enums can point out a curve added without a branch here.
  switch (curve_of(spec)) {
    // Equal ratios take equal distances. On filter1_cutoff, 20 to 20000 Hz spans three factors of
    // ten, so 200 Hz lies at 1/3 and 2000 Hz at 2/3.
    case Curve::log:
      // The value is raised to the lower limit before the logarithm, because zero or a negative
      // number has no finite one; 0 Hz on a 20 Hz row becomes 20 and gives position 0. The upper
      // side is handled by the clamp at the end: 30000 Hz works out at about 1.06 and returns 1.
      // The divisor is not zero, since each log row's maximum is greater than its minimum.
      return clamp01(std::log(nan_max(value, lo) / lo) / std::log(hi / lo));
    // Undoes the cube of orvo_from_norm with a cube root, which spreads short times out. On
    // env1_attack_ms, 0 to 10000, a value of 1250 is the fraction 0.125 and gives 0.5, while the
    // default of 2 ms still lies at about 0.058 and not at 0.0002.
    case Curve::cubic:
      // The fraction is clamped before the root. The cube root of a number from 0 to 1 stays
      // within 0 to 1, so no second clamp is needed. The lower limit is subtracted first, which
      // puts a row that starts at 1 ms at position 0 for 1 ms.
      return std::cbrt(clamp01((value - lo) / (hi - lo)));
    // Leaves the switch for the shared return below, so the function also has a result after the
    // last branch.
    case Curve::linear:
      break;
  }
  // A plain fraction of the range. For level_db, -36 to 24, the default -6 is 30 of 60 dB and
  // gives 0.5, while 0 dB gives 0.6. For fx_gate_rate, which starts at 1, index 8 is 7 of 14 steps
  // and gives 0.5. Each row's maximum is above its minimum, which this division relies on; a row
  // with equal limits would divide by zero.
  return clamp01((value - lo) / (hi - lo));
}

// Turns a position from 0 to 1 into a value in the row's unit, undoing orvo_to_norm. The result is
// not rounded for stepped, bool or enum rows: position 0.5 on voices, 1 to 32, gives 16.5. A
// caller that needs a whole value has to round it, as orvo_set_named_params does for the numbers
// it stores. `row` must be below kOrvoParamCount.
float orvo_from_norm(std::size_t row, float position) {
  const ParamSpec& spec = OrvoParamTable[row];
  // Uses the same narrowing as orvo_to_norm. With float limits, position 0 returns the lower limit
  // on the linear and cubic curves, because the range is then multiplied by zero, and on the log
  // curve, because a power of zero is 1.
  const float lo = static_cast<float>(spec.min);
  const float hi = static_cast<float>(spec.max);
  // The position is limited before the curve is applied, because the curves do not stop at 1 by
  // themselves: 1.1 on filter1_cutoff would give about 39900 Hz where the row ends at 20000. This
  // one clamp serves all three branches, so none of them limits its result again.
  const float p = clamp01(position);
  // Each branch must undo the branch of the same name in orvo_to_norm. Changing a formula on one
  // side alone would make a value drift each time it is converted to a position and back.
  switch (curve_of(spec)) {
    // Equal steps of position multiply the value by equal factors, so the middle is the geometric
    // mean of the limits. For lfo1_rate, 0.01 to 100 Hz, 0.5 gives 1 Hz; for filter1_cutoff it
    // gives about 632 Hz, not 10010.
    case Curve::log:
      // The ratio of the limits is raised to the position and scaled by the lower limit: 20 *
      // 1000^(1/3) is 200 Hz. This relies on a lower limit above zero, which curve_of checks
      // before choosing this curve.
      return lo * std::pow(hi / lo, p);
    // Small positions give fine control of short times: on a 0 to 10000 ms row, 0.1 gives 10 ms
    // and 0.5 gives 1250 ms, while the last tenth of the travel covers about 2700 ms.
    case Curve::cubic:
      // The cube scales the width of the range and the lower limit is added afterwards, so rows
      // that start above zero keep their minimum. For env1_decay_ms, 1 to 15000, position 0.5
      // gives 1 + 14999 * 0.125, or 1875.875 ms.
      return lo + (hi - lo) * (p * p * p);
    // As in orvo_to_norm, linear rows leave the switch and use the final return.
    case Curve::linear:
      break;
  }
  // Ranges that cross zero need no special case: fx_shifter_hz, -2000 to 2000, gives 0 at 0.5 and
  // 1000 at 0.75. For stepped rows the result can fall between two steps: osc1_octave, -4 to 4,
  // gives about 0.8 at position 0.6, which becomes 1 only after rounding.
  return lo + (hi - lo) * p;
}

}  // namespace hm
