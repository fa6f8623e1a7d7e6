#pragma once
// An OpenGL 3.3 core context with the surface it draws into: the editor's X11 child window
// through GLX, or an offscreen framebuffer through EGL without any display server.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hm {

class X11Window;

class GlSurface {
 public:
  virtual ~GlSurface() = default;
  // [gui-thread] Makes the context current on this thread; false when that failed.
  virtual bool make_current() = 0;
  // [gui-thread] Before drawing a frame of w x h physical pixels: binds what to draw into.
  virtual void begin_frame(std::uint32_t w, std::uint32_t h) = 0;
  // [gui-thread] After drawing: shows the frame (window) or waits for it (offscreen).
  virtual void present() = 0;
  // [gui-thread] The drawn frame as rows of RGBA bytes, top row first.
  virtual std::vector<std::uint8_t> read_rgba(std::uint32_t w, std::uint32_t h) = 0;
};

// [gui-thread] GLX context on the window; null with the reason in `error`.
std::unique_ptr<GlSurface> create_window_surface(X11Window& window, std::string& error);
// [gui-thread] EGL context on Mesa's surfaceless platform, drawing into a framebuffer object.
std::unique_ptr<GlSurface> create_offscreen_surface(std::string& error);

}  // namespace hm
