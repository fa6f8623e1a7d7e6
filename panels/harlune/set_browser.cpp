// The CHORD SETS browser: search, mood chips and a genre list with counts over a scrolling grid
// of set cards; a click chooses the set, a double click also closes the browser.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/harlune/key_map.h"
#include "engine/harlune/library.h"
#include "engine/util/unicode_text.h"
#include "panels/harlune/harlune_sections.h"
#include "panels/harlune/library_filter.h"
#include "panels/kit/titled_card.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"
#include "panels/widgets/text_field.h"

namespace hm {
namespace {

// Works byte by byte, so it can only change letters that take one byte. The cast to unsigned char
// matters: std::toupper is undefined for the negative values a plain char can hold.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool blank(std::string_view text) { return unicode_words(text).empty(); }

// Collects the genre of every set, then sorts before std::unique, which removes only neighbouring
// duplicates. "all" goes in last and at the front, so it stays at index 0 whatever the sort order.
// The list is therefore never empty, and chord_set_browser relies on that when it falls back to
// genres.front().
std::vector<std::string> set_genre_rows() {
  std::vector<std::string> genres;
  for (const ChordSet& s : chord_sets()) genres.push_back(s.genre);
  std::sort(genres.begin(), genres.end());
  genres.erase(std::unique(genres.begin(), genres.end()), genres.end());
  genres.insert(genres.begin(), "all");
  return genres;
}

void set_card(PanelCtx& ctx, ImDrawList* ui, const Rect& r, std::string_view track, HarlunePanelState& state,
              const ChordSet& set, std::size_t k) {
  // The library position comes from pointer arithmetic, so `set` must be an element of
  // chord_sets() itself; a copy of a set would give a meaningless index.
  const std::size_t library_index = static_cast<std::size_t>(&set - chord_sets().data());
  // The id joins the grid position and the library position, for example "0/17". When a filter
  // puts another set in the same place, that card gets a new id and doesn't inherit the pointer
  // state of the old one.
  const Response hit = interact(r.min, r.max,
                                widget_id("hrl_set", kHarluneScope, std::to_string(k) + "/" + std::to_string(library_index)));
  const bool active = harlune_slug(set.name) == state.view.set_slug;
  ui->AddRectFilled(r.min, r.max, im(active ? harlune_color::chosen : hit.hovered ? harlune_color::button_hover
                                                                                  : harlune_color::button),
                    4.0f);
  if (active) ui->AddRect(r.min, r.max, im(harlune_color::amber), 4.0f, 0, 1.0f);
  const float x = r.min.x, y = r.min.y, right = r.max.x - 6.0f;
  const Rect name = weighted_text(ui, {x + 9.0f, y + 12.0f}, kLeftCentre, set.name, 12.5f, 510.0f, harlune_color::bright);
  std::string details = set.genre + "  \xC2\xB7  " + key_label(set.key) + "  \xC2\xB7  ";
  for (std::size_t i = 0; i < set.moods.size(); ++i) details += (i ? " " : "") + set.moods[i];
  // The details start 8 px after the measured end of the name, so a long name on a narrow card
  // leaves them out.
  if (right > name.max.x + 8.0f)
    elided_text(ui, {{name.max.x + 8.0f, y + 4.0f}, {right, y + 20.0f}}, details, 9.5f, harlune_color::label);
  if (right > x + 9.0f) {
    elided_text(ui, {{x + 9.0f, y + 21.0f}, {right, y + 38.0f}}, set.about, 10.5f, harlune_color::dim);
    std::string chords;
    for (const Chord& c : resolve_set_chords(set, std::nullopt).main)
      chords += (chords.empty() ? "" : "  ") + chord_symbol_text(c);
    elided_text(ui, {{x + 9.0f, y + 39.0f}, {right, y + 64.0f}}, chords, 11.0f, rgb(0x86C3D2));
  }
  hover_text(hit, set.about);
  if (hit.clicked) ctx.run_command_sync("harlune_set", Json{{"track", std::string(track)}, {"set", set.name}});
  // The first click of a double click chose the set already.
  if (hit.double_clicked) state.browser_open = false;
}

}  // namespace

// Lays the chips out left to right with 4 px between them and stops at the first that would pass
// `limit`. The result can be shorter than `labels`, but rect i still belongs to label i. A label
// 26 px wide makes a chip of 40 px, and the next one starts 44 px further on.
std::vector<Rect> harlune_chip_row(std::span<const std::string_view> labels, float x, float top, float limit) {
  std::vector<Rect> out;
  for (std::string_view l : labels) {
    const float w = 14.0f + text_width(FontFamily::proportional, 10.0f, l);
    if (x + w > limit) break;
    out.push_back({{x, top}, {x + w, top + 16.0f}});
    x += w + 4.0f;
  }
  return out;
}

bool harlune_chip(ImDrawList* ui, const Rect& r, ImGuiID id, std::string_view text, bool chosen, Rgba chosen_fill) {
  const Response hit = interact(r.min, r.max, id);
  ui->AddRectFilled(r.min, r.max, im(chosen ? chosen_fill : hit.hovered ? harlune_color::button_hover : harlune_color::button),
                    8.0f);
  family_text(ui, FontFamily::proportional, r.centre(), kCentre, text, 10.0f,
              chosen ? harlune_color::bright : harlune_color::dim);
  return hit.clicked;
}

// One column more than the number of whole 300 px steps: 299 gives 1, 300 gives 2, 650 gives 3.
// The result is at least 1 even for a negative width, so callers may divide by it.
std::size_t set_grid_columns(float grid_width) {
  return static_cast<std::size_t>(std::max(std::floor(grid_width / 300.0f), 0.0f)) + 1;
}

// Shares the height among the rows and holds each between 14 and 22 px. A list 204 px high gives
// 20 px for 10 rows, 22 for 3 rows and 14 for 40 rows. An empty list counts as one row to avoid
// dividing by zero.
float set_genre_row_height(float list_height, std::size_t rows) {
  return std::min(std::max((list_height - 4.0f) / static_cast<float>(std::max<std::size_t>(rows, 1)), 14.0f), 22.0f);
}

void chord_set_browser(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                       HarlunePanelState& state) {
  const Rect I = titled_card(ui, rect, "CHORD SETS", harlune_color::amber);
  const float cx0 = rect.min.x, cy0 = rect.min.y, cx1 = rect.max.x;
  const std::vector<std::string> genres = set_genre_rows();
  // An index past the end of the genre list filters as "all".
  const std::string& genre_text = state.genre_index < genres.size() ? genres[state.genre_index] : genres.front();
  const std::optional<std::string_view> mood =
      state.mood_filter && *state.mood_filter < 12 ? std::optional<std::string_view>(kHarluneMoods[*state.mood_filter])
                                                   : std::nullopt;
  // A search text without any words counts as no search, so typing only spaces doesn't empty the
  // grid.
  const std::optional<std::string_view> query =
      blank(state.set_search) ? std::nullopt : std::optional<std::string_view>(state.set_search);
  // The filter runs before the chips and genre rows take their clicks, so a click changes the grid
  // on the next call.
  const std::vector<const ChordSet*> shown = filter_sets(chord_sets(), genre_text, mood, query);

  spaced_label(ui, {cx0 + 97.0f, cy0 + 12.5f}, kRightCentre, std::to_string(shown.size()), harlune_color::label);
  string_field({{cx0 + 110.0f, cy0 + 3.0f}, {cx0 + 330.0f, cy0 + 21.0f}}, widget_id("hrl_setsearch", kHarluneScope, ""),
               state.set_search, "Search name, genre, mood", 11.0f);
  const Rect close{{cx1 - 66.0f, cy0 + 3.0f}, {cx1 - 8.0f, cy0 + 21.0f}};
  const Response c = interact(close.min, close.max, widget_id("hrl_close", kHarluneScope, ""));
  chip_button(close, c, "Close", false, harlune_color::amber);
  if (c.clicked) state.browser_open = false;

  const std::vector<Rect> chips = harlune_chip_row(kHarluneMoods, cx0 + 344.0f, cy0 + 4.0f, (cx1 - 66.0f) - 10.0f);
  for (std::size_t i = 0; i < chips.size(); ++i)
    if (harlune_chip(ui, chips[i], widget_id("hrl_mood", kHarluneScope, std::to_string(i)), kHarluneMoods[i],
                  state.mood_filter == i, rgb(0x7D643B))) {
      // Clicking the chosen chip clears the filter. An empty optional never equals i, so with no
      // mood chosen any chip sets one.
      state.mood_filter = state.mood_filter == i ? std::nullopt : std::optional<std::size_t>(i);
      state.set_scroll = 0.0f;
    }
  // The search field, Close and the chips sit in the title row, so they work even when the card
  // has no room for a body.
  if (I.width() <= 0.0f || I.height() <= 0.0f) return;

  const float ix0 = I.min.x, iy0 = I.min.y, ix1 = I.max.x, iy1 = I.max.y;
  const float r = set_genre_row_height(I.height(), genres.size());
  for (std::size_t j = 0; j < genres.size(); ++j) {
    const float y = iy0 + static_cast<float>(j) * r;
    // Rows that don't fit are left out, as this list doesn't scroll. With 40 genres in 204 px,
    // rows are 14 px apart and 12 px high, so 14 of them are drawn.
    if (y + r - 2.0f > iy1) break;
    const Rect row{{ix0, y}, {ix0 + 120.0f, y + r - 2.0f}};
    std::size_t count = 0;
    // The count follows the mood and the search but not the chosen genre, so each row tells how
    // many cards picking it would show.
    for (const ChordSet& s : chord_sets())
      if ((j == 0 || s.genre == genres[j]) && set_matches(s, std::nullopt, mood, query)) ++count;
    const Response hit = interact(row.min, row.max, widget_id("hrl_gen", kHarluneScope, std::to_string(j)));
    const bool chosen = j == state.genre_index;
    if (chosen) ui->AddRectFilled(row.min, row.max, im(rgb(0x625238)), 3.0f);
    else if (hit.hovered) ui->AddRectFilled(row.min, row.max, im(harlune_color::button), 3.0f);
    const float mid = row.centre().y;
    spaced_label(ui, {ix0 + 8.0f, mid}, kLeftCentre, upper(genres[j]),
                 chosen ? harlune_color::bright : count == 0 ? harlune_color::label : harlune_color::dim);
    family_text(ui, FontFamily::proportional, {ix0 + 112.0f, mid}, kRightCentre, std::to_string(count), 9.5f,
                harlune_color::label);
    if (hit.clicked) {
      state.genre_index = j;
      state.set_scroll = 0.0f;
    }
  }

  const float gx0 = ix0 + 130.0f;
  if (ix1 <= gx0) return;
  const std::size_t cols = set_grid_columns(ix1 - gx0);
  // The columns share what is left after the 6 px gaps: 650 px in 3 columns gives (650 - 12) / 3,
  // about 212.7 px each.
  const float w = ((ix1 - gx0) - 6.0f * static_cast<float>(cols - 1)) / static_cast<float>(cols);
  // Division rounded up: 7 sets in 3 columns need 3 rows.
  const std::size_t rows = (shown.size() + cols - 1) / cols;
  if (ImGui::IsMouseHoveringRect({gx0, iy0}, {ix1, iy1}, false))
    state.set_scroll -= ImGui::GetIO().MouseWheel * kHarluneWheelStep;
  // Clamping on every call also pulls the scroll back when a filter or a resize shortens the
  // content. Three rows are 210 px high, so a view of 150 px scrolls by at most 60. The inner max
  // keeps the upper bound from going below zero, which std::clamp doesn't allow.
  state.set_scroll = std::clamp(state.set_scroll, 0.0f, std::max(static_cast<float>(rows) * 70.0f - (iy1 - iy0), 0.0f));
  ImGui::PushClipRect({gx0, iy0}, {ix1, iy1}, true);
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const float x = gx0 + static_cast<float>(k % cols) * (w + 6.0f);
    const float y = iy0 + static_cast<float>(k / cols) * 70.0f - state.set_scroll;
    // Cards fully outside the view are skipped, which also spares resolving their chords; cards
    // partly inside are cut by the clip rect.
    if (y > iy1 || y + 64.0f < iy0) continue;
    set_card(ctx, ui, {{x, y}, {x + w, y + 64.0f}}, track, state, *shown[k], k);
  }
  ImGui::PopClipRect();
}

}  // namespace hm
