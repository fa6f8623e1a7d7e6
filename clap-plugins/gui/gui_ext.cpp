/*
 * Answers the host's CLAP calls for the editor by finding the plug-in's EditorSlot through the
 * installed lookup. create makes the editor state without a window; set_parent adds the window and
 * starts the ticking. After that a host timer, or a CallbackTicker where no timer could be
 * registered, runs the frames, while a readable X connection only queues input. EditorHost keeps
 * its size in points, and sizes exchanged with the host are converted with its scale. Closing
 * stops the ticking, drops the window, and then settles gestures, rebuild and note-offs through
 * the link.
 */
#include "clap-plugins/gui/gui_ext.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/editor_host.h"
#include "clap-plugins/gui/editor_sizes.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {
namespace {

using namespace hm::clap;

EditorSlotLookup g_lookup = nullptr;

// Null for a null plugin or before the lookup is installed; callers then fail or do nothing.
EditorSlot* slot_of(const clap_plugin* plugin) { return g_lookup && plugin ? g_lookup(plugin) : nullptr; }

EditorHost* editor_of(const clap_plugin* plugin) {
  EditorSlot* slot = slot_of(plugin);
  return slot ? slot->editor.get() : nullptr;
}

// [main-thread]
bool is_api_supported(const clap_plugin*, const char* api, bool is_floating) {
  return !is_floating && api && std::strcmp(api, CLAP_WINDOW_API_X11) == 0;
}

// [main-thread]
bool get_preferred_api(const clap_plugin*, const char** api, bool* is_floating) {
  if (!api || !is_floating) return false;
  *api = CLAP_WINDOW_API_X11;
  *is_floating = false;
  return true;
}

// [main-thread]
bool create(const clap_plugin* plugin, const char* api, bool is_floating) {
  EditorSlot* slot = slot_of(plugin);
  if (!slot || !slot->link || !is_api_supported(plugin, api, is_floating)) return false;
  // A repeated create keeps the open editor and its state and still reports success.
  if (slot->editor) return true;
  auto host = std::make_unique<EditorHost>();
  const std::string_view id = slot->link->device_id();
  if (auto size = remembered_editor_size(id)) {
    host->width = size->first;
    host->height = size->second;
  } else {
    const EditorSize s = editor_size(id);
    host->width = s.width;
    host->height = s.height;
  }
  // The editor gets its own shared reference to the link, which close_editor uses after the editor
  // has left the slot.
  host->editor = std::make_unique<EditorState>(slot->link);
  slot->editor = std::move(host);
  return true;
}

// Resets the ids as it goes, so a second call unregisters nothing. It must run before the window
// is destroyed, because the registered descriptor belongs to the window's X connection.
void stop_ticking(EditorSlot& slot, EditorHost& e) {
  if (e.timer_ext && e.timer_id != CLAP_INVALID_ID) e.timer_ext->unregister_timer(slot.host, e.timer_id);
  if (e.fd_ext && e.fd >= 0) e.fd_ext->unregister_fd(slot.host, e.fd);
  e.timer_id = CLAP_INVALID_ID;
  e.fd = -1;
  e.ticker.reset();
}

// Needs e.window to exist, for its connection descriptor.
void start_ticking(EditorSlot& slot, EditorHost& e) {
  const clap_host* host = slot.host;
  if (host && host->get_extension) {
    e.timer_ext = static_cast<const clap_host_timer_support*>(host->get_extension(host, CLAP_EXT_TIMER_SUPPORT));
    e.fd_ext = static_cast<const clap_host_posix_fd_support*>(host->get_extension(host, CLAP_EXT_POSIX_FD_SUPPORT));
  }
  clap_id id = CLAP_INVALID_ID;
  // The timer id is stored only when registration succeeds. A host that offers the extension but
  // refuses the timer gets the callback ticker too.
  if (e.timer_ext && e.timer_ext->register_timer && e.timer_ext->register_timer(host, 16, &id)) e.timer_id = id;
  else if (host && host->request_callback) e.ticker = std::make_unique<CallbackTicker>(host);
  const int fd = e.window->window->connection_fd();
  // Independent of the timer choice: without it, input is still pumped on every tick, only later.
  if (e.fd_ext && e.fd_ext->register_fd && e.fd_ext->register_fd(host, fd, CLAP_POSIX_FD_READ)) e.fd = fd;
}

void drop_window(EditorSlot& slot, EditorHost& e) {
  if (!e.window) return;
  stop_ticking(slot, e);
  destroy_panel_window(e.window, *e.editor);
}

// [main-thread]
void destroy(const clap_plugin* plugin) {
  if (EditorSlot* slot = slot_of(plugin)) close_editor(*slot);
}

// [main-thread]
bool set_scale(const clap_plugin* plugin, double scale) {
  EditorHost* e = editor_of(plugin);
  // The negated test also refuses NaN, which would spoil every later size conversion.
  if (!e || !(scale > 0.0)) return false;
  // The size in points stays the same, so get_size reports new pixels at once: 1040 points at
  // scale 1.5 are 1560 pixels. An open window follows at the next set_size.
  e->scale = scale;
  return true;
}

// [main-thread]
bool get_size(const clap_plugin* plugin, uint32_t* width, uint32_t* height) {
  EditorHost* e = editor_of(plugin);
  if (!e || !width || !height) return false;
  *width = physical_from_logical(e->width, e->scale);
  *height = physical_from_logical(e->height, e->scale);
  return true;
}

// [main-thread]
bool can_resize(const clap_plugin*) { return true; }

// [main-thread]
bool get_resize_hints(const clap_plugin*, clap_gui_resize_hints* hints) {
  if (!hints) return false;
  *hints = {true, true, false, 0, 0};
  return true;
}

// [main-thread]
bool adjust_size(const clap_plugin* plugin, uint32_t* width, uint32_t* height) {
  if (!width || !height) return false;
  EditorSlot* slot = slot_of(plugin);
  const std::string_view id = slot && slot->link ? slot->link->device_id() : std::string_view();
  if (EditorHost* e = slot ? slot->editor.get() : nullptr) {
    // Limits apply in points, so pixels are converted, clamped and converted back. At scale 2, a
    // width of 6000 pixels is 3000 points, is cut to 2400 and returns as 4800 pixels.
    auto [w, h] = clamp_editor_size(id, logical_from_physical(*width, e->scale), logical_from_physical(*height, e->scale));
    *width = physical_from_logical(w, e->scale);
    *height = physical_from_logical(h, e->scale);
  } else {
    // No editor means no stored scale, so the values are clamped as if one pixel were one point.
    std::tie(*width, *height) = clamp_editor_size(id, *width, *height);
  }
  return true;
}

// [main-thread]
bool set_size(const clap_plugin* plugin, uint32_t width, uint32_t height) {
  EditorSlot* slot = slot_of(plugin);
  EditorHost* e = slot ? slot->editor.get() : nullptr;
  if (!e) return false;
  const std::string_view id = slot->link->device_id();
  std::tie(e->width, e->height) =
      clamp_editor_size(id, logical_from_physical(width, e->scale), logical_from_physical(height, e->scale));
  // Stored after clamping; the next create for this device starts from it.
  remember_editor_size(id, e->width, e->height);
  if (e->window) {
    // Scale and pixel size change together, so later ticks divide the window's pixels by the scale
    // they were made with.
    e->window->scale = e->scale;
    e->window->window->resize(physical_from_logical(e->width, e->scale), physical_from_logical(e->height, e->scale));
  }
  return true;
}

// [main-thread]
bool set_parent(const clap_plugin* plugin, const clap_window* window) {
  EditorSlot* slot = slot_of(plugin);
  EditorHost* e = slot ? slot->editor.get() : nullptr;
  if (!window || !e || window->x11 == 0) return false;
  // A second set_parent replaces the window but keeps the editor state. If the new window fails,
  // the editor stays open without window or ticking.
  drop_window(*slot, *e);
  std::string error;
  e->window = create_panel_window(window->x11, *e->editor, e->width, e->height, e->scale, error);
  if (!e->window) {
    std::fprintf(stderr, "quorvane: plugin window: %s\n", error.c_str());
    return false;
  }
  start_ticking(*slot, *e);
  return true;
}

// [main-thread]
bool set_transient(const clap_plugin*, const clap_window*) { return false; }
// [main-thread]
void suggest_title(const clap_plugin*, const char*) {}

// [main-thread]
bool show(const clap_plugin* plugin) {
  EditorHost* e = editor_of(plugin);
  if (!e || !e->window) return false;
  e->window->window->set_visible(true);
  return true;
}

// [main-thread]
bool hide(const clap_plugin* plugin) {
  EditorHost* e = editor_of(plugin);
  if (!e || !e->window) return false;
  e->window->window->set_visible(false);
  return true;
}

// [main-thread]
void on_timer(const clap_plugin* plugin, clap_id timer_id) {
  EditorHost* e = editor_of(plugin);
  // Both checks matter: a timer call that does not match the current registration, or comes
  // without a window, must not run a frame.
  if (e && e->window && timer_id == e->timer_id) panel_window_tick(*e->window, *e->editor);
}

// [main-thread]
void on_fd(const clap_plugin* plugin, int fd, clap_posix_fd_flags_t) {
  EditorHost* e = editor_of(plugin);
  if (e && e->window && fd == e->fd) pump_panel_window(*e->window, *e->editor);
}

// These tables are filled by position, so the entries must keep the member order of the CLAP
// structs.
const clap_plugin_gui kGui = {is_api_supported, get_preferred_api, create,   destroy,       set_scale,
                              get_size,         can_resize,        get_resize_hints, adjust_size, set_size,
                              set_parent,       set_transient,     suggest_title, show,         hide};
const clap_plugin_timer_support kTimer = {on_timer};
const clap_plugin_posix_fd_support kFd = {on_fd};

}  // namespace

