/*
 * Draws the pads as banks of 4 by 4 cells and handles clicks and file drops on them, with the
 * helpers for note names and pad values that the editor shares. Drawing a cell also tests the
 * pointer against it, so the loop both paints and finds the pad a dropped file would land on. A
 * click selects the pad and plays it; a drop selects it and assigns the file. The drop is taken
 * after the loop, once its target is known.
 */
#include "panels/druvon/pad_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr std::size_t kMuteRow = 17, kSoloRow = 18;
constexpr Rgba kCellBase = rgb(0x17191D);
constexpr Rgba kCellHover = rgb(0x212429);
constexpr Rgba kSelectedOutline = rgb(0xF2DDB7);
constexpr Rgba kDarkText = rgb(0x17140E);
constexpr Rgba kSoloTag = rgb(0xD9B83C);
constexpr Rgba kMuteTag = rgb(0xC97A3A);

// Rounds and limits before the cast, as a float outside 0..255 has no defined value in a byte.
std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(round_to<int>(v), 0, 255)); }

// The dots of a pad's velocity layers and round robins: the last five layers, the highest on top.
void layer_dots(ImDrawList* dl, const PadDef& pad, const Rect& cell, Rgba colour) {
  const std::size_t layers = pad.layers.size();
  std::size_t most = 0;
  for (const LayerDef& l : pad.layers) most = std::max(most, l.rr.size());
  // The block is as wide as the pad's fullest layer, up to six dots of 5 px, so shorter layers
  // start at the same left edge. Four round robins at most give 20 px.
  const float block = layers == 0 ? 5.0f : 5.0f * static_cast<float>(std::min<std::size_t>(most, 6));
  const std::size_t rows = std::min<std::size_t>(layers, 5);
  const float line = cell.max.y - 13.0f;
  for (std::size_t r = 0; r < rows; ++r) {
    // Starts at the first of the last five layers: with seven layers the rows show indexes 2 to 6.
    const LayerDef& layer = pad.layers[layers - rows + r];
    // Centres the rows on the line of the note text: five rows run from 10 px below it to 10 px
    // above, a single one lies on it.
    const float y = line + 2.5f * static_cast<float>(rows - 1) - 5.0f * static_cast<float>(r);
    for (std::size_t k = 0; k < std::min<std::size_t>(layer.rr.size(), 6); ++k)
      dl->AddCircleFilled({cell.max.x - 9.0f - block + 1.5f + 5.0f * static_cast<float>(k), y}, 1.5f, im(colour), 8);
  }
}

}  // namespace

// Puts note 60 at C4: 60 / 12 - 1 is 4. Note 36 is C2, and notes below 12 get octave -1.
std::string note_name(std::uint8_t note) {
  static constexpr const char* kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  return std::string(kNames[note % 12]) + std::to_string(note / 12 - 1);
}

// Cell 0 is at the bottom left and 15 at the top right, so rows fill upwards. The 18 px are the
// three gaps of 6. `i` must stay below 16, as 3 - i / 4 is unsigned and would wrap.
Rect pad_cell(const Rect& inner, std::size_t i) {
  const float w = (inner.width() - 18.0f) / 4.0f, h = (inner.height() - 18.0f) / 4.0f;
  const float x = inner.min.x + static_cast<float>(i % 4) * (w + 6.0f);
  const float y = inner.min.y + static_cast<float>(3 - i / 4) * (h + 6.0f);
  return {{x, y}, {x + w, y + h}};
}

// The bottom edge plays 40, the top 127, a quarter of the way up 62 (61.75 rounded). Positions
// outside the cell are limited to those ends.
int pad_click_velocity(const Rect& cell, float y) {
  const float t = std::clamp((cell.max.y - y) / (cell.max.y - cell.min.y), 0.0f, 1.0f);
  return round_to<int>(40.0f + 87.0f * t);
}

// The settings of the mix for the pad, or the defaults when it lists none. The pad's own changes
// aren't in here, which is why the EQ handles reset to these values.
PadValues kit_pad_values(const DruvonPanelState& st, std::uint8_t note) {
  const auto it = st.view_settings.pads.find(note);
  return it == st.view_settings.pads.end() ? default_pad_values() : it->second;
}

// Hands the mix's values to `pad_params` as the base beneath the device state, so what is shown
// and what a reset goes back to share one source.
PadValues shown_pad_values(const DruvonPanelState& st, std::uint8_t note) {
  return pad_params(st.view_state, note, kit_pad_values(st, note));
}

