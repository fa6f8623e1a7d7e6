// Druvon as a host drives it: a generated two-mic kit loaded from a state text, notes into voices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/dsp/druvon/device/demo_kit.h"
#include "engine/dsp/druvon/device/druvon_device.h"
#include "engine/dsp/druvon/kit/kit_fixture.h"
#include "engine/dsp/druvon/pack_fetch.h"
#include "engine/dsp/druvon/pack_install.h"
#include "engine/dsp/druvon/zip_writer.h"
#include "engine/dsp/druvon/rows.h"
#include "engine/jobs/background_jobs.h"
#include "support/alloc_count.h"
#include "support/play_check.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

std::string rr(const std::string& close, const std::string& oh) {
  return R"({"files":{"Close":")" + close + R"(","OH":")" + oh + R"("}})";
}

// Two mics; a kick with two velocity layers of three round robins, a snare, and the hats as a
// choke pair.
class DruvonKit : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("QUORVANE_KITS_DIR", (folder_.root() / "library").string());
    for (const char* name : {"k1", "k2", "k3", "k4", "k5", "k6", "sn", "hh", "oh"}) {
      folder_.wav(std::string(name) + "-c.wav", 48000, 1.0, 1, 0.5f);
      folder_.wav(std::string(name) + "-o.wav", 48000, 1.0, 2, 0.3f);
    }
    const auto layer = [](int lo, int hi, std::initializer_list<const char*> names) {
      std::string s = R"({"vel":[)" + std::to_string(lo) + "," + std::to_string(hi) + R"(],"rr":[)";
      bool first = true;
      for (const char* n : names) {
        s += (first ? "" : ",") + rr(std::string(n) + "-c.wav", std::string(n) + "-o.wav");
        first = false;
      }
      return s + "]}";
    };
    folder_.text("kit.json", R"({"mics":["Close","OH"],"mix":{"Close":{"level_db":0},"OH":{"level_db":-3}},"pads":[
      {"note":36,"name":"Kick","layers":[)" + layer(1, 64, {"k1", "k2", "k3"}) + "," +
                                 layer(65, 127, {"k4", "k5", "k6"}) + R"(]},
      {"note":38,"name":"Snare","layers":[)" + layer(1, 127, {"sn"}) + R"(]},
      {"note":42,"name":"Closed Hat","choke":1,"layers":[)" + layer(1, 127, {"hh"}) + R"(]},
      {"note":46,"name":"Open Hat","choke":1,"layers":[)" + layer(1, 127, {"oh"}) + R"(]}]})");
  }

  // A prepared device playing the kit with the state's departures and kit-wide edits.
  std::unique_ptr<DruvonDevice> make(DruvonState state = {}, std::vector<std::pair<std::string, double>> edits = {},
                                     const std::string& kit = {}) {
    auto d = std::make_unique<DruvonDevice>();
    d->prepare(48000, 1024);
    state.kit = kit.empty() ? folder_.root().string() : kit;
    d->load_state(*state.to_json());
    ParamMap params = default_param_map(druvon_info.params);
    for (const auto& [k, v] : edits) params[k] = v;
    d->apply_params(params);
    d->set_offline(true);
    run(*d, {});
    return d;
  }

  void run(DruvonDevice& d, std::vector<NoteEvent> events, std::size_t frames = 256) {
    left_.assign(frames, 0.0f);
    right_.assign(frames, 0.0f);
    ProcessContext ctx;
    ctx.events = events;
    d.process(left_, right_, ctx);
  }

  static NoteEvent on(std::uint8_t note, std::uint8_t vel, std::uint32_t at = 0) { return {at, 0x90, note, vel}; }
  static std::vector<const DruvonVoice*> sounding(const DruvonDevice& d) {
    std::vector<const DruvonVoice*> out;
    for (const auto& v : d.voices())
      if (v.active) out.push_back(&v);
    return out;
  }
  float readout(DruvonDevice& d, std::size_t i) { return d.meters()->value(i); }

  testing::KitFolder folder_;
  testing::ScopedEnv env_;
  std::vector<float> left_, right_;
};

