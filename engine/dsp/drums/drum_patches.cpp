/*
 * Defines the twelve pads, maps MIDI keys to them and supplies the sound settings of each pad for
 * a kit style. One full table holds the Studio kit; the other three kits are small edits applied
 * to a copy of a row. Pad indices link everything: drum_pads, the Pad enum and kBase share one
 * order, and the drum engine uses the same index for its voices.
 */
#include "engine/dsp/drums/drum_patches.h"

namespace hm {

// The last number is the group, which DrumKit::apply_params uses as an index into its list of
// level parameters, so both hats follow one level. Each note listed here must also lead back to
// its pad in drum_pad_for_key.
const std::array<DrumPad, kDrumPads> drum_pads{{
    {"kick", "Kick", 36, 0},        {"snare", "Snare", 38, 1},        {"clap", "Clap", 39, 1},
    {"rim", "Rim", 37, 1},          {"hat", "Closed Hat", 42, 2},     {"open_hat", "Open Hat", 46, 2},
    {"tom_low", "Low Tom", 41, 3},  {"tom_mid", "Mid Tom", 45, 3},    {"tom_high", "High Tom", 48, 3},
    {"crash", "Crash", 49, 4},      {"ride", "Ride", 51, 4},          {"perc", "Perc", 56, 5},
}};

namespace {

// Must keep the order of drum_pads and kBase.
enum Pad : std::size_t { Kick, Snare, Clap, Rim, Hat, OpenHat, TomLow, TomMid, TomHigh, Crash, Ride, Perc };

using N = NoiseMode;
// The Studio kit.
constexpr std::array<DrumPatch, kDrumPads> kBase{{
    // start end pitch tone decay, noise decay cutoff q, metal decay hz, click pan level, mode burst
    {150, 48, 0.045f, 1, 0.26f, 0.1f, 0.018f, 3000, 0.7f, 0, 0.05f, 40, 0.45f, 0, 0.95f, N::LowPass, 0},
    {265, 185, 0.03f, 0.5f, 0.1f, 0.85f, 0.15f, 4200, 0.6f, 0, 0.05f, 40, 0.2f, 0, 0.75f, N::BandPass, 0},
    {100, 100, 0.03f, 0, 0.1f, 1, 0.16f, 1300, 1.1f, 0, 0.05f, 40, 0, 0.08f, 0.7f, N::BandPass, 1},
    {1700, 1650, 0.01f, 0.5f, 0.018f, 0.5f, 0.012f, 2600, 2, 0, 0.05f, 40, 0.6f, -0.1f, 0.6f, N::BandPass, 0},
    {100, 100, 0.03f, 0, 0.1f, 0.3f, 0.03f, 8000, 0.7f, 0.75f, 0.04f, 40, 0, 0.18f, 0.66f, N::HighPass, 0},
    {100, 100, 0.03f, 0, 0.1f, 0.25f, 0.24f, 8000, 0.7f, 0.75f, 0.3f, 40, 0, 0.18f, 0.6f, N::HighPass, 0},
    {150, 86, 0.07f, 0.9f, 0.3f, 0.08f, 0.03f, 2500, 0.7f, 0, 0.05f, 40, 0.2f, 0.3f, 0.75f, N::LowPass, 0},
    {215, 126, 0.06f, 0.9f, 0.26f, 0.08f, 0.03f, 3000, 0.7f, 0, 0.05f, 40, 0.2f, 0, 0.72f, N::LowPass, 0},
    {300, 178, 0.05f, 0.9f, 0.22f, 0.08f, 0.03f, 3500, 0.7f, 0, 0.05f, 40, 0.2f, -0.3f, 0.7f, N::LowPass, 0},
    {100, 100, 0.03f, 0, 0.1f, 0.55f, 0.9f, 5000, 0.7f, 0.5f, 1.1f, 47, 0, -0.25f, 0.38f, N::HighPass, 0},
    {100, 100, 0.03f, 0, 0.1f, 0.1f, 0.3f, 6500, 0.7f, 0.55f, 0.7f, 62, 0.25f, 0.3f, 0.58f, N::HighPass, 0},
    {345, 318, 0.02f, 0.85f, 0.13f, 0.12f, 0.01f, 2200, 1.2f, 0, 0.05f, 40, 0.3f, -0.2f, 0.6f, N::BandPass, 0},
}};

bool is_tom(std::size_t pad) { return pad == TomLow || pad == TomMid || pad == TomHigh; }
// Exactly the pads whose metal level is above zero in kBase.
bool is_metal(std::size_t pad) { return pad == Hat || pad == OpenHat || pad == Crash || pad == Ride; }

void deep(std::size_t pad, DrumPatch& p) {
  if (pad == Kick) p.start_hz = 120, p.end_hz = 41, p.pitch_time = 0.06f, p.tone_decay = 0.38f, p.click_level = 0.2f;
  if (pad == Snare) p.start_hz = 220, p.end_hz = 160, p.noise_decay = 0.2f, p.noise_cutoff = 3200;
  if (pad == Clap) p.noise_decay = 0.22f;
  if (pad == Hat) p.metal_decay = 0.03f;
  // Scaled rather than set, so the three toms keep their spacing: the low tom ends at 73.1 Hz
  // instead of 86 and decays over 0.42 s instead of 0.3.
  if (is_tom(pad)) p.tone_decay *= 1.4f, p.end_hz *= 0.85f;
}

void electro(std::size_t pad, DrumPatch& p) {
  if (pad == Kick) p.start_hz = 320, p.end_hz = 52, p.pitch_time = 0.022f, p.tone_decay = 0.2f, p.click_level = 0.9f;
  if (pad == Snare) {
    p.start_hz = 330, p.end_hz = 200, p.tone_level = 0.35f, p.noise_mode = NoiseMode::HighPass;
    p.noise_cutoff = 2600, p.noise_decay = 0.12f;
  }
  if (pad == Clap) p.noise_cutoff = 1700;
  if (pad == Perc) p.start_hz = 820, p.end_hz = 800, p.tone_decay = 0.09f;
  // Only the start rises, so the toms sweep further to an unchanged end pitch: the low tom starts
  // at 285 Hz and still lands on 86.
  if (is_tom(pad)) p.start_hz *= 1.9f, p.pitch_time = 0.09f;
  if (is_metal(pad)) p.metal_hz *= 1.12f;
}

void dusty(std::size_t pad, DrumPatch& p) {
  // These factors apply to every pad, and the kick's pitches are then set outright. The kick's
  // body decay, for example, goes from 0.26 to 0.208 s.
  p.tone_decay *= 0.8f, p.noise_decay *= 0.75f, p.metal_decay *= 0.7f;
  p.noise_cutoff *= 0.62f, p.click_level *= 0.5f;
  if (pad == Kick) p.start_hz = 130, p.end_hz = 56;
  if (is_metal(pad)) p.metal_hz *= 0.86f;
}

}  // namespace

// Keys that share a pad also share its one voice, so 36 struck after 35 cuts the first kick short.
int drum_pad_for_key(std::uint8_t key) {
  switch (key) {
    case 35: case 36: return Kick;
    case 37: return Rim;
    case 38: case 40: return Snare;
    case 39: return Clap;
    case 41: case 43: return TomLow;
    case 42: case 44: return Hat;
    case 45: case 47: return TomMid;
    case 46: return OpenHat;
    case 48: case 50: return TomHigh;
    case 49: case 57: return Crash;
    case 51: case 53: case 59: return Ride;
    case 56: return Perc;
    default: return -1;
  }
}

// Works on a copy, so the Studio table stays untouched. The pad index is not checked and must be
// below kDrumPads; a kit outside 1 to 3 gives Studio.
DrumPatch drum_patch(std::size_t pad, int kit) {
  DrumPatch p = kBase[pad];
  if (kit == 1) deep(pad, p);
  if (kit == 2) electro(pad, p);
  if (kit == 3) dusty(pad, p);
  return p;
}

}  // namespace hm
