/*
 * Carries a panel's edits to the plug-in instance as stored values plus queued events, and runs
 * commands at once or through a worker. Whatever must survive the frame (open gestures, the cached
 * command context, job replies, pending note-offs) lives in the `PanelEditorState` that a
 * `PanelCtx` refers to. A synchronous command works on a copy of the context, and
 * `apply_panel_output` turns the differences into edits. A background command takes the same route
 * once `accept_job_replies` has collected its reply, unless the panel asked to keep the output;
 * `take_job_result` finds an answer only after that.
 */
#include "panels/widgets/panel_ctx.h"

#include <algorithm>

#include "engine/catalog/catalog.h"

namespace hm {

std::optional<std::size_t> PanelInstance::find_param(std::string_view name) const {
  const std::size_t n = param_count();
  for (std::size_t i = 0; i < n; ++i) {
    if (param_name(i) == name) return i;
  }
  return std::nullopt;
}

// `open_gestures` is a reference to the editor's own list, so a gesture begun through one context
// is still known to the next. `device_` may be null, which `spec` checks for.
PanelCtx::PanelCtx(PanelInstance& inst, PanelEditorState& ed, std::shared_ptr<TapSet> m, double t)
    : instance(inst),
      open_gestures(ed.open_gestures),
      editor(ed),
      meters(std::move(m)),
      now(t),
      device_(device_info(inst.device_id())) {}

const DeviceInfo* PanelCtx::device() const { return device_; }

const ParamSpec* PanelCtx::spec(std::string_view name) const {
  if (!device_) return nullptr;
  for (const auto& s : device_->params) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

double PanelCtx::param_value(std::string_view name) const {
  if (auto pos = instance.find_param(name)) return instance.load_param(*pos);
  if (const ParamSpec* s = spec(name)) return s->default_value;
  return 0.0;
}

bool PanelCtx::queue_event(const EditorEvent& e) {
  // Set before the push, so the frame counts as dirty even when a full queue drops the event.
  dirty = true;
  return instance.event_queue().push(e);
}

void PanelCtx::begin_gesture(std::string_view name) {
  auto pos = instance.find_param(name);
  if (!pos) return;
  // A gesture that is already open is not announced twice; each begin in the queue is matched by a
  // single end.
  if (std::find(open_gestures.begin(), open_gestures.end(), *pos) != open_gestures.end()) return;
  open_gestures.push_back(*pos);
  queue_event(EditorEvent::begin(static_cast<std::uint32_t>(*pos)));
}

void PanelCtx::end_gesture(std::string_view name) {
  auto pos = instance.find_param(name);
  if (!pos) return;
  auto it = std::find(open_gestures.begin(), open_gestures.end(), *pos);
  if (it == open_gestures.end()) return;
  open_gestures.erase(it);
  queue_event(EditorEvent::end(static_cast<std::uint32_t>(*pos)));
}

void PanelCtx::set_param_values(std::span<const ParamPair> pairs,
                                std::optional<std::string_view> gesture_tag) {
  for (const auto& [name, value] : pairs) {
    auto pos = instance.find_param(name);
    if (!pos) continue;
    const auto p = static_cast<std::uint32_t>(*pos);
    // The sanitised value is both stored and sent, so the store and the event agree even when the
    // caller passed something out of range.
    const double v = instance.sanitize_param(*pos, value);
    instance.store_param(*pos, v);
    // With no gesture open, an untagged edit queues begin, set, end. A tagged one queues begin and
    // set and stays listed until `end_gesture` or `close_open_gestures`. Inside an open gesture
    // only the set is queued. Just the presence of the tag matters here; its text is not read.
    const bool opened =
        std::find(open_gestures.begin(), open_gestures.end(), *pos) == open_gestures.end();
    if (opened) {
      open_gestures.push_back(*pos);
      queue_event(EditorEvent::begin(p));
    }
    queue_event(EditorEvent::set(p, v));
    if (opened && !gesture_tag) {
      open_gestures.erase(std::find(open_gestures.begin(), open_gestures.end(), *pos));
      queue_event(EditorEvent::end(p));
    }
  }
}

namespace {

// The number entries of a JSON object, in its key order.
template <class J>
std::vector<ParamPair> number_entries(const J& values) {
  // The names in the pairs are views of the object's own keys, so the pairs must not outlive
  // `values`. Entries that are not numbers are skipped.
  std::vector<ParamPair> pairs;
  if (!values.is_object()) return pairs;
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (it.value().is_number()) pairs.emplace_back(it.key(), it.value().template get<double>());
  }
  return pairs;
}

}  // namespace

void PanelCtx::set_params_json(const Json& values, std::optional<std::string_view> gesture_tag) {
  const auto pairs = number_entries(values);
  if (!pairs.empty()) set_param_values(pairs, gesture_tag);
}

void PanelCtx::set_params_json(const OrderedJson& values, std::optional<std::string_view> gesture_tag) {
  const auto pairs = number_entries(values);
  if (!pairs.empty()) set_param_values(pairs, gesture_tag);
}

void PanelCtx::close_open_gestures() {
  while (!open_gestures.empty()) {
    const auto pos = static_cast<std::uint32_t>(open_gestures.back());
    // Removed from the list before the end is queued, so the loop finishes even if the queue is
    // full.
    open_gestures.pop_back();
    queue_event(EditorEvent::end(pos));
  }
}

void PanelCtx::set_status(std::string text) {
  editor.status = StatusLine{std::move(text), true, now};
}

void PanelCtx::request_file_pick(std::string_view id, std::string_view title,
                                 std::string_view filter_name,
                                 std::span<const std::string_view> extensions) {
  // The request stays in the editor state after this call, so it owns copies of the strings
  // instead of the caller's views.
  FilePickRequest r{std::string(id), std::string(title), std::string(filter_name), {}};
  for (auto e : extensions) r.extensions.emplace_back(e);
  editor.file_request = std::move(r);
}

}  // namespace hm

