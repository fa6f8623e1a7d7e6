// The Vocal Rider's panel: its texts and lane scale, the level lines and controls driven by
// synthetic pointer input, and the host-application link through the real process spawn.
#include "panels/fx/vocal_rhythm/rider_panel.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "clap-plugins/gui/platform/spawn.h"
#include "engine/registry/registry.h"
#include "panel_frames.h"
#include "panels/widgets/buttons.h"

namespace hm {
namespace {

using E = EditorEvent;

TEST(RiderView, TextsAndLaneScale) {
  EXPECT_EQ(rider_ride_text(0.04f), "0.0 dB");
  EXPECT_EQ(rider_ride_text(-0.04f), "0.0 dB");
  EXPECT_EQ(rider_ride_text(0.06f), "+0.1 dB");
  EXPECT_EQ(rider_ride_text(-3.24f), "-3.2 dB");
  EXPECT_EQ(rider_lane_label(0.0), "0");
  EXPECT_EQ(rider_lane_label(6.0), "+6");
  EXPECT_EQ(rider_lane_label(-6.0), "-6");
  // Range 0: the three lane values coincide; the scale is floored at 3 dB (3.45 dB full).
  EXPECT_EQ(rider_lane_y(-0.0f, 0.0f, 100, 200), rider_lane_y(0.0f, 0.0f, 100, 200));
  EXPECT_FLOAT_EQ(rider_lane_y(0.0f, 0.0f, 100, 200), 150.0f);
  EXPECT_FLOAT_EQ(rider_lane_y(3.45f, 0.0f, 100, 200), 104.0f);
  EXPECT_FLOAT_EQ(rider_lane_y(-50.0f, 6.0f, 100, 200), 196.0f);  // clamped to the lane
  // The level lines stay between 0 and -66 dB whatever the value.
  EXPECT_EQ(rider_level_share(6.0), 1.0f);
  EXPECT_EQ(rider_level_share(-80.0), 0.0f);
  EXPECT_FLOAT_EQ(rider_level_share(-18.0), 48.0f / 66.0f);
}

// The panel in a 1040 x 618 rect: display (12, 12)-(850, 516), level area from y 33 down to
// the lane top 516 - 0.34 x 483, side (858, 12)-(1028, 516), strip (12, 524)-(1028, 606).
class RiderPanelTest : public testing::PanelFrameTest {
 protected:
  RiderPanelTest() : PanelFrameTest("rider") {}
  float level_y(double db) { return level_bottom - static_cast<float>((db + 66.0) / 66.0) * level_height; }

  const float lane_top = 516.0f - 0.34f * 483.0f;
  const float level_bottom = lane_top - 1.0f, level_height = level_bottom - 33.0f;
};

using testing::final_value;

TEST_F(RiderPanelTest, LevelLinesDragTheirParametersOnThe66DbScale) {
  frame(0, 0, false);
  EXPECT_GT(vertices, 500);
  const float per_db = level_height / 66.0f;
  // Target up 10 dB; the gate, below it, down 5 dB.
  EXPECT_NEAR(final_value(drag({400, level_y(-18)}, {400, level_y(-18) - 10 * per_db}), pos("target_db")), -8.0,
              0.051);
  EXPECT_NEAR(final_value(drag({300, level_y(-50)}, {300, level_y(-50) + 5 * per_db}), pos("gate_db")), -55.0, 0.051);
  // A gate above the target still drags.
  inst.store_param(inst.index("target_db"), -30.0);
  inst.store_param(inst.index("gate_db"), -20.0);
  EXPECT_NEAR(final_value(drag({300, level_y(-20)}, {300, level_y(-20) + 5 * per_db}), pos("gate_db")), -25.0, 0.051);
  // Dragged past the catalog range it stays at the end of the range: nothing new is sent.
  inst.store_param(inst.index("gate_db"), -20.0);
  const auto events = drag({300, level_y(-20)}, {300, level_y(-20) - 40});
  EXPECT_EQ(events, (std::vector<E>{E::begin(pos("gate_db")), E::end(pos("gate_db"))}));
  EXPECT_EQ(value("gate_db"), -20.0);
}

TEST_F(RiderPanelTest, StripToggleAndKnobs) {
  click({77, 553});  // IGNORE LOWS: (22, 542)-(132, 564)
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(pos("voice_only")), E::set(pos("voice_only"), 0),
                                          E::end(pos("voice_only"))}));
  // Four knobs share the strip right of 26 % of its width.
  const float w = 1016.0f, x0 = 12.0f + 0.26f * w + 0.5f * 0.74f * w / 4.0f;
  EXPECT_GT(final_value(drag({x0, 554}, {x0, 494}), pos("range_db")), 6.0);
}

TEST_F(RiderPanelTest, DrawsTheRunningDevicesHistories) {
  frame(0, 0, false);
  const int idle = vertices;
  DeviceBox dev = create_device("rider");
  dev->prepare(48000.0f, 1024);
  dev->apply_params(default_param_map(device_info("rider")->params));
  std::vector<float> l(1024), r(1024);
  for (int b = 0; b < 200; ++b) {
    for (std::size_t i = 0; i < l.size(); ++i) l[i] = r[i] = 0.05f * std::sin(0.13f * float(b * 1024 + i));
    dev->process(l, r, {});
  }
  scopes.meters = dev->meters();
  frame(0, 0, false);
  EXPECT_GT(vertices, idle + 1000);  // 480 points of three histories and the ride band
}

// A stand-in xdg-open first on PATH records its arguments, one per line after their count.
class StandInUrlHandler {
 public:
  StandInUrlHandler() {
    dir_ = std::filesystem::temp_directory_path() / ("rider-xdg-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    const auto script = dir_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << (dir_ / "args.tmp").string()
                          << "'\nmv '" << (dir_ / "args.tmp").string() << "' '" << (dir_ / "args").string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    old_path_ = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  ~StandInUrlHandler() {
    setenv("PATH", old_path_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  // The recorded lines, once the stand-in has run (waits up to 5 s).
  std::vector<std::string> lines() {
    const auto file = dir_ / "args";
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    std::filesystem::remove(file);
    return out;
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::string old_path_;
};

TEST_F(RiderPanelTest, WriteLaneButtonStartsTheUrlHandlerWithoutAShell) {
  StandInUrlHandler handler;
  set_open_url_hook([](std::string_view address) { start_url_handler(address); });
  click({943, 500});  // the chip: (870, 490)-(1016, 510)
  EXPECT_EQ(handler.lines(), (std::vector<std::string>{"1", std::string(kMakerPageAddress)}));
  EXPECT_TRUE(inst.drain().empty());  // the panel writes no automation itself

  // Shell syntax in an address stays one literal argument.
  const std::string odd = "https://example.com/a b;touch \"" + (handler.dir() / "pwned").string() + "\"$(id)`id`";
  ASSERT_TRUE(start_url_handler(odd));
  EXPECT_EQ(handler.lines(), (std::vector<std::string>{"1", odd}));
  EXPECT_FALSE(std::filesystem::exists(handler.dir() / "pwned"));
  EXPECT_FALSE(start_url_handler("file:///etc/passwd"));
  EXPECT_FALSE(start_url_handler("-https://example.com"));
  set_open_url_hook(nullptr);
  reap_helpers();
}

}  // namespace
}  // namespace hm
