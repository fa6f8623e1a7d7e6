/*
 * Draws the kit browser frame by frame from the kit list document and turns clicks into kit
 * commands. One frame settles tab, search and category first, filters the document's rows into
 * copies, then draws the visible rows, the details strip and the save block, so a choice made at
 * the top already shapes what is drawn below it. The small readers at the top turn missing or
 * mistyped fields into empty values, which lets the drawing code go without checks of its own.
 * Selection, scroll, tab and search live in DruvonPanelState between frames. A save takes two
 * steps: draw_save_block records where it started and launches the job, and apply_kit_save later
 * weighs the answer against that record.
 */
#include "panels/druvon/kit_browser.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/commands/druvon.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"
#include "panels/druvon/druvon_panel.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/icons/icons.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"
#include "panels/widgets/text_field.h"

namespace hm {
namespace {

constexpr std::string_view kScope = "druvon";
// Matched by index to kKitCategoryLabels, so both lists must keep the same order. "all" and "user"
// are no category a row has to carry: passes() handles them apart from the rest.
constexpr std::string_view kCategoryKeys[kKitCategories] = {"all", "acoustic", "electronic", "percussion",
                                                            "lofi", "hybrid", "user"};
// Hit areas, culling, the scroll range and the scroll bar all count in this height, and the fixed
// offsets inside draw_row reach down to 40 px of it.
constexpr float kRowHeight = 44.0f;
constexpr float kWheelStep = 40.0f;  // px per wheel line
constexpr Rgba kSelected = rgb(0x332C1F);
constexpr Rgba kHovered = rgb(0x23262A);
constexpr Rgba kFailed = rgb(0xE06A4A);
constexpr std::string_view kDot = "  \xC2\xB7  ";

// An absent text is "" rather than a null view: the text painters hand the toolkit its pointer.
std::string_view text_of(const Json& row, const char* key) {
  static constexpr std::string_view kNone = "";
  if (!row.is_object()) return kNone;
  const auto it = row.find(key);
  // The view points into the row's own string, so it holds only while that Json lives unchanged.
  return it != row.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>()) : kNone;
}

// `absent` stands in for a row that is no object, a missing key and a value that is no number. A
// negative number passes through, so callers that need a range clamp it themselves.
double number_of(const Json& row, const char* key, double absent) {
  if (!row.is_object()) return absent;
  const auto it = row.find(key);
  return it != row.end() && it->is_number() ? it->get<double>() : absent;
}

// Only a boolean true counts; a 1 or the text "true" leaves the row out of "Yours".
bool is_user(const Json& row) {
  if (!row.is_object()) return false;
  const auto it = row.find("user");
  return it != row.end() && it->is_boolean() && it->get<bool>();
}

// Entries that are not strings are skipped, and the views share the row's lifetime as in text_of.
std::vector<std::string_view> tags_of(const Json& row) {
  std::vector<std::string_view> out;
  if (!row.is_object()) return out;
  const auto it = row.find("tags");
  if (it == row.end() || !it->is_array()) return out;
  for (const Json& t : *it)
    if (t.is_string()) out.emplace_back(t.get_ref<const std::string&>());
  return out;
}

std::string joined(const std::vector<std::string_view>& parts, std::string_view between) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The separator goes before each part but the first, so no parts give an empty text and one
    // part stands alone.
    if (i) out += between;
    out += parts[i];
  }
  return out;
}

// Category and search must both pass. A row's category is lower-cased and compared with the key,
// not the label: "LoFi" becomes "lofi" and passes under the column's "Lo-fi".
bool passes(const Json& row, std::size_t category, const KitFilter& words) {
  // An index past the column is read as its last entry: 9 becomes 6, "user".
  const std::string_view key = kCategoryKeys[std::min(category, kKitCategories - 1)];
  if (key == "user" && !is_user(row)) return false;
  const std::string lowered_category = to_lower_unicode(text_of(row, "category"));
  if (key != "all" && key != "user" && lowered_category != key) return false;
  // The spaces between the fields keep the end of one from running into the start of the next and
  // forming a word that neither holds.
  const std::string text = std::string(text_of(row, "name")) + " " + lowered_category + " " + joined(tags_of(row), " ") +
                           " " + std::string(text_of(row, "about"));
  return words.matches(lowered_category, to_lower_unicode(text));
}

