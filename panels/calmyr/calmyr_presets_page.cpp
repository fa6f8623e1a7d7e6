#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <system_error>

#include "engine/dsp/calmyr/calmyr_presets.h"
#include "engine/presets/preset_files.h"
#include "engine/util/atomic_file.h"
#include "engine/util/json_strict.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"
#include "panels/calmyr/calmyr_sections.h"
#include "panels/calmyr/calmyr_widgets.h"
#include "panels/theme/fonts.h"
#include "panels/widgets/text.h"
#include "panels/widgets/text_field.h"

namespace hm {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFavouritesFile = "calmyr-favourites.txt";
constexpr Rgba kGreen = rgb(0x58B98A);
constexpr Rgba kSelectedRow = rgb(0x663122);
constexpr Rgba kLoadedCard = rgb(0x592D20);
constexpr float kCardPitch = 48.0f;

std::vector<std::string> search_words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (i < text.size()) {
    while (i < text.size() && space(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !space(text[j])) ++j;
    if (j > i) out.push_back(to_lower_unicode(text.substr(i, j - i)));
    i = j;
  }
  return out;
}

std::string joined(std::span<const std::string> parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

bool matches(const std::vector<std::string>& words, std::string_view text) {
  const std::string lower = to_lower_unicode(text);
  return std::all_of(words.begin(), words.end(), [&](const std::string& w) { return lower.find(w) != std::string::npos; });
}

bool contains(std::span<const std::string> list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

fs::path favourites_path() { return user_presets_dir("calmyr") / kFavouritesFile; }

std::string favourites_text(std::span<const std::string> names) { return joined(names, "\n"); }

// A single-line text field over a string; the toolkit's default look at the given size.
void text_field(const Rect& r, std::string_view salt, std::string& text, const char* hint, float size) {
  string_field(r, widget_id(salt, kCalmyrScope, "field"), text, hint, size);
}

// Lists the user presets when the page opens (none held), after a save, or when the folder's
// time moves; a missing folder lists as empty.
void refresh_user_presets(CalmyrBrowserState& b) {
  std::error_code ec;
  const fs::path dir = b.user_presets ? presets_root() / "calmyr" : user_presets_dir("calmyr");
  const fs::file_time_type t = fs::last_write_time(dir, ec);
  const std::optional<fs::file_time_type> now = ec ? std::nullopt : std::optional(t);
  if (b.user_presets && now == b.folder_time) return;
  b.user_presets = list_user_presets("calmyr");
  b.folder_time = now;
}

void category_column(ImDrawList* ui, const Rect& in, CalmyrBrowserState& b, std::span<const std::size_t> counts) {
  const float rh = clamp_to((in.height() - 4.0f) / 14.0f, 16.0f, 28.0f);
  for (std::size_t i = 0; i < kCalmyrBrowserCategories.size(); ++i) {
    const float y = in.min.y + static_cast<float>(i) * rh, yc = y + (rh - 3.0f) * 0.5f;
    const ImVec2 a{in.min.x, y}, z{in.min.x + 150.0f, y + rh - 3.0f};
    const Response r = interact(a, z, widget_id("gd_cat", kCalmyrScope, std::to_string(i)));
    const bool sel = i == b.category;
    if (sel) {
      ui->AddRectFilled(a, z, im(kSelectedRow), 4.0f);
      ui->AddRectFilled(a, {in.min.x + 3.0f, y + rh - 3.0f}, im(calmyr_color::orange), 1.0f);
    } else if (r.hovered) {
      ui->AddRectFilled(a, z, im(calmyr_color::hover), 4.0f);
    }
    spaced_label(ui, {in.min.x + 10.0f, yc}, kLeftCentre, kCalmyrBrowserCategories[i],
                 sel ? calmyr_color::bright : counts[i] > 0 ? calmyr_color::dim : calmyr_color::caption);
    family_text(ui, FontFamily::monospace, {in.min.x + 142.0f, yc}, kRightCentre, std::to_string(counts[i]), 9.5f,
                calmyr_color::caption);
    if (r.clicked) {
      b.category = static_cast<unsigned>(i);
      b.scroll = 0.0f;
      b.tag.reset();
    }
  }
}

void tag_row(ImDrawList* ui, const Rect& in, CalmyrBrowserState& b, std::span<const CalmyrPresetEntry> grid) {
  float x = in.min.x + 162.0f;
  const float y0 = in.min.y, y1 = in.min.y + 20.0f;
  if (b.tag) {
    const std::string label = *b.tag + "  \xC3\x97";
    const float w = text_size(FontFamily::proportional, 10.5f, label).x + 30.0f;
    if (calmyr_chip(ui, {{x, y0}, {x + w, y1}}, "gd_tag_on", label, true, calmyr_color::orange).clicked) b.tag.reset();
    x += w + 6.0f;
  }
  std::map<std::string, int> counts;
  for (const CalmyrPresetEntry& e : grid)
    for (const std::string& t : e.tags) ++counts[t];
  if (b.tag) counts.erase(*b.tag);
  std::vector<std::pair<std::string, int>> tags(counts.begin(), counts.end());
  std::stable_sort(tags.begin(), tags.end(), [](const auto& a, const auto& c) { return a.second > c.second; });
  std::optional<std::string> picked;
  for (std::size_t i = 0; i < tags.size() && i < 24; ++i) {
    const std::string& t = tags[i].first;
    const float w = text_size(FontFamily::proportional, 10.5f, t).x + 16.0f;
    if (x + w > in.max.x) break;
    const Response r = interact({x, y0}, {x + w, y1}, widget_id("gd_tag", kCalmyrScope, t));
    ui->AddRectFilled({x, y0}, {x + w, y1}, im(r.hovered ? calmyr_color::hover : calmyr_color::well), 10.0f);
    ui->AddRect({x, y0}, {x + w, y1}, im(calmyr_color::outline), 10.0f, 0, 1.0f);
    family_text(ui, FontFamily::proportional, {x + w * 0.5f, (y0 + y1) * 0.5f}, kCentre, t, 10.5f,
                r.hovered ? calmyr_color::bright : calmyr_color::dim);
    if (r.clicked) picked = t;
    x += w + 5.0f;
  }
  if (picked) {
    b.tag = std::move(picked);
    b.scroll = 0.0f;
  }
}

bool in_category(const CalmyrPresetEntry& e, std::size_t category, std::span<const std::string> favourites) {
  if (category == 0) return true;
  if (category == 1) return contains(favourites, e.name);
  return e.category == kCalmyrBrowserCategories[category];
}

}  // namespace

std::vector<std::string> calmyr_favourite_lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) out.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

const std::vector<std::string>& read_calmyr_favourites(CalmyrBrowserState& state) {
  if (state.favourites) return *state.favourites;
  const fs::path path = favourites_path();
  std::vector<std::string> names;
  if (auto text = read_file_text(path)) names = calmyr_favourite_lines(*text);
  // The legacy migration merged older stars into a list beside the preset folders: take it in.
  const fs::path stray = presets_root() / kFavouritesFile;
  if (auto text = read_file_text(stray)) {
    for (std::string& n : calmyr_favourite_lines(*text))
      if (!contains(names, n)) names.push_back(std::move(n));
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (!write_file_atomically(path, favourites_text(names))) fs::remove(stray, ec);
  }
  state.favourites = std::move(names);
  return *state.favourites;
}

void write_calmyr_favourites(const CalmyrBrowserState& state) {
  if (!state.favourites) return;
  const fs::path path = favourites_path();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return;
  write_file_atomically(path, favourites_text(*state.favourites));
}

std::vector<CalmyrPresetEntry> calmyr_preset_entries(std::span<const UserPreset> user, std::string_view search,
                                                     const std::optional<std::string>& tag, bool favourites_only,
                                                     std::span<const std::string> favourites) {
  const std::vector<std::string> words = search_words(search);
  std::vector<CalmyrPresetEntry> out;
  for (const UserPreset& p : user)
    if (matches(words, p.name + " " + p.about + " " + joined(p.tags, " ")))
      out.push_back({p.name, p.about, "user", p.tags, true});
  for (const CalmyrPreset& p : calmyr_factory_presets())
    if (matches(words, p.name + " " + p.about + " " + p.category + " " + joined(p.tags, " ")))
      out.push_back({p.name, p.about, p.category, p.tags, false});
  std::erase_if(out, [&](const CalmyrPresetEntry& e) {
    return (tag && !contains(e.tags, *tag)) || (favourites_only && !contains(favourites, e.name));
  });
  return out;
}

void calmyr_preset_browser(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                           CalmyrPanelState& state, std::string_view loaded) {
  CalmyrBrowserState& b = state.browser;
  if (b.audition == 2) b.audition = 1;
  const float x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x;
  const Rect in = calmyr_section_card(ui, rect, "PRESETS", calmyr_color::orange);
  const std::string search_before = b.search;
  text_field({{x0 + 96.0f, y0 + 4.0f}, {x0 + 336.0f, y0 + 24.0f}}, "gd_search", b.search,
             "Search names, tags, sounds", 11.5f);
  if (calmyr_chip(ui, {{x1 - 72.0f, y0 + 4.0f}, {x1 - 10.0f, y0 + 24.0f}}, "gd_close", "Close", false,
                  calmyr_color::orange)
          .clicked)
    state.presets_open = false;
  const Response audition = calmyr_chip(ui, {{x1 - 176.0f, y0 + 4.0f}, {x1 - 80.0f, y0 + 24.0f}}, "gd_aud",
                                        "AUDITION", b.audition == 1, calmyr_color::amber);
  hover_text(audition, "Play a short phrase of each preset as you pick it");
  if (audition.clicked) b.audition = b.audition == 1 ? 0 : 1;
  if (calmyr_chip(ui, {{x1 - 274.0f, y0 + 4.0f}, {x1 - 184.0f, y0 + 24.0f}}, "gd_onlyfav", "\xE2\x98\x85 ONLY",
                  b.favourites_only, calmyr_color::amber)
          .clicked)
    b.favourites_only = !b.favourites_only;
  if (x1 - x0 > 980.0f) {
    text_field({{x1 - 524.0f, y0 + 4.0f}, {x1 - 354.0f, y0 + 24.0f}}, "gd_name", b.name, "Name your sound", 11.5f);
    const Response save = calmyr_chip(ui, {{x1 - 350.0f, y0 + 4.0f}, {x1 - 284.0f, y0 + 24.0f}}, "gd_save", "SAVE",
                                      false, kGreen);
    hover_text(save, "Save the current sound as a user preset, available in every project");
    const std::string trimmed(trim_unicode(b.name));
    if (save.clicked && !trimmed.empty()) {
      ctx.run_command_sync("calmyr_preset_save", Json{{"track", std::string(track)}, {"name", trimmed}});
      b.name.clear();
      b.category = 2;  // "user": where the new preset is
      b.user_presets.reset();
    }
  }
  if (b.search != search_before) b.scroll = 0.0f;

  refresh_user_presets(b);
  const std::vector<std::string> favourites = read_calmyr_favourites(b);
  const std::vector<CalmyrPresetEntry> entries =
      calmyr_preset_entries(*b.user_presets, b.search, b.tag, b.favourites_only, favourites);
  std::array<std::size_t, kCalmyrBrowserCategories.size()> counts{};
  for (const CalmyrPresetEntry& e : entries)
    for (std::size_t i = 0; i < counts.size(); ++i) counts[i] += in_category(e, i, favourites) ? 1 : 0;
  const std::size_t category = std::min<std::size_t>(b.category, kCalmyrBrowserCategories.size() - 1);
  std::vector<CalmyrPresetEntry> grid;
  for (const CalmyrPresetEntry& e : entries)
    if (in_category(e, category, favourites)) grid.push_back(e);

  category_column(ui, in, b, counts);
  tag_row(ui, in, b, grid);

  const Rect g{{in.min.x + 162.0f, in.min.y + 28.0f}, {std::max(in.min.x + 162.0f, in.max.x),
                                                       std::max(in.min.y + 28.0f, in.max.y)}};
  const float w = g.width(), vh = g.height();
  const std::size_t cols = std::max<std::size_t>(1, saturating_cast<std::size_t>(std::floor(w / 250.0f)));
  const float p = (w - 6.0f) / static_cast<float>(cols);
  const std::size_t rows = (grid.size() + cols - 1) / cols;
  if (ImGui::IsMouseHoveringRect(g.min, g.max, false)) b.scroll -= ImGui::GetIO().MouseWheel;
  b.scroll = std::clamp(b.scroll, 0.0f, std::max(0.0f, static_cast<float>(rows) * kCardPitch - vh));

  std::optional<std::string> star;
  ui->PushClipRect(g.min, g.max, true);
  for (std::size_t k = 0; k < grid.size(); ++k) {
    const CalmyrPresetEntry& e = grid[k];
    const float x = g.min.x + static_cast<float>(k % cols) * p;
    const float y = g.min.y + static_cast<float>(k / cols) * kCardPitch - b.scroll;
    if (y + 43.0f < g.min.y || y > g.max.y) continue;
    const ImVec2 a{std::max(x, g.min.x), std::max(y, g.min.y)};
    const ImVec2 z{std::max(a.x, std::min(x + p - 6.0f, g.max.x)), std::max(a.y, std::min(y + 43.0f, g.max.y))};
    const ImVec2 sa{std::max(x + p - 30.0f, a.x), std::max(y + 4.0f, a.y)};
    const ImVec2 sz{std::max(sa.x, std::min(x + p - 10.0f, z.x)), std::max(sa.y, std::min(y + 22.0f, z.y))};
    const bool fav = contains(favourites, e.name);
    const Response s = interact(sa, sz, widget_id("gd_star", kCalmyrScope, e.name));
    const Response card = interact(a, z, widget_id("gd_pre", e.name, e.is_user ? "1" : "0"));
    const bool is_loaded = e.name == loaded;
    ui->AddRectFilled(a, z, im(is_loaded ? kLoadedCard : card.hovered ? calmyr_color::hover : calmyr_color::well),
                      5.0f);
    ui->AddRect(a, z, im(is_loaded ? calmyr_color::orange : calmyr_color::outline), 5.0f, 0, 1.0f);
    family_text(ui, FontFamily::proportional, {x + p - 20.0f, y + 13.0f}, kCentre,
                fav ? "\xE2\x98\x85" : "\xE2\x98\x86", 12.0f,
                fav ? calmyr_color::amber : s.hovered ? calmyr_color::dim : calmyr_color::caption);
    elided_text(ui, {{x + 10.0f, y + 3.0f}, {x + p - 34.0f, y + 20.0f}}, e.name, 12.0f, calmyr_color::bright);
    if (!e.about.empty() || e.is_user)
      elided_text(ui, {{x + 10.0f, y + 19.0f}, {x + p - 14.0f, y + 32.0f}}, e.about.empty() ? "your preset" : e.about,
                  9.5f, e.is_user ? kGreen : calmyr_color::dim);
    const std::vector<std::string> four(e.tags.begin(), e.tags.begin() + std::min<std::ptrdiff_t>(4, std::ssize(e.tags)));
    elided_text(ui, {{x + 10.0f, y + 31.0f}, {x + p - 14.0f, y + 43.0f}},
                e.category + "  \xC2\xB7  " + joined(four, " \xC2\xB7 "), 8.5f, calmyr_color::caption);
    if (s.clicked) {
      star = e.name;
    } else if (card.clicked && !s.hovered) {
      ctx.run_command_sync("calmyr_patch", Json{{"track", std::string(track)}, {"preset", e.name}, {"from", "panel"}});
      if (b.audition == 1) ctx.run_command_sync("calmyr_audition", Json{{"preset", e.name}});
    }
    if (card.double_clicked && !s.hovered) state.presets_open = false;
  }
  ui->PopClipRect();
  spaced_label(ui, {x0 + 348.0f, y0 + 14.0f}, kLeftCentre, std::to_string(grid.size()) + " SHOWN",
               calmyr_color::caption);

  if (star) {
    std::vector<std::string>& held = *b.favourites;
    if (const auto it = std::find(held.begin(), held.end(), *star); it != held.end())
      held.erase(it);
    else
      held.push_back(*star);
    write_calmyr_favourites(b);
  }
}

}  // namespace hm
