/*
 * Resolves a device id to its registered effect panel, draws it and passes it the delete key. The
 * catalog record yields a panel name, and device_panel turns that into an entry; drawing and key
 * handling both go through it, so they reach the same panel. effect_panel_frame drives this once
 * per frame, keeping the panel state and lending out the command context around the calls.
 */
#include "panels/fx/fx_panel.h"

#include <algorithm>

#include "engine/catalog/catalog.h"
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
  // An unknown id and a device of another kind both give an empty name, which device_panel reads
  // as no panel at all. A pending or unnamed panel still yields the generic name.
  if (!r || r->editor.kind != PanelKind::effect) return {};
  return r->editor.panel.empty() || r->editor.panel_pending ? "generic_fx_panel" : r->editor.panel;
}

namespace {

// The panel a device's editor draws; a name whose panel is not registered takes the generic
// panel, as a pending one does. None for a device without an effect panel.
const EffectPanelEntry* device_panel(std::string_view device) {
  const std::string_view panel = fx_panel_name(device);
  if (panel.empty()) return nullptr;
  const EffectPanelEntry* entry = find_effect_panel(panel);
  return entry ? entry : find_effect_panel("generic_fx_panel");
}

}  // namespace

bool fx_panel(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track, CommandContext& command,
              EffectPanelState& scopes, double song_seconds, bool live, std::shared_ptr<ProjectContext> project) {
  (void)track;  // "plugin"; only panels of other families name their track
  const EffectPanelEntry* entry = device_panel(command.device);
  if (!entry) return false;
  FxPanelEnv env{ctx.now, ctx, std::move(project), scopes, song_seconds, live, scopes.meters, scopes.analyzers};
  entry->draw(env, ui, rect, command);
  return true;
}

bool fx_panel_delete_key(EffectPanelState& state, PanelCtx& ctx, const CommandContext& command) {
  const EffectPanelEntry* entry = device_panel(command.device);
  // A panel may register no key handler; the key then counts as not handled.
  return entry && entry->delete_key && entry->delete_key(state, ctx, command);
}

const EffectPanelEntry* find_effect_panel(std::string_view name) {
  for (const EffectPanelEntry* entry : effect_panels())
    if (entry->name == name) return entry;
  return nullptr;
}

void effect_panel_frame(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, const EffectHostFacts& facts) {
  const ImGuiID id = widget_id("fx_state", "plugin", "effect");
  std::shared_ptr<EffectPanelState> state;
  // Copies the shared pointer, so this frame holds the state itself even if the stored entry is
  // replaced while drawing. The id is constant, so changing the device keeps the same state.
  if (auto* held = widget_memory<std::shared_ptr<EffectPanelState>>(id)) state = *held;
  if (!state) {
    state = std::make_shared<EffectPanelState>();
    widget_memory_put(id, state);
  }
  // The project context is rebuilt only when the host's tempo or sample rate differs from the
  // values it was built with; otherwise it carries over between frames.
  if (!state->project || state->project_tempo != facts.host_tempo || state->project_rate != facts.sample_rate) {
    state->project = plugin_project_context("plugin", facts.sample_rate);
    state->project->tempo = facts.host_tempo;
    state->project_tempo = facts.host_tempo;
    state->project_rate = facts.sample_rate;
  }
  // Must precede fx_panel, which hands these meters on to the panel.
  state->meters = ctx.meters;

  // Called for the cache it fills, not for its result. If the cache is still empty, nothing is
  // drawn and the key is not passed on.
  ctx.command_context();
  if (!ctx.editor.command_context) return;
  CachedCommandContext lent = std::move(*ctx.editor.command_context);
  // Moving from an optional leaves it engaged, so without this reset the check at the end would
  // always find a context and never put the lent one back.
  ctx.editor.command_context.reset();
  fx_panel(ctx, ui, rect, "plugin", lent.context, *state, facts.song_seconds, true, state->project);
  if (facts.delete_key_pressed) fx_panel_delete_key(*state, ctx, lent.context);
  // A panel that caused a new context to be cached meanwhile wins over the lent one.
  if (!ctx.editor.command_context) ctx.editor.command_context = std::move(lent);
}

}  // namespace hm
