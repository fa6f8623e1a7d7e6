#pragma once
// One editor frame: input of the last tick in, what the editor owes the instance settled, the
// device's panel and the footer drawn, gestures that lost their button closed, and the result
// drawn and presented.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clap-plugins/gui/editor_state.h"

namespace hm {

inline constexpr float kFooterHeight = 22.0f;
inline constexpr double kStatusSeconds = 6.0;
inline constexpr double kDropSeconds = 0.5;
inline constexpr std::string_view kFooterLink = "made by Quorvane, the free DAW";

// [gui-thread] One frame of logical size w x h at `scale` pixels per point.
void run_editor_frame(EditorState& editor, float w, float h, float scale);
// [gui-thread] The frame without its drawing: the toolkit's output, or null when the editor
// has no renderer. run_editor_frame is this followed by the renderer's draw.
struct ImDrawData* build_editor_frame(EditorState& editor, float w, float h, float scale);

// [gui-thread] Keeps a dropped list (a non-empty one replaces the last) for the panels.
void accept_dropped_files(EditorState& editor, std::vector<std::string> paths);
// [gui-thread] The open-file dialog's answer, stored under the request id.
void deliver_file_pick(EditorState& editor, const std::string& request_id,
                       const std::optional<std::string>& path);
// [gui-thread] Replaces the status line with an error message.
void set_status(EditorState& editor, std::string text);

}  // namespace hm
