#pragma once
// The handle every panel receives for one frame: parameter values and gestures, audition
// notes, commands at once or in the background, file requests and the status line.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/device/params.h"
#include "engine/util/json_strict.h"
#include "panels/widgets/panel_instance.h"
#include "panels/widgets/panel_state.h"

namespace hm {

class TapSet;

using ParamPair = std::pair<std::string_view, double>;

// Whether a background command's changes are applied to the instance when its answer arrives.
enum class JobOutput : std::uint8_t { Apply, Keep };

class PanelCtx {
 public:
  // [gui-thread]
  PanelCtx(PanelInstance& instance, PanelEditorState& editor, std::shared_ptr<TapSet> meters,
           double now);

  PanelInstance& instance;
  std::vector<std::uint64_t>& open_gestures;
  PanelEditorState& editor;
  std::shared_ptr<TapSet> meters;
  double now;
  bool dirty = false;

  // [gui-thread] the stored value, else the catalog default, else 0.
  double param_value(std::string_view name) const;
  // [gui-thread]
  void begin_gesture(std::string_view name);
  // [gui-thread]
  void end_gesture(std::string_view name);
  // [gui-thread] Sanitises, stores and announces each value. A value set with no gesture
  // open is bracketed by its own begin and end unless a tag keeps the gesture open.
  void set_param_values(std::span<const ParamPair> pairs,
                        std::optional<std::string_view> gesture_tag = std::nullopt);
  void set_param_value(std::string_view name, double value,
                       std::optional<std::string_view> gesture_tag = std::nullopt) {
    const ParamPair pair{name, value};
    set_param_values({&pair, 1}, gesture_tag);
  }
  // [gui-thread] The numbers of a JSON object of name to number, in key order.
  void set_params_json(const Json& values, std::optional<std::string_view> gesture_tag = std::nullopt);
  void set_params_json(const OrderedJson& values, std::optional<std::string_view> gesture_tag = std::nullopt);

  // [gui-thread] The end-of-frame rule: every gesture still open is closed, newest first.
  void close_open_gestures();

  // [gui-thread] Queues one event (dropped when the queue is full); marks the frame dirty.
  bool queue_event(const EditorEvent& e);

  // [gui-thread] Shows a message in the editor's footer for a few seconds.
  void set_status(std::string text);

  // [gui-thread] Asks the window host for an open-file dialog; the answer arrives in
  // `job_results` under `id`. A request not yet shown is replaced.
  void request_file_pick(std::string_view id, std::string_view title, std::string_view filter_name,
                         std::span<const std::string_view> extensions);

  // [gui-thread] The instance's command context, rebuilt when its state text was replaced,
  // its parameter values refreshed on every call.
  const CommandContext& command_context();
  // [gui-thread] Runs a command now; "*_audition" names audition a note instead. Only a JSON
  // answer changes the instance; an error text goes to the status line.
  void run_command_sync(std::string_view name, const Json& args);
  // [gui-thread] Runs a command on a worker thread; its answer arrives in `job_results`
  // under `job_key` at the start of a later frame. With `JobOutput::Keep` what the command did to
  // the parameters and the state text is not applied: the panel applies the answer itself. False
  // when no worker could be started (the reason is then in the status line).
  bool run_command_async(std::string_view job_key, std::string_view command, const Json& args,
                         JobOutput output = JobOutput::Apply);
  // [gui-thread] Turns what a command changed into parameter edits and a new state text.
  void apply_panel_output(CommandContext before, CommandContext after);
  // [gui-thread] Applies (unless an error) and files every background answer received so far,
  // in arrival order.
  void accept_job_replies();
  // [gui-thread] Takes the answer of a job or file dialog; none while it has not answered.
  std::optional<CommandResult> take_job_result(std::string_view job_key);

  // [gui-thread] The catalog entry of the instance's device and a row of it by name.
  const DeviceInfo* device() const;
  const ParamSpec* spec(std::string_view name) const;

 private:
  const DeviceInfo* device_;
};

}  // namespace hm
