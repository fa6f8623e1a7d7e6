/*
 * Draws a device from its catalog entry as a card of widgets. generic_layout decides the
 * positions, and the drawing code walks its lists, tying each widget to a parameter by name
 * through ctx. generic_fx_panel takes the same path without a picture, which leaves the well
 * empty.
 */
#include "panels/fx/generic_panel.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/util/numerics.h"
#include "panels/fx/generic_layout.h"
#include "panels/fx/generic_pictures.h"
#include "panels/kit/cards.h"
#include "panels/kit/titled_card.h"
#include "panels/theme/palette.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"

namespace hm {

void generic_fx_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  generic_fx_panel_with_picture(env, ui, rect, command, nullptr);
}

void generic_fx_panel_with_picture(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command,
                                   GenericPictureFn picture) {
  const DeviceInfo* info = device_info(command.device);
  if (!info) return;
  PanelCtx& ctx = env.ctx;
  const std::shared_ptr<TapSet>& meters = env.meters;
  const bool muted = muted_look(command);
  // Muting greys the widgets and the picture's accent, while the card keeps its own colour.
  const Rgba accent = muted ? palette::label : kGenericAccent;

  const Rect inner = titled_card(ui, rect.shrink(10.0f, 10.0f, 10.0f, 10.0f), upper_name(info->name), kGenericAccent);
  elided_text(ui, {inner.min, {inner.max.x, inner.min.y + 30.0f}}, info->description, 11.0f, rgb(0x9AA0A9));

  const GenericLayout layout = generic_layout(info->params, inner);
  const auto knobs = knob_param_rows(info->params);
  // Layout and knob list come from the same rows in the same order, so index i means the same
  // parameter in both. The loop runs over the centres because there can be fewer of them than
  // knobs.
  for (std::size_t i = 0; i < layout.knob_centres.size(); ++i) {
    param_knob(ctx, layout.knob_centres[i].x, layout.knob_centres[i].y, layout.knob_size, knobs[i]->name,
               knob_caption(knobs[i]->name), accent);
  }

  for (const GenericEnumRow& row : layout.enums) {
    const std::string caption = upper_name(row.spec->name);
    spaced_label(ui, {inner.min.x + 2.0f, row.y + 11.0f}, kLeftCentre, caption, palette::label);
    if (row.segments) {
      std::vector<std::string_view> labels(row.labels.begin(), row.labels.end());
      const double min = std::round(row.spec->min);
      const double shown = round_half_away(ctx.param_value(row.spec->name)) - min;
      // Segments count from the parameter's minimum: with minimum 1, a value of 3 selects index 2,
      // and picking index 0 writes 1. A value below the minimum, or NaN, selects the first
      // segment.
      const auto selected = shown > 0.0 ? saturating_cast<std::size_t>(shown) : std::size_t{0};
      if (auto picked = segment_picker(row.control, widget_id("rack_seg", command.device, row.spec->name), labels,
                                       selected, accent)) {
        ctx.set_param_value(row.spec->name, min + static_cast<double>(*picked));
      }
    } else {
      ImVec2 cursor = row.control.min;
      param_field(ctx, cursor, row.spec->name, "", drag_unit_kind(row.spec->unit));
    }
  }

  for (const GenericToggle& t : layout.toggles) {
    param_toggle(ctx, t.rect, t.spec->name, upper_name(t.spec->name), accent);
  }

  // Leaves before the clip rectangle is pushed, so push and pop stay paired.
  if (!layout.well) return;
  const Rect& well = *layout.well;
  display_well_fill(ui, well);
  const Rect clip = well.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  ui->PushClipRect(clip.min, clip.max, true);
  const std::vector<double> values = TapSet::read_values(meters.get(), true, 0, kTapValues);
  const TempoMap tempo = project_tempo_map(*env.project);
  // Named, so it outlives the borrowed reference in `in` until the picture is drawn.
  const auto param_value = [&](std::string_view name) { return ctx.param_value(name); };
  // A muted device gets its picture as not live. The position advances by 1 every four beats: 4
  // seconds at a steady 120 beats per minute are 8 beats, giving 2.
  const PictureInputs in{param_value, values, meters != nullptr, env.live && !muted,
                         tempo.seconds_to_beats(env.song_seconds) * 0.25};
  if (picture) picture(ui, in, well, accent);
  // Popped before the border is drawn, since the clip is inset by one point and would cut into the
  // well's edge.
  ui->PopClipRect();
  display_well_border(ui, well);
}

HM_EFFECT_PANEL(generic_fx_panel);

}  // namespace hm