TEST_F(DruvonKit, FallbackNotesRoundRobinsAndHits) {
  DruvonState own;
  own.pads[35]["mute"] = 1;  // not the settings a fallback note plays with
  own.pads[36]["level_db"] = -6;
  auto d = make(own);
  ASSERT_EQ(readout(*d, kReadKit), 1.0f);
  run(*d, {on(35, 100)});
  EXPECT_EQ(readout(*d, kReadNote), 36.0f);  // 35 plays the kick with 36's settings
  ASSERT_EQ(sounding(*d).size(), 1u);
  EXPECT_EQ(sounding(*d)[0]->note, 36);
  EXPECT_NEAR(sounding(*d)[0]->gain_l, std::pow(10.0f, -6.0f / 20.0f), 1e-6);
  EXPECT_GT(readout(*d, kReadPeakL), 0.0f);
  std::vector<float> picks = {readout(*d, kReadRr)};
  for (int i = 0; i < 3; ++i) {
    run(*d, {on(36, 100)});
    picks.push_back(readout(*d, kReadRr));
  }
  EXPECT_EQ(picks, (std::vector<float>{0, 1, 2, 0}));

  DruvonState hit;
  hit.pads[36]["hit"] = 2;
  auto h = make(hit);
  for (int i = 0; i < 3; ++i) {
    run(*h, {on(36, 30)});
    EXPECT_EQ(readout(*h, kReadRr), 1.0f);
  }

  auto r = make({}, {{"rr_mode", 1}});
  float last = -1;
  for (int i = 0; i < 12; ++i) {
    run(*r, {on(36, 100)});
    const float pick = readout(*r, kReadRr);
    if (i == 0) { EXPECT_NE(pick, 2.0f); }  // the first random pick is never the last round robin
    EXPECT_NE(pick, last);
    last = pick;
  }
}

TEST_F(DruvonKit, LayerCrossfade) {
  auto d = make({}, {{"layer_xfade", 8}});
  run(*d, {on(36, 66)});
  auto v = sounding(*d);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0]->layer, 1);
  EXPECT_EQ(v[0]->xfade_layer, 0);
  EXPECT_NEAR(v[0]->layer_gain, std::sqrt(0.6875f), 1e-6);
  EXPECT_NEAR(v[0]->xfade_gain, std::sqrt(0.3125f), 1e-6);
  run(*d, {{0, 0xB0, 123, 0}, {0, 0xB0, 120, 0}}, 2048);
  run(*d, {on(36, 70)});
  v = sounding(*d);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0]->layer_count, 1);
}

TEST_F(DruvonKit, SamePadLimitPolyphonyAndChoke) {
  auto d = make();
  run(*d, {on(38, 100), on(38, 100, 1), on(38, 100, 2), on(38, 100, 3)}, 4);
  auto v = sounding(*d);
  ASSERT_EQ(v.size(), 4u);
  int fading = 0;
  for (auto* x : v) {
    if (x->fade_rate > 0) {
      ++fading;
      EXPECT_EQ(x->serial, 1u);  // the oldest
      EXPECT_FLOAT_EQ(x->fade_rate, 1.0f / 192.0f);
    }
  }
  EXPECT_EQ(fading, 1);
  run(*d, {}, 194);  // 4 ms later it is gone
  EXPECT_EQ(sounding(*d).size(), 3u);

  auto p = make({}, {{"polyphony", 4}});
  run(*p, {on(36, 20), on(38, 100), on(42, 100), on(36, 100)}, 64);
  run(*p, {on(38, 120)}, 1);
  v = sounding(*p);
  const DruvonVoice* faded = nullptr;
  for (auto* x : v)
    if (x->fade_rate > 0) faded = x;
  ASSERT_NE(faded, nullptr);
  EXPECT_EQ(faded->serial, 1u);  // the quiet kick: the smallest env x vel_gain

  auto c = make();
  run(*c, {on(46, 100)});
  run(*c, {on(42, 100)}, 1);
  for (auto* x : sounding(*c))
    if (x->note == 46) { EXPECT_FLOAT_EQ(x->fade_rate, 1.0f / 120.0f); }  // 2.5 ms
  run(*c, {}, 122);
  for (auto* x : sounding(*c)) EXPECT_EQ(x->note, 42);

  // A negative kit choke is no group: the open hat rings on under the closed one.
  std::filesystem::create_directories(folder_.root() / "signed");
  for (const char* name : {"hh", "oh"}) folder_.wav(std::string("signed/") + name + ".wav", 48000, 1.0);
  folder_.text("signed/kit.json", R"({"pads":[
      {"note":42,"choke":-2,"layers":[{"vel":[1,127],"rr":[{"files":{"main":"hh.wav"}}]}]},
      {"note":46,"choke":-2,"layers":[{"vel":[1,127],"rr":[{"files":{"main":"oh.wav"}}]}]}]})");
  auto n = make({}, {}, (folder_.root() / "signed").string());
  run(*n, {on(46, 100)});
  run(*n, {on(42, 100)}, 200);
  v = sounding(*n);
  ASSERT_EQ(v.size(), 2u);
  for (auto* x : v) EXPECT_EQ(x->fade_rate, 0.0f);
}

