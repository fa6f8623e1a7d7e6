#pragma once
// A test fixture on the private Xvfb server with a mapped host window. Includes Xlib: put it
// after the headers whose names Xlib's macros would take.
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include "xvfb_server.h"

namespace hm::test {

// One server per test suite; each test gets its own connection and a 1200 x 800 host window
// (`parent_`). Skipped where Xvfb is missing.
class XvfbWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new XvfbServer();
    if (!server_->start()) {
      delete server_;
      server_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_) GTEST_SKIP() << "Xvfb is not available";
    dpy_ = XOpenDisplay(nullptr);
    ASSERT_NE(dpy_, nullptr);
    parent_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1200, 800, 0, 0, 0);
    XMapWindow(dpy_, parent_);
    XSync(dpy_, False);
  }
  void TearDown() override {
    if (!dpy_) return;
    XDestroyWindow(dpy_, parent_);
    XCloseDisplay(dpy_);
  }

  static inline XvfbServer* server_ = nullptr;
  Display* dpy_ = nullptr;
  Window parent_ = 0;
};

}  // namespace hm::test
