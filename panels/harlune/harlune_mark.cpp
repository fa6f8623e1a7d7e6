#include "panels/harlune/harlune_mark_bytes.h"  // generated from mark/harlune_mark.png
#include "panels/harlune/harlune_sections.h"
#include "panels/widgets/textures.h"

namespace hm {

void draw_harlune_mark(ImDrawList* dl, const Rect& square) {
  // Kept under one key for every Harlune editor of the context; frames without a renderer
  // (headless ones) show no mark.
  if (const auto texture = png_texture(kHarluneMarkPng, "harlune-mark-texture"))
    dl->AddImage(texture->id, square.min, square.max, {0, 0}, {1, 1}, IM_COL32_WHITE);
}

}  // namespace hm
