#include "panels/fx/fx_panel.h"

#include <algorithm>

#include "engine/catalog/catalog.h"
#include "panels/fx/classic/classic_panels.h"
#include "panels/fx/dynamics/dynamics_panels.h"
#include "panels/fx/dynamics/transient_panel.h"
#include "panels/fx/eq/band_ops.h"
#include "panels/fx/generic_panel.h"
#include "panels/fx/halftime_panel.h"
#include "panels/fx/more/amp_panel.h"
#include "panels/fx/more/multiband_panel.h"
#include "panels/fx/vocal_rhythm/resonance_panel.h"
#include "panels/fx/vocal_rhythm/rider_panel.h"
#include "panels/widgets/response.h"

namespace hm {

bool has_effect_panel(std::string_view id) {
  const DeviceRecord* r = find_device_record(id);
  return r && r->editor.kind == PanelKind::effect;
}

std::vector<std::string_view> effect_panel_ids() {
  std::vector<std::string_view> out;
  for (const DeviceRecord* r : device_records())
    if (r->editor.kind == PanelKind::effect) out.push_back(r->id());
  return out;
}

std::vector<std::string_view> dedicated_panels_pending() {
  std::vector<std::string_view> out;
  for (const DeviceRecord* r : device_records())
    if (r->editor.kind == PanelKind::effect && r->editor.panel_pending) out.push_back(r->id());
  return out;
}

std::string_view fx_panel_name(std::string_view id) {
  const DeviceRecord* r = find_device_record(id);
  if (!r || r->editor.kind != PanelKind::effect) return {};
  return r->editor.panel.empty() || r->editor.panel_pending ? "generic_fx_panel" : r->editor.panel;
}

bool fx_panel(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track, CommandContext& command,
              EffectPanelState& scopes, double song_seconds, bool live, std::shared_ptr<ProjectContext> project) {
  (void)track;  // "plugin"; only panels of other families name their track
  const std::string_view panel = fx_panel_name(command.device);
  if (panel.empty()) return false;
  FxPanelEnv env{ctx.now, ctx, std::move(project), scopes, song_seconds, live};
  if (panel == "sothren_panel") {
    sothren_panel(env, ui, rect, command, scopes);
  } else if (panel == "amp_panel") {
    amp_panel(env, ui, rect, command, scopes);
  } else if (panel == "compressor_panel") {
    compressor_panel(ctx, ui, rect, command, scopes.meters);
  } else if (panel == "gate_panel") {
    gate_panel(env, ui, rect, command, scopes.meters);
  } else if (panel == "limiter_panel") {
    limiter_panel(env, ui, rect, command, scopes.meters);
  } else if (panel == "fet_panel") {
    fet_panel(ctx, live, ui, rect, command, scopes.meters);
  } else if (panel == "opto_panel") {
    opto_panel(ctx, live, ui, rect, command, scopes.meters);
  } else if (panel == "bus_comp_panel") {
    bus_comp_panel(env, ui, rect, command, scopes.meters);
  } else if (panel == "clipper_panel") {
    clipper_panel(env, ui, rect, command, scopes);
  } else if (panel == "transient_panel") {
    transient_panel(ctx, ui, rect, muted_look(command), scopes.meters);
  } else if (panel == "multiband_panel") {
    multiband_panel(env, ui, rect, command, scopes);
  } else if (panel == "deesser_panel") {
    deesser_panel(ctx, live, ui, rect, command, scopes);
  } else if (panel == "rider_panel") {
    rider_panel(ctx, live, ui, rect, command, scopes.meters.get());
  } else if (panel == "halftime_panel") {
    halftime_panel(ctx, ui, rect, command, scopes, live);
  } else {
    generic_fx_panel(env, ui, rect, command, scopes.meters);
  }
  return true;
}

bool delete_hovered_eq_band(EffectPanelState& state, PanelCtx& ctx, const CommandContext& command) {
  if (command.device != "eq" || !state.eq_selected_band || ctx.now - state.eq_hover_time > 0.25) return false;
  delete_eq_band(EqBandOpCtx{ctx, state.eq_selected_band}, *state.eq_selected_band);
  return true;
}

void effect_panel_frame(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const EffectHostFacts& facts) {
  const ImGuiID id = widget_id("fx_state", "plugin", "effect");
  std::shared_ptr<EffectPanelState> state;
  if (auto* held = widget_memory<std::shared_ptr<EffectPanelState>>(id)) state = *held;
  if (!state) {
    state = std::make_shared<EffectPanelState>();
    widget_memory_put(id, state);
  }
  if (!state->project || state->project_tempo != facts.host_tempo || state->project_rate != facts.sample_rate) {
    state->project = plugin_project_context("plugin", facts.sample_rate);
    state->project->tempo = facts.host_tempo;
    state->project_tempo = facts.host_tempo;
    state->project_rate = facts.sample_rate;
  }
  state->meters = ctx.meters;

  ctx.command_context();
  if (!ctx.editor.command_context) return;
  CachedCommandContext lent = std::move(*ctx.editor.command_context);
  ctx.editor.command_context.reset();
  fx_panel(ctx, ui, rect, "plugin", lent.context, *state, facts.song_seconds, true, state->project);
  if (facts.delete_key_pressed) delete_hovered_eq_band(*state, ctx, lent.context);
  // A panel that caused a new context to be cached meanwhile wins over the lent one.
  if (!ctx.editor.command_context) ctx.editor.command_context = std::move(lent);
}

}  // namespace hm