// The browser parses the search once per frame and tests all rows against the result;
// kit_list_filter parses it anew on each call.
KitFilter search_words(std::string_view search) { return KitFilter::from_args(Json{{"query", std::string(search)}}); }

// The pointer leads into `kit_list` and is void once that list is replaced. Null covers no list, a
// list that is no object and an "installing" that is no array.
const Json* installing_of(const std::optional<Json>& kit_list) {
  if (!kit_list || !kit_list->is_object()) return nullptr;
  const auto it = kit_list->find("installing");
  return it != kit_list->end() && it->is_array() ? &*it : nullptr;
}

// An entry without a readable stage counts as running, so the list goes on being polled until a
// stage arrives. A stage outside these three means the install is over. Callers check that the
// entry is an object first.
bool install_runs(const Json& entry) {
  const auto stage = entry.find("stage");
  if (stage == entry.end() || !stage->is_string()) return true;
  const auto& s = stage->get_ref<const std::string&>();
  return s == "downloading" || s == "verifying" || s == "unpacking";
}

// A double click on a row and the details' button do the same.
void row_action(PanelCtx& ctx, DruvonPanelState& st, const Json& row, std::string_view track) {
  // The open tab decides what the row means: a pack to install, named by its id, or a kit on disk
  // to load into the track, named by its path.
  if (st.download_tab) {
    ctx.run_command_sync("druvon_pack_install", Json{{"id", std::string(text_of(row, "id"))}, {"wait", false}});
    // Asks for a new list at once: the polling in draw_kit_browser starts only when a list shows a
    // running install.
    request_kit_list(ctx, st, false);
  } else {
    ctx.run_command_sync("druvon_kit_load",
                         Json{{"track", std::string(track)}, {"kit", std::string(text_of(row, "path"))}});
    st.browser_open = false;
  }
}

// A text in one row up to `right`, cut with "…" when longer; answers its right edge.
float fitted_text(ImDrawList* dl, ImVec2 at, float right, std::string_view text, float size, Rgba colour) {
  // With at.x 100 and a text 80 px wide, a `right` of 200 paints it whole and answers its painted
  // edge, while a `right` of 150 cuts it and answers 150.
  const float w = text_width(FontFamily::proportional, size, text);
  if (at.x + w <= right) return family_text(dl, FontFamily::proportional, at, kLeftCentre, text, size, colour).max.x;
  // `at` is the middle of the left edge, so the box reaches one text size up and down. The max
  // keeps it from turning inside out when `right` lies left of the start.
  elided_text(dl, {{at.x, at.y - size}, {std::max(at.x, right), at.y + size}}, text, size, colour);
  return std::max(at.x, right);
}

