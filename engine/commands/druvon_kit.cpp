// druvon_kit_load and druvon_kit_save: the state pointed at a kit of the library, or at the kit it
// plays saved as a kit of the user's own.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/commands/args.h"
#include "engine/commands/druvon.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit/kit_save.h"
#include "engine/dsp/druvon/kit_library.h"
#include "engine/dsp/druvon/kit_manifest.h"
#include "engine/util/unicode_text.h"

namespace hm {

// A folder as the state and answers store it: invalid UTF-8 replaced.
std::string folder_text(const std::filesystem::path& folder) {
  const std::string text = folder.string();
  // Valid text is returned unchanged; only a broken name goes through the character-by-character
  // copy.
  if (is_valid_utf8(text)) return text;
  return map_characters(text, [](long code, std::string_view bytes) {
    // A negative code marks bytes that are not valid UTF-8. They become U+FFFD, and valid
    // characters are copied as they are.
    return code < 0 ? std::string("\xEF\xBF\xBD") : std::string(bytes);
  });
}

std::string kit_load_state(const std::optional<std::string>& old_text, const std::filesystem::path& folder,
                           const KitManifest& manifest, bool keep_shaping) {
  // The new state starts empty and takes over only what is named here, so the old kit's mix choice
  // and the user's samples do not follow to the new kit.
  DruvonState old = DruvonState::parse_or_default(old_text);
  DruvonState next;
  next.kit = folder_text(folder);
  next.kit_id = manifest.id;
  if (keep_shaping) {
    next.pads = std::move(old.pads);
    next.mics = std::move(old.mics);
    next.raw = old.raw;
  }
  // An empty string stands for "no state text"; druvon_kit_load_command turns it back into an
  // absent state.
  return next.to_json().value_or(std::string());
}

CommandResult druvon_kit_load_command(const Json& args, CommandContext& ctx) {
  const std::filesystem::path kits = kits_dir();
  const TextArg kit = required_str_arg(args, "kit");
  if (!kit.ok()) return CommandResult::error(kit.error);
  const std::optional<InstalledKit> found = find_kit(kits, kit.value);
  if (!found) return CommandResult::error("no kit '" + echoed_text(kit.value) + "'");
  // The manifest is read before ctx.state is written, so a kit that cannot be read leaves the
  // device on its current one.
  ManifestRead read = read_kit_manifest(found->path);
  if (!read.manifest) return CommandResult::error(read.error);
  // The key must be known to exist before operator[] is used, because on a const object a missing
  // key is not allowed there.
  const bool keep_shaping = args.is_object() && args.contains("keep_shaping") && args["keep_shaping"].is_boolean() &&
                            args["keep_shaping"].get<bool>();
  const std::string text = kit_load_state(ctx.state, found->path, *read.manifest, keep_shaping);
  ctx.state = text.empty() ? std::nullopt : std::optional<std::string>(text);
  return CommandResult::value(Json{{"id", read.manifest->id}, {"kit", read.manifest->name}});
}

CommandResult druvon_kit_save_command(const Json& args, CommandContext& ctx) {
  const std::filesystem::path kits = kits_dir();
  DruvonState state = DruvonState::parse_or_default(ctx.state);
  const TextArg name = required_str_arg(args, "name");
  if (!name.ok()) return CommandResult::error(name.error);
  std::optional<std::string> category;
  if (args.is_object())
    if (auto it = args.find("category"); it != args.end() && it->is_string()) category = it->get<std::string>();
  auto saved = save_kit(kits, state, name.value, category);
  // A failed save returns before the state is changed, so the device goes on playing its old kit
  // and samples.
  if (auto* e = std::get_if<std::string>(&saved)) return CommandResult::error(*e);
  // `folder` and `kit` refer into `saved`, which has to stay unmoved until the answer is built.
  const std::filesystem::path& folder = std::get<SavedKit>(saved).folder;
  // Not read back from the folder: a save of the same name elsewhere may be replacing it.
  const KitManifest& kit = std::get<SavedKit>(saved).manifest;
  state.kit = folder_text(folder);
  state.kit_id = kit.id;
  // The samples are part of the saved kit now; left in the state, they would be applied to it a
  // second time.
  state.samples.clear();
  ctx.state = state.to_json();
  Json answer{{"id", kit.id},
              {"pads", static_cast<std::uint64_t>(kit.pads.size())},
              {"path", folder_text(folder)},
              {"saved", kit.name}};
  // The key appears only when there is something to warn about.
  if (const auto& warnings = std::get<SavedKit>(saved).warnings; !warnings.empty()) answer["warnings"] = warnings;
  return CommandResult::value(std::move(answer));
}

}  // namespace hm
