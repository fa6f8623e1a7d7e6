/*
 * Keeps one sounding slot per AuditionState and sends its note-on and note-off. press_audition,
 * called for a widget on every frame, sends both through the panel context. The destructor and
 * move assignment have no context, so they go through end_audition_now, which reaches the instance
 * through the weak pointer and does nothing more if it has gone. The running flag says who still
 * owes a note-off, so it is cleared before one is sent.
 */
#include "panels/harlune/audition.h"

#include <string>
#include <utility>

#include "engine/commands/harlune.h"
#include "engine/commands/running_instances.h"

namespace hm {
namespace {

Json slot_args(std::string_view track, std::size_t slot, bool on) {
  Json args{{"track", std::string(track)}, {"slot", slot}, {"on", on}};
  if (on) args["velocity"] = 100;
  return args;
}

}  // namespace

// Taking the running flag from the source leaves its destructor with nothing to end.
AuditionState::AuditionState(AuditionState&& other) noexcept
    : running(std::exchange(other.running, false)),
      slot(other.slot),
      widget(other.widget),
      device(std::move(other.device)) {}

AuditionState& AuditionState::operator=(AuditionState&& other) noexcept {
  if (this != &other) {
    // The chord this record already holds must end before its slot and device are overwritten.
    end_audition_now(*this);
    running = std::exchange(other.running, false);
    slot = other.slot;
    widget = other.widget;
    device = std::move(other.device);
  }
  return *this;
}

AuditionState::~AuditionState() { end_audition_now(*this); }

void end_audition_now(AuditionState& audition) {
  if (!audition.running) return;
  audition.running = false;
  if (const std::shared_ptr<HarluneInstance> device = audition.device.lock())
    harlune_audition_command(*device, CommandContext{}, slot_args("plugin", audition.slot, false));
  audition.device.reset();
}

void press_audition(PanelCtx& ctx, bool down, std::string_view track, AuditionState& audition, std::size_t slot,
                    std::uint32_t widget) {
  if (down) {
    // A second widget pressed on the sounding slot takes over the hold without a new note-on.
    if (audition.running && audition.slot == slot) {
      audition.widget = widget;
      return;
    }
    if (audition.running) {
      audition.running = false;
      ctx.run_command_sync("harlune_audition", slot_args(track, audition.slot, false));
    }
    audition.running = true;
    audition.slot = slot;
    audition.widget = widget;
    // Without meters the pointer stays empty, and end_audition_now then sends nothing.
    audition.device = ctx.meters ? find_running_instance(ctx.meters.get()) : nullptr;
    ctx.run_command_sync("harlune_audition", slot_args(track, slot, true));
  } else if (audition.running && audition.slot == slot && (widget == 0 || audition.widget == widget)) {
    audition.running = false;
    audition.device.reset();
    ctx.run_command_sync("harlune_audition", slot_args(track, slot, false));
  }
}

}  // namespace hm
