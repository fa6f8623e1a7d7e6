/*
 * Owns one editor's OpenGL drawing on top of a GlSurface and the toolkit's OpenGL backend. A frame
 * goes through begin_frame, which makes the context current and sets the size, then draw, which
 * clears, renders and presents. Textures made in between belong to the renderer and go with it.
 * Entry points that may run outside a frame make the context current themselves.
 */
#include "clap-plugins/gui/platform/gl_renderer.h"

#include <GL/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>

namespace hm {

std::vector<std::uint8_t> halve_rgba(int w, int h, const std::uint8_t* rgba) {
  const int hw = std::max(w / 2, 1), hh = std::max(h / 2, 1);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(hw) * static_cast<std::size_t>(hh) * 4);
  for (int y = 0; y < hh; ++y) {
    for (int x = 0; x < hw; ++x) {
      unsigned sum[3] = {}, plain[3] = {}, alpha = 0;
      // A side of length 1 reads the same pixel twice, so there are four samples in every case.
      // With an odd width such as 5, the last column is not read.
      for (const int sy : {2 * y, std::min(2 * y + 1, h - 1)})
        for (const int sx : {2 * x, std::min(2 * x + 1, w - 1)}) {
          const std::uint8_t* p = rgba + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) + sx) * 4;
          for (int c = 0; c < 3; ++c) {
            sum[c] += p[c] * p[3];
            plain[c] += p[c];
          }
          alpha += p[3];
        }
      std::uint8_t* q = &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(hw) + x) * 4];
      // One opaque pixel of red 255 beside three clear ones gives (65025 + 127) / 255 = 255, so
      // red stays full while alpha drops to 64. With alpha 0 throughout, the plain mean is used,
      // which avoids dividing by zero.
      for (int c = 0; c < 3; ++c)
        q[c] = static_cast<std::uint8_t>(alpha > 0 ? (sum[c] + alpha / 2) / alpha : (plain[c] + 2) / 4);
      q[3] = static_cast<std::uint8_t>((alpha + 2) / 4);
    }
  }
  return out;
}

std::unique_ptr<GlRenderer> GlRenderer::create(std::unique_ptr<GlSurface> surface, std::string& error) {
  if (!surface || !surface->make_current()) {
    error = "OpenGL context unavailable";
    return nullptr;
  }
  std::unique_ptr<GlRenderer> r(new GlRenderer(std::move(surface)));
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    error = "OpenGL 3.3 renderer set-up failed";
    return nullptr;
  }
  // Set only after the backend started, so the destructor does not shut down one that failed to.
  r->backend_ = true;
  return r;
}

GlRenderer::~GlRenderer() {
  // Textures and backend objects can be deleted only while their context is current.
  if (!textures_.empty() && surface_->make_current())
    glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
  if (backend_ && surface_->make_current()) ImGui_ImplOpenGL3_Shutdown();
  else if (backend_) ImGui::GetIO().BackendRendererUserData = nullptr;  // context gone: nothing to free
}

bool GlRenderer::begin_frame(std::uint32_t w, std::uint32_t h) {
  if (!surface_->make_current()) return false;
  w_ = w < 1 ? 1 : w;
  h_ = h < 1 ? 1 : h;
  surface_->begin_frame(w_, h_);
  ImGui_ImplOpenGL3_NewFrame();
  return true;
}

void GlRenderer::draw(ImDrawData* data, std::uint32_t clear_rgb) {
  glViewport(0, 0, static_cast<GLsizei>(w_), static_cast<GLsizei>(h_));
  // The clear colour is the 8-bit channels as they are: no gamma conversion.
  glClearColor(static_cast<float>((clear_rgb >> 16) & 0xFF) / 255.0f,
               static_cast<float>((clear_rgb >> 8) & 0xFF) / 255.0f,
               static_cast<float>(clear_rgb & 0xFF) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Without draw data the frame is still cleared, presented and counted.
  if (data) ImGui_ImplOpenGL3_RenderDrawData(data);
  surface_->present();
  ++frames_drawn_;
}

void GlRenderer::reload_fonts() {
  if (!surface_->make_current()) return;
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
}

std::uintptr_t GlRenderer::create_texture(int w, int h, const std::uint8_t* rgba) {
  if (w <= 0 || h <= 0 || !surface_->make_current()) return 0;
  GLuint id = 0;
  glGenTextures(1, &id);
  if (id == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, id);
  // This filter needs the full chain of levels; with one missing the texture would be incomplete
  // and not sample properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Every level down to 1 x 1, made here, so no entry point past OpenGL 1.1 is needed.
  std::vector<std::uint8_t> level;
  for (GLint n = 1; w > 1 || h > 1; ++n) {
    // The first round reads the caller's pixels, later ones the previous level, which lives until
    // the new one is assigned. A 5 x 3 picture gives 2 x 1, then 1 x 1.
    level = halve_rgba(w, h, level.empty() ? rgba : level.data());
    w = std::max(w / 2, 1);
    h = std::max(h / 2, 1);
    glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
  }
  textures_.push_back(id);
  return id;
}

std::vector<std::uint8_t> GlRenderer::read_rgba() {
  if (!surface_->make_current()) return {};
  return surface_->read_rgba(w_, h_);
}

}  // namespace hm
