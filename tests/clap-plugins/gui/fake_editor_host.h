/*
 * Stands in for what surrounds an editor. FakePlugin stores its EditorSlot in plugin_data, where
 * the installed lookup finds it when a test calls the functions from gui() with &plugin.
 * FakeEditorHost answers extension queries with its own timer and descriptor tables, whose
 * callbacks return to the object through host_data. Tests then read the slot, the link or the
 * host's counters, and drain() empties the link's queue for comparison.
 */
#pragma once
// A plug-in record whose editor slot is reachable through the gui extension, and a host that
// counts the timers and descriptors the editor registers.
#include <atomic>
#include <set>

#include "clap-plugins/gui/gui_ext.h"
#include "clap-plugins/gui/offscreen_editor.h"

namespace hm::test {

struct FakeEditorHost {
  clap::clap_host host{};
  clap::clap_host_timer_support timers{};
  clap::clap_host_posix_fd_support fds{};
  // Read at each query, so clearing one hides that extension from later queries.
  bool offer_timers = true, offer_fds = true;
  std::set<clap::clap_id> live_timers;
  std::set<int> live_fds;
  int timers_registered = 0, fds_registered = 0;
  std::atomic<int> callbacks{0};  // request_callback may come from any thread
  clap::clap_id next_timer = 7;

  FakeEditorHost() {
    // The callbacks reach this object through the stored address, so a copied or moved host would
    // still report to the original.
    host.host_data = this;
    host.get_extension = [](const clap::clap_host* h, const char* id) -> const void* {
      auto* self = static_cast<FakeEditorHost*>(h->host_data);
      if (self->offer_timers && std::string_view(id) == clap::CLAP_EXT_TIMER_SUPPORT) return &self->timers;
      if (self->offer_fds && std::string_view(id) == clap::CLAP_EXT_POSIX_FD_SUPPORT) return &self->fds;
      return nullptr;
    };
    host.request_callback = [](const clap::clap_host* h) { ++static_cast<FakeEditorHost*>(h->host_data)->callbacks; };
    timers.register_timer = [](const clap::clap_host* h, uint32_t period, clap::clap_id* id) {
      auto* self = static_cast<FakeEditorHost*>(h->host_data);
      // Any period but 16 ms is refused, and nothing is then counted or stored.
      if (period != 16) return false;
      *id = self->next_timer++;
      self->live_timers.insert(*id);
      ++self->timers_registered;
      return true;
    };
    timers.unregister_timer = [](const clap::clap_host* h, clap::clap_id id) {
      // True only for an id that is still live; a second unregister fails.
      return static_cast<FakeEditorHost*>(h->host_data)->live_timers.erase(id) == 1;
    };
    fds.register_fd = [](const clap::clap_host* h, int fd, clap::clap_posix_fd_flags_t) {
      auto* self = static_cast<FakeEditorHost*>(h->host_data);
      // Counted before the insert, so registering a descriptor twice raises the count but returns
      // false.
      ++self->fds_registered;
      return self->live_fds.insert(fd).second;
    };
    fds.unregister_fd = [](const clap::clap_host* h, int fd) {
      return static_cast<FakeEditorHost*>(h->host_data)->live_fds.erase(fd) == 1;
    };
  }
};

struct FakePlugin {
  explicit FakePlugin(const std::string& device_id, const clap::clap_host* host = nullptr) {
    // The local static installs the lookup once per process, before the first FakePlugin is used.
    static const bool installed = [] {
      set_editor_slot_lookup([](const clap::clap_plugin* p) { return static_cast<EditorSlot*>(p->plugin_data); });
      return true;
    }();
    (void)installed;
    // Points into this object, so a FakePlugin must stay where it was built.
    plugin.plugin_data = &slot;
    slot.host = host;
    link = std::make_shared<DeviceEditorLink>(device_id);
    slot.link = link;
  }
  const clap::clap_plugin_gui& gui() const { return *gui_extension(); }

  clap::clap_plugin plugin{};
  EditorSlot slot;
  std::shared_ptr<DeviceEditorLink> link;
};

// Every event waiting in the editor's queue, oldest first.
inline std::vector<EditorEvent> drain(ParamEventQueue& q) {
  // Popping empties the queue, so a second call returns only what was pushed in between.
  std::vector<EditorEvent> out;
  EditorEvent e;
  while (q.pop(e)) out.push_back(e);
  return out;
}

}  // namespace hm::test