TEST_F(DruvonKit, ControllersReleaseGatedPadsAndFadeAll) {
  DruvonState gated;
  gated.pads[38]["gated"] = 1;
  auto d = make(gated);
  run(*d, {on(36, 100), on(38, 100), {10, 0xB0, 123, 0}});
  for (auto* v : sounding(*d)) EXPECT_EQ(v->stage == 3, v->note == 38);
  run(*d, {{0, 0xB0, 120, 0}}, 194);  // 4 ms
  EXPECT_TRUE(sounding(*d).empty());
}

TEST_F(DruvonKit, KitChangeFadesThenASecondCuts) {
  auto d = make();
  run(*d, {on(38, 100)}, 16);
  d->slot()->set_kit(std::make_shared<PlayableKit>(*d->slot()->kit()));
  run(*d, {}, 16);
  auto v = sounding(*d);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0]->old_kit, 1);
  EXPECT_FLOAT_EQ(v[0]->fade_rate, 1.0f / 384.0f);  // 8 ms
  run(*d, {on(38, 100)}, 16);                       // a voice of the new kit
  d->slot()->set_kit(std::make_shared<PlayableKit>(*d->slot()->kit()));
  run(*d, {}, 1);
  v = sounding(*d);
  ASSERT_EQ(v.size(), 1u);  // the first kit's voice is cut at once
  EXPECT_EQ(v[0]->serial, 2u);
  // Once no voice reads the replaced kits, the main thread can let them go.
  run(*d, {{0, 0xB0, 120, 0}}, 400);
  run(*d, {}, 1);
  d->on_main_thread(true);
  EXPECT_EQ(d->slot()->retired_count(), 0u);
}

