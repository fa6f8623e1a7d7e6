// The row of chord pads: the seven main chords and the five colour chords of the key map, lit
// while they sound, marked when suggested next, and heard while held with the mouse.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/harlune/theory.h"
#include "panels/harlune/harlune_sections.h"
#include "panels/kit/fit_text.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// The separator goes in only once out holds text, so {"C", "E", "G"} with a space gives "C E G"
// and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : std::string(sep)) + p;
  return out;
}

}  // namespace

std::array<Rect, 12> chord_pad_rects(const Rect& r) {
  std::array<Rect, 12> out{};
  const float W = r.width(), H = r.height(), left = r.min.x, top = r.min.y;
  // Narrow panels get two rows, seven pads over five. The 30 and 20 are the six and four gaps of 5
  // between them; a height of 85 gives rows of 40.
  if (W < 900.0f) {
    const float rh = (H - 5.0f) / 2.0f, mw = (W - 30.0f) / 7.0f, cw = (W - 20.0f) / 5.0f;
    for (std::size_t i = 0; i < 7; ++i) {
      const float x = left + static_cast<float>(i) * (mw + 5.0f);
      out[i] = {{x, top}, {x + mw, top + rh}};
    }
    const float y = top + rh + 5.0f;
    for (std::size_t i = 0; i < 5; ++i) {
      const float x = left + static_cast<float>(i) * (cw + 5.0f);
      out[7 + i] = {{x, y}, {x + cw, y + rh}};
    }
    return out;
  }
  // One row: seven pads of 1.25u and five of u make 13.75u, with ten gaps of 5 and one of 14
  // between the groups. A width of 1164 gives u = 80, so pads of 100 and 80.
  const float u = (W - 14.0f - 50.0f) / 13.75f;
  float x = left;
  for (std::size_t i = 0; i < 12; ++i) {
    if (i == 7) x += 9.0f;
    const float w = i < 7 ? 1.25f * u : u;
    out[i] = {{x, top}, {x + w, r.max.y}};
    x += w + 5.0f;
  }
  return out;
}

// Mixes 10% of the accent into a dark pad and 65% into a fully lit one. With base 40 and accent
// 140 a channel becomes 50 at glow 0 and 105 at glow 1.
Rgba harlune_pad_fill(Rgba base, Rgba accent, float glow) {
  const float t = 0.55f * glow + 0.1f;
  const auto ch = [t](std::uint8_t b, std::uint8_t a) {
    return static_cast<std::uint8_t>(std::clamp(std::round(b + (static_cast<float>(a) - b) * t), 0.0f, 255.0f));
  };
  return {ch(base.r, accent.r), ch(base.g, accent.g), ch(base.b, accent.b), 255};
}

Rgba harlune_class_dot(std::string_view class_label) {
  if (class_label == "borrowed") return rgb(0x4FB3C8);
  if (class_label == "secondary") return rgb(0xC97A3A);
  if (class_label == "chromatic") return rgb(0xE06A5E);
  if (class_label == "passing") return rgb(0x9A7BD8);
  return rgb(0x6E757F);
}

