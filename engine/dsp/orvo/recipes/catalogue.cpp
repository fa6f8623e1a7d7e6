/*
 * Holds the built-in table recipes in two constant arrays and looks up the name, category,
 * description and frame count of one by a single index. Rows of the first array each point to a
 * function of their own, while rows of the second name a kind and give six numbers, so many sounds
 * share one kind. The index runs through the first array and then straight on into the second, so
 * the length of the first is part of the numbering of the second. Both arrays are constinit: they
 * are ready before any dynamic initialization runs. Looking up facts runs no recipe.
 */
#include "engine/dsp/orvo/recipes/catalogue.h"

namespace hm {

// Index order is the stored format: the `osc<n>_table` values saved in sessions point into it.
constinit const std::array<FunctionRecipe, kFunctionRecipeCount> FUNCTION_RECIPES{{
    {.time_domain = false, .func = recipes::basic_shapes_recipe, .name = "Basic Shapes", .category = "analog",
     .about = "sine, triangle, saw, square at positions 0, 1/3, 2/3, 1", .frames = 4},  // 0
    {.time_domain = false, .func = recipes::saw_recipe, .name = "Saw", .category = "analog",
     .about = "saw whose upper harmonics roll off steeper towards 1: bright to dark", .frames = 16},  // 1
    {.time_domain = false, .func = recipes::square_pwm_recipe, .name = "Square PWM", .category = "analog",
     .about = "pulse wave, 50 % width at 0 narrowing to 4 % at 1", .frames = 32},  // 2
    {.time_domain = true, .func = recipes::triangle_fold_recipe, .name = "Triangle Fold", .category = "analog",
     .about = "triangle folded back on itself, gain 1 to 6: smooth to many folds", .frames = 32},  // 3
    {.time_domain = false, .func = recipes::sine_to_saw_recipe, .name = "Sine to Saw", .category = "analog",
     .about = "sine at 0 opening harmonic by harmonic into a full saw at 1", .frames = 16},  // 4
    {.time_domain = false, .func = recipes::saw_to_square_recipe, .name = "Saw to Square", .category = "analog",
     .about = "saw at 0 losing its even harmonics into a square at 1", .frames = 16},  // 5
    {.time_domain = false, .func = recipes::double_saw_recipe, .name = "Double Saw", .category = "analog",
     .about = "two saws, the second sliding half a cycle away: saw to octave-up saw", .frames = 32},  // 6
    {.time_domain = true, .func = recipes::saw_sync_sweep_recipe, .name = "Saw Sync Sweep", .category = "sync",
     .about = "hard-synced saw, slave ratio 1 to 8", .frames = 64},  // 7
    {.time_domain = true, .func = recipes::square_sync_sweep_recipe, .name = "Square Sync Sweep", .category = "sync",
     .about = "hard-synced square, slave ratio 1 to 8", .frames = 64},  // 8
    {.time_domain = true, .func = recipes::sine_sync_sweep_recipe, .name = "Sine Sync Sweep", .category = "sync",
     .about = "windowed sine sync, slave ratio 1 to 12: a vocal sweep", .frames = 64},  // 9
    {.time_domain = true, .func = recipes::rounded_analog_recipe, .name = "Rounded Analog", .category = "analog",
     .about = "capacitor-charge ramp: gently bent at 0, strongly rounded at 1", .frames = 16},  // 10
    {.time_domain = false, .func = recipes::acid_blend_recipe, .name = "Acid Blend", .category = "analog",
     .about = "saw at 0 crossfading into a 42 % pulse at 1", .frames = 16},  // 11
    {.time_domain = false, .func = recipes::harmonic_sweep_recipe, .name = "Harmonic Sweep", .category = "evolving",
     .about = "sine with one resonant partial climbing from harmonic 2 to 40", .frames = 64},  // 12
    {.time_domain = false, .func = recipes::resonant_sweep_recipe, .name = "Resonant Sweep", .category = "spectral",
     .about = "saw through a resonant low-pass opening from dark to bright", .frames = 64},  // 13
    {.time_domain = false, .func = recipes::odd_build_recipe, .name = "Odd Build", .category = "spectral",
     .about = "odd harmonics entering one by one: sine at 0 to a square-like stack at 1",
     .frames = 32},  // 14
    {.time_domain = false, .func = recipes::even_build_recipe, .name = "Even Build", .category = "spectral",
     .about = "fundamental with even harmonics entering one by one up to 40", .frames = 32},  // 15
    {.time_domain = false, .func = recipes::octaves_recipe, .name = "Octaves", .category = "spectral",
     .about = "sine at 0 with octaves stacking in up to harmonic 64 at 1", .frames = 16},  // 16
    {.time_domain = false, .func = recipes::fifths_stack_recipe, .name = "Fifths Stack", .category = "spectral",
     .about = "octaves and fifths stacking in one by one up to harmonic 24", .frames = 16},  // 17
    {.time_domain = false, .func = recipes::spectral_comb_recipe, .name = "Spectral Comb", .category = "evolving",
     .about = "saw with notches that slide through the spectrum, like a phaser frozen in the wave",
     .frames = 64},  // 18
    {.time_domain = false, .func = recipes::harmonic_build_recipe, .name = "Harmonic Build", .category = "spectral",
     .about = "harmonics entering one at a time: sine at 0, 64 harmonics at 1", .frames = 64},  // 19
    {.time_domain = false, .func = recipes::bright_tilt_recipe, .name = "Bright Tilt", .category = "spectral",
     .about = "steep dark tilt at 0 rising to a bright buzzy slope at 1", .frames = 32},  // 20
    {.time_domain = false, .func = recipes::vowels_recipe, .name = "Vowels", .category = "vocal",
     .about = "sung vowels: a, e, i, o, u across the position range", .frames = 64},  // 21
    {.time_domain = false, .func = recipes::formant_sweep_recipe, .name = "Formant Sweep", .category = "vocal",
     .about = "saw with one formant peak sweeping from harmonic 2 to 46", .frames = 64},  // 22
    {.time_domain = false, .func = recipes::choir_recipe, .name = "Choir", .category = "vocal",
     .about = "open choir vowel closing from a towards u", .frames = 32},  // 23
    {.time_domain = false, .func = recipes::throat_recipe, .name = "Throat", .category = "growl",
     .about = "two formants crossing in opposite directions: a throaty growl", .frames = 64},  // 24
    {.time_domain = false, .func = recipes::talk_recipe, .name = "Talk", .category = "vocal",
     .about = "talking vowels a, o, e, i with smooth glides between them", .frames = 64},  // 25
    {.time_domain = false, .func = recipes::whisper_recipe, .name = "Whisper", .category = "vocal",
     .about = "breathy vowels a to u with scattered phases", .frames = 32},  // 26
    {.time_domain = true, .func = recipes::fm_1_1_recipe, .name = "FM 1:1", .category = "fm",
     .about = "sine modulated by itself at the same pitch, index 0 to 8: sine to a bright saw-like buzz",
     .frames = 64},  // 27
    {.time_domain = true, .func = recipes::fm_2_1_recipe, .name = "FM 2:1", .category = "fm",
     .about = "sine modulated an octave up, index 0 to 8: sine to a hollow buzz", .frames = 64},  // 28
    {.time_domain = true, .func = recipes::fm_3_1_recipe, .name = "FM 3:1", .category = "fm",
     .about = "sine modulated at three times its pitch, index 0 to 7: sine to a reedy tone",
     .frames = 64},  // 29
    {.time_domain = true, .func = recipes::fm_1_2_recipe, .name = "FM 1:2", .category = "fm",
     .about = "octave carrier modulated at the fundamental, index 0 to 7", .frames = 64},  // 30
    {.time_domain = true, .func = recipes::fm_bell_recipe, .name = "FM Bell", .category = "fm",
     .about = "octave carrier modulated at seven times the pitch: pure tone to bell", .frames = 64},  // 31
    {.time_domain = true, .func = recipes::fm_feedback_recipe, .name = "FM Feedback", .category = "fm",
     .about = "sine feeding back into itself: sine at 0 to saw-like at 1", .frames = 64},  // 32
    {.time_domain = true, .func = recipes::fm_keys_recipe, .name = "FM Keys", .category = "fm",
     .about = "electric-piano tine: mellow at 0, barking at 1 (map velocity to position)",
     .frames = 32},  // 33
    {.time_domain = true, .func = recipes::fm_growl_recipe, .name = "FM Growl", .category = "growl",
     .about = "nested modulation growing from a soft buzz to a snarling growl", .frames = 64},  // 34
    {.time_domain = false, .func = recipes::drawbar_organ_recipe, .name = "Drawbar Organ", .category = "organ",
     .about = "drawbars pulled out one by one: two footages at 0 to full organ at 1", .frames = 16},  // 35
    {.time_domain = false, .func = recipes::pipe_organ_recipe, .name = "Pipe Organ", .category = "organ",
     .about = "pipe flue tone with mixture ranks swelling in towards 1", .frames = 16},  // 36
    {.time_domain = false, .func = recipes::bell_partials_recipe, .name = "Bell Partials", .category = "metallic",
     .about = "bell partials over a fundamental: dull strike at 0 to bright ring at 1", .frames = 32},  // 37
    {.time_domain = false, .func = recipes::glass_recipe, .name = "Glass", .category = "metallic",
     .about = "sparse glassy partials entering from the top as the position rises", .frames = 32},  // 38
    {.time_domain = false, .func = recipes::tine_recipe, .name = "Tine", .category = "metallic",
     .about = "electric-piano tine partials growing brighter towards 1", .frames = 16},  // 39
    {.time_domain = false, .func = recipes::mallet_recipe, .name = "Mallet", .category = "metallic",
     .about = "struck mallet partials: soft at 0, woody and bright at 1", .frames = 16},  // 40
    {.time_domain = false, .func = recipes::strings_recipe, .name = "Strings", .category = "spectral",
     .about = "bowed string body resonances, brightening towards 1", .frames = 16},  // 41
    {.time_domain = false, .func = recipes::brass_recipe, .name = "Brass", .category = "spectral",
     .about = "brass spectrum opening from muted to blaring", .frames = 32},  // 42
    {.time_domain = false, .func = recipes::soft_pad_recipe, .name = "Soft Pad", .category = "evolving",
     .about = "23 soft partials under a slowly rotating ripple", .frames = 32},  // 43
    {.time_domain = true, .func = recipes::bit_crush_recipe, .name = "Bit Crush", .category = "digital",
     .about = "sine crushed from 6 bits down to 1", .frames = 32},  // 44
    {.time_domain = true, .func = recipes::stairs_recipe, .name = "Stairs", .category = "digital",
     .about = "descending staircase from 48 steps at 0 to 3 steps at 1", .frames = 32},  // 45
    {.time_domain = true, .func = recipes::digital_grit_recipe, .name = "Digital Grit", .category = "digital",
     .about = "saw mixed with xor bit patterns growing denser towards 1", .frames = 64},  // 46
    {.time_domain = true, .func = recipes::shaper_recipe, .name = "Shaper", .category = "digital",
     .about = "sine with a second partial sliding from harmonic 1 to 16", .frames = 32},  // 47
    {.time_domain = true, .func = recipes::wavefolder_recipe, .name = "Wavefolder", .category = "digital",
     .about = "sine folded harder and harder, drive 1 to 12", .frames = 64},  // 48
    {.time_domain = true, .func = recipes::rectified_recipe, .name = "Rectified", .category = "digital",
     .about = "sine to half-wave rectified at 0.5 to full-wave rectified at 1", .frames = 16},  // 49
    {.time_domain = false, .func = recipes::spectral_noise_recipe, .name = "Spectral Noise", .category = "noise",
     .about = "scattered partials from a dark tilt at 0 to flat noise at 1", .frames = 32},  // 50
    {.time_domain = false, .func = recipes::metal_clusters_recipe, .name = "Metal Clusters", .category = "metallic",
     .about = "scattered metallic partial clusters, low cut rising from harmonic 12 to 72",
     .frames = 32},  // 51
}};

// Row numbers continue from the function recipes, so a row added there or in the middle here would
// shift the indices after it; new rows belong at the end. The meaning of params depends on kind,
// and so do the source codes in the first slot: 2 is a saw for "fold", a sine for "sync" and a
// triangle for "morph". For "sync" the next two slots are the slave ratio at positions 0 and 1, so
// Deep Sync's 2 and 16 sweep from 2 to 16. The about text repeats such numbers by hand and must be
// changed along with them.
constinit const std::array<ParamRecipe, kParamRecipeCount> PARAM_RECIPES{{
    {.name = "Soft Saw Stack", .category = "analog",
     .about = "three saws an octave apart fading in from the bottom",
     .kind = "additive", .frames = 16, .params = {64.0f, 1.2f, 2.0f, 0.0f, 0.0f, 0.0f}},  // 52
    {.name = "Triangle Saw", .category = "analog", .about = "triangle at 0 crossfading into a saw at 1",
     .kind = "morph", .frames = 16, .params = {2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // 53
    {.name = "Pulse Saw", .category = "analog", .about = "narrow pulse at 0 crossfading into a saw at 1",
     .kind = "morph", .frames = 16, .params = {4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // 54
    {.name = "Square Tri", .category = "analog", .about = "square at 0 crossfading into a triangle at 1",
     .kind = "morph", .frames = 16, .params = {1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // 55
    {.name = "Warm Clip", .category = "analog",
     .about = "sine soft-clipped, drive 1 to 9: round to nearly square",
     .kind = "fold", .frames = 32, .params = {0.0f, 1.0f, 9.0f, 0.0f, 2.0f, 0.0f}},  // 56
    {.name = "Diode Saw", .category = "analog",
     .about = "saw through an asymmetric soft clipper, drive 1 to 5",
     .kind = "fold", .frames = 32, .params = {2.0f, 1.0f, 5.0f, 0.5f, 2.0f, 0.0f}},  // 57
    {.name = "Bright Saw", .category = "analog", .about = "soft saw at 0 crossfading into a bright saw at 1",
     .kind = "morph", .frames = 16, .params = {6.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // 58
    {.name = "Hollow Morph", .category = "analog",
     .about = "80 partials from odd-heavy and hollow at 0 to even-heavy at 1",
     .kind = "additive", .frames = 32, .params = {80.0f, 1.0f, 0.0f, 3.0f, 0.0f, 0.0f}},  // 59
    {.name = "Soft Sync Saw", .category = "sync",
     .about = "windowed saw sync, slave ratio 1 to 9: a soft sync sweep",
     .kind = "sync", .frames = 64, .params = {0.0f, 1.0f, 9.0f, 1.0f, 0.0f, 0.0f}},  // 60
    {.name = "Triangle Sync", .category = "sync",
     .about = "triangle sync, slave ratio 1 to 10, partly windowed",
     .kind = "sync", .frames = 64, .params = {3.0f, 1.0f, 10.0f, 0.4f, 0.0f, 0.0f}},  // 61
    {.name = "Deep Sync", .category = "sync", .about = "hard saw sync, slave ratio 2 to 16",
     .kind = "sync", .frames = 64, .params = {0.0f, 2.0f, 16.0f, 0.0f, 0.0f, 0.0f}},  // 62
    {.name = "Square Sync Soft", .category = "sync",
     .about = "square sync, slave ratio 1 to 7, mostly windowed",
     .kind = "sync", .frames = 64, .params = {1.0f, 1.0f, 7.0f, 0.7f, 0.0f, 0.0f}},  // 63
    {.name = "Sine Sync Wide", .category = "sync",
     .about = "windowed sine sync sweeping wide, slave ratio 1 to 20",
     .kind = "sync", .frames = 64, .params = {2.0f, 1.0f, 20.0f, 1.0f, 0.0f, 0.0f}},  // 64
    {.name = "Half Sync", .category = "sync", .about = "saw sync over a short range, slave ratio 1 to 2.5",
     .kind = "sync", .frames = 32, .params = {0.0f, 1.0f, 2.5f, 0.0f, 0.0f, 0.0f}},  // 65
    {.name = "Sync Formant", .category = "sync",
     .about = "windowed square sync, slave ratio 3 to 12: a moving formant",
     .kind = "sync", .frames = 64, .params = {1.0f, 3.0f, 12.0f, 1.0f, 0.0f, 0.0f}},  // 66
    {.name = "Sine Fold", .category = "digital", .about = "sine through a sine folder, drive 1 to 9",
     .kind = "fold", .frames = 64, .params = {0.0f, 1.0f, 9.0f, 0.0f, 1.0f, 0.0f}},  // 67
    {.name = "Triangle Wrap", .category = "digital", .about = "triangle wrapped around itself, drive 1 to 7",
     .kind = "fold", .frames = 64, .params = {1.0f, 1.0f, 7.0f, 0.0f, 3.0f, 0.0f}},  // 68
    {.name = "Asym Fold", .category = "digital",
     .about = "sine folded with a growing offset, drive 1 to 6: asymmetric folds",
     .kind = "fold", .frames = 64, .params = {0.0f, 1.0f, 6.0f, 0.9f, 0.0f, 0.0f}},  // 69
    {.name = "Saw Fold", .category = "digital", .about = "saw triangle-folded, drive 1 to 8",
     .kind = "fold", .frames = 64, .params = {2.0f, 1.0f, 8.0f, 0.0f, 0.0f, 0.0f}},  // 70
    {.name = "Phase Knee", .category = "digital",
     .about = "phase-distorted cosine with a sliding knee: sine to saw-like",
     .kind = "pd", .frames = 32, .params = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // 71
    {.name = "Resonant PD", .category = "digital",
     .about = "phase-distortion resonance rising to 14 times the pitch, fading over the cycle",
     .kind = "pd", .frames = 64, .params = {1.0f, 1.0f, 14.0f, 0.0f, 0.0f, 0.0f}},  // 72
    {.name = "Double Knee", .category = "digital",
     .about = "double-knee phase distortion: sine to a square-like pulse",
     .kind = "pd", .frames = 32, .params = {2.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // 73
    {.name = "Crushed Saw", .category = "digital", .about = "saw from 8 bits down to 2",
     .kind = "crush", .frames = 32, .params = {0.0f, 8.0f, 2.0f, 256.0f, 256.0f, 0.0f}},  // 74
    {.name = "Downsampled Sine", .category = "digital",
     .about = "sine held from 64 steps per cycle down to 4",
     .kind = "crush", .frames = 32, .params = {3.0f, 12.0f, 12.0f, 64.0f, 4.0f, 0.0f}},  // 75
    {.name = "Lofi Triangle", .category = "digital",
     .about = "triangle from 6 bits down to 2 and 48 steps down to 8",
     .kind = "crush", .frames = 32, .params = {2.0f, 6.0f, 2.0f, 48.0f, 8.0f, 0.0f}},  // 76
    {.name = "Crushed Square", .category = "digital",
     .about = "sine crushed from 5 bits down to a square, 32 steps down to 6",
     .kind = "crush", .frames = 16, .params = {3.0f, 5.0f, 1.5f, 32.0f, 6.0f, 0.0f}},  // 77
    {.name = "Partial Shift", .category = "digital",
     .about = "saw partials sliding up by 24 harmonics while a sine fundamental fades in",
     .kind = "morph", .frames = 64, .params = {0.0f, 3.0f, 1.0f, 1.0f, 0.0f, 0.0f}},  // 78
    {.name = "Stretch", .category = "digital",
     .about = "square partials stretched towards an inharmonic-sounding bright saw",
     .kind = "morph", .frames = 32, .params = {1.0f, 5.0f, 3.0f, 1.0f, 0.0f, 0.0f}},  // 79
    {.name = "Window Sweep", .category = "spectral",
     .about = "a window of partials gliding up through 48 harmonics",
     .kind = "additive", .frames = 64, .params = {48.0f, 0.3f, 0.0f, 1.0f, 0.0f, 0.0f}},  // 80
    {.name = "Rotating Partials", .category = "spectral",
     .about = "64 partials under a rotating ripple of strength",
     .kind = "additive", .frames = 64, .params = {64.0f, 0.9f, 0.0f, 2.0f, 0.0f, 0.0f}},  // 81
    {.name = "Prime Partials", .category = "spectral", .about = "prime-numbered partials building up to 60",
     .kind = "additive", .frames = 32, .params = {60.0f, 0.8f, 3.0f, 0.0f, 0.0f, 0.0f}},  // 82
    {.name = "Breathing Partials", .category = "spectral",
     .about = "32 partials breathing at their own pace over a steady fundamental",
     .kind = "additive", .frames = 64, .params = {32.0f, 0.9f, 0.0f, 4.0f, 3.0f, 0.0f}},  // 83
    {.name = "Odd Window", .category = "spectral",
     .about = "a window of odd partials gliding up through 60 harmonics",
     .kind = "additive", .frames = 64, .params = {60.0f, 0.4f, 1.0f, 1.0f, 0.0f, 0.0f}},  // 84
    {.name = "Thirds Build", .category = "spectral",
     .about = "partials on multiples of 3 and 4 building up to 48",
     .kind = "additive", .frames = 32, .params = {48.0f, 0.7f, 4.0f, 0.0f, 0.0f, 0.0f}},  // 85
    {.name = "Shimmer Partials", .category = "spectral",
     .about = "200 high partials breathing independently: airy, glittering",
     .kind = "additive", .frames = 64, .params = {200.0f, 0.6f, 0.0f, 4.0f, 9.0f, 0.0f}},  // 86
    {.name = "Smear", .category = "spectral",
     .about = "saw smeared into scattered partials: clear to blurred",
     .kind = "morph", .frames = 32, .params = {0.0f, 7.0f, 2.0f, 1.0f, 0.0f, 0.0f}},  // 87
    {.name = "Square Smear", .category = "spectral",
     .about = "square smeared towards a scattered saw, most blurred at 1",
     .kind = "morph", .frames = 32, .params = {1.0f, 7.0f, 2.0f, 1.5f, 0.0f, 0.0f}},  // 88
    {.name = "Comb Sweep", .category = "spectral",
     .about = "saw under a cosine comb tightening from period 24 to 3",
     .kind = "comb", .frames = 64, .params = {0.0f, 24.0f, 3.0f, 2.0f, 0.0f, 0.0f}},  // 89
    {.name = "Sharp Comb", .category = "spectral",
     .about = "bright saw under a sharp comb, period 40 down to 4",
     .kind = "comb", .frames = 64, .params = {5.0f, 40.0f, 4.0f, 8.0f, 0.0f, 0.0f}},  // 90
    {.name = "Hollow Comb", .category = "spectral",
     .about = "square under a soft comb widening from period 6 to 30",
     .kind = "comb", .frames = 64, .params = {1.0f, 6.0f, 30.0f, 1.5f, 0.0f, 0.0f}},  // 91
    {.name = "Octave Window", .category = "spectral",
     .about = "octave partials with a window gliding up to harmonic 128",
     .kind = "additive", .frames = 32, .params = {128.0f, 0.2f, 2.0f, 1.0f, 0.0f, 0.0f}},  // 92
    {.name = "Drift A", .category = "evolving",
     .about = "slow random walk through 24 warm partials: a pad that never sits still",
     .kind = "walk", .frames = 64, .params = {1.0f, 24.0f, 1.3f, 1.0f, 0.0f, 0.0f}},  // 93
    {.name = "Drift B", .category = "evolving", .about = "random walk through 60 partials at a quicker pace",
     .kind = "walk", .frames = 64, .params = {7.0f, 60.0f, 1.0f, 1.6f, 0.0f, 0.0f}},  // 94
    {.name = "Drift C", .category = "evolving", .about = "slow random walk through 12 dark partials",
     .kind = "walk", .frames = 64, .params = {13.0f, 12.0f, 1.5f, 0.8f, 0.0f, 0.0f}},  // 95
    {.name = "Glass Drift", .category = "evolving",
     .about = "120 bright partials drifting quickly: a glassy shimmer",
     .kind = "walk", .frames = 64, .params = {21.0f, 120.0f, 0.6f, 2.0f, 0.0f, 0.0f}},  // 96
    {.name = "Slow Orvo", .category = "evolving", .about = "24 partials under a slowly turning ripple",
     .kind = "additive", .frames = 64, .params = {24.0f, 1.4f, 0.0f, 2.0f, 0.0f, 0.0f}},  // 97
    {.name = "Aurora", .category = "evolving",
     .about = "a band of jittered partials rising from harmonic 4 to 60",
     .kind = "band", .frames = 64, .params = {4.0f, 60.0f, 14.0f, 5.0f, 0.3f, 0.0f}},  // 98
    {.name = "Halo", .category = "evolving", .about = "octave partials breathing with scattered phases",
     .kind = "additive", .frames = 64, .params = {96.0f, 0.5f, 2.0f, 4.0f, 5.0f, 0.0f}},  // 99
    {.name = "Morning", .category = "evolving", .about = "soft saw brightening into a scattered saw",
     .kind = "morph", .frames = 64, .params = {6.0f, 7.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // 100
    {.name = "Deep Drift", .category = "evolving", .about = "slow random walk through 40 dark partials",
     .kind = "walk", .frames = 64, .params = {33.0f, 40.0f, 1.8f, 0.5f, 0.0f, 0.0f}},  // 101
    {.name = "Cloud Comb", .category = "evolving",
     .about = "scattered saw under a comb widening from period 9 to 31",
     .kind = "comb", .frames = 64, .params = {7.0f, 9.0f, 31.0f, 1.2f, 0.0f, 0.0f}},  // 102
    {.name = "Bass Vowels", .category = "vocal", .about = "a-e-i-o-u from a deep voice",
     .kind = "vocal", .frames = 64, .params = {0.0f, 82.0f, 10.0f, 0.5f, 0.0f, 0.0f}},  // 103
    {.name = "Alto Vowels", .category = "vocal", .about = "a-e-i-o-u from an alto voice",
     .kind = "vocal", .frames = 64, .params = {0.0f, 220.0f, 7.0f, 0.9f, 0.0f, 0.0f}},  // 104
    {.name = "Ah Oh Oo", .category = "vocal", .about = "a-o-u from a middle voice",
     .kind = "vocal", .frames = 48, .params = {1.0f, 130.0f, 9.0f, 0.7f, 0.0f, 0.0f}},  // 105
    {.name = "Ee Eh Ah", .category = "vocal", .about = "i-e-a opening up from a middle voice",
     .kind = "vocal", .frames = 48, .params = {2.0f, 150.0f, 9.0f, 0.6f, 0.0f, 0.0f}},  // 106
    {.name = "Yoy", .category = "vocal", .about = "u-i-u: a sharp yoy",
     .kind = "vocal", .frames = 64, .params = {3.0f, 90.0f, 14.0f, 0.4f, 0.0f, 0.0f}},  // 107
    {.name = "Wow", .category = "vocal", .about = "u-a-u: a wide wow",
     .kind = "vocal", .frames = 64, .params = {5.0f, 100.0f, 12.0f, 0.5f, 0.0f, 0.0f}},  // 108
    {.name = "Yeah", .category = "vocal", .about = "i-e-a-o: a drawn-out yeah",
     .kind = "vocal", .frames = 64, .params = {6.0f, 110.0f, 16.0f, 0.45f, 0.0f, 0.0f}},  // 109
    {.name = "Breath Choir", .category = "vocal", .about = "a-i from a breathy choir with scattered phases",
     .kind = "vocal", .frames = 48, .params = {7.0f, 190.0f, 5.0f, 1.0f, 0.8f, 0.0f}},  // 110
    {.name = "Oh Ee Oh Ah", .category = "vocal", .about = "o-i-o-a from a middle voice",
     .kind = "vocal", .frames = 64, .params = {8.0f, 120.0f, 11.0f, 0.55f, 0.0f, 0.0f}},  // 111
    {.name = "Vowel Scramble", .category = "vocal", .about = "e-u-a-i-o: the vowels in a scrambled order",
     .kind = "vocal", .frames = 64, .params = {9.0f, 105.0f, 13.0f, 0.5f, 0.0f, 0.0f}},  // 112
    {.name = "Soprano", .category = "vocal", .about = "o-a-e from a high soprano voice",
     .kind = "vocal", .frames = 48, .params = {4.0f, 300.0f, 8.0f, 0.8f, 0.1f, 0.0f}},  // 113
    {.name = "Whisper Vowels", .category = "vocal",
     .about = "a-e-i-o-u whispered: soft formants, scattered phases",
     .kind = "vocal", .frames = 48, .params = {0.0f, 140.0f, 4.0f, 0.3f, 1.0f, 0.0f}},  // 114
    {.name = "FM 1:3 Stack", .category = "fm",
     .about = "three-operator stack, index 0 to 5 over a fixed 1:3 inner modulator",
     .kind = "fm", .frames = 64, .params = {1.0f, 1.0f, 5.0f, 3.0f, 1.5f, 0.0f}},  // 115
    {.name = "FM 4:1", .category = "fm", .about = "sine modulated at four times the pitch, index 0 to 7",
     .kind = "fm", .frames = 64, .params = {1.0f, 4.0f, 7.0f, 0.0f, 0.0f, 0.0f}},  // 116
    {.name = "FM 5:1", .category = "fm", .about = "sine modulated at five times the pitch, index 0 to 6",
     .kind = "fm", .frames = 64, .params = {1.0f, 5.0f, 6.0f, 0.0f, 0.0f, 0.0f}},  // 117
    {.name = "FM 3:2", .category = "fm",
     .about = "carrier at 3 modulated at 2, index 0 to 6: a hollow nasal tone",
     .kind = "fm", .frames = 64, .params = {3.0f, 2.0f, 6.0f, 0.0f, 0.0f, 0.0f}},  // 118
    {.name = "FM Brass", .category = "fm",
     .about = "sine modulated at its own pitch with feedback growing: a brassy swell",
     .kind = "fm", .frames = 32, .params = {1.0f, 1.0f, 4.0f, 0.0f, 0.0f, 0.8f}},  // 119
    {.name = "FM Clang", .category = "fm", .about = "three-operator 3:7:11 stack, index 0 to 4: clangorous",
     .kind = "fm", .frames = 64, .params = {3.0f, 7.0f, 4.0f, 11.0f, 1.2f, 0.0f}},  // 120
    {.name = "FM Sub Buzz", .category = "fm",
     .about = "carrier at 4 modulated at the fundamental, index 0 to 9: a buzzy sub",
     .kind = "fm", .frames = 64, .params = {4.0f, 1.0f, 9.0f, 0.0f, 0.0f, 0.0f}},  // 121
    {.name = "FM Inner Sweep", .category = "fm",
     .about = "fixed outer index 2.5 with the inner modulator sweeping from 0 to 3",
     .kind = "fm", .frames = 64, .params = {1.0f, 2.0f, -2.5f, 5.0f, 3.0f, 0.0f}},  // 122
    {.name = "FM Feedback Saw", .category = "fm",
     .about = "sine with feedback and self-modulation: sine towards a saw",
     .kind = "fm", .frames = 64, .params = {1.0f, 1.0f, 1.5f, 0.0f, 0.0f, 1.6f}},  // 123
    {.name = "FM Glass", .category = "fm",
     .about = "sine modulated at nine times the pitch, index 0 to 3: glassy",
     .kind = "fm", .frames = 64, .params = {1.0f, 9.0f, 3.0f, 0.0f, 0.0f, 0.0f}},  // 124
    {.name = "FM Wood", .category = "fm",
     .about = "carrier at 2 modulated at 7, index 0 to 1.6: a woody knock",
     .kind = "fm", .frames = 32, .params = {2.0f, 7.0f, 1.6f, 0.0f, 0.0f, 0.0f}},  // 125
    {.name = "FM Roar", .category = "fm", .about = "three operators with feedback, index 0 to 6: roaring",
     .kind = "fm", .frames = 64, .params = {1.0f, 2.0f, 6.0f, 3.0f, 2.5f, 0.6f}},  // 126
    {.name = "Growl A", .category = "growl",
     .about = "two formants crossing, folded: the standard talking growl",
     .kind = "growl", .frames = 64, .params = {0.0f, 1.5f, 0.3f, 0.0f, 0.0f, 0.0f}},  // 127
    {.name = "Growl B", .category = "growl",
     .about = "a low formant bowing up while the high one climbs, folded",
     .kind = "growl", .frames = 64, .params = {1.0f, 2.0f, 0.3f, 0.0f, 0.0f, 0.0f}},  // 128
    {.name = "Growl C", .category = "growl",
     .about = "a low formant rising past a wobbling high one, folded hard",
     .kind = "growl", .frames = 64, .params = {2.0f, 2.5f, 0.3f, 0.0f, 0.0f, 0.0f}},  // 129
    {.name = "Growl D", .category = "growl", .about = "formants closing in from the edges, gently folded",
     .kind = "growl", .frames = 64, .params = {3.0f, 1.2f, 0.4f, 0.0f, 0.0f, 0.0f}},  // 130
    {.name = "Growl E", .category = "growl", .about = "wobbling formants folded into a yowl",
     .kind = "growl", .frames = 64, .params = {4.0f, 2.2f, 0.3f, 0.0f, 0.0f, 0.0f}},  // 131
    {.name = "Growl F", .category = "growl", .about = "two formants climbing together, heavily folded",
     .kind = "growl", .frames = 64, .params = {5.0f, 3.0f, 0.3f, 0.0f, 0.0f, 0.0f}},  // 132
    {.name = "Growl G", .category = "growl", .about = "formants spreading apart from the middle, folded",
     .kind = "growl", .frames = 64, .params = {6.0f, 1.8f, 0.4f, 0.0f, 0.0f, 0.0f}},  // 133
    {.name = "Growl H", .category = "growl",
     .about = "a low formant swelling while the high one falls, folded",
     .kind = "growl", .frames = 64, .params = {7.0f, 2.6f, 0.3f, 0.0f, 0.0f, 0.0f}},  // 134
    {.name = "Sub Growl", .category = "growl",
     .about = "crossing formants, lightly folded over a strong fundamental",
     .kind = "growl", .frames = 32, .params = {0.0f, 0.6f, 0.9f, 0.0f, 0.0f, 0.0f}},  // 135
    {.name = "Shred", .category = "growl",
     .about = "formants climbing together through a very hard fold: shredding",
     .kind = "growl", .frames = 64, .params = {5.0f, 5.0f, 0.2f, 0.0f, 0.0f, 0.0f}},  // 136
    {.name = "Reese Spectrum", .category = "growl",
     .about = "saw lightly smeared towards a scattered saw: a detuned reese",
     .kind = "morph", .frames = 32, .params = {0.0f, 7.0f, 2.0f, 0.4f, 0.0f, 0.0f}},  // 137
    {.name = "Hard Sub", .category = "growl",
     .about = "sine clipped harder and harder, drive 1 to 14: sub to square",
     .kind = "fold", .frames = 32, .params = {0.0f, 1.0f, 14.0f, 0.0f, 2.0f, 0.0f}},  // 138
    {.name = "Bronze", .category = "metallic",
     .about = "12 partials between harmonics 2 and 40 fading in by rank: bronze",
     .kind = "metal", .frames = 32, .params = {3.0f, 12.0f, 2.0f, 40.0f, 2.0f, 0.0f}},  // 139
    {.name = "Chime", .category = "metallic", .about = "9 partials between harmonics 6 and 90: a chime",
     .kind = "metal", .frames = 32, .params = {9.0f, 9.0f, 6.0f, 90.0f, 1.5f, 0.0f}},  // 140
    {.name = "Gong", .category = "metallic",
     .about = "30 partials between harmonics 2 and 60 fading in slowly: a gong",
     .kind = "metal", .frames = 48, .params = {17.0f, 30.0f, 2.0f, 60.0f, 3.0f, 0.0f}},  // 141
    {.name = "Cymbal Wash", .category = "metallic",
     .about = "60 partials high in the series: cymbal wash when played high",
     .kind = "metal", .frames = 48, .params = {23.0f, 60.0f, 20.0f, 600.0f, 2.0f, 0.0f}},  // 142
    {.name = "Anvil", .category = "metallic",
     .about = "7 partials between harmonics 3 and 30: an anvil strike",
     .kind = "metal", .frames = 32, .params = {31.0f, 7.0f, 3.0f, 30.0f, 1.0f, 0.0f}},  // 143
    {.name = "Tin", .category = "metallic", .about = "20 partials between harmonics 12 and 200: thin tin",
     .kind = "metal", .frames = 32, .params = {41.0f, 20.0f, 12.0f, 200.0f, 2.5f, 0.0f}},  // 144
    {.name = "Singing Bowl", .category = "metallic",
     .about = "4 low partials over a fundamental: a singing bowl",
     .kind = "metal", .frames = 32, .params = {55.0f, 4.0f, 2.0f, 14.0f, 0.5f, 0.0f}},  // 145
    {.name = "Steel Plate", .category = "metallic",
     .about = "45 partials up to harmonic 300 entering gradually: a steel plate",
     .kind = "metal", .frames = 48, .params = {63.0f, 45.0f, 2.0f, 300.0f, 4.0f, 0.0f}},  // 146
    {.name = "Flute to Full", .category = "organ", .about = "flute drawbar at 0 to every drawbar out at 1",
     .kind = "organ", .frames = 16, .params = {0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // 147
    {.name = "Jazz Organ", .category = "organ",
     .about = "first three drawbars into the classic jazz registration with click",
     .kind = "organ", .frames = 16, .params = {2.0f, 3.0f, 0.6f, 0.0f, 0.0f, 0.0f}},  // 148
    {.name = "Hollow Organ", .category = "organ",
     .about = "two drawbars into a hollow upper-harmonic registration",
     .kind = "organ", .frames = 16, .params = {1.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // 149
    {.name = "Gospel Organ", .category = "organ",
     .about = "gospel registration opening to every drawbar out, with click",
     .kind = "organ", .frames = 16, .params = {6.0f, 4.0f, 0.3f, 0.0f, 0.0f, 0.0f}},  // 150
    {.name = "Theatre Organ", .category = "organ", .about = "every drawbar out into a theatre registration",
     .kind = "organ", .frames = 16, .params = {4.0f, 7.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // 151
    {.name = "Low Band", .category = "noise", .about = "a narrow noisy band rising from harmonic 3 to 30",
     .kind = "band", .frames = 48, .params = {3.0f, 30.0f, 4.0f, 2.0f, 0.0f, 0.0f}},  // 152
    {.name = "High Band", .category = "noise", .about = "a noisy band high in the series, harmonic 40 to 400",
     .kind = "band", .frames = 48, .params = {40.0f, 400.0f, 40.0f, 8.0f, 0.0f, 0.0f}},  // 153
    {.name = "Wide Hiss", .category = "noise", .about = "a wide hiss band from harmonic 150 to 300",
     .kind = "band", .frames = 32, .params = {150.0f, 300.0f, 120.0f, 4.0f, 0.2f, 0.0f}},  // 154
    {.name = "Rumble", .category = "noise", .about = "a low rumbling band from harmonic 2 to 10",
     .kind = "band", .frames = 32, .params = {2.0f, 10.0f, 6.0f, 6.0f, 0.5f, 0.0f}},  // 155
    {.name = "Duty Steps", .category = "chiptune",
     .about = "pulse duty 50, 25, 12.5, 6.25 %: the four console pulse widths",
     .kind = "chip", .frames = 16, .params = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // 156
    {.name = "Stepped Triangle", .category = "chiptune", .about = "console triangle from 17 levels down to 5",
     .kind = "chip", .frames = 16, .params = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // 157
    {.name = "Octave Pulse", .category = "chiptune",
     .about = "square gaining an octave pulse and a double-octave square towards 1",
     .kind = "chip", .frames = 32, .params = {2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // 158
    {.name = "Shift Register", .category = "chiptune",
     .about = "periodic shift-register patterns: tonal noise channel",
     .kind = "chip", .frames = 16, .params = {3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // 159
}};

// Maps an index over both arrays to one row and returns its descriptive fields. The index must be
// below kFunctionRecipeCount + kParamRecipeCount, as it is neither clamped nor checked against the
// end of the second array. Index 60, for example, passes the 52 function recipes and lands on row
// 8 of PARAM_RECIPES, which gives "Soft Sync Saw", "sync" and 64 frames.
FactoryTableFacts factory_table_facts(std::size_t index) {
  // The boundary is strict: 51 is still a function recipe (Metal Clusters), and 52 is the first
  // parameter recipe (Soft Saw Stack). Testing this first also keeps the unsigned subtraction
  // further down from wrapping round to a huge index.
  if (index < kFunctionRecipeCount) {
    const FunctionRecipe& r = FUNCTION_RECIPES[index];
    // The values fill FactoryTableFacts by position, so their order has to follow its fields;
    // name, category and about are easy to swap unnoticed. The time_domain flag and the function
    // pointer are left out, so a caller learns nothing here about how the table is made.
    return {r.name, r.category, r.about, r.frames};
  }
  // The subtraction turns the shared index into a row of this array: 159 - 52 = 107, the last row,
  // Shift Register.
  const ParamRecipe& r = PARAM_RECIPES[index - kFunctionRecipeCount];
  // Same fields in the same order as for a function recipe, so the caller cannot tell from the
  // result which array a table came from; kind and params stay behind.
  return {r.name, r.category, r.about, r.frames};
}

}  // namespace hm
