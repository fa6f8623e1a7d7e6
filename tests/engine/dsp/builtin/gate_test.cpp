#include "engine/dsp/builtin/gate.h"

#include <limits>

#include "dynamics_fixture.h"
#include "engine/util/numerics.h"

namespace hm::testing {
namespace {

Gate& gate_of(Rig& rig) { return dynamic_cast<Gate&>(*rig.device); }

TEST(Gate, HoldIsCountedInSamplesAtTheDeviceRate) {
  struct Case {
    float rate;
    double hold_ms;
    std::uint64_t samples;
  } cases[] = {{48000, 60, 2880}, {44100, 60, 2646}, {96000, 500, 48000}, {48000, 0, 0}, {48000, -5, 0},
               {48000, std::numeric_limits<double>::quiet_NaN(), 0}, {48000, 1e30, ~std::uint64_t{0}}};
  for (const auto& c : cases) {
    Gate g;
    g.prepare(c.rate, 1024);
    g.apply_params(ParamMap{{"hold_ms", c.hold_ms}});
    EXPECT_EQ(g.hold_samples(), c.samples) << c.rate << " " << c.hold_ms;
  }
}

TEST(Gate, HoldsOpenAfterTheLastLoudSampleThenReleasesToTheRange) {
  for (double hold_ms : {60.0, 0.0}) {
    Rig rig("gate", 48000.0f, params_of("gate", {{"hold_ms", hold_ms}}));
    const std::size_t hold = gate_of(rig).hold_samples();
    Signal in = constant(96000, 0.001f);  // 60 dB down: under the -45 dB threshold
    in[0] = 1.0f;
    const auto out = rig.run(in);
    for (std::size_t i = 1; i <= hold; ++i) ASSERT_EQ(out.first[i], in[i]) << i;  // gain still exactly 1
    EXPECT_LT(out.first[hold + 1], in[hold + 1]);
    // 120 ms release: 1/e of the way after 5760 samples, closed to the range after two seconds.
    const float g = out.first[hold + 1 + 5760] / 0.001f;
    EXPECT_NEAR(g, 0.01f + 0.99f * std::exp(-1.0f), 0.01f) << hold_ms;
    EXPECT_NEAR(out.first.back() / 0.001f, 0.01f, 1e-3) << hold_ms;
    EXPECT_NEAR(rig.value(0), 40.0f, 0.1f);
  }
}

TEST(Gate, KeyExactlyAtTheThresholdOpens) {
  Rig rig("gate", 48000.0f, params_of("gate", {{"hold_ms", 0}}));
  rig.run(constant(96000, 0.0f));
  ASSERT_NEAR(gate_of(rig).gain(), 0.01f, 1e-4);
  rig.run(constant(480, db_to_gain(-45.0f)));
  EXPECT_GT(gate_of(rig).gain(), 0.99f);
  rig.run(constant(480, std::nextafter(db_to_gain(-45.0f), 0.0f)));
  EXPECT_LT(gate_of(rig).gain(), 0.99f);
}

TEST(Gate, RangeZeroNeverAttenuates) {
  Rig rig("gate", 48000.0f, params_of("gate", {{"range_db", 0}}));
  const Signal in = noise(48000, 0.001f);
  EXPECT_EQ(rig.run(in).first, in);
  EXPECT_EQ(rig.value(0), 0.0f);
  EXPECT_FALSE(std::signbit(rig.value(0)));
}

TEST(Gate, SidechainOpensASilentTrackWhenLongEnough) {
  const Signal in = constant(48000, 0.001f);
  Signal key = constant(48000, 0.0f);
  for (std::size_t i = 0; i < 4800; ++i) key[i] = 0.5f;  // 100 ms of key, then silence
  Rig rig("gate");
  const auto out = rig.run(in, nullptr, &key);
  EXPECT_NEAR(out.first[4000], 0.001f, 1e-6);       // open on the key, not on its own level
  // Closed again after hold and release: 40320 samples of the 120 ms release.
  EXPECT_NEAR(out.first.back() / 0.001f, 0.01f + 0.99f * std::exp(-40320.0f / 5760.0f), 1e-3);
  EXPECT_EQ(rig.value(1), 1.0f);
  const auto key_tap = rig.tap(2, 120);  // 120 points per second: the first 12 cover the key
  EXPECT_NEAR(key_tap[0], 0.5f, 1e-6);
  EXPECT_EQ(key_tap.back(), 0.0f);

  Rig short_key("gate");
  const auto alone = short_key.run(in, nullptr, &key, nullptr, 256, 1);
  EXPECT_LT(alone.first[40000], 0.00002f);  // keyed on its own quiet input: closed
  EXPECT_EQ(short_key.value(1), 0.0f);
  EXPECT_EQ(short_key.tap(2, 1)[0], 0.0f);
}

TEST(Gate, NanKeyCountsAsBelowAndResetOpens) {
  Rig rig("gate", 48000.0f, params_of("gate", {{"hold_ms", 0}}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Signal l = constant(96000, nan), r = constant(96000, 0.0f);
  rig.run(l, &r);  // the NaN side yields the other: silence, so the gate closes
  EXPECT_NEAR(gate_of(rig).gain(), 0.01f, 1e-4);
  rig.device->reset();
  EXPECT_EQ(gate_of(rig).gain(), 1.0f);
  EXPECT_EQ(gate_of(rig).hold_left(), 0u);
}

}  // namespace
}  // namespace hm::testing