// Draws one row with its top at y0, which may lie above the well while scrolling. The hit test
// comes first because its hover colours the background, and the row's action comes last because it
// can ask for a new list or close the browser.
void draw_row(PanelCtx& ctx, ImDrawList* dl, DruvonPanelState& st, const Json& row, const Rect& rect, float y0,
              const Rect& clip, std::string_view track, std::string_view loaded_id) {
  const float L = rect.min.x, xl = L + 159.0f, xr = rect.max.x - 9.0f;
  const std::string_view id = text_of(row, "id");
  // The tab is part of the widget's id, so a kit listed under both tabs keeps separate hover and
  // click state in each.
  const ImGuiID wid = widget_id("dru_row", id, st.download_tab ? "1" : "0");
  // The hit area is cut to the well, or a row scrolled half out would take clicks meant for the
  // tabs or the details. A row starting 20 px above the clip keeps its lower 24 px clickable.
  const Response resp = interact({xl, std::max(y0, clip.min.y)}, {xr, std::min(y0 + kRowHeight, clip.max.y)}, wid);
  const bool selected = st.selected_kit && *st.selected_kit == id;
  if (selected || resp.hovered)
    dl->AddRectFilled({xl, y0}, {xr, y0 + kRowHeight}, im(selected ? kSelected : kHovered));
  dl->AddLine({xl, y0 + kRowHeight}, {xr, y0 + kRowHeight}, im(druvon_color::card), 1.0f);
  dl->AddRectFilled({L + 167.0f, y0 + 10.0f}, {L + 170.0f, y0 + 34.0f}, im(druvon_color::accent), 1.0f);

  // The title gives way to its labels, and they to the size line, rather than running under them.
  const std::string size_line = kit_row_size_line(row, st.download_tab);
  // The size line ends 12 px inside the row's right edge; the other 12 px are the gap to its left.
  const float top_limit = xr - 24.0f - text_width(FontFamily::monospace, 9.5f, size_line);
  const std::string category = to_upper_unicode(text_of(row, "category"));
  const bool loaded = !st.download_tab && id == loaded_id;
  const float labels = (category.empty() ? 0.0f : spaced_label_width(category) + 10.0f) +
                       (loaded ? spaced_label_width("LOADED") + 10.0f : 0.0f);
  // On a slim list the labels go first: the title keeps at least 90 px or its whole width.
  const std::string_view name = text_of(row, "name");
  float title_limit = top_limit - labels;
  // Say the title starts at 179, top_limit is 400 and the labels need 150. That leaves 71 px: a 60
  // px name fits and keeps the labels' room, while a 120 px name falls short of 90 and gets all
  // the space up to 400.
  if (title_limit - (L + 179.0f) < std::min(90.0f, text_width(FontFamily::proportional, 12.5f, name)))
    title_limit = top_limit;
  // At least 40 px stay for the title, even where the size line leaves less.
  float x = fitted_text(dl, {L + 179.0f, y0 + 14.0f}, std::max(L + 219.0f, title_limit), name, 12.5f,
                        druvon_color::text);
  // Each label starts 10 px after the last painted edge. The first that does not fit ends the
  // loop, so "LOADED" never takes the place of a category that was dropped.
  for (const std::string_view label : {std::string_view(category), std::string_view(loaded ? "LOADED" : "")}) {
    if (label.empty()) continue;
    if (x + 10.0f + spaced_label_width(label) > top_limit) break;
    x = spaced_label(dl, {x + 10.0f, y0 + 14.0f}, kLeftCentre, label, druvon_color::accent).max.x;
  }
  // The second line leaves room for an install's bar or error, and runs on when there is none.
  const auto install = kit_install(st.kit_list, id);
  // The bar and the error start 122 px from the right edge, so stopping at 130 leaves an 8 px gap.
  elided_text(dl, {{L + 179.0f, y0 + 24.0f}, {std::max(L + 179.0f, xr - (install ? 130.0f : 12.0f)), y0 + 40.0f}},
              kit_row_second_line(row), 10.5f, druvon_color::dim);
  family_text(dl, FontFamily::monospace, {xr - 12.0f, y0 + 14.0f}, kRightCentre, size_line, 9.5f,
              druvon_color::grey);

  if (install) {
    if (install->running) {
      dl->AddRectFilled({xr - 122.0f, y0 + 26.0f}, {xr - 12.0f, y0 + 31.0f}, im(rgb(0x17191D)), 2.0f);
      // kit_install keeps the share within 0..1, so the fill stays inside its 110 px track: a
      // share of 0.25 fills 27.5 px.
      if (install->share > 0.0f)
        dl->AddRectFilled({xr - 122.0f, y0 + 26.0f}, {xr - 122.0f + 110.0f * install->share, y0 + 31.0f},
                          im(druvon_color::accent), 2.0f);
    } else if (install->error) {
      elided_text(dl, {{xr - 122.0f, y0 + 22.0f}, {xr - 12.0f, y0 + 36.0f}}, *install->error, 10.0f, kFailed);
    }
  }

  // A double click selects too, so the details strip follows the row it acted on.
  if (resp.clicked || resp.double_clicked) st.selected_kit = std::string(id);
  if (resp.double_clicked) row_action(ctx, st, row, track);
  // The row has only 110 px for the error; the hover text carries it in full.
  if (install && install->error && !install->running) hover_text(resp, "The download failed", *install->error);
}

