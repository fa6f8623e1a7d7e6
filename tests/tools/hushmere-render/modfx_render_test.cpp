// The phaser, flanger and tremolo rendered by hushmere-render with a tempo and a playing
// transport: their readouts tell where the song-locked sweeps stand, and the flanger reports
// its through-zero latency per rate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/util/json_strict.h"
#include "render_report.h"

namespace hm {
namespace {

using testing::render_report;

double value(const Json& report, std::size_t i) { return report["values"][i].get<double>(); }

TEST(ModulationRender, PhaserSweepLockedToTheBar) {
  // A 2 s bar at 120 BPM: after 3 s the sweep is half way through the second bar, at its top.
  const Json j = render_report("phaser", {"--seconds", "3", "--tempo", "120", "--play", "--set", "sync=4", "--set",
                                   "depth=1", "--set", "stages=8"});
  EXPECT_NEAR(value(j, 0), 0.5, 1e-4);
  EXPECT_DOUBLE_EQ(value(j, 1), 0.5);
  EXPECT_NEAR(value(j, 2), 800 * std::sqrt(32.0), 0.5);
  EXPECT_EQ(j["latency"], 0);
  EXPECT_LT(j["meters"]["peak_db"][0].get<double>(), 0.0);
}

TEST(ModulationRender, FlangerLatencyThroughZeroPerRate) {
  struct Case {
    const char* rate;
    const char* through;
    int latency;
  };
  for (const Case c : {Case{"48000", "1", 480}, Case{"44100", "1", 441}, Case{"48000", "0", 0}}) {
    const Json j = render_report("flanger", {"--rate", c.rate, "--seconds", "0.5", "--tempo", "90", "--play", "--set",
                                      std::string("through_zero=") + c.through, "--set", "sync=1"});
    EXPECT_EQ(j["latency"], c.latency) << c.rate << " " << c.through;
    EXPECT_DOUBLE_EQ(value(j, 1), 1.5);  // a beat at 90 BPM
    EXPECT_NEAR(value(j, 0), 0.75, 1e-4);  // three quarters of a beat in half a second
  }
}

TEST(ModulationRender, TremoloReadoutsAndTheTempoFloor) {
  // Sixteenths at 120 BPM as auto-pan: after whole cycles the left side sits at the bottom of
  // its square, the right side at the top.
  const Json j = render_report("tremolo", {"--seconds", "1", "--tempo", "120", "--play", "--set", "sync=0.25", "--set",
                                    "shape=2", "--set", "depth=1", "--set", "phase=180"});
  EXPECT_DOUBLE_EQ(value(j, 1), 8.0);
  EXPECT_NEAR(value(j, 2), 0.0, 1e-4);
  EXPECT_NEAR(value(j, 3), 1.0, 1e-4);
  // A tempo under 20 BPM counts as 20: one beat every 3 s.
  const Json slow = render_report("tremolo", {"--seconds", "0.5", "--tempo", "5", "--play", "--set", "sync=1"});
  EXPECT_NEAR(value(slow, 1), 1.0 / 3.0, 1e-6);
}

}  // namespace
}  // namespace hm
