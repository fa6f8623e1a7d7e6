#pragma once
// Draws the toolkit's triangles with OpenGL 3.3 into a GlSurface: one per editor, bound to the
// editor's toolkit context (the toolkit's OpenGL backend keeps its objects in that context).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clap-plugins/gui/platform/gl_surface.h"

struct ImDrawData;

namespace hm {

class GlRenderer {
 public:
  // [gui-thread] With the editor's toolkit context current; null with the reason in `error`.
  static std::unique_ptr<GlRenderer> create(std::unique_ptr<GlSurface> surface, std::string& error);
  // [gui-thread] With the same toolkit context current.
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // [gui-thread] Size sync before the toolkit runs: makes the context current and binds a
  // target of w x h physical pixels (each at least 1). False when the context is lost.
  bool begin_frame(std::uint32_t w, std::uint32_t h);
  // [gui-thread] Clears to the colour 0xRRGGBB, draws, presents and counts the frame.
  void draw(ImDrawData* data, std::uint32_t clear_rgb);
  // [gui-thread] The font atlas changed: upload it again.
  void reload_fonts();
  // [gui-thread] A texture of w x h straight-alpha RGBA pixels (rows top first) with linear
  // filtering between mipmap levels, so a large picture drawn small stays smooth, as the
  // toolkit's texture id; freed with the renderer. 0 when it cannot be made.
  std::uintptr_t create_texture(int w, int h, const std::uint8_t* rgba);
  // [gui-thread] The last drawn frame, RGBA rows top first.
  std::vector<std::uint8_t> read_rgba();

  std::uint64_t frames_drawn() const { return frames_drawn_; }
  std::uint32_t width() const { return w_; }
  std::uint32_t height() const { return h_; }

 private:
  explicit GlRenderer(std::unique_ptr<GlSurface> surface) : surface_(std::move(surface)) {}
  std::unique_ptr<GlSurface> surface_;
  std::vector<std::uint32_t> textures_;
  std::uint64_t frames_drawn_ = 0;
  std::uint32_t w_ = 1, h_ = 1;
  bool backend_ = false;
};

// [any-thread] The next mipmap level of w x h straight-alpha RGBA pixels: max(1, w / 2) x
// max(1, h / 2), each pixel the mean of the 2 x 2 under it with colours weighted by alpha, so
// clear pixels darken no edge.
std::vector<std::uint8_t> halve_rgba(int w, int h, const std::uint8_t* rgba);

}  // namespace hm
