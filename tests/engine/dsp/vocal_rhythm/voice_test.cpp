// The Voice Shifter: the map it hands its corrector, the shifts measured on a sung tone, the
// post stage against the latency-aligned dry input, and its delay lines.
#include "engine/dsp/vocal_rhythm/voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/dsp/tune/sung_tone.h"
#include "engine/registry/registry.h"
#include "support/alloc_count.h"

namespace hm {
namespace {

using testing::measured_pitch;

// Tones are made and measured at this rate, so tests that measure pitch must keep the device at 48
// kHz, the default in shifter().
constexpr double kRate = 48000.0;

// A name that is not in the catalog is simply added, which is how a test passes the project
// entries _pkey and _pscale.
ParamMap voice_map(std::initializer_list<std::pair<const char*, double>> changes = {}) {
  ParamMap m = default_param_map(device_info("voice")->params);
  for (const auto& [name, value] : changes) m[name] = value;
  return m;
}

std::unique_ptr<VoiceShifter> shifter(const ParamMap& m, float rate = 48000.0f, std::size_t block = 1024) {
  auto v = std::make_unique<VoiceShifter>();
  v->prepare(rate, block);
  // The map comes after prepare, so the smoothers begin on its values and no glide blurs the first
  // samples.
  v->apply_params(m);
  return v;
}

struct Stereo {
  std::vector<float> left, right;
};

// Both channels start as copies of the input and are overwritten in place, so the caller's tone
// stays intact for comparison.
Stereo run(Device& d, const std::vector<float>& in, std::size_t block = 256) {
  Stereo s{in, in};
  for (std::size_t o = 0; o < in.size(); o += block) {
    const std::size_t n = std::min(block, in.size() - o);
    d.process({s.left.data() + o, n}, {s.right.data() + o, n}, ProcessContext{});
  }
  return s;
}

// Notes are in semitones with fractions: 57 is A3 and 61.4 is C#4 plus 40 cents.
std::vector<float> steady(double note, double seconds) {
  return testing::sung_tone([=](double) { return note; }, kRate, static_cast<std::size_t>(seconds * kRate));
}

// at() throws for a name the corrector's map lacks, so a missing entry fails the test and does not
// read as 0.
double tp(const VoiceShifter& v, const char* name) { return v.tune_params().at(name); }

TEST(VoiceShifter, RegistryBuildsItWithTheCorrectorsMeters) {
  DeviceBox d = create_device("voice");
  ASSERT_NE(d, nullptr);
  auto* v = dynamic_cast<VoiceShifter*>(d.get());
  ASSERT_NE(v, nullptr);
  // Two calls must give the same object, as whoever holds the meters would otherwise watch a set
  // that nobody updates.
  EXPECT_EQ(d->meters(), d->meters());  // the corrector's one set, not a copy
  EXPECT_EQ(d->meters()->taps.size(), 4u);
  EXPECT_FALSE(d->set_param(0, 3.0));  // every change arrives through apply_params
  // This is the length before the test calls prepare, the same that 192 kHz with blocks of 1024
  // gives.
  EXPECT_EQ(v->delay_length(), 8192u);
  EXPECT_EQ(v->tune_params().size(), VoiceShifter::kTuneParams);
}

// Each row of the switch table: what the corrector is told to do.
TEST(VoiceShifter, MapHandedToTheCorrectorFollowsTheSwitches) {
  // With a switch on, detune is -100 times the pitch: +3 gives -300 and -7 gives 700. With both
  // off it is 0. A scale of 15 arrives as 12 under quantize, so it cannot reach 13, the scale
  // robot mode uses with its note switches.
  struct Case {
    const char* what;
    ParamMap in;
    double amount, hard, speed, vibrato, detune, follow, key, scale;
    int robot_note;  // the one note switch on, -1 when the switches are not written
  } cases[] = {
      {"both off", voice_map({{"pitch", 12}, {"key", 4}, {"scale", 1}, {"follow_project", 0}}), 0, 0, 0, 1, 0, 0, 4, 1,
       -1},
      {"quantize", voice_map({{"quantize", 1}, {"pitch", 3}, {"key", 2}, {"scale", 15}}), 1, 0, 12, 1, -300, 1, 2,
       12, -1},
      {"robot", voice_map({{"robot", 1}, {"pitch", -7}, {"follow_project", 1}, {"key", 5}, {"scale", 4}}), 1, 1, 0, 0,
       700, 0, 0, 13, 9},
      {"robot and quantize", voice_map({{"robot", 1}, {"quantize", 1}, {"robot_note", 11.6}}), 1, 1, 0, 0, 0, 0, 0,
       13, 11},
      {"robot note below C", voice_map({{"robot", 1}, {"robot_note", -0.4}}), 1, 1, 0, 0, 0, 0, 0, 13, 0},
      {"empty map", ParamMap{}, 0, 0, 0, 1, 0, 1, 0, 0, -1},
  };
  static constexpr const char* kNotes[12] = {"note_c",  "note_cs", "note_d",  "note_ds", "note_e",  "note_f",
                                             "note_fs", "note_g",  "note_gs", "note_a",  "note_as", "note_b"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VoiceShifter v;
    v.apply_params(c.in);
    // The size must not change, because a new entry would allocate while parameters are applied on
    // the audio thread.
    ASSERT_EQ(v.tune_params().size(), VoiceShifter::kTuneParams);
    EXPECT_EQ(tp(v, "amount"), c.amount);
    EXPECT_EQ(tp(v, "hard_tune"), c.hard);
    EXPECT_EQ(tp(v, "speed_ms"), c.speed);
    EXPECT_EQ(tp(v, "vibrato"), c.vibrato);
    EXPECT_EQ(tp(v, "detune"), c.detune);
    EXPECT_EQ(tp(v, "follow_project"), c.follow);
    EXPECT_EQ(tp(v, "scale"), c.scale);
    // Robot mode leaves the key alone, so the key column of the robot rows is not checked.
    if (c.robot_note < 0) {
      EXPECT_EQ(tp(v, "key"), c.key);
    }
    // The transpose is the pitch limited to an octave either way, whichever switch is on.
    EXPECT_EQ(tp(v, "transpose"), clamp_to(param_or(c.in, "pitch", 0), -12.0, 12.0));
    EXPECT_EQ(tp(v, "mix"), 1);
    EXPECT_EQ(tp(v, "tolerance"), 0);
    EXPECT_EQ(tp(v, "humanize"), 0);
    EXPECT_EQ(tp(v, "voice"), 1);
    EXPECT_EQ(tp(v, "_pkey"), -1);
    EXPECT_EQ(tp(v, "_pscale"), 2);
    // The robot note loses its fraction: 11.6 selects B, where rounding up to 12 would match no
    // switch, and -0.4 selects C. In robot mode exactly one of the twelve is on.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(tp(v, kNotes[k]), c.robot_note < 0 ? 0.0 : k == c.robot_note) << k;
  }
}

TEST(VoiceShifter, LeavingRobotRestoresKeyAndScaleButKeepsTheRobotNotes) {
  VoiceShifter v;
  v.apply_params(voice_map({{"robot", 1}, {"robot_note", 2}, {"key", 7}, {"scale", 3}, {"follow_project", 0}}));
  // The map asks for key 7, but the corrector still has 0 because robot mode does not write it.
  EXPECT_EQ(tp(v, "key"), 0);  // untouched by robot mode
  v.apply_params(voice_map({{"robot", 0}, {"robot_note", 2}, {"key", 7}, {"scale", 3}, {"follow_project", 0}}));
  EXPECT_EQ(tp(v, "follow_project"), 0);
  EXPECT_EQ(tp(v, "key"), 7);
  EXPECT_EQ(tp(v, "scale"), 3);
  // The note switches are not cleared on the way out; leaving robot mode writes the scale, which
  // replaces 13 with 3.
  EXPECT_EQ(tp(v, "note_d"), 1);
  EXPECT_EQ(tp(v, "note_c"), 0);
  EXPECT_EQ(tp(v, "hard_tune"), 0);
}

TEST(VoiceShifter, ProjectKeyIsKeptUntilAMapBringsOne) {
  VoiceShifter v;
  ParamMap m = voice_map();
  m["_pkey"] = 9;
  m["_pscale"] = 1;
  v.apply_params(m);
  EXPECT_EQ(tp(v, "_pkey"), 9);
  EXPECT_EQ(tp(v, "_pscale"), 1);
  v.apply_params(voice_map());  // no project key in this map: the last one stays
  EXPECT_EQ(tp(v, "_pkey"), 9);
  EXPECT_EQ(tp(v, "_pscale"), 1);
  // A map that brings a key without a scale sets the scale back to 2 and does not keep the earlier
  // 1. An old scale is thus never paired with a new key.
  m.erase("_pscale");
  m["_pkey"] = 4;
  v.apply_params(m);
  EXPECT_EQ(tp(v, "_pkey"), 4);
  EXPECT_EQ(tp(v, "_pscale"), 2);
}

TEST(VoiceShifter, LatencyIsTheCorrectorsLookAheadOnlyInMixMode) {
  // The look-ahead is 20 ms for voices 0 and 3, 16 ms for voice 1 and 10 ms for voice 2. At 44.1
  // kHz, 16 ms is 705.6 samples and rounds to 706.
  struct Case {
    float rate;
    double mode, voice;
    std::uint32_t latency;
  } cases[] = {{48000, 0, 1, 0}, {48000, 1, 0, 960}, {48000, 1, 1, 768}, {48000, 1, 2, 480},
               {48000, 1, 3, 960}, {44100, 1, 1, 706}, {96000, 0, 3, 0}, {96000, 1, 2, 960}};
  for (const Case& c : cases) {
    auto v = shifter(voice_map({{"mode", c.mode}, {"voice", c.voice}}), c.rate);
    EXPECT_EQ(v->latency(), c.latency) << c.rate << " " << c.mode << " " << c.voice;
    EXPECT_EQ(v->latency(), v->tune().latency());
  }
  // A rate change reaches the latency through prepare alone.
  auto v = shifter(voice_map({{"mode", 1}}));
  // No map is applied again: prepare has to keep the mode and work out 16 ms at the new rate, 1536
  // samples.
  v->prepare(96000.0f, 1024);
  EXPECT_EQ(v->latency(), 1536u);
}

TEST(VoiceShifter, DelayLinesHold25MsPlusTheLargestBlock) {
  // The sum is rounded up to a power of two, with 4096 as the least. At 192 kHz, 25 ms is 4800
  // samples: a block of 3392 makes exactly 8192 and still fits, while 3393 makes 8193 and doubles
  // the length.
  struct Case {
    float rate;
    std::size_t block, length;
  } cases[] = {{48000, 1024, 4096}, {192000, 1024, 8192}, {44100, 64, 4096}, {96000, 2048, 8192},
               {384000, 4096, 16384}, {8000, 1, 4096}, {192000, 3392, 8192}, {192000, 3393, 16384}};
  for (const Case& c : cases) {
    auto v = shifter(voice_map(), c.rate, c.block);
    EXPECT_EQ(v->delay_length(), c.length) << c.rate << " " << c.block;
    // The smoother has a time constant of 20 ms whatever the block size.
    EXPECT_NEAR(v->smoother_coef(), 1.0 - std::exp(-1.0 / (0.02 * c.rate)), 1e-7);
  }
}

// Sung A3 (57) held, measured after the voice has settled.
TEST(VoiceShifter, ShiftsASungToneAndPutsItOnTheKeyOrTheRobotNote) {
  // For the robot on A, 61.4 lies 4.4 semitones above 57 and 7.6 below 69, so 57 wins; a pitch of
  // 12 then moves the result up to 69. Under quantize, 61.4 plus 3 is 64.4, which lands on 64.
  struct Case {
    const char* what;
    double sung;
    ParamMap map;
    double out;
  } cases[] = {
      {"an octave up", 57.0, voice_map({{"pitch", 12}}), 69.0},
      {"a fifth down", 57.0, voice_map({{"pitch", -7}}), 50.0},
      {"a fraction up, no correction", 61.4, voice_map({{"pitch", 0.5}}), 61.9},
      {"quantized: C#+40 up 3 lands on E", 61.4, voice_map({{"pitch", 3}, {"quantize", 1}}), 64.0},
      {"robot on A, nearest octave", 61.4, voice_map({{"robot", 1}}), 57.0},
      {"robot on A an octave up", 61.4, voice_map({{"robot", 1}, {"pitch", 12}}), 69.0},
      {"robot on C in mix mode", 61.4, voice_map({{"robot", 1}, {"robot_note", 0}, {"mode", 1}}), 60.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto v = shifter(c.map);
    const Stereo out = run(*v, steady(c.sung, 1.5));
    // Three places are measured, so a pitch that is right once but drifts would fail.
    for (double s : {0.8, 1.1, 1.3})
      EXPECT_NEAR(measured_pitch(out.left, static_cast<std::size_t>(s * kRate), 2048, kRate), c.out, 0.05) << s;
    EXPECT_EQ(v->meters()->value(3), 1.0f);
    // The readout is checked apart from the audio, as it could be wrong while the sound is right.
    EXPECT_NEAR(v->meters()->value(7), c.out, 0.1);
  }
}

// The spectral centre of gravity of x[start .. start + n) in Hz, from a plain DFT below 5 kHz.
double centroid_hz(const std::vector<float>& x, std::size_t start, std::size_t n) {
  // Steps of 25 Hz are much finer than the 220 Hz between the harmonics of A3, so no harmonic is
  // skipped. The slice must contain sound: silence would end in 0 / 0.
  double num = 0.0, den = 0.0;
  for (double f = 50.0; f < 5000.0; f += 25.0) {
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      // A Hann window fades the slice out at both ends, so its edges do not smear energy over the
      // spectrum and pull the centre.
      const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);
      const double ph = 2.0 * std::numbers::pi * f * i / kRate;
      re += w * x[start + i] * std::cos(ph);
      im += w * x[start + i] * std::sin(ph);
    }
    const double p = re * re + im * im;
    // Frequencies are weighted by power, so a formant shift moves the mean even while the
    // harmonics stay where they are.
    num += f * p;
    den += p;
  }
  return num / den;
}

TEST(VoiceShifter, FormantShiftMovesTheEnvelopeAndKeepsTheNote) {
  const auto tone = steady(57.0, 1.2);
  const auto neutral = run(*shifter(voice_map()), tone);
  // The neutral run is the yardstick, since the centre depends on the tone itself. Sample 40000 is
  // 0.83 s in, after the voice has settled.
  const double base = centroid_hz(neutral.left, 40000, 4096);
  for (double formant : {-12.0, 12.0}) {
    SCOPED_TRACE(formant);
    const auto out = run(*shifter(voice_map({{"formant", formant}})), tone);
    EXPECT_NEAR(measured_pitch(out.left, 40000, 2048, kRate), 57.0, 0.05);
    // The bounds are relative to the neutral centre: up by more than 1.3 times, or down below
    // 0.77, which is about 1 / 1.3.
    const double c = centroid_hz(out.left, 40000, 4096);
    if (formant > 0) { EXPECT_GT(c, 1.3 * base); }
    else EXPECT_LT(c, 0.77 * base);
  }
}

// A neutral setting is the corrector alone, sample for sample.
TEST(VoiceShifter, NeutralSettingIsTheCorrectorsOutput) {
  auto v = shifter(voice_map({{"pitch", 5}, {"formant", 2}}));
  VocalTune t;
  t.prepare(48000.0f, 1024);
  // The second corrector gets the very map the shifter built, so pitch 5 and formant 2 must be
  // fully expressed in it and the post stage must add nothing.
  t.apply_params(v->tune_params());
  t.reset();
  const auto tone = steady(57.0, 0.5);
  EXPECT_EQ(run(*v, tone).left, run(t, tone).left);
}

// Mix 0 is the input delayed by the reported latency, exactly; mix 0.5 the mean of that and
// the wet signal of the same setting at mix 1; output_db scales both.
TEST(VoiceShifter, PostStageBlendsWithTheAlignedDryInput) {
  const auto tone = steady(57.0, 0.6);
  for (double mode : {0.0, 1.0}) {
    SCOPED_TRACE(mode);
    auto dry = shifter(voice_map({{"pitch", 4}, {"mode", mode}, {"mix", 0}}));
    const std::uint32_t lat = dry->latency();
    EXPECT_EQ(lat, mode > 0 ? 768u : 0u);
    // Blocks of 333 against the 256 used for the wet runs make the delay line read and write at
    // uneven places.
    const auto d = run(*dry, tone, 333);
    for (std::size_t i = 0; i < tone.size(); ++i) ASSERT_EQ(d.left[i], i < lat ? 0.0f : tone[i - lat]) << i;

    const auto wet = run(*shifter(voice_map({{"pitch", 4}, {"mode", mode}})), tone);
    // The first map after prepare sets the smoothers directly, so mix 0.5 and -6 dB hold from
    // sample 0 and can be compared from there.
    const auto half = run(*shifter(voice_map({{"pitch", 4}, {"mode", mode}, {"mix", 0.5}, {"output_db", -6}})), tone);
    const float g = std::pow(10.0f, -6.0f / 20.0f);
    for (std::size_t i = 0; i < tone.size(); ++i) {
      // Dry plus half the way to wet, then the trim. The dry part must be the delayed one, or the
      // two would not line up in mix mode.
      const float want = ((i < lat ? 0.0f : tone[i - lat]) + 0.5f * (wet.left[i] - (i < lat ? 0.0f : tone[i - lat]))) * g;
      ASSERT_NEAR(half.left[i], want, 1e-6f) << i;
    }
  }
}

TEST(VoiceShifter, DriveShaperKeepsQuarterLevelAndSaturatesAboveIt) {
  for (double drive_db : {1.0, 6.0, 24.0, 36.0}) {
    // norm times tanh(0.25 g) is 0.25, which is what keeps the quarter level in place. At 6 dB g
    // is about 1.995 and norm about 0.542.
    const float g = std::pow(10.0f, static_cast<float>(drive_db) / 20.0f), norm = 0.25f / std::tanh(0.25f * g);
    for (float level : {0.25f, -0.25f}) {
      VoiceDriveShaper s;
      s.clear();
      float y = 0.0f;
      // The first call steps up from 0 and returns a mean over that step. Only when the sample
      // repeats does the output settle on the curve itself, hence the four calls.
      for (int i = 0; i < 4; ++i) y = s.process(level, g, norm, 1.0f);
      EXPECT_NEAR(y, level, 1e-5f) << drive_db;
    }
  }
  // Full drive flattens a loud held sample towards the quarter level; u 0 passes it untouched.
  const float g = std::pow(10.0f, 24.0f / 20.0f), norm = 0.25f / std::tanh(0.25f * g);
  VoiceDriveShaper s;
  s.clear();
  // This call moves the stored sample up to 0.9. The next one sees no step, and as tanh(0.9 g) is
  // almost 1 it returns norm, about 0.25.
  s.process(0.9f, g, norm, 1.0f);
  EXPECT_NEAR(s.process(0.9f, g, norm, 1.0f), norm, 1e-4f);
  s.clear();
  EXPECT_EQ(s.process(0.9f, g, norm, 0.0f), 0.9f);
  // A large step takes the difference quotient: the mean of tanh over the step, log cosh(x) / x
  // from 0, which lies between 0 and tanh(x); a step back down is the same mean.
  s.clear();
  // A norm of 1 shows the bare mean: with g about 15.85 it is near 0.956, clearly below tanh(g),
  // which is almost 1.
  const float e = s.process(1.0f, g, 1.0f, 1.0f);
  EXPECT_NEAR(e, std::log(std::cosh(g)) / g, 1e-5f);
  EXPECT_LT(e, std::tanh(g));
  // The stored value is the sample after the drive gain, not the output.
  EXPECT_EQ(s.prev, g);
  EXPECT_NEAR(s.process(0.0f, g, 1.0f, 1.0f), e, 1e-5f);
}

TEST(VoiceShifter, DriveGlidesInOverTheSmoother) {
  // The first map after prepare is where the smoothers start.
  auto v = shifter(voice_map({{"mix", 0.25}, {"output_db", -6}}));
  EXPECT_EQ(v->mix_smoothed(), 0.25f);
  EXPECT_EQ(v->output_smoothed(), std::pow(10.0f, -6.0f / 20.0f));
  v->apply_params(voice_map());
  const auto tone = steady(57.0, 0.3);
  // 0.3 s is 15 time constants, so mix and trim are back at neutral before the drive is changed.
  run(*v, tone);
  v->apply_params(voice_map({{"drive_db", 30}}));  // beyond the catalog's 24: used as it is
  std::vector<float> l(960, 0.1f), r(960, 0.1f);
  v->process(l, r, {});                           // 20 ms: one time constant
  // After one time constant the glide has covered 0.632 of the way, about 18.96 dB.
  EXPECT_NEAR(v->drive_db_smoothed(), 30.0f * (1.0f - std::exp(-1.0f)), 0.05f);
  for (int i = 0; i < 20; ++i) v->process(l, r, {});
  // An exact match is required, which a glide that only creeps closer could not promise.
  EXPECT_EQ(v->drive_db_smoothed(), 30.0f);  // settled and snapped
  // A mix glide ends exactly on its target, so the neutral setting skips the stage again.
  v->apply_params(voice_map({{"mix", 0.5}}));
  for (int i = 0; i < 10; ++i) v->process(l, r, {});
  v->apply_params(voice_map());
  for (int i = 0; i < 30; ++i) v->process(l, r, {});
  EXPECT_EQ(v->mix_smoothed(), 1.0f);
  EXPECT_EQ(v->drive_db_smoothed(), 0.0f);
  v->apply_params(voice_map({{"drive_db", 50}}));
  v->reset();
  // Reset jumps straight to the target without a glide, and it shows the limit: 50 dB is held to
  // 36.
  EXPECT_EQ(v->drive_db_smoothed(), 36.0f);
}

TEST(VoiceShifter, EmptyBlockLeavesTheWritePosition) {
  // Mix 0.5 keeps the setting away from neutral, where the post stage is skipped.
  auto v = shifter(voice_map({{"mix", 0.5}}));
  std::vector<float> l(100, 0.2f), r(100, 0.2f);
  v->process(l, r, {});
  EXPECT_EQ(v->write_pos(), 100u);
  v->process({}, {}, {});
  EXPECT_EQ(v->write_pos(), 100u);
  for (int i = 0; i < 41; ++i) v->process(l, r, {});
  // One block and 41 more make 4200 samples. The line is 4096 long here, so the position has
  // wrapped round to 104.
  EXPECT_EQ(v->write_pos(), 4200u % v->delay_length());
  v->reset();
  EXPECT_EQ(v->write_pos(), 0u);
}

TEST(VoiceShifter, ProcessAndParameterChangesDoNotAllocate) {
  auto v = shifter(voice_map({{"pitch", 7}, {"drive_db", 6}, {"mix", 0.7}}));
  const auto tone = steady(57.0, 0.5);
  std::vector<float> l(tone), r(tone);
  // This map is built before counting starts. It changes mode, formant, robot and project key at
  // once, to reach as many branches of apply_params as one call can.
  const ParamMap robot = voice_map({{"robot", 1}, {"mode", 1}, {"formant", 3}, {"_pkey", 2}, {"_pscale", 0}});
  test::start_counting_allocations();
  for (std::size_t o = 0; o < tone.size(); o += 512) {
    const std::size_t n = std::min<std::size_t>(512, tone.size() - o);
    v->process({l.data() + o, n}, {r.data() + o, n}, {});
    // 12288 is 24 blocks of 512, so the loop hits it exactly; another block size could step over
    // it and the change would never happen.
    if (o == 12288) v->apply_params(robot);
  }
  v->reset();
  EXPECT_EQ(test::stop_counting_allocations(), 0);
  // The mix mode look-ahead of 768 proves that the robot map was really applied during the counted
  // stretch.
  EXPECT_EQ(v->latency(), 768u);
}

}  // namespace
}  // namespace hm
