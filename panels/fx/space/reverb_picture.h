#pragma once
// The reverb panel's decay picture: the tail's decay at 250 Hz and 6000 Hz worked out from the
// parameters with the network values the device uses, the early reflections, the pre-delay,
// and time and level grids; cached in the space picture cache. Over it every frame an overlay
// with the modulation's shimmer and a dot at the reverb's present level.
#include <imgui.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/device/params.h"
#include "panels/theme/draw_list.h"

namespace hm {

// [any-thread] Seconds the tail takes to fall 60 dB at a frequency.
float reverb_decay_at(const ParamMap& params, double rate, double hz);
// [any-thread] The pre-delay in seconds, synced or free, without the device's upper limit.
double reverb_predelay_seconds(const ParamMap& params, double bpm);
// [any-thread] Seconds the tail takes to build up.
float reverb_tail_onset(const ParamMap& params);
// [any-thread] The early reflections as (seconds, dB).
std::vector<std::pair<float, float>> reverb_early_taps(const ParamMap& params);

// Where the picture draws: times map across the plot up to `span` seconds, levels down it from
// 0 dB at the top to -60 dB at the bottom.
struct DecayGeometry {
  Rect plot, picture;
  double span = 2.0;
  float x(double t) const;
  float y(double db) const;
};
// [any-thread] The 91 screen points of one decay curve: the onset easing up to -3 dB after
// the pre-delay, then a straight 60 dB fall over the decay time.
std::vector<ImVec2> decay_curve_points(const DecayGeometry& g, double predelay, double onset, double decay);

// [any-thread] The labels of the algorithm numbers; a number above 5 has none (an empty text).
std::vector<std::string_view> reverb_algo_labels(std::span<const int> algos);

struct ReverbPictureInputs {
  std::uint64_t id = 0, key = 0;
  float lo = 1.0f, hi = 1.0f;  // decay seconds at 250 and 6000 Hz
  double predelay = 0.0;
  const ParamMap* params = nullptr;  // given when the picture is rebuilt
  Rgba accent;
  DecayGeometry geometry;
};

// [gui-thread]
void draw_reverb_picture(ImDrawList* dl, const ReverbPictureInputs& in);
// [gui-thread] The shimmer of `modulation` (0..1) at `phase` (0..1) along the cached decay and
// a dot at `level_db`; nothing without a picture under the id.
void draw_decay_overlay(ImDrawList* dl, std::uint64_t id, float modulation, float phase, float level_db,
                        const Rect& plot);

}  // namespace hm
