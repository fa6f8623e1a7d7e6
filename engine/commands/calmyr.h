#pragma once
// Calmyr's command domain.
#include <string_view>

#include "engine/commands/command.h"

namespace hm {

// [gui-thread] or [any-thread] on a command worker: the Calmyr commands, for the calmyr device
// only; anything else is not handled.
CommandResult calmyr_command(std::string_view name, const Json& args, CommandContext& ctx);

// [gui-thread] or [any-thread] on a command worker: saves the Calmyr sound of the context as a
// user preset and hands back the state text naming it.
CommandResult calmyr_preset_save(const Json& args, CommandContext& ctx);

}  // namespace hm
