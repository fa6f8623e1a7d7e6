#pragma once
// The frame of the classic compressor panels and the clipper panel: two side columns for the
// main knobs beside a centre with the gain-reduction strip over the level history.
#include <imgui.h>

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "engine/dsp/tap/tap.h"
#include "panels/kit/meters.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

struct ColumnLayout {
  Rect left, centre, right;
  float knob_size = 0;
};

// [gui-thread] Paints the two column backgrounds at the display's sides; answers the columns,
// the centre between them and the column knob size.
ColumnLayout classic_meter_columns(ImDrawList* dl, const KnobCardLayout& layout);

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

}  // namespace hm