// Shows the selected kit if it is among the filtered rows, and on the installed tab falls back to
// the loaded kit. A selected kit that the search or category hides is therefore not found here.
// With no entry at all, a hint takes the strip's place.
void draw_details(PanelCtx& ctx, ImDrawList* dl, DruvonPanelState& st, const std::vector<const Json*>& rows,
                  const Rect& rect, std::string_view track, std::string_view loaded_id) {
  const float L = rect.min.x, R = rect.max.x, F = rect.max.y - 72.0f;
  const auto find = [&](std::string_view id) -> const Json* {
    for (const Json* row : rows)
      if (text_of(*row, "id") == id) return row;
    return nullptr;
  };
  const Json* entry = st.selected_kit ? find(*st.selected_kit) : nullptr;
  if (!entry && !st.download_tab) entry = find(loaded_id);
  if (!entry) {
    family_text(dl, FontFamily::proportional, {L + 158.0f, F + 14.0f}, kLeftCentre,
                "Double-click a kit to load it. Credits and licences show here.", 11.0f, druvon_color::grey);
    return;
  }
  // The row goes on being used after the button's command, which may replace the list.
  const Json row = *entry;
  const std::string_view id = text_of(row, "id");
  const float text_right = std::max(L + 158.0f, R - 148.0f);
  fitted_text(dl, {L + 158.0f, F + 9.0f}, text_right, text_of(row, "name"), 12.5f, druvon_color::text);
  elided_text(dl, {{L + 158.0f, F + 19.0f}, {text_right, F + 37.0f}}, text_of(row, "about"), 11.0f, druvon_color::dim);
  // A failed download says why in place of the credits, with "Download" to try again beside it.
  const auto install = kit_install(st.kit_list, id);
  const bool running = install && install->running;
  // kit_install sets an error only for an install that no longer runs. The installed tab leaves
  // download failures out.
  const bool failed = st.download_tab && install && install->error && !running;
  // So does a kit whose kit.json does not read.
  const std::string_view unreadable = st.download_tab ? std::string_view() : text_of(row, "error");
  // A failed download comes before an unreadable kit, and that before the credits. The chosen text
  // is a temporary that lives until the call returns.
  elided_text(dl, {{L + 158.0f, F + 38.0f}, {text_right, F + 56.0f}},
              failed                ? "Download failed: " + *install->error
              : !unreadable.empty() ? std::string(unreadable)
                                    : kit_credits_line(row),
              10.5f, failed || !unreadable.empty() ? kFailed : druvon_color::grey);

  std::string_view label;
  if (st.download_tab)
    label = running ? "Downloading\xE2\x80\xA6" : "Download";
  else
    label = id == loaded_id ? "Reload kit" : "Load kit";
  // The button has the same name for every kit, so the kit's own id is pushed around it. It is
  // disabled while this pack's install runs and enabled again once that has failed.
  ImGui::PushID(static_cast<int>(widget_id("dru_act", kScope, id)));
  const Response act = icon_button({{R - 134.0f, F + 14.0f}, {R - 8.0f, F + 42.0f}}, "dru_act", label, kNoIcon,
                                   ButtonStyle::Primary, !running);
  ImGui::PopID();
  if (act.clicked) row_action(ctx, st, row, track);
}

