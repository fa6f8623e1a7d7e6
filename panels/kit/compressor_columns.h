#pragma once
// Small pieces the classic panels draw alike: a column's main knob and an 8 px readout bar.
#include <imgui.h>

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "engine/dsp/tap/tap.h"
#include "panels/fx/classic/classic_panels.h"
#include "panels/widgets/panel_ctx.h"
#include "panels/wx/draw.h"

namespace hm {

// [gui-thread] The column's knob, centred and raised by 14 px, with its label 12 px below the
// column's top.
void column_knob(PanelCtx& ctx, ImDrawList* dl, const Rect& column, float size, std::string_view name,
                 std::string_view caption, std::string_view label, Rgba accent);
// The main knob of one side column: parameter, caption under the knob, label at the top.
struct ColumnKnob {
  std::string_view name, caption, label;
};

// [gui-thread] The frame the classic panels share: the gain-reduction strip at the top of the
// centre, the level history below it (answered, for handles drawn over it) and the two
// column knobs.
Rect classic_frame(PanelCtx& ctx, ImDrawList* dl, const ColumnLayout& cols, const std::shared_ptr<TapSet>& meters,
                   float full_scale_db, bool meters_on, std::optional<StripBadge> badge, bool keyed,
                   const ColumnKnob& left, const ColumnKnob& right, Rgba accent);

// [gui-thread] A picker in the knob card with its caption 12 px below; answers a newly
// clicked cell.
std::optional<std::size_t> captioned_picker(ImDrawList* dl, const Rect& r, std::string_view scope,
                                            std::string_view salt, std::span<const std::string_view> labels,
                                            std::size_t selected, std::string_view caption, Rgba accent);

// [gui-thread] An 8 px bar on the dark track: its left part of `amount` (0..1) filled when
// above 0.01.
void readout_bar(ImDrawList* dl, const Rect& bar, float amount, Rgba fill);

}  // namespace hm
