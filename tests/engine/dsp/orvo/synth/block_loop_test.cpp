/*
 * Sends note, controller and bend events through the block loop and checks which voices they reach
 * and at which sample. Probe voices record their renders, releases and note changes, so the tests
 * read the loop's decisions from them rather than from audio. Key state, pedal state and the mono
 * stack live in the synth and carry over from one run_block call to the next, and many tests rely
 * on this by pressing in one block and releasing in a later one.
 */
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <limits>

#include "engine/dsp/tap/tap.h"
#include "tests/engine/dsp/orvo/synth/probe_voice.h"

namespace hm {
namespace {

// ProbeVoice::dc is static and shared by all probes, so it is cleared before each test lest a
// level set by an earlier one leak in.
class OrvoBlockLoop : public testing::Test {
 protected:
  void SetUp() override { ProbeVoice::dc = 0.0f; }
};

// Counts voices matching both note and state, since in poly mode one key can own several voices.
std::size_t sounding_with(const ProbeSynth& s, std::uint8_t note, OrvoVoiceState state) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < kOrvoVoiceCount; ++i)
    n += s.voice(i).note == note && s.voice(i).state == state;
  return n;
}

TEST_F(OrvoBlockLoop, AFreshDeviceIsSilentAndAsleep) {
  auto s = make_probe_synth();
  // A voice that rendered would now add 0.5, so zero output shows that none ran.
  ProbeVoice::dc = 0.5f;
  std::vector<float> r;
  const std::vector<float> l = run_block(*s, {}, 100, &r);
  for (std::size_t i = 0; i < l.size(); ++i) {
    ASSERT_EQ(l[i], 0.0f);
    ASSERT_EQ(r[i], 0.0f);
  }
  EXPECT_EQ(s->meters()->value(kOrvoReadoutIdle), 1.0f);
  EXPECT_EQ(s->meters()->value(kOrvoReadoutVoices), 0.0f);
}

TEST_F(OrvoBlockLoop, VelocityZeroIsANoteOff) {
  auto a = make_probe_synth(), b = make_probe_synth();
  run_block(*a, {on(0, 60), off(10, 60)});
  // A note-on with velocity 0 must release the voice and clear the held key just as the note-off
  // in the other synth does.
  run_block(*b, {on(0, 60), on(10, 60, 0)});
  EXPECT_EQ(a->voice(0).releases, 1);
  EXPECT_EQ(b->voice(0).releases, 1);
  EXPECT_EQ(a->held_keys(), b->held_keys());
}

TEST_F(OrvoBlockLoop, PolyPedalKeepsReleasedKeysUntilItLifts) {
  auto s = make_probe_synth();
  // Controller 64 counts as down from value 64 and as up at 63; the two blocks test both sides of
  // that edge.
  run_block(*s, {cc(0, 64, 64), on(1, 60), off(2, 60)});
  EXPECT_TRUE(s->sustained(60));
  EXPECT_EQ(sounding_with(*s, 60, OrvoVoiceState::held), 1u);
  run_block(*s, {cc(0, 64, 63)});
  EXPECT_EQ(sounding_with(*s, 60, OrvoVoiceState::held), 0u);
  EXPECT_FALSE(s->sustained(60));
}

TEST_F(OrvoBlockLoop, PolyKeyStruckAgainUnderThePedalOutlivesIt) {
  auto s = make_probe_synth();
  // The second strike starts another voice and makes the key truly held again, which takes away
  // its sustained mark. Lifting the pedal therefore releases neither voice, and the next note-off
  // releases both.
  run_block(*s, {cc(0, 64, 127), on(1, 60), off(2, 60), on(3, 60)});
  EXPECT_FALSE(s->sustained(60));
  EXPECT_EQ(sounding_with(*s, 60, OrvoVoiceState::held), 2u);
  run_block(*s, {cc(0, 64, 0)});
  EXPECT_EQ(sounding_with(*s, 60, OrvoVoiceState::held), 2u);
  run_block(*s, {off(0, 60)});
  EXPECT_EQ(sounding_with(*s, 60, OrvoVoiceState::held), 0u);
}