void draw_pad_grid(PanelCtx& ctx, ImDrawList* dl, DruvonPanelState& st, const Rect& rect, std::string_view track,
                   std::span<const PadDef> pads, std::uint8_t selected) {
  const Rect inner = panel_card(dl, rect, "PADS  \xC2\xB7  " + std::to_string(pads.size()));
  // Rounds up, with one bank at least: no pads and 16 pads give 1, 17 give 2.
  const std::size_t banks = std::max<std::size_t>((pads.size() + 15) / 16, 1);
  // A kit with fewer pads can leave the remembered bank out of range; it then goes back to the
  // first.
  if (st.bank >= banks) st.bank = 0;
  if (banks >= 2) {
    const std::vector<std::string> labels = bank_labels(0, banks);
    std::vector<std::string_view> views(labels.begin(), labels.end());
    const Rect picker{{rect.max.x - 10.0f - 26.0f * static_cast<float>(banks), rect.min.y + 4.0f},
                      {rect.max.x - 10.0f, rect.min.y + 22.0f}};
    if (const auto picked = segment_picker(picker, widget_id("dru_bank", "druvon", ""), views, st.bank,
                                           druvon_color::accent))
      st.bank = *picked;
  }
  st.grid_area = PadGridArea{inner, ctx.now};

  const ImGuiIO& io = ImGui::GetIO();
  const bool pointer = ImGui::IsMousePosValid(&io.MousePos);
  // True while files hover and also once they are dropped, so the target is still found in the
  // pass that handles the drop.
  const bool in_flight = ctx.editor.dropped_files.has_value() || ctx.editor.files_dragged_over;
  std::optional<std::uint8_t> target;
  bool any_solo = st.any_solo;

  for (std::size_t i = 0; i < 16; ++i) {
    const Rect cell = pad_cell(inner, i);
    const std::size_t at = 16 * st.bank + i;
    // Cells past the last pad get an outline and no interaction, so they can't become a drop
    // target.
    if (at >= pads.size()) {
      dl->AddRect(cell.min, cell.max, im(druvon_color::outline), 3.0f, 0, 1.0f);
      continue;
    }
    const PadDef& pad = pads[at];
    const Response resp = interact(cell.min, cell.max, widget_id("dru_pad", "druvon", std::to_string(pad.note)));
    const PadValues v = shown_pad_values(st, pad.note);
    const bool mute = v[kMuteRow] > 0.5, solo = v[kSoloRow] > 0.5;
    // A muted pad is dimmed, and so is one that isn't soloed while some pad is.
    const bool dim = mute || (any_solo && !solo);
    const float level = std::clamp(st.hit_flash.size() > pad.note ? st.hit_flash[pad.note] : 0.0f, 0.0f, 1.0f);
    dl->AddRectFilled(cell.min, cell.max,
                      im(mix_toward(resp.hovered ? kCellHover : kCellBase, druvon_color::accent, 0.72f * level)), 3.0f);
    dl->AddRectFilled({cell.min.x + 1.0f, cell.max.y - 2.0f}, {cell.max.x - 1.0f, cell.max.y - 1.0f},
                      im(dim ? Rgba{36, 27, 10, 38} : Rgba{133, 99, 37, 140}));
    const bool drop_here = in_flight && pointer && io.MousePos.x >= cell.min.x && io.MousePos.x <= cell.max.x &&
                           io.MousePos.y >= cell.min.y && io.MousePos.y <= cell.max.y;
    // The drop outline takes the place of the selection's, so a selected pad still shows that it
    // would receive the file.
    if (drop_here) {
      target = pad.note;
      dl->AddRect({cell.min.x + 1.0f, cell.min.y + 1.0f}, {cell.max.x - 1.0f, cell.max.y - 1.0f},
                  im(druvon_color::accent), 3.0f, 0, 2.0f);
    } else if (pad.note == selected) {
      dl->AddRect({cell.min.x + 0.75f, cell.min.y + 0.75f}, {cell.max.x - 0.75f, cell.max.y - 0.75f},
                  im(kSelectedOutline), 3.0f, 0, 1.5f);
    } else {
      // The outline brightens with the hit: `k` runs from 0.2 at rest, which gives the colour (72,
      // 63, 44), to 0.8 at full level.
      const float k = 0.6f * level + 0.2f;
      dl->AddRect({cell.min.x + 0.5f, cell.min.y + 0.5f}, {cell.max.x - 0.5f, cell.max.y - 0.5f},
                  im(Rgba{channel(212.0f * k + 30.0f), channel(148.0f * k + 33.0f), channel(30.0f * k + 38.0f), 255}),
                  3.0f, 0, 1.0f);
    }
    // Past this level the fill is about 40 % accent or more, so the texts and dots turn dark to
    // stay readable.
    const bool lit = level > 0.55f;
    const Rgba text = lit ? kDarkText : dim ? druvon_color::grey : druvon_color::text;
    const Rect name_row{{cell.min.x + 8.0f, cell.min.y + 3.0f}, {std::max(cell.min.x + 9.0f, cell.max.x - 6.0f), cell.min.y + 22.0f}};
    // A low cell has room for the name alone, so its note, dots and tags are left out.
    if (cell.height() < 52.0f) {
      elided_text(dl, name_row, pad.name, 10.5f, text);
    } else {
      elided_text(dl, name_row, pad.name, 12.0f, text);
      family_text(dl, FontFamily::monospace, {cell.min.x + 8.0f, cell.max.y - 13.0f}, kLeftCentre,
                  note_name(pad.note) + " " + std::to_string(pad.note), 9.0f, lit ? kDarkText : druvon_color::grey);
      layer_dots(dl, pad, cell, lit ? Rgba{17, 15, 10, 191} : Rgba{88, 94, 102, 204});
      float tag_right = cell.max.x - 8.0f;
      for (const auto& [on, letter, fill] : {std::tuple{solo, "S", kSoloTag}, std::tuple{mute, "M", kMuteTag}}) {
        if (!on) continue;
        dl->AddRectFilled({tag_right - 13.0f, cell.min.y + 5.0f}, {tag_right, cell.min.y + 18.0f}, im(fill), 2.0f);
        family_text(dl, FontFamily::proportional, {tag_right - 6.5f, cell.min.y + 11.5f}, kCentre, letter, 9.0f,
                    kDarkText);
        // The place moves on only after a drawn tag, so a lone M stands at the right edge and with
        // both on it stands left of the S.
        tag_right -= 16.0f;
      }
      const bool user = std::any_of(st.view_state.samples.begin(), st.view_state.samples.end(),
                                    [&](const Assign& a) { return a.note == pad.note; });
      if (user && cell.width() > 90.0f)
        spaced_label(dl, {cell.min.x + 8.0f, cell.min.y + 30.0f}, kLeftCentre, "YOUR SAMPLE", Rgba{217, 163, 61, 229});
      if (drop_here)
        spaced_label(dl, {cell.centre().x, cell.centre().y + 4.0f}, kCentre, "DROP TO REPLACE", druvon_color::accent);
    }
    if (resp.clicked) {
      st.has_selection = true;
      st.selected_pad = pad.note;
      // The hit was picked among another pad's layers or an earlier view of this one, so a click
      // starts again from the default hit.
      st.selected_hit.reset();
      if (st.clicked_at.size() > pad.note) st.clicked_at[pad.note] = ctx.now;
      // A click can arrive without a valid mouse position; it then plays at 110, as the editor's
      // Play button does.
      const int velocity = pointer ? pad_click_velocity(cell, io.MousePos.y) : 110;
      ctx.run_command_sync("druvon_audition",
                           Json{{"track", std::string(track)}, {"pad", pad.note}, {"velocity", velocity}});
    }
    const std::size_t n = pad.layers.size();
    hover_text(resp, pad.name + " \xC2\xB7 note " + std::to_string(pad.note) + " \xC2\xB7 " + std::to_string(n) +
                         " layer" + (n == 1 ? "" : "s") +
                         " \xC2\xB7 click to play (higher on the pad = harder), drop an audio file to replace");
  }

  // A drop inside the grid is the grid's, whether or not it landed on a pad.
  if (ctx.editor.dropped_files && pointer && io.MousePos.x >= inner.min.x && io.MousePos.x <= inner.max.x &&
      io.MousePos.y >= inner.min.y && io.MousePos.y <= inner.max.y) {
    // Moving the list out leaves the optional holding an emptied vector, so it must also be reset,
    // or the drop would still look pending.
    const std::vector<std::string> files = std::move(*ctx.editor.dropped_files);
    ctx.editor.dropped_files.reset();
    // A drop in the gap between cells or on an empty cell has no target: it is used up without a
    // command. Of several files the first is taken.
    if (target && !files.empty() && !files.front().empty()) {
      st.has_selection = true;
      st.selected_pad = *target;
      st.selected_hit.reset();
      ctx.run_command_sync("druvon_sample_assign",
                           Json{{"track", std::string(track)}, {"pad", *target}, {"file", files.front()}});
    }
  }
}

}  // namespace hm
