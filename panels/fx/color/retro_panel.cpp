// The retro panel: one card per module (title, a small picture of what it does, its amount
// knob), three of them alive from the device's meters while audio runs, over a knob card with
// the noise type and the shared controls.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/dsp/color/retro/retro.h"
#include "engine/util/json_strict.h"
#include "engine/util/number_text.h"
#include "panels/fx/color/color_panel_parts.h"
#include "panels/fx/color/color_picture_cache.h"
#include "panels/fx/color/retro_view.h"
#include "panels/kit/cards.h"
#include "panels/kit/effect_panel.h"
#include "panels/kit/knob_texts.h"
#include "panels/widgets/cache_key.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// The values index `kRetroModules` and are the k that `retro_panel` counts from 0 to 5, so the
// order here must stay that of the table; a swap would put one module's picture under another's
// title and knob.
enum Module { kNoise, kWobble, kDistort, kDigital, kSpace, kMagnetic };

// What one card needs for one frame. `module` is a reference, which holds because it points into
// the global `kRetroModules`; `look.amount` already includes the master amount.
struct CardFrame {
  const RetroModule& module;
  RetroCard geometry;
  RetroLook look;
  bool active;
  Rgba base;  // the module colour when active, else the label grey
};

// Gives the module's still picture from the cache. The key holds the module, every look value and
// the rect, because the points are absolute screen positions: a moved or resized card needs new
// ones. The shared values count for every module, so turning the bits knob also renews the noise
// picture.
std::vector<ImVec2> cached_picture(int k, const CardFrame& c, const CommandContext& command) {
  const Rect& r = c.geometry.picture;
  const RetroLook& l = c.look;
  const float key_values[] = {static_cast<float>(k), l.amount,   static_cast<float>(l.noise_type),
                              l.wobble_rate_hz,      l.bits,     l.rate_hz,
                              r.min.x,               r.min.y,    r.width(),
                              r.height()};
  // Each module has its own picture id, 20 for noise up to 25 for magnetic, clear of the
  // saturator's 10 to 14.
  return color_cache_points(color_picture_id(command, static_cast<std::uint8_t>(20 + k)), cache_key_f32(key_values),
                            [&] {
                              switch (k) {
                                case kNoise: return retro_noise_picture(l, r);
                                case kWobble: return retro_wobble_picture(l, r);
                                case kDistort: return retro_distort_picture(l, r);
                                case kDigital: return retro_digital_picture(l, r);
                                // Stands for `kMagnetic`. `kSpace` would land here too, but
                                // `draw_picture` draws its bars without coming through the cache.
                                default: return retro_magnetic_picture(l, r);
                              }
                            });
}

void small_text(ImDrawList* dl, ImVec2 at, Anchor anchor, std::string_view text, Rgba color) {
  family_text(dl, FontFamily::monospace, at, anchor, text, 8.5f, color);
}