// The field and button sit at the foot of the category column. The button only starts the save;
// its answer is handled by apply_kit_save.
void draw_save_block(PanelCtx& ctx, ImDrawList* dl, DruvonPanelState& st, const Rect& rect, std::string_view track) {
  const float L = rect.min.x, B = rect.max.y;
  spaced_label(dl, {L + 10.0f, B - 67.0f}, kLeftCentre, "SAVE AS A KIT", druvon_color::grey);
  const Rect box{{L + 8.0f, B - 60.0f}, {L + 148.0f, B - 38.0f}};
  dl->AddRectFilled(box.min, box.max, im(palette::field), 3.0f);
  dl->AddRect(box.min, box.max, im(palette::outline), 3.0f, 0, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, im(druvon_color::grey));
  string_field(box.shrink(6.0f, 0.0f, 6.0f, 0.0f), widget_id("dru_save_name", kScope, ""), st.kit_save_name, "Name",
               11.0f, false, TextFieldLook{true, druvon_color::text});
  ImGui::PopStyleColor();
  // Trimmed into a copy: a name of spaces alone leaves the button disabled, and the name outlives
  // the clearing of the field below.
  const std::string name(trim_unicode(st.kit_save_name));
  const Response save = icon_button({{L + 8.0f, B - 32.0f}, {L + 148.0f, B - 10.0f}}, "dru_save", "Save kit", kNoIcon,
                                    ButtonStyle::Secondary, !name.empty());
  hover_text(save, "Save the kit as it plays now, your samples and settings in it, as a kit of your own");
  if (!save.clicked || name.empty()) return;
  st.kit_save_name.clear();
  // The kit and samples are noted before the job starts. apply_kit_save needs them to tell whether
  // another kit was loaded and which samples the save had taken in.
  const DruvonState now = DruvonState::parse_or_default(ctx.command_context().state);
  st.save_origin = DruvonPanelState::SaveOrigin{now.kit, now.kit_id, now.samples};
  ctx.run_command_async("dru_save", "druvon_kit_save", Json{{"track", std::string(track)}, {"name", name}},
                        JobOutput::Keep);
}

}  // namespace

bool kit_list_filter(const Json& row, std::size_t category, std::string_view search) {
  return passes(row, category, search_words(search));
}

// Tags "dry" and "vinyl" with the about "Dusty" give "dry · vinyl  —  Dusty".
std::string kit_row_second_line(const Json& row) {
  const std::string tags = joined(tags_of(row), " \xC2\xB7 ");
  if (tags.empty()) return std::string(text_of(row, "about"));
  return tags + "  \xE2\x80\x94  " + std::string(text_of(row, "about"));
}

std::string kit_row_size_line(const Json& row, bool download_tab) {
  std::string pads;
  if (row.is_object())
    if (const auto it = row.find("pads"); it != row.end() && it->is_number_integer() &&
                                          (it->is_number_unsigned() || it->get<std::int64_t>() >= 0)) {
      const auto n = it->get<std::uint64_t>();
      pads = std::to_string(n) + (n == 1 ? " pad" : " pads") + std::string(kDot);
    }
  // A missing size reads as "0 MB"; 12 pads and a size of 84 give "12 pads  ·  84 MB".
  return pads + format_fixed(number_of(row, download_tab ? "download_mb" : "disk_mb", 0.0), 0) + " MB";
}

// A field that is missing or no string reads as empty, so the four cases cover every row. "Ann's
// room" with "CC0" gives "Ann's room  ·  Licence CC0"; a credit alone stands without a licence
// part.
std::string kit_credits_line(const Json& row) {
  const std::string credit(text_of(row, "credit")), licence(text_of(row, "license"));
  if (!credit.empty() && !licence.empty()) return credit + std::string(kDot) + "Licence " + licence;
  if (!licence.empty()) return "Licence " + licence + std::string(kDot) + "made for Quorvane";
  if (!credit.empty()) return credit;
  return "Made for Quorvane";
}

std::optional<KitInstall> kit_install(const std::optional<Json>& kit_list, std::string_view id) {
  const Json* installing = installing_of(kit_list);
  if (!installing) return std::nullopt;
  for (const Json& entry : *installing) {
    if (!entry.is_object() || text_of(entry, "id") != id) continue;
    // text_of answers "" for a missing id, so a search for an empty id would otherwise match an
    // entry that has none.
    if (!entry.contains("id")) continue;
    KitInstall out;
    out.running = install_runs(entry);
    const double bytes = number_of(entry, "bytes", 0.0), total = number_of(entry, "total", 1.0);
    // The total counts as at least 1, so a size still at 0 does not divide by zero. 30 of 120
    // bytes give 0.25, and more bytes than the total are held at 1.
    const double share = bytes / std::max(total, 1.0);
    out.share = std::isfinite(share) ? static_cast<float>(std::clamp(share, 0.0, 1.0)) : 0.0f;
    // An error is set exactly when the install no longer runs, with a stock text if the entry
    // names none. draw_row and draw_details rely on this to choose between bar and error.
    if (!out.running) {
      const std::string_view error = text_of(entry, "error");
      out.error = error.empty() ? std::string("The download failed") : std::string(error);
    }
    return out;
  }
  return std::nullopt;
}

