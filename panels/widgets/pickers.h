#pragma once
// Controls not bound to a parameter themselves: toggle button, segment picker, dropdown with
// its option list, and the numeric drag field. Ids come from the caller (`widget_id` or any
// ImGui id); two controls with the same id in one scope share state.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "panels/theme/draw_list.h"
#include "panels/widgets/response.h"
#include "panels/widgets/value_format.h"

namespace hm {

// Kept under the numeric field's id while an edit is open.
struct NumberFieldEdit {
  double value = 0.0;
  std::uint64_t serial = 0;
  double last_sent = 0.0;
  double last_send_time = 0.0;
};

struct FieldSend {
  double value = 0.0;
  std::string tag;  // "ui-" and the edit's serial
};

inline const ImVec2 kNumberFieldSize{84.0f, 18.0f};

// [gui-thread] The caller flips its value on a click.
Response toggle_button(const Rect& r, ImGuiID id, std::string_view label, bool on, Rgba accent);
// [gui-thread] The index of a newly clicked cell, or none.
std::optional<std::size_t> segment_picker(const Rect& r, ImGuiID id,
                                          std::span<const std::string_view> labels,
                                          std::size_t selected, Rgba accent);
// [gui-thread] The index picked in the popup this frame, or none.
std::optional<std::size_t> dropdown(const Rect& r, ImGuiID id, std::span<const std::string_view> labels,
                                    std::size_t selected);
// [gui-thread] The list popup `popup` under the box `r` while it is open: the option picked
// this frame, or none. With `max_height` the options scroll in a box at most that tall.
std::optional<std::size_t> option_popup(const Rect& r, ImGuiID popup, std::span<const std::string_view> labels,
                                        std::size_t selected, float max_height = 0.0f);
// [gui-thread] The popup body of `dropdown`: one selectable row per option.
void option_list(std::span<const std::string_view> labels, std::size_t selected,
                 std::optional<std::size_t>& picked);
// [gui-thread] A drag-value field at `pos`; answers a value to send with its gesture tag. A note
// field shows the note's name ("C4").
std::optional<FieldSend> number_field(ImVec2 pos, ImGuiID id, double value, double min, double max,
                                      UnitKind kind, bool proportional, float width = kNumberFieldSize.x);

}  // namespace hm