TEST_F(DruvonKit, ReadoutsAndPadTaps) {
  DruvonDevice none;
  none.prepare(48000, 1024);
  std::vector<float> l(64), r(64);
  none.process(l, r, ProcessContext{});
  EXPECT_EQ(none.meters()->value(kReadKit), 0.0f);  // no kit asked for

  DruvonState state;
  state.pads[36]["comp_ratio"] = 8;
  state.pads[36]["comp_threshold_db"] = -30;
  auto d = make(state, {{"glue", 1}});
  EXPECT_EQ(readout(*d, kReadKit), 1.0f);
  run(*d, {on(38, 90), on(36, 100, 10)}, 1024);
  EXPECT_GT(readout(*d, kReadGlue), 0.5f);  // dB the glue takes off
  EXPECT_GT(readout(*d, kReadPeakL), 0.05f);
  EXPECT_GT(readout(*d, kReadPeakR), 0.05f);
  EXPECT_EQ(readout(*d, kReadVoices), 2.0f);
  EXPECT_EQ(readout(*d, kReadNote), 36.0f);  // the last hit
  EXPECT_EQ(readout(*d, kReadLayer), 1.0f);  // velocity 100: the upper layer
  EXPECT_EQ(readout(*d, kReadRr), 0.0f);
  EXPECT_EQ(readout(*d, kReadHits), 2.0f);
  // Tap 0: each note's loudest voice gain in the block; tap 1: its pad compressor's reduction.
  const std::vector<float> peaks = d->meters()->taps[0].latest(128);
  const std::vector<float> reduction = d->meters()->taps[1].latest(128);
  EXPECT_NEAR(peaks[38], std::pow(90.0f / 127.0f, d->pad_settings(38).vel_sens * 1.2f), 1e-4);
  EXPECT_GT(peaks[36], 0.5f);
  EXPECT_EQ(peaks[42], 0.0f);
  EXPECT_GT(reduction[36], 1.0f);
  EXPECT_EQ(reduction[38], 0.0f);  // its compressor is off

  run(*d, {on(36, 30), on(36, 110, 5)}, 64);
  EXPECT_EQ(readout(*d, kReadLayer), 1.0f);
  EXPECT_EQ(readout(*d, kReadRr), 1.0f);  // each layer cycles on its own
  EXPECT_EQ(readout(*d, kReadHits), 4.0f);
  EXPECT_EQ(readout(*d, kReadVoices), 4.0f);
}

// humanize_ms holds each hit back up to that long, humanize_vel moves its velocity by up to 24.
TEST_F(DruvonKit, HumanizeDelaysAndVariesHits) {
  auto d = make({}, {{"humanize_ms", 10}, {"humanize_vel", 1}});
  std::set<std::uint32_t> delays;
  std::set<int> layers;
  for (int i = 0; i < 40; ++i) {
    run(*d, {{0, 0xB0, 120, 0}}, 200);  // the last hit gone
    run(*d, {on(36, 64)}, 1);
    const auto v = sounding(*d);
    ASSERT_EQ(v.size(), 1u);
    const std::uint32_t held = v[0]->delay;  // what is left after one frame
    EXPECT_LT(held, 480u);                   // 10 ms
    delays.insert(held);
    layers.insert(v[0]->layer);
    run(*d, {}, 512);
    const auto first = std::find_if(left_.begin(), left_.end(), [](float x) { return x != 0.0f; }) - left_.begin();
    EXPECT_EQ(first, held + 1);  // the sine's first frame is 0
  }
  EXPECT_GT(delays.size(), 30u);
  EXPECT_EQ(layers, (std::set<int>{0, 1}));  // 64 moved across the split at 64 / 65

  auto plain = make();
  for (int i = 0; i < 4; ++i) {
    run(*plain, {{0, 0xB0, 120, 0}}, 200);
    run(*plain, {on(36, 64)}, 1);
    ASSERT_EQ(sounding(*plain).size(), 1u);
    EXPECT_EQ(sounding(*plain)[0]->delay, 0u);
    EXPECT_EQ(sounding(*plain)[0]->layer, 0);
  }
}

TEST_F(DruvonKit, PadSettingsFromValues) {
  PadValues v = default_pad_values();
  v[7] = 9999.5;
  EXPECT_TRUE(std::isinf(PadSettings::from_params(v).decay_s));
  v[7] = 9999.4;
  EXPECT_NEAR(PadSettings::from_params(v).decay_s, 9.9994f, 1e-6);
  v[31] = 1.001;
  EXPECT_FALSE(PadSettings::from_params(v).comp_on);
  v[31] = 1.002;
  EXPECT_TRUE(PadSettings::from_params(v).comp_on);
  v[38] = 8.4;
  v[37] = 2.5;
  EXPECT_EQ(PadSettings::from_params(v).hit, 8);
  EXPECT_EQ(PadSettings::from_params(v).sat_type, 3);
  const PadSettings centre = PadSettings::from_params(default_pad_values());
  EXPECT_NEAR(centre.pan_l, 1.0f, 1e-6);
  EXPECT_NEAR(centre.pan_r, 1.0f, 1e-6);
}

