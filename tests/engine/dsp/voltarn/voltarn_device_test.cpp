#include "engine/dsp/voltarn/voltarn_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <variant>

#include "engine/dsp/tap/tap.h"
#include "engine/dsp/voltarn/nam/nam_file.h"
#include "engine/dsp/voltarn/rows.h"
#include "tests/support/alloc_count.h"
#include "tests/support/play_check.h"

namespace hm::voltarn {
namespace {

struct Buffers {
  std::vector<float> l, r;
};

Buffers tone(std::size_t n, float rate, std::size_t offset = 0, bool same = false) {
  Buffers b{std::vector<float>(n), std::vector<float>(n)};
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i + offset) / rate;
    b.l[i] = 0.3f * std::sin(2 * std::numbers::pi_v<float> * 220 * t);
    b.r[i] = same ? b.l[i] : 0.25f * std::sin(2 * std::numbers::pi_v<float> * 330 * t);
  }
  return b;
}

std::unique_ptr<VoltarnDevice> device(float rate = 48000, std::optional<std::string> state = std::nullopt) {
  auto d = std::make_unique<VoltarnDevice>();
  d->prepare(rate, 1024);
  if (state) d->load_state(*state);
  d->apply_params(default_param_map(voltarn_info.params));
  return d;
}

std::string capture_rig_json(double rate) {
  Rig rig = Rig::from_voicing(RigInstrument::guitar, "linear");
  Capture c;
  c.name = "Probe";
  c.architecture = "Linear";
  c.config = Json{{"receptive_field", 1}};
  c.weights = pack_weights({1.0f});
  c.sample_rate = rate;
  rig.nam = c;
  return rig.to_json();
}

// Runs blocks of `block` frames; the outputs, concatenated.
Buffers run(VoltarnDevice& d, std::size_t frames, std::size_t block, bool playing = false, bool same = false) {
  Buffers out;
  ProcessContext ctx;
  ctx.playing = playing;
  for (std::size_t at = 0; at < frames; at += block) {
    auto b = tone(std::min(block, frames - at), 48000, at, same);
    d.process(b.l, b.r, ctx);
    out.l.insert(out.l.end(), b.l.begin(), b.l.end());
    out.r.insert(out.r.end(), b.r.begin(), b.r.end());
  }
  return out;
}

TEST(VoltarnDevice, EmptyAndUnequalBlocks) {
  auto d = device();
  std::vector<float> l(10, 0.5f), none;
  d->process(l, none, {});
  EXPECT_EQ(l, std::vector<float>(10, 0.5f));
  std::vector<float> r(4, 0.5f);
  d->process(l, r, {});
  EXPECT_NE(l[0], 0.5f);
  EXPECT_EQ(l[4], 0.5f);  // only the shorter length is processed
}

TEST(VoltarnDevice, ParametersClampAndDeriveTheChain) {
  auto d = device();
  d->apply_params({});
  EXPECT_EQ(d->live()[6], 1.0f);
  EXPECT_EQ(d->live()[0], 0.0f);
  EXPECT_TRUE(d->set_param(10, 5.0));
  EXPECT_TRUE(d->set_param(5, 3.0));
  EXPECT_EQ(d->live()[5], 1.0f);
  // Tight 1 on a parametric rig: 2^1.5 times its corner; with a capture 16 times, -1 its own.
  ChainParams p = chain_params_of(d->rig(), {.tight = 1.0f});
  EXPECT_NEAR(p[2], 95.0f * std::pow(2.0f, 1.5f), 1e-3);
  Rig cap = std::get<Rig>(Rig::from_json(capture_rig_json(48000)));
  cap.tight_hz = 20;
  EXPECT_NEAR(chain_params_of(cap, {.tight = 1.0f})[2], 320.0f, 1e-3);
  EXPECT_NEAR(chain_params_of(cap, {.tight = -1.0f})[2], 20.0f, 1e-3);
  Rig hot = d->rig();
  hot.gain_db = 70;
  const ChainParams h = chain_params_of(hot, {.gain = 24.0f});
  EXPECT_EQ(h[1], 80.0f);
  EXPECT_NEAR(h[12], std::pow(10.0f, 36.0f / 20.0f), 1e-3);
}

TEST(VoltarnDevice, StateTextsAndLatency) {
  // A cabinet of 59 points reads as the default crunch rig; the same text again changes nothing.
  Rig short_cab = Rig::from_voicing(RigInstrument::bass, "grit");
  short_cab.cab_db.pop_back();
  auto d = device(48000, short_cab.to_json());
  EXPECT_EQ(d->rig().name, "Crunch guitar");
  EXPECT_EQ(device(48000, capture_rig_json(48000))->latency(), 0u);
  EXPECT_EQ(device(44100, capture_rig_json(48000))->latency(), 34u);
  EXPECT_EQ(device(44100, capture_rig_json(44100))->latency(), 0u);
  // Loaded before the first block, the saved rig plays at once: no default rig fading out.
  auto fresh = device(48000, Rig::from_voicing(RigInstrument::bass, "grit").to_json());
  EXPECT_FALSE(fresh->has_pending());
  EXPECT_EQ(fresh->rig().name, "Grit bass");
}