// Draws the inside of the picture rect, and for noise a lamp in the card's corner. A meter is read
// live when audio runs and the module is active; `taps` may be null, so each read is guarded by a
// check.
void draw_picture(FxPanelEnv& env, ImDrawList* dl, int k, const CardFrame& c, const CommandContext& command) {
  const Rect& r = c.geometry.picture;
  const float cy = r.centre().y;
  const Rgba curve = at_alpha(c.base, c.active ? 242 : 127);
  const TapSet* taps = env.meters.get();
  const bool live = env.live && c.active;
  switch (k) {
    case kNoise:
      draw_polyline(dl, cached_picture(k, c, command), at_alpha(c.base, c.active ? 229 : 102), 1.0f);
      // The lamp lights for a noise peak above 1e-5, which is -100 dB, so it shows noise being
      // made and not just a raised knob.
      if (live && taps && taps->value(Retro::kNoisePeak) > 1e-5f)
        dl->AddCircleFilled({c.geometry.card.max.x - 10.0f, c.geometry.card.min.y + 13.0f}, 3.5f, im(c.module.color));
      break;
    case kWobble:
      dl->AddLine({r.min.x, cy}, {r.max.x, cy}, im(palette::grid_strong), 1.0f);
      if (live) {
        // Asks for the newest 160 values, the count `retro_pitch_trace` is described for. While
        // live, the measured trace takes the place of the computed picture, so the two are never
        // drawn over each other.
        if (taps && !taps->taps.empty()) {
          draw_polyline(dl, retro_pitch_trace(taps->taps[0].latest(160), r), curve, 1.5f);
          small_text(dl, {r.max.x - 3.0f, r.max.y - 7.0f}, kRightCentre,
                     retro_cents_text(taps->value(Retro::kPitchCents)), palette::text_dim);
        }
      } else {
        draw_polyline(dl, cached_picture(k, c, command), curve, 1.5f);
      }
      small_text(dl, {r.min.x + 3.0f, r.min.y + 7.0f}, kLeftCentre, format_fixed(c.look.wobble_rate_hz, 1) + " Hz",
                 palette::label);
      break;
    case kDistort:
      dl->AddLine({r.min.x, r.max.y}, {r.max.x, r.min.y}, im(palette::grid_strong), 1.0f);
      draw_polyline(dl, cached_picture(k, c, command), curve, 1.5f);
      break;
    case kDigital:
      draw_polyline(dl, cached_picture(k, c, command), curve, 1.5f);
      small_text(dl, {r.min.x + 3.0f, r.min.y + 7.0f}, kLeftCentre, fmt_bits(c.look.bits), palette::label);
      small_text(dl, {r.max.x - 3.0f, r.max.y - 7.0f}, kRightCentre, format_hz(c.look.rate_hz), palette::label);
      break;
    case kSpace: {
      // Worked out anew each frame, with no cache. The first bar is drawn stronger (alpha 229)
      // than the fifteen after it (140).
      const auto bars = retro_space_bars(c.look.amount, r);
      for (std::size_t i = 0; i < bars.size(); ++i)
        dl->AddRectFilled(bars[i].min, bars[i].max, im(at_alpha(c.base, i == 0 ? 229 : 140)), 1.0f);
      break;
    }
    default: {
      dl->AddLine({r.min.x, cy}, {r.max.x, cy}, im(palette::grid_strong), 1.0f);
      draw_polyline(dl, cached_picture(k, c, command), curve, 1.5f);
      // A dropout gain of 1 means no dropout and gives depth 0. A gain of 0.6 gives 0.4, and the
      // bar then hangs from the top over 40 % of the picture height less 4 px. Depths up to 0.02
      // stay hidden, so the bar does not flicker on tiny changes.
      const float depth = taps ? 1.0f - taps->value(Retro::kDropoutGain) : 0.0f;
      if (live && taps && depth > 0.02f)
        dl->AddRectFilled({r.max.x - 6.0f, r.min.y + 2.0f}, {r.max.x - 2.0f, r.min.y + 2.0f + (r.height() - 4.0f) * depth},
                          im(rgb(0xE06A4A)), 1.0f);
    }
  }
}

// Paints from back to front: well, colour strip, title and picture inside the clip, then the knob,
// and the border last so that nothing covers it.
void draw_card(FxPanelEnv& env, ImDrawList* dl, int k, const CardFrame& c, const CommandContext& command) {
  const Rect& card = c.geometry.card;
  display_well_fill(dl, card);
  const Rect clip = card.shrink(1, 1, 1, 1);
  // Keeps the contents 1 px inside the card, within any clip already set. The matching pop comes
  // before the knob, so the knob is not cut; a return added in between would leave the clip in
  // force for later drawing.
  dl->PushClipRect(clip.min, clip.max, true);
  if (c.active) dl->AddRectFilled(card.min, {card.max.x, card.min.y + 3.0f}, im(at_alpha(c.module.color, 216)));
  spaced_label(dl, {card.min.x + 8.0f, card.min.y + 13.0f}, kLeftCentre, c.module.title,
               c.active ? c.module.color : palette::text_dim);
  const Rect& r = c.geometry.picture;
  // On a short display the picture rect shrinks and can even turn negative. A card 100 px high
  // with a 30 px knob leaves 100 - 24 - 70 = 6 px, so the picture is left out and the title and
  // knob remain.
  if (r.height() > 12.0f) {
    dl->AddRectFilled(r.min, r.max, im(at_alpha(rgb(0x0B0B0D), 153)), 2.0f);
    draw_picture(env, dl, k, c, command);
  }
  dl->PopClipRect();
  const float ks = c.geometry.knob_size;
  // The knob's lower edge sits 30 px above the card's bottom and its top edge 10 px below the
  // picture, which matches the 40 px that `retro_card` takes off besides the knob size.
  if (ks > 0.0f)
    param_knob(env.ctx, card.centre().x, card.max.y - ks / 2.0f - 30.0f, ks, c.module.param,
               k == kNoise ? retro_noise_caption(c.look.noise_type) : std::string_view("AMOUNT"), c.module.color,
               fmt_percent);
  display_well_border(dl, card);
}