TEST_F(DruvonKit, NineMicsGiveEightGains) {
  DruvonState state;
  for (const char* m : {"a", "b", "c", "d", "e", "f", "g"}) state.mics[m]["level_db"] = -6;
  auto d = make(state);
  ASSERT_EQ(d->mic_gains().size(), 8u);  // the kit's two first, then the state's in name order
  EXPECT_EQ(d->mic_gains()[0].mic_key, mic_key("close"));
  EXPECT_EQ(d->mic_gains()[7].mic_key, mic_key("f"));
  EXPECT_NEAR(d->mic_gains()[1].left, std::pow(10.0f, -3.0f / 20.0f), 1e-6);
}

TEST_F(DruvonKit, RateChangeReloadsAndResetSnapsTheLevel) {
  auto d = make();
  const std::uint64_t key = d->slot()->key.load();
  d->prepare(48000.3f, 1024);
  EXPECT_EQ(d->slot()->key.load(), key);
  d->prepare(44100, 1024);
  const std::uint64_t key44 = d->slot()->key.load();
  EXPECT_NE(key44, key);
  EXPECT_EQ(d->request()->rate, 44100);
  d->prepare(44100, 512);
  EXPECT_EQ(d->slot()->key.load(), key44);
  d->prepare(48000, 1024);
  EXPECT_NE(d->slot()->key.load(), key44);
  EXPECT_EQ(d->request()->rate, 48000);

  ParamMap params = default_param_map(druvon_info.params);
  params["level_db"] = -20;
  d->apply_params(params);
  d->reset();
  EXPECT_NEAR(d->out_gain(), 0.1f, 1e-6);
}

TEST_F(DruvonKit, RawLeavesOnlyTheLevelAndTheRoomRingsOn) {
  // Raw: every bus stage and the pad strip on or off, the output is the same; the level scales it.
  DruvonState raw;
  raw.raw = true;
  DruvonState shaped = raw;
  shaped.pads[38]["eq_low_db"] = 6;
  shaped.pads[38]["comp_ratio"] = 8;
  shaped.pads[38]["drive"] = 1;
  shaped.pads[38]["room"] = 1;
  const auto hit = [&](const DruvonState& state, std::vector<std::pair<std::string, double>> edits) {
    auto d = make(state, std::move(edits));
    run(*d, {on(38, 127)}, 4096);
    EXPECT_EQ(d->room_tail(), 0u);
    EXPECT_EQ(readout(*d, kReadGlue), 0.0f);
    return std::pair(left_, right_);
  };
  const auto plain = hit(raw, {{"level_db", 0}});
  ASSERT_GT(*std::max_element(plain.first.begin(), plain.first.end()), 0.1f);
  EXPECT_EQ(hit(shaped, {{"level_db", 0}, {"room", 1}, {"bus_drive", 1}, {"glue", 1}, {"parallel", 1}, {"bus_low_db", 6},
                         {"bus_mid_db", -6}, {"bus_presence_db", 6}, {"bus_air_db", 6}}),
            plain);
  const auto quiet = hit(raw, {{"level_db", -20}});
  for (std::size_t i = 0; i < plain.first.size(); ++i) {
    ASSERT_NEAR(quiet.first[i], plain.first[i] * 0.1f, 1e-6f) << i;
    ASSERT_NEAR(quiet.second[i], plain.second[i] * 0.1f, 1e-6f) << i;
  }

  // Room to 0: the reverb runs on, unheard, for 6 seconds.
  auto w = make({}, {{"room", 0.5}});
  EXPECT_EQ(w->room_tail(), 6u * 48000u);
  ParamMap params = default_param_map(druvon_info.params);
  params["room"] = 0;
  w->apply_params(params);
  run(*w, {}, 1000);
  EXPECT_EQ(w->room_tail(), 6u * 48000u - 1000u);
}

