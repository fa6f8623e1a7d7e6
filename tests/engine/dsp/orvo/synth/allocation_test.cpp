/*
 * Plays notes into a probe synth with a small voice limit and checks which voice gives way. A
 * stolen voice is not reused at once: it fades in its own slot while the new note takes another,
 * so more slots are in use than the limit allows to be held. Releasing voices go before held ones,
 * then the lowest stamp, then the lowest index.
 */
#include <gtest/gtest.h>

#include "tests/engine/dsp/orvo/synth/probe_voice.h"

namespace hm {
namespace {

std::size_t count(const ProbeSynth& s, OrvoVoiceState state) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < kOrvoVoiceCount; ++i) n += s.voice(i).state == state;
  return n;
}

TEST(OrvoVoiceAllocation, TheFourthOfThreeStealsTheOldestHeld) {
  auto s = make_probe_synth({{"voices", 3}});
  // Notes 60, 62 and 64 fill the limit of three, so 65 steals voice 0 and starts in slot 3. The
  // meter still reads 3 because the fading voice is not counted.
  run_block(*s, {on(0, 60), on(1, 62), on(2, 64), on(3, 65)}, 3);
  EXPECT_EQ(s->voice(0).state, OrvoVoiceState::fading);
  EXPECT_EQ(s->voice(3).note, 65);
  EXPECT_EQ(s->meters()->value(kOrvoReadoutVoices), 3.0f);
}

TEST(OrvoVoiceAllocation, ReleasingVoicesAreStolenBeforeHeldOnes) {
  auto s = make_probe_synth({{"voices", 3}});
  // Key 62 is released before 60, yet voice 0 is the one stolen next: age runs from the start of
  // the note, not from its release.
  run_block(*s, {on(0, 60), on(0, 62), on(0, 64), off(0, 62), off(0, 60)}, 1);
  run_block(*s, {on(0, 65)}, 1);
  // Voices 0 and 1 were releasing; 0 is older.
  EXPECT_EQ(s->voice(0).state, OrvoVoiceState::fading);
  EXPECT_EQ(s->voice(1).state, OrvoVoiceState::releasing);
  EXPECT_EQ(s->voice(2).state, OrvoVoiceState::held);
}

TEST(OrvoVoiceAllocation, EqualStampsStealTheLowerIndex) {
  auto s = make_probe_synth({{"voices", 2}});
  for (std::size_t i = 0; i < 2; ++i) {
    s->voice(i).state = OrvoVoiceState::releasing;
    s->voice(i).stamp = 5;
  }
  // The new note gets index 2, the first slot not in use, while voice 0 fades out in place.
  EXPECT_EQ(s->allocate_voice(), 2u);
  EXPECT_EQ(s->voice(0).state, OrvoVoiceState::fading);
  EXPECT_EQ(s->voice(1).state, OrvoVoiceState::releasing);
}

TEST(OrvoVoiceAllocation, OneVoiceAtATimeReusesTheQuietestFader) {
  {
    auto s = make_probe_synth({{"voices", 1}});
    std::vector<NoteEvent> notes;
    // Each note steals the one before it, so forty notes leave the last one held and 39 still
    // fading.
    for (std::uint8_t k = 0; k < 40; ++k) notes.push_back(on(0, 40 + k));
    run_block(*s, notes, 1);
    EXPECT_EQ(count(*s, OrvoVoiceState::held), 1u);
    EXPECT_EQ(count(*s, OrvoVoiceState::fading), 39u);
    // With those forty slots occupied, the next note has to cut a fader short. Making voice 7 the
    // quietest decides which one.
    s->voice(7).fade_gain = 0.1f;
    run_block(*s, {on(0, 100)}, 1);
    EXPECT_EQ(s->voice(7).note, 100);
    EXPECT_EQ(s->voice(7).state, OrvoVoiceState::held);
  }
}

TEST(OrvoVoiceAllocation, ThirtyTwoAtMost) {
  // The setting asks for 40 voices but 32 can be held, so the 33rd note steals the first.
  auto s = make_probe_synth({{"voices", 40}});
  std::vector<NoteEvent> notes;
  for (std::uint8_t k = 0; k < 33; ++k) notes.push_back(on(0, 40 + k));
  run_block(*s, notes, 1);
  EXPECT_EQ(count(*s, OrvoVoiceState::held), 32u);
  EXPECT_EQ(count(*s, OrvoVoiceState::fading), 1u);
}

}  // namespace
}  // namespace hm
