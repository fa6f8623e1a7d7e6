#pragma once
// What the effect-panel entry hands its panels besides the panel context: the facts about the
// host project, the effect panels' state kept while the editor is open, and the per-frame
// record of the panels of the "env" form.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/commands/command.h"
#include "engine/dsp/tap/tap.h"
#include "engine/tempo/tempo_map.h"
#include "panels/kitx/spectrum_display.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// The host context of the effect panels that need tempo; in the plug-in a fixed key and
// scale, the host tempo and the instance's sample rate, 4/4 and no changes.
struct ProjectContext {
  std::string track_name = "plugin";
  std::string key = "C";
  std::string scale = "major";
  double sample_rate = 48000.0;
  double tempo = 120.0;
  std::pair<std::uint32_t, std::uint32_t> meter{4, 4};
  std::vector<TempoPoint> tempo_points;
  std::vector<MeterPoint> meter_points;
};

// [gui-thread] The plug-in's project context at 120 beats per minute.
inline std::shared_ptr<ProjectContext> plugin_project_context(std::string track_name, double sample_rate) {
  auto p = std::make_shared<ProjectContext>();
  p->track_name = std::move(track_name);
  p->sample_rate = sample_rate;
  return p;
}

// [gui-thread] The tempo map of a project context; tempos below 20 count as 20.
inline TempoMap project_tempo_map(const ProjectContext& p) {
  return TempoMap::build(p.tempo < 20.0 ? 20.0 : p.tempo, p.meter, p.tempo_points, p.meter_points);
}

// The effect panels' state while the editor is open: two spectrum analysers, the running
// device's meters (replaced every frame) and small view state of single panels.
struct EffectPanelState {
  std::array<SpectrumAnalyzer, 2> analyzers{SpectrumAnalyzer(ANALYZER_SIZE), SpectrumAnalyzer(ANALYZER_SIZE)};
  std::shared_ptr<TapSet> meters;
  std::shared_ptr<ProjectContext> project;
  double project_tempo = 0.0;  // the keys `project` was built for
  double project_rate = 0.0;
  float drive_glow = 0.0f;     // amp panel
  float clipper_level = 0.0f;  // clipper panel's displayed input level
  float voice_centre = 0.0f;   // voice panel's pitch view; a span of 0 or less: not set yet
  float voice_span = 0.0f;
  // EQ panel: its selected band, and when its graph last had the pointer or a band drag (the
  // Delete key acts on the selection only shortly after).
  std::optional<std::size_t> eq_selected_band;
  double eq_hover_time = -1e300;
};

// Which of the command context's flags greys panel accents; never set in the plug-in.
inline constexpr std::size_t kMutedLookFlag = 0;
// [gui-thread]
inline bool muted_look(const CommandContext& c) { return c.flags[kMutedLookFlag]; }

// The per-frame record handed to the panels of the "env" form.
struct FxPanelEnv {
  double time;  // the panel context's clock when the frame started
  PanelCtx& ctx;
  std::shared_ptr<ProjectContext> project;
  EffectPanelState& instance;
  double song_seconds;
  bool live;
};

}  // namespace hm
