#include "engine/dsp/druvon/kit_library.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

TEST(KitsDir, VariableUnchangedElseMusicFolder) {
  testing::ScopedEnv env;
  env.set("QUORVANE_KITS_DIR", " /odd place/ ");
  EXPECT_EQ(kits_dir(), fs::path(" /odd place/ "));
  env.set("HOME", "/home/pat");
  env.set("XDG_MUSIC_DIR", "/media/music");
  env.set("QUORVANE_KITS_DIR", "");  // empty counts as unset
  EXPECT_EQ(kits_dir(), fs::path("/media/music/Quorvane/Kits"));
  env.clear("QUORVANE_KITS_DIR");
  EXPECT_EQ(kits_dir(), fs::path("/media/music/Quorvane/Kits"));
}

TEST(PacksUrl, VariableGetsATrailingSlash) {
  testing::ScopedEnv env;
  env.set("QUORVANE_PACKS_URL", "https://example.test/p");
  EXPECT_EQ(packs_url(), "https://example.test/p/");
  env.set("QUORVANE_PACKS_URL", "file:///srv/packs/");
  EXPECT_EQ(packs_url(), "file:///srv/packs/");
  env.set("QUORVANE_PACKS_URL", "");
  EXPECT_EQ(packs_url(), "/");
  env.set("QUORVANE_PACKS_URL", "https://bad\xFF/");  // not UTF-8: the built-in address
  const std::string builtin = packs_url();
  env.clear("QUORVANE_PACKS_URL");
  EXPECT_EQ(packs_url(), builtin);
  EXPECT_EQ(builtin.substr(0, 8), "https://");
  EXPECT_EQ(builtin.substr(builtin.size() - 7), "/packs/");
}

}  // namespace
}  // namespace hm
