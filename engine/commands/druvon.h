#pragma once
// Druvon's command domain: pad, mic and mix settings and the user's own samples on pads, each an
// edit of the device's state text that is handed back only when the command succeeds.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/commands/command.h"

namespace hm {

struct KitManifest;
struct InstalledKit;
struct PackInfo;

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

// [any-thread] on a command worker: druvon_kits, the kit browser's whole list ("online" true
// fetches the pack index, "query" words and "category" narrow kits and packs); never fails
CommandResult druvon_kits_command(const Json& args);
// [any-thread] the description of a kit on disk and of a pack to download, as the kit list has them
Json describe_kit(const InstalledKit& kit);
Json describe_pack(const PackInfo& pack);
// [any-thread] bytes in megabytes of 1,048,576 with one decimal, halves away from zero
Json megabytes_json(std::uint64_t bytes);

// The kit list's narrowing: a lower-cased category (absent: any) and lower-cased query words that
// must all occur in an entry's id, name, category, tags and about.
struct KitFilter {
  std::optional<std::string> category;
  std::vector<std::string> words;

  // [any-thread] from the "query" and "category" texts; other types count as absent
  static KitFilter from_args(const Json& args);
  // [any-thread] a saved kit counts as category "user" when that is the filter
  bool matches(const InstalledKit& kit) const;
  bool matches(const PackInfo& pack) const;
  // [any-thread] the category as compared and the lower-cased search text
  bool matches(std::string_view category, const std::string& lowered_text) const;
};

// [any-thread] a setting as a number: a number, true/false as 1/0, a text with an optional unit
// ("3 dB", "120ms") whose leading sign makes it relative to `present` ("+2", "-1.5"); else the
// error text naming `key`
std::variant<double, std::string> setting_value(const Json& value, double present, std::string_view key);

}  // namespace hm
