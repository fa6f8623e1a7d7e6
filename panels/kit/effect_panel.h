#pragma once
// What every effect panel is handed, and how it joins the effect-panel entry: the facts about
// the host project, the effect panels' state kept while the editor is open (with one state
// slot per panel type), the per-frame record `FxPanelEnv`, the one panel signature and the
// `HM_EFFECT_PANEL` line that registers a panel from its own file.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/commands/command.h"
#include "engine/dsp/tap/tap.h"
#include "engine/tempo/tempo_map.h"
#include "panels/kit/spectrum_display.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// The host context of the effect panels that need tempo; in the plug-in a fixed key and
// scale, the host tempo and the instance's sample rate, 4/4 and no changes.
struct ProjectContext {
  std::string track_name = "plugin";
  std::string key = "C";
  std::string scale = "major";
  // Whether the host named the key and scale above. The plug-in's host names none, so the
  // devices keep their own key and scale and the panels show those.
  bool key_from_host = false;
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

// The effect panels' state while the editor is open (one per open editor): two spectrum
// analysers, the running device's meters (replaced every frame), the cached project context
// and the state each panel keeps between frames in a slot of its own type.
struct EffectPanelState {
  std::array<SpectrumAnalyzer, 2> analyzers{SpectrumAnalyzer(ANALYZER_SIZE), SpectrumAnalyzer(ANALYZER_SIZE)};
  std::shared_ptr<TapSet> meters;
  std::shared_ptr<ProjectContext> project;
  double project_tempo = 0.0;  // the keys `project` was built for
  double project_rate = 0.0;

  // [gui-thread] The state of panel type T, made (value-initialised) on first use and kept
  // as long as this record.
  template <class T>
  T& panel_state() {
    if (T* held = find_panel_state<T>()) return *held;
    std::shared_ptr<T> made = std::make_shared<T>();
    T& out = *made;
    slots_.push_back({slot_key<T>(), std::move(made)});
    return out;
  }
  // [gui-thread] The state of panel type T, or null before the panel first asked for it.
  template <class T>
  T* find_panel_state() const {
    for (const Slot& s : slots_)
      if (s.key == slot_key<T>()) return static_cast<T*>(s.state.get());
    return nullptr;
  }

 private:
  // One address per type names its slot; no type information at run time needed.
  template <class T>
  static const void* slot_key() {
    static const char key = 0;
    return &key;
  }
  struct Slot {
    const void* key;
    std::shared_ptr<void> state;
  };
  std::vector<Slot> slots_;
};

// Which of the command context's flags greys panel accents; never set in the plug-in.
inline constexpr std::size_t kMutedLookFlag = 0;
// [gui-thread]
inline bool muted_look(const CommandContext& c) { return c.flags[kMutedLookFlag]; }

// The per-frame record the effect-panel entry hands every effect panel.
struct FxPanelEnv {
  double time;  // the panel context's clock when the frame started
  PanelCtx& ctx;
  std::shared_ptr<ProjectContext> project;
  EffectPanelState& instance;
  double song_seconds;
  bool live;                                  // meters are live; idle meters when false
  const std::shared_ptr<TapSet>& meters;      // the running device's; null until it runs
  std::array<SpectrumAnalyzer, 2>& analyzers;  // shared by the panels that show spectra

  // [gui-thread] This editor's state of panel type T (see `EffectPanelState::panel_state`).
  template <class T>
  T& state() const {
    return instance.panel_state<T>();
  }
};

// [gui-thread] The one signature of every effect panel: draws the whole panel of the command's
// device into rect.
using EffectPanelFn = void (*)(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command);

// [gui-thread] A panel's answer to Delete or Backspace (no text field focused), after it drew
// this frame; true when it acted.
using EffectPanelDeleteFn = bool (*)(EffectPanelState& state, PanelCtx& ctx, const CommandContext& command);

// One effect panel as the effect-panel entry finds it: by the name of its function.
struct EffectPanelEntry {
  std::string_view name;
  EffectPanelFn draw;
  EffectPanelDeleteFn delete_key = nullptr;
};

}  // namespace hm

// Registers an effect panel from its own file: a line `HM_EFFECT_PANEL(sothren_panel)` at the
// start of a line, inside namespace hm, after the function; a panel that answers the Delete key
// names that function second. The build lists these lines and generates the entry's table from
// them (panels/fx/CMakeLists.txt).
#define HM_EFFECT_PANEL(fn, ...)                   \
  extern const ::hm::EffectPanelEntry fn##_entry; \
  const ::hm::EffectPanelEntry fn##_entry{#fn, &fn __VA_OPT__(, ) __VA_ARGS__}
