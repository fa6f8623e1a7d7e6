#pragma once
// The state of one open editor: its toolkit context, the input queued since the last frame,
// what the panels owe the instance (gestures, audition note-offs), file requests and results,
// the status line and the renderer of its window.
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
#include "engine/commands/command.h"
#include "engine/commands/jobs.h"

struct ImGuiContext;

namespace hm {

class FileChooser;

struct StatusLine {
  std::string text;
  bool is_error = true;
  double time = 0.0;  // frame time at which it was set
};

struct PendingNoteOff {
  std::uint8_t key = 0;
  double due = 0.0;  // seconds since the editor started
};

struct FilePickRequest {
  std::string id, title, filter_name;
  std::vector<std::string> extensions;
};

class EditorState {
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
  // [gui-thread] Queues an event for the instance; false when the queue was full.
  bool queue_event(const EditorEvent& e);

  std::shared_ptr<EditorLink> instance;
  ImGuiContext* ui = nullptr;
  PanelKind kind;

  std::shared_ptr<JobReplyChannel> worker_replies;
  std::vector<PendingNoteOff> audition_note_offs;
  std::optional<FilePickRequest> file_request;
  std::optional<StatusLine> status;
  std::optional<std::vector<std::string>> dropped_files;
  double dropped_at = 0.0;
  std::optional<std::pair<CommandContext, std::uint64_t>> command_context;
  std::map<std::string, CommandResult> job_results;
  std::vector<InputEvent> pending_events;
  std::vector<std::uint64_t> open_gestures;
  std::unique_ptr<GlRenderer> renderer;
  std::chrono::steady_clock::time_point started;
  bool wants_keyboard = false;
  CursorKind cursor = CursorKind::arrow;

  InputReplay replay;
  bool dirty = false;  // this frame queued (or tried to queue) an event
  // The open-file dialog being shown, and the request it answers.
  std::unique_ptr<FileChooser> chooser;
  std::string chooser_request;
};

}  // namespace hm