TEST_F(OrvoBlockLoop, MonoPedalAndRestrike) {
  auto s = make_probe_synth({{"mode", 1}});
  run_block(*s, {cc(0, 64, 100), on(1, 60), off(2, 60)});
  EXPECT_EQ(s->voice(0).state, OrvoVoiceState::held);
  EXPECT_TRUE(s->sustained(60));
  // Striking the key again before the pedal lifts one sample later makes it a held key, so the
  // voice stays until the real note-off.
  run_block(*s, {on(0, 60), cc(1, 64, 0)});
  EXPECT_EQ(s->voice(0).state, OrvoVoiceState::held);
  run_block(*s, {off(0, 60)});
  EXPECT_EQ(s->voice(0).releases, 1);
}

TEST_F(OrvoBlockLoop, MonoReturnsToTheHeldKeyLegatoSlidesBack) {
  // Mode 1 restarts the voice on the way back to 48, mode 2 changes the note without a restart.
  // Both give the voice a newer stamp, and neither counts as a release.
  for (double mode : {1.0, 2.0}) {
    auto s = make_probe_synth({{"mode", mode}});
    run_block(*s, {on(0, 48), on(1, 52)});
    const std::uint64_t stamp = s->voice(0).stamp;
    run_block(*s, {off(0, 52)});
    const ProbeVoice& v = s->voice(0);
    EXPECT_EQ(v.note, 48) << mode;
    EXPECT_EQ(v.last_change_restarted, mode == 1.0) << mode;
    EXPECT_GT(v.stamp, stamp);
    EXPECT_EQ(s->last_note(), 48.0f);
    EXPECT_EQ(v.releases, 0);
  }
}

TEST_F(OrvoBlockLoop, MonoStackForgetsTheOldestOf33) {
  auto s = make_probe_synth({{"mode", 1}});
  std::vector<NoteEvent> down;
  // Keys 40 to 72 go down, and the 33rd pushes key 40 out of the 32-entry stack.
  for (std::uint8_t k = 0; k < 33; ++k) down.push_back(on(0, 40 + k));
  run_block(*s, down);
  EXPECT_EQ(s->stacked_notes(), 32u);
  // Letting go from 72 down to 41 walks back through the stack. After 41 it is empty, so the voice
  // is released although key 40 was never let go.
  for (int k = 32; k >= 1; --k) {
    run_block(*s, {off(0, static_cast<std::uint8_t>(40 + k))});
    EXPECT_NE(s->voice(0).note, 40) << k;
  }
  EXPECT_EQ(s->voice(0).releases, 1);
  // Releasing a key voice 0 does not play only takes it off the stack.
  auto t = make_probe_synth({{"mode", 1}});
  run_block(*t, {on(0, 40), on(0, 41), off(0, 40)});
  EXPECT_EQ(t->voice(0).note, 41);
  EXPECT_EQ(t->stacked_notes(), 1u);
  EXPECT_EQ(t->voice(0).changes, 1);
}

TEST_F(OrvoBlockLoop, AllNotesOffForgetsKeysUnderThePedal) {
  auto s = make_probe_synth({{"mode", 1}});
  // Controller 123 releases the voice despite the pedal and lifts the pedal as well. The note-off
  // that follows for key 60 finds nothing held and must leave the count at zero.
  run_block(*s, {cc(0, 64, 127), on(0, 60), on(1, 64), cc(2, 123, 0)});
  EXPECT_EQ(s->voice(0).releases, 1);
  EXPECT_FALSE(s->pedal_down());
  EXPECT_EQ(s->held_keys(), 0u);
  EXPECT_EQ(s->stacked_notes(), 0u);
  run_block(*s, {off(0, 60)});
  EXPECT_EQ(s->held_keys(), 0u);
}

