/*
 * Draws a pad's velocity layers as columns over a velocity scale, each with a stack of clickable
 * cells for its round robins. The pad's `hit` value sets the mode: 0 cycles through the hits, 1 to
 * 8 holds the pad to that hit. A click stores the selection and the click time in the panel state,
 * where the pad lights pick it up, and plays the hit through a command. Changes to the pad go out
 * as commands as well, and the mode is read from the pad values passed in.
 */
#include "panels/druvon/hit_map.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/util/numerics.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/druvon/pad_controls.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// Index of the pad's `hit` in PadValues.
constexpr std::size_t kHitRow = 38;
// The pad's `hit` stops here: in one-hit mode a later hit of a layer plays and shows as this one.
constexpr std::size_t kMaxPickedHit = 8;

std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(round_to<int>(v), 0, 255)); }

std::string cell_id(std::uint8_t note, std::size_t layer, std::size_t hit) {
  // The separators keep ids apart that would otherwise run together, such as 1/12/3 and 11/2/3.
  return std::to_string(note) + "/" + std::to_string(layer) + "/" + std::to_string(hit);
}

}  // namespace

HitColumn hit_column(float left, float right, std::uint8_t lo, std::uint8_t hi, std::size_t hits) {
  const float w = right - left;
  HitColumn c;
  // A velocity v sits at (v - 1) / 126 of the width, and a column reaches half a step beyond its
  // range. Layers 1-63 and 64-127 thus meet at 62.5 / 126, and the 1 px taken from either side
  // leaves a 2 px gap. The outermost columns are cut at the strip's ends.
  c.xl = std::max(left + (static_cast<float>(lo) - 1.5f) / 126.0f * w, left) + 1.0f;
  c.xr = std::min(left + (static_cast<float>(hi) - 0.5f) / 126.0f * w, right) - 1.0f;
  const auto n = static_cast<float>(std::max<std::size_t>(hits, 1));
  // The cells share 28 px with 2 px between them: two hits get 13 px each, three get 8 px and so
  // count as compact, which drops the velocity text.
  c.cell_height = (28.0f - 2.0f * (n - 1.0f)) / n;
  c.compact = c.xr - c.xl <= 54.0f || c.cell_height < 11.0f;
  return c;
}

// 0 means cycling; otherwise the result is a hit number counted from 1. 2.6 rounds to 3 and 12 is
// held at 8.
int pad_hit_mode(const PadValues& values) {
  return std::clamp(round_to<int>(values[kHitRow]), 0, static_cast<int>(kMaxPickedHit));
}

