#pragma once
// The two display cards at the top of the Vocal Tune panel: the pitch card (sung, tuned and
// target pitch scrolling over a grid of note rows) and the NOTE card (the note being sung, how
// far off it is and how far the device moved it). They only read the device's taps.
#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/dsp/tap/tap.h"
#include "panels/theme/draw_list.h"

namespace hm {

// The cards' view, kept per instance while the editor is open.
struct TuneViewState {
  float view_center = 0;  // note number at the middle of the pitch card
  float view_span = 0;    // semitones shown; 0 until the first frame sets it
  float shown_note = 0;
  float shown_deviation = 0;  // cents
  float shown_moved = 0;      // cents
  float hold = 0;             // seconds the last readout stays after the voice stops
  // The tap copies of the last frame, reused so that a frame allocates nothing for them.
  std::vector<float> sung, tuned, target;
};

// A point of a pitch history counts only above 1.
inline bool pitch_present(float v) { return v > 1.0f; }

// [any-thread] Moves the view towards the present points of both histories (at once on the
// first frame, eased after) and answers the shown range (lo, hi) in note numbers.
std::pair<float, float> update_pitch_view(TuneViewState& s, std::span<const float> sung, std::span<const float> tuned,
                                          bool wide, int key, float dt);
// [any-thread] The steps of the target history: (first index, last index) of every run of
// present points that stays within 0.01 of its first value.
std::vector<std::pair<std::size_t, std::size_t>> target_steps(std::span<const float> target);
// [any-thread] The NOTE card's readout from the device's readouts 0 (sung), 1 (target),
// 3 (active) and 6 (correction); answers whether a note is shown.
bool update_note_readout(TuneViewState& s, float sung, float target, float active, float moved, float dt);

struct PitchCardInput {
  bool wide = false;
  Rgba accent;
  int key = 0;
  std::array<std::uint8_t, 12> states{};
  const TapSet* taps = nullptr;
  float dt = 0;
};

// [gui-thread]
void draw_pitch_card(ImDrawList* dl, const Rect& card, const PitchCardInput& in, TuneViewState& s);

struct NoteCardInput {
  Rgba accent;
  double mode = 0;
  std::uint64_t latency_samples = 0;
  double sample_rate = 48000.0;
  bool live = true;
  const TapSet* taps = nullptr;
  float dt = 0;
};

// [gui-thread]
void draw_note_card(ImDrawList* dl, const Rect& card, const NoteCardInput& in, TuneViewState& s);

}  // namespace hm