#include <cmath>

#include "engine/dispatch/dispatcher.h"
#include "engine/commands/harlune.h"
#include "engine/commands/snib.h"
#include "engine/commands/running_instances.h"

namespace hm {
namespace {

// A non-negative JSON integer, capped.
std::optional<std::uint64_t> whole_arg(const Json& args, const char* key, std::uint64_t cap) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end()) return std::nullopt;
  // A JSON integer may be held as unsigned or signed, so both are tried. With a cap of 127, 200
  // gives 127, while -1 and 5.0 give nothing.
  if (it->is_number_unsigned()) return std::min(it->get<std::uint64_t>(), cap);
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
    return std::min(static_cast<std::uint64_t>(it->get<std::int64_t>()), cap);
  }
  return std::nullopt;
}

constexpr double kAuditionSeconds = 0.6;

}  // namespace

const CommandContext& PanelCtx::command_context() {
  const std::uint64_t generation = instance.state_generation();
  const std::size_t n = instance.param_count();
  auto& cached = editor.command_context;
  // Building the context anew is limited to a first call or a changed state generation; otherwise
  // the cached one is kept and the loop below only overwrites its values. The returned reference
  // points into that cache, so a caller that wants to change the context must copy it first.
  if (!cached || cached->generation != generation) {
    std::vector<InstanceParam> params;
    params.reserve(n);
    for (std::size_t i = 0; i < n; ++i) params.push_back({instance.param_name(i), instance.load_param(i)});
    cached = CachedCommandContext{build_command_context(instance.device_id(), params, instance.state_text()),
                                  generation};
  }
  ParamMap& map = cached->context.params;
  for (std::size_t i = 0; i < n; ++i) {
    if (!instance.param_has_row(i)) continue;
    // Values are only refreshed for names already in the map; nothing is added to it here.
    if (auto it = map.find(instance.param_name(i)); it != map.end()) it->second = instance.load_param(i);
  }
  return cached->context;
}

