// Every device told a state text that does not read says so in the system's own words: no
// warning repeats the JSON library's exception text or its way of placing a fault.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

TEST(StateWarnings, NoDeviceWordsAnUnreadStateInTheLibrarysWords) {
  // Libraries of a fresh user, and a pack server of nothing, so no state reaches the network.
  const fs::path home = fs::temp_directory_path() / ("hm-state-warnings-" + std::to_string(::getpid()));
  fs::create_directories(home / "packs");
  testing::ScopedEnv env;
  env.set("QUORVANE_KITS_DIR", (home / "kits").string());
  env.set("QUORVANE_INSTRUMENTS_DIR", (home / "instruments").string());
  env.set("QUORVANE_SNIBS_DIR", (home / "snibs").string());
  env.set("QUORVANE_PACKS_URL", "file://" + (home / "packs").string() + "/");

  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  const std::vector<std::string> states = {
      "garbage", "{", "[1, 2", "{\"a\": 1,}", "{} {}", "\xEF\xBB\xBF{}", "{\"a\": 1, \"a\": 2}",
      "{\"a\": \"\xFF\"}", "{\"a\": 1e999}", "{\"a\": 01}", "{\"a\": \"\\x\"}", deep, std::string("{\0}", 3),
  };
  std::size_t warned = 0;
  for (const DeviceRecord* record : device_records()) {
    const std::string id(record->info->id);
    for (const std::string& state : states) {
      SCOPED_TRACE(id + " " + state.substr(0, 20));
      DeviceBox device = create_device(id);
      ASSERT_TRUE(device);
      device->prepare(48000.0f, 256);
      device->load_state(state);
      for (const std::string& w : device->load_warnings()) {
        ++warned;
        EXPECT_EQ(w.find("json.exception"), std::string::npos) << w;
        EXPECT_EQ(w.find("syntax error"), std::string::npos) << w;
        EXPECT_EQ(w.find(", column"), std::string::npos) << w;  // the library's "line 1, column 1"
      }
    }
  }
  // The devices that keep a state do warn.
  EXPECT_GT(warned, 0u);
  std::error_code ec;
  fs::remove_all(home, ec);
}

}  // namespace
}  // namespace hm
