#include "engine/commands/calmyr.h"

#include "engine/commands/args.h"
#include "engine/dsp/calmyr/calmyr_presets.h"
#include "engine/dsp/calmyr/rows.h"
#include "engine/presets/user_presets.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

using CalmyrPatch = CommandResult (*)(const Json& args, CommandContext& ctx);
// Not built yet: the patch command claims nothing.
constexpr CalmyrPatch kCalmyrPatch = nullptr;  // calmyr_patch_command

}  // namespace

CommandResult calmyr_command(std::string_view name, const Json& args, CommandContext& ctx) {
  if (ctx.device != "calmyr") return CommandResult::not_handled();
  if (name == "calmyr_preset_save") return calmyr_preset_save(args, ctx);
  if (name == "calmyr_patch" && kCalmyrPatch) return kCalmyrPatch(args, ctx);
  return CommandResult::not_handled();
}

CommandResult calmyr_preset_save(const Json& args, CommandContext& ctx) {
  TextArg name = required_str_arg(args, "name");
  if (!name.ok()) return CommandResult::error(name.error);
  std::string_view trimmed = trim_unicode(name.value);
  for (const auto& factory : calmyr_factory_preset_names())
    if (equals_ignoring_ascii_case(trimmed, factory))
      return CommandResult::error("'" + name.value + "' is a factory preset; save yours under another name");

  UserPreset preset;
  preset.name = name.value;
  preset.type = "calmyr";
  if (auto t = args.find("tags"); t != args.end() && t->is_array())
    for (const auto& tag : *t)
      if (tag.is_string()) preset.tags.push_back(tag.get<std::string>());
  if (auto c = args.find("category"); c != args.end() && c->is_string())
    preset.category = to_lower_unicode(c->get<std::string>());
  if (auto a = args.find("about"); a != args.end() && a->is_string()) preset.about = a->get<std::string>();
  preset.params = non_default_params(calmyr_info.params, ctx.params);

  PresetSaveResult saved = save_user_preset(preset);
  if (!saved.ok()) return CommandResult::error(saved.error);
  ctx.state = CalmyrState{name.value}.to_json();
  return CommandResult::value(Json{{"file", saved.path.string()}, {"saved", name.value}, {"type", "calmyr"}});
}

}  // namespace hm