TEST(VoltarnDevice, LightChangesGlideAndOthersFade) {
  auto d = device();
  run(*d, 4800, 480);
  Rig rig = d->rig();
  rig.gain_db = 20;
  const std::string light = rig.to_json();
  d->load_state(light);
  EXPECT_FALSE(d->has_pending());
  EXPECT_EQ(d->rig().gain_db, 20.0);
  run(*d, 480, 480);
  EXPECT_GT(d->acting()[1], 20.0f);  // still gliding after 10 ms
  run(*d, 14400, 480);
  EXPECT_EQ(d->acting()[1], 20.0f);  // settled, exactly
  d->load_state(light);  // the same text again: nothing
  EXPECT_FALSE(d->has_pending());
  // A new voicing fades the old rig out over 6 ms (288 samples), swaps, and fades back in.
  d->load_state(Rig::from_voicing(RigInstrument::guitar, "linear").to_json());
  EXPECT_TRUE(d->has_pending());
  EXPECT_EQ(d->rig().voicing, "crunch");
  auto out = run(*d, 256, 256);
  EXPECT_TRUE(d->has_pending());
  out = run(*d, 64, 64);
  EXPECT_FALSE(d->has_pending());
  EXPECT_EQ(d->rig().voicing, "linear");
  EXPECT_EQ(d->fade(), 0.0f);
  EXPECT_EQ(out.l.back(), 0.0f);
  run(*d, 290, 290);
  EXPECT_EQ(d->fade(), 1.0f);
}

TEST(VoltarnDevice, MonoAfterASecondAndResyncedAfter) {
  auto d = device();
  run(*d, 48000, 1000, false, true);  // exactly one second: still stereo
  auto same = run(*d, 1000, 1000, false, true);
  EXPECT_EQ(same.l, same.r);
  auto both = run(*d, 4800, 480);
  auto fresh = device();
  run(*fresh, 48000, 1000, false, true);
  run(*fresh, 1000, 1000, false, true);
  auto want = run(*fresh, 4800, 480);
  EXPECT_EQ(both.l, want.l);
  // The right chain was resynchronised from the left, so it plays as a stereo device would.
  for (std::size_t i = 2400; i < both.r.size(); ++i) ASSERT_NEAR(both.r[i], want.r[i], 1e-6f);
}

