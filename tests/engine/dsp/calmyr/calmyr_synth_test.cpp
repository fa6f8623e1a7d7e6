// The Calmyr device driven as the shell drives it: prepare, parameters, blocks of events.
#include <gtest/gtest.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/dsp/calmyr/calmyr_params.h"
#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/dsp/calmyr/row_ids.h"
#include "engine/registry/registry.h"
#include "support/alloc_count.h"

namespace hm {
namespace {

namespace r = calmyr_row;

// The sample counts in the tests come from this rate. A 1/16 step at 120 BPM lasts 0.125 s, or
// 6000 samples, and 70 ms is 3360 samples.
constexpr float kRate = 48000.0f;

struct Out {
  std::vector<float> left, right;
};

// Holds one synth and one process context for a test. Both keep their state from one run to the
// next, so a test can play a note in one block and look at the result in a later one.
class Calmyr : public ::testing::Test {
 protected:
  // prepare comes first, then the empty map puts the rows at their defaults. Some tests call this
  // again in a loop and add reset, so that sound and keys of the previous case don't carry over.
  void SetUp() override {
    synth.prepare(kRate, 1024);
    synth.apply_params({});
    taps = synth.meters();
  }
  void set(std::size_t row, double value) { synth.set_param(row, value); }
  // Renders n frames in one block with the events given.
  Out run(std::size_t n, std::vector<NoteEvent> events = {}) {
    // Prefilled with 7, a value outside full scale, so samples that process fails to write don't
    // pass for silence.
    Out o{std::vector<float>(n, 7.0f), std::vector<float>(n, 7.0f)};
    ctx.events = events;
    synth.process(o.left, o.right, ctx);
    // Moves the song position on as a host would, and leaves it alone while the transport is
    // stopped.
    if (ctx.playing) ctx.position += n;
    return o;
  }
  // Renders n frames in blocks of `block` frames, the events in the first block.
  Out run_blocks(std::size_t n, std::size_t block, std::vector<NoteEvent> first = {}) {
    Out all;
    for (std::size_t at = 0; at < n; at += block) {
      Out o = run(std::min(block, n - at), at == 0 ? first : std::vector<NoteEvent>{});
      all.left.insert(all.left.end(), o.left.begin(), o.left.end());
      all.right.insert(all.right.end(), o.right.begin(), o.right.end());
    }
    return all;
  }
  // Gives the value as of the last block run; read it after run, not before.
  float readout(std::size_t i) const { return taps->value(i); }

