// The arpeggiator and sequencer clock as a unit: configured, fed keys and polled block by block
// as the block processing does, at 48000 Hz and 120 BPM with sixteenth steps (6000 samples).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/dsp/calmyr/pattern_clock.h"

namespace hm {
namespace {

constexpr double kStep = 6000.0;  // 48000 Hz x 0.25 beats x 60 / 120 BPM

// The payload packs four bytes. In a note-on they are glide, accent, note and velocity, lowest
// first; in a note-off the lowest byte is the note. A velocity of 100, which the helpers press
// keys with, is left out, so most expected texts stay short.
std::string describe(const ClockEvent& e) {
  const auto byte = [&](int n) { return static_cast<int>((e.payload >> (8 * n)) & 0xFF); };
  if (e.kind == kClockNoteOff) return "off " + std::to_string(byte(0)) + " @" + std::to_string(e.position);
  std::string text = (e.kind == kClockLegatoNoteOn ? "legato " : "on ") + std::to_string(byte(2)) + " @" +
                     std::to_string(e.position);
  if (byte(0)) text += " glide";
  if (byte(1)) text += " accent";
  if (byte(3) != 100) text += " v" + std::to_string(byte(3));
  return text;
}

// Every event before `to`, polled in blocks as the block processing does.
std::vector<std::string> poll(PatternClock& clock, std::uint64_t from, std::uint64_t to, std::uint64_t block = 512) {
  // The clock keeps its own state between calls, so a later poll on the same clock carries on
  // where this one ended. The last block is cut at `to`, which is itself excluded: an event at
  // exactly `to` waits for the next poll.
  std::vector<std::string> heard;
  for (std::uint64_t start = from; start < to; start += block) {
    const std::uint64_t limit = std::min(start + block, to);
    // One block can hold several events, such as an off and an on at the same sample, so the clock
    // is asked again with the same limit until it has none left.
    for (ClockEvent e = clock.next_event(limit); e.kind != kClockNone; e = clock.next_event(limit)) {
      EXPECT_LT(e.position, limit);
      heard.push_back(describe(e));
    }
  }
  return heard;
}

// Only the note-ons, as note numbers.
std::vector<int> notes_played(const std::vector<std::string>& heard) {
  std::vector<int> notes;
  // The space in "on " and "legato " belongs to the test, and "off 60 @3000" matches neither, so
  // the offs drop out.
  for (const std::string& h : heard)
    if (h.starts_with("on ") || h.starts_with("legato ")) notes.push_back(std::stoi(h.substr(h.find(' ') + 1)));
  return notes;
}

// The keys go down in list order at sample 0 with the transport stopped, so the first step falls
// at 0. A test may still change the config afterwards, since no event has been polled yet.
PatternClock arp(std::uint64_t mode, std::uint64_t octaves, std::initializer_list<int> keys, float gate = 0.5f) {
  PatternClock clock;
  clock.config.arp_on = true;
  clock.config.mode = mode;
  clock.config.octaves = octaves;
  clock.config.gate = gate;
  clock.set_samples_per_step(kStep);
  for (int k : keys) clock.key_on(static_cast<std::uint8_t>(k), 100, 0, false);
  return clock;
}

PatternClock sequencer(std::string_view pattern, float gate = 0.5f, float swing = 0.0f) {
  PatternClock clock;
  clock.config.seq_on = true;
  clock.config.gate = gate;
  clock.config.swing = swing;
  // The result is dereferenced without a check, so the pattern given here must be one that parses.
  const StepPattern steps = *parse_step_pattern(pattern).value;
  std::copy(steps.begin(), steps.end(), clock.config.steps.begin());
  // Just the first `length` entries are filled from the text; the length keeps the clock from
  // playing on into the rest.
  clock.config.length = steps.size();
  clock.set_samples_per_step(kStep);
  return clock;
}

TEST(PatternClock, ArpeggiatorModesOrderTheChord) {
  struct Case {
    std::uint64_t mode, octaves;
    std::initializer_list<int> keys;
    std::vector<int> notes;
  };
  // Mode 0 sorts upwards and then adds octaves: 64 and 60 over two octaves give 60 64 72 76. Mode
  // 1 runs that list backwards. Mode 2 goes up and down without repeating the end notes, and mode
  // 3 keeps the order in which the keys were pressed.
  const Case cases[] = {
      {0, 2, {64, 60}, {60, 64, 72, 76, 60, 64}},
      {1, 2, {64, 60}, {76, 72, 64, 60, 76, 72}},
      {2, 1, {67, 60, 72, 64}, {60, 64, 67, 72, 67, 64, 60, 64, 67}},
      {2, 1, {60}, {60, 60, 60}},
      {3, 1, {64, 60, 67}, {64, 60, 67, 64}},
      {0, 9, {60}, {60, 72, 84, 96, 60}},  // at most four octaves
      {0, 3, {120}, {120, 127, 127, 120}},  // held below the top note
  };
  for (const Case& c : cases) {
    PatternClock clock = arp(c.mode, c.octaves, c.keys);
    // Steps fall at multiples of 6000 and the end is excluded, so a window of n steps holds
    // exactly n note-ons.
    const auto heard = poll(clock, 0, static_cast<std::uint64_t>(kStep * c.notes.size()));
    EXPECT_EQ(notes_played(heard), c.notes) << "mode " << c.mode;
  }
  // Mode 4 has no fixed order to compare with, so the test asks for one note per step and for all
  // four chord notes to turn up. With even draws, 64 steps would miss one of them about once in 25
  // million runs.
  PatternClock random = arp(4, 2, {60, 64});
  const auto notes = notes_played(poll(random, 0, 64 * 6000));
  ASSERT_EQ(notes.size(), 64u);
  EXPECT_EQ(std::set<int>(notes.begin(), notes.end()), (std::set<int>{60, 64, 72, 76}));
}

TEST(PatternClock, GateEndsNotesAndFullGateSlurs) {
  // A gate of 0.5 holds each note for 3000 of the 6000 samples. At a full gate no off is sent
  // between steps, and each new note arrives as a legato glide instead.
  PatternClock half = arp(0, 1, {60, 64});
  EXPECT_EQ(poll(half, 0, 13000),
            (std::vector<std::string>{"on 60 @0", "off 60 @3000", "on 64 @6000", "off 64 @9000", "on 60 @12000"}));
  PatternClock full = arp(0, 1, {60, 64}, 1.0f);
  EXPECT_EQ(poll(full, 0, 13000),
            (std::vector<std::string>{"on 60 @0", "legato 64 @6000 glide", "legato 60 @12000 glide"}));
  // A swung gate past the next step: that step ends the note and queues its own.
  PatternClock long_gate = arp(0, 1, {60, 64}, 0.9f);
  // Step 1 moves from 6000 to 9000, and its gate of 0.9 x 6000 = 5400 would end at 14400. Step 2
  // is due at 12000, so the off comes there, ahead of the new note-on at the same sample.
  long_gate.config.swing = 0.5f;
  EXPECT_EQ(poll(long_gate, 0, 13000), (std::vector<std::string>{"on 60 @0", "off 60 @5400", "on 64 @9000",
                                                                  "off 64 @12000", "on 60 @12000"}));
}

TEST(PatternClock, SwingDelaysEveryOddStep) {
  // Swing 0.5 moves the odd steps by 3000 samples, from 6000 to 9000 and from 18000 to 21000,
  // while the even ones stay on the grid. The gate is not shortened: 9000 + 0.25 x 6000 = 10500.
  PatternClock clock = arp(0, 1, {60}, 0.25f);
  clock.config.swing = 0.5f;
  EXPECT_EQ(poll(clock, 0, 24000),
            (std::vector<std::string>{"on 60 @0", "off 60 @1500", "on 60 @9000", "off 60 @10500", "on 60 @12000",
                                      "off 60 @13500", "on 60 @21000", "off 60 @22500"}));
}

TEST(PatternClock, SequencerRestsTiesAndGlides) {
  struct Case {
    const char* pattern;
    std::vector<std::string> heard;
  };
  // Pattern numbers are semitones above the held key, here 60, so 7 sounds as 67. A glide mark
  // works on the way out of its step: in "0/ 7" it is the 67 that arrives as the legato glide. An
  // accent raises the key's velocity of 100 to 127.
  const Case cases[] = {
      {"0 r r 7", {"on 60 @0", "off 60 @3000", "on 67 @18000", "off 67 @21000"}},
      // A tie holds through a following rest: two steps of sound.
      {"0~ r 5 r", {"on 60 @0", "off 60 @12000", "on 65 @12000", "off 65 @15000"}},
      // A tie into a played step slurs without a new attack; a glide slides.
      {"0~ 5 0/ 7", {"on 60 @0", "legato 65 @6000", "off 65 @9000", "on 60 @12000", "legato 67 @18000 glide",
                     "off 67 @21000"}},
      {"0! r r r", {"on 60 @0 accent v127", "off 60 @3000"}},
      {"r r r r", {}},
  };
  for (const Case& c : cases) {
    // The events must not depend on how time is cut into blocks. Neither 64 nor 512 divides 6000,
    // so steps also fall inside a block, while 24000 puts the whole pattern into one.
    for (std::uint64_t block : {64u, 512u, 24000u}) {
      PatternClock clock = sequencer(c.pattern);
      clock.key_on(60, 100, 0, false);
      EXPECT_EQ(poll(clock, 0, 24000, block), c.heard) << c.pattern << " in blocks of " << block;
    }
  }
}

// A long gate on a swung step reaches past the next step; when that step starts a tied note,
// the old note's pending off must not cut it short.
TEST(PatternClock, AStartedNoteClearsTheLastNotesPendingOff) {
  for (const char* pattern : {"0 0 3~ 5", "0 0 3/ 5"}) {
    // Step 1 starts at 9000 and its full gate would end at 15000. Step 2 starts 63 at 12000; if
    // the old off stayed queued, it would silence 63 before step 3 takes over at 18000 + 3000 =
    // 21000.
    PatternClock clock = sequencer(pattern, 1.0f, 0.5f);
    clock.key_on(60, 100, 0, false);
    // Index 5 is the mark after the 3, the one character in which the two patterns differ.
    const bool glide = pattern[5] == '/';
    EXPECT_EQ(poll(clock, 0, 22000),
              (std::vector<std::string>{"on 60 @0", "off 60 @6000", "on 60 @9000", "off 60 @12000", "on 63 @12000",
                                        glide ? "legato 65 @21000 glide" : "legato 65 @21000"}))
        << pattern;
  }
}

TEST(PatternClock, SequencerVelocityAndRoot) {
  // Offsets count from the held key in both directions: 50 + 12 = 62 and 50 - 7 = 43.
  PatternClock clock = sequencer("0 12 -7");
  clock.key_on(50, 120, 0, false);
  EXPECT_EQ(notes_played(poll(clock, 0, 18000)), (std::vector<int>{50, 62, 43}));
  PatternClock soft = sequencer("0");
  soft.key_on(62, 90, 0, false);
  EXPECT_EQ(poll(soft, 0, 1), (std::vector<std::string>{"on 62 @0 v90"}));
}

TEST(PatternClock, KeysStartAndStopThePattern) {
  PatternClock seq = sequencer("0 0");
  EXPECT_TRUE(poll(seq, 0, 24000).empty());  // nothing held: never starts
  EXPECT_FALSE(seq.running());
  EXPECT_EQ(seq.step_index(), -1);

  // The empty polls before this must not leave a step due in the past: the pattern starts at the
  // key's own position, 30000.
  seq.key_on(60, 100, 30000, false);
  EXPECT_EQ(poll(seq, 30000, 31000), (std::vector<std::string>{"on 60 @30000"}));
  EXPECT_EQ(seq.step_index(), 0);
  // Polling stopped at 31000, before the gate's off at 33000, so the note still sounds. The
  // release has to hand back its off directly, because a stopped clock has no later step to send
  // it.
  const ClockRelease up = seq.note_off(60);
  EXPECT_EQ(up.kind, kClockNoteOff);
  EXPECT_EQ(up.note, 60);
  EXPECT_FALSE(seq.running());
  EXPECT_EQ(seq.step_index(), -1);

  // Latched, the pattern runs on transposed to the released key; a new key replaces it.
  PatternClock latched = sequencer("0 0 0 0");
  // The latch must be on before the key is released, or the release would stop the pattern.
  latched.config.seq_latch = true;
  latched.key_on(62, 100, 0, false);
  EXPECT_EQ(latched.note_off(62).kind, kClockNone);
  EXPECT_EQ(notes_played(poll(latched, 0, 12000)), (std::vector<int>{62, 62}));
  latched.key_on(55, 100, 12000, false);
  EXPECT_EQ(notes_played(poll(latched, 12000, 24000)), (std::vector<int>{55, 55}));

  PatternClock arp_latch = arp(0, 1, {60, 64});
  arp_latch.config.arp_latch = true;
  arp_latch.note_off(60);
  arp_latch.note_off(64);
  EXPECT_EQ(notes_played(poll(arp_latch, 0, 24000)), (std::vector<int>{60, 64, 60, 64}));
  // Both old keys are up, so this key starts a new chord. The next one comes while 67 is held and
  // joins it; if each key cleared the chord, only 70 would play.
  arp_latch.key_on(67, 100, 24000, false);
  arp_latch.key_on(70, 100, 24000, false);  // a chord replaces the released one
  EXPECT_EQ(notes_played(poll(arp_latch, 24000, 48000)), (std::vector<int>{67, 70, 67, 70}));

  PatternClock two = arp(0, 1, {60, 64});
  EXPECT_EQ(two.note_off(64).kind, kClockNone);  // another chord note remains
  EXPECT_TRUE(two.running());
}

TEST(PatternClock, StartsAtOnceWhenStoppedAndOnTheGridWhenPlaying) {
  // While the song plays, the start is rounded up to the 6000-sample grid: a key at 1000 waits for
  // 6000, one at 12000 starts at once, and one at 12001 waits for 18000.
  const std::pair<std::uint64_t, std::uint64_t> playing[] = {{1000, 6000}, {12000, 12000}, {0, 0}, {12001, 18000}};
  for (const auto& [key, first] : playing) {
    PatternClock clock = sequencer("0");
    clock.key_on(60, 100, key, true);
    EXPECT_EQ(poll(clock, key, first + 1).front(), "on 60 @" + std::to_string(first)) << key;
  }
  // With the transport stopped the key sets the grid itself, so the second step falls at 1000 +
  // 6000 = 7000.
  PatternClock stopped = sequencer("0");
  stopped.key_on(60, 100, 1000, false);
  EXPECT_EQ(poll(stopped, 1000, 8000), (std::vector<std::string>{"on 60 @1000", "off 60 @4000", "on 60 @7000"}));
}

TEST(PatternClock, ShortPatternRepeatsOnTheSongGrid) {
  PatternClock clock = sequencer("0 3 7");
  clock.key_on(60, 100, 4 * 6000 + 1, true);  // the next grid step is song step 5
  std::vector<int> notes, shown;
  // The pattern position follows the song step modulo the length: step 5 gives 5 mod 3 = 2, the 7,
  // so the first note is 67. Each poll covers just the one sample at which a step begins.
  for (std::uint64_t step = 5; step < 12; ++step) {
    const auto heard = notes_played(poll(clock, step * 6000, step * 6000 + 1));
    ASSERT_EQ(heard.size(), 1u) << step;
    notes.push_back(heard[0]);
    shown.push_back(clock.step_index());
  }
  EXPECT_EQ(notes, (std::vector<int>{67, 60, 63, 67, 60, 63, 67}));  // song step 6 and 9 play step 1
  EXPECT_EQ(shown, (std::vector<int>{2, 0, 1, 2, 0, 1, 2}));
}

TEST(PatternClock, ATempoChangeKeepsTheNextStepInPlace) {
  PatternClock clock = arp(0, 1, {60});
  // Polling to 12001 takes in the step at 12000, which fixes its off at 15000 and the next step at
  // 18000.
  EXPECT_EQ(notes_played(poll(clock, 0, 12001)).size(), 3u);  // steps at 0, 6000, 12000
  // The shorter step counts from 18000 on: the gate there is 0.5 x 3000 = 1500 and the following
  // step comes at 21000.
  clock.set_samples_per_step(3000.0);
  EXPECT_EQ(poll(clock, 12001, 21001),
            (std::vector<std::string>{"off 60 @15000", "on 60 @18000", "off 60 @19500", "on 60 @21000"}));
}

}  // namespace
}  // namespace hm
