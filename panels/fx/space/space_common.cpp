/*
 * Opens and closes the display that a space panel draws in, and turns tempo, meter and delay
 * values into the numbers and texts shown there. Opening pushes a clip that closing pops, so the
 * two calls must come in pairs around the contents. The remaining functions keep no state and can
 * be called in any order.
 */
#include <algorithm>
#include <cmath>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/fx/space/space_panels.h"
#include "panels/widgets/value_format.h"

namespace hm {

SpaceDisplay open_space_display(ImDrawList* dl, const Rect& rect, const FxPanelEnv& env) {
  SpaceDisplay out;
  out.layout = mod_fx_layout(dl, rect);
  const Rect& d = out.layout.display;
  out.tall = d.height() >= 170.0f;
  out.row_top = out.tall ? d.min.y + 26.0f : d.min.y + 5.0f;
  // Demands two taps because the reverb panel reads index 1 without a check of its own. The raw
  // pointer does not keep the meters alive.
  out.taps = env.meters && env.meters->taps.size() >= 2 ? env.meters.get() : nullptr;
  display_well_fill(dl, d);
  const Rect clip = d.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  // The clip lies 1 px inside the display and is intersected with the one already in force.
  dl->PushClipRect(clip.min, clip.max, true);
  return out;
}

void close_space_display(ImDrawList* dl, const SpaceDisplay& display) {
  dl->PopClipRect();
  display_well_border(dl, display.layout.display);
}

double space_panel_bpm(const FxPanelEnv& env) {
  if (!env.project) return 120.0;
  return std::max(project_tempo_map(*env.project).bpm_at_seconds(env.song_seconds), 20.0);
}

float newest_level_db(const Tap& tap) {
  // -140 dB equals the 1e-7 amplitude floor, so an empty tap reads like silence.
  if (tap.count() == 0) return -140.0f;
  const std::vector<float> v = tap.latest(4);
  return amplitude_to_db(nan_max_of(v.data(), v.size(), 0.0f), 1e-7f);
}

std::string delay_time_text(double sync, double seconds, double beat) {
  const std::string ms = format_fixed(seconds * 1000.0, 0) + " ms";
  if (sync > 0.0) return sync_division_label(sync) + " \xC2\xB7 " + ms;
  return ms + " \xC2\xB7 \xE2\x89\x88 " + sync_division_label(seconds / beat);
}

double delay_t60(double feedback, double seconds) {
  // The constant is ln(0.001), that is 60 dB. Feedback 0.5 needs 9.97 repeats, so 0.35 s of delay
  // gives 3.5 s. Feedback must stay below 1, where the logarithm reaches zero.
  return feedback > 0.001 ? seconds * (-6.907755278982137 / std::log(feedback)) : seconds;
}

std::string delay_tempo_note(double bpm, double t60) {
  return format_fixed(bpm, 0) + " BPM \xC2\xB7 -60 dB after " + format_fixed(t60, 1) + " s";
}

// The grid and its labels both take their step from here; a 2 s axis gets 0.25 s, which makes
// eight lines.
double reverb_time_step(double span) {
  if (span <= 1.0) return 0.1;
  if (span <= 2.0) return 0.25;
  if (span <= 4.0) return 0.5;
  if (span <= 10.0) return 1.0;
  if (span <= 30.0) return 5.0;
  if (span <= 60.0) return 10.0;
  return 20.0;
}

std::string reverb_time_text(double t, double step) { return format_fixed(t, step < 1.0 ? 1 : 0) + " s"; }

}  // namespace hm
