/*
 * Builds the shared frame of compressor-style panels in two steps. classic_meter_columns splits
 * the display and paints the side backgrounds; its result then goes to classic_frame, which fills
 * the centre and sets a knob on each column. That order matters, because later draw calls cover
 * earlier ones. captioned_picker is independent of both.
 */
#include "panels/kit/compressor_columns.h"

#include <algorithm>

#include "panels/kit/traces.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kColumn = rgb(0x202327);
constexpr Rgba kOutline = rgb(0x0A0B0C);

}  // namespace

ColumnLayout classic_meter_columns(ImDrawList* dl, const KnobCardLayout& layout) {
  const Rect& d = layout.display;
  const float h = d.height();
  // Knob size follows the display height within limits: a wide layout 250 px high gives 75.
  const float k = layout.wide ? std::clamp(0.3f * h, 64.0f, 96.0f) : std::clamp(h - 46.0f, 34.0f, 50.0f);
  // In a wide layout the 130 px floor applies to knobs under 70 px. In a narrow one the knob is at
  // most 50 px, so 26 + k never passes 76 and the column is always 98 px wide.
  const float w = layout.wide ? std::max(60.0f + k, 130.0f) : std::max(26.0f + k, 98.0f);
  ColumnLayout out{{d.min, {d.min.x + w, d.max.y}}, {{d.min.x + w + 8.0f, d.min.y}, {d.max.x - w - 8.0f, d.max.y}},
                   {{d.max.x - w, d.min.y}, d.max}, k};
  for (const Rect& c : {out.left, out.right}) {
    dl->AddRectFilled(c.min, c.max, im(kColumn), 4.0f);
    dl->AddRect(c.min, c.max, im(kOutline), 4.0f, 0, 1.0f);
  }
  return out;
}

void column_knob(PanelCtx& ctx, ImDrawList* dl, const Rect& column, float size, std::string_view name,
                 std::string_view caption, std::string_view label, Rgba accent) {
  const ImVec2 mid = column.centre();
  param_knob(ctx, mid.x, mid.y - 14.0f, size, name, caption, accent);
  spaced_label(dl, {mid.x, column.min.y + 12.0f}, kCentre, label, dynamics_colors::caption);
}

Rect classic_frame(PanelCtx& ctx, ImDrawList* dl, const ColumnLayout& cols, const std::shared_ptr<TapSet>& meters,
                   float full_scale_db, bool meters_on, std::optional<StripBadge> badge, bool keyed,
                   const ColumnKnob& left, const ColumnKnob& right, Rgba accent) {
  // Without meters the strip shows no reduction; the null pointer is still passed on to the
  // history card.
  const float reduction = meters ? meters->value(0) : 0.0f;
  // The strip answers the area left under it, which the history card fills and the caller receives
  // for its own overlays.
  const Rect below =
      gr_meter_strip(dl, cols.centre, "GAIN REDUCTION", reduction, full_scale_db, meters_on, badge);
  level_history_card(dl, below, meters, -48.0f, keyed);
  column_knob(ctx, dl, cols.left, cols.knob_size, left.name, left.caption, left.label, accent);
  column_knob(ctx, dl, cols.right, cols.knob_size, right.name, right.caption, right.label, accent);
  return below;
}

std::optional<std::size_t> captioned_picker(ImDrawList* dl, const Rect& r, std::string_view scope,
                                            std::string_view salt, std::span<const std::string_view> labels,
                                            std::size_t selected, std::string_view caption, Rgba accent) {
  const auto hit = segment_picker(r, widget_id("seg", scope, salt), labels, selected, accent);
  // The caption is centred 12 px below r, outside the picker's rectangle, so the caller has to
  // leave that space free.
  family_text(dl, FontFamily::proportional, {r.centre().x, r.max.y + 12.0f}, kCentre, caption, 9.5f,
              dynamics_colors::light);
  return hit;
}

}  // namespace hm