TEST(VoltarnDevice, AbWithAndWithoutASection) {
  clear_target_sections();
  Rig rig = Rig::from_voicing(RigInstrument::guitar, "crunch");
  rig.target = "song-a/solo";
  auto plain = device(48000, rig.to_json());
  auto with_ab = device(48000, rig.to_json());
  with_ab->set_param(9, 1.0);
  EXPECT_EQ(run(*plain, 4800, 480).l, run(*with_ab, 4800, 480).l);
  EXPECT_EQ(with_ab->meters()->value(5), 0.0f);
  // Registered, the section fades in over 20 ms and plays at the rig's loudness.
  std::vector<float> section(48000);
  for (std::size_t i = 0; i < section.size(); ++i) section[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
  register_target_section("song-a/solo", section);
  with_ab->load_state(rig.to_json());  // the same text retries the lookup
  run(*with_ab, 480, 480);
  EXPECT_NEAR(with_ab->meters()->value(5), 0.5f, 0.01f);
  run(*with_ab, 480, 480);
  EXPECT_NEAR(with_ab->meters()->value(5), 1.0f, 1e-4f);  // 20 ms for the whole swing, in blocks of 10 ms
  run(*with_ab, 480, 480);
  EXPECT_EQ(with_ab->meters()->value(5), 1.0f);
  EXPECT_NEAR(with_ab->meters()->value(4), 1440.0f / 48000.0f, 1e-6f);
  auto out = run(*with_ab, 480, 480);
  const float gain = out.l[100] / section[1540];
  EXPECT_GE(gain, 0.05f);
  EXPECT_LE(gain, 8.0f);
  EXPECT_EQ(out.l, out.r);
  // The transport starting plays the section from its start again.
  run(*with_ab, 480, 480, true);
  EXPECT_NEAR(with_ab->meters()->value(4), 480.0f / 48000.0f, 1e-6f);
  clear_target_sections();
}

TEST(VoltarnDevice, ReadoutsAndScope) {
  auto eq = device(48000, Rig::from_voicing(RigInstrument::guitar, "linear").to_json());
  run(*eq, 960, 480);
  const auto taps = eq->meters();
  EXPECT_NEAR(taps->value(0), 0.3f, 0.01f);
  EXPECT_EQ(taps->value(3), 120.0f);  // no gain stages, no sag gain
  EXPECT_GT(taps->value(2), 0.0f);
  EXPECT_EQ(taps->taps.size(), 1u);
  EXPECT_EQ(taps->taps[0].count(), 960u);
  auto crunch = device();
  run(*crunch, 960, 480);
  EXPECT_GT(crunch->meters()->value(1), 1.0f);
  EXPECT_LT(crunch->meters()->value(3), 20.0f);
}

TEST(VoltarnDevice, ProcessAllocatesNothing) {
  clear_target_sections();
  Rig rig = Rig::from_voicing(RigInstrument::guitar, "crunch");
  rig.target = "t";
  register_target_section("t", std::vector<float>(4000, 0.1f));
  for (const std::string& state : {rig.to_json(), capture_rig_json(48000), capture_rig_json(44100)}) {
    auto d = device(48000, state);
    d->set_param(9, 1.0);
    run(*d, 960, 480);
    d->load_state(Rig::from_voicing(RigInstrument::bass, "driven").to_json());
    auto b = tone(480, 48000);
    ParamMap map = default_param_map(voltarn_info.params);
    map["gain"] = 6;
    test::start_counting_allocations();
    d->apply_params(map);
    for (int i = 0; i < 4; ++i) d->process(b.l, b.r, {});
    d->reset();
    d->set_param(0, 3.0);
    d->process(b.l, b.r, {});
    EXPECT_EQ(test::stop_counting_allocations(), 0);
    EXPECT_FALSE(d->has_pending());
  }
  clear_target_sections();
}

// Whatever a rig text or a capture says, Voltarn plays finite sound at a sane level: every number
// is held where the chain uses it, while the rig keeps what it says.
TEST(VoltarnDevice, ExtremeRigsPlayFiniteSound) {
  std::vector<Rig> rigs;
  for (const char* voicing : {"crunch", "linear"})
    for (double v : {1e308, -1e308}) {
      Rig r = Rig::from_voicing(RigInstrument::guitar, voicing);
      r.gain_db = r.tight_hz = r.push_db = r.sag = r.low_clean = r.level_db = r.target_rms = v;
      r.cab_db.assign(kCabPoints, v > 0 ? 3e38f : -3e38f);  // a cabinet point reads as an f32
      rigs.push_back(r);
    }
  Rig cab = Rig::from_voicing(RigInstrument::bass, "clean");
  for (std::size_t i = 0; i < kCabPoints; ++i) cab.cab_db[i] = i % 2 ? 3e38f : -3e38f;
  rigs.push_back(cab);
  // A capture and a learned amp whose weights reach far past full scale.
  Rig loud_capture = Rig::from_voicing(RigInstrument::guitar, "linear");
  auto capture = read_nam_capture(R"({"version":"0.5.2","architecture":"Linear","config":{"receptive_field":4,)"
                                  R"("bias":true},"weights":[1e30,1e30,-1e30,1e30,1e30],"sample_rate":48000})",
                                  "/nonexistent/loud.nam");
  ASSERT_TRUE(std::holds_alternative<Capture>(capture)) << std::get<std::string>(capture);
  loud_capture.nam = std::get<Capture>(capture);
  rigs.push_back(loud_capture);
  for (bool solo : {false, true}) {
    Rig learned = Rig::from_voicing(RigInstrument::guitar, "crunch");
    Learned net;
    net.arch = Arch{LearnedKind::gru, solo ? 1u : 2u, 3, 0, {}};
    net.in_gain.assign(net.arch.inputs, 1e30f);
    net.cab_taps = 2;
    net.solo = solo;
    net.weights = pack_weights(std::vector<float>(learned_value_count(net.arch) + 2, 1e30f));
    learned.learned = net;
    rigs.push_back(learned);
  }
  for (const Rig& rig : rigs) {
    const std::string text = rig.to_json();
    const testing::PlayReport played = testing::play_and_check("voltarn", default_param_map(voltarn_info.params), text);
    EXPECT_TRUE(played.sound()) << played.text() << "\n" << text.substr(0, 400);
    // The rig reads back as written.
    const auto again = Rig::from_json(text);
    ASSERT_TRUE(std::holds_alternative<Rig>(again)) << std::get<std::string>(again) << "\n" << text.substr(0, 400);
    EXPECT_EQ(std::get<Rig>(again).to_json(), text);
  }
}

}  // namespace
}  // namespace hm::voltarn
