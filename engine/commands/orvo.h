#pragma once
// Orvo's command domain: `synth_patch` programs the synthesizer from a JSON patch and answers
// with the patch in words; `synth_preset_save` keeps the sound as a user preset.
#include <string_view>

#include "engine/commands/command.h"

namespace hm {

// [gui-thread] or [any-thread] on a command worker: the Orvo commands, for the orvo device only;
// anything else is not handled. A handled command leaves every Orvo parameter named in the
// context's map, so whoever applies the map by its names also moves values back to defaults.
CommandResult orvo_command(std::string_view name, const Json& args, CommandContext& ctx);

}  // namespace hm