void PanelCtx::run_command_sync(std::string_view name, const Json& args) {
  if (editor.command_log) editor.command_log->push_back({std::string(name), args});
  // Tested before the general suffix below, which this name also matches and which would queue a
  // plain note.
  if (name == "harlune_audition") {
    // Only a running chord tool can play its own audition; none runs without its device.
    const std::shared_ptr<HarluneInstance> running = meters ? find_running_instance(meters.get()) : nullptr;
    if (!running) {
      set_status("Harlune is not running yet");
      return;
    }
    // It plays through the device's command ring: nothing to apply, only an error to show.
    const CommandResult result = harlune_audition_command(*running, command_context(), args);
    if (result.is_error()) set_status(result.error_text());
    instance.request_process();
    return;
  }
  static constexpr std::string_view kAudition = "_audition";
  if (name.size() >= kAudition.size() && name.ends_with(kAudition)) {
    std::uint8_t velocity = 110;
    // A MIDI note-on with velocity 0 means note-off, so 0 is raised to 1; 300 is capped at 127,
    // and a missing velocity keeps 110.
    if (auto v = whole_arg(args, "velocity", 127)) velocity = static_cast<std::uint8_t>(std::max<std::uint64_t>(*v, 1));
    std::uint8_t key = 60;
    double seconds = kAuditionSeconds;
    if (name == "snib_audition") {
      // The vocal-slicing instrument picks its own key and length from its slices.
      const std::optional<SnibAudition> note = snib_audition_note(command_context(), args);
      if (!note) return;
      key = note->key;
      seconds = note->seconds;
    } else {
      // `pad` wins over `note`, and 60 is the fallback: pad 36 with note 72 plays 36, and a
      // negative pad falls through to the note.
      key = static_cast<std::uint8_t>(whole_arg(args, "pad", 127).value_or(whole_arg(args, "note", 127).value_or(60)));
    }
    queue_event(EditorEvent::note_on(key, velocity));
    // The note-off is only scheduled here, in the editor state, because its due time lies beyond
    // this frame.
    editor.audition_note_offs.push_back({key, now + seconds});
    instance.request_process();
    return;
  }
  // `before` stays untouched as the baseline while the command edits `work`, so the two can be
  // compared afterwards.
  CommandContext before = command_context();
  CommandContext work = before;
  CommandResult result = run_command(name, args, work);
  if (result.is_not_handled()) return;
  if (result.is_error()) {
    set_status(result.error_text());
    return;
  }
  apply_panel_output(std::move(before), std::move(work));
}

bool PanelCtx::run_command_async(std::string_view job_key, std::string_view command, const Json& args,
                                 JobOutput output) {
  if (!editor.worker_replies) editor.worker_replies = std::make_shared<JobReplyChannel>();
  CommandJob job{JobSender(editor.worker_replies), command_context(), std::string(command), std::string(job_key),
                 args};
  if (auto error = start_command_job(editor.jobs, std::move(job))) {
    set_status(*error);
    return false;
  }
  // Counted only once the job has started, so a failed start leaves no entry that would withhold a
  // later reply. The count lets several kept jobs share one key.
  if (output == JobOutput::Keep) ++editor.kept_job_outputs[std::string(job_key)];
  return true;
}

void PanelCtx::apply_panel_output(CommandContext before, CommandContext after) {
  std::vector<ParamPair> changed;
  for (const auto& [name, value] : after.params) {
    auto it = before.params.find(name);
    // The comparison is with the values the command started from, not the current ones. A knob
    // moved while a background job ran therefore keeps its new value unless the command changed
    // that parameter too. Parameters missing from `after` are left alone.
    if (it == before.params.end() || std::fabs(value - it->second) > 1e-12) changed.emplace_back(name, value);
  }
  if (!changed.empty()) set_param_values(changed);

  const std::optional<std::string>& current = instance.state_text();
  // A state text the command removed is cleared only if there was one before and there is one now.
  // A new text is stored only if it differs from both the starting and the current text, since
  // each replacement rebuilds the device.
  if (!after.state) {
    if (before.state && current) instance.replace_state_text(std::nullopt);
  } else if (!(before.state && *before.state == *after.state) && !(current && *current == *after.state)) {
    instance.replace_state_text(std::move(after.state));
  }
}

void PanelCtx::accept_job_replies() {
  if (!editor.worker_replies) return;
  for (JobReply& reply : editor.worker_replies->take_all()) {
    bool keep = false;
    if (auto kept = editor.kept_job_outputs.find(reply.key); kept != editor.kept_job_outputs.end()) {
      keep = true;
      if (--kept->second == 0) editor.kept_job_outputs.erase(kept);
    }
    // A kept or failed reply changes nothing on the instance but is still filed below, where it
    // replaces an untaken answer under the same key.
    if (!keep && !reply.result.is_error()) apply_panel_output(std::move(reply.before), std::move(reply.after));
    editor.job_results.insert_or_assign(std::move(reply.key), std::move(reply.result));
  }
}

std::optional<CommandResult> PanelCtx::take_job_result(std::string_view job_key) {
  auto it = editor.job_results.find(job_key);
  if (it == editor.job_results.end()) return std::nullopt;
  // Moved out and erased, so an answer is delivered once and a second call finds none.
  CommandResult result = std::move(it->second);
  editor.job_results.erase(it);
  return result;
}

}  // namespace hm
