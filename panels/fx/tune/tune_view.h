#pragma once
// What the Vocal Tune panel works out before it paints: the key and scale in force, the twelve
// note states, the mix look-ahead, the value texts of its knobs and the panel's geometry. Pure
// functions, so the panel's rules can be checked without a frame.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/device/params.h"
#include "panels/theme/draw_list.h"

namespace hm {

// The instance's values by name, as the command context carries them.
using TuneValues = ParamMap;

// Pitch-class names with sharps, C first.
inline constexpr std::array<std::string_view, 12> kPitchClassNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                                      "F#", "G",  "G#", "A",  "A#", "B"};
inline constexpr std::array<std::string_view, 12> kNoteSwitchNames = {
    "note_c", "note_cs", "note_d", "note_ds", "note_e", "note_f",
    "note_fs", "note_g", "note_gs", "note_a", "note_as", "note_b"};

// [any-thread] The colour premultiplied by alpha / 255, alpha a whole number 0..255.
Rgba over_alpha(Rgba c, int alpha);
// [any-thread] C#, D#, F#, G# and A#.
constexpr bool black_key(int pitch_class) {
  return pitch_class == 1 || pitch_class == 3 || pitch_class == 6 || pitch_class == 8 || pitch_class == 10;
}

struct KeyScale {
  int key = 0;    // 0..11
  int scale = 0;  // 0..13
  friend bool operator==(KeyScale, KeyScale) = default;
};

// [any-thread] The note text of a note number: "C4" for 60, "A3" for 57; a fraction rounds half
// away from zero, NaN reads as 0.
std::string note_text(double m);

// [any-thread] The key and scale the device corrects towards. While following the project it
// takes the project's key (and its scale, chromatic when that does not parse) only when the key
// text names a pitch class; with no project key the device keeps its own stored key and scale,
// and so does this.
KeyScale effective_key_scale(const TuneValues& values, std::string_view project_key, std::string_view project_scale);
// [any-thread] 0 off, 1 on (a target), 2 bypass, per pitch class.
std::array<std::uint8_t, 12> tune_note_states(const TuneValues& values, std::string_view project_key,
                                              std::string_view project_scale);
// [any-thread] The look-ahead mix mode adds, in samples.
std::uint64_t mix_latency_samples(const TuneValues& values, float sample_rate);

// Knob value texts.
std::string speed_text(double v);
std::string vibrato_text(double v);
std::string text_zero_ms(double v);
std::string text_zero_percent(double v);
std::string text_full_percent(double v);

// The NOTE card's texts: the deviation ("in tune", "+12 cents"), the correction ("as sung",
// "moved +35") and the mode ("MIX · 16.0 ms").
std::string deviation_text(float cents);
std::string moved_text(float cents);
std::string mode_text(double mode, std::uint64_t latency_samples, double sample_rate);
// [any-thread] Green up to 10 cents, yellow up to 25, red above.
Rgba deviation_colour(float cents);

// The panel's areas for a panel rectangle; all lengths in logical pixels.
struct TuneLayout {
  bool wide = false;
  float pad = 0, k = 0, h = 0, c = 0, S = 0, d = 0;
  float L = 0, R = 0, T = 0, B = 0, W = 0, K = 0;
  Rect pitch, note_card, note_row, selector, knob_card;
  float E = 0, w = 0;  // right end of the note switches, their pitch
  Rect hard_tune, midi_target;
  float u = 0;
  Rect mode, key, scale, follow, voice;
  std::array<float, 5> knob_x{};
  float knob_y = 0, q = 0;
  float f = 0;  // field pitch of the wide layout's field row
  Rect formant_follow;

  // [any-thread] Switch p of the note row.
  Rect note_switch(int p) const;
  // [any-thread] Field i (0..10) of the wide layout, caption included.
  Rect field(int i) const;
};

// [any-thread]
TuneLayout tune_layout(const Rect& rect);

}  // namespace hm
