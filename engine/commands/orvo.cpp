#include "engine/commands/orvo.h"

#include "engine/commands/args.h"
#include "engine/dsp/orvo/mod/named_setter.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/describe.h"
#include "engine/dsp/orvo/presets/factory_presets.h"
#include "engine/dsp/orvo/presets/patch_json.h"
#include "engine/dsp/orvo/state/orvo_state.h"
#include "engine/presets/user_presets.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

constexpr std::string_view kDevice = "orvo";

// No text, or one that does not read, is the empty state.
OrvoState state_of(const std::optional<std::string>& text) {
  if (!text) return OrvoState{};
  auto read = OrvoState::from_json(*text);
  if (auto* state = std::get_if<OrvoState>(&read)) return std::move(*state);
  return OrvoState{};
}

// Presets and the named setter keep maps sparse, but the editor applies only the names a command
// leaves in the map: an absent name would keep the old sound's value.
void name_every_row(ParamMap& map) {
  for (const ParamSpec& spec : OrvoParamTable)
    if (map.find(spec.name) == map.end()) map.emplace(std::string(spec.name), spec.default_value);
}

CommandResult synth_patch(const Json& args, CommandContext& ctx) {
  OrvoState state = state_of(ctx.state);
  // Worked on copies, so that a failure leaves the context as it came.
  ParamMap map = ctx.params;
  const Json* patch = &args;
  Json without_preset;
  if (args.is_object() && !args.contains("category"))
    if (auto name = optional_str_arg(args, "preset"))
      if (auto user = find_user_preset(kDevice, *name)) {
        without_preset = args;
        without_preset.erase("preset");
        patch = &without_preset;
        map.clear();
        if (auto e = orvo_set_named_params(map, user->params)) return CommandResult::error(*e);
        // The user wavetables travel with the preset.
        state = state_of(user->state);
        state.preset = user->name;
      }

  PresetLookup applied = apply_patch_json(map, *patch);
  if (auto* e = std::get_if<std::string>(&applied)) return CommandResult::error(*e);
  if (const FactoryPreset* loaded = std::get<const FactoryPreset*>(applied))
    state.preset = std::string(loaded->name);
  else if (args.is_object() && args.value("init", Json()).is_boolean() && args["init"].get<bool>())
    state.preset.reset();

  ctx.state = OrvoState::to_json(state);
  name_every_row(map);
  ctx.params = std::move(map);
  return CommandResult::value(describe_patch(ctx.params, state_of(ctx.state).preset));
}

CommandResult synth_preset_save(const Json& args, CommandContext& ctx) {
  TextArg name = required_str_arg(args, "name");
  if (!name.ok()) return CommandResult::error(name.error);
  const std::string_view trimmed = trim_unicode(name.value);
  for (const FactoryPreset& p : factory_presets())
    if (equals_ignoring_ascii_case(trimmed, p.name))
      return CommandResult::error("'" + echoed_text(name.value) + "' is a factory preset; save yours under another name");

  OrvoState state = state_of(ctx.state);
  UserPreset preset;
  preset.name = std::string(trimmed);
  preset.type = ctx.device;
  preset.category = to_lower_unicode(optional_str_arg(args, "category").value_or(""));
  preset.about = optional_str_arg(args, "about").value_or("");
  if (auto tags = args.find("tags"); tags != args.end() && tags->is_array())
    for (const Json& tag : *tags)
      if (tag.is_string()) preset.tags.push_back(tag.get<std::string>());
  preset.params = ctx.params;
  // A user preset carries its wavetables but never a preset name of its own.
  OrvoState carried = state;
  carried.preset.reset();
  preset.state = OrvoState::to_json(carried);

  PresetSaveResult saved = save_user_preset(preset);
  if (!saved.ok()) return CommandResult::error(saved.error);
  state.preset = preset.name;
  ctx.state = OrvoState::to_json(state);
  return CommandResult::value(Json{{"file", saved.path.string()}, {"saved", preset.name}});
}

}  // namespace

CommandResult orvo_command(std::string_view name, const Json& args, CommandContext& ctx) {
  if (ctx.device != kDevice) return CommandResult::not_handled();
  if (name == "synth_patch") return synth_patch(args, ctx);
  if (name == "synth_preset_save") return synth_preset_save(args, ctx);
  return CommandResult::not_handled();
}

}  // namespace hm