// decay_ms from 9999.5 up holds full level until the sample ends; 9999.4 decays after the hold.
TEST_F(DruvonKit, DecayOffHoldsFullLevel) {
  for (const double decay : {9999.5, 9999.4}) {
    SCOPED_TRACE(decay);
    DruvonState state;
    state.pads[38]["decay_ms"] = decay;
    auto d = make(state);
    run(*d, {on(38, 100)}, 24000);
    const auto v = sounding(*d);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]->stage, decay > 9999.45 ? 1 : 2);
    if (decay > 9999.45) EXPECT_EQ(v[0]->env, 1.0f);
    else EXPECT_LT(v[0]->env, 1.0f);
  }
}

// Whatever a state text or a kit says, the kit plays finite sound at a sane level: every number
// is held where it is used, while the documents keep what they say.
TEST_F(DruvonKit, ExtremeDocumentsPlayFiniteSound) {
  folder_.text("loud/kit.json", R"({"mics":["Close"],"level_db":1e30,"mix":{"Close":{"level_db":1e308,"pan":-1e300}},
    "mixes":[{"name":"Wild","pads":{"all":{"level_db":1e308,"eq_low_db":-1e308}},"mics":{"Close":{"level_db":1e308}},
              "bus":{"bus_low_db":1e308,"glue":1e300}}],
    "pads":[{"note":36,"name":"Kick","settings":{"level_db":1e308,"vel_sens":1e30},
             "layers":[{"vel":[1,127],"rr":[{"files":{"Close":"a.wav"},"gain_db":1e30}]}]}]})");
  folder_.wav("loud/a.wav", 48000, 0.5, 1, 0.9f);  // its folder made with the kit.json above
  const std::string kit = folder_.root().string();
  std::string every_row_high, every_row_low;
  for (const ParamSpec& row : PadParamTable) {
    every_row_high += (every_row_high.empty() ? "" : ",") + ("\"" + std::string(row.name) + "\":1e308");
    every_row_low += (every_row_low.empty() ? "" : ",") + ("\"" + std::string(row.name) + "\":-1e308");
  }
  const std::string states[] = {
      R"({"kit":")" + kit + R"(","pads":{"36":{"level_db":1e308}}})",
      R"({"kit":")" + kit + R"(","pads":{"36":{"eq_low_db":1e30},"38":{"eq_low_db":-1e30}}})",
      R"({"kit":")" + kit + R"(","pads":{"36":{"vel_sens":1e30},"38":{"vel_sens":-1e30}}})",
      R"({"kit":")" + kit + R"(","mics":{"Close":{"level_db":1e308},"OH":{"level_db":1e308,"pan":1e300}}})",
      R"({"kit":")" + kit + R"(","pads":{"36":{)" + every_row_high + R"(},"38":{)" + every_row_low + "}}}",
      R"({"kit":")" + kit + R"(/loud"})",
      R"({"kit":")" + kit + R"(/loud","pads":{"36":{"level_db":1e308}},"mics":{"Close":{"level_db":1e308}}})",
  };
  for (const std::string& state : states) {
    const testing::PlayReport played =
        testing::play_and_check("druvon", default_param_map(druvon_info.params), state);
    EXPECT_TRUE(played.sound()) << played.text() << "\n" << state;
    EXPECT_GT(played.peak, 0.0f) << state;  // the kit loaded and its pads sounded
    // The state keeps the values as written.
    const auto read = DruvonState::from_json(state);
    ASSERT_TRUE(read.has_value()) << state;
    EXPECT_EQ(DruvonState::from_json(*read->to_json()), read) << state;
  }
}

// A 32-bit float sample peaking at 1e30 or at the float limit plays within the sound check's bound,
// also through the loudest levels a kit may give.
TEST_F(DruvonKit, HugeFloatSamplesPlayWithinBound) {
  for (const float peak : {1e30f, 3.4e38f}) {
    const std::string kit = peak < 1e31f ? "huge" : "huger";  // each its own kit and file
    folder_.text(kit + "/kit.json", R"({"mics":["Close"],"level_db":1e30,"mix":{"Close":{"level_db":1e308}},
      "pads":[{"note":36,"name":"Kick","settings":{"level_db":1e308},
               "layers":[{"vel":[1,127],"rr":[{"files":{"Close":"a.wav"},"gain_db":1e30}]}]}]})");
    folder_.wav(kit + "/a.wav", 48000, 0.5, 2, peak);
    const std::string state = R"({"kit":")" + folder_.root().string() + "/" + kit + R"("})";
    const testing::PlayReport played =
        testing::play_and_check("druvon", default_param_map(druvon_info.params), state);
    EXPECT_TRUE(played.sound()) << played.text() << " " << peak;
    EXPECT_GT(played.peak, 0.0f) << peak;
  }
}

