/*
 * Runs one editor frame: it feeds queued input to the toolkit, lets the device's panel and the
 * footer draw, and hands the draw data to the renderer. Drops, file picks and status texts arrive
 * between frames through small functions that only store them in the editor state, where later
 * frames find them. Building is separate from drawing, so a frame can be produced without being
 * shown. The order inside the build matters, since input must be queued before the toolkit's frame
 * opens and gestures are closed after the panels have run.
 */
#include "clap-plugins/gui/editor_frame.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"
#include "panels/calmyr/calmyr_panel.h"
#include "panels/druvon/druvon_panel.h"
#include "panels/fx/fx_panel.h"
#include "panels/harlune/harlune_panel.h"
#include "panels/murmel/murmel_panel.h"
#include "panels/orvo/page/orvo_page.h"
#include "panels/pellum/pellum_panel.h"
#include "panels/snib/snib_panel.h"
#include "panels/theme/fonts.h"
#include "panels/voltarn/voltarn_panel.h"
#include "panels/theme/palette.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {
namespace {

ImU32 im_rgb(std::uint32_t rrggbb) { return to_im_color(rgb(rrggbb)); }

CursorKind cursor_of(ImGuiMouseCursor c) {
  switch (c) {
    case ImGuiMouseCursor_Hand: return CursorKind::hand;
    case ImGuiMouseCursor_TextInput: return CursorKind::text;
    case ImGuiMouseCursor_ResizeAll: return CursorKind::move;
    case ImGuiMouseCursor_NotAllowed: return CursorKind::not_allowed;
    case ImGuiMouseCursor_ResizeEW: return CursorKind::resize_ew;
    case ImGuiMouseCursor_ResizeNS: return CursorKind::resize_ns;
    // Every shape not listed, including the toolkit's hidden cursor, becomes the arrow.
    default: return CursorKind::arrow;
  }
}

// The device's panel. Every panel draws inside `panel` (the window less the footer strip) and
// edits parameters only through its panel context.
void draw_device_panel(EditorState& editor, PanelCtx& ctx, ImDrawList* draw, ImVec2 min, ImVec2 max) {
  if (editor.kind == PanelKind::vocoder) {
    vocoder_panel_frame(ctx, draw, {min, max});
    return;
  }
  if (editor.kind == PanelKind::calmyr) {
    calmyr_panel_frame(ctx, draw, {min, max});
    return;
  }
  if (editor.kind == PanelKind::orvo) {
    orvo_panel_frame(ctx, draw, {min, max});
    return;
  }
  if (editor.kind == PanelKind::druvon) {
    druvon_panel_frame(ctx, draw, {min, max});
    return;
  }
  if (editor.kind == PanelKind::harlune) {
    harlune_panel_frame(ctx, draw, {min, max});
    return;
  }
  if (editor.kind == PanelKind::voltarn) {
    voltarn_panel_frame(ctx, draw, {min, max});
    return;
  }
  if (editor.kind == PanelKind::pellum) {
    pellum_panel_frame(ctx, draw, {min, max});
    return;
  }
  if (editor.kind == PanelKind::snib) {
    snib_panel_frame(ctx, draw, {min, max}, editor.instance->host_tempo());
    return;
  }
  // The panels of the other kinds join here as they are built; until then those frames show
  // their background and footer.
  if (editor.kind != PanelKind::effect) return;
  const EditorLink& link = *editor.instance;
  // While a text field has the keyboard, Delete belongs to the text, so the panel is not told of
  // it.
  const bool delete_key = editor.replay.delete_pressed && !ImGui::GetIO().WantTextInput;
  effect_panel_frame(ctx, draw, {min, max},
                     {link.song_position_seconds(), link.host_tempo(), link.sample_rate(), delete_key});
}

void draw_footer(EditorState& editor, ImDrawList* draw, ImVec2 min, ImVec2 max) {
  const FrameColors colors = frame_colors(editor.kind);
  const float top = max.y - kFooterHeight;
  draw->AddRectFilled(ImVec2(min.x, top), max, im_rgb(colors.bg));
  // The toolkit centres lines on pixel centres itself (it adds half a point).
  draw->AddLine(ImVec2(min.x + 16.0f, top), ImVec2(max.x - 16.0f, top), im_rgb(colors.line), 1.0f);
  const float mid = max.y - kFooterHeight * 0.5f;
  // An expired message is not erased, only no longer drawn once its age reaches kStatusSeconds.
  if (editor.status && editor.now() - editor.status->time < kStatusSeconds)
    family_text(draw, FontFamily::proportional, ImVec2(min.x + 16.0f, mid), kLeftCentre, editor.status->text, 11.0f,
                editor.status->is_error ? palette::error : rgb(colors.dim));
  link_label(ImVec2(max.x - 16.0f, mid), kRightCentre, kFooterLink, kMakerPageAddress, rgb(colors.dim),
             rgb(colors.bright), "footer");
}

void editor_frame_ui(EditorState& editor, PanelCtx& ctx) {
  const ImGuiIO& io = ImGui::GetIO();
  // Position and size are set on every frame, so the single window keeps covering the whole
  // display after a resize.
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, im_rgb(frame_colors(editor.kind).bg));
  ImGui::Begin("editor", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 min(0, 0), max = io.DisplaySize;
  // In a window shorter than the footer, the difference would be negative; the clamp gives the
  // panel zero height instead.
  draw_device_panel(editor, ctx, draw, min, ImVec2(max.x, std::max(min.y, max.y - kFooterHeight)));
  draw_footer(editor, draw, min, max);
  ImGui::End();
  ImGui::PopStyleColor();
  // Must match the two style variables pushed above, or the toolkit's style stack goes out of
  // balance.
  ImGui::PopStyleVar(2);
}

}  // namespace

