#pragma once
// The box that shows one hit of a pad as the pad plays it: the part its envelope lets through,
// shaped by it, reversed when the pad plays backwards, with the start point as a marker to drag.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/dsp/druvon/kit/playable_kit.h"
#include "engine/dsp/druvon/kit_manifest.h"
#include "engine/dsp/druvon/kit_settings.h"
#include "panels/druvon/druvon_panel_state.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// The envelope record the gain and curve functions read.
struct PadEnvelope {
  float start_frac = 0.0f;  // the start point as a share of the shown span
  float shown_s = 0.0f;     // seconds of the sample shown
  float ratio = 1.0f;       // playback speed from the pad's tuning
  float attack_s = 0.0f;
  float hold_s = 0.0f;
  float decay_s = 0.0f;     // +infinity when the decay is off
};

// What of a hit the view shows, from the pad's values, the hit's length and its peak count.
struct PadSampleSpan {
  float ratio = 1.0f;
  float start_s = 0.0f;
  float end_s = 0.0f;        // where the pad has fallen silent, in the recording's time
  std::size_t columns = 0;   // peak pairs shown
  PadEnvelope envelope;
};

// [any-thread] The span shown for a pad's values over a hit of `length_s` with `peaks` pairs.
PadSampleSpan pad_sample_span(const PadValues& values, double length_s, std::size_t peaks);
// [any-thread] The envelope's gain at u (0..1 along the shown span).
float pad_envelope_gain(const PadEnvelope& envelope, float u);
// [any-thread] 1 everywhere.
float unit_gain(const PadEnvelope& envelope, float u);
// [any-thread] The time ticks' step for a shown span: the first of 10 ms .. 2 s that makes at
// most nine ticks, else 5 s.
float pad_time_tick_step(float shown_s);
// [any-thread] How long the pad sounds, as "85.0 ms", "120 ms" or "1.25 s".
std::string sounding_text(float ms);

// [gui-thread] The view of hit `hit` of layer `layer` in `box`; without the hit's samples (no kit,
// or not that far) the text "No sample", or "Loading samples…" while the kit loads.
void draw_pad_sample_view(PanelCtx& ctx, ImDrawList* dl, const Rect& box,
                          std::string_view track, const PadDef& pad, const PadValues& values,
                          const PlayableKit* kit, std::size_t layer, std::size_t hit, bool kit_loading);

}  // namespace hm
