#pragma once
// The editor's fonts: "ui" (Inter, weight axis) with "sym" (DejaVu Sans) as its fall-back in the
// proportional family, "num" (DejaVu Sans Mono) in the monospace family and "serif" (DejaVu Serif)
// in the serif family. Fonts are baked per pixel size and weight into the toolkit's atlas; a size or
// weight a panel asks for that is not baked yet is baked between two frames and drawn with the
// nearest baked font until then.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "panels/theme/style.h"

struct ImFont;
struct ImGuiContext;

namespace hm {

inline constexpr std::string_view kFontsFolder = "/usr/share/fonts/truetype";

// [any-thread] The first name that is a regular file (not a folder or a link) in the folder.
std::optional<std::filesystem::path> first_existing_file(const std::filesystem::path& folder,
                                                          std::span<const std::string_view> names);

// [gui-thread] Builds the font set of the context and applies the editor style to it; the
// fonts come from `folder` (a family without any file there uses the toolkit's own font).
void install_fonts(ImGuiContext* ctx, const std::filesystem::path& folder = kFontsFolder);
// [gui-thread] Forgets the context's font set; call before destroying the context.
void uninstall_fonts(ImGuiContext* ctx);

// [gui-thread] Whether the current context has a face of its own for the family (a serif file was
// found); a family without one is drawn in the proportional face.
bool has_font_family(FontFamily family);
// [gui-thread] A font of the current context; weight is the `wght` axis value (100..900).
ImFont* theme_font(FontFamily family, float size_points, float weight = 400.0f);
// [gui-thread]
ImFont* text_style_font(TextStyle style);

// [gui-thread] Outside a frame: bakes what earlier frames asked for, at `scale` pixels per point
// (everything is baked again when the scale changed). True when the atlas changed and the
// renderer must upload it again.
bool update_font_atlas(float scale);

// [gui-thread] What the current context's "ui" font is (empty when none was found).
std::string ui_font_file();

}  // namespace hm
