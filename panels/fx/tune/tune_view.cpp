/*
 * Works out what the tune panel shows without drawing: the key and scale in force, the note
 * states, the mix latency, the value texts, the colours and the rectangles. Stored values are read
 * by name from the parameter map, with a fallback for a missing name, and a stored index is
 * rounded and clamped before it reaches a table. The note states build on the effective key and
 * scale. No state is kept between calls.
 */
#include "panels/fx/tune/tune_view.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/tune/scale_name.h"
#include "engine/dsp/tune/scales.h"
#include "engine/harlune/theory.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

// The f32 0.5 widened: what the device's own test of a switch compares against.
constexpr double kSwitchHalf = static_cast<double>(0.5f) + 2.98e-8;

const double* find(const TuneValues& values, std::string_view name) {
  const auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

int rounded_clamped(const TuneValues& values, std::string_view name, int fallback, int hi) {
  const double* v = find(values, name);
  return v ? clamp_to(round_to<int>(*v), 0, hi) : fallback;
}

// A sign always, then the whole number with halves to even (the formatter's rounding).
std::string signed_whole(float v) {
  const std::string digits = format_fixed(std::fabs(static_cast<double>(v)), 0);
  return (v < 0.0f ? "-" : "+") + digits;
}

}  // namespace

Rgba over_alpha(Rgba c, int alpha) {
  // A quarter step up keeps a whole alpha whole through the float factor.
  return with_alpha(c, (static_cast<float>(alpha) + 0.25f) / 255.0f);
}

std::string note_text(double m) {
  // NaN is caught before the rounding, and the 64-bit type leaves room for the subtraction below
  // at the 32-bit limits.
  const std::int64_t n = std::isnan(m) ? 0 : round_to<std::int32_t>(m);
  // The second modulo lifts negative remainders: note -1 gives 11, so it reads "B-2".
  const std::int64_t pc = ((n % 12) + 12) % 12;
  const std::int64_t octave = (n - pc) / 12 - 1;
  return std::string(kPitchClassNames[static_cast<std::size_t>(pc)]) + std::to_string(octave);
}

KeyScale effective_key_scale(const TuneValues& values, std::string_view project_key, std::string_view project_scale) {
  KeyScale out{rounded_clamped(values, "key", 0, 11), rounded_clamped(values, "scale", 0, 13)};
  const double* follow = find(values, "follow_project");
  // A missing follow_project counts as on; only a stored value at or below the half returns the
  // stored pair.
  if (follow && !(*follow > kSwitchHalf)) return out;
  if (const auto pc = note_name_to_pitch_class(project_key)) {
    out.key = *pc;
    const auto named = is_scale_name(project_scale);
    out.scale = named ? static_cast<int>(*named) : 2;
  }
  return out;
}

std::array<std::uint8_t, 12> tune_note_states(const TuneValues& values, std::string_view project_key,
                                              std::string_view project_scale) {
  const KeyScale ks = effective_key_scale(values, project_key, project_scale);
  std::array<std::uint8_t, 12> states{};
  if (ks.scale != static_cast<int>(tune::kCustomScale)) {
    // The scale's steps count from the key and wrap at the octave: key 9 with step 4 gives pitch
    // class 1.
    for (std::uint8_t s : tune::SCALES[static_cast<std::size_t>(ks.scale)].semitones) states[(ks.key + s) % 12] = 1;
    return states;
  }
  // The custom scale ignores the key and takes each note's own switch; a missing switch reads as
  // 1, on.
  for (std::size_t p = 0; p < 12; ++p) states[p] = static_cast<std::uint8_t>(rounded_clamped(values, kNoteSwitchNames[p], 1, 2));
  return states;
}

std::uint64_t mix_latency_samples(const TuneValues& values, float sample_rate) {
  const double* mode = find(values, "mode");
  if (!mode || !(*mode > 0.5)) return 0;
  const int v = rounded_clamped(values, "voice", 1, 3);
  const double ms = tune::VOICE_RANGES[static_cast<std::size_t>(v)].lookahead_ms;
  // A look-ahead of 16 ms at 48000 Hz gives 768 samples.
  return round_to<std::uint64_t>(static_cast<double>(sample_rate) * ms * 0.001);
}

std::string speed_text(double v) { return v < 0.05 ? "0 ms" : format_value(UnitKind::Ms, v); }

std::string vibrato_text(double v) {
  if (v > 0.995) return "keep";
  if (v < 0.005) return "flat";
  return format_value(UnitKind::Percent, v);
}

std::string text_zero_ms(double) { return "0 ms"; }
std::string text_zero_percent(double) { return "0 %"; }
std::string text_full_percent(double) { return "100 %"; }

std::string deviation_text(float cents) {
  // The cutoff keeps a value such as 0.3 from reading "+0 cents".
  return std::fabs(cents) < 0.5f ? "in tune" : signed_whole(cents) + " cents";
}

