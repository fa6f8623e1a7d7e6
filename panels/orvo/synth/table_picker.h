#pragma once
// The wavetable picker: every table by name under its category, the hovered one previewed, a
// click choosing it for the oscillator the main page opened the picker for.
#include <imgui.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands/command.h"
#include "panels/orvo/panel_state.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

inline constexpr std::size_t kOrvoTableCount = 163;  // 160 factory tables, then three user slots
inline constexpr std::string_view kUserTableAbout =
    "a table made with synth_wavetable_make, stored with this instrument";

// The picker's sections, in order; "user" holds the three user slots.
inline constexpr std::array<std::string_view, 13> kPickerSections = {
    "analog", "sync", "digital", "spectral", "evolving", "vocal", "fm", "growl", "metallic", "organ",
    "noise",  "chiptune", "user"};

// [any-thread] The indices of [first, last] in `category`, ascending.
std::vector<std::size_t> tables_in_category(std::string_view category, std::size_t first, std::size_t last);
// [any-thread] One height per row of `columns` sections: its largest section x 18 + 28.
std::vector<float> picker_row_heights(std::span<const std::string_view> sections, std::size_t columns);

// The grid's place in a content rectangle of width `content_width`.
struct PickerLayout {
  bool wide = false;  // the preview pane takes the right 300 points
  float grid_width = 0.0f;
  std::size_t columns = 3;
  float column_width = 0.0f;
};
// [any-thread]
PickerLayout picker_layout(float content_width);

// [any-thread] The category and description shown for table index i (user slots from 160).
std::string_view orvo_table_category(std::size_t index);
std::string_view orvo_table_about(std::size_t index);
// [gui-thread] The display name of table index i.
std::string orvo_table_name(PanelCtx& ctx, const OrvoPanelState& state, std::size_t index);

// [gui-thread] Draws the picker of oscillator `osc` (0..2) in `card`; a pick writes the
// oscillator's table and switches it on in one write; "Done", Escape or a double-click close it.
void orvo_table_picker(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const Rect& card, std::string_view track,
                       const CommandContext& command, std::size_t osc);

}  // namespace hm