  CalmyrSynth synth;
  ProcessContext ctx;
  std::shared_ptr<TapSet> taps;
};

// at is the frame offset inside the block that carries the event. A velocity of 0 makes this a
// release, which the MIDI test relies on.
NoteEvent on(std::uint8_t note, std::uint8_t vel = 100, std::uint32_t at = 0) { return {at, 0x90, note, vel, 3}; }
NoteEvent off(std::uint8_t note, std::uint32_t at = 0) { return {at, 0x80, note, 0, 3}; }
NoteEvent cc(std::uint8_t number, std::uint8_t value, std::uint32_t at = 0) { return {at, 0xB0, number, value, 3}; }

// Frequency from the rising zero crossings of the second half of a signal.
double frequency(const std::vector<float>& x) {
  // The second half is used so that the attack has settled. A crossing is placed between two
  // samples by a straight line: from -0.1 to 0.3 it lies 0.25 of a sample after the first. The
  // condition makes the two samples differ, so the division is never by zero.
  std::vector<double> crossings;
  for (std::size_t i = x.size() / 2; i + 1 < x.size(); ++i)
    if (x[i] <= 0.0f && x[i + 1] > 0.0f) crossings.push_back(double(i) + x[i] / double(x[i] - x[i + 1]));
  // One crossing gives no period, so silence and constant signals report 0.
  if (crossings.size() < 2) return 0.0;
  return double(crossings.size() - 1) * kRate / (crossings.back() - crossings.front());
}

TEST(CalmyrRows, TheEngineReadsTheRowsItNames) {
  // The engine reads rows by these constants while the table is found by name, so the two must
  // agree or a setting would drive the wrong part. The index arguments start at 0 and the names at
  // 1: osc(2, ...) is osc3 and step(15, ...) is seq_s16. First and last members are picked to
  // catch a shifted family.
  const std::pair<std::size_t, const char*> rows[] = {
      {r::level_db, "level_db"}, {r::env_trigger, "env_trigger"}, {r::osc(0, r::osc_wave), "osc1_wave"},
      {r::osc(2, r::osc_fine), "osc3_fine"}, {r::osc2_sync, "osc2_sync"}, {r::filter_velocity, "filter_velocity"},
      {r::env(0, r::env_attack), "fenv_attack_ms"}, {r::env(1, r::env_velocity), "aenv_velocity"},
      {r::lfo(0, r::lfo_shape), "lfo1_shape"}, {r::lfo(1, r::lfo_retrig), "lfo2_retrig"},
      {r::mod(0, r::mod_src), "mod1_src"}, {r::mod(5, r::mod_wheel), "mod6_wheel"}, {r::arp_on, "arp_on"},
      {r::seq_latch, "seq_latch"}, {r::step(0, r::step_note), "seq_s1_note"}, {r::step(15, r::step_glide), "seq_s16_glide"},
      {r::out_drive, "out_drive"}, {r::delay_tone, "delay_tone"}, {r::spring_tone, "spring_tone"},
  };
  for (const auto& [row, name] : rows) EXPECT_EQ(calmyr_param_index(name), row) << name;
}

TEST(CalmyrShaping, SoftClipAndTheOutputKnee) {
  // These points fit x(27 + x²) / (27 + 9x²): 1 gives 28/36 and 3 gives 108/108 = 1. Beyond 3 the
  // result stays at 1, with the sign of the input kept.
  const std::pair<float, float> clip[] = {{0.0f, 0.0f}, {1.0f, 28.0f / 36.0f}, {-1.0f, -28.0f / 36.0f},
                                          {3.0f, 1.0f}, {5.0f, 1.0f}, {-100.0f, -1.0f}};
  for (auto [x, y] : clip) EXPECT_NEAR(soft_clip(x), y, 1e-6f) << x;
  // Up to 0.708 the knee passes samples unchanged. Above that it bends towards 1, so 1.0 comes out
  // as 0.9351 and 50 doesn't exceed 1.
  const std::pair<float, float> knee[] = {{0.5f, 0.5f}, {0.708f, 0.708f}, {1.0f, 0.9351f}, {-1.0f, -0.9351f}, {50.0f, 1.0f}};
  for (auto [x, y] : knee) EXPECT_NEAR(output_knee(x), y, 1e-4f) << x;
}

TEST(CalmyrShaping, TheLanesSaturateAsOneValueAtATime) {
  const float xs[] = {0.0f, -0.0f, 0.3f, 2.9f, 3.5f, 4.97f, 4.98f, -4.99f, -3.2f, 1e30f,
                      std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float x : xs) {
    // The four lanes get different inputs, so one call can mix values on both sides of the
    // clipping point. With x = 3.5 the lanes hold 3.5, -3.5, 1.75 and 7, which shows that a lane
    // is clipped by its own value.
    const Lanes lanes = soft_clip(Lanes{x, -x, x * 0.5f, x * 2.0f});
    const float one[] = {soft_clip(x), soft_clip(-x), soft_clip(x * 0.5f), soft_clip(x * 2.0f)};
    for (int l = 0; l < 4; ++l) {
      const float lane = lanes[l];
      // A NaN stays a NaN; which sign bit it carries is the compiler's choice.
      if (std::isnan(one[l])) {
        EXPECT_TRUE(std::isnan(lane)) << x << " lane " << l;
        continue;
      }
      // Compares bytes, since == would treat 0 and -0 as equal and hide a lost sign.
      EXPECT_EQ(std::memcmp(&lane, &one[l], sizeof(float)), 0) << x << " lane " << l;
    }
  }
}

// Decimating a run of pairs at once gives the outputs of one call per pair, bit for bit, across
// its chunks and with the ring carried between runs of any length.
TEST(CalmyrDecimator, ARunOfPairsMatchesOneCallPerPair) {
  // Both start from the same fresh state; from then on the ring contents must stay equal, or a
  // later run gives other samples.
  HalfbandDecimator single, block;
  std::uint32_t noise = 99;
  std::vector<float> in(2 * 700), expected(700), got(700);
  for (float& x : in) x = xorshift_value(noise);
  for (std::size_t p = 0; p < 700; ++p) expected[p] = single.process(in[2 * p], in[2 * p + 1]);
  std::size_t at = 0;
  // The runs sit around likely chunk borders, with 7, 8 and 9 or 129, and add up to 700 pairs. The
  // check below guards that sum when a run is changed.
  for (std::size_t run : {1, 7, 8, 9, 300, 2, 129, 244}) {
    // A run is counted in pairs, so the input moves on by two samples for each output.
    block.process_block(in.data() + 2 * at, run, got.data() + at);
    at += run;
  }
  ASSERT_EQ(at, 700u);
  for (std::size_t p = 0; p < 700; ++p) ASSERT_EQ(got[p], expected[p]) << p;
}

TEST_F(Calmyr, StoresValuesClampedRoundedAndDefaultedWhenNotFinite) {
  // 195 is one past the last row. The call still returns true, so the result can't be used to
  // detect a wrong row number.
  EXPECT_TRUE(synth.set_param(195, 3.0));
  EXPECT_TRUE(synth.set_param(r::slope, 1.6));
  EXPECT_EQ(synth.value(r::slope), 2.0f);
  EXPECT_TRUE(synth.set_param(r::cutoff, 1e9));
  EXPECT_EQ(synth.value(r::cutoff), 20000.0f);
  // NaN brings back the row's default; it isn't stored and the previous value isn't kept.
  synth.set_param(r::resonance, std::numeric_limits<double>::quiet_NaN());
  EXPECT_FLOAT_EQ(synth.value(r::resonance), 0.15f);
  // Infinity counts as not finite, so level_db goes to its default of -6 and not to the top of its
  // range.
  synth.apply_params({{"level_db", std::numeric_limits<double>::infinity()}, {"voicing", 0.5}});
  EXPECT_EQ(synth.value(r::level_db), -6.0f);
  EXPECT_EQ(synth.value(r::voicing), 1.0f);  // halves away from zero
  // Rows missing from the map return to their defaults. The cutoff set to 20000 above is 1200
  // again after this.
  synth.apply_params({});
  const std::pair<std::size_t, float> defaults[] = {{r::level_db, -6.0f}, {r::cutoff, 1200.0f}, {r::resonance, 0.15f},
                                                     {r::osc(1, r::osc_fine), 6.0f}, {r::osc(2, r::osc_fine), -5.0f}};
  for (auto [row, v] : defaults) EXPECT_FLOAT_EQ(synth.value(row), v) << row;
}

TEST(CalmyrDevice, RegistryBuildsItUnderBothIdsWithItsLatency) {
  for (const char* id : {"calmyr", "galdren"}) {
    // Both ids must work, and the latency is the same 24 frames at either rate, also after a
    // second prepare on the same device.
    DeviceBox d = create_device(id);
    ASSERT_TRUE(d) << id;
    for (float rate : {44100.0f, 96000.0f}) {
      d->prepare(rate, 512);
      EXPECT_EQ(d->latency(), 24u);
    }
  }
}

TEST_F(Calmyr, SilentAndAsleepBeforeTheFirstNoteAfterPrepareOrReset) {
  for (int pass = 0; pass < 2; ++pass) {
    Out o = run(300);
    for (std::size_t i = 0; i < o.left.size(); ++i) ASSERT_TRUE(o.left[i] == 0.0f && o.right[i] == 0.0f) << i;
    EXPECT_EQ(readout(kReadIdle), 1.0f);
    EXPECT_EQ(readout(kReadStep), -1.0f);
    run(2000, {on(60)});
    EXPECT_EQ(readout(kReadIdle), 0.0f);
    synth.reset();
  }
}

TEST_F(Calmyr, Osc1AloneSoundsNote69At440Hz) {
  set(r::age, 0);
  set(r::mix_osc2, 0);
  set(r::cutoff, 20000);
  set(r::env_amount, 0);
  Out o = run(48000, {on(69)});
  EXPECT_NEAR(frequency(o.left), 440.0, 0.2);
  EXPECT_EQ(readout(kReadPitch1), 69.0f);
}

TEST_F(Calmyr, DuoSoundsTheTwoLatestKeysLowerOnVoiceOne) {
  set(r::voicing, 1);
  run(64, {on(60), on(67), on(64)});
  EXPECT_EQ(readout(kReadVoices), 2.0f);
  EXPECT_EQ(synth.glide(0).value, 64.0f);
  EXPECT_EQ(synth.glide(1).value, 67.0f);
  run(64, {off(67)});
  EXPECT_EQ(synth.glide(0).value, 60.0f);
  EXPECT_EQ(synth.glide(1).value, 64.0f);
  set(r::voicing, 0);
  run(64);
  EXPECT_EQ(readout(kReadVoices), 1.0f);
}

TEST_F(Calmyr, OnlyANoteAfterASoundedOneGlides) {
  set(r::glide_ms, 200);
  set(r::glide_curve, 0);
  for (int pass = 0; pass < 2; ++pass) {
    run(64, {on(48)});
    EXPECT_EQ(synth.glide(0).value, 48.0f) << "the first note jumps";
    run(64, {on(60)});
    EXPECT_GT(synth.glide(0).value, 48.0f);
    EXPECT_LT(synth.glide(0).value, 60.0f);
    synth.reset();
  }
}

TEST_F(Calmyr, ASlidingSequencerStepGlidesIn70MsWithTheGlideOff) {
  set(r::glide_curve, 0);
  set(r::seq_on, 1);
  set(r::seq_length, 2);
  set(r::step(0, r::step_glide), 1);
  set(r::step(1, r::step_note), 12);
  // 1/16 at 120 BPM: the second step comes 6000 samples after the first.
  run(6100, {on(60)});
  EXPECT_EQ(synth.glide(0).target, 72.0f);
  EXPECT_EQ(synth.glide(0).total, 3360u);  // 70 ms
  EXPECT_LT(synth.glide(0).value, 72.0f);
}

TEST_F(Calmyr, AttackReachesFullLevelAtItsTime) {
  set(r::env(1, r::env_attack), 10);  // 480 samples
  run(470, {on(60)});
  EXPECT_EQ(synth.amp_envelope().stage, CalmyrEnvelope::attack);
  EXPECT_LT(synth.amp_envelope().level, 1.0f);
  run(20);
  EXPECT_NE(synth.amp_envelope().stage, CalmyrEnvelope::attack);
}

TEST_F(Calmyr, FullResonanceAtTheSteepestSlopeRingsWithinBounds) {
  auto level = [&](double resonance) {
    CalmyrSynth s;
    s.prepare(kRate, 1024);
    s.apply_params({{"slope", 3}, {"resonance", resonance}, {"mix_osc1", 0}, {"mix_osc2", 0}, {"mix_noise", 0.02},
                    {"env_amount", 0}, {"level_db", 12}});
    std::vector<float> l(48000), rr(48000);
    ProcessContext c;
    std::vector<NoteEvent> e{on(60)};
    c.events = e;
    s.process(l, rr, c);
    double sum = 0;
    for (float x : l) {
      EXPECT_TRUE(std::isfinite(x));
      EXPECT_LE(std::fabs(x), 1.0f);
      sum += double(x) * x;
    }
    return std::sqrt(sum / l.size());
  };
  EXPECT_GT(level(1.0), 10.0 * level(0.0));
}

TEST_F(Calmyr, DryIsMonoAndHotSettingsStayInsideFullScale) {
  for (auto [row, v] : {std::pair{r::level_db, 12.0}, {r::out_drive, 1.0}, {r::drive, 1.0}, {r::feedback, 1.0},
                        {r::mix_noise, 1.0}, {r::mix_sub, 1.0}})
    set(row, v);
  Out o = run(24000, {on(40, 127), on(52, 127)});
  EXPECT_EQ(0, std::memcmp(o.left.data(), o.right.data(), o.left.size() * sizeof(float)));
  float peak = 0;
  for (float x : o.left) peak = std::max(peak, std::fabs(x));
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.5f);
}

TEST_F(Calmyr, SleepsAfterSilenceLongerWithATail) {
  struct Case {
    std::size_t row;
    double expected_s;
  };
  for (Case c : {Case{r::level_db, 0.05}, Case{r::delay_on, 4.0}, Case{r::spring_on, 4.0}}) {
    SetUp();
    synth.reset();
    set(r::delay_on, 0);
    set(r::spring_on, 0);
    set(r::delay_mix, 0);
    set(r::spring_mix, 0);
    if (c.row != r::level_db) set(c.row, 1);
    set(r::env(1, r::env_release), 1);
    run(480, {on(60), off(60, 240)});
    std::size_t silent_from = 0, frames = 0;
    while (readout(kReadIdle) == 0.0f && frames < 6 * 48000) {
      run(64);
      frames += 64;
      if (!synth.amp_envelope().active() && silent_from == 0) silent_from = frames;
    }
    const double slept_after = double(frames - silent_from) / kRate;
    EXPECT_NEAR(slept_after, c.expected_s, 0.01) << c.row;
    Out o = run(64);
    EXPECT_EQ(o.left[63], 0.0f);
  }
}

TEST_F(Calmyr, MidiMessagesOfTheVoice) {
  run(64, {on(60), on(64, 0)});  // velocity 0 releases a key that is not held: nothing
  EXPECT_EQ(readout(kReadHeld), 1.0f);
  run(64, {on(60, 0)});
  EXPECT_EQ(readout(kReadHeld), 0.0f);
  for (std::uint8_t number : {120, 123}) {
    run(64, {on(60), on(62)});
    run(64, {cc(number, 0)});
    EXPECT_EQ(readout(kReadHeld), 0.0f) << int(number);
    EXPECT_EQ(synth.amp_envelope().stage, CalmyrEnvelope::release);
  }
}

TEST(CalmyrMidi, TheWheelDrivesWheelRowsAndThePedalIsIgnored) {
  auto render = [](std::vector<NoteEvent> events) {
    CalmyrSynth s;
    s.prepare(kRate, 1024);
    s.apply_params({});  // matrix row 1: vibrato on the wheel
    std::vector<float> l(24000), rr(24000);
    ProcessContext c;
    c.events = events;
    s.process(l, rr, c);
    return l;
  };
  const auto plain = render({on(60), off(60, 12000)});
  EXPECT_EQ(render({cc(64, 127), on(60), off(60, 12000)}), plain);
  EXPECT_NE(render({cc(1, 127), on(60), off(60, 12000)}), plain);
}

TEST_F(Calmyr, KeysHeldWhenThePatternComesOnAreReleased) {
  run(64, {on(60)});
  set(r::seq_on, 1);
  run(64);
  EXPECT_EQ(readout(kReadHeld), 0.0f);
  EXPECT_EQ(synth.amp_envelope().stage, CalmyrEnvelope::release);
  run(64, {on(62)});  // the pattern now plays the key
  EXPECT_EQ(readout(kReadClockRunning), 1.0f);
  set(r::seq_on, 0);
  run(64);
  EXPECT_EQ(readout(kReadClockRunning), 0.0f);
  EXPECT_EQ(readout(kReadHeld), 0.0f);
}

TEST_F(Calmyr, ThePatternFollowsTheTransportGrid) {
  set(r::arp_on, 1);
  ctx.playing = true;
  ctx.position = 1000;  // 1/16 at 120 BPM: steps every 6000 samples from the song start
  run(4000, {on(60)});
  EXPECT_EQ(synth.amp_envelope().level, 0.0f);
  EXPECT_EQ(readout(kReadClockRunning), 1.0f);
  run(1500);  // past 6000
  EXPECT_GT(synth.amp_envelope().level, 0.0f);
  EXPECT_EQ(readout(kReadStep), 1.0f);
}

TEST_F(Calmyr, AnUnusableTempoCountsAs120AndASlowOneAsOne) {
  struct Case {
    double tempo;
    float step_after_7000;
  };
  for (Case c : {Case{120, 1}, Case{std::numeric_limits<double>::quiet_NaN(), 1}, Case{0.0, 0}, Case{0.5, 0}}) {
    SetUp();
    synth.reset();
    set(r::arp_on, 1);
    ctx.tempo = c.tempo;
    run(7000, {on(60)});
    EXPECT_EQ(readout(kReadStep), c.step_after_7000) << c.tempo;
  }
}

TEST_F(Calmyr, ReadoutsAndScopeWhilePlaying) {
  set(r::transpose, 2);
  run(4800, {on(57, 90)});
  EXPECT_EQ(readout(kReadNoteOns), 1.0f);
  EXPECT_EQ(readout(kReadLastNote), 57.0f);
  EXPECT_EQ(readout(kReadPitch1), 59.0f);
  EXPECT_GT(readout(kReadPeak), 0.0f);
  EXPECT_GT(readout(kReadCutoffHz), 20.0f);
  EXPECT_GT(readout(kReadAmpEnv), 0.0f);
  EXPECT_NEAR(readout(kReadResonance), 0.15f, 1e-4f);
  EXPECT_EQ(taps->taps.at(0).count(), 4800u);
}

#if defined(__SSE__)
unsigned g_block_mode = 0;

// Driven directly, with no shell around it: every block runs with subnormals flushed (flush-to-zero
// and denormals-are-zero) and the caller's mode comes back.
TEST_F(Calmyr, BlocksRunFlushedAndTheCallersModeComesBack) {
  const unsigned caller = _mm_getcsr();
  const unsigned before = caller & ~0x8040u;
  g_block_mode = 0;
  set_calmyr_block_probe([] { g_block_mode = _mm_getcsr(); });
  _mm_setcsr(before);
  run(256, {on(60)});
  const unsigned after = _mm_getcsr();
  _mm_setcsr(caller);
  set_calmyr_block_probe(nullptr);
  EXPECT_EQ(after, before);
  EXPECT_EQ(g_block_mode & 0x8040u, 0x8040u);
}
#endif

TEST_F(Calmyr, ProcessAllocatesNothing) {
  for (auto [row, v] : {std::pair{r::voicing, 1.0}, {r::delay_on, 1.0}, {r::spring_on, 1.0}, {r::arp_on, 1.0},
                        {r::out_drive, 0.5}})
    set(row, v);
  run(512, {on(60)});
  std::vector<float> l(512), rr(512);
  const std::vector<NoteEvent> events{on(64), cc(1, 90), {10, 0xE0, 0, 80, 3}, off(64, 300)};
  ctx.events = events;
  test::start_counting_allocations();
  for (int i = 0; i < 20; ++i) synth.process(l, rr, ctx);
  EXPECT_EQ(test::stop_counting_allocations(), 0);
  test::start_counting_allocations();
  synth.reset();
  EXPECT_EQ(test::stop_counting_allocations(), 0);
  test::start_counting_allocations();
  synth.process(l, rr, ctx);
  EXPECT_EQ(test::stop_counting_allocations(), 0);
}

}  // namespace
}  // namespace hm