void accept_dropped_files(EditorState& editor, std::vector<std::string> paths) {
  // An empty drop leaves an earlier, still waiting one in place.
  if (paths.empty()) return;
  // A new drop replaces the waiting one and restarts its lifetime, which build_editor_frame checks
  // against kDropSeconds.
  editor.dropped_files = std::move(paths);
  editor.dropped_at = editor.now();
}

void deliver_file_pick(EditorState& editor, const std::string& request_id,
                       const std::optional<std::string>& path) {
  // This stays the answer when no path was given, so the request always gets a result.
  CommandResult result = CommandResult::error("cancelled");
  if (path) {
    // A file path may hold bytes that are not valid UTF-8. Each piece that cannot be decoded
    // becomes U+FFFD, so the JSON string stays valid text.
    const std::string text = map_characters(*path, [](long code, std::string_view bytes) {
      return code < 0 ? std::string("\xEF\xBF\xBD") : std::string(bytes);
    });
    result = CommandResult::value(Json(text));
  }
  // A second result for the same request id replaces the first.
  editor.job_results.insert_or_assign(request_id, std::move(result));
}

void set_status(EditorState& editor, std::string text) {
  editor.status = StatusLine{std::move(text), true, editor.now()};
}

void run_editor_frame(EditorState& editor, float w, float h, float scale) {
  // No draw data means the frame could not begin, and nothing is drawn. Otherwise the renderer
  // exists, as the build has already tested it.
  if (ImDrawData* data = build_editor_frame(editor, w, h, scale))
    editor.renderer->draw(data, frame_colors(editor.kind).bg);
}

ImDrawData* build_editor_frame(EditorState& editor, float w, float h, float scale) {
  if (!editor.renderer) return nullptr;
  // The toolkit calls below act on the current context, so this editor's own must be made current
  // first.
  editor.make_current();
  ImGuiIO& io = ImGui::GetIO();
  // The atlas has to be settled for this scale before the toolkit's frame opens; the renderer
  // reloads its fonts only when the atlas changed.
  if (update_font_atlas(scale)) editor.renderer->reload_fonts();
  // Rounds to whole pixels and never below 1: 800 points at scale 1.5 give 1200 pixels, and a
  // width of 0 gives 1.
  auto physical = [scale](float v) { return std::max<std::uint32_t>(1, round_to<std::uint32_t>(v * scale)); };
  if (!editor.renderer->begin_frame(physical(w), physical(h))) return nullptr;

  const double now = editor.now();
  io.DisplaySize = ImVec2(w, h);
  io.DisplayFramebufferScale = ImVec2(scale, scale);
  // A fixed step, so the toolkit's own clock, used for double clicks and key repeat, counts drawn
  // frames and not real time.
  io.DeltaTime = 1.0f / 60.0f;
  // Input has to be queued before NewFrame, which is where the toolkit takes it in.
  editor.replay.feed(editor.pending_events, io);

  EditorLink& instance = *editor.instance;
  instance.maybe_rebuild_engine(false);
  PanelCtx ctx(instance, editor, instance.meters(), now);
  for (std::size_t i = 0; i < editor.audition_note_offs.size();) {
    if (editor.audition_note_offs[i].due <= now) {
      ctx.queue_event(EditorEvent::note_off(editor.audition_note_offs[i].key));
      // Removal moves the last entry into this slot, so i stays put to examine it next. With A and
      // C due in A, B, C, removing A puts C at 0, and C is handled on the next turn. The order of
      // entries is not kept.
      editor.audition_note_offs[i] = editor.audition_note_offs.back();
      editor.audition_note_offs.pop_back();
    } else {
      ++i;
    }
  }
  if (editor.dropped_files && now - editor.dropped_at > kDropSeconds) editor.dropped_files.reset();
  ctx.accept_job_replies();

  ImGui::NewFrame();
  editor_frame_ui(editor, ctx);
  ImGui::Render();

  // Runs after the panels, so a gesture ends at the latest in the first frame that sees all mouse
  // buttons up.
  if (!ImGui::IsAnyMouseDown()) ctx.close_open_gestures();
  // One flush request covers all the edits of the frame.
  if (ctx.dirty) instance.request_flush();
  // Read after the panels have run, because widgets choose the cursor while they are drawn.
  editor.cursor = cursor_of(ImGui::GetMouseCursor());
  editor.wants_keyboard = io.WantTextInput;
  // The toolkit owns this data and it stays valid only until its next NewFrame, so the caller must
  // draw it before then.
  return ImGui::GetDrawData();
}

}  // namespace hm
