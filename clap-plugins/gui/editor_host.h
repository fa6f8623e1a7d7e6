#pragma once
// The instance's open editor: its state, logical size, scale and window, and the host services
// that tick it.
#include <atomic>
#include <cstdint>
#include <memory>

#include "clap-plugins/abi/clap_abi.h"
#include "clap-plugins/gui/editor_state.h"
#include "clap-plugins/gui/editor_window.h"
#include "engine/jobs/background_jobs.h"

namespace hm {

// Hosts without "clap.timer-support": a job of the editor asks for a main-thread callback every
// 16 ms until the editor closes.
class CallbackTicker {
 public:
  // [main-thread]
  explicit CallbackTicker(const clap::clap_host* host);
  // [main-thread] stops the job and waits for it
  ~CallbackTicker();
  // [main-thread] True once per request the job made (the host may call back for others too).
  bool take_tick() { return ticks_->due.exchange(false, std::memory_order_acq_rel); }

 private:
  struct Ticks {
    std::atomic<bool> stop{false};
    std::atomic<bool> due{false};
  };
  std::shared_ptr<Ticks> ticks_ = std::make_shared<Ticks>();  // the job's, should it outlast the ticker
  JobGroup jobs_;
};

struct EditorHost {
  std::unique_ptr<EditorState> editor;
  std::uint32_t width = 0, height = 0;  // logical points
  double scale = 1.0;
  std::unique_ptr<PanelWindow> window;

  const clap::clap_host_timer_support* timer_ext = nullptr;
  const clap::clap_host_posix_fd_support* fd_ext = nullptr;
  clap::clap_id timer_id = clap::CLAP_INVALID_ID;
  int fd = -1;
  std::unique_ptr<CallbackTicker> ticker;
};

}  // namespace hm
