#pragma once
// The mouse audition of the chord tool's pads and trigger keys: a slot sounds while the button
// is held on its widget, through the running device's command ring.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/harlune/instance.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// Move-only: the one record of a running audition ends it once, when it is dropped.
struct AuditionState {
  bool running = false;
  std::size_t slot = 0;
  std::uint32_t widget = 0;  // the widget held, when the caller names it
  // The device the note-on went to, so that dropping the state can still end the chord there.
  std::weak_ptr<HarluneInstance> device;

  AuditionState() = default;
  AuditionState(AuditionState&& other) noexcept;
  AuditionState& operator=(AuditionState&& other) noexcept;
  AuditionState(const AuditionState&) = delete;
  AuditionState& operator=(const AuditionState&) = delete;
  // [gui-thread] A running audition sends its note-off: an editor closed while a pad or key
  // is held must not leave its chord sounding.
  ~AuditionState();
};

// [gui-thread] `down`: the mouse button is held on the widget of `slot` this frame. Starts the
// slot's chord (ending another slot's first) or ends it once the button is no longer down. A
// pad and a key can play one slot: with `widget` named, only the widget that started the
// audition ends it, so the other one, not held, does not cut it every frame.
void press_audition(PanelCtx& ctx, bool down, std::string_view track, AuditionState& audition, std::size_t slot,
                    std::uint32_t widget = 0);

// [gui-thread] Ends a running audition on the device it played on, without a panel context.
void end_audition_now(AuditionState& audition);

}  // namespace hm