CallbackTicker::CallbackTicker(const clap_host* host) {
  // The job captures the shared Ticks and the host, not the ticker itself, so it can finish after
  // the ticker is gone.
  jobs_.start("hushmere-tick", [ticks = ticks_, host](const JobStop& stop) {
    while (!ticks->stop.load(std::memory_order_acquire) && !stop.sleep_for(std::chrono::milliseconds(16))) {
      // Set before the request, so the callback it causes finds the tick due. Being a flag and not
      // a count, it folds missed ticks into one: ten requests during a busy 160 ms give a single
      // frame.
      ticks->due.store(true, std::memory_order_release);
      host->request_callback(host);
    }
  });
}

CallbackTicker::~CallbackTicker() {
  ticks_->stop.store(true, std::memory_order_release);
  jobs_.release(kJobReleaseWait);
}

EditorSlot::EditorSlot() = default;
// The host record must still be valid here, since closing may unregister its timer and descriptor.
EditorSlot::~EditorSlot() { close_editor(*this); }

void set_editor_slot_lookup(EditorSlotLookup lookup) { g_lookup = lookup; }

const clap_plugin_gui* gui_extension() { return &kGui; }
const clap_plugin_timer_support* gui_timer_extension() { return &kTimer; }
const clap_plugin_posix_fd_support* gui_fd_extension() { return &kFd; }

