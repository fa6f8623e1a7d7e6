#pragma once
// The CLAP "clap.gui" extension for an editor embedded in the host's X11 window, with the
// "clap.timer-support" and "clap.posix-fd-support" callbacks that drive it.
//
// What the instance holds for the editor: one EditorSlot (the editor while open, the host and
// an EditorLink over the instance), found from the clap_plugin record through the lookup the
// shell installs once with set_editor_slot_lookup. The instance calls close_editor when it is
// destroyed with an editor still open, and editor_on_main_thread from its on_main_thread (the
// frame tick of hosts without timer support).
#include <cstdint>
#include <memory>

#include "clap-plugins/abi/clap_abi.h"
#include "clap-plugins/gui/editor_link.h"

namespace hm {

struct EditorHost;

struct EditorSlot {
  EditorSlot();
  ~EditorSlot();
  EditorSlot(const EditorSlot&) = delete;
  EditorSlot& operator=(const EditorSlot&) = delete;

  const clap::clap_host* host = nullptr;
  std::shared_ptr<EditorLink> link;
  std::unique_ptr<EditorHost> editor;  // present from `create` to `destroy`
};

using EditorSlotLookup = EditorSlot* (*)(const clap::clap_plugin* plugin);

// [main-thread] Installed once by the shell before any editor is created.
void set_editor_slot_lookup(EditorSlotLookup lookup);

// [any-thread]
const clap::clap_plugin_gui* gui_extension();
// [any-thread]
const clap::clap_plugin_timer_support* gui_timer_extension();
// [any-thread]
const clap::clap_plugin_posix_fd_support* gui_fd_extension();

// [main-thread] Settles what the editor owes (gesture ends, note-offs, a pending rebuild) and
// frees it with its window. Nothing happens without an editor.
void close_editor(EditorSlot& slot);
// [main-thread] The frame tick for hosts without "clap.timer-support".
void editor_on_main_thread(EditorSlot& slot);

}  // namespace hm
