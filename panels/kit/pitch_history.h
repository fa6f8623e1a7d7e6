#pragma once
// Pitch histories of the vocal panels: a note axis in MIDI note numbers, its note names, and a
// pitch trace drawn as separate runs, so that unvoiced stretches leave gaps and a jump between
// notes (an octave error, a new phrase) never draws as a vertical stroke.
#include <imgui.h>

#include <span>
#include <string>
#include <vector>

#include "panels/theme/draw_list.h"

namespace hm {

// A plot of pitch against time: note `lo` at the bottom edge, `hi` at the top.
struct PitchAxis {
  Rect plot;
  float lo = 48.0f;
  float hi = 72.0f;

  // [any-thread]
  float y_of(float note) const { return plot.max.y - (note - lo) / (hi - lo) * plot.height(); }
};

// [any-thread] "C", "C#", … "B" for the pitch class of a note number (negative ones too).
std::string_view note_class_name(long note);
// [any-thread] The note's name and octave, middle C being "C4".
std::string note_octave_label(long note);

// [any-thread] The open lines of a pitch history spread over the plot's width, oldest first: a
// value is drawn when above 1 (0 means unvoiced) and within two semitones of the axis range;
// a run breaks at a value not drawn or a jump of more than `max_jump` semitones; runs of a
// single point are left out.
std::vector<std::vector<ImVec2>> pitch_history_runs(std::span<const float> notes, const PitchAxis& axis,
                                                    float max_jump);
// [gui-thread] The runs of `pitch_history_runs` as open lines.
void draw_pitch_history(ImDrawList* dl, std::span<const float> notes, const PitchAxis& axis, float max_jump,
                        Rgba color, float thickness);

}  // namespace hm
