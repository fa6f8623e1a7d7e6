#include "engine/dsp/tune/vocal_tune.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"
#include "support/alloc_count.h"
#include "sung_tone.h"

namespace hm {
namespace {

using testing::measured_pitch;
using testing::sung_tone;

constexpr double kRate = 48000.0;

// The map the shell hands the device: catalog defaults, no project key.
ParamMap shell_map(std::initializer_list<std::pair<const char*, double>> changes = {}) {
  ParamMap m = default_param_map(device_info("tune")->params);
  m["_pkey"] = -1.0;
  m["_pscale"] = 2.0;
  for (const auto& [name, value] : changes) m[name] = value;
  return m;
}

struct Rendered {
  std::vector<float> left, right;
  std::vector<std::array<float, 10>> values;  // readouts 0..9 after each block
};

// Processes `in` on both channels in blocks of `block` frames.
Rendered run(VocalTune& t, const std::vector<float>& in, std::size_t block = 256) {
  Rendered r{in, in, {}};
  for (std::size_t o = 0; o < in.size(); o += block) {
    const std::size_t n = std::min(block, in.size() - o);
    t.process({r.left.data() + o, n}, {r.right.data() + o, n}, ProcessContext{});
    std::array<float, 10> v{};
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = t.meters()->value(k);
    r.values.push_back(v);
  }
  return r;
}

std::unique_ptr<VocalTune> tuner(const ParamMap& m, double rate = kRate) {
  auto t = std::make_unique<VocalTune>();
  t->prepare(static_cast<float>(rate), 1024);
  t->apply_params(m);
  return t;
}

std::vector<float> steady(double note, double seconds) {
  return sung_tone([=](double) { return note; }, kRate, static_cast<std::size_t>(seconds * kRate));
}

TEST(VocalTune, RegistryBuildsItAndItRefusesSingleParameters) {
  DeviceBox d = create_device("tune");
  ASSERT_NE(dynamic_cast<VocalTune*>(d.get()), nullptr);
  for (std::size_t row = 0; row < device_info("tune")->params.size(); ++row)
    EXPECT_FALSE(d->set_param(row, 0.0));
  EXPECT_EQ(d->meters()->taps.size(), 4u);
  EXPECT_EQ(d->latency(), 0u);
}

TEST(VocalTune, SettingsFromTheMap) {
  using Mask = std::array<std::uint8_t, 12>;
  const Mask c_major{1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
  auto empty = tuner(ParamMap{});
  const TuneSettings& s = empty->settings();
  EXPECT_EQ(s.note_mask, c_major);
  EXPECT_EQ(s.speed_ms, 20.0f);
  EXPECT_FLOAT_EQ(s.humanize, 0.3f);
  EXPECT_EQ(s.vibrato_keep, 1.0f);
  EXPECT_EQ(s.amount, 1.0f);
  EXPECT_EQ(empty->latency(), 0u);
  EXPECT_EQ(empty->detector().min_lag(), 16u);  // mid: 90..720 Hz
  EXPECT_EQ(empty->detector().max_lag(), 134u);

  auto hard = tuner(shell_map({{"hard_tune", 1}, {"speed_ms", 100}, {"humanize", 1}, {"amount", 0.2}}));
  EXPECT_EQ(hard->settings().speed_ms, 0.0f);
  EXPECT_EQ(hard->settings().humanize, 0.0f);
  EXPECT_EQ(hard->settings().vibrato_keep, 0.0f);
  EXPECT_EQ(hard->settings().amount, 1.0f);

  // The project's key and scale win only while followed and named; the switches are absolute.
  const Mask d_minor{1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0};
  const Mask chromatic_on_d{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  struct Case {
    ParamMap map;
    Mask mask;
  } cases[] = {
      {shell_map({{"_pkey", 2}, {"_pscale", 1}}), d_minor},
      {shell_map({{"_pkey", 2}, {"_pscale", 1}, {"follow_project", 0}}), c_major},
      {shell_map({{"key", 2}, {"scale", 1}}), d_minor},
      {[] {
         ParamMap m = shell_map({{"_pkey", 14}});
         m.erase("_pscale");
         return m;
       }(),
       chromatic_on_d},
      {shell_map({{"scale", 13}, {"key", 5}, {"note_cs", 2}, {"note_d", 0}}),
       Mask{1, 2, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(tuner(c.map)->settings().note_mask, c.mask);
}

TEST(VocalTune, LatencyFollowsModeAndVoiceRange) {
  struct Case {
    double rate, mode, voice;
    std::uint32_t latency;
  };
  const Case cases[] = {{48000, 1, 0, 960}, {48000, 1, 1, 768}, {48000, 1, 2, 480},
                        {48000, 1, 3, 960}, {48000, 0, 0, 0},   {48000, 0, 3, 0},
                        {44100, 1, 1, 706}, {96000, 1, 2, 960}};
  for (const Case& c : cases) {
    auto t = tuner(shell_map({{"mode", c.mode}, {"voice", c.voice}}), c.rate);
    EXPECT_EQ(t->latency(), c.latency) << c.rate << " mode " << c.mode << " voice " << c.voice;
    EXPECT_EQ(t->meters()->value(5), static_cast<float>(c.latency));
  }
}

TEST(VocalTune, SwitchingVoiceInMixCutsTheResynthesisAndOutputsTheNewDelay) {
  auto t = tuner(shell_map({{"mode", 1}, {"voice", 1}}));
  const auto tone = steady(61.4, 1.5);
  const std::vector<float> first(tone.begin(), tone.begin() + 48000);
  run(*t, first);
  ASSERT_TRUE(t->grains().active());

  t->apply_params(shell_map({{"mode", 1}, {"voice", 2}}));
  EXPECT_EQ(t->latency(), 480u);
  EXPECT_FALSE(t->grains().active());
  EXPECT_FALSE(t->marks().valid());
  // Dry input delayed by the new latency until a detector frame starts a chain again.
  const std::vector<float> next(tone.begin() + 48000, tone.begin() + 48064);
  Rendered r = run(*t, next, 64);
  for (std::size_t i = 0; i < next.size(); ++i) EXPECT_EQ(r.left[i], tone[48000 + i - 480]) << i;
  const std::vector<float> rest(tone.begin() + 48064, tone.end());
  r = run(*t, rest);
  EXPECT_TRUE(t->grains().active());
  EXPECT_NEAR(measured_pitch(r.left, r.left.size() - 4096, 2048, kRate), 62.0, 0.02);
}

TEST(VocalTune, WithNothingToShiftTheOutputIsTheDelayedInput) {
  for (double mode : {0.0, 1.0}) {
    auto t = tuner(shell_map({{"mode", mode}}));
    const auto in = steady(69.0, 1.0);  // A4 lies in C major: no correction
    Rendered r = run(*t, in);
    ASSERT_TRUE(t->grains().locked());
    const std::size_t lat = t->latency();
    float worst = 0.0f;
    for (std::size_t i = 24000; i < in.size(); ++i) worst = std::max(worst, std::fabs(r.left[i] - in[i - lat]));
    EXPECT_LT(worst, 1e-5f) << "mode " << mode;
  }
}

// Grains of an A3 (period 48000 / 220 samples, no correction needed) under a fixed shift: their
// half-width, gain and read rate, and the pitch that comes out.
TEST(VocalTune, GrainShapeFollowsThePitchAndFormantShift) {
  const double period = kRate / 220.0;
  struct Case {
    double transpose, formant;
    double half, gain, rate, out;  // gain 0: set to keep the level (the next test)
  } cases[] = {
      {12, 0, period / 2, 0.0, 1.0, 69.0},               // up an octave: P / 2 apart and wide
      {-12, 0, period, std::sqrt(2.0), 1.0, 45.0},       // down: 2P apart, P wide
      {0, 12, period / 2, std::sqrt(2.0), 2.0, 57.0},    // formant up: read twice as fast
  };
  for (const Case& c : cases) {
    auto t = tuner(shell_map({{"transpose", c.transpose}, {"formant", c.formant}, {"vibrato", 0}}));
    Rendered r = run(*t, steady(57.0, 1.0));
    const GrainSlot& g = t->grains().slots()[t->grains().newest()];
    EXPECT_NEAR(g.left, c.half, 0.05) << c.transpose << " " << c.formant;
    if (c.gain > 0.0) {
      EXPECT_NEAR(g.gain, c.gain, 1e-3) << c.transpose << " " << c.formant;
    }
    EXPECT_EQ(g.short_read, c.gain == 0.0) << c.transpose << " " << c.formant;
    EXPECT_FLOAT_EQ(g.rate, static_cast<float>(c.rate));
    EXPECT_NEAR(measured_pitch(r.left, 36000, 2048, kRate), c.out, 0.03) << c.transpose << " " << c.formant;
  }
}

// A steady A3 (no correction) shifted up reads grains shorter than its period around its peaks;
// the output must still have no offset, the input's level and the shifted pitch, whether the
// grains read just behind the input (live) or from the look-ahead (mix).
TEST(VocalTune, ShiftedUpASteadyToneKeepsNoOffsetItsLevelAndThePitch) {
  const std::size_t frames = 72000;
  std::vector<float> sine(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double phase = 2.0 * std::numbers::pi * 220.0 * static_cast<double>(i) / kRate;
    sine[i] = static_cast<float>(0.5 * std::sin(phase));
  }
  const std::vector<float> sung = steady(57.0, 1.5);
  struct Case {
    const char* signal;
    const std::vector<float>* in;
    double transpose, mode;
  } cases[] = {
      {"sine", &sine, 1, 0}, {"sine", &sine, 5, 0}, {"sine", &sine, 12, 0},
      {"sine", &sine, 1, 1}, {"sine", &sine, 5, 1}, {"sine", &sine, 12, 1},
      {"sung", &sung, 1, 0}, {"sung", &sung, 5, 0}, {"sung", &sung, 12, 0},
      {"sung", &sung, 1, 1}, {"sung", &sung, 5, 1}, {"sung", &sung, 12, 1},
  };
  for (const Case& c : cases) {
    auto t = tuner(shell_map({{"transpose", c.transpose}, {"mode", c.mode}}));
    const std::vector<float>& in = *c.in;
    const Rendered r = run(*t, in);
    // Whole output periods from 0.75 s on, so a waveform without offset averages to zero.
    const double p_out = kRate / 220.0 / std::exp2(c.transpose / 12.0);
    const auto start = static_cast<std::size_t>(0.75 * kRate);
    const auto n = static_cast<std::size_t>(std::llround(std::floor(0.6 * kRate / p_out) * p_out));
    double mean = 0.0, out_power = 0.0, in_power = 0.0, peak = 0.0;
    for (std::size_t i = start; i < start + n; ++i) {
      mean += r.left[i];
      out_power += static_cast<double>(r.left[i]) * r.left[i];
      in_power += static_cast<double>(in[i]) * in[i];
      peak = std::max(peak, static_cast<double>(std::fabs(in[i])));
    }
    mean /= static_cast<double>(n);
    const double level_db = 10.0 * std::log10(out_power / in_power);
    const double pitch = measured_pitch(r.left, start, 4096, kRate);
    SCOPED_TRACE(::testing::Message() << c.signal << " +" << c.transpose << " st, mode " << c.mode);
    EXPECT_LT(std::fabs(mean), 0.005 * peak);
    EXPECT_LT(std::fabs(level_db), 1.0);
    EXPECT_NEAR(pitch, 57.0 + c.transpose, 0.01);
  }
}

// Phrases of a sine faded in and out over 20 ms, shifted up: next to nothing below the voice
// comes out (the offset is taken off with at most an output period's lag, so a fast fade leaves
// a trace of it), phrases start and end without a thump, and no grain overshoots.
TEST(VocalTune, PhrasesShiftedUpStartAndEndWithoutAThump) {
  const std::size_t frames = 96000, phrase = 28800, sung_part = 19200, fade = 960;
  std::vector<float> in(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const std::size_t k = i % phrase;
    double env = k < sung_part ? 1.0 : 0.0;
    if (k < fade) env = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(k) / fade);
    if (k < sung_part && sung_part - k < fade)
      env = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(sung_part - k) / fade);
    const double phase = 2.0 * std::numbers::pi * 220.0 * static_cast<double>(i) / kRate;
    in[i] = static_cast<float>(0.5 * env * std::sin(phase));
  }
  // Four one-pole low-passes at 20 Hz: the voice's own band is gone, an offset is not.
  struct Band {
    double rms, peak;
  };
  const auto low_band = [](const std::vector<float>& x) {
    const double k = 1.0 - std::exp(-2.0 * std::numbers::pi * 20.0 / kRate);
    double s[4] = {}, power = 0.0, peak = 0.0;
    for (float v : x) {
      double y = v;
      for (double& st : s) y = st += k * (y - st);
      power += y * y;
      peak = std::max(peak, std::fabs(y));
    }
    return Band{std::sqrt(power / static_cast<double>(x.size())), peak};
  };
  const Band input = low_band(in);
  for (double transpose : {1.0, 5.0, 12.0})
    for (double mode : {0.0, 1.0}) {
      auto t = tuner(shell_map({{"transpose", transpose}, {"mode", mode}}));
      const Rendered r = run(*t, in);
      float peak = 0.0f;
      for (float v : r.left) peak = std::max(peak, std::fabs(v));
      SCOPED_TRACE(::testing::Message() << "+" << transpose << " st, mode " << mode);
      const Band out = low_band(r.left);
      EXPECT_LT(out.rms, input.rms + 0.005);  // 1 % of the tone's peak
      EXPECT_LT(out.peak, input.peak + 0.025);
      EXPECT_LT(peak, 0.65f);  // +2.3 dB
    }
}

// A tone sung 40 cents off, steady or gliding, comes out on the nearest note of the key.
TEST(VocalTune, CorrectsADetunedSungToneToTheNearestScaleNote) {
  struct Case {
    const char* what;
    testing::PitchCurve pitch;
    ParamMap params;
    double want;
  };
  const auto fixed = [](double n) { return [=](double) { return n; }; };
  const Case cases[] = {
      {"C#4 +40 c in C major", fixed(61.4), shell_map(), 62.0},
      {"the same in mix mode", fixed(61.4), shell_map({{"mode", 1}}), 62.0},
      {"C# major keeps C#", fixed(61.4), shell_map({{"key", 1}}), 61.0},
      {"gliding +-40 c around A4, vibrato flattened",
       testing::gliding(69.0, 2.0), shell_map({{"humanize", 0}, {"vibrato", 0}}), 69.0},
      {"gliding around D4 with hard tune", testing::gliding(61.8, 1.0), shell_map({{"hard_tune", 1}}), 62.0},
      {"transpose an octave up", fixed(61.4), shell_map({{"transpose", 12}}), 74.0},
      {"transpose down a fifth while gliding", testing::gliding(69.0, 2.0),
       shell_map({{"transpose", -7}, {"humanize", 0}, {"vibrato", 0}}), 62.0},
      {"fine and detune move the grid", fixed(61.4), shell_map({{"fine", 25}, {"detune", 30}}), 62.55},
      {"no target: only the transpose", fixed(61.4),
       shell_map({{"scale", 13}, {"note_c", 0}, {"note_cs", 0}, {"note_d", 0}, {"note_ds", 0},
                  {"note_e", 0}, {"note_f", 0}, {"note_fs", 0}, {"note_g", 0}, {"note_gs", 0},
                  {"note_a", 0}, {"note_as", 0}, {"note_b", 0}, {"transpose", 2}}),
       63.4},
  };
  for (const Case& c : cases) {
    auto t = tuner(c.params);
    const auto in = sung_tone(c.pitch, kRate, static_cast<std::size_t>(3 * kRate));
    Rendered r = run(*t, in);
    for (double s = 0.75; s < 2.9; s += 0.25) {
      const auto at = static_cast<std::size_t>(s * kRate);
      EXPECT_NEAR(measured_pitch(r.left, at, 2048, kRate), c.want, 0.05) << c.what << " at " << s << " s";
    }
  }
}

TEST(VocalTune, ReadoutsShowSungTargetDeviationAndActivity) {
  auto t = tuner(shell_map());
  Rendered silent = run(*t, std::vector<float>(9600, 0.0f));
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(silent.values.back()[k], 0.0f) << k;

  Rendered r = run(*t, steady(61.4, 1.0));
  const auto& v = r.values.back();
  EXPECT_NEAR(v[0], 61.4f, 0.01f);  // sung
  EXPECT_EQ(v[1], 62.0f);           // target
  EXPECT_NEAR(v[2], -60.0f, 1.0f);  // cents off the target
  EXPECT_EQ(v[3], 1.0f);            // active
  EXPECT_NEAR(v[6], 60.0f, 1.0f);   // glide correction in cents
  EXPECT_NEAR(v[7], 62.0f, 0.01f);  // output pitch
  EXPECT_GT(v[9], 0.95f);           // clarity
  EXPECT_GT(v[4], 0.4f);
  const float peak = v[4];

  // Silence: the voice drops, the readouts go back to 0, the output peak stays.
  r = run(*t, std::vector<float>(9600, 0.0f));
  EXPECT_EQ(r.values.back()[3], 0.0f);
  EXPECT_EQ(r.values.back()[0], 0.0f);
  EXPECT_EQ(r.values.back()[1], 0.0f);
  EXPECT_EQ(r.values.back()[4], peak);
}

TEST(VocalTune, GlidesToTheTargetAtTheRetuneSpeed) {
  // Readout 6 is the applied glide in cents; 60 cents is the whole way from 61.4 to 62.
  struct Case {
    ParamMap params;
    float at_100ms_lo, at_100ms_hi;
  };
  const Case cases[] = {
      {shell_map({{"speed_ms", 100}, {"humanize", 0}, {"vibrato", 0}}), 33.0f, 43.0f},  // 1 - 1/e
      {shell_map({{"speed_ms", 0}, {"humanize", 0}}), 59.0f, 61.0f},
      {shell_map({{"speed_ms", 100}, {"hard_tune", 1}}), 59.0f, 61.0f},  // instant whatever speed says
  };
  for (const Case& c : cases) {
    auto t = tuner(c.params);
    Rendered r = run(*t, steady(61.4, 1.0), 48);
    std::size_t start = 0;
    while (start < r.values.size() && r.values[start][3] == 0.0f) ++start;
    ASSERT_LT(start + 110, r.values.size());
    const float early = r.values[start + 100][6];  // 100 blocks of 1 ms
    EXPECT_GE(early, c.at_100ms_lo);
    EXPECT_LE(early, c.at_100ms_hi);
    EXPECT_NEAR(r.values.back()[6], 60.0f, 1.0f);
  }
}

TEST(VocalTune, MidiNotesAreCountedOnceAndReleasedByVelocityZeroAndAllNotesOff) {
  auto t = tuner(shell_map());
  std::vector<float> none;
  auto block = [&](std::vector<NoteEvent> ev) {
    ProcessContext ctx;
    ctx.events = ev;
    t->process({none.data(), 0}, {none.data(), 0}, ctx);  // a block of length 0 still takes them
    return static_cast<int>(t->meters()->value(8));
  };
  EXPECT_EQ(block({{0, 0x90, 64, 100}, {0, 0x91, 64, 90}, {0, 0x90, 67, 100}}), (1 << 4) | (1 << 7));
  EXPECT_EQ(t->held_notes().total, 2);
  EXPECT_EQ(block({{0, 0x90, 76, 100}, {0, 0x90, 64, 0}}), (1 << 4) | (1 << 7)) << "76 is an E too";
  EXPECT_EQ(block({{0, 0x80, 76, 0}}), 1 << 7);
  EXPECT_EQ(block({{0, 0x80, 76, 0}, {0, 0xA0, 60, 1}}), 1 << 7) << "a release of a free note";
  EXPECT_EQ(block({{0, 0xB0, 123, 0}}), 0);
  EXPECT_EQ(block({{0, 0x90, 60, 1}, {0, 0xB5, 120, 0}}), 0);
  EXPECT_EQ(t->held_notes().total, 0);
  block({{0, 0x90, 61, 1}});
  t->reset();
  EXPECT_EQ(t->held_notes().total, 1) << "reset keeps the held notes";
}

TEST(VocalTune, MidiTargetPullsToTheHeldNoteUntilReleased) {
  auto t = tuner(shell_map({{"midi_target", 1}}));
  const auto tone = steady(61.4, 3.0);
  std::vector<float> l(tone), r(tone);
  for (std::size_t o = 0; o < tone.size(); o += 256) {
    std::vector<NoteEvent> ev;
    if (o == 0) ev = {{0, 0x90, 52, 100}};          // E3: the nearest E to 61.4 is E4
    if (o == 256 * 281) ev = {{0, 0xB0, 123, 0}};  // after 1.5 s: all notes off
    ProcessContext ctx;
    ctx.events = ev;
    const std::size_t n = std::min<std::size_t>(256, tone.size() - o);
    t->process({l.data() + o, n}, {r.data() + o, n}, ctx);
  }
  EXPECT_NEAR(measured_pitch(l, 48000, 2048, kRate), 64.0, 0.05);
  EXPECT_NEAR(measured_pitch(l, 130000, 2048, kRate), 62.0, 0.05);
}

TEST(VocalTune, ProcessAndParameterChangesDoNotAllocate) {
  auto t = tuner(shell_map({{"mode", 1}}));
  const auto tone = steady(61.4, 1.0);
  std::vector<float> l(tone), r(tone);
  const ParamMap changed = shell_map({{"mode", 1}, {"voice", 2}, {"scale", 13}});
  const NoteEvent ev[] = {{0, 0x90, 64, 100}};
  ProcessContext ctx;
  ctx.events = ev;
  test::start_counting_allocations();
  for (std::size_t o = 0; o < tone.size(); o += 512) {
    const std::size_t n = std::min<std::size_t>(512, tone.size() - o);
    t->process({l.data() + o, n}, {r.data() + o, n}, ctx);
    if (o == 24576) t->apply_params(changed);
  }
  const bool running = t->grains().active();
  t->reset();
  EXPECT_EQ(test::stop_counting_allocations(), 0);
  EXPECT_TRUE(running);
}

}  // namespace
}  // namespace hm