void draw_layer_hit_map(PanelCtx& ctx, ImDrawList* dl, DruvonPanelState& st, float x0, float x1, float top,
                        std::string_view track, const PadDef& pad, const PadValues& values, std::size_t shown_hit) {
  const float T = top;
  dl->AddRectFilled({x0, T}, {x1, T + 72.0f}, im(druvon_color::card), 3.0f);
  dl->AddRect({x0, T}, {x1, T + 72.0f}, im(druvon_color::outline), 3.0f, 0, 1.0f);
  const std::size_t L = pad.layers.size();
  // Layers may differ in their number of hits; the title and the mode switch go by the largest.
  std::size_t most = 0;
  for (const LayerDef& l : pad.layers) most = std::max(most, l.rr.size());
  paint_text_aligned(dl, {x0 + 10.0f, T + 12.5f}, kLeftCentre,
                     "VELOCITY LAYERS  \xC2\xB7  " + std::to_string(L) + " \xC3\x97 " + std::to_string(most) + " HITS",
                     druvon_color::grey);
  const int mode = pad_hit_mode(values);
  const bool one_hit = mode != 0;
  const std::string track_text(track);

  if (most >= 2) {
    const Rect sel{{x1 - 178.0f, T + 3.0f}, {x1 - 8.0f, T + 21.0f}};
    static constexpr std::string_view modes[] = {"Cycle hits", "One hit"};
    if (const auto picked = segment_picker(sel, widget_id("dru_hitmode", "druvon", std::to_string(pad.note)), modes,
                                           one_hit ? 1 : 0, druvon_color::accent)) {
      // shown_hit counts from 0 and `hit` from 1, with 0 kept for cycling. Shown hit 2 of 5 sends
      // 3; shown hit 9 of 12 sends 8.
      const std::size_t hit = *picked == 1 ? std::min({shown_hit + 1, most, kMaxPickedHit}) : 0;
      // Sent before the audition below, which names no hit itself.
      send_pad_set(ctx, track, pad.note, Json{{"hit", static_cast<double>(hit)}});
      if (*picked == 1) {
        // The vector is empty until the panel's first meter reading, hence the size check.
        if (st.clicked_at.size() > pad.note) st.clicked_at[pad.note] = ctx.now;
        ctx.run_command_sync("druvon_audition", Json{{"track", track_text}, {"pad", pad.note}, {"velocity", 110}});
      }
    }
    Response tip;
    // The picker answers only a choice, so the hover text gets a response made by hand, with just
    // an id and the hover state.
    tip.id = widget_id("dru_hitmode_tip", "druvon", std::to_string(pad.note));
    tip.hovered = ImGui::IsMouseHoveringRect(sel.min, sel.max);
    hover_text(tip,
               "Cycle hits: the pad plays its round robins in turn, like a drummer. One hit: it always plays the hit "
               "you pick below (programmed beats, EDM, trap and hip-hop repeat one sample). Click a hit to hear it.");
    spaced_label(dl, {x1 - 186.0f, T + 12.0f}, kRightCentre, one_hit ? "CLICK A HIT TO PICK IT" : "CLICK A HIT TO HEAR IT",
                 druvon_color::grey);
  }

  const float left = x0 + 8.0f, right = x1 - 8.0f;
  for (std::size_t k = 0; k < L; ++k) {
    const LayerDef& layer = pad.layers[k];
    // A layer without hits still gets one cell, which also keeps n - 1 below from wrapping around.
    const std::size_t n = std::max<std::size_t>(layer.rr.size(), 1);
    const HitColumn col = hit_column(left, right, layer.vel[0], layer.vel[1], layer.rr.size());
    // A layer with fewer hits than the mode asks for marks its last one: mode 5 on three hits
    // marks the third. While cycling this is 0 and goes unused.
    const std::size_t chosen = std::min<std::size_t>(n - 1, static_cast<std::size_t>(std::max(mode - 1, 0)));
    // Louder layers are brighter: four layers give 0.305, 0.43, 0.555 and 0.68.
    const float b = static_cast<float>(k + 1) * 0.5f / static_cast<float>(L) + 0.18f;
    for (std::size_t j = 0; j < n; ++j) {
      const float y = T + 26.0f + static_cast<float>(j) * (col.cell_height + 2.0f);
      // A very narrow layer can have its right edge left of its left one; the cell then gets zero
      // width.
      const Rect cell{{col.xl, y}, {std::max(col.xl, col.xr), y + col.cell_height}};
      const Response resp = interact(cell.min, cell.max, widget_id("dru_cell", "druvon", cell_id(pad.note, k, j)));
      const bool selected = st.selected_hit && st.selected_hit->first == k && st.selected_hit->second == j;
      const float dim = one_hit && j != chosen ? 0.35f : 1.0f;
      Rgba fill = rgb(0xBB8E3A);
      if (!selected) {
        // Hovering leaves out the dimming, so a hit that is not picked lights up like the others
        // under the mouse.
        const float t = resp.hovered ? 0.6f * b : 0.5f * b * dim;
        fill = resp.hovered ? Rgba{channel(209 * t + 33), channel(145 * t + 36), channel(27 * t + 41), 255}
                            : Rgba{channel(219 * t + 23), channel(156 * t + 25), channel(39 * t + 29), 255};
      }
      dl->AddRectFilled(cell.min, cell.max, im(fill), 2.0f);
      if (selected)
        dl->AddRect(cell.min, cell.max, im(rgb(0xF2F3F5)), 2.0f, 0, 1.0f);
      else if (one_hit && j == chosen)
        dl->AddRect(cell.min, cell.max, im(druvon_color::accent), 2.0f, 0, 1.0f);
      if (j == 0 && !col.compact)
        family_text(dl, FontFamily::monospace, {col.xl + 5.0f, cell.centre().y}, kLeftCentre,
                    std::to_string(layer.vel[0]) + "\xE2\x80\x93" + std::to_string(layer.vel[1]), 8.5f,
                    selected ? rgb(0x17140E) : druvon_color::dim);
      if (resp.clicked) {
        // In one-hit mode a click on the tenth cell selects and sends the eighth, in step with
        // what the pad can store. While cycling the clicked cell is taken as it is.
        const std::size_t picked = one_hit ? std::min(j, kMaxPickedHit - 1) : j;
        st.selected_hit = std::pair{k, picked};
        // While cycling, `hit` stays 0 and the click only plays and selects the cell.
        if (one_hit) send_pad_set(ctx, track, pad.note, Json{{"hit", static_cast<double>(picked + 1)}});
        ctx.run_command_sync("druvon_audition", Json{{"track", track_text},
                                                     {"pad", pad.note},
                                                     {"velocity", std::min<int>(layer.vel[1], 127)},
                                                     {"hit", picked + 1}});
        if (st.clicked_at.size() > pad.note) st.clicked_at[pad.note] = ctx.now;
      }
      hover_text(resp, "Layer " + std::to_string(k + 1) + " (velocity " + std::to_string(layer.vel[0]) + "\xE2\x80\x93" +
                           std::to_string(layer.vel[1]) + "), hit " + std::to_string(j + 1) + " of " + std::to_string(n) +
                           ": click to " + (one_hit ? "pick and hear" : "hear and show") + " it");
    }
  }

  for (const int v : {1, 32, 64, 96, 127}) {
    // The end labels are aligned inwards so they stay inside the strip; the positions use the same
    // scale as hit_column.
    const Anchor a = v == 1 ? kLeftCentre : v == 127 ? kRightCentre : kCentre;
    family_text(dl, FontFamily::monospace, {left + static_cast<float>(v - 1) / 126.0f * (right - left), T + 62.0f}, a,
                std::to_string(v), 8.0f, druvon_color::grey);
  }
}

}  // namespace hm
