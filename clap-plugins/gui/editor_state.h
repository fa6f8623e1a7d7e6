#pragma once
// The state of one open editor: what its panels share across frames (PanelEditorState:
// gestures, audition note-offs, file requests and results, the status line), its toolkit
// context, the input queued since the last frame and the renderer of its window.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clap-plugins/gui/editor_link.h"
#include "clap-plugins/gui/input_replay.h"
#include "clap-plugins/gui/panel_kind.h"
#include "clap-plugins/gui/platform/gl_renderer.h"
#include "clap-plugins/gui/platform/input_event.h"
#include "panels/widgets/panel_state.h"

struct ImGuiContext;

namespace hm {

class FileChooser;

class EditorState : public PanelEditorState {
 public:
  // [gui-thread] A new toolkit context with the editor's fonts and style.
  explicit EditorState(std::shared_ptr<EditorLink> instance);
  // [gui-thread] Drops the renderer first, then the toolkit context.
  ~EditorState();
  EditorState(const EditorState&) = delete;
  EditorState& operator=(const EditorState&) = delete;

  // [gui-thread] Seconds since the editor was created.
  double now() const;
  // [gui-thread] Makes this editor's toolkit context current (each editor has its own).
  void make_current() const;
  // [gui-thread] Replaces the renderer (a new window brings a new one).
  void set_renderer(std::unique_ptr<GlRenderer> renderer);

  std::shared_ptr<EditorLink> instance;
  ImGuiContext* ui = nullptr;
  PanelKind kind;

  std::vector<InputEvent> pending_events;
  std::unique_ptr<GlRenderer> renderer;
  std::chrono::steady_clock::time_point started;
  bool wants_keyboard = false;
  CursorKind cursor = CursorKind::arrow;

  InputReplay replay;
  // The open-file dialog being shown, and the request it answers.
  std::unique_ptr<FileChooser> chooser;
  std::string chooser_request;
};

}  // namespace hm
