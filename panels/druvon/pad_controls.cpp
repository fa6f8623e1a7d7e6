/*
 * Provides the controls that edit a single pad: a row of knobs, an on/off button and header
 * buttons. A knob turns its value into a position, moves that by the drag and turns it back with
 * the row's rounding; the result leaves as a druvon_pad_set command. The values shown come from
 * the cached view, where the user's overrides lie over the kit's own values. Parameters are
 * addressed by their index in PadParamTable throughout, so the fixed row numbers here depend on
 * its order.
 */
#include "panels/druvon/pad_controls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/dsp/druvon/rows.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/druvon/pad_grid.h"
#include "panels/icons/icons.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/drag_state.h"
#include "panels/widgets/knobs.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

constexpr std::size_t kTuneRow = 2, kCentsRow = 3, kDecayRow = 7, kLowpassRow = 10;

// Where a knob's arc starts: at 0 for the rows that go both ways, at the right end for the two
// rows whose "off" lies there, else at the left.
double arc_origin(std::size_t row) {
  switch (row) {
    case 0: case 1: case kTuneRow: case kCentsRow: case kPadChokeRow:
    case 21: case 23: case 26: case 29: case 35: case 36:
      return pad_knob_position(row, 0.0);
    case kDecayRow: case kLowpassRow:
      return 1.0;
    default:
      return 0.0;
  }
}

// Row 2 of note 36 gives "36/2". The note is part of the key, so a drag on one pad is not taken up
// by the same knob of another.
std::string knob_key(std::uint8_t note, std::size_t row) { return std::to_string(note) + "/" + std::to_string(row); }

}  // namespace

// Built for one parameter; `at` throws on a row outside the table.
Json pad_set_value(std::size_t row, double value) {
  return Json{{std::string(PadParamTable.at(row).name), std::isfinite(value) ? Json(value) : Json(nullptr)}};
}

void send_pad_set(PanelCtx& ctx, std::string_view track, std::uint8_t note, const Json& set,
                  std::optional<std::uint64_t> drag_serial) {
  Json args{{"track", std::string(track)}, {"pad", note}, {"set", set}};
  if (drag_serial) args["gesture"] = drag_tag(*drag_serial);
  ctx.run_command_sync("druvon_pad_set", args);
}

float pad_knob_x(float x0, float x1, float diameter, std::size_t n, std::size_t i) {
  const auto m = static_cast<float>(std::max<std::size_t>(n, 1));
  // Four knobs of 40 across 400 get columns of min(100, 80) = 80. The group is 320 wide, so 40
  // stays free on each side and the first centre lies 80 from x0.
  const float w = std::min((x1 - x0) / m, diameter + 40.0f);
  return x0 + ((x1 - x0) - w * m) / 2.0f + (static_cast<float>(i) + 0.5f) * w;
}

double pad_knob_position(std::size_t row, double value) { return to_norm_ms_sqrt(PadParamTable.at(row), value); }

double pad_knob_value(std::size_t row, double position, bool fine) {
  const double v = from_norm_ms_sqrt(PadParamTable.at(row), position);
  // A raw 3.46 becomes 3 in a normal drag and 3.5 in a fine one.
  if (row == kTuneRow) return fine ? std::round(v * 10.0) / 10.0 : std::round(v);
  if (row == kCentsRow || row == kPadChokeRow) return std::round(v);
  return v;
}

