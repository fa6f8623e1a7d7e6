#pragma once
// The EQ's command domain: adding a band by command, and the EQ's way through the generic
// parameter setter.
#include <optional>
#include <string>
#include <string_view>

#include "engine/commands/command.h"

namespace hm {

// [any-thread] the EQ's domain: "eq_band_add" for the eq device; anything else is not handled.
CommandResult eq_command(std::string_view name, const Json& args, CommandContext& ctx);

// [any-thread] "eq_band_add": puts a band described by the arguments (type and place as numbers
// or names, freq required) into the first free band of the context's parameters; answers the
// band as stored, or an error text.
CommandResult eq_band_add(CommandContext& ctx, const Json& args);

// [any-thread] sets EQ parameters by name on a copy and keeps it only when every edit succeeded,
// so a reported error changes nothing.
std::optional<std::string> set_eq_params_whole(ParamMap& params, const ParamMap& edits);

}  // namespace hm
