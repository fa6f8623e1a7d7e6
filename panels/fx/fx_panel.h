#pragma once
// The one entry of every effect panel (and of the Basic Synth and Drum Kit): chooses the
// device's panel by its id and draws exactly one, or nothing for an id without an effect panel.
// The panels register themselves (`HM_EFFECT_PANEL`); the build lists them in one table.
#include <imgui.h>

#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/commands/command.h"
#include "panels/fx/effect_ids.h"
#include "panels/kit/effect_panel.h"
#include "panels/theme/draw_list.h"

namespace hm {

// [any-thread] The name of the panel function `fx_panel` draws for an id ("sothren_panel",
// "generic_fx_panel", ...); empty for an id without an effect panel.
std::string_view fx_panel_name(std::string_view id);

// [any-thread] Every panel registered with `HM_EFFECT_PANEL` under panels/, by name
// (generated from those lines at build time).
std::span<const EffectPanelEntry* const> effect_panels();
// [any-thread] The registered panel of that name; null for a name without one.
const EffectPanelEntry* find_effect_panel(std::string_view name);

// [any-thread] Ids with a dedicated panel of their own that is not built yet: they show the
// generic panel meanwhile. The list only shrinks.
std::vector<std::string_view> dedicated_panels_pending();

// [gui-thread] Draws the panel of the command's device into rect; false (and nothing drawn)
// when the device has no effect panel. `project` is released before it returns.
bool fx_panel(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track, CommandContext& command,
              EffectPanelState& scopes, double song_seconds, bool live, std::shared_ptr<ProjectContext> project);

// What the editor host knows of its instance for the effect panels.
struct EffectHostFacts {
  double song_seconds = 0.0;
  double host_tempo = 120.0;
  double sample_rate = 48000.0;
  bool delete_key_pressed = false;  // Delete or Backspace this frame, with no text field focused
};

// [gui-thread] Hands Delete or Backspace (no text field focused) to the panel of the command's
// device, if that panel answers the key; true when it acted.
bool fx_panel_delete_key(EffectPanelState& state, PanelCtx& ctx, const CommandContext& command);

// [gui-thread] The editor's effect-kind frame step: keeps the effect panels' state in the
// toolkit context (one per open editor), refreshes its project context and meters, lends the
// panel the cached command context and calls `fx_panel`.
void effect_panel_frame(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const EffectHostFacts& facts);

}  // namespace hm
