#include "engine/dsp/orvo/recipes/catalogue.h"

namespace hm {

// Index order is the stored format: the `osc<n>_table` values saved in sessions point into it.
constinit const std::array<FunctionRecipe, kFunctionRecipeCount> FUNCTION_RECIPES{{
    {.name = "Basic Shapes", .category = "analog", .frames = 4},  // 0
    {.name = "Saw", .category = "analog", .frames = 16},  // 1
    {.name = "Square PWM", .category = "analog", .frames = 32},  // 2
    {.name = "Triangle Fold", .category = "analog", .frames = 32},  // 3
    {.name = "Sine to Saw", .category = "analog", .frames = 16},  // 4
    {.name = "Saw to Square", .category = "analog", .frames = 16},  // 5
    {.name = "Double Saw", .category = "analog", .frames = 32},  // 6
    {.name = "Saw Sync Sweep", .category = "sync", .frames = 64},  // 7
    {.name = "Square Sync Sweep", .category = "sync", .frames = 64},  // 8
    {.name = "Sine Sync Sweep", .category = "sync", .frames = 64},  // 9
    {.name = "Rounded Analog", .category = "analog", .frames = 16},  // 10
    {.name = "Acid Blend", .category = "analog", .frames = 16},  // 11
    {.name = "Harmonic Sweep", .category = "evolving", .frames = 64},  // 12
    {.name = "Resonant Sweep", .category = "spectral", .frames = 64},  // 13
    {.name = "Odd Build", .category = "spectral", .frames = 32},  // 14
    {.name = "Even Build", .category = "spectral", .frames = 32},  // 15
    {.name = "Octaves", .category = "spectral", .frames = 16},  // 16
    {.name = "Fifths Stack", .category = "spectral", .frames = 16},  // 17
    {.name = "Spectral Comb", .category = "evolving", .frames = 64},  // 18
    {.name = "Harmonic Build", .category = "spectral", .frames = 64},  // 19
    {.name = "Bright Tilt", .category = "spectral", .frames = 32},  // 20
    {.name = "Vowels", .category = "vocal", .frames = 64},  // 21
    {.name = "Formant Sweep", .category = "vocal", .frames = 64},  // 22
    {.name = "Choir", .category = "vocal", .frames = 32},  // 23
    {.name = "Throat", .category = "growl", .frames = 64},  // 24
    {.name = "Talk", .category = "vocal", .frames = 64},  // 25
    {.name = "Whisper", .category = "vocal", .frames = 32},  // 26
    {.name = "FM 1:1", .category = "fm", .frames = 64},  // 27
    {.name = "FM 2:1", .category = "fm", .frames = 64},  // 28
    {.name = "FM 3:1", .category = "fm", .frames = 64},  // 29
    {.name = "FM 1:2", .category = "fm", .frames = 64},  // 30
    {.name = "FM Bell", .category = "fm", .frames = 64},  // 31
    {.name = "FM Feedback", .category = "fm", .frames = 64},  // 32
    {.name = "FM Keys", .category = "fm", .frames = 32},  // 33
    {.name = "FM Growl", .category = "growl", .frames = 64},  // 34
    {.name = "Drawbar Organ", .category = "organ", .frames = 16},  // 35
    {.name = "Pipe Organ", .category = "organ", .frames = 16},  // 36
    {.name = "Bell Partials", .category = "metallic", .frames = 32},  // 37
    {.name = "Glass", .category = "metallic", .frames = 32},  // 38
    {.name = "Tine", .category = "metallic", .frames = 16},  // 39
    {.name = "Mallet", .category = "metallic", .frames = 16},  // 40
    {.name = "Strings", .category = "spectral", .frames = 16},  // 41
    {.name = "Brass", .category = "spectral", .frames = 32},  // 42
    {.name = "Soft Pad", .category = "evolving", .frames = 32},  // 43
    {.name = "Bit Crush", .category = "digital", .frames = 32},  // 44
    {.name = "Stairs", .category = "digital", .frames = 32},  // 45
    {.name = "Digital Grit", .category = "digital", .frames = 64},  // 46
    {.name = "Shaper", .category = "digital", .frames = 32},  // 47
    {.name = "Wavefolder", .category = "digital", .frames = 64},  // 48
    {.name = "Rectified", .category = "digital", .frames = 16},  // 49
    {.name = "Spectral Noise", .category = "noise", .frames = 32},  // 50
    {.name = "Metal Clusters", .category = "metallic", .frames = 32},  // 51
}};

constinit const std::array<ParamRecipe, kParamRecipeCount> PARAM_RECIPES{{
    {.name = "Soft Saw Stack", .category = "analog", .frames = 16},  // 52
    {.name = "Triangle Saw", .category = "analog", .frames = 16},  // 53
    {.name = "Pulse Saw", .category = "analog", .frames = 16},  // 54
    {.name = "Square Tri", .category = "analog", .frames = 16},  // 55
    {.name = "Warm Clip", .category = "analog", .frames = 32},  // 56
    {.name = "Diode Saw", .category = "analog", .frames = 32},  // 57
    {.name = "Bright Saw", .category = "analog", .frames = 16},  // 58
    {.name = "Hollow Morph", .category = "analog", .frames = 32},  // 59
    {.name = "Soft Sync Saw", .category = "sync", .frames = 64},  // 60
    {.name = "Triangle Sync", .category = "sync", .frames = 64},  // 61
    {.name = "Deep Sync", .category = "sync", .frames = 64},  // 62
    {.name = "Square Sync Soft", .category = "sync", .frames = 64},  // 63
    {.name = "Sine Sync Wide", .category = "sync", .frames = 64},  // 64
    {.name = "Half Sync", .category = "sync", .frames = 32},  // 65
    {.name = "Sync Formant", .category = "sync", .frames = 64},  // 66
    {.name = "Sine Fold", .category = "digital", .frames = 64},  // 67
    {.name = "Triangle Wrap", .category = "digital", .frames = 64},  // 68
    {.name = "Asym Fold", .category = "digital", .frames = 64},  // 69
    {.name = "Saw Fold", .category = "digital", .frames = 64},  // 70
    {.name = "Phase Knee", .category = "digital", .frames = 32},  // 71
    {.name = "Resonant PD", .category = "digital", .frames = 64},  // 72
    {.name = "Double Knee", .category = "digital", .frames = 32},  // 73
    {.name = "Crushed Saw", .category = "digital", .frames = 32},  // 74
    {.name = "Downsampled Sine", .category = "digital", .frames = 32},  // 75
    {.name = "Lofi Triangle", .category = "digital", .frames = 32},  // 76
    {.name = "Crushed Square", .category = "digital", .frames = 16},  // 77
    {.name = "Partial Shift", .category = "digital", .frames = 64},  // 78
    {.name = "Stretch", .category = "digital", .frames = 32},  // 79
    {.name = "Window Sweep", .category = "spectral", .frames = 64},  // 80
    {.name = "Rotating Partials", .category = "spectral", .frames = 64},  // 81
    {.name = "Prime Partials", .category = "spectral", .frames = 32},  // 82
    {.name = "Breathing Partials", .category = "spectral", .frames = 64},  // 83
    {.name = "Odd Window", .category = "spectral", .frames = 64},  // 84
    {.name = "Thirds Build", .category = "spectral", .frames = 32},  // 85
    {.name = "Shimmer Partials", .category = "spectral", .frames = 64},  // 86
    {.name = "Smear", .category = "spectral", .frames = 32},  // 87
    {.name = "Square Smear", .category = "spectral", .frames = 32},  // 88
    {.name = "Comb Sweep", .category = "spectral", .frames = 64},  // 89
    {.name = "Sharp Comb", .category = "spectral", .frames = 64},  // 90
    {.name = "Hollow Comb", .category = "spectral", .frames = 64},  // 91
    {.name = "Octave Window", .category = "spectral", .frames = 32},  // 92
    {.name = "Drift A", .category = "evolving", .frames = 64},  // 93
    {.name = "Drift B", .category = "evolving", .frames = 64},  // 94
    {.name = "Drift C", .category = "evolving", .frames = 64},  // 95
    {.name = "Glass Drift", .category = "evolving", .frames = 64},  // 96
    {.name = "Slow Orvo", .category = "evolving", .frames = 64},  // 97
    {.name = "Aurora", .category = "evolving", .frames = 64},  // 98
    {.name = "Halo", .category = "evolving", .frames = 64},  // 99
    {.name = "Morning", .category = "evolving", .frames = 64},  // 100
    {.name = "Deep Drift", .category = "evolving", .frames = 64},  // 101
    {.name = "Cloud Comb", .category = "evolving", .frames = 64},  // 102
    {.name = "Bass Vowels", .category = "vocal", .frames = 64},  // 103
    {.name = "Alto Vowels", .category = "vocal", .frames = 64},  // 104
    {.name = "Ah Oh Oo", .category = "vocal", .frames = 48},  // 105
    {.name = "Ee Eh Ah", .category = "vocal", .frames = 48},  // 106
    {.name = "Yoy", .category = "vocal", .frames = 64},  // 107
    {.name = "Wow", .category = "vocal", .frames = 64},  // 108
    {.name = "Yeah", .category = "vocal", .frames = 64},  // 109
    {.name = "Breath Choir", .category = "vocal", .frames = 48},  // 110
    {.name = "Oh Ee Oh Ah", .category = "vocal", .frames = 64},  // 111
    {.name = "Vowel Scramble", .category = "vocal", .frames = 64},  // 112
    {.name = "Soprano", .category = "vocal", .frames = 48},  // 113
    {.name = "Whisper Vowels", .category = "vocal", .frames = 48},  // 114
    {.name = "FM 1:3 Stack", .category = "fm", .frames = 64},  // 115
    {.name = "FM 4:1", .category = "fm", .frames = 64},  // 116
    {.name = "FM 5:1", .category = "fm", .frames = 64},  // 117
    {.name = "FM 3:2", .category = "fm", .frames = 64},  // 118
    {.name = "FM Brass", .category = "fm", .frames = 32},  // 119
    {.name = "FM Clang", .category = "fm", .frames = 64},  // 120
    {.name = "FM Sub Buzz", .category = "fm", .frames = 64},  // 121
    {.name = "FM Inner Sweep", .category = "fm", .frames = 64},  // 122
    {.name = "FM Feedback Saw", .category = "fm", .frames = 64},  // 123
    {.name = "FM Glass", .category = "fm", .frames = 64},  // 124
    {.name = "FM Wood", .category = "fm", .frames = 32},  // 125
    {.name = "FM Roar", .category = "fm", .frames = 64},  // 126
    {.name = "Growl A", .category = "growl", .frames = 64},  // 127
    {.name = "Growl B", .category = "growl", .frames = 64},  // 128
    {.name = "Growl C", .category = "growl", .frames = 64},  // 129
    {.name = "Growl D", .category = "growl", .frames = 64},  // 130
    {.name = "Growl E", .category = "growl", .frames = 64},  // 131
    {.name = "Growl F", .category = "growl", .frames = 64},  // 132
    {.name = "Growl G", .category = "growl", .frames = 64},  // 133
    {.name = "Growl H", .category = "growl", .frames = 64},  // 134
    {.name = "Sub Growl", .category = "growl", .frames = 32},  // 135
    {.name = "Shred", .category = "growl", .frames = 64},  // 136
    {.name = "Reese Spectrum", .category = "growl", .frames = 32},  // 137
    {.name = "Hard Sub", .category = "growl", .frames = 32},  // 138
    {.name = "Bronze", .category = "metallic", .frames = 32},  // 139
    {.name = "Chime", .category = "metallic", .frames = 32},  // 140
    {.name = "Gong", .category = "metallic", .frames = 48},  // 141
    {.name = "Cymbal Wash", .category = "metallic", .frames = 48},  // 142
    {.name = "Anvil", .category = "metallic", .frames = 32},  // 143
    {.name = "Tin", .category = "metallic", .frames = 32},  // 144
    {.name = "Singing Bowl", .category = "metallic", .frames = 32},  // 145
    {.name = "Steel Plate", .category = "metallic", .frames = 48},  // 146
    {.name = "Flute to Full", .category = "organ", .frames = 16},  // 147
    {.name = "Jazz Organ", .category = "organ", .frames = 16},  // 148
    {.name = "Hollow Organ", .category = "organ", .frames = 16},  // 149
    {.name = "Gospel Organ", .category = "organ", .frames = 16},  // 150
    {.name = "Theatre Organ", .category = "organ", .frames = 16},  // 151
    {.name = "Low Band", .category = "noise", .frames = 48},  // 152
    {.name = "High Band", .category = "noise", .frames = 48},  // 153
    {.name = "Wide Hiss", .category = "noise", .frames = 32},  // 154
    {.name = "Rumble", .category = "noise", .frames = 32},  // 155
    {.name = "Duty Steps", .category = "chiptune", .frames = 16},  // 156
    {.name = "Stepped Triangle", .category = "chiptune", .frames = 16},  // 157
    {.name = "Octave Pulse", .category = "chiptune", .frames = 32},  // 158
    {.name = "Shift Register", .category = "chiptune", .frames = 16},  // 159
}};

FactoryTableFacts factory_table_facts(std::size_t index) {
  if (index < kFunctionRecipeCount) {
    const FunctionRecipe& r = FUNCTION_RECIPES[index];
    return {r.name, r.category, r.frames};
  }
  const ParamRecipe& r = PARAM_RECIPES[index - kFunctionRecipeCount];
  return {r.name, r.category, r.frames};
}

}  // namespace hm
