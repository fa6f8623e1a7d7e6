/*
 * Names MIDI notes and turns a series of pitch values into separate polylines. The splitting is
 * pure and uses the axis for the vertical position, and the drawing function strokes each
 * resulting run.
 */
#include "panels/kit/pitch_history.h"

#include <cmath>

namespace hm {

std::string_view note_class_name(long note) {
  static constexpr std::string_view kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  // The remainder of a negative number is negative in C++, so 12 is added: -1 gives 11, "B".
  return kNames[((note % 12) + 12) % 12];
}

std::string note_octave_label(long note) {
  // Subtracting 11 makes the division round down for negative notes; 60 gives 5 - 1 = 4, and -1
  // gives -1 - 1 = -2.
  const long octave = (note >= 0 ? note / 12 : (note - 11) / 12) - 1;
  return std::string(note_class_name(note)) + std::to_string(octave);
}

std::vector<std::vector<ImVec2>> pitch_history_runs(std::span<const float> notes, const PitchAxis& axis,
                                                    float max_jump) {
  std::vector<std::vector<ImVec2>> runs;
  std::vector<ImVec2> run;
  const auto close_run = [&] {
    if (run.size() >= 2) runs.push_back(std::move(run));
    run.clear();
  };
  const std::size_t n = notes.size();
  const float left = axis.plot.min.x, width = axis.plot.width();
  float previous = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float v = notes[i];
    const bool drawn = v > 1.0f && v > axis.lo - 2.0f && v < axis.hi + 2.0f;
    // The old run closes before the new point is added, so a value after a jump starts the next
    // run.
    if (!drawn || (!run.empty() && std::fabs(v - previous) > max_jump)) close_run();
    if (!drawn) continue;
    const float x = left + width * static_cast<float>(i) / static_cast<float>(n > 1 ? n - 1 : 1);
    run.push_back({x, axis.y_of(v)});
    previous = v;
  }
  close_run();
  return runs;
}

void draw_pitch_history(ImDrawList* dl, std::span<const float> notes, const PitchAxis& axis, float max_jump,
                        Rgba color, float thickness) {
  for (const auto& run : pitch_history_runs(notes, axis, max_jump))
    dl->AddPolyline(run.data(), static_cast<int>(run.size()), im(color), 0, thickness);
}

}  // namespace hm
