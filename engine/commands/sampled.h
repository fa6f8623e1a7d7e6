#pragma once
// The sampled player's command family: sampled_load puts an instrument of the library into the
// player, sampled_articulation chooses its articulation, sampled_instruments lists the library,
// sampled_import_sfz turns SFZ definitions into instruments of the library.
// The first two only write the context (state text, parameter values); the player loads in the
// background once the instance applies them, so no command waits for a load.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/commands/command.h"
#include "engine/dsp/sampled/library/library.h"
#include "engine/dsp/sampled/library/manifest.h"

namespace hm {

// [gui-thread] or [any-thread] on a command worker: sampled_load and sampled_articulation for the
// "sampled" device, sampled_instruments and sampled_import_sfz for any; everything else is not
// handled.
CommandResult run_sampled_command(std::string_view name, const Json& args, CommandContext& ctx);

namespace sampled {

struct MemoryListItem {
  std::string label;
  std::uint64_t memory = 0;
  std::uint64_t holders = 0;
};

// [any-thread] the selectable articulation (sustain or oneshot) the text names: exactly by id or
// name key, else the only partial match; else the error listing the candidates
std::variant<const Articulation*, std::string> match_articulation(const Manifest& manifest, std::string_view text);
// [any-thread] the player's parameters at their defaults with the manifest's `play` values over
// them, limited to each row's range
ParamMap instrument_param_map(const Manifest& manifest);
// [any-thread] the listing object of a library entry; "memory_mb" when the list holds its name
Json instrument_listing(const LibraryEntry& entry, const std::vector<MemoryListItem>& memory);
// [any-thread] an imported instrument's answer: its listing with the import report and, when the
// manifest has problems, the first 12 of them as texts
Json imported_listing(const std::filesystem::path& folder, const Manifest& manifest, const OrderedJson& report,
                      const std::vector<MemoryListItem>& memory);
// [any-thread] the .sfz files in the folder and up to three levels below, in path order
std::vector<std::filesystem::path> find_sfz_files(const std::filesystem::path& folder);
// [any-thread] the instruments the job table holds (ready) or loads ("<folder> (loading)")
std::vector<MemoryListItem> memory_list();

}  // namespace sampled
}  // namespace hm
