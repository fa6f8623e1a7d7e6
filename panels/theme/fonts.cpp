/*
 * Gives each ImGui context its own font set and bakes that set into the context's atlas. A request
 * for a size or weight that is not baked is noted in the set and answered with the nearest font at
 * hand; the next atlas update finds the gap and bakes the whole set again. Font files stay in a
 * process-wide cache, because the atlas points into their bytes instead of copying them. A context
 * has to be installed before its set can be found, and lookups act on whichever context is
 * current.
 */
#include "panels/theme/fonts.h"

#include <imgui.h>
#include <imgui_freetype.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "engine/util/numerics.h"

namespace hm {
namespace fs = std::filesystem;
namespace {

// Tried in order, so DejaVu Sans becomes the "ui" face when neither Inter file exists. "sym" then
// resolves to the same cached FontFile, which add_font detects by pointer and does not merge
// twice.
constexpr std::string_view kUiFiles[] = {"inter-vf/Inter-roman.var.ttf", "inter-vf/Inter.var.ttf",
                                         "dejavu/DejaVuSans.ttf"};
constexpr std::string_view kNumFiles[] = {"dejavu/DejaVuSansMono.ttf"};
constexpr std::string_view kSymFiles[] = {"dejavu/DejaVuSans.ttf"};
constexpr std::string_view kSerifFiles[] = {"dejavu/DejaVuSerif.ttf"};

// Latin-1 (µ, °, ·), Latin Extended-A, Greek capitals and small letters, General Punctuation
// (—, …), the euro sign, the thirds (⅓, ⅔), arrows (→), a few mathematical operators, geometric
// shapes and the stars (★, ☆): what the panels draw. Every further range costs baking time at
// each editor start.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x017F, 0x0391, 0x03C9, 0x2010, 0x2044, 0x20AC, 0x20AC,
                                    0x2153, 0x2154, 0x2190, 0x21FF, 0x2212, 0x2212, 0x221E, 0x221E,
                                    0x2248, 0x2248, 0x2260, 0x2265, 0x25A0, 0x25CF, 0x2605, 0x2606, 0};

// A font file read once per process; the atlas borrows its bytes.
struct FontFile {
  std::string path;
  std::vector<char> data;
  // Stays empty for a static font or one without a weight axis; each weight then resolves to the
  // file's default face.
  std::vector<std::pair<int, int>> instances;  // (wght, named instance index from 1)
};

// Returns a pointer owned by the static map; the unique_ptr keeps its address fixed while the map
// grows. Null means the file could not be opened or is empty, and that result is not cached, so a
// later install tries again. A file FreeType cannot parse is still returned, without instances.
FontFile* load_font_file(const fs::path& path) {
  static std::map<std::string, std::unique_ptr<FontFile>> files;
  auto it = files.find(path.string());
  if (it != files.end()) return it->second.get();
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto file = std::make_unique<FontFile>();
  file->path = path.string();
  file->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return nullptr;
  if (file->data.empty()) return nullptr;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) == 0) {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(file->data.data()),
                           static_cast<FT_Long>(file->data.size()), 0, &face) == 0) {
      FT_MM_Var* mm = nullptr;
      if (FT_HAS_MULTIPLE_MASTERS(face) && FT_Get_MM_Var(face, &mm) == 0) {
        int axis = -1;
        for (FT_UInt a = 0; a < mm->num_axis; ++a)
          if (mm->axis[a].tag == FT_MAKE_TAG('w', 'g', 'h', 't')) axis = static_cast<int>(a);
        if (axis >= 0) {
          for (FT_UInt i = 0; i < mm->num_namedstyles; ++i) {
            // Axis coordinates are 16.16 fixed point, so the shift leaves the whole number:
            // 0x02BC0000 gives 700.
            const int w = static_cast<int>(mm->namedstyle[i].coords[axis] >> 16);
            // An instance that also moves another axis, such as slant, would change more than the
            // weight, so it is left out.
            bool other_axes_default = true;
            for (FT_UInt a = 0; a < mm->num_axis; ++a)
              if (static_cast<int>(a) != axis && mm->namedstyle[i].coords[a] != mm->axis[a].def)
                other_axes_default = false;
            if (other_axes_default) file->instances.emplace_back(w, static_cast<int>(i + 1));
          }
        }
        FT_Done_MM_Var(lib, mm);
      }
      FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
  }
  return files.emplace(path.string(), std::move(file)).first->second.get();
}

