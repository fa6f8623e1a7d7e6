// The PROGRESSIONS card: the library's progressions by genre chip and search, each in the
// panel's key, heard with ▶ and stopped with ■, with a link out to the maker's DAW.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/harlune/library.h"
#include "engine/util/unicode_text.h"
#include "panels/harlune/harlune_sections.h"
#include "panels/harlune/library_filter.h"
#include "panels/kit/fit_text.h"
#include "panels/kit/titled_card.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"
#include "panels/widgets/text_field.h"

namespace hm {
namespace {

constexpr Rgba kGreenChord = rgb(0x92C9B1);

// Draws one row and handles its two buttons. `I` is the list's visible area, while `row` may reach
// past it when scrolled.
void progression_row(PanelCtx& ctx, ImDrawList* ui, const Rect& I, const Rect& row, std::string_view track,
                     HarlunePanelState& state, const Progression& p, const Key& panel_key) {
  const float x = row.min.x, y = row.min.y, xr = row.max.x, m = y + 20.0f;
  // An empty playing_progression equals no name, so no row is marked until one is started.
  const bool playing = state.playing_progression == p.name;
  ui->AddRectFilled(row.min, row.max, im(playing ? rgb(0x344D46) : harlune_color::button), 3.0f);
  // Keeps the texts clear of the buttons, the leftmost of which begins 78 points from the right
  // edge.
  const float text_right = xr - 84.0f;
  if (text_right > x + 8.0f) {
    elided_text(ui, {{x + 8.0f, y}, {text_right, y + 18.0f}}, p.name, 11.5f, harlune_color::bright);
    const float name_w = text_width(FontFamily::proportional, 11.5f, p.name);
    // Moods and rhythm appear only when more than 70 points remain after the name, so they give
    // way before the name does.
    if (text_right - (x + 8.0f) > name_w + 70.0f) {
      std::string details;
      for (std::size_t i = 0; i < p.moods.size(); ++i) details += (i ? " " : "") + p.moods[i];
      if (p.rhythm) {
        if (!details.empty()) details += "  \xC2\xB7  ";
        details += to_lower_unicode(p.rhythm->label);
      }
      elided_text(ui, {{x + 8.0f + name_w + 8.0f, y + 1.0f}, {text_right, y + 18.0f}}, details, 9.5f,
                  harlune_color::label);
    }
    std::string chords;
    // The key is made from the progression's own scale and the panel's key, so the symbols follow
    // the panel's key rather than the text stored in the library.
    for (const auto& [chord, beats] : resolve_progression(p, key_with_scale(p.key.scale, panel_key)))
      chords += (chords.empty() ? "" : "  ") + chord_symbol_text(chord);
    elided_text(ui, {{x + 8.0f, y + 18.0f}, {text_right, y + 40.0f}}, chords, 11.0f, kGreenChord);
  }
  // Tests the centre of the play button: a row scrolled so far that this point leaves the list
  // still shows its text but gets neither button.
  if (!I.contains({xr - 67.0f, m})) return;
  const Rect play{{xr - 78.0f, m - 10.0f}, {xr - 56.0f, m + 10.0f}};
  // The id comes from the name, not the row number, so it stays with the progression when a filter
  // moves it to another row.
  const Response pr = interact(play.min, play.max, widget_id("hrl_ppl", kHarluneScope, p.name));
  chip_button(play, pr, playing ? "\xE2\x96\xA0" : "\xE2\x96\xB6", playing, harlune_color::green);
  hover_text(pr, "Hear it through the track's instrument");
  if (pr.clicked) {
    // The same button starts and stops. Starting another progression simply replaces the stored
    // name, which moves the mark to the new row.
    if (playing) {
      ctx.run_command_sync("harlune_audition", Json{{"track", std::string(track)}, {"stop", true}});
      state.playing_progression.reset();
    } else {
      ctx.run_command_sync("harlune_audition", Json{{"track", std::string(track)}, {"progression", p.name}});
      state.playing_progression = p.name;
    }
  }
  const Rect link{{xr - 52.0f, m - 10.0f}, {xr - 6.0f, m + 10.0f}};
  const Response lr = interact(link.min, link.max, widget_id("hrl_pw", kHarluneScope, p.name));
  // The chip's own label size would run past its 46 points: the text is fitted instead.
  chip_button(link, lr, "", false, harlune_color::label);
  fit_text(ui, link.centre(), FitAnchor::Centre, "Quorvane \xE2\x86\x97", 10.0f, 7.5f, link.width() - 6.0f,
           lr.hovered ? harlune_color::bright : harlune_color::dim);
  hover_text(lr, "Writing a progression to a clip happens in Quorvane, the free DAW: open " +
                     std::string(kMakerPageAddress));
  if (lr.clicked) open_url(kMakerPageAddress);
}

}  // namespace

// A column is added per full 420 points: 300 gives 1, 900 gives 2, and 2000 would give 4 but is
// held at 3.
std::size_t progression_columns(float width) {
  const float c = std::floor(std::max(width, 0.0f) / 420.0f);
  return static_cast<std::size_t>(std::clamp(c, 1.0f, 3.0f));
}

// Both sides are normalised, so a set's genre can light its chip without matching it byte for
// byte.
bool progression_chip_chosen(std::string_view chip, std::string_view genre) {
  return harlune_norm_text(chip) == harlune_norm_text(genre);
}

// The title row's search field and chips come first and work even when the card has no room for a
// list. Filtering, scrolling and drawing of the rows follow.
void progressions_card(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                       HarlunePanelState& state) {
  const Rect I = titled_card(ui, rect, "PROGRESSIONS", harlune_color::green);
  const float cx0 = rect.min.x, cy0 = rect.min.y, cx1 = rect.max.x;
  // Until a chip is clicked the card follows the active set's genre. F is a copy, so the view
  // `genre` takes of it stays valid when a click below replaces state.progression_genre; the list
  // then changes on the next call.
  const std::string F = state.progression_genre.value_or(state.view.genre);
  const bool has_query = !unicode_words(state.progression_search).empty();
  const std::optional<std::string_view> query =
      has_query ? std::optional<std::string_view>(state.progression_search) : std::nullopt;
  // A search with at least one word looks through all genres, though the chip for F stays lit.
  const std::optional<std::string_view> genre =
      has_query || F == "all" ? std::nullopt : std::optional<std::string_view>(F);
  const SpelledNote tonic = signature_spelling(state.view.tonic, state.view.scale);
  const Key panel_key{state.view.scale, tonic.letter, tonic.accidental};

  string_field({{cx1 - 200.0f, cy0 + 3.0f}, {cx1 - 8.0f, cy0 + 21.0f}}, widget_id("hrl_progsearch", kHarluneScope, ""),
               state.progression_search, "Search: ii-V, royal road, sad \xE2\x80\xA6", 11.0f);
  std::vector<std::string> chip_texts = library_genres();
  // Must precede the views below, because inserting moves the strings they would point to.
  chip_texts.insert(chip_texts.begin(), "all");
  std::vector<std::string_view> chip_views(chip_texts.begin(), chip_texts.end());
  const std::vector<Rect> chips = harlune_chip_row(chip_views, cx0 + 130.0f, cy0 + 4.0f, cx1 - 208.0f);
  // Runs over the rectangles, not the texts, as the row stops at the first chip that would not fit
  // before the search field.
  for (std::size_t i = 0; i < chips.size(); ++i)
    if (harlune_chip(ui, chips[i], widget_id("hrl_pg", kHarluneScope, std::to_string(i)), chip_texts[i],
                  progression_chip_chosen(chip_texts[i], F), rgb(0x3C6656))) {
      state.progression_genre = chip_texts[i];
      // The new list starts at its top instead of at the old one's offset.
      state.progression_scroll = 0.0f;
    }
  if (I.width() <= 0.0f || I.height() <= 0.0f) return;

  std::vector<const Progression*> shown;
  for (const Progression& p : progressions())
    if (progression_matches(p, genre, std::nullopt, query)) shown.push_back(&p);
  const float ix0 = I.min.x, iy0 = I.min.y, ix1 = I.max.x, iy1 = I.max.y;
  if (shown.empty()) {
    family_text(ui, FontFamily::proportional, I.centre(), kCentre, "No progressions match", 11.0f, harlune_color::label);
    return;
  }
  const std::size_t cols = progression_columns(ix1 - ix0);
  // The columns share what the 6 point gaps leave: 900 points in 2 columns give 447 each.
  const float w = ((ix1 - ix0) - 6.0f * static_cast<float>(cols - 1)) / static_cast<float>(cols);
  // Rounds up, so 7 progressions in 2 columns take 4 rows.
  const std::size_t rows = (shown.size() + cols - 1) / cols;
  if (ImGui::IsMouseHoveringRect(I.min, I.max, false))
    state.progression_scroll -= ImGui::GetIO().MouseWheel * kHarluneWheelStep;
  // Clamped on every call, not just after the wheel, since a search or a resize can shorten the
  // range. Four rows of 44 points in a height of 120 allow at most 56.
  state.progression_scroll =
      std::clamp(state.progression_scroll, 0.0f, std::max(static_cast<float>(rows) * 44.0f - (iy1 - iy0), 0.0f));
  ImGui::PushClipRect(I.min, I.max, true);
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const float x = ix0 + static_cast<float>(k % cols) * (w + 6.0f);
    const float y = iy0 + static_cast<float>(k / cols) * 44.0f - state.progression_scroll;
    // Rows wholly above or below the list are skipped, which also saves resolving their chords;
    // those cut by an edge are drawn and clipped.
    if (y + 40.0f < iy0 || y > iy1) continue;
    progression_row(ctx, ui, I, {{x, y}, {x + w, y + 40.0f}}, track, state, *shown[k], panel_key);
  }
  // Pairs with the push above, so the loop must not return early.
  ImGui::PopClipRect();
}

}  // namespace hm
