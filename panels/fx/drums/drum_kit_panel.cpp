/*
 * Draws the drum kit's panel from top to bottom: the kit picker, twelve pads that light up with
 * their meter readings, then a row of tone knobs and a row of level knobs. Each pad's glow is kept
 * in the panel's state between frames, so a hit fades out instead of vanishing. The picker and the
 * knobs work on parameters through the panel context.
 */
#include "panels/fx/drums/drum_kit_panel.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

constexpr Rgba kPadBase = rgb(0x2A2E33);
constexpr Rgba kOutline = rgb(0x0A0B0C);
constexpr Rgba kDarkText = rgb(0x17140E);

struct Knob {
  std::string_view name, caption;
};
constexpr Knob kToneKnobs[] = {{"tune_st", "TUNE"}, {"decay", "DECAY"}, {"tone", "TONE"}, {"drive", "DRIVE"},
                               {"gain_db", "LEVEL"}};
constexpr Knob kLevelKnobs[] = {{"kick_db", "KICK"},   {"snare_db", "SNARE"},     {"hats_db", "HATS"},
                                {"toms_db", "TOMS"},   {"cymbals_db", "CYMBALS"}, {"perc_db", "PERC"}};

template <std::size_t N>
void knob_row(PanelCtx& ctx, const Knob (&knobs)[N], float cx, float w, float y, float size, float extra, Rgba colour) {
  // Knobs sit side by side up to extra + size apart and move closer when the width is short. Five
  // knobs of 40 px with extra 62 on 600 px get slots of 102, not 120, and the row stays centred on
  // cx.
  const float slot = std::min(w / static_cast<float>(N), extra + size);
  for (std::size_t j = 0; j < N; ++j) {
    const float x = cx - static_cast<float>(N) * slot * 0.5f + (static_cast<float>(j) + 0.5f) * slot;
    param_knob(ctx, x, y, size, knobs[j].name, knobs[j].caption, colour);
  }
}

}  // namespace

float drum_pad_glow(float& held, float readout) {
  // Updates the caller's stored level: a louder reading takes over at once, a quieter one lets it
  // fall by 14 % per call. The returned glow is full from a level of about 0.45.
  held = std::max(readout, 0.86f * held);
  return std::clamp(2.2f * held, 0.0f, 1.0f);
}

Rgba drum_pad_fill(Rgba accent, float shown) { return mix_toward(kPadBase, accent, 0.1f + 0.75f * shown); }

void drum_kit_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  PanelCtx& ctx = env.ctx;
  const Rgba c = muted_look(command) ? rgb(0x6E757F) : rgb(0xE3A545);
  const float h = rect.height();
  // The knobs get 52 % of the height within 150 to 200 px, and the pad card takes what is left.
  const float lower = std::clamp(0.52f * h, 150.0f, 200.0f);
  const Rect card{{rect.min.x + 10.0f, rect.min.y + 10.0f}, {rect.max.x - 10.0f, rect.max.y - lower - 6.0f}};
  ui->AddRectFilled(card.min, card.max, im(rgb(0x0D0E10)), 4.0f);

  spaced_label(ui, {card.min.x + 10.0f, card.min.y + 17.0f}, kLeftCentre, "KIT", rgb(0x6E757F));
  static constexpr std::string_view kKits[] = {"Studio", "Deep", "Electro", "Dusty"};
  // Rounded to the nearest kit, with negative values raised to 0 before the unsigned cast.
  const auto kit = static_cast<std::size_t>(std::max(round_half_away(ctx.param_value("kit")), 0.0));
  const Rect kit_row{{card.min.x + 40.0f, card.min.y + 7.0f},
                     {std::min(card.min.x + 344.0f, card.max.x - 8.0f), card.min.y + 27.0f}};
  if (const auto pick = segment_picker(kit_row, widget_id("seg", "plugin", "kit"), kKits, kit, c))
    ctx.set_param_value("kit", static_cast<double>(*pick));

  std::array<float, 12>& glow = env.state<DrumKitGlow>().level;
  const TapSet* taps = env.meters.get();
  const Rect area{{card.min.x + 8.0f, card.min.y + 36.0f}, {card.max.x - 8.0f, card.max.y - 8.0f}};
  const float cw = area.width() / 6.0f, ch = area.height() / 2.0f;
  // Six pads to a row, so pad 7 lands in column 1 of row 1. The index also selects the tap value
  // and the stored glow, so the order of kDrumPads has to match both.
  for (std::size_t i = 0; i < kDrumPads.size(); ++i) {
    const DrumPad& pad = kDrumPads[i];
    const float col = static_cast<float>(i % 6), row = static_cast<float>(i / 6);
    const Rect p = Rect{{area.min.x + col * cw, area.min.y + row * ch}, {area.min.x + (col + 1) * cw, area.min.y + (row + 1) * ch}}
                       .shrink(2.5f, 2.5f, 2.5f, 2.5f);
    // Without taps the reading is 0, and any remaining glow fades out.
    const float a = drum_pad_glow(glow[i], taps ? taps->value(i) : 0.0f);
    ui->AddRectFilled(p.min, p.max, im(drum_pad_fill(c, a)), 3.0f);
    ui->AddRect(p.min, p.max, im(mix_toward(kOutline, c, 0.25f + 0.5f * a)), 3.0f, 0, 1.0f);
    // A bright pad switches to dark text to keep its name readable.
    const bool lit = a > 0.55f;
    const Rgba text = lit ? kDarkText : rgb(0xD9DCE1);
    // A pad under 30 px has room for its name only, so the note is dropped.
    if (p.height() < 30.0f) {
      elided_text(ui, p.shrink(5.0f, 0.0f, 5.0f, 0.0f), pad.text, 10.5f, text);
    } else {
      elided_text(ui, {{p.min.x + 6.0f, p.min.y + 2.0f}, {p.max.x - 3.0f, p.min.y + 20.0f}}, pad.text, 11.0f, text);
      family_text(ui, FontFamily::monospace, {p.min.x + 6.0f, p.max.y - 9.0f}, kLeftCentre,
                  format_value(UnitKind::Note, pad.note), 9.0f, lit ? kDarkText : rgb(0x6E757F));
    }
  }
  ui->AddRect(card.min, card.max, im(kOutline), 4.0f, 0, 1.0f);
  const Rect outer = card.expand(1.0f);
  ui->AddRect(outer.min, outer.max, im(rgb(0x26292E)), 5.0f, 0, 1.0f);

  const float t = card.max.y + 12.0f;
  // Height left for both knob sizes once 80 px are set aside for captions and gaps. A rect 300 px
  // high leaves 66, which splits into 37 for the tone knobs and 29 for the level knobs.
  const float f = rect.max.y - 4.0f - t - 80.0f;
  const float k1 = std::clamp(0.56f * f, 24.0f, 44.0f);
  const float k2 = std::min(std::max(f - k1, 20.0f), 34.0f);
  const float cx = card.centre().x, w = card.width();
  knob_row(ctx, kToneKnobs, cx, w, t + k1 * 0.5f + 2.0f, k1, 62.0f, c);
  // The divider runs 38 px below the tone knobs' slot, and the level row starts 6 px under it.
  const float line = t + k1 + 38.0f;
  ui->AddLine({card.min.x, line}, {card.max.x, line}, im(rgb(0x2C3035)), 1.0f);
  knob_row(ctx, kLevelKnobs, cx, w, t + k1 + 44.0f + k2 * 0.5f + 2.0f, k2, 62.0f, rgb(0x9AA0A9));
}

HM_EFFECT_PANEL(drum_kit_panel);

}  // namespace hm
