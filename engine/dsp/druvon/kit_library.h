#pragma once
// Where Druvon's kit library lies, which kits it holds and which kit a text or a state names.
// Nothing here is cached: every call reads the folders again.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

struct DruvonState;

// [any-thread] the kits folder: QUORVANE_KITS_DIR unchanged when set and not empty, else the
// Music folder (else the temporary folder) joined with Quorvane/Kits. Not created here.
std::filesystem::path kits_dir();

// [any-thread] the pack server base address, always ending in "/": QUORVANE_PACKS_URL when set
// and valid UTF-8 (so "" gives "/"), else the build's own address.
std::string packs_url();

struct InstalledKit {
  std::string id;
  std::string name;
  std::string category;  // lower-cased; "user" or "electronic" when the kit names none
  std::vector<std::string> tags;
  std::string about;
  std::string license;
  std::string credit;
  std::string source;
  std::vector<std::string> mics;
  std::filesystem::path path;
  std::size_t pads = 0;
  std::uint64_t disk_bytes = 0;  // every file below the kit's samples folder
  bool user = false;             // found in the kits folder's "user" folder
  // Why its kit.json does not read, in read_kit_manifest's words; empty for a kit that loads. A
  // kit that does not load lists by its folder's name, so the user sees it and why.
  std::string error;
};

// [any-thread] the installed kits, then the saved ones in "user", each group sorted by name
std::vector<InstalledKit> kit_roots(const std::filesystem::path& kits_folder);
// [any-thread] one root's kits appended to `list`; leftovers of ended installs, saves and index
// writes found on the way are removed (library_sweep.h)
void scan_kit_root(std::vector<InstalledKit>& list, const std::filesystem::path& root, bool user);
// [any-thread] the kit of one folder; when its kit.json does not read, a kit named by the folder
// that carries the manifest's error
InstalledKit kit_from_folder(const std::filesystem::path& folder, bool user);
// [any-thread] bytes of every file below a folder; links, the folder itself included, are never
// followed and count as nothing, so a link up its own tree or to "/" costs the walk nothing
std::uint64_t folder_size(const std::filesystem::path& folder);
// [any-thread] a before b by their Unicode lower case, byte by byte
bool less_ignore_case(std::string_view a, std::string_view b);

// [any-thread] the kit a text names: a kit folder, else an id or slug, a name, a part of a name
// or of an id. A text that slugs to nothing matches no id; a blank one finds the first kit.
std::optional<InstalledKit> find_kit(const std::filesystem::path& kits_folder, std::string_view query);

// [any-thread] the folder of the state's kit: its `kit` folder when that holds a kit, else the
// kit its `kit_id` (or the folder's last component) names in the library
std::optional<std::filesystem::path> resolve_kit_dir(const DruvonState& state);

}  // namespace hm
