/*
 * Decodes two embedded PNG images with stb_image and paints them as small filled rectangles. Each
 * draw function keeps its decoded image in a function-local static, so decoding happens once, on
 * the first draw, and later frames only run paint. A failed decode leaves an empty image that
 * paint skips, and it is not tried again.
 */
#include <stb_image.h>

#include <cstdint>
#include <span>
#include <vector>

#include "panels/icons/icons.h"
#include "panels/icons/marks_png.h"  // generated from marks/*.png
#include "panels/theme/draw_list.h"

namespace hm {
namespace {

struct MarkImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
};

MarkImage decode(std::span<const unsigned char> png) {
  MarkImage image;
  int channels = 0;
  // The last argument forces four channels whatever the PNG holds, which the four-byte stride in
  // paint relies on.
  unsigned char* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &image.width,
                                                &image.height, &channels, 4);
  // Returns a fresh image so that width is surely 0, the value paint tests.
  if (!pixels) return {};
  image.rgba.assign(pixels, pixels + static_cast<std::size_t>(image.width) * image.height * 4);
  stbi_image_free(pixels);
  return image;
}

// The marks are tiny, so each pixel is one quad: no texture of the renderer is involved.
void paint(ImDrawList* dl, const MarkImage& image, ImVec2 min, ImVec2 max) {
  if (image.width == 0) return;
  // Cells may be fractions of a pixel: a 32 px wide image over 22 px gives cells 0.6875 px wide.
  const float cw = (max.x - min.x) / static_cast<float>(image.width);
  const float ch = (max.y - min.y) / static_cast<float>(image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
      // Fully transparent pixels would add vertices without showing anything.
      if (p[3] == 0) continue;
      const ImVec2 a{min.x + cw * x, min.y + ch * y};
      dl->AddRectFilled(a, {a.x + cw, a.y + ch}, IM_COL32(p[0], p[1], p[2], p[3]));
    }
  }
}

}  // namespace

void draw_calmyr_mark(ImDrawList* dl, ImVec2 min, ImVec2 max) {
  static const MarkImage image = decode(kCalmyrMarkPng);
  paint(dl, image, min, max);
}

void draw_pellum_mark(ImDrawList* dl, ImVec2 min, ImVec2 max) {
  static const MarkImage image = decode(kPellumMarkPng);
  paint(dl, image, min, max);
}

}  // namespace hm
