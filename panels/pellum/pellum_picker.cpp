// The instrument picker at the right of the header: the loaded instrument's thumbnail and name,
// and a list of the library's instruments with an "Import SFZ…" row; an empty library shows a link.
#include <imgui_internal.h>

#include <algorithm>

#include "engine/util/unicode_text.h"
#include "panels/pellum/pellum_panel.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// Width in texture pixels asked of the art cache for a thumbnail. Rows show it 32 points wide, so
// the picture stays sharp on dense displays.
constexpr int kThumbWidth = 192;

// Answers an empty string for a non-object, a missing key and a value that is not a string alike,
// so callers can't tell these apart and a malformed entry never throws here.
std::string text_of(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<ImTextureID> thumb_texture(PellumPanelState& state, const InstalledInstrument& entry) {
  // The source is made only for a key not asked for before.
  const bool known = state.art_cache.slots.count(entry.art_key) > 0;
  // A known key is looked up with an empty source, so the slot made at the first request must
  // still be in the cache. The key is the one read_installed_entry made from the same thumb and
  // family.
  const auto tex = art_texture(state.art_cache, entry.art_key,
                               known ? ArtSource{} : thumb_art_ref(entry.thumb, entry.family).source, kThumbWidth);
  if (!tex) return std::nullopt;
  return tex->id;
}

// One row of the drop-down; answers whether it was clicked.
bool instrument_row(PellumPanelState& state, const InstalledInstrument& entry, std::size_t i, float w, bool selected) {
  // The index makes the id unique, since each row's button is called "row" and two instruments may
  // share a name.
  ImGui::PushID(static_cast<int>(i));
  const bool clicked = ImGui::InvisibleButton("row", {w, 42.0f});
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  const Rect row{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
  // A row scrolled out of view stops here, before thumb_texture. A long library therefore asks for
  // pictures only as its rows come into view.
  if (!ImGui::IsRectVisible(row.min, row.max)) return clicked;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (hovered) dl->AddRectFilled(row.min, row.max, im(rgb(0x23262A)), 3.0f);
  draw_thumb(dl, {{row.min.x + 5, row.min.y + 5}, {row.min.x + 37, row.min.y + 37}}, thumb_texture(state, entry));
  if (selected) dl->AddRectFilled({row.min.x, row.min.y + 8}, {row.min.x + 2, row.max.y - 8}, im(pellum::accent), 1.0f);
  weighted_text(dl, {row.min.x + 47, row.min.y + 15}, kLeftCentre, entry.name, 12.5f, 510.0f, rgb(0xD9DCE1));
  if (!entry.family.empty())
    spaced_label(dl, {row.min.x + 47, row.min.y + 30}, kLeftCentre, to_upper_unicode(entry.family), rgb(0x6E757F));
  return clicked;
}

}  // namespace

InstalledInstrument read_installed_entry(const Json& element) {
  InstalledInstrument e;
  if (element.is_object()) {
    if (auto it = element.find("thumb"); it != element.end() && it->is_string()) e.thumb = it->get<std::string>();
  }
  // The key comes from the same two values that thumb_texture later passes to thumb_art_ref for
  // the source, so key and picture belong together.
  e.art_key = thumb_art_ref(e.thumb, text_of(element, "family")).key;
  e.name = text_of(element, "name");
  e.path = text_of(element, "path");
  e.family = text_of(element, "family");
  return e;
}

std::vector<InstalledInstrument> parse_installed_list(const Json& reply) {
  std::vector<InstalledInstrument> out;
  if (!reply.is_object()) return out;
  auto it = reply.find("installed");
  if (it == reply.end() || !it->is_array()) return out;
  // An element that is not an object still adds an entry, with empty fields, so positions in the
  // list match positions in the reply. A reply of the wrong shape gives an empty list, which the
  // picker shows as an empty library.
  for (const Json& element : *it) out.push_back(read_installed_entry(element));
  return out;
}

void draw_thumb(ImDrawList* dl, const Rect& rect, std::optional<ImTextureID> texture) {
  if (texture) {
    dl->AddImage(*texture, rect.min, rect.max);
  } else {
    dl->AddRectFilled(rect.min, rect.max, im(rgb(0x2A2E33)), 2.0f);
  }
  dl->AddRect({rect.min.x + 0.5f, rect.min.y + 0.5f}, {rect.max.x - 0.5f, rect.max.y - 0.5f}, im(Rgba{28, 28, 28, 28}),
              2.0f, 0, 1.0f);
}

// Changes no instrument itself. The caller acts on the answer and must compare it with
// kImportSfzChoice before treating it as a path. Until the listing arrives nothing is drawn; an
// empty list shows one clickable line instead of the box.
std::optional<std::string> instrument_picker(PellumPanelState& state, const Rect& rect, std::string_view track,
                                             std::optional<std::size_t> selected, std::optional<std::string> label) {
  if (!state.installed) return std::nullopt;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const std::vector<InstalledInstrument>& list = *state.installed;
  if (list.empty()) {
    const Response r = interact(rect.min, rect.max, widget_id("sm_pick_import", track, ""));
    family_text(dl, FontFamily::proportional, {rect.max.x, rect.centre().y}, kRightCentre,
                "No instruments installed \xC2\xB7 Import SFZ\xE2\x80\xA6", 11.0f,
                r.hovered ? pellum::light : pellum::secondary);
    if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (r.clicked) return std::string(kImportSfzChoice);
    return std::nullopt;
  }
  // A plain index from here on, the list's size standing for none (g++ 12 takes an optional
  // that was reset for one read uninitialized).
  const std::size_t picked = selected && *selected < list.size() ? *selected : list.size();

  const ImGuiID id = widget_id("sm_pick", track, "");
  const Response r = interact(rect.min, rect.max, id);
  const Rgba fill = r.hovered ? rgb(0x1A1715) : pellum::bg;
  // Scales the colour channels by about the same share as the alpha of 214 in 255, so the fill is
  // premultiplied: a hovered red of 0x1A (26) becomes 21.
  const auto at84 = [](std::uint8_t c) { return static_cast<std::uint8_t>(c * 84 / 100); };
  dl->AddRectFilled(rect.min, rect.max, im(Rgba{at84(fill.r), at84(fill.g), at84(fill.b), 214}), 3.0f);
  dl->AddRect({rect.min.x + 0.5f, rect.min.y + 0.5f}, {rect.max.x - 0.5f, rect.max.y - 0.5f},
              im(r.hovered ? rgb(0x964F25) : pellum::separator), 3.0f, 0, 1.0f);
  const float side = rect.height() - 8.0f;
  const Rect square{{rect.min.x + 4, rect.min.y + 4}, {rect.min.x + 4 + side, rect.min.y + 4 + side}};
  draw_thumb(dl, square, picked < list.size() ? thumb_texture(state, list[picked]) : std::nullopt);
  elided_text(dl, {{square.max.x + 8, rect.min.y}, {rect.max.x - 18, rect.max.y}},
              label ? std::string_view(*label) : std::string_view("Choose an instrument"), 11.5f, pellum::light);
  const ImVec2 c{rect.max.x - 10, rect.centre().y};
  dl->AddTriangleFilled({c.x - 3, c.y - 1.5f}, {c.x + 3, c.y - 1.5f}, {c.x, c.y + 2.5f}, im(pellum::secondary));
  hover_text(r, "Choose the instrument Pellum plays");

  const ImGuiID popup = derived_id(id, "popup");
  // The same box opens and closes the list. Closing to level 0 shuts the whole popup stack and
  // gives the focus back to the window below.
  if (r.clicked) {
    if (ImGui::IsPopupOpen(popup, 0)) {
      ImGui::ClosePopupToLevel(0, true);
    } else {
      ImGui::OpenPopupEx(popup);
    }
  }
  std::optional<std::string> chosen;
  const float w = std::max(rect.width(), 260.0f);
  // The list opens below the box, as tall as its rows; a library longer than the space below
  // scrolls in a box of its own, the import row staying under it.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float below = ImGui::GetIO().DisplaySize.y - rect.max.y - 8.0f;
  // Must be computed before the PushStyleVar below: `style` refers to the live style, whose
  // vertical spacing is 2 from then on.
  const float tail = 2.0f * style.ItemSpacing.y + 34.0f + 2.0f * style.WindowPadding.y;  // separator, import row
  // 44 is a row's height of 42 plus the pushed spacing of 2. With a spacing of 4 and a padding of
  // 8 the tail is 58, so in a space of 532 ten rows (440) fit, while eleven (484) scroll in a box
  // 474 high.
  const float rows = static_cast<float>(list.size()) * 44.0f;
  const bool scrolls = rows + tail > below;
  // The scrollbar's width is added to the box, so the rows keep their width w beside it.
  const float box_w = w + (scrolls ? style.ScrollbarSize : 0.0f);
  // Lines up the right edges of list and box; both side paddings count because the window
  // auto-sizes around its content.
  ImGui::SetNextWindowPos({rect.max.x - box_w - style.WindowPadding.x * 2.0f, rect.max.y + 2.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 2.0f});
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize;
  if (ImGui::BeginPopupEx(popup, flags)) {
    // At least two rows (88) stay visible, however little space is left below.
    const bool child = scrolls && ImGui::BeginChild("rows", {box_w, std::max(below - tail, 88.0f)}, false);
    for (std::size_t i = 0; i < list.size(); ++i)
      if (instrument_row(state, list[i], i, w, picked == i)) chosen = list[i].path;
    // Dear ImGui wants EndChild after each BeginChild, even one that answered false, so this
    // depends on `scrolls` and not on `child`.
    if (scrolls) ImGui::EndChild();
    (void)child;
    ImGui::Separator();
    const bool import = ImGui::InvisibleButton("import", {w, 30.0f});
    const Rect row{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    ImDrawList* pdl = ImGui::GetWindowDrawList();
    if (ImGui::IsItemHovered()) pdl->AddRectFilled(row.min, row.max, im(rgb(0x23262A)), 3.0f);
    weighted_text(pdl, {row.min.x + 12, row.centre().y}, kLeftCentre, kImportSfzChoice, 12.5f, 510.0f, rgb(0x9AA0A9));
    if (import) chosen = std::string(kImportSfzChoice);
    // Has to run before EndPopup, while the list is still the current popup.
    if (chosen) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  // Stands outside the `if` because the push happens in every frame that gets this far, with the
  // list open or closed.
  ImGui::PopStyleVar();
  return chosen;
}

}  // namespace hm
