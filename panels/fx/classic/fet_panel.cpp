/*
 * Draws the panel of a compressor with stepped ratios: the shared classic frame with its meter and
 * two outer knobs, then a card holding the ratio picker, three knobs and a colour readout. Two
 * parameters, "all" and "ratio", feed the single picker, so a click has to keep both in step. The
 * readout turns meter value 1 into a bar length, a colour and a word through the two helpers above
 * the panel.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/catalog/catalog.h"
#include "engine/util/number_text.h"
#include "panels/fx/classic/classic_panels.h"
#include "panels/kit/meters.h"
#include "panels/kit/traces.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {

Rgba fet_colour_fill(float m) {
  // Rounds and clamps before the cast, because converting a negative float to an unsigned integer
  // is undefined.
  auto channel = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::round(v), 0.0f, 255.0f)); };
  // Blends linearly from (227, 165, 69) at m = 0 to (224, 106, 74) at m = 1; nearly all of the
  // change is in green.
  return rgb((channel(227.0f - 3.0f * m) << 16) | (channel(165.0f - 59.0f * m) << 8) | channel(69.0f + 5.0f * m));
}

std::string_view fet_colour_word(float m) {
  // A value on a limit belongs to the next word, so 0.45 already reads "gritty".
  if (m < 0.15f) return "clean";
  if (m < 0.45f) return "warm";
  if (m < 0.75f) return "gritty";
  return "crushed";
}

void fet_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const std::shared_ptr<TapSet>& meters = env.meters;
  const bool muted = muted_look(command);
  const bool meters_on = env.live && !muted;
  const Rgba accent = muted ? dynamics_colors::caption : rgb(0xE3A545);
  const KnobCardLayout lay = knob_card_layout(dl, rect, 1);
  const ColumnLayout cols = classic_meter_columns(dl, lay);
  const bool all_on = ctx.param_value("all") > 0.5;
  classic_frame(ctx, dl, cols, meters, 24.0f, meters_on,
                all_on ? std::optional<StripBadge>({"ALL RATIOS IN", accent}) : std::nullopt, false,
                {"input_db", "INPUT", "DRIVE IN"}, {"output_db", "OUTPUT", "LEVEL OUT"}, accent);

  // Ratio steps and "all ratios at once" in one picker.
  const Rect& k = lay.card;
  const float c = k.min.y + 8.0f + lay.knob_size / 2.0f;
  const Rect picker{{k.min.x + 10.0f, c - 9.0f}, {k.min.x + 10.0f + (lay.wide ? 230.0f : 168.0f), c + 13.0f}};
  static constexpr std::array<std::string_view, 5> kLabels = {"4", "8", "12", "20", "ALL"};
  static constexpr std::array<double, 4> kSteps = {4, 8, 12, 20};
  // Snapped first because the search below compares doubles for exact equality.
  const double ratio = snap_stepped_param("fet", "ratio", ctx.param_value("ratio"));
  // Index 4 is the ALL segment. It is also what the search yields for a ratio outside kSteps, so
  // that table has to agree with the values the snap returns.
  const std::size_t selected = all_on ? 4 : static_cast<std::size_t>(std::find(kSteps.begin(), kSteps.end(), ratio) - kSteps.begin());
  if (const auto hit = captioned_picker(dl, picker, "fet", "fet_ratio", kLabels, selected, "RATIO", accent)) {
    if (*hit == 4) {
      // The stored ratio is left alone here, so it is still there when "all" is cleared.
      ctx.set_param_value("all", 1.0);
    } else {
      // Both values go in one call: with "all" still set, the picker would go on showing ALL
      // whatever the ratio. Index 4 was handled above, so *hit stays inside kSteps.
      const ParamPair pairs[] = {{"all", 0.0}, {"ratio", kSteps[*hit]}};
      ctx.set_param_values(pairs);
    }
  }

  const float s = k.max.x - (lay.wide ? 120.0f : 74.0f);
  // The space between picker and readout is split into three equal slots with a knob at the centre
  // of each: for a span of 180 they sit at 30, 90 and 150.
  const float x0 = picker.max.x + 12.0f, span = s - 8.0f - x0;
  const float ky = k.min.y + 8.0f + lay.knob_size / 2.0f + 2.0f;
  param_knob(ctx, x0 + span / 6.0f, ky, lay.knob_size, "attack_us", "ATTACK", accent,
             [](double v) { return format_fixed(v, 0) + " \xC2\xB5s"; });
  param_knob(ctx, x0 + span * 3.0f / 6.0f, ky, lay.knob_size, "release_ms", "RELEASE", accent);
  param_knob(ctx, x0 + span * 5.0f / 6.0f, ky, lay.knob_size, "mix", "MIX", accent);

  // Colour readout: how hard the saturation works, from amber to red.
  const float m = meters_on && meters ? std::clamp(meters->value(1), 0.0f, 1.0f) : 0.0f;
  const Rect area{{s - 4.0f, k.min.y}, {k.max.x - 10.0f, k.max.y}};
  spaced_label(dl, {area.min.x, k.min.y + 18.0f}, kLeftCentre, "COLOUR", dynamics_colors::caption);
  readout_bar(dl, {{area.min.x, k.centre().y - 4.0f}, {area.max.x, k.centre().y + 4.0f}}, meters_on ? m : 0.0f,
              fet_colour_fill(m));
  family_text(dl, FontFamily::proportional, {area.min.x, k.max.y - 18.0f}, kLeftCentre,
              meters_on ? fet_colour_word(m) : "rises with GR", 10.5f, dynamics_colors::light);
}

HM_EFFECT_PANEL(fet_panel);

}  // namespace hm
