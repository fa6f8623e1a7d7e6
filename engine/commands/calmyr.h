#pragma once
// Calmyr's command domain.
#include <string_view>
#include <variant>

#include "engine/commands/command.h"
#include "engine/dsp/calmyr/calmyr_params.h"
#include "engine/dsp/calmyr/calmyr_presets.h"

namespace hm {

// [gui-thread] or [any-thread] on a command worker: the Calmyr commands, for the calmyr device
// only; anything else is not handled.
CommandResult calmyr_command(std::string_view name, const Json& args, CommandContext& ctx);

// [gui-thread] or [any-thread] on a command worker: saves the Calmyr sound of the context as a
// user preset and hands back the state text naming it.
CommandResult calmyr_preset_save(const Json& args, CommandContext& ctx);

// [any-thread] loads the factory preset named by "preset"/"category" (or resets on "init"), then
// stores "params", adds "mods" and writes "pattern" into `params`, in that order. The preset
// loaded, if any; on failure `params` holds the edits made so far and is the caller's to drop.
std::variant<const CalmyrPreset*, std::string> calmyr_apply_patch(ParamMap& params, const Json& args);

// [any-thread] the number a JSON value stands for as the named parameter: footage, sub octave and
// slope by their labels, bools as 1/0, texts as value words.
Checked<double> calmyr_json_param_value(std::string_view name, const Json& value);

}  // namespace hm
