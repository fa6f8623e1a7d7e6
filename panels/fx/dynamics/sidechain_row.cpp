/*
 * Lays out the sidechain key row of a dynamics panel. The optional right-hand group is placed
 * first, from the right edge leftwards, with each position taken from the edge of the item before
 * it; the external toggle then gets the room left beside the KEY label. A source changes just the
 * colour of that label.
 */
#include "panels/fx/dynamics/dynamics_panels.h"

#include <algorithm>

#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kCaption = rgb(0x6E757F);
constexpr Rgba kKey = rgb(0xA98BE6);

// A numeric field right-aligned at `right`, vertically centred on the row; answers its left edge.
float field_at(PanelCtx& ctx, const Rect& row, float right, std::string_view name, UnitKind kind) {
  ImVec2 cursor{right - kNumberFieldSize.x, row.centre().y - kNumberFieldSize.y * 0.5f};
  param_field(ctx, cursor, name, "", kind);
  return right - kNumberFieldSize.x;
}

}  // namespace

void sidechain_key_row(PanelCtx& ctx, ImDrawList* dl, const Rect& r, bool has_source, bool full) {
  const float mid = r.centre().y;
  const Rect key = spaced_label(dl, {r.min.x + 2.0f, mid}, kLeftCentre, "KEY", has_source ? kKey : kCaption);
  float e = std::min(r.max.x, key.max.x + 282.0f);
  // The order of these calls is the layout from right to left: moving or widening one item shifts
  // those that follow, down to `e`, the right limit for the external toggle.
  if (full) {
    const float range_left = field_at(ctx, r, r.max.x - 2.0f, "range_db", UnitKind::Db);
    const Rect range = spaced_label(dl, {range_left - 5.0f, mid}, kRightCentre, "RANGE", kCaption);
    const float a = range.min.x - 10.0f;
    param_toggle(ctx, {{a - 50.0f, r.min.y}, {a, r.max.y}}, "key_listen", "Listen", kKey);
    const float hpf_left = field_at(ctx, r, a - 50.0f - 8.0f, "key_hpf_hz", UnitKind::Hz);
    const Rect hpf = spaced_label(dl, {hpf_left - 5.0f, mid}, kRightCentre, "HPF", kCaption);
    e = hpf.min.x - 10.0f;
  }
  const float o = key.max.x + 8.0f;
  // The toggle is 150 wide unless the limit comes first: with the label ending at 40 it runs from
  // 48 to 198.
  const float toggle_right = std::min(o + 150.0f, e);
  param_toggle(ctx, {{o, r.min.y}, {toggle_right, r.max.y}}, "sc_external", "External sidechain", kKey);
  if (ctx.param_value("sc_external") > 0.5)
    spaced_label(dl, {toggle_right + 10.0f, mid}, kLeftCentre, "FROM THE HOST'S SIDECHAIN INPUT", kCaption);
}

}  // namespace hm
