#include "engine/dsp/builtin/compressor.h"

#include "dynamics_fixture.h"
#include "engine/dsp/filters/biquad.h"

namespace hm::testing {
namespace {

TEST(Compressor, SettledReductionFollowsKneeRatioAndRange) {
  struct Case {
    const char* what;
    double level_db, knee_db, ratio, range_db, expect_db;
  } cases[] = {
      {"at threshold inside the knee", -18, 6, 3, 60, 0.5},  // (2/3) x 3^2 / 12
      {"at threshold, hard knee", -18, 0, 3, 60, 0.0},
      {"12 dB over at 4:1", -6, 6, 4, 60, 9.0},
      {"12 dB over, range 6", -6, 6, 4, 6, 6.0},
      {"ratio below 1 acts as 1", -6, 6, 0.5, 60, 0.0},
      {"negative range acts as 0", -6, 6, 4, -3, 0.0},
      {"well under the knee", -30, 6, 3, 60, 0.0},
  };
  for (const auto& c : cases) {
    Rig rig("compressor", 48000.0f,
            params_of("compressor", {{"knee_db", c.knee_db}, {"ratio", c.ratio}, {"range_db", c.range_db}}));
    const auto out = rig.run(square(48000, static_cast<float>(std::pow(10.0, c.level_db / 20.0))));
    EXPECT_NEAR(rig.value(0), c.expect_db, 2e-3) << c.what;
    const float want_gain = static_cast<float>(std::pow(10.0, -c.expect_db / 20.0) * std::pow(10.0, c.level_db / 20.0));
    EXPECT_NEAR(std::fabs(out.first.back()), want_gain, 1e-4) << c.what;
    EXPECT_EQ(rig.value(1), 0.0f) << c.what;
  }
}

TEST(Compressor, KeyFilterTurnsOnJustAbove20Hz) {
  for (auto [hz, on] : {std::pair{20.0, false}, {20.5, false}, {20.6, true}, {2000.0, true}}) {
    Rig rig("compressor", 48000.0f, params_of("compressor", {{"key_hpf_hz", hz}}));
    EXPECT_EQ(dynamic_cast<Compressor&>(*rig.device).key_filter_on(), on) << hz;
  }
}

TEST(Compressor, MixIsParallelAndMakeupActsOnTheWetPartOnly) {
  const Signal in = square(48000, 0.5f);  // about 12 dB over the default threshold
  Rig dry("compressor", 48000.0f, params_of("compressor", {{"mix", 0}, {"makeup_db", 12}}));
  EXPECT_EQ(dry.run(in).first, in);
  // Range 6 pins the reduction at 6 dB: 0.5 x 10^(-6/20) + 0.5 of the input.
  Rig half("compressor", 48000.0f, params_of("compressor", {{"mix", 0.5}, {"range_db", 6}}));
  const auto out = half.run(in);
  EXPECT_NEAR(std::fabs(out.first.back()) / 0.5f, 0.5f * std::pow(10.0f, -6.0f / 20.0f) + 0.5f, 1e-4);
}

TEST(Compressor, KeyListenHearsTheKeyWhileTheEnvelopeRuns) {
  const Signal in = noise(9600, 0.9f);
  Rig rig("compressor", 48000.0f, params_of("compressor", {{"key_listen", 1}}));
  EXPECT_EQ(rig.run(in).first, in);  // no sidechain, filter off: the input itself
  EXPECT_GT(rig.value(0), 3.0f);     // while the reduction still shows

  // With a sidechain and the filter on, what comes out is the filtered key.
  const Signal key = noise(in.size(), 0.5f, 99);
  Rig listen("compressor", 48000.0f, params_of("compressor", {{"key_listen", 1}, {"key_hpf_hz", 800}}));
  const auto out = listen.run(in, nullptr, &key, nullptr, 256);
  Biquad f;
  f.coeffs = biquad_design(BiquadKind::HighPass, 48000.0f, 800.0f, 0.707f, 0.0f);
  for (std::size_t i = 0; i < key.size(); ++i) ASSERT_EQ(out.first[i], f.process(key[i])) << i;
}

TEST(Compressor, SidechainKeysOnlyWhenLongEnough) {
  const Signal quiet = square(24000, 0.01f), loud = square(24000, 0.9f);
  Rig keyed("compressor");
  keyed.run(quiet, nullptr, &loud);
  EXPECT_GT(keyed.value(0), 10.0f);
  EXPECT_EQ(keyed.value(1), 1.0f);
  EXPECT_NEAR(keyed.tap(3, 1)[0], 0.9f, 1e-6);  // the key level

  // One sample short: the compressor hears its own quiet input, the key tap reads 0.
  Rig short_key("compressor");
  short_key.run(quiet, nullptr, &loud, nullptr, 256, 1);
  EXPECT_EQ(short_key.value(0), 0.0f);
  EXPECT_EQ(short_key.value(1), 0.0f);
  EXPECT_EQ(short_key.tap(3, 1)[0], 0.0f);
}

TEST(Compressor, KeyFilterKeepsLowKeysFromTheDetector) {
  const Signal in = square(48000, 0.01f), bass = sine(48000, 0.9f, 50.0, 48000.0);
  Rig open("compressor");
  open.run(in, nullptr, &bass);
  Rig filtered("compressor", 48000.0f, params_of("compressor", {{"key_hpf_hz", 1000}}));
  filtered.run(in, nullptr, &bass);
  EXPECT_GT(open.value(0), 10.0f);
  EXPECT_LT(filtered.value(0), 1.0f);  // 50 Hz is about 52 dB down through a 1 kHz high-pass
}

TEST(Compressor, EmptyBlockStillWritesTheReadouts) {
  Rig rig("compressor");
  rig.run(square(9600, 0.9f));
  const float held = rig.value(0);
  rig.taps->set_value(0, -1.0f);
  Signal none;
  const Signal key;
  ProcessContext ctx;
  ctx.sidechain = Sidechain{key, key};
  rig.device->process(std::span<float>(none), std::span<float>(none), ctx);
  EXPECT_EQ(rig.value(0), held);
  EXPECT_EQ(rig.value(1), 1.0f);  // an empty pair is long enough for an empty block
}

TEST(Compressor, ResetClearsTheEnvelopeOnly) {
  Rig rig("compressor", 48000.0f, params_of("compressor", {{"key_hpf_hz", 500}}));
  rig.run(square(9600, 0.9f));
  auto& c = dynamic_cast<Compressor&>(*rig.device);
  EXPECT_GT(c.reduction_db(), 1.0f);
  rig.device->reset();
  EXPECT_EQ(c.reduction_db(), 0.0f);
  EXPECT_EQ(c.key_filter(0).z1, 0.0f);
  EXPECT_TRUE(c.key_filter_on());
}

// A release into silence ends on zero, not on a subnormal value that the follower's own
// rounding would keep forever (and that costs many times more per sample).
TEST(Compressor, SilenceReleasesToExactlyZero) {
  Rig rig("compressor", 48000.0f, params_of("compressor", {{"key_hpf_hz", 500}, {"release_ms", 10}}));
  rig.run(square(4800, 0.9f));
  rig.run(constant(48000 * 3, 0.0f), nullptr, nullptr, nullptr, 1024);
  const auto& c = dynamic_cast<Compressor&>(*rig.device);
  EXPECT_EQ(c.reduction_db(), 0.0f);
  EXPECT_EQ(c.key_filter(0).z1, 0.0f);
  EXPECT_EQ(c.key_filter(1).z2, 0.0f);
}

TEST(Compressor, DirectCallersWithSmallMapsGetTheDefaults) {
  // As the effects rack drives it: a partial map, blocks of 64.
  Compressor c;
  c.prepare(44100.0f, 64);
  c.apply_params(ParamMap{{"threshold_db", -30}, {"ratio", 4}, {"knee_db", 6}, {"mix", 1}});
  Signal l = square(64, 0.5f), r = l;
  for (int i = 0; i < 1000; ++i) {
    l = square(64, 0.5f), r = l;
    c.process(l, r, ProcessContext{});
  }
  EXPECT_NEAR(c.reduction_db(), 0.75f * (20.0f * std::log10(0.5f) + 30.0f), 1e-3);
}

}  // namespace
}  // namespace hm::testing
