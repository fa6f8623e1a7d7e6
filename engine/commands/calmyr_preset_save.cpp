/*
 * Saves the context's Calmyr sound as a user preset, after refusing a missing name or one the
 * factory presets hold. On success the context's state takes the new name; on any error it stays
 * as it was.
 */
#include "engine/commands/calmyr_preset_save.h"

#include "engine/catalog/catalog.h"
#include "engine/commands/args.h"
#include "engine/dsp/calmyr/calmyr_presets.h"
#include "engine/presets/user_presets.h"
#include "engine/util/unicode_text.h"

namespace hm {

CommandResult calmyr_preset_save(const Json& args, CommandContext& ctx) {
  TextArg name = required_str_arg(args, "name");
  if (!name.ok()) return CommandResult::error(name.error);
  std::string_view trimmed = trim_unicode(name.value);
  for (const auto& factory : calmyr_factory_preset_names())
    if (equals_ignoring_ascii_case(trimmed, factory))
      return CommandResult::error("'" + name.value + "' is a factory preset; save yours under another name");

  // The parameter list comes from the catalog, so the save fails if no record answers to this id.
  const DeviceInfo* info = device_info("calmyr");
  if (!info) return CommandResult::error("unknown builtin 'calmyr'");

  UserPreset preset;
  preset.name = name.value;
  preset.type = "calmyr";
  // Entries that are not text are skipped, and the rest of the list is kept.
  if (auto t = args.find("tags"); t != args.end() && t->is_array())
    for (const auto& tag : *t)
      if (tag.is_string()) preset.tags.push_back(tag.get<std::string>());
  if (auto c = args.find("category"); c != args.end() && c->is_string())
    preset.category = to_lower_unicode(c->get<std::string>());
  if (auto a = args.find("about"); a != args.end() && a->is_string()) preset.about = a->get<std::string>();
  // Leaves out values equal to their defaults, so what is stored is complete only together with
  // the parameter list.
  preset.params = non_default_params(info->params, ctx.params);

  PresetSaveResult saved = save_user_preset(preset);
  if (!saved.ok()) return CommandResult::error(saved.error);
  ctx.state = CalmyrState{name.value}.to_json();
  return CommandResult::value(Json{{"file", saved.path.string()}, {"saved", name.value}, {"type", "calmyr"}});
}

}  // namespace hm
