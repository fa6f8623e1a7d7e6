#pragma once
// The chord tool's commands: harlune_set sets it up in one call (set, key, voicing, playing
// style) and answers with its key map; harlune_audition plays slots, chords and progressions on
// the running device through its command ring.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/commands/command.h"
#include "engine/commands/running_instances.h"
#include "engine/harlune/state.h"

namespace hm {

// [main-thread] (or a command worker) the command domain: harlune_set on the chord tool only
CommandResult harlune_set_command(std::string_view name, const Json& args, CommandContext& ctx);
// [any-thread] applies the arguments in their fixed order; the first error ends it
std::optional<std::string> harlune_apply_set_args(const Json& args, ParamMap& params, HarluneState& state);
// [any-thread] the chord tool as the context now stands
Json harlune_set_answer(const CommandContext& ctx);
// [gui-thread] (or any command thread) plays on the running device; pushes nothing on an error
// and nothing when its ring lacks room for the whole request
CommandResult harlune_audition_command(HarluneInstance& instance, const CommandContext& ctx, const Json& args);

// [any-thread] the value clamped to the row's catalog range, stored under its name
void set_harlune_param(ParamMap& params, std::size_t row, double value);
// [any-thread] "producer" .. "quartal" (0-7); "Drop 2" and "drop-2" are drop2
std::optional<int> parse_voicing_name(std::string_view text);
// [any-thread] "off" .. "pattern" (0-6); "up-down" is updown
std::optional<int> parse_arp_name(std::string_view text);
// [any-thread] beats from a number or a note value: 1/16 is 0.25, 1/8T a third, 1/8. 0.75
std::variant<double, std::string> parse_note_value(std::string_view text);

}  // namespace hm