// The face index that selects the weight: FreeType sets the design coordinates of the named
// instance in the upper 16 bits of the face index.
int face_index_for_weight(const FontFile& file, int weight) {
  // Starting at 0 selects the default face when there are no instances. With (400, 4) and (500,
  // 5), weight 500 gives 5 << 16. On a tie the instance listed first stays, because the comparison
  // is strict.
  int best = 0, best_dist = 1 << 30;
  for (auto [w, index] : file.instances) {
    const int d = std::abs(w - weight);
    if (d < best_dist) best = index, best_dist = d;
  }
  return best << 16;
}

// Identifies one baked font. Whole-number sizes and weights let nearly equal requests share a
// bake, and make the ordering exact for the set and map below.
struct FontKey {
  FontFamily family;
  int half_points;  // size in steps of half a point
  int weight;       // rounded to 100
  friend bool operator<(const FontKey& a, const FontKey& b) {
    return std::tie(a.family, a.half_points, a.weight) < std::tie(b.family, b.half_points, b.weight);
  }
};

// Size 11.5 becomes 23 half points and weight 510 becomes 500. Sizes stop at 1 point from below,
// weights stay within 100 to 900. Monospace is pinned to 400, so asking for another weight does
// not bake a second copy of the same face.
FontKey key_for(FontFamily family, float size_points, float weight) {
  const int half = std::max(2, round_to<int>(nan_max(size_points, 1.0f) * 2.0f));
  const int w = std::clamp(round_to<int>(nan_max(weight, 100.0f) / 100.0f) * 100, 100, 900);
  return {family, half, family == FontFamily::monospace ? 400 : w};
}

// The file pointers borrow from the cache in load_font_file and are null when no file was found.
// `wanted` grows but is not pruned, so a size once asked for is part of each later bake. The fonts
// in `baked` belong to the atlas and die when it is cleared.
struct FontSet {
  FontFile* ui = nullptr;
  FontFile* num = nullptr;
  FontFile* sym = nullptr;
  FontFile* serif = nullptr;
  float scale = 0.0f;  // scale of the baked atlas; 0 before the first bake
  std::set<FontKey> wanted;
  std::map<FontKey, ImFont*> baked;
};

std::map<ImGuiContext*, std::unique_ptr<FontSet>>& font_sets() {
  static std::map<ImGuiContext*, std::unique_ptr<FontSet>> sets;
  return sets;
}

// Null when the current context has no installed set; callers handle that case themselves.
FontSet* current_set() {
  auto& sets = font_sets();
  auto it = sets.find(ImGui::GetCurrentContext());
  return it == sets.end() ? nullptr : it->second.get();
}

ImFont* add_font(ImFontAtlas& atlas, FontFile* file, FontFile* fallback, const FontKey& key,
                 float scale) {
  // 23 half points at scale 2 are 23 pixels, which is 11.5 points.
  const float px = static_cast<float>(key.half_points) * 0.5f * scale;
  if (!file) {
    ImFontConfig cfg;
    cfg.SizePixels = px;
    return atlas.AddFontDefault(&cfg);
  }
  ImFontConfig cfg;
  // The bytes belong to the FontFile and serve later bakes too; an atlas that owned them would
  // free them when cleared.
  cfg.FontDataOwnedByAtlas = false;
  cfg.FontNo = face_index_for_weight(*file, key.weight);
  cfg.OversampleH = 1;
  cfg.OversampleV = 1;
  cfg.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  ImFont* font = atlas.AddFontFromMemoryTTF(file->data.data(), static_cast<int>(file->data.size()),
                                            px, &cfg, kGlyphRanges);
  // Merge mode adds to the font added just before, so this call must directly follow the main one.
  // It fills in glyphs the main face lacks.
  if (font && fallback && fallback != file) {
    ImFontConfig merge;
    merge.FontDataOwnedByAtlas = false;
    merge.MergeMode = true;
    merge.OversampleH = 1;
    merge.OversampleV = 1;
    merge.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    atlas.AddFontFromMemoryTTF(fallback->data.data(), static_cast<int>(fallback->data.size()), px,
                               &merge, kGlyphRanges);
  }
  return font;
}

