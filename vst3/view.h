#pragma once
// The plug-in's editor as a VST 3 view: the CLAP editor embedded in the host's X11 window, its
// timer and its X connection's descriptor registered with the run loop the host's frame offers.
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "clap-plugins/abi/clap_abi.h"
#include "vst3/abi/vst3_abi.h"
#include "vst3/object.h"

namespace hm::vst3 {

class Plugin;

class View : public RefCounted {
 public:
  // [main-thread] a view over `plugin`'s CLAP editor; keeps the plug-in alive.
  View(Plugin& plugin, const clap::clap_plugin* clap, const clap::clap_plugin_gui* gui);
  ~View() override;

  tresult query(const uint8_t* iid, void** obj);
  IPlugView* as_view() { return reinterpret_cast<IPlugView*>(&face); }

  // ---- IPlugView ----
  tresult attached(void* parent, const char* type);
  tresult removed();
  tresult size(ViewRect* rect);
  tresult on_size(const ViewRect* rect);
  tresult can_resize();
  tresult check_size(ViewRect* rect);
  tresult set_frame(IPlugFrame* frame);

  // ---- what the CLAP editor asks of its host, through the plug-in's CLAP host ----
  bool register_timer(uint32_t period_ms, clap::clap_id* id);
  bool unregister_timer(clap::clap_id id);
  bool register_fd(int fd);
  bool unregister_fd(int fd);
  bool request_resize(uint32_t width, uint32_t height);

  Face<View> face{nullptr, this};

 private:
  // One run-loop registration: a timer (id) or a descriptor (fd).
  struct Handler {
    Face<Handler> face{nullptr, this};
    View* view = nullptr;
    clap::clap_id timer = clap::CLAP_INVALID_ID;
    int fd = -1;
  };
  friend struct HandlerTables;
  void on_timer(const Handler& h);
  void on_fd(const Handler& h);
  // Creates the editor without a window when the host asks sizes before attaching.
  bool ensure_editor();
  void drop_editor();
  void drop_handler(std::vector<std::unique_ptr<Handler>>::iterator it);

  Plugin& plugin_;
  const clap::clap_plugin* clap_;
  const clap::clap_plugin_gui* gui_;
  IPlugFrame* frame_ = nullptr;
  IRunLoop* run_loop_ = nullptr;
  bool created_ = false;
  bool attached_ = false;
  uint32_t width_ = 0, height_ = 0;
  clap::clap_id next_timer_ = 1;
  std::vector<std::unique_ptr<Handler>> handlers_;
};

}  // namespace hm::vst3