void chord_pads(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track, HarlunePanelState& state,
                bool compact) {
  const std::array<Rect, 12> pads = chord_pad_rects(rect);
  const float W = rect.width();
  if (W >= 900.0f && !compact) {
    // Seven pads and six gaps end at 8.75u + 30, and 7 more is the middle of the wide gap. The
    // formula for u must stay equal to the one in chord_pad_rects.
    const float u = (W - 14.0f - 50.0f) / 13.75f, x = rect.min.x + 8.75f * u + 37.0f;
    ui->AddLine({x, rect.min.y + 10.0f}, {x, rect.max.y - 10.0f}, im(rgb(0x2C3035)), 1.0f);
  }
  for (std::size_t i = 0; i < pads.size(); ++i) {
    const std::size_t slot = harlune_pad_slot(i);
    if (slot >= state.view.slots.size()) continue;
    const SlotView& v = state.view.slots[slot];
    const Rect& p = pads[i];
    const Response r = interact(p.min, p.max, widget_id("hrl_pad", kHarluneScope, std::to_string(slot)));
    // Called on frames without a hold too, because a release is only seen as held being false.
    // Passing the id keeps this pad from ending a hold that belongs to a trigger key.
    press_audition(ctx, r.held, track, state.audition, slot, r.id);

    const Rgba accent = i < 7 ? harlune_color::teal : harlune_color::purple;
    const float g = state.glow[slot];
    ui->AddRectFilled(p.min, p.max, im(harlune_pad_fill(r.hovered ? harlune_color::button_hover : harlune_color::button, accent, g)),
                      5.0f);
    std::optional<std::size_t> hint;
    // The index found is also the rank: 0 gets the strong outline and "NEXT", later ones the faint
    // outline and "OR".
    for (std::size_t h = 0; h < state.hints.size(); ++h)
      if (state.hints[h].first == slot) {
        hint = h;
        break;
      }
    // A lit pad's outline wins over a suggestion's. With the glow falling by a factor of 0.82 per
    // frame it stays for three frames after the slot goes dark (0.82, 0.67, 0.55).
    if (g > 0.5f) {
      ui->AddRect(p.min, p.max, im(lighten(accent, 0.3f)), 5.0f, 0, 1.5f);
    } else if (hint) {
      if (*hint == 0) ui->AddRect(p.min, p.max, im(with_alpha(rgb(0x54B083), 242.0f / 255.0f)), 5.0f, 0, 2.0f);
      else ui->AddRect(p.min, p.max, im(with_alpha(rgb(0x356F53), 153.0f / 255.0f)), 5.0f, 0, 1.3f);
    } else {
      ui->AddRect(p.min, p.max, im(harlune_color::outline), 5.0f, 0, 1.0f);
    }

    const float pw = p.width();
    std::string number = i < 7 ? std::string() : std::string("C");
    // Main pads count from 1 to 7; the colour pads restart, so index 7 reads "C1" and index 11
    // "C5".
    number += std::to_string(i < 7 ? i + 1 : i - 6);
    spaced_label(ui, {p.min.x + 8.0f, p.min.y + 11.0f}, kLeftCentre, number,
                 mix_toward(accent, harlune_color::bright, 0.3f));
    if (pw > 76.0f)
      fit_text(ui, {p.max.x - 8.0f, p.min.y + 11.0f}, FitAnchor::End, v.numeral, 10.0f, 8.0f, 0.55f * pw,
               harlune_color::dim);
    fit_text(ui, {p.centre().x, p.centre().y + (compact ? 3.0f : 1.0f)}, FitAnchor::Centre, v.symbol,
             compact ? 15.0f : 19.0f, 10.5f, pw - 12.0f, g > 0.5f ? rgb(0xFFFFFF) : harlune_color::bright);
    const std::string key = fixed_note_name(v.trigger_note);
    if (pw > 60.0f && (!compact || p.height() > 70.0f))
      family_text(ui, FontFamily::proportional, {p.min.x + 8.0f, p.max.y - 10.0f}, kLeftCentre, key, 9.0f,
                  harlune_color::label);
    ui->AddCircleFilled({p.max.x - 10.0f, p.max.y - 10.0f}, 3.0f, im(harlune_class_dot(v.class_label)));
    if (hint)
      spaced_label(ui, {p.max.x - 18.0f, p.max.y - 10.0f}, kRightCentre, *hint == 0 ? "NEXT" : "OR", harlune_color::green);

    std::string tip = v.symbol + "  \xC2\xB7  " + v.numeral + "  \xC2\xB7  " + v.relation + "\n" + joined(v.note_names, " ") +
                      "\nClick and hold to hear it through the track's instrument. Key " + key + ".";
    if (hint) tip += "\nSuggested next (" + state.hints[*hint].second + ").";
    hover_text(r, tip);
  }
}

}  // namespace hm