std::string moved_text(float cents) { return std::fabs(cents) < 0.5f ? "as sung" : "moved " + signed_whole(cents); }

std::string mode_text(double mode, std::uint64_t latency_samples, double sample_rate) {
  // The floor of 1 prevents a division by zero; 768 samples at 48000 Hz read "16.0 ms".
  const double ms = static_cast<double>(latency_samples) / std::max(sample_rate, 1.0) * 1000.0;
  return std::string(mode > 0.5 ? "MIX" : "LIVE") + " \xC2\xB7 " + format_fixed(ms, 1) + " ms";
}

Rgba deviation_colour(float cents) {
  const float a = std::fabs(cents);
  if (a <= 10.0f) return rgb(0x58B98A);
  if (a <= 25.0f) return rgb(0xD8C24A);
  return rgb(0xE06A4A);
}

Rect TuneLayout::note_switch(int p) const {
  const float x = L + static_cast<float>(p) * w;
  return {{x, note_row.min.y}, {x + w - 3.0f, note_row.max.y}};
}

Rect TuneLayout::field(int i) const {
  const float x = L + 12.0f + static_cast<float>(i) * f;
  return {{x, B - 42.0f}, {x + f - 6.0f, B - 10.0f}};
}

TuneLayout tune_layout(const Rect& rect) {
  TuneLayout l;
  l.wide = rect.max.x - rect.min.x >= 780.0f;
  l.pad = l.wide ? 12.0f : 8.0f;
  l.k = l.wide ? 46.0f : 30.0f;
  l.h = l.wide ? 44.0f : 30.0f;
  l.c = l.wide ? 108.0f : 60.0f;
  l.d = l.wide ? 10.0f : 9.2f;
  l.L = rect.min.x + l.pad;
  l.R = rect.max.x - l.pad;
  l.T = rect.min.y + l.pad;
  l.B = rect.max.y - l.pad;
  l.W = l.R - l.L;
  l.S = l.wide ? std::clamp(0.26f * l.W, 210.0f, 300.0f) : 124.0f;
  // The rows stack upwards from the knob card's top. A wide 800 by 400 panel at the origin has B
  // 388 and K 256, so the selectors span 228..250, the notes 178..222, and the pitch card ends at
  // 172.
  l.K = l.B - 46.0f - l.k - (l.wide ? 40.0f : 0.0f);

  l.pitch = {{l.L, l.T}, {l.R - l.S - 6.0f, l.K - 40.0f - l.h}};
  l.note_card = {{l.R - l.S, l.T}, {l.R, l.K - 40.0f - l.h}};
  l.note_row = {{l.L, l.K - 34.0f - l.h}, {l.R, l.K - 34.0f}};
  l.selector = {{l.L, l.K - 28.0f}, {l.R, l.K - 6.0f}};
  l.knob_card = {{l.L, l.K}, {l.R, l.B}};

  // Leaves room for two toggles of width c and 12 px of gaps, so the MIDI toggle ends exactly at
  // R.
  l.E = l.R - 2.0f * l.c - 12.0f;
  l.w = (l.E - l.L) / 12.0f;
  l.hard_tune = {{l.E + 9.0f, l.note_row.min.y}, {l.E + 9.0f + l.c, l.note_row.max.y}};
  l.midi_target = {{l.E + 12.0f + l.c, l.note_row.min.y}, {l.R, l.note_row.max.y}};

  // d must equal the sum of the five width factors below (10 wide, 9.2 narrow), and the 20 px are
  // the four gaps. Change a factor and d has to follow.
  l.u = (l.W - 20.0f) / l.d;
  float x = l.L;
  // Each call moves x on, so the order of the calls is the order on screen.
  auto next = [&](float width) {
    const Rect r{{x, l.selector.min.y}, {x + width, l.selector.max.y}};
    x += width + 5.0f;
    return r;
  };
  l.mode = next(2.0f * l.u);
  l.key = next(1.2f * l.u);
  l.scale = next((l.wide ? 2.6f : 2.2f) * l.u);
  l.follow = next(1.8f * l.u);
  l.voice = next((l.wide ? 2.4f : 2.0f) * l.u);

  // Knobs share the width evenly until the cap, then stay centred: in the wide layout the pitch
  // never exceeds 142 px.
  l.q = std::min(l.W / 5.0f, 96.0f + l.k);
  for (int i = 0; i < 5; ++i) l.knob_x[static_cast<std::size_t>(i)] = (l.L + l.R) * 0.5f + static_cast<float>(i - 2) * l.q;
  l.knob_y = l.K + 10.0f + l.k * 0.5f;

  // Eleven fields of one unit plus a toggle of 1.4 units make up the 12.4.
  l.f = (l.W - 24.0f) / 12.4f;
  l.formant_follow = {{l.L + 12.0f + 11.0f * l.f, l.B - 30.0f}, {l.L + 12.0f + 12.4f * l.f - 6.0f, l.B - 10.0f}};
  return l;
}

}  // namespace hm
