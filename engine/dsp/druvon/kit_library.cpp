#include "engine/dsp/druvon/kit_library.h"

#include <cstdlib>

#include "engine/presets/settings.h"
#include "engine/util/unicode_text.h"

#ifndef HUSHMERE_PACKS_URL
#define HUSHMERE_PACKS_URL "https://packs.quorvane.invalid/packs/"
#endif

namespace hm {

namespace fs = std::filesystem;

fs::path kits_dir() {
  if (const char* dir = std::getenv("QUORVANE_KITS_DIR"); dir && dir[0] != '\0') return dir;
  std::optional<fs::path> base = music_dir();
  if (!base) {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    base = ec ? fs::path("/tmp") : tmp;
  }
  return *base / "Quorvane" / "Kits";
}

std::string packs_url() {
  std::string url = HUSHMERE_PACKS_URL;
  if (const char* env = std::getenv("QUORVANE_PACKS_URL"); env && is_valid_utf8(env)) url = env;
  if (url.empty() || url.back() != '/') url += '/';
  return url;
}

}  // namespace hm
