#include <algorithm>
#include <array>
#include <string>

#include "engine/util/number_text.h"
#include "panels/fx/classic/classic_panels.h"
#include "panels/kit/meters.h"
#include "panels/kit/traces.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {

void opto_panel(FxPanelEnv& env, ImDrawList* dl, const Rect& rect, CommandContext& command) {
  constexpr Rgba kGreen = rgb(0x57B894);
  PanelCtx& ctx = env.ctx;
  const std::shared_ptr<TapSet>& meters = env.meters;
  const bool live = env.live;
  const bool muted = muted_look(command);
  const bool meters_on = live && !muted;
  const Rgba accent = muted ? dynamics_colors::caption : kGreen;
  // Returns the given fallback when there is no meter set, so the code below needs no null checks.
  auto value = [&meters](std::size_t i, float none) { return meters ? meters->value(i) : none; };
  const float reduction = value(0, 0.0f), memory = value(1, 0.0f), release_s = value(2, 1.0f), held = value(3, 0.0f);

  const KnobCardLayout lay = knob_card_layout(dl, rect, 1);
  const ColumnLayout cols = classic_meter_columns(dl, lay);
  // While the slow stage holds part of the reduction, say how much and how long it lets go over.
  const std::string badge = "HOLDING " + format_fixed(held, 1) + " dB \xC2\xB7 LETS GO OVER " + format_fixed(release_s, 1) + " s";
  // The total reduction opens the badge, while its two numbers come from the held and release
  // values. Holding implies not muted, so the badge can use kGreen directly.
  const bool holding = meters_on && reduction > 0.3f;
  classic_frame(ctx, dl, cols, meters, 18.0f, meters_on,
                holding ? std::optional<StripBadge>({badge, kGreen}) : std::nullopt, false,
                {"peak_reduction", "PEAK REDUCTION", "HOW HARD"}, {"gain_db", "GAIN", "MAKE-UP"}, accent);

  const Rect& k = lay.card;
  const float c = k.min.y + 8.0f + lay.knob_size / 2.0f;
  const Rect picker{{k.min.x + 10.0f, c - 9.0f}, {k.min.x + 10.0f + (lay.wide ? 190.0f : 140.0f), c + 13.0f}};
  // The index of a label is the value written to "limit", so the order here must stay 0 for
  // Compress and 1 for Limit.
  static constexpr std::array<std::string_view, 2> kModes = {"Compress", "Limit"};
  const std::size_t mode = ctx.param_value("limit") > 0.5 ? 1 : 0;
  if (const auto hit = captioned_picker(dl, picker, "opto", "opto_mode", kModes, mode, "MODE", accent))
    ctx.set_param_value("limit", static_cast<double>(*hit));

  const float l = k.max.x - (lay.wide ? 150.0f : 96.0f);
  const float x0 = picker.max.x + 12.0f, span = l - 8.0f - x0;
  // Each knob gets half the span, but no more than 62 px plus its own size, which keeps the pair
  // together on wide cards. With size 40 and a span of 300 the slot is 102, so the knobs sit 51 px
  // either side of mid.
  const float slot = std::min(62.0f + lay.knob_size, span / 2.0f);
  const float mid = x0 + span / 2.0f, ky = k.min.y + 8.0f + lay.knob_size / 2.0f + 2.0f;
  param_knob(ctx, mid - slot / 2.0f, ky, lay.knob_size, "warmth", "WARMTH", accent);
  param_knob(ctx, mid + slot / 2.0f, ky, lay.knob_size, "mix", "MIX", accent);

  // Cell memory: how long and hard it has worked, which sets the tail's release.
  const float d = std::clamp(memory, 0.0f, 1.0f);
  const Rect area{{l - 4.0f, k.min.y}, {k.max.x - 10.0f, k.max.y}};
  spaced_label(dl, {area.min.x, k.min.y + 18.0f}, kLeftCentre, "CELL MEMORY", dynamics_colors::caption);
  readout_bar(dl, {{area.min.x, k.centre().y - 4.0f}, {area.max.x, k.centre().y + 4.0f}}, live ? d : 0.0f, accent);
  // Maps the memory 0..1 linearly to 1..5 s, so 0.5 reads "release 3.0 s". When not live the whole
  // range is shown instead.
  family_text(dl, FontFamily::proportional, {area.min.x, k.max.y - 18.0f}, kLeftCentre,
              live ? "release " + format_fixed(1.0 + 4.0 * d, 1) + " s" : std::string("release 1-5 s"), 10.5f,
              dynamics_colors::light);
}

HM_EFFECT_PANEL(opto_panel);

}  // namespace hm
