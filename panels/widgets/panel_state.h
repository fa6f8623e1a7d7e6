#pragma once
// The part of an open editor's state that panels read and write through their `PanelCtx`.
// It outlives single frames; the editor host keeps one per open editor.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/commands/command.h"
#include "engine/dispatch/jobs.h"

namespace hm {

struct PendingNoteOff {
  std::uint8_t key = 0;  // MIDI note 0..127
  double due = 0.0;      // seconds on the frame clock
};

struct FilePickRequest {
  std::string id;  // the key the answer is delivered under
  std::string title;
  std::string filter_name;
  std::vector<std::string> extensions;  // without the dot
};

struct StatusLine {
  std::string text;
  bool is_error = false;
  double time = 0.0;  // frame time at which it was set
};

struct CachedCommandContext {
  CommandContext context;
  std::uint64_t generation = 0;  // the instance's state generation it was built for
};

// One command a panel ran at once: its name and arguments.
struct RunCommand {
  std::string name;
  Json args;
};

struct PanelEditorState {
  std::shared_ptr<JobReplyChannel> worker_replies;  // made by the first background command
  std::optional<CachedCommandContext> command_context;
  // Answers of background jobs and file dialogs until a panel takes them.
  std::map<std::string, CommandResult, std::less<>> job_results;
  // Job keys whose answers the panel applies itself, with how many such jobs run under each.
  std::map<std::string, int, std::less<>> kept_job_outputs;
  std::vector<std::uint64_t> open_gestures;  // parameter positions, in opening order
  std::vector<PendingNoteOff> audition_note_offs;
  std::optional<FilePickRequest> file_request;
  std::optional<StatusLine> status;
  std::optional<std::vector<std::string>> dropped_files;
  double dropped_at = 0.0;
  // Files are being dragged over the window: the toolkit's pointer follows the drag until it
  // drops (then `dropped_files`) or leaves.
  bool files_dragged_over = false;
  // When engaged, every command run at once is also written here, before it runs: what a panel
  // asked for, whether or not a device answers it (tests and diagnostics read it).
  std::optional<std::vector<RunCommand>> command_log;
  // The background commands this editor started: closing the editor waits a moment for them,
  // then leaves them to the process keeper (engine/jobs). Last member, so it goes first.
  JobGroup jobs;
};

}  // namespace hm
