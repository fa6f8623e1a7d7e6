/*
 * Runs the preset browser as one pass per frame: it builds the list when needed, draws the sidebar
 * and search row, filters, applies keys, draws the visible rows and then acts on clicks. Selection
 * and row clicks are positions in the filtered list, which in turn holds indices into the entries.
 * Changing the query or filter here therefore clears the selection, and filtering runs again
 * before the rows are drawn. Keys are taken before the search field and used only after filtering,
 * when the row count is known. A due audition is sent last, so a selection can sound in the frame
 * that made it.
 */
#include "panels/orvo/browser/preset_browser.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"
#include "panels/orvo/browser/favourites.h"
#include "panels/orvo/panel_state.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/theme/fonts.h"
#include "panels/widgets/text.h"
#include "panels/widgets/text_field.h"

namespace hm {
namespace {

// An idle star is darker than any text.
constexpr Rgba kIdleStar = rgb(0x2C454C);
// One wheel notch moves every Orvo list by this many points.


struct RowClicks {
  // Filled while the rows are drawn and acted on afterwards, so no command runs in mid-list. The
  // star carries its own copy of the name; the positions below hold only until the next filtering.
  std::optional<std::pair<std::string, bool>> star;  // name, favourite after the click
  std::optional<std::size_t> select, load;           // positions in `filtered`
};

// An old position would point at a different preset under the new filter, so the selection goes
// and the scroll returns to the top. This does not filter by itself: the caller must do so before
// it reads positions again.
void set_filter(OrvoBrowserState& b, const BrowserFilter& f) {
  b.list.filter = f;
  b.scroll = 0.0f;
  b.list.selected.reset();
}

void sidebar(ImDrawList* ui, OrvoBrowserState& b, const Rect& card) {
  const Rect in = orvo_section_card(ui, card, "LIBRARY", "", orvo_colour::accent);
  // The rows share the height left after 30 px, 22 of which the CATEGORIES line uses. An inner
  // height of 570 gives 540 / 27 = 20 per row; the clamp keeps rows between 17 and 24.
  const float h = std::clamp((in.max.y - in.min.y - 30.0f) / 27.0f, 17.0f, 24.0f);
  float y = in.min.y;
  orvo_browser_filter_row(ui, b, in, y, h, {FilterKind::All}, "All presets");
  orvo_browser_filter_row(ui, b, in, y, h, {FilterKind::Fav}, "Favourites");
  orvo_browser_filter_row(ui, b, in, y, h, {FilterKind::Recent}, "Recent");
  orvo_browser_filter_row(ui, b, in, y, h, {FilterKind::User}, "Yours");
  spaced_text(ui, {in.min.x, y + 12.0f}, kLeftCentre, "CATEGORIES", 8.8f, 1.6f, orvo_colour::dim);
  // Each filter row moves y on by itself through its reference parameter; only this caption needs
  // a manual step.
  y += 22.0f;
  for (std::size_t i = 0; i < kOrvoPresetCategories.size(); ++i)
    orvo_browser_filter_row(ui, b, in, y, h, BrowserFilter::factory(i), orvo_category_label(kOrvoPresetCategories[i]));
}

void list_row(ImDrawList* ui, OrvoBrowserState& b, std::string_view loaded, std::size_t pos, const Rect& row,
              const Rect& clip, bool compact, RowClicks& clicks) {
  // Two lookups: with filtered holding 4 and 9, position 1 shows entry 9. The position must be
  // below the filtered count.
  const PresetEntry& e = b.list.entries[b.list.filtered[pos]];
  const bool selected = b.list.selected == pos;
  const float cy = (row.min.y + row.max.y) * 0.5f;
  const ImVec2 star{row.min.x + 16.0f, cy};
  // The hit areas of star and row are cut to the visible list, so a row scrolled half out takes no
  // clicks above or below it.
  const ImVec2 sa{star.x - 11.0f, std::max(star.y - 11.0f, clip.min.y)};
  const ImVec2 sz{star.x + 11.0f, std::min(star.y + 11.0f, clip.max.y)};
  // The star goes first: of two controls under the pointer the first one takes it.
  const Response s = interact(sa, {sz.x, std::max(sa.y, sz.y)}, widget_id("orvo_pstar", "orvo", e.name));
  // The user flag is part of the id, so a factory and a user preset of the same name stay separate
  // rows to the pointer.
  const Response r = interact({row.min.x, std::max(row.min.y, clip.min.y)}, {row.max.x, std::min(row.max.y, clip.max.y)},
                              widget_id("orvo_pre", e.name, e.is_user ? "1" : "0"));
  // One background at most: selection beats hover, and hover beats the stripe on even positions.
  if (selected)
    ui->AddRectFilled(row.min, row.max, im(at_alpha(orvo_colour::accent, 33)), 5.0f);
  else if (r.hovered)
    ui->AddRectFilled(row.min, row.max, im(orvo_colour::box_hot), 5.0f);
  else if (pos % 2 == 0)
    ui->AddRectFilled(row.min, row.max, im(at_alpha(orvo_colour::box, 140)), 5.0f);
  if (selected)
    ui->AddRect({row.min.x + 0.5f, row.min.y + 0.5f}, {row.max.x - 0.5f, row.max.y - 0.5f}, im(at_alpha(orvo_colour::accent, 140)),
                5.0f, 0, 1.0f);

  const bool fav = std::find(b.list.favourites.begin(), b.list.favourites.end(), e.name) != b.list.favourites.end();
  paint_star(ui, star, 6.5f, fav, fav ? orvo_colour::macro : s.hovered ? orvo_colour::text : kIdleStar);
  hover_text(s, fav ? "Remove from favourites" : "Add to favourites");

  // Space kept on the right for the category and the LOADED mark. Zero in compact mode gives the
  // text that width and also turns off the block that paints them.
  const float c = compact ? 0.0f : 90.0f;
  const bool is_loaded = e.name == loaded;
  const float text_right = row.max.x - c - 10.0f;
  elided_text(ui, {{row.min.x + 32.0f, row.min.y + 2.0f}, {text_right, row.min.y + (compact ? 19.0f : 21.0f)}}, e.name,
              12.5f, is_loaded ? orvo_colour::chip_text : orvo_colour::bright);
  const bool plain_user = e.is_user && e.description.empty();
  elided_text(ui, {{row.min.x + 32.0f, row.min.y + (compact ? 18.0f : 21.0f)}, {text_right, row.max.y}},
              plain_user ? std::string_view("your preset") : std::string_view(e.description), 10.5f,
              e.is_user ? orvo_colour::macro : orvo_colour::text);
  if (c > 0.0f) {
    spaced_text(ui, {row.max.x - 10.0f, row.min.y + 12.0f}, kRightCentre, orvo_upper_ascii(e.category), 8.8f, 1.6f,
                e.is_user ? orvo_colour::macro : at_alpha(orvo_colour::accent, 178));
    if (is_loaded) spaced_text(ui, {row.max.x - 10.0f, row.min.y + 29.0f}, kRightCentre, "LOADED", 8.8f, 1.6f, orvo_colour::highlight);
  }
  // The order settles clicks that overlap: a star click never selects the row too, and a double
  // click loads instead of only selecting.
  if (s.clicked)
    clicks.star = std::pair{e.name, !fav};
  else if (r.double_clicked)
    clicks.load = pos;
  else if (r.clicked)
    clicks.select = pos;
}

}  // namespace

// The salt is the only varying part of the id, so two fields shown together need different ones.
bool orvo_text_field(const Rect& r, std::string_view salt, std::string& text, const char* hint, float size, bool focus) {
  return string_field(r, widget_id(salt, "orvo", "field"), text, hint, size, focus,
                      {.frameless = true, .text = orvo_colour::bright});
}

void orvo_field_box(ImDrawList* ui, const Rect& box) {
  ui->AddRectFilled(box.min, box.max, im(orvo_colour::track), 5.0f);
  ui->AddRect({box.min.x + 0.5f, box.min.y + 0.5f}, {box.max.x - 0.5f, box.max.y - 0.5f}, im(orvo_colour::outline_hot), 5.0f, 0, 1.0f);
}

// Returns the smallest move that brings the whole row into view. With pitch 44 and view 200,
// position 5 spans 220 to 264: scroll 0 becomes 264 - 200 = 64, scroll 300 becomes 220, and scroll
// 100 stays.
float orvo_scroll_to_show(float scroll, std::size_t position, float pitch, float view) {
  const float top = static_cast<float>(position) * pitch;
  if (scroll > top) return top;
  if (top + pitch > scroll + view) return top + pitch - view;
  return scroll;
}

void orvo_browser_filter_row(ImDrawList* ui, OrvoBrowserState& b, const Rect& content, float& y, float row_height,
                             const BrowserFilter& filter, std::string_view label) {
  const float cl = content.min.x, cr = content.max.x;
  // The box ends 2 px short of the row, which leaves a gap before the next one.
  const ImVec2 a{cl - 4.0f, y}, z{cr + 4.0f, y + row_height - 2.0f};
  const Response r = interact(a, {z.x, std::max(a.y, z.y)}, widget_id("orvo_cat", "orvo", filter.text()));
  const bool present = b.list.filter == filter;
  if (present) {
    ui->AddRectFilled(a, z, im(at_alpha(orvo_colour::accent, 30)), 4.0f);
    ui->AddRectFilled(a, {a.x + 2.0f, z.y}, im(orvo_colour::accent), 1.0f);
  } else if (r.hovered) {
    ui->AddRectFilled(a, z, im(orvo_colour::box), 4.0f);
  }
  const std::size_t count = orvo_browser_filter_count(b.list, filter);
  const float cy = (a.y + z.y) * 0.5f;
  family_text(ui, FontFamily::proportional, {cl + 6.0f, cy}, kLeftCentre, label, 11.5f,
              present ? orvo_colour::bright : count > 0 ? orvo_colour::text : orvo_colour::dim);
  family_text(ui, FontFamily::monospace, {cr - 4.0f, cy}, kRightCentre, std::to_string(count), 9.5f, orvo_colour::dim);
  // The highlight above was chosen before this click, so it follows on the next frame, while the
  // sidebar's caller filters the list later in this one.
  if (r.clicked) set_filter(b, filter);
  y += row_height;
}

void orvo_preset_browser(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const Rect& area,
                         std::string_view track, bool compact) {
  OrvoBrowserState& b = state.browser;
  PresetList& list = b.list;
  const std::string& loaded = state.preset_name;
  const float x0 = area.min.x, y0 = area.min.y, x1 = area.max.x, y1 = area.max.y;

  if (!b.built) {
    orvo_build_preset_list(b);
    // Positions exist only after filtering, so this must come before the search for the loaded
    // preset.
    orvo_refilter_presets(list);
    b.focus_search = true;
    list.selected.reset();
    for (std::size_t j = 0; j < list.filtered.size(); ++j)
      if (list.entries[list.filtered[j]].name == loaded) {
        list.selected = j;
        // Puts the loaded row 120 px below the top of the list: position 10 gives 440 - 120 = 320,
        // and position 2 gives 0 as there is nothing above to scroll to. The clamp further down
        // corrects a value past the end.
        b.scroll = std::max(static_cast<float>(j) * 44.0f - 120.0f, 0.0f);
        break;
      }
  }
  orvo_request_favourites(ctx, b);

  // An area 1200 wide gives a sidebar of 196 and details of 330; with two gaps of 10 the list
  // keeps 654. That passes both width tests below, so the AUDITION pill and the Done chip appear.
  const float S = compact ? 0.0f : 196.0f;
  const float D = !compact && area.width() > 1080.0f ? 330.0f : 0.0f;
  if (S > 0.0f) sidebar(ui, b, {{x0, y0}, {x0 + S, y1}});
  const float L = S > 0.0f ? x0 + S + 10.0f : x0, R = D > 0.0f ? x1 - D - 10.0f : x1;
  const Rect in = orvo_section_card(ui, {{L, y0}, {R, y1}}, "", "", orvo_colour::accent);
  const float cl = in.min.x, cr = in.max.x, cb = in.max.y;

  // The search box, with the list's keys taken out before its field can see them.
  const float box_w = std::clamp(0.42f * (R - L), 160.0f, 360.0f);
  const Rect box{{L + 10.0f, y0 + 6.0f}, {L + 10.0f + box_w, y0 + 32.0f}};
  const float bcy = box.centre().y;
  orvo_field_box(ui, box);
  ui->AddCircle({box.min.x + 12.0f, bcy - 1.0f}, 4.5f, im(orvo_colour::dim), 16, 1.2f);
  ui->AddLine({box.min.x + 15.5f, bcy + 2.5f}, {box.min.x + 19.0f, bcy + 6.0f}, im(orvo_colour::dim), 1.2f);
  BrowserKeys keys = orvo_browser_keys();
  // Focus is asked for once: the flag is cleared before the field runs, or it would pull the focus
  // back every frame.
  const bool focus = b.focus_search;
  b.focus_search = false;
  if (orvo_text_field(box.shrink(26.0f, 4.0f, 6.0f, 3.0f), "orvo_search", list.query, "Search name, tag or sound\xE2\x80\xA6",
                 12.0f, focus)) {
    b.scroll = 0.0f;
    list.selected.reset();
  }
  // Only the toolkit's key durations return here. The step, Enter and Escape stay in keys for the
  // list handling below.
  keys.give_back();
  // Runs even when the query did not change, since the sidebar drawn above may have set another
  // filter.
  orvo_refilter_presets(list);

  if (compact) {
    // The first four must stand in the order of the FilterKind values, because the selection is
    // cast to and from them. Categories follow, so option 6 is category 2.
    std::vector<std::string_view> options = {"All", "Favourites", "Recent", "Yours"};
    options.insert(options.end(), kOrvoPresetCategories.begin(), kOrvoPresetCategories.end());
    const std::size_t sel = list.filter.kind == FilterKind::Factory ? 4 + list.filter.category
                                                                     : static_cast<std::size_t>(list.filter.kind);
    if (const auto k = orvo_dropdown({{box.max.x + 12.0f, y0 + 8.0f}, {box.max.x + 112.0f, y0 + 30.0f}},
                                     widget_id("orvo_ccat", track, ""), options, sel, orvo_colour::bright)) {
      set_filter(b, *k >= 4 ? BrowserFilter::factory(*k - 4) : BrowserFilter{static_cast<FilterKind>(*k)});
      // Filtered again at once, so the count and rows below already match the choice.
      orvo_refilter_presets(list);
    }
  }
  spaced_text(ui, {box.max.x + (compact ? 120.0f : 12.0f), bcy}, kLeftCentre, std::to_string(list.filtered.size()) + " SHOWN",
              8.8f, 1.6f, orvo_colour::dim);

  if (R - L > 520.0f) {
    const Response pill = orvo_toggle_pill({{R - 122.0f, y0 + 8.0f}, {R - 10.0f, y0 + 30.0f}}, widget_id("orvo_auto", track, ""),
                                           "AUDITION", !b.audition_off, orvo_colour::highlight);
    hover_text(pill, "Play each preset as you select it (click or the arrow keys). Enter or double-click loads it.");
    if (pill.clicked) b.audition_off = !b.audition_off;
  }
  if (R - L > 620.0f) {
    const Response done = orvo_chip({{R - 202.0f, y0 + 8.0f}, {R - 130.0f, y0 + 30.0f}}, widget_id("orvo_bclose", track, ""),
                                     "Done", false);
    hover_text(done, "Back to the instrument (Esc)");
    if (done.clicked) {
      orvo_close_browser(ctx, b, state.view, state.previous_view);
      // Leaves before the keys, rows and pending audition are handled, as the browser has just
      // been closed.
      return;
    }
  }

  bool chips = false;
  if (!compact && !list.tag_counts.empty()) {
    chips = true;
    float x = box.min.x;
    const float ty = box.max.y + 8.0f;
    // The tag is copied here and applied after the loop, because filtering works on the same list
    // that owns the tags being walked.
    std::optional<std::string> picked;
    for (const auto& [tag, count] : list.tag_counts) {
      const std::string n = std::to_string(count);
      const float w = text_width(FontFamily::proportional, 10.5f, tag) + text_width(FontFamily::monospace, 8.5f, n) + 26.0f;
      // Chips stay on one row: the first that does not fit ends it, and later tags are not shown.
      if (x + w > R - 10.0f) break;
      const Response r = interact({x, ty}, {x + w, ty + 20.0f}, widget_id("orvo_tag", "orvo", tag));
      ui->AddRectFilled({x, ty}, {x + w, ty + 20.0f}, im(r.hovered ? orvo_colour::box_hot : orvo_colour::box), 10.0f);
      family_text(ui, FontFamily::proportional, {x + 9.0f, ty + 10.0f}, kLeftCentre, tag, 10.5f, orvo_colour::text);
      family_text(ui, FontFamily::monospace, {x + w - 8.0f, ty + 10.0f}, kRightCentre, n, 8.5f, orvo_colour::dim);
      hover_text(r, "Add this tag to the search");
      if (r.clicked) picked = tag;
      x += w + 6.0f;
    }
    if (picked) {
      // A space is added only after visible text: "warm" and the tag "pad" give "warm pad".
      if (!trim_unicode(list.query).empty()) list.query += ' ';
      list.query += *picked;
      b.scroll = 0.0f;
      list.selected.reset();
      orvo_refilter_presets(list);
    }
  }

  const float P = compact ? 38.0f : 44.0f;
  // With chips the list starts 36 below the box: 8 of gap, 20 of chip and 8 more.
  const float T = box.max.y + (chips ? 36.0f : 10.0f), B = cb;
  // The right edge leaves 8 px for the scroll bar. V drops to zero or below when the area is too
  // short, which the tests further down rely on to skip rows and bar.
  const float RL = cl - 2.0f, RR = cr + 2.0f - 8.0f, V = B - T;
  const std::size_t count = list.filtered.size();

  if (keys.step != 0 && count > 0) {
    // Worked in signed numbers so a step past the start cannot wrap: position 3 with step -10
    // gives -7, clamped to 0. With no selection, a step in either direction picks the first row.
    const std::size_t pos =
        list.selected ? static_cast<std::size_t>(std::clamp<long long>(static_cast<long long>(*list.selected) + keys.step, 0,
                                                                        static_cast<long long>(count) - 1))
                      : 0;
    list.selected = pos;
    b.scroll = orvo_scroll_to_show(b.scroll, pos, P, V);
    if (!b.audition_off) orvo_queue_audition(b, list.entries[list.filtered[pos]].name, ctx.now);
  }
  // Comes after the step, so Enter loads the row reached in this same frame. The bound matters
  // because taking a star off can shorten the Favourites list without clearing the selection.
  if (keys.enter && list.selected && *list.selected < count)
    orvo_load_preset(ctx, b, track, list.entries[list.filtered[*list.selected]].name);
  if (keys.escape) {
    orvo_close_browser(ctx, b, state.view, state.previous_view);
    return;
  }

  const Rect lr{{cl - 2.0f, T}, {cr + 2.0f, std::max(T, B)}};
  // Wheel up is positive in ImGui, so it lowers the scroll.
  if (ImGui::IsMouseHoveringRect(lr.min, lr.max, false)) b.scroll -= ImGui::GetIO().MouseWheel * kOrvoWheelStep;
  // The furthest scroll: 20 rows of 44 in a view of 400 give 880 - 400 = 480, and a list that fits
  // gives 0.
  const float M = std::max(static_cast<float>(count) * P - V, 0.0f);
  // NaN is tested apart because clamp lets it through, and the kept scroll would then carry it
  // into every later frame.
  b.scroll = std::isnan(b.scroll) ? 0.0f : std::clamp(b.scroll, 0.0f, std::isnan(M) ? 0.0f : M);

  RowClicks clicks;
  if (V > 0.0f) {
    ui->PushClipRect(lr.min, lr.max, true);
    // Only rows touching the view are drawn: scroll 100, pitch 44 and view 400 give positions 2 to
    // 11, the first starting 12 px above the list and cut by the clip rectangle.
    const std::size_t first = saturating_cast<std::size_t>(std::floor(b.scroll / P));
    const std::size_t end = std::min(saturating_cast<std::size_t>(std::ceil((b.scroll + V) / P)), count);
    for (std::size_t pos = first; pos < end; ++pos) {
      const float top = T + static_cast<float>(pos) * P - b.scroll;
      list_row(ui, b, loaded, pos, {{RL, top}, {RR, top + P - 3.0f}}, lr, compact, clicks);
    }
    ui->PopClipRect();
  }
  if (count == 0) {
    // Stays for the All and category filters; the other three replace it with their own hint.
    std::string_view message = "Nothing matches. Try fewer words.";
    if (list.filter.kind == FilterKind::Fav) message = "No favourites yet: click the star on a preset.";
    if (list.filter.kind == FilterKind::Recent) message = "Presets you load show up here.";
    if (list.filter.kind == FilterKind::User) message = "Save a sound below to make it yours.";
    family_text(ui, FontFamily::proportional, {(cl + cr) * 0.5f, T + 40.0f}, kCentre, message, 11.5f, orvo_colour::dim);
  }
  // No bar for a list squeezed to no height (an empty one would get an infinite thumb).
  if (V > 0.0f && M > 0.0f) {
    ui->AddRectFilled({cr - 2.0f, T}, {cr + 2.0f, B}, im(orvo_colour::track), 2.0f);
    // The thumb is to the view as the view is to the whole list: 400 * 400 / 880 is about 182. It
    // never gets shorter than 24, so it stays visible in long lists.
    const float th = std::max(V * V / (static_cast<float>(count) * P), 24.0f);
    // Scroll 0 puts the thumb at T, and the furthest scroll puts its lower end at B.
    const float tt = T + (V - th) * b.scroll / M;
    ui->AddRectFilled({cr - 2.0f, tt}, {cr + 2.0f, tt + th}, im(orvo_colour::outline_hot), 2.0f);
  }

  // A star click leaves the selection alone. Under the Favourites filter, a row whose star was
  // removed is still drawn in this frame.
  if (clicks.star) {
    orvo_set_favourite(ctx, b, clicks.star->first, clicks.star->second);
  } else if (const auto pos = clicks.load ? clicks.load : clicks.select) {
    list.selected = *pos;
    const std::string& name = list.entries[list.filtered[*pos]].name;
    // The first click of a double click may already have queued or started an audition; loading
    // stops it and drops what is waiting.
    if (clicks.load)
      orvo_load_preset(ctx, b, track, name);
    else if (!b.audition_off)
      orvo_queue_audition(b, name, ctx.now);
  }

  if (D > 0.0f) orvo_preset_details(ctx, ui, state, {{x1 - D, y0}, {x1, y1}}, track);
  // Last, so an audition queued above with the present time can go out in this same frame.
  orvo_send_pending_audition(ctx, b);
}

}  // namespace hm
