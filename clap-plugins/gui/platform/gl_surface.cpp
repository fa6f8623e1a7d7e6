/*
 * Provides the two places an editor can draw: an X11 window through GLX, or an offscreen
 * framebuffer through EGL. Both create functions build an OpenGL 3.3 core context, wrap it in a
 * surface that owns it, and return that surface with its context already current. Callers then use
 * the common order of make_current, begin_frame, drawing and present. Reading back goes through
 * one shared helper, so both return rows top first.
 */
#include "clap-plugins/gui/platform/gl_surface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include "clap-plugins/gui/platform/x11_errors.h"
#include "clap-plugins/gui/platform/x11_window.h"

namespace hm {
namespace {

std::vector<std::uint8_t> read_bound_rgba(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
  // GL rows run bottom-up.
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  // Swaps rows from the outside in: with h = 5, row 0 trades with 4 and 1 with 3, while row 2
  // stays in place.
  for (std::uint32_t y = 0; y < h / 2; ++y)
    std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row,
                     pixels.begin() + (h - 1 - y) * row);
  return pixels;
}

// Owns the GLX context but neither the display connection nor the window, so both must outlive it.
class GlxSurface final : public GlSurface {
 public:
  GlxSurface(Display* d, unsigned long w, GLXContext c) : display_(d), window_(w), context_(c) {}
  ~GlxSurface() override {
    XErrorTrap trap(display_);
    // Released only if it is the current one, so another editor's context stays current.
    // Destroying a context that is still current would be put off until it no longer is.
    if (glXGetCurrentContext() == context_) glXMakeCurrent(display_, None, nullptr);
    glXDestroyContext(display_, context_);
    trap.failed();
  }
  bool make_current() override {
    return glXGetCurrentContext() == context_ || glXMakeCurrent(display_, window_, context_);
  }
  // A window's own buffers follow the window's size, so there is no target to allocate or bind.
  void begin_frame(std::uint32_t, std::uint32_t) override {}
  void present() override { glXSwapBuffers(display_, window_); }
  std::vector<std::uint8_t> read_rgba(std::uint32_t w, std::uint32_t h) override {
    glReadBuffer(GL_BACK);
    return read_bound_rgba(w, h);
  }

 private:
  Display* display_;
  GLXDrawable window_;
  GLXContext context_;
};

// Framebuffer-object entry points are not part of libGL's fixed export list.
struct FboProcs {
  PFNGLGENFRAMEBUFFERSPROC gen_framebuffers;
  PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers;
  PFNGLBINDFRAMEBUFFERPROC bind_framebuffer;
  PFNGLGENRENDERBUFFERSPROC gen_renderbuffers;
  PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers;
  PFNGLBINDRENDERBUFFERPROC bind_renderbuffer;
  PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer;

  // True only when all eight pointers were found. EGL's function pointers do not depend on a
  // context, so this may run before one is current.
  bool load() {
    auto get = [](const char* name) { return eglGetProcAddress(name); };
    gen_framebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
    delete_framebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers"));
    bind_framebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
    gen_renderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers"));
    delete_renderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers"));
    bind_renderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(get("glBindRenderbuffer"));
    renderbuffer_storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(get("glRenderbufferStorage"));
    framebuffer_renderbuffer =
        reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(get("glFramebufferRenderbuffer"));
    return gen_framebuffers && delete_framebuffers && bind_framebuffer && gen_renderbuffers &&
           delete_renderbuffers && bind_renderbuffer && renderbuffer_storage && framebuffer_renderbuffer;
  }
};

// Has no EGL surface at all: the picture lives in a colour renderbuffer attached to a framebuffer
// object, both made by the first begin_frame.
class EglSurface final : public GlSurface {
 public:
  EglSurface(EGLDisplay d, EGLContext c, const FboProcs& p) : display_(d), context_(c), gl_(p) {}
  ~EglSurface() override {
    // The two names can be deleted only in their own context; if it cannot be made current, they
    // go when the context is destroyed.
    if (make_current()) {
      if (fbo_) gl_.delete_framebuffers(1, &fbo_);
      if (color_) gl_.delete_renderbuffers(1, &color_);
    }
    // Unbound first, because EGL delays destroying a context that is still current.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    // The display stays initialised: EGL counts nothing, and another editor may still use it.
  }
  bool make_current() override {
    return eglGetCurrentContext() == context_ ||
           eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
  }
  void begin_frame(std::uint32_t w, std::uint32_t h) override {
    if (!fbo_) {
      gl_.gen_framebuffers(1, &fbo_);
      gl_.gen_renderbuffers(1, &color_);
    }
    // New storage is allocated only on a size change. The stored size starts at 0 x 0 and the
    // renderer asks for at least 1 x 1, so its first frame allocates.
    if (w != w_ || h != h_) {
      gl_.bind_renderbuffer(GL_RENDERBUFFER, color_);
      gl_.renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
      gl_.bind_framebuffer(GL_FRAMEBUFFER, fbo_);
      gl_.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
      w_ = w;
      h_ = h;
    }
    // Bound for an unchanged size too, since drawing goes to whichever framebuffer is bound.
    gl_.bind_framebuffer(GL_FRAMEBUFFER, fbo_);
  }
  // There is nothing to swap; glFinish waits until the drawing is complete, so time measured
  // around a frame includes it.
  void present() override { glFinish(); }
  std::vector<std::uint8_t> read_rgba(std::uint32_t w, std::uint32_t h) override {
    // The renderbuffer keeps its contents after present, so the last frame can be read more than
    // once.
    gl_.bind_framebuffer(GL_FRAMEBUFFER, fbo_);
    return read_bound_rgba(w, h);
  }

