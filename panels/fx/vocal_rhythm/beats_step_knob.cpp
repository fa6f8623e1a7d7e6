/*
 * Draws a knob whose drag steps through a list of beat lengths, then its caption, value and help
 * text. The drag runs first, and the value it answers drives the dial and the return value.
 */
#include "panels/fx/vocal_rhythm/beats_step_knob.h"

#include "engine/catalog/catalog.h"
#include "panels/kit/effect_panel.h"
#include "panels/theme/palette.h"
#include "panels/widgets/knob_widgets.h"
#include "panels/widgets/knobs.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {

double beats_step_knob(PanelCtx& ctx, float x, float y, float size, const CommandContext& command,
                       std::string_view name, std::string_view caption, std::span<const double> lengths, Rgba color) {
  const float half = size * 0.5f;
  // The id includes the track and the parameter name, so the same knob on two tracks has separate
  // ids.
  const Response r = interact({x - half, y - half}, {x + half, y + half}, widget_id("sknob", command.track, name));
  // The list's own values go out unrounded: a 1/32 slice is 0.125 beats, not 0.13.
  const double shown = param_drag(
      ctx, r, name,
      [lengths](double s, float, float dy, bool fine) { return list_step_drag(lengths, s, dy, fine, 22.0f, 60.0f); },
      DragSnap::None);
  // The reset comes after the value was read, so this call still draws and returns the earlier
  // one.
  if (r.double_clicked) {
    if (const ParamSpec* spec = ctx.spec(name)) ctx.set_param_value(name, spec->default_value);
  }
  // The dial turns by list index, not by beats: entry 2 of 9 sits at 0.25. A list of one entry or
  // none stays at 0, which avoids dividing by zero.
  const float position = lengths.size() > 1 ? static_cast<float>(nearest_entry(lengths, shown)) /
                                                  static_cast<float>(lengths.size() - 1)
                                            : 0.0f;
  const bool hot = r.hot();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  draw_knob(dl, x, y, size, position, 0.0f, muted_look(command) ? palette::label : color, hot);
  spaced_label(dl, {x, y + half + 9.0f}, kCentre, caption, hot ? palette::text : palette::text_dim);
  family_text(dl, FontFamily::monospace, {x, y + half + 22.0f}, kCentre, format_beats(shown), 9.5f,
              hot ? palette::white : palette::text);
  if (const DeviceInfo* info = device_info(command.device)) {
    for (const ParamSpec& p : info->params) {
      if (p.name == name) hover_text(r, p.help, kKnobHint);
    }
  }
  return shown;
}

}  // namespace hm
