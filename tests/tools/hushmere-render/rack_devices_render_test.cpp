// The seven devices built on one rack unit, rendered by hushmere-render as the shell drives
// them: their scopes and readouts, their defaults, whole host blocks cut into the unit's
// sub-blocks, and the pump keyed by a sidechain.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/util/json_strict.h"
#include "render_report.h"
#include "support/wav_io.h"

namespace hm {
namespace {

using testing::render_report;

double value(const Json& report, std::size_t i) { return report["values"][i].get<double>(); }

// A stereo file in a folder of this test run's own: white noise of `level` peak, or a steady
// `level` when `noise` is false.
std::string wav_file(const std::string& name, float level, bool noise, std::size_t frames = 48000) {
  static const testing::ScratchDir dir{"rack-devices"};
  const std::string path = dir.file(name);
  std::vector<float> l(frames, level), r(frames, level);
  std::uint32_t seed = 3;
  for (std::size_t i = 0; noise && i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    l[i] = r[i] = level * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  EXPECT_TRUE(testing::write_wav(path, {48000, l, r}));
  return path;
}

TEST(RackDevicesRender, EveryDeviceFillsItsTwoScopes) {
  for (const char* id : {"distortion", "ott", "pump", "gater", "shimmer", "shifter", "autowah"}) {
    const Json j = render_report(id, {"--seconds", "0.5"});
    ASSERT_EQ(j["taps"].size(), 2u) << id;
    for (const auto& tap : j["taps"]) {
      EXPECT_EQ(tap["length"], 8192) << id;
      EXPECT_EQ(tap["count"], 24000) << id;
    }
    EXPECT_EQ(j["latency"], 0) << id;
    EXPECT_LT(j["meters"]["peak_db"][0].get<double>(), 6.0) << id;
  }
}

TEST(RackDevicesRender, DistortionStartsAsTubeAndReadsItsLevels) {
  const Json defaults = render_report("distortion", {"--seconds", "0.5"});
  const Json tube = render_report("distortion", {"--seconds", "0.5", "--set", "type=1"});
  const Json soft = render_report("distortion", {"--seconds", "0.5", "--set", "type=0"});
  EXPECT_EQ(defaults["meters"], tube["meters"]);
  EXPECT_NE(defaults["meters"], soft["meters"]);
  EXPECT_GT(value(defaults, 0), 0.01);  // input level
  EXPECT_GT(value(defaults, 1), 0.01);  // output level
}

TEST(RackDevicesRender, ReadoutsPerDevice) {
  // The auto-wah rests at its low frequency in silence.
  const Json wah = render_report("autowah", {"--in", wav_file("silence.wav", 0.0f, false)});
  EXPECT_EQ(value(wah, 0), 350.0);
  EXPECT_EQ(value(wah, 1), 0.0);
  // ott: band levels in dB and their gain changes: quiet noise is lifted in every band; loud
  // noise, whose energy sits in the high band, is pulled down there.
  const Json quiet = render_report("ott", {"--in", wav_file("quiet.wav", 0.003f, true), "--set", "amount=1"});
  for (std::size_t b = 0; b < 3; ++b) {
    EXPECT_GT(value(quiet, b), -80.0) << b;
    EXPECT_LT(value(quiet, b), -34.0) << b;
    EXPECT_GT(value(quiet, 3 + b), 0.5) << b;
  }
  const Json loud = render_report("ott", {"--in", wav_file("loud.wav", 0.9f, true), "--set", "amount=1"});
  EXPECT_GT(value(loud, 2), -16.0);
  EXPECT_LT(value(loud, 5), -0.5);
  // The shimmer reports its freeze.
  EXPECT_NEAR(value(render_report("shimmer", {"--seconds", "1", "--set", "freeze=1"}), 1), 1.0, 1e-3);
  EXPECT_EQ(value(render_report("shimmer", {"--seconds", "1"}), 1), 0.0);
  EXPECT_GT(value(render_report("shimmer", {"--seconds", "1"}), 0), 0.0);
}

TEST(RackDevicesRender, PumpFollowsTheSidechainWhenTriggeredByIt) {
  const std::string key = wav_file("key.wav", 0.5f, false, 96000);
  EXPECT_EQ(value(render_report("pump", {"--sidechain", key, "--set", "trigger=1"}), 1), 1.0);
  EXPECT_EQ(value(render_report("pump", {"--sidechain", key, "--set", "trigger=0", "--play"}), 1), 0.0);
  EXPECT_EQ(value(render_report("pump", {"--set", "trigger=1"}), 1), 0.0);  // no key: the clock drives it
}

TEST(RackDevicesRender, HostBlocksOf300RunAsTheUnitsSubBlocksWithTheirPositions) {
  // The gate steps with the song position; cut into 64 + 64 + 64 + 64 + 44 per 300-frame host
  // block, each with its own position, it sounds the same as in host blocks of 64.
  for (const char* id : {"gater", "pump"}) {
    const Json by300 = render_report(id, {"--seconds", "1", "--play", "--tempo", "137", "--block", "300"});
    const Json by64 = render_report(id, {"--seconds", "1", "--play", "--tempo", "137", "--block", "64"});
    EXPECT_EQ(by300["meters"], by64["meters"]) << id;
    EXPECT_EQ(by300["values"], by64["values"]) << id;
  }
}

}  // namespace
}  // namespace hm
