/*
 * Two rows laid out by plain arithmetic from the rectangle they are given. The knob row works
 * outwards from a centre, while the key row is filled from both ends, with the optional fields
 * stepping leftwards from the right edge and the external toggle taking what remains after the KEY
 * label. Each step uses the edge left by the one before, so the order of the calls is also the
 * layout.
 */
#include "panels/kit/control_rows.h"

#include <algorithm>

#include "panels/kit/traces.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kCaption = dynamics_colors::caption;
constexpr Rgba kKey = dynamics_colors::key;

// A numeric field right-aligned at `right`, vertically centred on the row; answers its left edge.
float field_at(PanelCtx& ctx, const Rect& row, float right, std::string_view name, UnitKind kind) {
  // The caption passed on is empty because the key row paints its own captions to the left of each
  // field.
  ImVec2 cursor{right - kNumberFieldSize.x, row.centre().y - kNumberFieldSize.y * 0.5f};
  param_field(ctx, cursor, name, "", kind);
  return right - kNumberFieldSize.x;
}

}  // namespace

void knob_row(PanelCtx& ctx, const Rect& card, float diameter, std::span<const KnobEntry> knobs, Rgba accent,
              float centre_x, float span) {
  const float n = static_cast<float>(knobs.size());
  // With diameter 40 a slot is at most 102 wide: three knobs in a span of 600 take 102 each and
  // stay together, eight take 75 and fill the span. An empty list draws nothing.
  const float slot = std::min(span / n, diameter + 62.0f);
  for (std::size_t i = 0; i < knobs.size(); ++i) {
    const float x = centre_x - 0.5f * n * slot + (static_cast<float>(i) + 0.5f) * slot;
    param_knob(ctx, x, card.min.y + 8.0f + diameter / 2.0f + 2.0f, diameter, knobs[i].first, knobs[i].second, accent);
  }
}

void sidechain_key_row(PanelCtx& ctx, ImDrawList* dl, const Rect& r, bool has_source, bool full) {
  const float mid = r.centre().y;
  const Rect key = spaced_label(dl, {r.min.x + 2.0f, mid}, kLeftCentre, "KEY", has_source ? kKey : kCaption);
  // e is the furthest right the external toggle may reach; the optional fields move it to the left
  // of the HPF caption.
  float e = std::min(r.max.x, key.max.x + 282.0f);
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
  // The toggle is 150 wide where there is room and otherwise ends at e.
  const float toggle_right = std::min(o + 150.0f, e);
  param_toggle(ctx, {{o, r.min.y}, {toggle_right, r.max.y}}, "sc_external", "External sidechain", kKey);
  if (ctx.param_value("sc_external") > 0.5)
    spaced_label(dl, {toggle_right + 10.0f, mid}, kLeftCentre, "FROM THE HOST'S SIDECHAIN INPUT", kCaption);
}

}  // namespace hm
