#pragma once
// Druvon's command domain: pad, mic and mix settings and the user's own samples on pads, each an
// edit of the device's state text that is handed back only when the command succeeds.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/commands/command.h"

namespace hm {

struct KitManifest;

// [gui-thread] or [any-thread] on a command worker: the druvon_* commands, whatever device the
// context names; anything else is not handled and the context is left alone.
CommandResult run_druvon_command(std::string_view name, const Json& args, CommandContext& ctx);

// [any-thread] druvon_pad_set, druvon_mic_set and druvon_sample_assign after their own checks
CommandResult run_druvon_edit_command(std::string_view name, const Json& args, CommandContext& ctx,
                                      std::string_view track);

// [any-thread] druvon_mix: picks a mix or the raw sound and sets kit-wide values as played
CommandResult druvon_mix_command(const Json& args, CommandContext& ctx, std::string_view track);

// [any-thread] druvon_pack_install: starts (or joins) the install of the pack "id" and answers at
// once; how it ends shows only in the pack progress table
CommandResult druvon_pack_install_command(const Json& args);

// [any-thread] druvon_kit_load: points the state at a kit of the library ("kit": id, name or folder);
// "keep_shaping" (true only) keeps the pad and mic settings and the raw flag, never samples
CommandResult druvon_kit_load_command(const Json& args, CommandContext& ctx);
// [any-thread] on a command worker: druvon_kit_save writes the kit the state plays as the user's
// kit "name" (optional "category") and points the state at it, its own samples now part of it
CommandResult druvon_kit_save_command(const Json& args, CommandContext& ctx);
// [any-thread] a folder as the state and the answers store it, invalid UTF-8 replaced
std::string folder_text(const std::filesystem::path& folder);
// [any-thread] the state text of a kit load over the old text
std::string kit_load_state(const std::optional<std::string>& old_text, const std::filesystem::path& folder,
                           const KitManifest& manifest, bool keep_shaping);

// [any-thread] a setting as a number: a number, true/false as 1/0, a text with an optional unit
// ("3 dB", "120ms") whose leading sign makes it relative to `present` ("+2", "-1.5"); else the
// error text naming `key`
std::variant<double, std::string> setting_value(const Json& value, double present, std::string_view key);

}  // namespace hm
