/*
 * Carries loads, saves and auditions from the browser state to the panel's commands, and takes
 * navigation keys away from widgets for part of a frame. An audition passes through three steps:
 * it is queued with a time, sent once that time has come and no other is in flight, and its reply
 * frees the slot for the next.
 */
#include "panels/orvo/browser/browser_actions.h"

#include <imgui.h>

#include "engine/util/unicode_text.h"

namespace hm {
namespace {

constexpr std::string_view kAuditionJob = "orvo_audition";

void stop_preview(PanelCtx& ctx, OrvoBrowserState& state) {
  // Sending an audition raises this flag and its reply leaves it up, so a stop still goes out
  // after the reply.
  if (!state.preview_playing) return;
  ctx.run_command_sync("sound_preview_stop", Json::object());
  state.preview_playing = false;
}

}  // namespace

void BrowserKeys::give_back() {
  ImGuiIO& io = ImGui::GetIO();
  for (std::size_t i = 0; i < held.size(); ++i)
    if (held[i] >= 0) io.KeysDownDuration[held[i]] = duration[i];
  held.fill(-1);
}

BrowserKeys orvo_browser_keys() {
  BrowserKeys keys;
  keys.held.fill(-1);
  ImGuiIO& io = ImGui::GetIO();
  // With a modifier down every held slot stays -1, so nothing is hidden and give_back changes
  // nothing.
  if (io.KeyCtrl || io.KeyShift || io.KeyAlt || io.KeySuper) return keys;
  struct Key {
    ImGuiKey_ key;
    int step;
  };
  static constexpr Key table[] = {{ImGuiKey_DownArrow, 1}, {ImGuiKey_UpArrow, -1}, {ImGuiKey_PageDown, 10},
                                  {ImGuiKey_PageUp, -10},  {ImGuiKey_Enter, 0},    {ImGuiKey_Escape, 0}};
  for (std::size_t i = 0; i < std::size(table); ++i) {
    const int k = io.KeyMap[table[i].key];
    // An unmapped key has a negative index and must be refused before it indexes KeysDown.
    if (k < 0 || k >= IM_ARRAYSIZE(io.KeysDown) || !io.KeysDown[k]) continue;
    // Held arrows repeat; Enter and Escape act once per press.
    if (ImGui::IsKeyPressed(k, table[i].step != 0)) {
      // Keys pressed in the same frame add up: Down with Page Up gives 1 - 10 = -9.
      keys.step += table[i].step;
      keys.enter |= table[i].key == ImGuiKey_Enter;
      keys.escape |= table[i].key == ImGuiKey_Escape;
    }
    // Seen as held but not pressed, the key moves no widget until it is given back.
    keys.held[i] = k;
    // Must follow IsKeyPressed, which works from this same duration, and precede the overwrite.
    keys.duration[i] = io.KeysDownDuration[k];
    io.KeysDownDuration[k] = -1.0f;
  }
  return keys;
}

void orvo_load_preset(PanelCtx& ctx, OrvoBrowserState& state, std::string_view track, std::string_view name) {
  stop_preview(ctx, state);
  // Otherwise a queued audition would start playing over the preset just loaded.
  state.pending_audition.reset();
  ctx.run_command_sync("synth_patch", Json{{"track", std::string(track)}, {"preset", std::string(name)}});
}

void orvo_close_browser(PanelCtx& ctx, OrvoBrowserState& state, std::uint8_t& view, std::uint8_t previous_view) {
  view = previous_view == 3 ? 0 : previous_view;
  state.built = false;
  stop_preview(ctx, state);
}

void orvo_queue_audition(OrvoBrowserState& state, std::string_view name, double now) {
  state.pending_audition = PendingAudition{std::string(name), now};
}

void orvo_send_pending_audition(PanelCtx& ctx, OrvoBrowserState& state) {
  if (!state.pending_audition) return;
  // The editor draws on its window timer, so a later frame looks again without asking.
  if (state.pending_audition->time > ctx.now || state.preview_in_flight) return;
  // Taken out before the reset destroys the string.
  const std::string name = std::move(state.pending_audition->name);
  state.pending_audition.reset();
  state.preview_in_flight = true;
  state.preview_playing = true;
  ctx.run_command_async(kAuditionJob, "sound_preview", Json{{"id", "preset:orvo:" + name}, {"level_db", -8}});
}

void orvo_take_audition_reply(PanelCtx& ctx, OrvoBrowserState& state) {
  std::optional<CommandResult> reply = ctx.take_job_result(kAuditionJob);
  if (!reply) return;
  // Cleared for an error too, or no later audition could be sent.
  state.preview_in_flight = false;
  if (reply->is_error()) ctx.set_status(reply->error_text());
}

void orvo_save_sound(PanelCtx& ctx, OrvoBrowserState& state, std::string_view track) {
  const std::string name(trim_unicode(state.save_name));
  if (name.empty()) return;
  ctx.run_command_sync("synth_preset_save", Json{{"track", std::string(track)}, {"name", name}});
  state.save_name.clear();
  // Makes the browser rebuild its list on the next frame it draws.
  state.built = false;
  state.list.filter = {FilterKind::User};
}

}  // namespace hm
