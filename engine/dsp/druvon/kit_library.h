#pragma once
// Where Druvon's kit library lies and where its packs come from.
#include <filesystem>
#include <string>

namespace hm {

// [any-thread] the kits folder: QUORVANE_KITS_DIR unchanged when set and not empty, else the
// Music folder (else the temporary folder) joined with Quorvane/Kits. Not created here.
std::filesystem::path kits_dir();

// [any-thread] the pack server base address, always ending in "/": QUORVANE_PACKS_URL when set
// and valid UTF-8 (so "" gives "/"), else the build's own address.
std::string packs_url();

}  // namespace hm
