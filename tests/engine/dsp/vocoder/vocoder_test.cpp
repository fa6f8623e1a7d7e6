#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/dsp/tap/tap.h"
#include "engine/dsp/vocoder/rows.h"
#include "engine/dsp/vocoder/vocoder.h"
#include "support/alloc_count.h"
#include "engine/dsp/vocoder/voice_signal.h"

namespace hm {
namespace {

struct VocoderFixture : ::testing::Test {
  Vocoder v;
  ParamMap params = default_param_map(vocoder_info.params);
  std::shared_ptr<TapSet> taps = v.meters();
  std::vector<float> side_l, side_r;

  void set(std::string_view name, double value) {
    params.insert_or_assign(std::string(name), value);
    v.apply_params(params);
  }
  float readout(std::size_t i) const { return taps->value(i); }

  // Runs `in` (mono, both channels) through in blocks; returns the left output.
  std::vector<float> run(const std::vector<float>& in, std::size_t block = 256, bool sidechain = false,
                         std::vector<float>* right_out = nullptr) {
    std::vector<float> out_l(in), out_r(in);
    for (std::size_t s = 0; s < in.size(); s += block) {
      const std::size_t n = std::min(block, in.size() - s);
      ProcessContext ctx;
      if (sidechain)
        ctx.sidechain = Sidechain{std::span<const float>(side_l).subspan(s, n), std::span<const float>(side_r).subspan(s, n)};
      v.process(std::span(out_l).subspan(s, n), std::span(out_r).subspan(s, n), ctx);
    }
    if (right_out) *right_out = out_r;
    return out_l;
  }
  void run_events(std::size_t frames, std::vector<NoteEvent> events) {
    std::vector<float> l(frames), r(frames);
    ProcessContext ctx;
    ctx.events = events;
    v.process(l, r, ctx);
  }
};

// Samples from..from+n of x; a test that asks past x's end fails instead of reading on.
std::vector<float> slice(const std::vector<float>& x, std::size_t from, std::size_t n) {
  EXPECT_LE(from + n, x.size()) << "the signal is too short";
  from = std::min(from, x.size());
  n = std::min(n, x.size() - from);
  return {x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

double peak_of(const std::vector<float>& x, std::size_t from = 0) {
  double p = 0;
  for (std::size_t i = from; i < x.size(); ++i) p = std::max(p, std::fabs(static_cast<double>(x[i])));
  return p;
}

TEST(VocoderDevice, CatalogRowsAndDeviceBasics) {
  const DeviceInfo* info = device_info("vocoder");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name, "Murmel");
  EXPECT_FALSE(info->is_instrument);
  ASSERT_EQ(info->params.size(), 28u);
  // Name, min, max, default of every row, in catalog order.
  struct Row {
    std::string_view name, unit;
    double min, max, def;
  };
  const Row rows[] = {
      {"carrier", "enum", 0, 1, 0},       {"notes", "enum", 0, 3, 3},        {"chord", "enum", 0, 5, 3},
      {"root", "note", 24, 84, 48},       {"octave", "oct", -2, 2, 0},       {"snap", "", 0, 1, 1},
      {"glide_ms", "ms", 1, 500, 25},     {"follow_project", "bool", 0, 1, 1}, {"key", "enum", 0, 11, 0},
      {"scale", "enum", 0, 12, 0},        {"wave", "enum", 0, 3, 3},         {"detune", "", 0, 1, 0.3},
      {"noise", "", 0, 1, 0.04},          {"bands", "bands", 8, 32, 20},     {"low_hz", "Hz", 50, 500, 90},
      {"high_hz", "Hz", 2000, 16000, 9000}, {"formant", "st", -12, 12, 0},   {"sharpness", "", 0, 1, 0.5},
      {"clarity", "", 0, 1, 0.6},         {"consonants", "", 0, 1, 0.6},     {"attack_ms", "ms", 0.5, 100, 3},
      {"release_ms", "ms", 5, 2000, 60},  {"freeze", "bool", 0, 1, 0},       {"gate_db", "dB", -90, -20, -60},
      {"tilt_db", "dB", -12, 12, 0},      {"width", "", 0, 1, 0.35},         {"mix", "", 0, 1, 1},
      {"output_db", "dB", -24, 24, 0},
  };
  for (std::size_t i = 0; i < 28; ++i) {
    const ParamSpec& p = info->params[i];
    EXPECT_EQ(p.name, rows[i].name);
    EXPECT_EQ(p.unit, rows[i].unit) << p.name;
    EXPECT_EQ(p.min, rows[i].min) << p.name;
    EXPECT_EQ(p.max, rows[i].max) << p.name;
    EXPECT_EQ(p.default_value, rows[i].def) << p.name;
    EXPECT_FALSE(p.help.empty()) << p.name;
  }
  Vocoder v;
  EXPECT_EQ(v.latency(), 0u);
  EXPECT_FALSE(v.set_param(13, 12.0));  // every change comes as a whole map
  EXPECT_EQ(v.meters()->taps.size(), 2u);
  EXPECT_EQ(v.meters()->taps[0].length(), 8192u);
  EXPECT_EQ(v.meters()->points_per_second.load(), 50.0f);
  for (auto [rate, block] : {std::pair{44100.0f, 55u}, std::pair{96000.0f, 120u}}) {
    v.prepare(rate, 1024);
    EXPECT_EQ(v.tap_block_ticks(), block);
  }
}

TEST_F(VocoderFixture, SilenceStaysSilent) {
  v.apply_params(params);
  const auto out = run(std::vector<float>(48000, 0.0f));
  EXPECT_EQ(peak_of(out), 0.0);
  EXPECT_EQ(readout(0), 20.0f);
  EXPECT_EQ(readout(7), 0.0f);
  EXPECT_EQ(readout(2), 0.0f);  // harmony: nothing sung, no chord
}

TEST_F(VocoderFixture, SungVowelPlaysAHarmonyChordAndFillsEveryReadout) {
  v.apply_params(params);
  const auto voice = test::sung_vowel(220.0, 1.0);  // A3 in C major
  const auto out = run(voice);
  EXPECT_EQ(readout(0), 20.0f);
  EXPECT_NEAR(readout(1), 57.0f, 0.05f);
  // A is in F, A and D minor triads; F (the subdominant) rates highest: F3 A3 C4.
  EXPECT_FLOAT_EQ(readout(2), 53.0f);
  EXPECT_EQ(readout(3), static_cast<float>((1 << 0) | (1 << 5) | (1 << 9)));
  EXPECT_LT(readout(4), 0.3f);  // a vowel: little consonant
  EXPECT_NEAR(readout(5), peak_of(voice), 0.01);
  EXPECT_NEAR(readout(6), peak_of(out), 0.01);
  EXPECT_NEAR(readout(7), 1.0f, 1e-3);
  EXPECT_EQ(readout(8), 0.0f);
  // The chord speaks: F and C of the carrier in the output (the voice's own 220 Hz too, as A).
  EXPECT_GT(peak_of(out, 24000), 0.05);
  EXPECT_GT(test::tone_amplitude(out, 174.61, 48000.0f, 24000), 0.002);
  EXPECT_GT(test::tone_amplitude(out, 261.63, 48000.0f, 24000), 0.002);
  // Taps: 50 blocks of 32 values a second; band levels beyond the count in use are zero.
  EXPECT_EQ(taps->taps[0].count(), 50u * 32u);
  EXPECT_EQ(taps->taps[1].count(), 50u * 32u);
  const auto levels = taps->taps[0].latest(32);
  EXPECT_GT(levels[6], 0.0f);
  EXPECT_EQ(levels[20], 0.0f);
  EXPECT_EQ(levels[31], 0.0f);
  // The peaks are only ever raised; the rest follows the silence that comes next.
  const float in_peak = readout(5), out_peak = readout(6);
  (void)run(std::vector<float>(24000, 0.0f));
  EXPECT_EQ(readout(5), in_peak);
  EXPECT_EQ(readout(6), out_peak);
  EXPECT_EQ(readout(1), 0.0f);
  EXPECT_LT(readout(7), 0.01f);
}

TEST_F(VocoderFixture, HissRaisesTheConsonantMeasure) {
  v.apply_params(params);
  const auto voice = test::sung_vowel(220.0, 1.0, 48000.0f, 0.3, true);
  (void)run(std::vector<float>(voice.begin(), voice.begin() + 26000));  // into the hiss
  EXPECT_GT(readout(4), 0.6f);
}

TEST_F(VocoderFixture, HostCarrierReplacesTheSynthWhileItIsThere) {
  params["noise"] = 0;
  params["consonants"] = 0;
  set("carrier", 1);
  const auto voice = test::sung_vowel(220.0, 1.0);
  side_l.assign(voice.size(), 0.0f);
  side_r.assign(voice.size(), 0.0f);
  for (std::size_t i = 0; i < voice.size(); ++i)
    side_l[i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 700.0 * i / 48000.0));
  // The host's carrier at half level on one side: its mean carries the 700 Hz, nothing else.
  const auto out = run(voice, 256, true);
  EXPECT_EQ(readout(8), 1.0f);
  EXPECT_GT(test::tone_amplitude(out, 700.0, 48000.0f, 24000), 0.02);
  EXPECT_LT(test::tone_amplitude(out, 174.61, 48000.0f, 24000), 0.001);
  // A silent host carrier leaves nothing to speak (no noise, no consonants).
  std::fill(side_l.begin(), side_l.end(), 0.0f);
  const auto quiet = run(voice, 256, true);
  EXPECT_LT(peak_of(quiet, 24000), 1e-4);
  // Without a sidechain pair the synth speaks instead.
  const auto synth = run(voice, 256, false);
  EXPECT_EQ(readout(8), 0.0f);
  EXPECT_GT(test::tone_amplitude(synth, 174.61, 48000.0f, 24000), 0.002);
}

TEST_F(VocoderFixture, MixZeroPassesTheInputAtTheOutputGain) {
  params["mix"] = 0;
  set("output_db", -6);
  const auto voice = test::sung_vowel(220.0, 0.5);
  const auto out = run(voice);
  // After the 15 ms smoothers have settled.
  for (std::size_t i = 9600; i < voice.size(); i += 97) EXPECT_NEAR(out[i], voice[i] * 0.501187f, 1e-5) << i;
}

TEST_F(VocoderFixture, ProjectKeyWinsOnlyWhenFollowedAndGiven) {
  auto mask_bits = [&] {
    unsigned bits = 0;
    for (int pc = 0; pc < 12; ++pc) bits |= v.settings().mask[pc] ? 1u << pc : 0u;
    return bits;
  };
  params["key"] = 7;  // G major
  set("_pkey", -1);
  EXPECT_EQ(v.settings().key, 7);
  EXPECT_EQ(mask_bits(), 0b101011010101u);  // G A B C D E F#
  params.erase("_pscale");
  set("_pkey", 14);  // D, with no scale given: chromatic
  EXPECT_EQ(v.settings().key, 2);
  EXPECT_EQ(v.settings().scale, 2);
  EXPECT_EQ(mask_bits(), 0xFFFu);
  params["_pscale"] = 1;
  set("_pkey", 9);  // A minor: the white keys
  EXPECT_EQ(mask_bits(), 0b101010110101u);
  set("follow_project", 0);
  EXPECT_EQ(v.settings().key, 7);
}

TEST_F(VocoderFixture, ValuesAreRoundedAndLimitedAsTaken) {
  params["carrier"] = -3;  // negative counts as synth
  params["notes"] = 1.5;   // rounds half away from zero
  params["root"] = 90.4;   // rounded, not limited
  params["octave"] = 5;
  params["glide_ms"] = 0;
  params["bands"] = 40;
  set("output_db", 6);
  const VocoderSettings& s = v.settings();
  EXPECT_FALSE(s.sidechain_carrier);
  EXPECT_EQ(s.notes, CarrierNotes::Midi);
  EXPECT_EQ(s.root, 90);
  EXPECT_EQ(s.octave, 2);
  EXPECT_EQ(s.glide_ms, 1.0f);
  EXPECT_EQ(s.bands, 32);
  EXPECT_NEAR(s.output_gain, 1.9953f, 1e-4);
  // Far outside the catalog (only a hand-made map can do this) the notes stay finite.
  params["notes"] = 1;
  set("root", 1e12);
  const auto out = run(test::sung_vowel(220.0, 0.1));
  for (float x : out) ASSERT_TRUE(std::isfinite(x));
}

TEST_F(VocoderFixture, BandCountChangeFadesOutClearsAndComesBack) {
  v.apply_params(params);
  // Half a second before the change, at most 0.1 s of fade and 0.1 s after it.
  const auto voice = test::sung_vowel(220.0, 0.7);
  (void)run(slice(voice, 0, 24000));
  ASSERT_GT(v.bands().modulator_envelope(5), 0.0f);
  set("bands", 12);
  EXPECT_EQ(v.bands().count(), 20);  // waits for the fade
  std::size_t frames = 0;
  while (v.bands().count() == 20 && frames < 4800) {
    (void)run(slice(voice, 24000 + frames, 16), 16);
    frames += 16;
    if (v.bands().count() == 20) {
      EXPECT_EQ(readout(0), 20.0f);
    }
  }
  EXPECT_NEAR(frames / 48.0, 10.0, 1.0);  // about 10 ms to reach 0.001 at 1.5 ms
  EXPECT_LT(v.fade(), 0.25f);  // under 0.001 at the switch, fading back in since
  (void)run(slice(voice, 24000 + frames, 4800));
  EXPECT_EQ(readout(0), 12.0f);
  EXPECT_NEAR(v.fade(), 1.0f, 0.01f);
}

TEST_F(VocoderFixture, PendingBandCountNeverStartsDuringTheFade) {
  v.apply_params(params);
  const auto voice = test::sung_vowel(220.0, 0.6);
  (void)run(std::vector<float>(voice.begin(), voice.begin() + 24000));
  params["formant"] = 6;  // a gliding formant redesigns the bank at every tick
  set("bands", 12);
  std::vector<float> block(16);
  int pending_ticks = 0;
  for (int tick = 0; tick < 60 && v.bands().count() == 20; ++tick) {
    (void)run(block, 16);
    if (v.bands().change_pending()) {
      ++pending_ticks;
      EXPECT_EQ(readout(0), 20.0f) << tick;
    }
  }
  EXPECT_GT(pending_ticks, 25);  // the whole fade ran on the old count
  EXPECT_FALSE(v.bands().change_pending());
  EXPECT_EQ(v.bands().count(), 12);
}

TEST_F(VocoderFixture, NoteEventsPastTheEndOrInEmptyCallsAreStillTaken) {
  set("notes", 2);
  run_events(64, {{0, 0x90, 60, 100, 3}, {0, 0x90, 64, 100, 3}, {200, 0x90, 67, 100, 3}});
  run_events(16, {});
  EXPECT_EQ(readout(3), static_cast<float>((1 << 0) | (1 << 4) | (1 << 7)));  // the late G counts
  run_events(32, {{32, 0x80, 60, 0, 3}});  // at the call's end
  run_events(0, {{0, 0x80, 64, 0, 3}});    // a call without frames
  run_events(16, {});
  EXPECT_EQ(readout(3), static_cast<float>(1 << 7));
  // Out of offset order: each event is taken at its own frame.
  run_events(32, {{20, 0x80, 67, 0, 3}, {4, 0x90, 62, 90, 3}});
  run_events(16, {});
  EXPECT_EQ(readout(3), static_cast<float>(1 << 2));
}

TEST_F(VocoderFixture, ControlTicksFollowTheStreamAcrossShortCalls) {
  v.apply_params(params);
  std::vector<float> block(5);
  for (int call = 0; call < 13; ++call) (void)run(block, 5);  // 65 frames
  EXPECT_EQ(v.carrier().clock(), 5u * 16u);  // ticks at frames 0, 16, 32, 48 and 64
}

TEST_F(VocoderFixture, GateClosesTheWetPathAfterTheVoiceWhileDryGoesOn) {
  params["mix"] = 0.5;
  set("gate_db", -40);
  auto voice = test::sung_vowel(220.0, 1.0);
  std::fill(voice.begin() + 24000, voice.end(), 0.0f);
  for (std::size_t i = 24000; i < voice.size(); ++i) voice[i] = 1e-3f;  // -60 dB: under the gate
  const auto out = run(voice);
  EXPECT_LT(readout(7), 0.01f);
  // 80 ms after the voice stops the wet path is down by e^-1; late on only the dry half is left.
  EXPECT_NEAR(out.back(), 0.5e-3f, 1e-5);
}

TEST_F(VocoderFixture, FreezeHoldsTheVowelThroughSilence) {
  v.apply_params(params);
  auto voice = test::sung_vowel(220.0, 1.0);
  (void)run(std::vector<float>(voice.begin(), voice.begin() + 24000));
  const float held = v.bands().modulator_envelope(6);
  set("freeze", 1);
  const auto out = run(std::vector<float>(24000, 0.0f));
  EXPECT_EQ(v.bands().modulator_envelope(6), held);
  EXPECT_NEAR(v.gate(), 1.0f, 1e-5f);
  EXPECT_GT(peak_of(out, 12000), 0.02);  // the carrier keeps speaking the vowel
}

// A tone, then a stretch of huge finite samples, then the tone again: nothing that is not finite
// comes out, and a second after the stretch it plays as the same render without it. The stretch
// is in the voice, or in the host's carrier too; one setting lets the dry path through at +24 dB.
TEST(VocoderDevice, AnyFiniteInputLeavesItPlayingAsBefore) {
  struct Case {
    const char* what;
    float value;
    std::size_t frames;
    std::vector<std::pair<std::string_view, double>> edits;
  };
  const float top = std::numeric_limits<float>::max();
  const Case cases[] = {
      {"one sample of 1e20", 1e20f, 1, {}},
      {"one sample of 3e38", 3e38f, 1, {}},
      {"a tenth of a second at the float limit", top, 4800, {}},
      {"the dry path at +24 dB", top, 4800, {{"mix", 0.5}, {"output_db", 24}}},
      {"in the host's carrier", top, 4800, {{"carrier", 1}}},
  };
  constexpr std::size_t kRate = 48000, kFrames = 3 * kRate, kAt = kRate / 10, kBlock = 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool carrier = !c.edits.empty() && c.edits[0].first == "carrier";
    auto render = [&](bool burst) {
      Vocoder v;
      ParamMap params = default_param_map(vocoder_info.params);
      for (const auto& [name, value] : c.edits) params.insert_or_assign(std::string(name), value);
      v.apply_params(params);
      std::vector<float> l(kFrames), side(kFrames);
      for (std::size_t i = 0; i < kFrames; ++i) {
        l[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 220.0 * i / kRate));
        side[i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 700.0 * i / kRate));
      }
      if (burst)
        for (std::size_t i = kAt; i < kAt + c.frames; ++i) l[i] = side[i] = i % 2 ? -c.value : c.value;
      std::vector<float> r(l);
      for (std::size_t s = 0; s < kFrames; s += kBlock) {
        const std::size_t n = std::min(kBlock, kFrames - s);
        ProcessContext ctx;
        if (carrier) ctx.sidechain = Sidechain{std::span<const float>(side).subspan(s, n),
                                               std::span<const float>(side).subspan(s, n)};
        v.process(std::span(l).subspan(s, n), std::span(r).subspan(s, n), ctx);
      }
      l.insert(l.end(), r.begin(), r.end());
      return l;
    };
    const auto clean = render(false), hit = render(true);
    EXPECT_TRUE(std::all_of(hit.begin(), hit.end(), [](float x) { return std::isfinite(x); }));
    // The second that starts one second after the stretch.
    const std::size_t from = kAt + c.frames + kRate;
    auto second_db = [&](const std::vector<float>& x) {
      double sum = 0;
      for (std::size_t ch = 0; ch < 2; ++ch)
        for (std::size_t i = from; i < from + kRate; ++i) sum += static_cast<double>(x[ch * kFrames + i]) * x[ch * kFrames + i];
      return 10 * std::log10(sum / (2 * kRate) + 1e-30);
    };
    EXPECT_GT(second_db(clean), -40.0);
    EXPECT_NEAR(second_db(hit), second_db(clean), 1.0);
  }
}

TEST_F(VocoderFixture, ProcessNeverAllocates) {
  params["notes"] = 2;
  v.apply_params(params);
  const auto voice = test::sung_vowel(220.0, 0.1);
  std::vector<float> l(voice), r(voice);
  std::vector<NoteEvent> events;
  for (int k = 0; k < 8; ++k) events.push_back({static_cast<std::uint32_t>(k), 0x90, static_cast<std::uint8_t>(50 + k), 100, 3});
  ProcessContext ctx;
  ctx.events = events;
  test::start_counting_allocations();
  v.process(std::span(l).first(1024), std::span(r).first(1024), ctx);
  v.apply_params(params);
  params["bands"] = 9;
  v.apply_params(params);
  v.process(std::span(l).subspan(1024, 1024), std::span(r).subspan(1024, 1024), {});
  v.reset();
  EXPECT_EQ(test::stop_counting_allocations(), 0);
}

}  // namespace
}  // namespace hm
