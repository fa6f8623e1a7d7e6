/*
 * Draws the details card once per frame from two ends: name, star, description, table picture,
 * macros and tags run down from the top, while the buttons and the save section hang from the
 * bottom edge. The preset comes from the list model, by selection first and by loaded name
 * otherwise. Clicks are gathered while drawing and acted on after the last use of the entry,
 * because an action may change the list it points into.
 */
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "engine/dsp/orvo/patch/mod_text.h"
#include "engine/dsp/orvo/presets/factory_presets.h"
#include "engine/dsp/orvo/recipes/catalogue.h"
#include "engine/dsp/orvo/tables/bank.h"
#include "engine/util/unicode_text.h"
#include "panels/orvo/browser/favourites.h"
#include "panels/orvo/browser/preset_browser.h"
#include "panels/orvo/panel_state.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/theme/fonts.h"
#include "panels/widgets/cache_key.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {


// A paragraph wrapped to the width; its height.
float wrapped(ImDrawList* ui, ImVec2 at, float width, std::string_view text, float size, Rgba colour) {
  ImFont* font = theme_font(FontFamily::proportional, size);
  // ImGui takes a wrap width of zero or less as no wrapping, so a very narrow card still needs a
  // positive width.
  const float w = std::max(width, 10.0f);
  ui->AddText(font, size, at, im(colour), text.data(), text.data() + text.size(), w);
  // Measured with the same font, size and wrap width as the drawn text, because the caller places
  // the picture tile under this height.
  return font->CalcTextSizeA(size, FLT_MAX, w, text.data(), text.data() + text.size()).y;
}

const FactoryPreset* factory_named(std::string_view name) {
  for (const FactoryPreset& p : factory_presets())
    if (p.name == name) return &p;
  return nullptr;
}

// The selection wins over the loaded name. It takes two hops: with `selected` 2 and `filtered` {5,
// 9, 12} the result is entry 12. The pointer leads into `entries` and is good only until that
// vector changes; null means that neither way found one.
const PresetEntry* shown_entry(const PresetList& list, std::string_view loaded) {
  if (list.selected && *list.selected < list.filtered.size()) return &list.entries[list.filtered[*list.selected]];
  for (const PresetEntry& e : list.entries)
    if (e.name == loaded) return &e;
  return nullptr;
}

// The check of a tile: the table and the tile's corners in whole points.
std::uint64_t tile_check(std::size_t table, const Rect& tile) {
  // Rounding keeps the check steady under movements within a point: corners at 10.2 and 10.4 both
  // give 10.
  const float values[] = {static_cast<float>(table), std::round(tile.min.x), std::round(tile.min.y),
                          std::round(tile.max.x), std::round(tile.max.y)};
  return cache_key_id("pick", 0) ^ cache_key_f32(values);
}

// Takes the bottom 62 points of the card plus a rule about 6 above them. The Load row ends at db -
// 76, so moving either one means moving the other.
void save_section(PanelCtx& ctx, ImDrawList* ui, OrvoBrowserState& b, float dl, float dr, float db,
                  std::string_view track) {
  const float v = db - 62.0f;
  // Snapped so that the rule sits at the same fraction of a point for any card height: 432.3
  // becomes 432.5.
  const float line_y = std::round(v - 6.0f) + 0.5f;
  ui->AddLine({dl, line_y}, {dr, line_y}, im(orvo_colour::outline), 1.0f);
  spaced_text(ui, {dl, v + 6.0f}, kLeftCentre, "SAVE THIS SOUND", 8.8f, 1.6f, orvo_colour::dim);
  // On a card narrower than 78 points the box shrinks to zero width instead of turning inside out.
  const Rect box{{dl, v + 18.0f}, {std::max(dl, dr - 78.0f), v + 44.0f}};
  orvo_field_box(ui, box);
  orvo_text_field(box.shrink(8.0f, 4.0f, 8.0f, 4.0f), "orvo_save_name", b.save_name, "Name for your preset", 11.5f, false);
  // Read after the field has run, so a key typed in this frame already counts; a name of white
  // space alone is not ready.
  const bool ready = !trim_unicode(b.save_name).empty();
  const Response save = orvo_chip({{dr - 70.0f, v + 18.0f}, {dr, v + 44.0f}}, widget_id("orvo_save", track, ""), "Save", ready);
  hover_text(save, "Save the current sound as a user preset, available in every project");
  if (save.clicked) orvo_save_sound(ctx, b, track);
}

}  // namespace

