#pragma once
// A page of widgets rendered offscreen (EGL, no display server) with the editor's fonts, and
// written as a PNG beside the test binary for a look.
#include <imgui.h>
#include <stb_image_write.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clap-plugins/gui/platform/gl_renderer.h"
#include "panels/theme/fonts.h"

namespace hm::testing {

struct OffscreenPage {
  std::vector<std::uint8_t> rgba;  // w x h, row by row
  std::optional<std::string> unavailable;  // why no offscreen surface could be had here
};

// Runs `frames` frames of `body` in a borderless w x h window over `clear` and reads the last; the
// pointer rests at `mouse` (off the page unless given).
inline OffscreenPage render_offscreen_page(std::uint32_t w, std::uint32_t h, int frames, std::uint32_t clear,
                                           const std::function<void()>& body, ImVec2 mouse = {-1, -1}) {
  OffscreenPage page;
  ImGuiContext* ui = ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  install_fonts(ui);
  std::string error;
  auto surface = create_offscreen_surface(error);
  std::unique_ptr<GlRenderer> renderer;
  if (!surface) page.unavailable = "no offscreen GL here: " + error;
  else renderer = GlRenderer::create(std::move(surface), error);  // a failure leaves no pixels
  if (renderer) {
    for (int frame = 0; frame < frames; ++frame) {
      if (update_font_atlas(1.0f)) renderer->reload_fonts();
      if (!renderer->begin_frame(w, h)) break;
      ImGuiIO& io = ImGui::GetIO();
      io.DisplaySize = {static_cast<float>(w), static_cast<float>(h)};
      io.DeltaTime = 1.0f / 60.0f;
      io.MousePos = mouse;
      ImGui::NewFrame();
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize(io.DisplaySize);
      ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
      body();
      ImGui::End();
      ImGui::Render();
      renderer->draw(ImGui::GetDrawData(), clear);
    }
    page.rgba = renderer->read_rgba();
    renderer.reset();
  }
  uninstall_fonts(ui);
  ImGui::DestroyContext(ui);
  return page;
}

// [main-thread] Writes the page beside the test binary; answers whether it was written.
inline bool write_page_png(const std::string& path, std::uint32_t w, std::uint32_t h, const OffscreenPage& page) {
  return page.rgba.size() == std::size_t{w} * h * 4 &&
         stbi_write_png(path.c_str(), static_cast<int>(w), static_cast<int>(h), 4, page.rgba.data(),
                        static_cast<int>(w * 4)) != 0;
}

// How many pixels (as 0xRRGGBB) of [x0, x1) x [y0, y1) on a w-wide page `keep` says yes to.
inline int count_pixels(const OffscreenPage& page, std::uint32_t w, int x0, int y0, int x1, int y1,
                        const std::function<bool(std::uint32_t)>& keep) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = &page.rgba[(static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 4];
      count += keep((static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2]);
    }
  }
  return count;
}

}  // namespace hm::testing