void pad_knob_row(PanelCtx& ctx, ImDrawList* dl, const DruvonPanelState& st, const Rect& rect, float diameter,
                  std::string_view track, std::uint8_t note, std::span<const PadKnobItem> items, Rgba accent,
                  KnobTexts texts) {
  if (items.empty()) return;
  // Both sets are needed: `values` is what the knobs show, `base` is what a double-click returns
  // to.
  const PadValues base = kit_pad_values(st, note);
  const PadValues values = pad_params(st.view_state, note, base);
  const auto overrides = st.view_state.pads.find(note);
  const float r = diameter / 2.0f, cy = rect.min.y + r + 2.0f, yb = cy + r;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::size_t p = items[i].row;
    const ParamSpec& spec = PadParamTable.at(p);
    const float cx = pad_knob_x(rect.min.x, rect.max.x, diameter, items.size(), i);
    const double v = values[p];
    const Response resp = interact({cx - r, cy - r}, {cx + r, yb}, widget_id("dru_knob", "druvon", knob_key(note, p)));
    const DragOutcome outcome = DragState::step(resp, v, [p](double start, float, float dy, bool fine) {
      // The position is not clamped here, so the conversion back receives whatever the drag
      // reaches, below 0 or above 1 included.
      return pad_knob_value(p, pad_knob_position(p, start) - dy / (fine ? kKnobFineTravel : kKnobTravel), fine);
    });
    if (const auto sent = outcome.commit ? outcome.commit : outcome.send)
      send_pad_set(ctx, track, note, pad_set_value(p, *sent), outcome.serial);
    // Back to the kit's value; nothing to send when the pad already has it.
    if (resp.double_clicked && std::fabs(v - base[p]) > 1e-9) send_pad_set(ctx, track, note, pad_set_value(p, base[p]));

    const bool hot = resp.hot();
    draw_knob(dl, cx, cy, diameter, static_cast<float>(pad_knob_position(p, outcome.shown)),
              static_cast<float>(arc_origin(p)), accent, hot);
    // The texts follow the hot state, but the knob and its dot are drawn in either mode.
    if (texts == KnobTexts::Always || hot) {
      spaced_label(dl, {cx, yb + 9.0f}, kCentre, items[i].caption, hot ? druvon_color::text : druvon_color::dim);
      family_text(dl, FontFamily::monospace, {cx, yb + 22.0f}, kCentre, pad_value_text(p, outcome.shown), 9.5f,
                  hot ? palette::white : druvon_color::text);
    }
    // The dot marks that an override exists, not that it differs: one equal to the kit's value
    // still shows it. Without a kit there is nothing to override, so no dot is drawn.
    if (st.view_kit && overrides != st.view_state.pads.end() && overrides->second.contains(spec.name))
      dl->AddCircleFilled({cx + r, cy - r}, 2.5f, im(accent), 12);
    hover_text(resp, spec.help, kKnobHint);
  }
}

void pad_toggle(PanelCtx& ctx, const DruvonPanelState& st, const Rect& rect, std::string_view track, std::uint8_t note,
                std::size_t row, std::string_view label, Rgba accent) {
  // On/off parameters are stored as numbers, with anything above 0.5 counting as on; a click
  // writes exactly 0 or 1.
  const bool on = shown_pad_values(st, note)[row] > 0.5;
  const Response resp = toggle_button(rect, widget_id("dru_tog", "druvon", knob_key(note, row)), label, on, accent);
  if (resp.clicked) send_pad_set(ctx, track, note, pad_set_value(row, on ? 0.0 : 1.0));
  hover_text(resp, PadParamTable.at(row).help);
}

bool header_button(HeaderRow& row, std::string_view label, std::string_view key) {
  const float width = text_width(FontFamily::proportional, 11.0f, label) + 18.0f;
  // Call order decides who gets space, rightmost first. With right at 200, limit at 100 and two
  // buttons 80 wide, the first spans 120 to 200 and moves right to 114; the second would reach 34,
  // so it and all after it are dropped.
  row.full = row.full || row.right - width < row.limit;
  if (row.full) return false;
  const Rect r{{row.right - width, row.top + 2.0f}, {row.right, row.top + 24.0f}};
  row.right -= width + 6.0f;
  // The id comes from the key, so a label may change without changing the button's identity.
  return icon_button(r, "dru_btn/" + std::string(key), label, kNoIcon, ButtonStyle::Secondary, true).clicked;
}

}  // namespace hm
