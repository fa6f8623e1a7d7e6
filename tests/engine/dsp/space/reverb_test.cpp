// The reverb's set-up: line sizes, parameters, pre-delay, algorithm changes, reset, buffers and
// the audio-thread rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/registry/registry.h"
#include "tests/engine/dsp/space/reverb_fixture.h"
#include "tests/support/alloc_count.h"

namespace hm {
namespace {

using namespace hm::testing;

TEST(Reverb, LinesAreSizedForTheRate) {
  Reverb r;
  r.prepare(44100, 1024);
  EXPECT_EQ(line_lengths(r.combs()[0]), (std::vector<std::size_t>{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617}));
  EXPECT_EQ(line_lengths(r.combs()[1]), (std::vector<std::size_t>{1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640}));
  EXPECT_EQ(line_lengths(r.allpasses()[0]), (std::vector<std::size_t>{556, 441, 341, 225}));
  EXPECT_EQ(line_lengths(r.allpasses()[1]), (std::vector<std::size_t>{579, 464, 364, 248}));
  EXPECT_EQ(r.network_length(), 11474u);
  EXPECT_EQ(r.predelay_length(), 97020u);

  r.prepare(48000, 1024);
  EXPECT_EQ(line_lengths(r.combs()[0]), (std::vector<std::size_t>{1214, 1293, 1389, 1475, 1547, 1622, 1694, 1760}));
  EXPECT_EQ(line_lengths(r.combs()[1]), (std::vector<std::size_t>{1239, 1318, 1414, 1500, 1572, 1647, 1719, 1785}));
  EXPECT_EQ(line_lengths(r.allpasses()[0]), (std::vector<std::size_t>{605, 480, 371, 244}));
  EXPECT_EQ(r.network_length(), 12488u);
  EXPECT_EQ(r.predelay_length(), 105600u);
  EXPECT_EQ(r.taps().holds()[0].decimation, 400u);
  EXPECT_EQ(r.taps().set().sample_rate.load(), 48000.0f);
}

TEST(Reverb, UnpreparedOrTooSlowPassesAudioUntouched) {
  for (float rate : {0.0f, 3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Reverb r;
    if (rate == rate) r.prepare(rate, 1024);
    r.apply_params(reverb_params({{"mix", 1.0}}));
    const auto l = noise(300, 0.5f, 1), rr = noise(300, 0.5f, 2);
    const Stereo out = render(r, {l, rr});
    EXPECT_EQ(out.left, l) << rate;
    EXPECT_EQ(out.right, rr) << rate;
  }
}

TEST(Reverb, AlgorithmFromTheMap) {
  struct Case {
    ParamMap map;
    std::uint32_t algo;
  };
  const Case cases[] = {{{}, 0},           {{{"algo", 1.0}}, 1}, {{{"algo", 2.5}}, 3},
                        {{{"algo", 9.0}}, 5}, {{{"algo", -2.0}}, 0}, {{{"algo", std::nan("")}}, 0}};
  for (const Case& c : cases) {
    Reverb r;
    r.prepare(48000, 1024);
    r.apply_params(c.map);
    EXPECT_EQ(r.active_algo(), c.algo);  // before the first block the change is at once
    EXPECT_EQ(r.requested_algo(), c.algo);
  }
}

TEST(Reverb, StoredSettingsAndTheirFloors) {
  auto r = make_reverb(reverb_params({{"high_cut", 19990.0}, {"decay_s", 0.01}}));
  EXPECT_FALSE(r->high_cut_on());
  EXPECT_EQ(r->decay_s(), 0.05f);
  r->apply_params(reverb_params({{"high_cut", 19989.0}, {"decay_s", std::nan("")}}));
  EXPECT_TRUE(r->high_cut_on());
  EXPECT_EQ(r->decay_s(), 0.05f);

  // A decay of 0.05 s or less designs the same network.
  auto floor = make_reverb(reverb_params({{"decay_s", 0.05}}));
  render(*r, silence(64));
  render(*floor, silence(64));
  EXPECT_EQ(r->network_designed().gain, floor->network_designed().gain);

  // Damping below 0.001 puts no filter in the lines.
  auto dry = make_reverb(reverb_params({{"damping", 0.0009}}));
  render(*dry, silence(64));
  EXPECT_EQ(dry->network_designed().damp, (std::array<float, 8>{}));
  auto damped = make_reverb(reverb_params({{"damping", 0.001}}));
  render(*damped, silence(64));
  for (float c : damped->network_designed().damp) EXPECT_GT(c, 0.0f);
}

TEST(Reverb, PredelayTargetFreeSyncedAndHeld) {
  struct Case {
    double ms, sync, tempo, samples;
  };
  const double longest = 0.7 * 105600;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {20, 0, 120, 960},        {0, 0, 120, 1},         {500, 0, 120, 24000},
      {20, 0.25, 120, 6000},    {20, 0.5, 90, 16000},   {20, 1, 30, longest},  // 2 s asked, held
      {20, 0.25, nan, 6000},    {20, 0.25, 0, 6000},    {20, 0.25, -60, 6000}, {20, 0.25, inf, 6000},
  };
  for (const Case& c : cases) {
    auto r = make_reverb(reverb_params({{"predelay_ms", c.ms}, {"predelay_sync", c.sync}}));
    ProcessContext ctx;
    ctx.tempo = c.tempo;
    render(*r, silence(64), ctx);
    EXPECT_FLOAT_EQ(r->predelay_target(), static_cast<float>(c.samples)) << c.ms << " " << c.sync << " " << c.tempo;
    EXPECT_FLOAT_EQ(r->predelay_in_use(), r->predelay_target());  // the first block takes it at once
  }
  // Classic's whole-sample pre-delay: truncated when synced, else floored from the time.
  auto classic = make_reverb(reverb_params({{"algo", 0.0}, {"predelay_ms", 10.01}}));
  render(*classic, silence(64));
  EXPECT_EQ(classic->classic_predelay(), 480u);
  classic->apply_params(reverb_params({{"algo", 0.0}, {"predelay_sync", 1.0 / 3.0}}));
  render(*classic, silence(64));
  EXPECT_EQ(classic->classic_predelay(), 8000u);
}

TEST(Reverb, PredelayGlidesAfterTheFirstBlock) {
  auto r = make_reverb(reverb_params({{"predelay_ms", 20.0}}));
  render(*r, silence(64));
  r->apply_params(reverb_params({{"predelay_ms", 120.0}}));
  render(*r, silence(7200));  // one 150 ms time constant: 1 - 1/e of the way
  EXPECT_NEAR(r->predelay_in_use(), 960.0f + 4800.0f * (1.0f - std::exp(-1.0f)), 30.0f);
  // After reset the target is taken at once, and so is the designed network.
  r->apply_params(reverb_params({{"predelay_ms", 50.0}, {"size", 0.1}}));
  r->reset();
  render(*r, silence(64));
  EXPECT_FLOAT_EQ(r->predelay_in_use(), 2400.0f);
  EXPECT_EQ(r->network_in_use().length, r->network_designed().length);
  EXPECT_EQ(r->network_in_use().gain, r->network_designed().gain);
}

TEST(Reverb, AlgorithmChangeFadesOutEmptiesTheNetworkAndFadesIn) {
  // Hall on noise, tail only and no pre-delay, so that nothing older than one sample feeds in.
  auto r = make_reverb(reverb_params({{"algo", 2.0}, {"mix", 1.0}, {"early", 0.0}, {"predelay_ms", 0.0}}));
  render(*r, {noise(48000, 0.5f, 3), noise(48000, 0.5f, 4)});
  r->apply_params(reverb_params({{"algo", 3.0}, {"mix", 1.0}, {"early", 0.0}, {"predelay_ms", 0.0}}));
  EXPECT_EQ(r->active_algo(), 2u);  // after the first block a change waits for its fade

  Stereo quiet = render(*r, silence(1024), {}, 1024);
  EXPECT_EQ(r->active_algo(), 3u);
  EXPECT_EQ(r->taps().set().value(Reverb::kAlgoReadout), 3.0f);
  // 15 ms out (720 frames), switched on the frame the fade reached 0, then 15 ms back in.
  EXPECT_NEAR(r->fade(), 304.0f / 720.0f, 2e-3f);
  EXPECT_GT(energy(quiet.left, 0, 100), 0.0);
  for (std::size_t i = 721; i < 1024; ++i) ASSERT_EQ(quiet.left[i], 0.0f) << i;  // emptied
  // The fade-out is a straight line down.
  const double early_part = energy(quiet.left, 0, 240), late_part = energy(quiet.left, 480, 720);
  EXPECT_GT(early_part, 5.0 * late_part);
  // The new algorithm plays new input with its network taken at once.
  EXPECT_EQ(r->network_in_use().length, r->network_designed().length);
  Stereo again = render(*r, {noise(4800, 0.5f, 5), noise(4800, 0.5f, 6)});
  EXPECT_GT(again.peak(), 0.01f);
  EXPECT_EQ(r->fade(), 1.0f);
  EXPECT_FLOAT_EQ(r->network_in_use().length[0], 7.9f * 1.1f * 48.0f);
}

TEST(Reverb, ChangingBackDuringTheFadeOutKeepsTheAlgorithm) {
  auto r = make_reverb(reverb_params({{"algo", 2.0}, {"mix", 1.0}}));
  render(*r, {noise(4800, 0.5f, 3), noise(4800, 0.5f, 4)});
  r->apply_params(reverb_params({{"algo", 4.0}, {"mix", 1.0}}));
  render(*r, silence(240), {}, 240);
  EXPECT_NEAR(r->fade(), 0.999f - 240.0f / 720.0f, 1e-4f);
  r->apply_params(reverb_params({{"algo", 2.0}, {"mix", 1.0}}));
  render(*r, silence(1024), {}, 1024);
  EXPECT_EQ(r->active_algo(), 2u);
  EXPECT_EQ(r->fade(), 1.0f);
  EXPECT_GT(r->network_energy(), 0.0);  // never emptied
}

TEST(Reverb, UnequalBuffersRunOverTheShorter) {
  for (double algo : {0.0, 1.0, 5.0}) {
    const ParamMap p = reverb_params({{"algo", algo}, {"mix", 0.7}});
    auto a = make_reverb(p), b = make_reverb(p);
    std::vector<float> l = noise(512, 0.5f, 7), r = noise(300, 0.5f, 8);
    const std::vector<float> l_in = l;
    a->process(l, r, {});
    std::vector<float> l2(l_in.begin(), l_in.begin() + 300), r2 = noise(300, 0.5f, 8);
    b->process(l2, r2, {});
    EXPECT_TRUE(std::equal(l2.begin(), l2.end(), l.begin())) << algo;
    EXPECT_EQ(r, r2) << algo;
    EXPECT_TRUE(std::equal(l.begin() + 300, l.end(), l_in.begin() + 300)) << algo;  // left's rest untouched
    // Either side empty: nothing to do.
    std::vector<float> none;
    a->process(l, none, {});
    a->process(none, r, {});
  }
}

TEST(Reverb, RegistryBuildsItAndAudioThreadWorkDoesNotAllocate) {
  DeviceBox d = create_device("reverb");
  ASSERT_NE(dynamic_cast<Reverb*>(d.get()), nullptr);
  d->prepare(48000, 1024);
  std::vector<float> l = noise(1024, 0.5f, 9), r = noise(1024, 0.5f, 10);
  ProcessContext ctx;
  ctx.playing = true;
  std::vector<ParamMap> maps;
  for (double algo : {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 0.0})
    maps.push_back(reverb_params({{"algo", algo}, {"duck", 0.5}, {"high_cut", 8000.0}, {"predelay_sync", 0.25}}));
  test::start_counting_allocations();
  for (const ParamMap& map : maps) {  // each change fades through an emptied network
    d->apply_params(map);
    for (int b = 0; b < 3; ++b, ctx.position += 1024) d->process(l, r, ctx);
  }
  d->reset();
  d->process(std::span<float>(), std::span<float>(), ctx);
  EXPECT_EQ(test::stop_counting_allocations(), 0);
}

}  // namespace
}  // namespace hm
