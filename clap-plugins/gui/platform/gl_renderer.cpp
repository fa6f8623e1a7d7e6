#include "clap-plugins/gui/platform/gl_renderer.h"

#include <GL/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

namespace hm {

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
  r->backend_ = true;
  return r;
}

GlRenderer::~GlRenderer() {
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
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  textures_.push_back(id);
  return id;
}

std::vector<std::uint8_t> GlRenderer::read_rgba() {
  if (!surface_->make_current()) return {};
  return surface_->read_rgba(w_, h_);
}

}  // namespace hm