TEST_F(OrvoBlockLoop, ControllersAndBendReachTheirChannels) {
  auto s = make_probe_synth();
  // The bend value is the second data byte times 128 plus the first, less 8192, over 8192: 7F 7F
  // gives 8191/8192 and 00 00 gives -1. Bend on channel 0 applies to the whole device, so its
  // per-channel entry stays 0.
  run_block(*s, {{0, 0xE0, 0x7F, 0x7F, 3}, {0, 0xE3, 0x00, 0x00, 3}, {0, 0xB5, 74, 127, 3}, {0, 0xD2, 64, 0, 2}});
  const OrvoVoiceContext& c = s->context();
  EXPECT_EQ(c.channel_bend[3], -1.0f);
  EXPECT_EQ(c.channel_bend[0], 0.0f);
  EXPECT_EQ(c.channel_slide[5], 1.0f);
  EXPECT_FLOAT_EQ(c.channel_pressure[2], 64 / 127.0f);
  // Channel-wide bend 8191/8192 reaches the smoothed entry once the engine is awake.
  run_block(*s, {on(0, 60)}, 4800);
  EXPECT_NEAR(s->context().smoothed[kOrvoSmoothedBend], 8191.0f / 8192.0f, 1e-4f);
  // Data bytes 00 40 make 64 * 128 = 8192, the centre, so the bend glides back to zero.
  run_block(*s, {{0, 0xE0, 0x00, 0x40, 3}}, 4800);
  EXPECT_NEAR(s->context().smoothed[kOrvoSmoothedBend], 0.0f, 1e-4f);
}

TEST_F(OrvoBlockLoop, EventsOutOfOrderCutTheBlockWhereTheyCan) {
  auto s = make_probe_synth();
  run_block(*s, {on(0, 60)}, 16);
  ProbeVoice& v = s->voice(0);
  v.renders.clear();
  // The first event cuts the block at sample 10. The one stamped 5 is then already past and takes
  // effect at 10 too, so voice 2 renders only the last 6 samples.
  run_block(*s, {on(10, 61), on(5, 62), off(20, 60)}, 16);
  EXPECT_EQ(v.renders, (std::vector<std::size_t>{10, 6}));
  EXPECT_EQ(v.state, OrvoVoiceState::releasing);  // the late event comes after the last sample
  EXPECT_EQ(s->voice(2).renders, (std::vector<std::size_t>{6}));
}

// Driven directly, with no shell around it: the block runs with subnormals flushed (flush-to-zero
// and denormals-are-zero) and the caller's mode comes back.
TEST_F(OrvoBlockLoop, ProcessesTheShorterBufferFlushedAndRestoresTheFloatMode) {
  auto s = make_probe_synth({{"level_db", 0}});
  ProbeVoice::dc = 0.25f;
  const unsigned caller = _mm_getcsr();
  // 0x8000 is flush-to-zero and 0x0040 is denormals-are-zero. Both are cleared first, so finding
  // them set inside the voice shows that process turned them on.
  const unsigned before = caller & ~0x8040u;
  _mm_setcsr(before);
  // The left buffer is longer than the right, so 24 samples are rendered, as 16 + 8. The fill of
  // 3.0 makes any sample left untouched stand out.
  std::vector<float> l(40, 3.0f), r(24, 3.0f);
  const NoteEvent e = on(0, 60);
  ProcessContext ctx;
  ctx.events = std::span(&e, 1);
  // A tempo that is not a number must be replaced by 120 before the voices see it.
  ctx.tempo = std::numeric_limits<double>::quiet_NaN();
  s->process(l, r, ctx);
  const unsigned after = _mm_getcsr();
  // Puts the thread's own mode back so that later tests do not run with the altered one.
  _mm_setcsr(caller);
  EXPECT_EQ(after, before);
  EXPECT_EQ(s->voice(0).float_mode & 0x8040u, 0x8040u);
  EXPECT_EQ(s->context().tempo, 120.0f);
  EXPECT_EQ(s->voice(0).renders, (std::vector<std::size_t>{16, 8}));
  EXPECT_EQ(l[30], 0.0f);  // cleared, never rendered
  EXPECT_NEAR(r[23], 0.25f, 1e-6f);
}

}  // namespace
}  // namespace hm