// Lays out the shared controls: the noise type list at the left, then seven knobs in equal
// columns.
void draw_knob_card(PanelCtx& ctx, ImDrawList* dl, const KnobCardLayout& kl, int noise_type) {
  const float k = kl.knob_size, s = kl.card.min.x + 10.0f, u = kl.card.min.y + 8.0f, h = k / 2.0f + u - 9.0f;
  spaced_label(dl, {s + 1.0f, h - 8.0f}, kLeftCentre, "NOISE TYPE", palette::label);
  static constexpr std::string_view kTypes[] = {"Vinyl crackle", "Tape hiss", "Hum 50 Hz", "Hum 60 Hz"};
  // The position in `kTypes` is the stored parameter value, so the order must agree with
  // `retro_noise_caption`. `noise_type` comes from `retro_noise_type`, already limited to 0..3, so
  // the cast cannot wrap.
  if (auto picked = dropdown({{s, h}, {s + 96.0f, h + 22.0f}}, widget_id("rnoise", "plugin", "noise_type"), kTypes,
                             static_cast<std::size_t>(noise_type))) {
    Json values = Json::object();
    values["noise_type"] = *picked;
    ctx.set_params_json(values);
  }
  // A null `text` leaves the value to a default-made `ValueFormatter`.
  struct Knob {
    std::string_view name, caption;
    Rgba color;
    std::string (*text)(double);
  };
  static constexpr Rgba kGrey = rgb(0x9AA0A9), kAmber = rgb(0xE3A545);
  static const Knob kKnobs[] = {{"wobble_rate_hz", "WOW", kGrey, nullptr},   {"bits", "BITS", kGrey, fmt_bits},
                                {"rate_hz", "RATE", kGrey, nullptr},         {"tone", "TONE", kAmber, fmt_tilt},
                                {"magnitude", "MASTER", kAmber, fmt_percent}, {"mix", "MIX", kAmber, fmt_percent},
                                {"output_db", "OUTPUT", kAmber, nullptr}};
  // The list is 96 px wide, so the knobs begin 8 px after it. The 7 here and in the loop must
  // equal the number of entries in `kKnobs`. With 700 px left, each column is 100 px and the first
  // knob is centred 50 px in.
  const float left = s + 104.0f, column = (kl.card.max.x - left) / 7.0f;
  for (std::size_t j = 0; j < 7; ++j) {
    const Knob& knob = kKnobs[j];
    param_knob(ctx, left + (static_cast<float>(j) + 0.5f) * column, u + 2.0f + 0.4f * k, 0.8f * k, knob.name,
               knob.caption, knob.color, knob.text ? ValueFormatter(knob.text) : ValueFormatter());
  }
}

}  // namespace

// [gui-thread]
void retro_panel(FxPanelEnv& env, ImDrawList* ui, const Rect& rect, CommandContext& command) {
  // Reads the shared values once, then gives each module a copy with its own amount. The knob card
  // is laid out first because its display rect and knob size set the module cards.
  PanelCtx& ctx = env.ctx;
  const KnobCardLayout kl = knob_card_layout(ui, rect, 1);
  const float magnitude = static_cast<float>(ctx.param_value("magnitude"));
  RetroLook shared;
  shared.noise_type = retro_noise_type(ctx.param_value("noise_type"));
  shared.wobble_rate_hz = static_cast<float>(ctx.param_value("wobble_rate_hz"));
  shared.bits = static_cast<float>(ctx.param_value("bits"));
  shared.rate_hz = static_cast<float>(ctx.param_value("rate_hz"));
  for (int k = 0; k < 6; ++k) {
    const RetroModule& m = kRetroModules[static_cast<std::size_t>(k)];
    RetroLook look = shared;
    // An amount of 0.5 under a master of 0.4 draws as 0.2; a master of 0 turns all six cards grey.
    look.amount = static_cast<float>(ctx.param_value(m.param)) * magnitude;
    const bool active = retro_module_active(look.amount, muted_look(command));
    const CardFrame c{m, retro_card(kl.display, k, kl.knob_size), look, active, active ? m.color : palette::label};
    draw_card(env, ui, k, c, command);
  }
  draw_knob_card(ctx, ui, kl, shared.noise_type);
}

HM_EFFECT_PANEL(retro_panel);

}  // namespace hm