TEST_F(DruvonKit, ProcessAllocatesNothing) {
  auto d = make({}, {{"glue", 0.5}, {"room", 0.5}, {"parallel", 0.5}, {"bus_drive", 0.5}, {"bus_low_db", 3}});
  std::vector<NoteEvent> events = {on(36, 100), on(38, 90, 10), on(42, 80, 20), on(46, 70, 30)};
  left_.assign(512, 0.0f);
  right_.assign(512, 0.0f);
  ProcessContext ctx;
  ctx.events = events;
  ParamMap params = default_param_map(druvon_info.params);
  // The count takes in every thread: the kit's loader is joined first, since a job that has
  // finished its body still frees its thread's state and stack on the way out.
  ASSERT_TRUE(drain_jobs(std::chrono::seconds(5)));
  // Maps with fewer or other names than the catalog's: missing ones take their defaults.
  const ParamMap partial{{"level_db", -6}};
  ParamMap extra = params;
  extra["not_a_druvon_value"] = 1;
  extra.erase("glue");
  test::start_counting_allocations();
  d->apply_params(params);
  for (int i = 0; i < 8; ++i) d->process(left_, right_, ctx);
  d->apply_params(partial);
  const float level = d->kit_values()[kKitLevel], room = d->kit_values()[kKitRoom];
  d->apply_params(extra);
  d->process(left_, right_, ctx);
  EXPECT_EQ(test::stop_counting_allocations(), 0);
  EXPECT_EQ(level, -6.0f);
  EXPECT_EQ(room, static_cast<float>(param_or(default_param_map(druvon_info.params), "room", -1)));
  EXPECT_EQ(d->kit_values()[kKitGlue], 0.0f);  // the default
}

TEST(DruvonDemoKit, LoadsWholeAndPlaysEightPads) {
  testing::KitFolder folder;
  ASSERT_FALSE(write_demo_kit(folder.root() / "demo"));
  DruvonDevice d;
  d.prepare(48000, 1024);
  DruvonState state;
  state.kit = (folder.root() / "demo").string();
  d.load_state(*state.to_json());
  d.apply_params(default_param_map(druvon_info.params));
  d.set_offline(true);
  const auto kit = d.slot()->kit();
  ASSERT_TRUE(kit);
  EXPECT_TRUE(kit->warnings.empty());
  EXPECT_EQ(kit->pads.size(), 8u);
  EXPECT_EQ(kit->mic_keys.size(), 2u);
  std::vector<NoteEvent> hits;
  for (std::uint8_t n : {36, 38, 42, 46, 45, 48, 49, 51}) hits.push_back({0, 0x90, n, 100});
  std::vector<float> l(512), r(512);
  ProcessContext ctx;
  ctx.events = hits;
  d.process(l, r, ctx);
  EXPECT_EQ(d.meters()->value(kReadVoices), 7.0f);  // the open hat, hit after the closed one, chokes it
  EXPECT_GT(d.meters()->value(kReadPeakL), 0.1f);
}