bool any_kit_install_running(const std::optional<Json>& kit_list) {
  const Json* installing = installing_of(kit_list);
  if (!installing) return false;
  return std::any_of(installing->begin(), installing->end(),
                     [](const Json& e) { return e.is_object() && install_runs(e); });
}

// Edits `text` in place. The typing area stops 22 px short of the right edge to leave room for the
// clear button, and is at least 1 px wide in a very narrow box.
SearchFieldResult search_field(ImDrawList* dl, const Rect& r, ImGuiID id, std::string& text, const char* hint) {
  const float x0 = r.min.x, y0 = r.min.y, x1 = r.max.x, y1 = r.max.y, cy = (y0 + y1) * 0.5f;
  dl->AddRectFilled(r.min, r.max, im(palette::field), 3.0f);
  dl->AddRect(r.min, r.max, im(palette::outline), 3.0f, 0, 1.0f);
  draw_icon(dl, {x0 + 5.0f, cy - 8.0f}, {x0 + 21.0f, cy + 8.0f}, IconKind::Search, druvon_color::grey);
  SearchFieldResult out;
  // The hint is drawn in the toolkit's disabled-text colour, so it is changed around the field and
  // restored straight after.
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, im(druvon_color::grey));
  out.changed = string_field({{x0 + 24.0f, y0}, {std::max(x0 + 25.0f, x1 - 22.0f), y1}}, id, text, hint, 12.0f,
                             false, TextFieldLook{true, druvon_color::text});
  ImGui::PopStyleColor();
  // Asks about the last item submitted, so it must stay ahead of the clear button, which would
  // otherwise be the one asked about.
  out.focused = ImGui::IsItemActive();
  // #E3A545 at 70 % opacity, premultiplied.
  if (out.focused) dl->AddRect(r.min, r.max, im(Rgba{0x9E, 0x73, 0x30, 0xB2}), 3.0f, 0, 1.0f);
  // Checked after the field has run, so the button appears in the same frame as the first typed
  // character.
  if (!text.empty()) {
    const Rect area{{x1 - 19.0f, cy - 8.0f}, {x1 - 3.0f, cy + 8.0f}};
    const Response clear = interact(area.min, area.max, derived_id(id, "clear"));
    draw_icon(dl, {area.min.x + 2.0f, area.min.y + 2.0f}, {area.max.x - 2.0f, area.max.y - 2.0f}, IconKind::Cross,
              clear.hovered ? druvon_color::text : druvon_color::grey);
    if (clear.clicked) {
      text.clear();
      // Clearing counts as a change, just like typing, for callers that act on `changed`.
      out.changed = true;
    }
  }
  return out;
}