// Clearing the atlas invalidates the ImFont pointers handed out earlier, so this must run between
// frames and callers should ask again instead of keeping a font.
void bake(FontSet& set, float scale) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  atlas.Clear();
  // The FreeType builder is needed for the named instance in FontNo and for the light hinting
  // flag.
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  set.baked.clear();
  for (const FontKey& key : set.wanted) {
    ImFont* font = key.family == FontFamily::monospace ? add_font(atlas, set.num, nullptr, key, scale)
                   : key.family == FontFamily::serif   ? add_font(atlas, set.serif, set.sym, key, scale)
                                                       : add_font(atlas, set.ui, set.sym, key, scale);
    if (font) set.baked[key] = font;
  }
  atlas.Build();
  // Glyphs are baked in pixels while panels measure in points: at scale 2 a 12-point font is baked
  // at 24 pixels and shown at half that.
  for (auto& [key, font] : set.baked) font->Scale = 1.0f / scale;
  const auto body = text_style_spec(TextStyle::body);
  // Must be the same key install_fonts puts into `wanted`. With a null default, ImGui takes the
  // first font of the atlas.
  auto it = set.baked.find(key_for(body.family, body.size, 400.0f));
  ImGui::GetIO().FontDefault = it != set.baked.end() ? it->second : nullptr;
  set.scale = scale;
}

}  // namespace

std::optional<fs::path> first_existing_file(const fs::path& folder,
                                            std::span<const std::string_view> names) {
  for (std::string_view name : names) {
    fs::path p = folder / name;
    std::error_code ec;
    // symlink_status does not follow links, so a link fails the regular-file test. The error code
    // makes a missing folder move on to the next name instead of throwing.
    const auto status = fs::symlink_status(p, ec);
    if (!ec && fs::is_regular_file(status)) return p;
  }
  return std::nullopt;
}

void install_fonts(ImGuiContext* ctx, const fs::path& folder) {
  auto set = std::make_unique<FontSet>();
  auto pick = [&folder](std::span<const std::string_view> names) -> FontFile* {
    auto path = first_existing_file(folder, names);
    return path ? load_font_file(*path) : nullptr;
  };
  set->ui = pick(kUiFiles);
  set->num = pick(kNumFiles);
  set->sym = pick(kSymFiles);
  set->serif = pick(kSerifFiles);
  for (TextStyle s : {TextStyle::heading, TextStyle::body, TextStyle::button, TextStyle::small,
                      TextStyle::monospace}) {
    const auto spec = text_style_spec(s);
    set->wanted.insert(key_for(spec.family, spec.size, 400.0f));
  }
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(ctx);
  // The set has to be registered under the current context before the update below, which looks it
  // up there. Its scale of 0 differs from 1, which forces the first bake.
  font_sets()[ctx] = std::move(set);
  apply_editor_style(ImGui::GetStyle());
  update_font_atlas(1.0f);
  ImGui::SetCurrentContext(previous);
}

// Drops the set but keeps the cached font files, since the context's atlas may still point at
// their bytes.
void uninstall_fonts(ImGuiContext* ctx) { font_sets().erase(ctx); }

bool has_font_family(FontFamily family) {
  const FontSet* set = current_set();
  if (!set) return false;
  return family != FontFamily::serif || set->serif != nullptr;
}

ImFont* theme_font(FontFamily family, float size_points, float weight) {
  FontSet* set = current_set();
  if (!set) return ImGui::GetFont();
  // Done before the key is made, so a missing serif face shares the proportional bakes.
  if (family == FontFamily::serif && !set->serif) family = FontFamily::proportional;
  const FontKey key = key_for(family, size_points, weight);
  if (auto it = set->baked.find(key); it != set->baked.end()) return it->second;
  set->wanted.insert(key);
  ImFont* nearest = nullptr;
  int best = 1 << 30;
  for (auto& [k, font] : set->baked) {
    if (k.family != family) continue;
    // Size outranks weight: half a point costs 1000, while weights differ by 800 at most. For 12
    // points at 700, a baked 12 at 400 scores 300 and beats 12.5 at 700 with 1000.
    const int d = std::abs(k.half_points - key.half_points) * 1000 + std::abs(k.weight - key.weight);
    if (d < best) best = d, nearest = font;
  }
  return nearest ? nearest : ImGui::GetFont();
}

ImFont* text_style_font(TextStyle style) {
  const auto spec = text_style_spec(style);
  return theme_font(spec.family, spec.size);
}

bool update_font_atlas(float scale) {
  FontSet* set = current_set();
  // Written as a negated comparison so that a NaN scale is refused along with zero and negative
  // ones.
  if (!set || !(scale > 0.0f)) return false;
  bool missing = set->scale != scale;
  for (const FontKey& k : set->wanted) missing = missing || !set->baked.count(k);
  if (!missing) return false;
  bake(*set, scale);
  return true;
}

std::string ui_font_file() {
  FontSet* set = current_set();
  return set && set->ui ? set->ui->path : std::string();
}

}  // namespace hm