// A new instance on an empty library names the starter kit and asks for it once; the install
// from the pack folder moves the library on, and the next new instance plays the installed kit.
TEST(DruvonFirstState, EmptyLibraryAsksOnceForTheStarterKit) {
  testing::KitFolder folder;
  testing::ScopedEnv env;
  const std::filesystem::path kits = folder.root() / "library";
  env.set("QUORVANE_KITS_DIR", kits.string());
  const std::string zip = testing::make_zip(
      {{"kit.json", R"({"name":"Boom Room","category":"acoustic","pads":[{"note":36,"layers":[{"vel":[1,127],"rr":[{"files":{"main":"k.wav"}}]}]}]})"},
       {"k.wav", std::string(5000, 'w')}});
  folder.text("packs/boom-room.zip", zip);
  folder.text("packs/index.json", R"([{"id":"boom-room","name":"Boom Room","bytes":)" + std::to_string(zip.size()) +
                                      R"(,"sha256":")" + sha256_hex(zip) + R"("}])");
  env.set("QUORVANE_PACKS_URL", "file://" + (folder.root() / "packs").string() + "/");
  const std::uint64_t before = library_generation();
  DruvonState expected;
  expected.kit_id = "boom-room";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(DruvonState::from_json(DruvonState::initial_json()), expected);
  for (int i = 0; i < 1000; ++i) {
    const auto progress = pack_progress("boom-room");
    ASSERT_TRUE(progress);
    if (progress->stage == "failed" || progress->stage == "done") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(pack_progress("boom-room")->stage, "done") << pack_progress("boom-room")->error.value_or("");
  EXPECT_EQ(library_generation(), before + 1);  // one install
  expected.kit = (kits / "boom-room").string();
  EXPECT_EQ(DruvonState::from_json(DruvonState::initial_json()), expected);
}

// A state naming a kit the library lacks: offline, the device waits for the install it started and
// then plays what it brought; a listed kit that could not be brought is "not installed".
TEST(DruvonMissingKit, OfflineWaitsForTheInstallAndReportsWhatStaysMissing) {
  testing::KitFolder folder;
  testing::ScopedEnv env;
  env.set("QUORVANE_KITS_DIR", (folder.root() / "library").string());
  env.set("QUORVANE_PACKS_URL", "file://" + (folder.root() / "packs").string() + "/");
  folder.wav("k.wav", 48000, 0.5, 1, 0.5f);
  std::ifstream wav_file(folder.root() / "k.wav", std::ios::binary);
  const std::string wav((std::istreambuf_iterator<char>(wav_file)), std::istreambuf_iterator<char>());
  const std::string zip = testing::make_zip(
      {{"kit.json", R"({"name":"Far","pads":[{"note":36,"layers":[{"vel":[1,127],"rr":[{"files":{"main":"k.wav"}}]}]}]})"},
       {"k.wav", wav}});
  folder.text("packs/far-kit.zip", zip);
  folder.text("packs/bad-kit.zip", zip);
  const std::string sized = R"(,"bytes":)" + std::to_string(zip.size()) + R"(,"sha256":")" + sha256_hex(zip) + R"("})";
  folder.text("packs/index.json", R"([{"id":"far-kit","name":"Far")" + sized + R"(,{"id":"bad-kit","name":"Bad","bytes":1,"sha256":"00"}])");

  struct Case {
    const char* kit_id;
    bool plays;
    const char* status;
  };
  for (const Case& c : {Case{"far-kit", true, ""}, Case{"bad-kit", false, "not installed"}, Case{"no-such-kit", false, ""}}) {
    DruvonDevice d;
    d.prepare(48000, 1024);
    DruvonState state;
    state.kit_id = c.kit_id;
    d.load_state(*state.to_json());
    d.set_offline(true);
    EXPECT_EQ(d.load_status(), c.status) << c.kit_id;
    if (*c.status) {
      const std::vector<std::string> warnings = d.load_warnings();
      ASSERT_EQ(warnings.size(), 1u) << c.kit_id;
      EXPECT_EQ(warnings[0], "the kit 'bad-kit' is not installed; playing nothing");
    }
    EXPECT_EQ(d.slot()->kit() != nullptr, c.plays) << c.kit_id;
    EXPECT_FALSE(pack_install_running(c.kit_id));
  }
  // Once the index is kept, a state load alone names the missing kit at once, online as well.
  DruvonDevice d;
  d.prepare(48000, 1024);
  DruvonState state;
  state.kit_id = "Bad";
  d.load_state(*state.to_json());
  EXPECT_EQ(d.load_status(), "not installed");
  wait_pack_install("Bad");
}

}  // namespace
}  // namespace hm