void draw_kit_browser(PanelCtx& ctx, ImDrawList* dl, DruvonPanelState& st, const Rect& rect, std::string_view track,
                      std::string_view loaded_id, bool can_close_empty) {
  const float L = rect.min.x, T = rect.min.y, R = rect.max.x, B = rect.max.y;
  panel_card(dl, rect, "KITS");

  // A running install moves only through fresh lists: ask again every 0.5 s while one runs (the
  // editor's timer draws a frame every 16 ms, so no repaint needs asking for). A failed one is
  // over and is not polled.
  if (any_kit_install_running(st.kit_list) && ctx.now - st.kit_list_asked_at > 0.5) request_kit_list(ctx, st, false);

  const Rect close{{R - 64.0f, T + 4.0f}, {R - 8.0f, T + 22.0f}};
  const Response closed = interact(close.min, close.max, widget_id("dru_browser_close", kScope, ""));
  chip_button(close, closed, "Close", false, druvon_color::accent);
  if (closed.clicked && (!loaded_id.empty() || can_close_empty)) st.browser_open = false;

  // The tabs and the search share the row; on a slim browser both give way.
  const float row_room = std::max(0.0f, R - 8.0f - (L + 158.0f));
  const float tabs_w = std::min(220.0f, row_room * 0.55f);
  static constexpr std::string_view tabs[] = {"Installed", "Download"};
  if (tabs_w >= 40.0f)
    if (const auto picked = segment_picker({{L + 158.0f, T + 24.0f}, {L + 158.0f + tabs_w, T + 46.0f}},
                                           widget_id("dru_tabs", kScope, ""), tabs, st.download_tab ? 1 : 0,
                                           druvon_color::accent);
        picked && (*picked == 1) != st.download_tab) {
      st.download_tab = *picked == 1;
      // The selection named a row of the other tab's list. The online list is asked for when the
      // Download tab is first opened; the flag keeps later switches from asking again.
      st.selected_kit.reset();
      if (st.download_tab && !st.online_list_asked) {
        st.online_list_asked = true;
        request_kit_list(ctx, st, true);
      }
    }
  const float search_x = L + 158.0f + tabs_w + 10.0f;
  if (R - 8.0f - search_x >= 48.0f)
    search_field(dl, {{search_x, T + 24.0f}, {R - 8.0f, T + 46.0f}}, widget_id("dru_search", kScope, ""),
                 st.kit_search, "Search kits, tags\xE2\x80\xA6");

  for (std::size_t i = 0; i < kKitCategories; ++i) {
    const float y = T + 54.0f + 26.0f * static_cast<float>(i);
    const Rect r{{L + 8.0f, y}, {L + 148.0f, y + 24.0f}};
    const Response resp = interact(r.min, r.max, widget_id("dru_cat", kScope, std::to_string(i)));
    const bool on = i == st.kit_category;
    if (on || resp.hovered) dl->AddRectFilled(r.min, r.max, im(on ? kSelected : kHovered), 3.0f);
    if (on) dl->AddRectFilled(r.min, {L + 10.0f, r.max.y}, im(druvon_color::accent));
    family_text(dl, FontFamily::proportional, {L + 18.0f, y + 12.0f}, kLeftCentre, kKitCategoryLabels[i], 11.5f,
                on ? druvon_color::text : druvon_color::dim);
    // Takes effect in this frame's rows, which are filtered further down; the highlight follows in
    // the next frame.
    if (resp.clicked) st.kit_category = i;
  }

  // The bottom 80 px stay free for the details strip. The max calls keep the well from turning
  // inside out in a small browser.
  const Rect well{{L + 158.0f, T + 54.0f}, {std::max(L + 158.0f, R - 8.0f), std::max(T + 54.0f, B - 80.0f)}};
  dl->AddRectFilled(well.min, well.max, im(druvon_color::well), 4.0f);

  // The tab's rows, filtered, in the document's order; kept as copies, since a row's command
  // may replace the list.
  std::vector<Json> kept;
  if (st.kit_list && st.kit_list->is_object())
    if (const auto it = st.kit_list->find(st.download_tab ? "downloadable" : "installed");
        it != st.kit_list->end() && it->is_array()) {
      const KitFilter words = search_words(st.kit_search);
      for (const Json& row : *it)
        if (passes(row, st.kit_category, words)) kept.push_back(row);
    }
  // Pointers are taken only once `kept` is complete: a later push_back could move its elements and
  // leave them dangling.
  std::vector<const Json*> rows;
  for (const Json& row : kept) rows.push_back(&row);

  const float h = well.height(), content = kRowHeight * static_cast<float>(rows.size());
  if (ImGui::IsMouseHoveringRect(well.min, well.max) && ImGui::IsWindowHovered())
    st.kit_scroll -= ImGui::GetIO().MouseWheel * kWheelStep;
  // Clamped every frame, since a filter can shorten the list. Ten rows in a 300 px well scroll
  // 0..140; narrowed to three rows, 132 px, the offset falls back to 0.
  st.kit_scroll = std::isfinite(st.kit_scroll) ? std::clamp(st.kit_scroll, 0.0f, std::max(0.0f, content - h)) : 0.0f;

  if (rows.empty()) {
    const std::string_view empty = st.kits_pending ? "Looking\xE2\x80\xA6"
                                   : st.download_tab
                                       ? "Nothing to download right now. Packs appear here when the library is online."
                                       : "No kits here yet. The Download tab lists packs.";
    family_text(dl, FontFamily::proportional, well.centre(), kCentre, empty, 11.5f, druvon_color::grey);
  }
  const Rect clip = well.shrink(1.0f, 1.0f, 1.0f, 1.0f);
  if (clip.width() > 0.0f && clip.height() > 0.0f) {
    ImGui::PushClipRect(clip.min, clip.max, true);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const float y0 = T + 54.0f + kRowHeight * static_cast<float>(k) - st.kit_scroll;
      // Rows wholly outside the clip are neither drawn nor tested for clicks. At a scroll of 100
      // the first two rows are skipped and the third shows its lower part.
      if (y0 + kRowHeight <= clip.min.y || y0 >= clip.max.y) continue;
      draw_row(ctx, dl, st, *rows[k], rect, y0, clip, track, loaded_id);
    }
    ImGui::PopClipRect();
  }
  if (content > h && h > 0.0f) {
    // The thumb's length is the visible part of the content, at least 24 px. In a 300 px well with
    // 600 px of rows it is 150 px, and a scroll of 150 puts it 75 px down. The condition above
    // keeps the divisor over zero.
    const float thumb = std::max(24.0f, h * h / content);
    const float top = T + 54.0f + (h - thumb) * st.kit_scroll / (content - h);
    dl->AddRectFilled({R - 12.0f, top}, {R - 8.0f, top + thumb}, im(rgb(0x212429)), 2.0f);
  }
  dl->AddRect(well.min, well.max, im(palette::outline), 4.0f, 0, 1.0f);
  const Rect outer = well.expand(1.0f);
  dl->AddRect(outer.min, outer.max, im(rgb(0x26292E)), 5.0f, 0, 1.0f);

  // Drawn after the rows, so a row clicked in this frame already shows its details.
  draw_details(ctx, dl, st, rows, rect, track, loaded_id);
  if (!st.download_tab && !loaded_id.empty()) draw_save_block(ctx, dl, st, rect, track);
}

