/*
 * Drives the vocal rider with tones of known RMS level and checks the gain ride it applies, its
 * gate and its meters. Each test calls build() for a device with the default settings plus its
 * changes, then feed() for the audio. Device state carries over between feeds, so a test can
 * settle the ride on one level and then watch it react to another. Level, gate and ride are read
 * from the device and its taps afterwards, or after each sample when feed() is asked to record
 * rides.
 */
#include "engine/dsp/vocal_rhythm/rider.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/dsp/device_harness.h"
#include "engine/util/numerics.h"

namespace hm::testing {
namespace {

constexpr float kRate = 48000.0f;

// A 1 kHz sine whose RMS sits at `rms_db` dBFS: well above the 80 Hz key filter.
std::vector<float> tone(std::size_t n, float rms_db, std::size_t phase = 0) {
  // A sine's RMS is its amplitude over the root of 2, so -30 dB needs an amplitude of about 0.0447
  // and -6 dB about 0.709.
  const double amp = std::sqrt(2.0) * std::pow(10.0, rms_db / 20.0);
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<float>(amp * std::sin(2.0 * std::numbers::pi * 1000.0 * double(i + phase) / kRate));
  return s;
}

class RiderTest : public DeviceTest<VocalRider> {
 protected:
  void build(ParamMap changes = {}) {
    ParamMap p = default_param_map(device_info("rider")->params);
    for (auto& [k, v] : changes) p[k] = v;
    build_device("rider", kRate, p);
  }
  // Runs the signal through in blocks; the per-sample ride when `rides` is given.
  std::vector<float> feed(std::vector<float> s, std::vector<float>* rides = nullptr) {
    std::vector<float> r = s;
    // Recording needs blocks of one sample, because ride_db() shows only the value after the
    // latest block.
    const std::size_t block = rides ? 1 : 256;
    for (std::size_t at = 0; at < s.size(); at += block) {
      const std::size_t n = std::min(block, s.size() - at);
      // Both channels carry the same signal and are processed in place; only the left one is
      // returned.
      device->process(std::span(s).subspan(at, n), std::span(r).subspan(at, n), {});
      if (rides) rides->push_back(dev->ride_db());
    }
    return s;
  }
};

TEST_F(RiderTest, EmptyBlockWritesTheReadoutsFromTheStoredState) {
  build();
  // A wrong value is planted so that the check shows the empty block really writes the readout.
  taps->set_value(0, 99.0f);
  device->process({}, {}, {});
  EXPECT_EQ(taps->value(0), 0.0f);
  EXPECT_EQ(taps->value(1), 1.0f);  // gated from the start
  EXPECT_NEAR(taps->value(2), -140.0f, 1e-3);
  for (const Tap& t : taps->taps) EXPECT_EQ(t.count(), 0u);
}

TEST_F(RiderTest, RidesTowardTheTargetWithinTheRangeAtTheSpeed) {
  struct Case {
    // The default target is -18 dB, so -30 asks for +12 and -6 asks for -12. A range of 6 limits
    // these to +6 and -6, while a range of 18 lets the full +12 through.
    float level_db, range_db, settled;
  } cases[] = {{-30, 6, 6}, {-6, 6, -6}, {-30, 18, 12}, {-24, 0, 0}, {-18, 6, 0}};
  for (const auto& c : cases) {
    build({{"range_db", c.range_db}});
    std::vector<float> rides;
    feed(tone(96000, c.level_db), &rides);
    EXPECT_NEAR(rides.back(), c.settled, 0.05) << c.level_db << " " << c.range_db;
    if (c.range_db == 0) {
      for (float r : rides) ASSERT_EQ(r, 0.0f);
      continue;
    }
    if (c.settled == 0) continue;
    // 250 ms time constant: about 1 - 1/e of the way a quarter second after it starts moving.
    std::size_t start = 0;
    while (std::fabs(rides[start]) < 1e-3f) ++start;
    // 12000 samples are 250 ms, so the ride should be about 0.632 of the way to where it settles.
    const float part = rides[start + 12000] / c.settled;
    EXPECT_NEAR(part, 1.0f - std::exp(-1.0f), 0.05f) << c.level_db;
    EXPECT_EQ(taps->value(1), 0.0f);
    EXPECT_NEAR(taps->value(2), c.level_db, 0.2);
  }
}

TEST_F(RiderTest, AGateAfterABoostTakesItBackIn40msButHoldsACut) {
  for (float level : {-30.0f, -6.0f}) {
    build();
    feed(tone(96000, level));
    const float before = dev->ride_db();
    std::vector<float> rides;
    std::vector<bool> gated;
    std::vector<float> silence(48000, 0.0f), right = silence;
    for (std::size_t i = 0; i < silence.size(); ++i) {
      device->process(std::span(silence).subspan(i, 1), std::span(right).subspan(i, 1), {});
      rides.push_back(dev->ride_db());
      gated.push_back(dev->gated());
    }
    EXPECT_EQ(taps->value(1), 1.0f);
    // g is the first gated sample; the ride up to there still follows the normal speed and is not
    // judged.
    const std::size_t g = std::find(gated.begin(), gated.end(), true) - gated.begin();
    ASSERT_LT(g, gated.size());
    if (before > 0) {
      // 1920 samples are 40 ms, one time constant, which leaves 1/e or about 0.368 of the boost.
      EXPECT_NEAR(rides[g + 1920] / rides[g], std::exp(-1.0f), 0.01f);
      EXPECT_EQ(rides.back(), 0.0f);  // snapped to exactly 0
    } else {
      // A cut is frozen at its value when the gate closed, with no drift at all.
      for (std::size_t i = g; i < rides.size(); ++i) ASSERT_EQ(rides[i], rides[g]);
      EXPECT_NEAR(rides.back(), -6.0f, 0.05f);
    }
  }
}

TEST_F(RiderTest, HoldsWhileTheLevelIsDyingAway) {
  // At -45 dB the rider would ask for +27, so the range of 18 is where it ends up.
  build({{"range_db", 18}, {"speed_ms", 50}});
  feed(tone(144000, -30.0f));  // settles at +12
  std::vector<float> rides;
  feed(tone(48000, -45.0f, 144000), &rides);  // still above the -50 dB gate
  // The fast level falls more than 6 dB under the slow one a few ms in: the ride stops dead.
  std::size_t longest = 0, run = 0, held_at = 0;
  for (std::size_t i = 1; i < 9600; ++i) {
    // Counts equal rides in a row over the first 200 ms and remembers where the longest stretch
    // ended.
    run = rides[i] == rides[i - 1] ? run + 1 : 0;
    if (run > longest) longest = run, held_at = i;
  }
  EXPECT_GT(longest, 400u);
  // The hold has to come while the ride is still near +12, not at the end where it rests on the
  // limit.
  EXPECT_LT(rides[held_at], 13.0f);
  EXPECT_NEAR(rides.back(), 18.0f, 0.1f);  // then it rides on once the levels agree
}

TEST_F(RiderTest, SpeedRedesignOnlyOnARealChange) {
  build();
  const float coeff = dev->ride_coeff();
  EXPECT_FLOAT_EQ(coeff, 1.0f - std::exp(-1.0f / (0.25f * kRate)));
  ParamMap p = default_param_map(device_info("rider")->params);
  p["target_db"] = -10;
  // As a float this is exactly 250, so the coefficient must stay bit for bit the same, even though
  // the target changes in the same map.
  p["speed_ms"] = 250.0000009;
  device->apply_params(p);
  EXPECT_EQ(dev->ride_coeff(), coeff);
  p["speed_ms"] = 100;
  device->apply_params(p);
  EXPECT_FLOAT_EQ(dev->ride_coeff(), 1.0f - std::exp(-1.0f / (0.1f * kRate)));
  // Limits: a NaN range rides nowhere, a NaN or tiny speed becomes 1 ms.
  device->apply_params({{"range_db", std::nan("")}, {"speed_ms", std::nan("")}});
  EXPECT_FLOAT_EQ(dev->ride_coeff(), 1.0f - std::exp(-1.0f / (0.001f * kRate)));
  std::vector<float> rides;
  feed(tone(9600, -30.0f), &rides);
  // The tone asks for +12 dB, so an exact 0 shows that the NaN range became 0.
  EXPECT_EQ(rides.back(), 0.0f);
}

TEST_F(RiderTest, OutputTrimArrivesGraduallyAndTheMetersShowWhatIsApplied) {
  build({{"range_db", 0}});
  ParamMap p = default_param_map(device_info("rider")->params);
  p["range_db"] = 0;
  p["output_db"] = 6;
  device->apply_params(p);
  const float g = db_to_gain(6.0f);
  std::vector<float> ones(2000, 0.5f);
  const auto out = feed(ones);
  for (std::size_t k : {0u, 100u, 1999u}) {
    // Each sample closes 0.2 % of the gap to the new gain of about 1.995. The expected gain is
    // 1.002 at k 0, 1.182 at k 100 and 1.977 at k 1999.
    const float expect = 1.0f + (g - 1.0f) * (1.0f - std::pow(0.998f, float(k + 1)));
    EXPECT_NEAR(out[k] / 0.5f, expect, 1e-3f) << k;
  }
  // Tap 1 is tap 0 times the gain applied, point for point.
  const auto in_lv = taps->taps[0].latest(4), out_lv = taps->taps[1].latest(4);
  EXPECT_NEAR(out_lv[3] / in_lv[3], dev->output_gain_smoothed(), 0.03f);
}

TEST_F(RiderTest, RideTapShowsTheWindowsLastValueNotItsExtreme) {
  build({{"speed_ms", 20}});
  std::vector<float> rides;
  feed(tone(4000, -30.0f), &rides);  // rising ride: each window's last value is its largest
  // The phase of 4000 carries the sine on from the first feed without a jump. The ride now falls,
  // so the last value of a window is its smallest.
  feed(tone(4000, -6.0f, 4000), &rides);
  const auto pts = taps->taps[2].latest(taps->taps[2].count());
  ASSERT_EQ(pts.size(), 20u);  // 8000 samples / 400
  // Point j covers samples 400j to 400j + 399, so point 0 must equal the ride after sample 399.
  for (std::size_t j = 0; j < pts.size(); ++j) EXPECT_EQ(pts[j], rides[400 * j + 399]) << j;
}

TEST_F(RiderTest, NonFiniteInputReadsAsSilenceUntilReset) {
  build();
  feed(tone(48000, -30.0f));
  ASSERT_GT(dev->ride_db(), 1.0f);
  auto bad = tone(256, -30.0f);
  // One infinite sample is enough: the level keeps reading as silence through 9600 good samples,
  // and only reset clears it.
  bad[10] = std::numeric_limits<float>::infinity();
  feed(bad);
  feed(tone(9600, -30.0f));
  EXPECT_TRUE(dev->gated());
  EXPECT_NEAR(taps->value(2), -140.0f, 1e-3);
  // 9600 samples are five of the 40 ms constants, so a boost of 6 dB shrinks to about 0.04.
  EXPECT_LT(dev->ride_db(), 0.1f);
  device->reset();
  feed(tone(48000, -30.0f));
  EXPECT_FALSE(dev->gated());
  EXPECT_GT(dev->ride_db(), 1.0f);
}

}  // namespace
}  // namespace hm::testing