// With no entry to show, the card holds the save section alone.
void orvo_preset_details(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const Rect& card,
                         std::string_view track) {
  OrvoBrowserState& b = state.browser;
  const Rect in = orvo_section_card(ui, card, "PRESET", "", orvo_colour::accent);
  const float dl = in.min.x, dt = in.min.y, dr = in.max.x, db = in.max.y;
  if (const PresetEntry* e = shown_entry(b.list, state.preset_name)) {
    const std::string name = e->name;  // the entry may move when the star changes the list
    const Rect nr = family_text(ui, FontFamily::proportional, {dl, dt + 14.0f}, kLeftCentre, name, 18.0f, orvo_colour::bright);
    const bool fav = std::find(b.list.favourites.begin(), b.list.favourites.end(), name) != b.list.favourites.end();
    // The star follows the measured end of the name. Its hit square is 22 points wide, larger than
    // the painted star, to make it easier to click.
    const ImVec2 sc{nr.max.x + 16.0f, dt + 14.0f};
    const Response star = interact({sc.x - 11.0f, sc.y - 11.0f}, {sc.x + 11.0f, sc.y + 11.0f},
                                   widget_id("orvo_dfav", "orvo", "details"));
    paint_star(ui, sc, 7.5f, fav, fav ? orvo_colour::macro : star.hovered ? orvo_colour::text : orvo_colour::dim);
    hover_text(star, fav ? "Remove from favourites" : "Add to favourites");
    spaced_text(ui, {dl, dt + 32.0f}, kLeftCentre, orvo_upper_ascii(e->category), 8.8f, 1.6f,
                e->is_user ? orvo_colour::macro : orvo_colour::accent);
    const float text_h = wrapped(ui, {dl, dt + 46.0f}, dr - dl, e->description.empty() ? "Your own preset." : e->description,
                                 12.0f, orvo_colour::text);

    // One capped index serves the picture, its check and the caption, so the three agree: a stored
    // 500 becomes 159 in each.
    const std::size_t table = std::min<std::size_t>(e->osc1_table, 159);
    const float tile_top = dt + 46.0f + text_h + 10.0f;
    // About a third of the space above the save section, within limits: dt = 100 and db = 574 give
    // 400 * 0.34 = 136 points, while a card 200 points high gives 42.8, raised to 90.
    const Rect tile{{dl, tile_top}, {dr, tile_top + std::clamp((db - 74.0f - dt) * 0.34f, 90.0f, 170.0f)}};
    ui->AddRectFilled(tile.min, tile.max, im(orvo_colour::track), 4.0f);
    const auto preview = WavetableBank::preview(table);
    // The id is the same for each preset shown; the table and the tile's corners enter through the
    // check alone.
    if (const PictureShape pic = cached_table_picture(state.picture_cache, *ui, cache_key_id("pdetail", 0),
                                                      tile_check(table, tile), tile, *preview, orvo_colour::accent))
      paint_picture_mesh(ui, *pic);
    ui->AddRect({tile.min.x + 0.5f, tile.min.y + 0.5f}, {tile.max.x - 0.5f, tile.max.y - 0.5f}, im(orvo_colour::outline), 4.0f, 0, 1.0f);
    spaced_text(ui, {dl + 8.0f, tile.max.y - 10.0f}, kLeftCentre,
                "OSC 1  \xC2\xB7  " + std::string(factory_table_facts(table).name) + "  \xC2\xB7  " +
                    std::to_string(std::max<std::uint64_t>(preview->frames, 1)) + " FRAMES",
                8.8f, 1.6f, orvo_colour::dim);

    float y = tile.max.y + 12.0f;
    // List entries carry no parameters, so the macro targets are read from the factory preset of
    // this name. Without one the block is skipped and the tags move up.
    if (const FactoryPreset* fp = factory_named(name)) {
      spaced_text(ui, {dl, y + 4.0f}, kLeftCentre, "MACROS", 8.8f, 1.6f, orvo_colour::dim);
      y += 14.0f;
      for (std::size_t m = 0; m < 4; ++m) {
        family_text(ui, FontFamily::monospace, {dl, y + 8.0f}, kLeftCentre, std::to_string(m + 1), 10.0f, orvo_colour::macro);
        const std::string drives = orvo_macro_targets_text(fp->params, m);
        elided_text(ui, {{dl + 16.0f, y}, {dr, y + 16.0f}}, drives.empty() ? "\xE2\x80\x94" : drives, 11.0f, orvo_colour::text);
        y += 17.0f;
      }
      y += 6.0f;
    }
    // The tags are the first thing to give way on a short card: their row must end more than 10
    // points above the buttons.
    if (!e->tags.empty() && db - 114.0f > y + 18.0f) {
      std::string line;
      std::size_t i = 0;
      while (i < e->tags.size()) {
        // The last word has no space after it, so `find` gives npos and the size takes its place.
        // "bass warm" yields 0..4 and 5..9, then i = 10 ends the loop; a doubled space gives an
        // empty piece, which is skipped.
        const std::size_t j = std::min(e->tags.find(' ', i), e->tags.size());
        if (j > i) line += (line.empty() ? "#" : "  #") + e->tags.substr(i, j - i);
        i = j + 1;
      }
      elided_text(ui, {{dl, y}, {dr, y + 16.0f}}, line, 10.5f, orvo_colour::dim);
    }

    const float w = (dr - dl - 8.0f) / 2.0f;
    const Response load = orvo_chip({{dl, db - 104.0f}, {dl + w, db - 76.0f}}, widget_id("orvo_dload", track, ""), "Load", true);
    hover_text(load, "Put it on the track (Enter or double-click). One undo step.");
    const Response play = orvo_chip({{dl + w + 8.0f, db - 104.0f}, {dr, db - 76.0f}}, widget_id("orvo_dplay", track, ""),
                                    "\xE2\x96\xB6  Audition", false);
    hover_text(play, "Hear it through the preview output; the track does not change");
    // At most one action runs per frame. It gets the copied `name`, and nothing after this point
    // reads `e`.
    if (star.clicked) {
      orvo_set_favourite(ctx, b, name, !fav);
    } else if (load.clicked) {
      orvo_load_preset(ctx, b, track, name);
    } else if (play.clicked) {
      orvo_queue_audition(b, name, ctx.now);
    }
  }
  save_section(ctx, ui, b, dl, dr, db, track);
}

}  // namespace hm
