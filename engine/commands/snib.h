#pragma once
// Snib's command domain: "snib" cuts a recording (a newly opened file, or the one the state
// names, again), "snib_slice" edits, selects or removes slices; and the key and length of the
// panel's slice auditions.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/commands/command.h"

namespace hm {

// [gui-thread] for "snib_slice", [any-thread] on a command worker for "snib": the Snib
// commands, for the snib device only; anything else is not handled.
CommandResult run_snib_command(std::string_view name, const Json& args, CommandContext& ctx);

struct SnibAudition {
  std::uint8_t key = 60;
  double seconds = 0.1;
};

// [gui-thread] the preview note "snib_audition" asks for: a key and the selected slice's length
// (0.1 to 4 s); none when the arguments name neither a note nor a slice, or there are no slices.
std::optional<SnibAudition> snib_audition_note(const CommandContext& ctx, const Json& args);

}  // namespace hm