void close_editor(EditorSlot& slot) {
  // Taken out of the slot first, so a host call that arrives during the teardown finds no editor.
  // As the first local, it is also freed last, after ctx, which refers to the editor.
  std::unique_ptr<EditorHost> e = std::move(slot.editor);
  if (!e) return;
  drop_window(slot, *e);
  EditorState& editor = *e->editor;
  PanelCtx ctx(*editor.instance, editor, nullptr, editor.now());
  // A gesture still held when the editor closes would otherwise never get its end; the flush is
  // requested only when there are ends to pass on.
  if (!editor.open_gestures.empty()) {
    ctx.close_open_gestures();
    editor.instance->request_flush();
  }
  // Forced, because no later frame will come to retry a rebuild held back by the 40 ms guard.
  editor.instance->maybe_rebuild_engine(true);
  // Pending note-offs are queued now, as no frame remains to send them and an auditioned key could
  // keep sounding.
  for (const PendingNoteOff& off : editor.audition_note_offs) ctx.queue_event(EditorEvent::note_off(off.key));
  editor.audition_note_offs.clear();
}

void editor_on_main_thread(EditorSlot& slot) {
  EditorHost* e = slot.editor.get();
  // The ticker exists only when no timer was registered, so a frame is not driven from both paths.
  if (e && e->window && e->ticker && e->ticker->take_tick()) panel_window_tick(*e->window, *e->editor);
}

}  // namespace hm
