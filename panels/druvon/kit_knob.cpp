/*
 * Draws and drives one knob for a kit-wide parameter. The name is resolved to a row index, and
 * that one index serves the spec, the played value and the stored value. The knob works in played
 * values: a drag starts from what the kit plays under the mix, and what it yields is turned back
 * into the value to store before it is written. Gesture begin and end bracket the writes of a
 * drag.
 */
#include "panels/druvon/kit_knob.h"

#include <cmath>

#include "engine/dsp/druvon/kit_settings.h"
#include "engine/dsp/druvon/rows.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/widgets/drag_state.h"
#include "panels/widgets/knobs.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

// Rows whose arc starts at the value 0 inside the range: the level and the four bus bands.
bool arc_from_zero(std::size_t row) { return row == 0 || (row >= 10 && row <= 13); }

}  // namespace

std::optional<std::size_t> kit_param_row(std::string_view name) {
  for (std::size_t i = 0; i < KitParamTable.size(); ++i)
    if (KitParamTable[i].name == name) return i;
  return std::nullopt;
}

void kit_param_knob(PanelCtx& ctx, ImDrawList* dl, const DruvonPanelState& st, float cx, float cy, float diameter,
                    const CommandContext& cmd, std::string_view name, std::string_view caption, Rgba colour,
                    const ValueFormatter& format) {
  const auto row = kit_param_row(name);
  if (!row) return;
  const ParamSpec& spec = KitParamTable[*row];
  const KitSettings& settings = st.view_settings;
  const float r = diameter * 0.5f;
  const double played = effective_kit_param(settings, cmd.params, *row);

  const Response resp = interact({cx - r, cy - r}, {cx + r, cy + r}, widget_id("dru_kit", "druvon", name));
  if (resp.drag_started) ctx.begin_gesture(name);
  // Moving up makes dy negative, so subtracting it raises the position. The step is taken on the 0
  // to 1 scale, so a move of kKnobTravel crosses the whole range whatever its units.
  const DragOutcome outcome = DragState::step(resp, played, [&](double start, float, float dy, bool fine) {
    return from_norm(spec, to_norm(spec, start) - dy / (fine ? kKnobFineTravel : kKnobTravel));
  });
  if (const auto v = outcome.commit ? outcome.commit : outcome.send) {
    const double stored = stored_kit_param(settings, *row, *v);
    // A result that is not finite is not written, and the parameter keeps its last value.
    if (std::isfinite(stored)) ctx.set_param_value(name, stored, drag_tag(outcome.serial));
  }
  if (resp.drag_stopped) ctx.end_gesture(name);
  // The stored default plays the mix's own value.
  if (resp.double_clicked) ctx.set_param_value(name, spec.default_value);

  const bool hot = resp.hot();
  const float origin = arc_from_zero(*row) ? static_cast<float>(to_norm(spec, 0.0)) : 0.0f;
  draw_knob(dl, cx, cy, diameter, static_cast<float>(to_norm(spec, outcome.shown)), origin, colour, hot);
  spaced_label(dl, {cx, cy + r + 9.0f}, kCentre, caption, hot ? druvon_color::text : druvon_color::dim);
  family_text(dl, FontFamily::monospace, {cx, cy + r + 22.0f}, kCentre, format ? format(outcome.shown) : "", 9.5f,
              hot ? palette::white : druvon_color::text);
  const auto stored = cmd.params.find(name);
  // A parameter absent from the command's values counts as its default, so it gets no dot.
  const double stored_value = stored == cmd.params.end() ? spec.default_value : stored->second;
  if (settings.mix && std::fabs(stored_value - spec.default_value) > 1e-6)
    dl->AddCircleFilled({cx + r, cy - r}, 2.5f, im(druvon_color::accent), 12);
  hover_text(resp, spec.help, "Drag up/down \xC2\xB7 Shift for fine \xC2\xB7 double-click for the mix's value");
}

}  // namespace hm