 private:
  EGLDisplay display_;
  EGLContext context_;
  FboProcs gl_;
  GLuint fbo_ = 0, color_ = 0;
  std::uint32_t w_ = 0, h_ = 0;
};

}  // namespace

std::unique_ptr<GlSurface> create_window_surface(X11Window& window, std::string& error) {
  Display* dpy = window.display();
  using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
  auto create = reinterpret_cast<CreateContextAttribs>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
  if (!create) {
    error = "glXCreateContextAttribsARB missing";
    return nullptr;
  }
  // Version 3.3 core matches the "#version 330 core" shaders that GlRenderer asks the backend for.
  const int attrs[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                       GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
  XErrorTrap trap(dpy);
  GLXContext ctx = create(dpy, static_cast<GLXFBConfig>(window.fb_config()), nullptr, True, attrs);
  // Creation can fail with an X error as well as with a null context, so both are checked.
  if (trap.failed() || !ctx) {
    error = "OpenGL 3.3 context: glXCreateContextAttribsARB failed";
    return nullptr;
  }
  // From here the surface owns the context, and the early return below destroys it.
  auto surface = std::make_unique<GlxSurface>(dpy, window.handle(), ctx);
  if (!surface->make_current()) {
    error = "glXMakeCurrent failed";
    return nullptr;
  }
  // Frames are paced by the host's timer, never by the display's refresh.
  using SwapInterval = void (*)(Display*, GLXDrawable, int);
  // An interval of 0 keeps glXSwapBuffers from waiting for a refresh. The extension is optional:
  // without it the surface is returned all the same.
  if (auto swap = reinterpret_cast<SwapInterval>(
          glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT"))))
    swap(dpy, window.handle(), 0);
  trap.failed();
  return surface;
}

std::unique_ptr<GlSurface> create_offscreen_surface(std::string& error) {
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_display) {
    error = "eglGetPlatformDisplayEXT missing";
    return nullptr;
  }
  // The surfaceless platform needs no window system, so this also works where no display server
  // runs.
  EGLDisplay dpy = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  // Initialising a display that another editor already initialised is allowed and changes nothing
  // for it.
  if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
    error = "EGL surfaceless display unavailable";
    return nullptr;
  }
  // EGL creates OpenGL ES contexts by default, so desktop OpenGL must be chosen before
  // eglCreateContext.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "eglBindAPI(OpenGL) failed";
    return nullptr;
  }
  const EGLint ctx_attrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
  // No config is given because the context is never bound to an EGL surface; the pixel format is
  // set by the renderbuffer.
  EGLContext ctx = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ctx_attrs);
  if (ctx == EGL_NO_CONTEXT) {
    error = "eglCreateContext failed";
    return nullptr;
  }
  FboProcs procs{};
  if (!procs.load()) {
    // Destroyed by hand here because no EglSurface owns the context yet.
    eglDestroyContext(dpy, ctx);
    error = "framebuffer objects unavailable";
    return nullptr;
  }
  auto surface = std::make_unique<EglSurface>(dpy, ctx, procs);
  if (!surface->make_current()) {
    error = "eglMakeCurrent failed";
    return nullptr;
  }
  return surface;
}

}  // namespace hm