void apply_kit_save(PanelCtx& ctx, DruvonPanelState& st, const Json& answer) {
  // Taken out and cleared before any return, so a record serves one answer only, and a failed save
  // leaves none behind for a later one.
  const std::optional<DruvonPanelState::SaveOrigin> origin = std::exchange(st.save_origin, std::nullopt);
  const std::string_view path = text_of(answer, "path"), id = text_of(answer, "id");
  if (!origin || path.empty()) return;
  const CommandContext before = ctx.command_context();
  // The state is read afresh, because it may have changed while the job ran; those edits must
  // survive.
  DruvonState state = DruvonState::parse_or_default(before.state);
  // Another kit loaded meanwhile: the save's kit is in the library, the state stays with that kit.
  if (state.kit != origin->kit || state.kit_id != origin->kit_id) return;
  state.kit = std::string(path);
  state.kit_id = id.empty() ? std::nullopt : std::optional<std::string>(id);
  // Each saved sample removes at most one equal entry. If A and B were saved and the state now
  // holds A, a changed B and a new C, only A goes: the other two are not in the saved kit.
  for (const Assign& saved : origin->samples)
    if (const auto it = std::find(state.samples.begin(), state.samples.end(), saved); it != state.samples.end())
      state.samples.erase(it);
  // `before` stays as it was read, because apply_panel_output takes both the old and the new
  // context.
  CommandContext after = before;
  after.state = state.to_json();
  ctx.apply_panel_output(before, std::move(after));
}

}  // namespace hm
