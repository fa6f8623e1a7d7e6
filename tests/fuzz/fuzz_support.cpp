/*
 * Gives a fuzz run one temporary folder and points the home, settings and library variables at
 * paths inside it before the first input is tried. The folder is made on first use, shared by
 * every helper that writes a file, and removed when the process exits normally. A failed check
 * aborts instead, which skips exit handlers, so the folder then stays on disk.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <system_error>

namespace {

void set(const char* name, const std::filesystem::path& value) { ::setenv(name, value.c_str(), 1); }

}  // namespace

namespace hm::fuzz {

const std::filesystem::path& scratch_dir() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    // mkdtemp overwrites the six X's in place, so the path can be built from this string only
    // after the call.
    std::string templ = (base / "hm-fuzz-XXXXXX").string();
    if (!::mkdtemp(templ.data())) fail("cannot make a scratch folder");
    return std::filesystem::path(templ);
  }();
  return dir;
}

// Each call truncates, so a reused name holds just the latest bytes; parent folders named in
// `name` are created as well.
std::filesystem::path write_input_file(std::string_view name, std::string_view bytes) {
  const std::filesystem::path path = scratch_dir() / "input" / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write the input file");
  return path;
}

void fail(std::string_view what) {
  // A string_view need not end in a null byte, hence the explicit length.
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace hm::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using hm::fuzz::scratch_dir;
  const auto& dir = scratch_dir();
  // Everything a reader or a command could look up or write stays in the scratch folder, and a
  // kit that is not there is never fetched from a server.
  set("HOME", dir / "home");
  set("XDG_CONFIG_HOME", dir / "config");
  set("XDG_MUSIC_DIR", dir / "music");
  set("QUORVANE_SETTINGS_DIR", dir / "settings");
  set("QUORVANE_KITS_DIR", dir / "kits");
  set("QUORVANE_INSTRUMENTS_DIR", dir / "instruments");
  set("QUORVANE_SNIBS_DIR", dir / "snibs");
  ::setenv("QUORVANE_PACKS_URL", ("file://" + (dir / "no-pack-server").string() + "/").c_str(), 1);
  // Registered after the folder's static path is built, so this handler runs before that path is
  // destroyed.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(scratch_dir(), ec);
  });

  // An empty variable counts as unset, and fuzzing goes on.
  if (const char* seed_dir = std::getenv("HM_FUZZ_SEED_DIR"); seed_dir && *seed_dir) {
    std::filesystem::create_directories(seed_dir);
    std::size_t i = 0;
    for (const std::string& seed : fuzz_seeds()) {
      std::ofstream out(std::filesystem::path(seed_dir) / ("seed-" + std::to_string(i++)), std::ios::binary);
      out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
    }
    // Leaves before any input runs; exit still calls the handler above, which clears the scratch
    // folder.
    std::exit(0);
  }
  return 0;
}
