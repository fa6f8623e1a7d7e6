#pragma once
// The one entry through which commands reach the devices that answer them and the sound store.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/commands/command.h"

namespace hm {

// [gui-thread] or [any-thread] on a command worker: offers the command to the command domains
// in their fixed order until one claims it. Holds no lock and keeps no state.
CommandResult run_command(std::string_view name, const Json& args, CommandContext& ctx);

// One parameter of an instance: its record's name and its present value.
struct InstanceParam {
  std::string_view name;
  double value;
};

// [gui-thread] the context of an instance: every parameter by name, the sidechain when the
// instance has `sc_external` at 0.5 or above, and copies of its device id and state text.
CommandContext build_command_context(std::string_view device, std::span<const InstanceParam> params,
                                     const std::optional<std::string>& state);

}  // namespace hm
