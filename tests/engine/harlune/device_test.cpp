/*
 * Drives HarluneDevice with hand-written MIDI blocks and checks the events and readouts that come
 * back. In the fixture, set() loads state and parameters, run() processes one block and flattens
 * its output, and readout() then reads what the device has published to its meters. Held keys,
 * sounding notes and the clock carry over from one run() to the next, so a chord has to be
 * released before an unrelated press is measured. The context carries over too, but run() does not
 * advance its song position. Expected offsets follow from 48 kHz and the default 120 bpm, which
 * make a beat 24000 samples.
 */
#include "engine/harlune/device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "engine/dsp/tap/tap.h"
#include "support/alloc_count.h"

namespace hm {
namespace {

// The defaulted equality lets whole event lists be compared in one expectation. The message length
// is not kept here, so the system message test reads the raw buffer instead.
struct Out {
  std::uint32_t offset;
  int status, note, velocity;
  bool operator==(const Out&) const = default;
};

// std::hex stays set on a stream, so it is switched back to decimal before the note and velocity
// are printed.
std::ostream& operator<<(std::ostream& o, const Out& e) {
  return o << "{" << e.offset << ", 0x" << std::hex << e.status << std::dec << ", " << e.note << ", " << e.velocity << "}";
}

class Harlune : public ::testing::Test {
 protected:
  void SetUp() override { device.prepare(48000.0f, 1024); }

  // Parameters left out of the map return to their defaults instead of keeping the value of an
  // earlier call, and a call without state resets the state as well. The strum test relies on
  // this: leaving out "bass" brings the bass note back.
  void set(ParamMap params, std::optional<std::string> state = std::nullopt) {
    device.load_state(state);
    device.apply_params(params);
  }

  // Offsets in the result count from the start of this block, not from the start of the test. To
  // follow time over several calls, subtract the frames already run.
  std::vector<Out> run(std::size_t frames, std::vector<NoteEvent> input = {}) {
    EventBuffer out(4096);
    device.process_events(frames, ctx, input, false, out);
    std::vector<Out> got;
    for (const NoteEvent& e : out.events()) got.push_back({e.offset, e.status, e.data1, e.data2});
    return got;
  }

  // Masking the low four bits accepts a note-on of any channel. The order of the events is kept,
  // so front() is the note that was sent first.
  static std::vector<Out> ons(const std::vector<Out>& events) {
    std::vector<Out> o;
    std::copy_if(events.begin(), events.end(), std::back_inserter(o), [](const Out& e) { return (e.status & 0xF0) == 0x90; });
    return o;
  }

  float readout(std::size_t i) const { return device_taps()->value(i); }
  // The const_cast lets the const readout() reach meters() on the device.
  std::shared_ptr<TapSet> device_taps() const { return const_cast<HarluneDevice&>(device).meters(); }

  HarluneDevice device;
  ProcessContext ctx;
};

// The channel is counted from 0 and is ORed into the status byte, so it must stay within 0 to 15.
// The closing 3 is the message length in bytes.
NoteEvent on(std::uint32_t offset, int note, int velocity = 100, int channel = 0) {
  return {offset, static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity), 3};
}
NoteEvent off(std::uint32_t offset, int note) { return {offset, 0x80, static_cast<std::uint8_t>(note), 0, 3}; }

TEST_F(Harlune, FreshDevicePlaysDeepHouseInADorianFromKey48) {
  const auto events = run(256, {on(0, 48)});
  const ChordMap want = ChordMap::from_params({}, HarluneState::parse_or_default(std::nullopt));
  // The expected notes come from the same voicing functions, given the map's settings with the
  // style of slot 0 put in. The empty Voicing stands for no previous chord, as on a device that
  // has played nothing yet.
  const Voicing v = voice_chord(want.slots[0], [&] {
    VoicingSettings s = want.voicing;
    s.style = want.styles[0];
    return s;
  }(), Voicing{});
  const VoicedNotes notes = voiced_notes(v);
  ASSERT_EQ(ons(events).size(), notes.count);
  for (std::size_t i = 0; i < notes.count; ++i) EXPECT_EQ(ons(events)[i].note, notes.notes[i]);
  std::set<int> pcs;
  for (const Out& e : ons(events)) pcs.insert(e.note % 12);
  EXPECT_TRUE(pcs.count(9));  // A, the root, in the bass
  // The slot readout counts from 1, so slot 0 reads as 1.
  EXPECT_EQ(readout(harlune_readout::kLastSlot), 1.0f);
  // Held keys are published as bit masks of 16 keys: 48 = 3 * 16 + 0 gives word 3, bit 0.
  EXPECT_EQ(readout(harlune_readout::kKeysHeld + 3), float(1 << 0));  // trigger slot 48
  EXPECT_EQ(device.latency(), 0u);
  // A rate of 500 Hz is raised to the floor of 1000 Hz, which the taps then report.
  device.prepare(500.0f, 64);
  EXPECT_EQ(device_taps()->sample_rate.load(), 1000.0f);
  // Preparing again must not forget the sounding chord: the key-up below still has to end as many
  // notes as the press started.
  device.prepare(48000.0f, 64);
  const auto released = run(256, {off(10, 48)});
  EXPECT_EQ(released.size(), notes.count);
  for (const Out& e : released) EXPECT_EQ(e.offset, 10u);
}

TEST_F(Harlune, StrumSpreadsTheUpperVoices) {
  set({{"strum_ms", 100}, {"bass", 0}, {"voices", 4}});
  auto offsets = [](const std::vector<Out>& e) {
    std::vector<std::uint32_t> o;
    for (const Out& x : ons(e)) o.push_back(x.offset);
    return o;
  };
  // 100 ms at 48 kHz is 4800 samples between voices, so the fourth voice starts at 3 * 4800 =
  // 14400. The block is 20000 frames long to hold the whole strum.
  EXPECT_EQ(offsets(run(20000, {on(0, 48)})), (std::vector<std::uint32_t>{0, 4800, 9600, 14400}));
  run(100, {off(0, 48)});
  set({{"strum_ms", 100}, {"voices", 3}});
  // With the bass back on there are four notes again, but the bass starts together with the lowest
  // upper voice and takes no strum step of its own.
  EXPECT_EQ(offsets(run(20000, {on(0, 48)})), (std::vector<std::uint32_t>{0, 0, 4800, 9600}));
  run(100, {off(0, 48)});
  set({{"strum_ms", 100}, {"bass", 0}, {"voices", 3}, {"strum_dir", 2}});
  // Direction 2 alternates from chord to chord, so the device has to remember the last direction
  // between presses.
  for (int i = 0; i < 3; ++i) {
    const auto e = ons(run(20000, {on(0, 48)}));
    ASSERT_EQ(e.size(), 3u);
    // Up, then down, then up: the lowest note leads, then trails.
    EXPECT_EQ(e.front().note < e.back().note, i != 1) << i;
    run(100, {off(0, 48)});
  }
}

TEST_F(Harlune, AccentAndFixedVelocity) {
  set({{"accent", 1}, {"bass", 0}, {"voices", 3}});
  const auto e = ons(run(256, {on(0, 48, 100)}));
  ASSERT_EQ(e.size(), 3u);
  // Full accent scales the velocity of 100 down to 80 for the first two notes and up to 118 for
  // the last.
  EXPECT_EQ(e[0].velocity, 80);
  EXPECT_EQ(e[1].velocity, 80);
  EXPECT_EQ(e[2].velocity, 118);
  run(16, {off(0, 48)});
  set({{"humanize_vel", 1}, {"velocity", 90}, {"humanize_ms", 5}});
  // Humanizing varies from press to press, hence the twenty rounds. The fixed velocity of 90
  // replaces the played 10, and the spread of 20 either way gives 70 to 110. A delay of 5 ms is
  // 240 samples, well inside the 1024-frame block.
  for (int k = 0; k < 20; ++k) {
    for (const Out& x : ons(run(1024, {on(0, 50, 10)}))) {
      EXPECT_GE(x.velocity, 70);
      EXPECT_LE(x.velocity, 110);
    }
    run(1024, {off(0, 50)});
  }
}

TEST_F(Harlune, ScaleLockPadsAndKeysOutside) {
  set({{"mode", 1}, {"key", 0}, {"scale", 0}});
  // In C major, 61 lies equally far from 60 and 62, and the tie goes down.
  EXPECT_EQ(ons(run(64, {on(0, 61)})), (std::vector<Out>{{0, 0x90, 60, 100}}));
  // The key-up names key 61 but must end note 60, the one that was sent. Otherwise that note would
  // hang.
  EXPECT_EQ(run(64, {off(0, 61)}), (std::vector<Out>{{0, 0x80, 60, 0}}));
  EXPECT_EQ(ons(run(64, {on(0, 60)})).front().note, 60);
  run(64, {off(0, 60)});

  set({{"layout", 1}});
  run(64, {on(0, 43)});
  // In the pad layout key 43 plays slot 14, which reads as 15 when counted from 1.
  EXPECT_EQ(readout(harlune_readout::kLastSlot), 15.0f);
  // The high mask starts at slot 12, so slot 14 is bit 14 - 12 = 2.
  EXPECT_EQ(readout(harlune_readout::kSlotsHigh), float(1 << 2));
  run(64, {off(0, 43), on(1, 48)});
  EXPECT_EQ(readout(harlune_readout::kLastSlot), 8.0f);
  run(64, {off(0, 48)});
  EXPECT_EQ(run(64, {on(0, 52)}), (std::vector<Out>{{0, 0x90, 52, 100}}));  // outside, passed through
  run(64, {off(0, 52)});

  set({{"outside", 0}});
  // With outside keys muted, the key-up has to stay silent too, or a note-off would go out for a
  // note that never started. Key 47 is just below the default base note of 48.
  EXPECT_TRUE(run(64, {on(0, 47)}).empty());
  EXPECT_TRUE(run(64, {off(0, 47)}).empty());
  set({{"outside", 2}, {"key", 0}, {"scale", 0}});
  // Setting 2 moves outside keys into the scale: 46 lies between 45 and 47 of C major, and the tie
  // again goes down.
  EXPECT_EQ(ons(run(64, {on(0, 46)})).front().note, 45);
}

TEST_F(Harlune, SharedNotesAndRetriggers) {
  set({{"key", 0}, {"scale", 0}, {"voices", 3}, {"bass", 0}, {"complexity", 0}}, R"({"set":"pop"})");
  const auto first = ons(run(64, {on(0, 48)}));   // C
  const auto second = ons(run(64, {on(0, 57)}));  // Am: shares C and E
  std::set<int> shared;
  for (const Out& a : first)
    for (const Out& b : second)
      if (a.note == b.note) shared.insert(a.note);
  ASSERT_FALSE(shared.empty());
  // Releasing C while Am is held may end just the notes that Am does not use. A note shared by two
  // held keys has to outlast the first release.
  for (const Out& e : run(64, {off(0, 48)})) EXPECT_FALSE(shared.count(e.note)) << e.note;
  // With the second key up nobody holds the shared notes any more, so their note-offs are due now.
  const auto last = run(64, {off(0, 57)});
  for (int n : shared)
    EXPECT_TRUE(std::any_of(last.begin(), last.end(), [&](const Out& e) { return e.note == n && e.status == 0x80; }));
  run(64, {on(0, 48)});
  const auto again = run(64, {on(0, 48)});  // pressed twice: the chord ends, then starts again
  // A retrigger sends note-offs for the whole chord first and then its note-ons, twice the chord's
  // size in total. In the other order the note-offs would cut the new notes.
  ASSERT_EQ(again.size(), 2 * first.size());
  for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].status, i < first.size() ? 0x80 : 0x90) << i;
}

TEST_F(Harlune, AllNotesOffAndChannelSixteen) {
  run(64, {on(0, 48)});
  // Controller 123 is all notes off. It arrives on channel 4 (0xB3) while the chord was played on
  // channel 1, and it still ends the chord.
  const auto e = run(256, {{100, 0xB3, 123, 0, 3}});
  ASSERT_GE(e.size(), 2u);
  // The loop stops one short because the last event is the controller message itself, forwarded
  // after the note-offs.
  for (std::size_t i = 0; i + 1 < e.size(); ++i) EXPECT_EQ(e[i], (Out{100, 0x80, e[i].note, 0}));
  EXPECT_EQ(e.back(), (Out{100, 0xB3, 123, 0}));
  EXPECT_EQ(readout(harlune_readout::kKeysHeld + 3), 0.0f);
  // Channel 16, counted as 15 here, bypasses the chord mapping. Key 70 would otherwise trigger
  // slot 23, but it comes out as a single note 70, moved to channel 1.
  EXPECT_EQ(run(64, {on(5, 70, 77, 15)}), (std::vector<Out>{{5, 0x90, 70, 77}}));
  EXPECT_EQ(run(64, {{3, 0xE0, 0, 64, 3}}), (std::vector<Out>{{3, 0xE0, 0, 64}}));  // other messages pass
}

TEST_F(Harlune, SystemMessagesPassUnchangedAndDataBytesWithoutAStatusAreDropped) {
  run(64, {on(0, 48)});  // a chord sounding: what passes through does not touch it
  // Two messages share offset 7, so this also checks that events at one offset keep their order.
  // The lengths differ, 1 byte for most and 3 for 0xF2, and must survive unchanged.
  const std::vector<NoteEvent> system = {
      {0, 0xF8, 0, 0, 1}, {7, 0xFA, 0, 0, 1}, {7, 0xF8, 0, 0, 1}, {40, 0xF2, 0x10, 0x02, 3}, {63, 0xFC, 0, 0, 1}};
  std::vector<NoteEvent> input = system;
  // Inserted before the event at offset 40, the stray bytes at offset 20 leave the input sorted by
  // time.
  input.insert(input.begin() + 3, NoteEvent{20, 0x45, 60, 100, 3});  // below 0x80: no message at all
  EventBuffer out(64);
  device.process_events(64, ctx, input, false, out);
  ASSERT_EQ(out.size(), system.size());
  for (std::size_t i = 0; i < system.size(); ++i) {
    const NoteEvent& got = out[i];
    const NoteEvent& want = system[i];
    // std::array deduces a single element type, so the byte fields are widened to match the
    // offset. The outer parentheses stop the macro from splitting its arguments at the commas
    // inside the braces.
    EXPECT_EQ((std::array{got.offset, std::uint32_t{got.status}, std::uint32_t{got.data1}, std::uint32_t{got.data2},
                          std::uint32_t{got.length}}),
              (std::array{want.offset, std::uint32_t{want.status}, std::uint32_t{want.data1}, std::uint32_t{want.data2},
                          std::uint32_t{want.length}}))
        << i;
  }
  EXPECT_EQ(readout(harlune_readout::kKeysHeld + 3), 1.0f);  // key 48 still held
}

TEST_F(Harlune, LatchHoldsUntilTheNextChord) {
  set({{"latch", 1}});
  const auto first = ons(run(64, {on(0, 48)}));
  EXPECT_TRUE(run(64, {off(0, 48)}).empty());
  const auto next = run(64, {on(0, 50)});
  // The new chord, not the key-up before it, is what ends the latched one.
  EXPECT_GE(std::count_if(next.begin(), next.end(), [](const Out& e) { return e.status == 0x80; }), 1);
  EXPECT_TRUE(run(64, {off(0, 50)}).empty());
  set({{"latch", 0}});
  const auto ended = run(64);  // latch off ends the latched chord at the block start
  EXPECT_FALSE(ended.empty());
  for (const Out& e : ended) EXPECT_EQ(e.status, 0x80);
  set({{"latch", 1}, {"outside", 1}});
  run(64, {on(0, 20)});
  EXPECT_EQ(run(64, {off(0, 20)}), (std::vector<Out>{{0, 0x80, 20, 0}}));  // a single passed note ends
}

TEST_F(Harlune, ArpeggioStepsAtTheTempo) {
  set({{"arp", 1}, {"arp_octaves", 2}, {"bass", 0}, {"voices", 3}, {"voicing", 1}, {"key", 0}, {"scale", 0}, {"complexity", 0}},
      R"({"set":"pop"})");
  const auto e = run(48000, {on(0, 48)});
  const auto o = ons(e);
  ASSERT_GE(o.size(), 7u);
  // The default rate is a quarter beat: 24000 * 0.25 = 6000 samples a step.
  for (std::size_t i = 0; i < o.size(); ++i) EXPECT_EQ(o[i].offset, 6000 * i);
  std::vector<int> notes;
  for (std::size_t i = 0; i < 7; ++i) notes.push_back(o[i].note);
  const int a = notes[0], b = notes[1], c = notes[2];
  // Two octaves over three notes make a cycle of six steps, so the seventh starts over on the
  // first note.
  EXPECT_EQ(notes, (std::vector<int>{a, b, c, a + 12, b + 12, c + 12, a}));
  const auto first_off = std::find_if(e.begin(), e.end(), [](const Out& x) { return x.status == 0x80; });
  ASSERT_NE(first_off, e.end());
  // The note-off after 3600 of 6000 samples shows the default gate of 0.6 of a step.
  EXPECT_EQ(first_off->offset, 3600u);
}

TEST_F(Harlune, RhythmPatternHitsOffbeats) {
  set({{"arp", 6}, {"arp_pattern", 5}, {"arp_rate", 0.25}});
  const auto o = ons(run(48000, {on(0, 48)}));
  // Notes of one hit share an offset, so the set keeps one entry per hit.
  std::set<std::uint32_t> starts;
  for (const Out& e : o) starts.insert(e.offset);
  EXPECT_EQ(starts, (std::set<std::uint32_t>{12000, 36000}));  // beats 0.5 and 1.5
}

TEST_F(Harlune, SyncedClockFollowsTheSongGrid) {
  set({{"arp", 5}, {"arp_rate", 0.5}});
  ctx.playing = true;
  ctx.position = 26400;  // beat 1.1 at 120 bpm
  const auto o = ons(run(24000, {on(0, 48)}));
  ASSERT_FALSE(o.empty());
  // A synced arpeggio waits for the song's grid instead of starting at the key press. The next
  // half-beat line after 26400 is at 36000, which is 9600 samples into the block.
  EXPECT_EQ(o.front().offset, 9600u);  // beat 1.5
}

TEST_F(Harlune, FreeClockCarriesOnAcrossATempoChange) {
  set({{"arp", 1}});
  auto o = ons(run(12000, {on(0, 48)}));
  ASSERT_EQ(o.size(), 2u);  // 0 and 6000
  ctx.tempo = 60.0;
  o = ons(run(24000));
  std::vector<std::uint32_t> offsets;
  for (const Out& e : o) offsets.push_back(e.offset);
  // The next step follows the last (at 6000) by one step at 60 bpm: 18000, then 30000.
  EXPECT_EQ(offsets, (std::vector<std::uint32_t>{6000, 18000}));
}

// Each step is placed from the anchor and rounded once, so at 5512.5 samples a step (44.1 kHz,
// 120 bpm, 1/16) the steps alternate 5512 and 5513 apart instead of drifting by half a sample.
TEST_F(Harlune, FreeClockRoundsEachStepFromTheAnchor) {
  struct Case {
    float rate;
    double tempo, arp_rate;
  };
  for (const Case& c : {Case{44100, 120, 0.25}, Case{48000, 133, 0.25}, Case{44100, 120, 1.0 / 3.0}}) {
    HarluneDevice d;
    d.prepare(c.rate, 1024);
    d.apply_params({{"arp", 1}, {"arp_rate", c.arp_rate}});
    ProcessContext at;
    at.tempo = c.tempo;
    std::vector<std::uint64_t> steps;
    EventBuffer out(4096);
    // Blocks of 512 are much shorter than a step, so the position of the next step has to survive
    // across many blocks. The context's song position stays put, since the free clock counts for
    // itself.
    for (std::uint64_t start = 0; steps.size() < 80; start += 512) {
      out.clear();
      std::vector<NoteEvent> in;
      // The press at 441 is the anchor, which proves that the grid starts at the key and not at a
      // block edge.
      if (start == 0) in.push_back(on(441, 60));
      d.process_events(512, at, in, false, out);
      for (const NoteEvent& e : out.events())
        if ((e.status & 0xF0) == 0x90) steps.push_back(start + e.offset);
    }
    const double per = c.rate * c.arp_rate * 60.0 / c.tempo;
    // With 5512.5 samples a step, llround gives 441, 5954, 11466 and 16979. Cutting half a sample
    // off at every step would be 39.5 samples early by step 79.
    for (std::size_t w = 0; w < 80; ++w)
      ASSERT_EQ(steps[w], 441 + static_cast<std::uint64_t>(std::llround(w * per))) << c.rate << " " << c.tempo << " step " << w;
  }
}

// A host loop sends the song position back while the transport plays: the synced clock starts
// again on the song's grid at the new position, and a jump forward by more than a step does too.
TEST_F(Harlune, SyncedClockFollowsAJumpOfTheSongPosition) {
  set({{"arp", 1}, {"arp_rate", 0.25}});  // a step every 6000 samples of the song
  ctx.playing = true;
  auto block = [&](std::uint64_t position, std::size_t frames, std::vector<NoteEvent> in = {}) {
    ctx.position = position;
    std::vector<std::uint32_t> at;
    for (const Out& e : ons(run(frames, std::move(in)))) at.push_back(e.offset);
    return at;
  };
  using Steps = std::vector<std::uint32_t>;
  // The block is 6001 frames long so that the step at 6000, its last sample, still falls inside.
  EXPECT_EQ(block(0, 6001, {on(0, 48)}), (Steps{0, 6000}));
  EXPECT_EQ(block(6000, 4000), Steps{});       // a sample back is the host's rounding: 6000 not again
  // The device goes on counting from its own 6001 + 4000 = 10001, not from the reported 10000, so
  // 12000 is 1999 samples away.
  EXPECT_EQ(block(10000, 4000), Steps{1999});
  EXPECT_EQ(block(1000, 4000), Steps{});       // looped back: the next step is the song's 6000
  EXPECT_EQ(block(5000, 4000), Steps{1000});
  EXPECT_EQ(block(17000, 4000), Steps{1000});  // 8000 on, more than a step: the song's 18000
  // The block before ended at 21000, so the clock still counts from there and reaches 24000 after
  // 3000 samples. Restarting on the song position would have put the step at 0.
  EXPECT_EQ(block(24000, 4000), Steps{3000});  // 3000 on, less than a step: the old grid holds
}

TEST_F(Harlune, CommandRingTriggersAuditionsAndQueues) {
  auto& instance = *device.instance();
  // The ring holds 256 commands, and the next push is refused rather than overwriting one. Presses
  // and releases alternate and end on a release, so no slot is left held.
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(push_command(instance, UiCommand::trigger_slot(0, 100, i % 2 == 0)));
  EXPECT_FALSE(push_command(instance, UiCommand::trigger_slot(0, 100, true)));
  // The device takes commands out of the ring while processing, so this block makes room for the
  // pushes below.
  run(64);
  const ChordTones c = chord_tones(std::get<0>(parse_chord_symbol("C")));
  ASSERT_TRUE(push_command(instance, UiCommand::audition(0, c, true)));
  EXPECT_FALSE(ons(run(64)).empty());
  // The root readout is the pitch class plus 1, so C reads as 1.
  EXPECT_EQ(readout(harlune_readout::kLastRoot), 1.0f);
  ASSERT_TRUE(push_command(instance, UiCommand::stop_queue()));
  // Four chords start 4 beats, or 96000 samples, apart and last 3.95 beats, which leaves a gap of
  // 1200 samples before the next.
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(push_command(instance, UiCommand::queue_chord(100, 4.0f * i, 3.95f, chord_tones(std::get<0>(parse_chord_symbol(i % 2 ? "G" : "F"))))));
  ASSERT_TRUE(push_command(instance, UiCommand::start_queue()));
  std::vector<std::uint64_t> starts;
  std::uint64_t at = 0;
  float playing = 0;
  // 8 * 48 blocks of 1000 make 384000 samples. The last chord ends at 288000 + 94800 = 382800,
  // just before the loop does, so the readout is back to 0 afterwards.
  for (int block = 0; block < 8 * 48; ++block, at += 1000) {
    const float before = playing;
    run(1000);
    playing = readout(harlune_readout::kQueuePlaying);
    if (playing != before && playing > 0) starts.push_back(at);
  }
  EXPECT_EQ(starts, (std::vector<std::uint64_t>{0, 96000, 192000, 288000}));
  EXPECT_EQ(playing, 0.0f);
}

TEST_F(Harlune, NothingAllocatesOnTheAudioPath) {
  set({{"strum_ms", 20}, {"humanize_ms", 5}, {"arp", 6}, {"arp_rate", 0.25}});
  // The map, the output buffer and the input are built before counting starts, since creating them
  // may allocate.
  ChordMap map = ChordMap::from_params({{"arp", 3}}, HarluneState{});
  EventBuffer out(4096);
  const std::vector<NoteEvent> notes{on(0, 48), on(10, 55), off(500, 48), {600, 0xB0, 123, 0, 3}, on(700, 60)};
  test::start_counting_allocations();
  device.process_events(1024, ctx, notes, false, out);
  out.clear();
  // Taking over a new map is part of the audio path, so it happens inside the counted stretch.
  EXPECT_TRUE(device.receive_message(map));
  device.process_events(1024, ctx, notes, false, out);
  EXPECT_EQ(test::stop_counting_allocations(), 0);
  struct Other : DeviceMessage {} other;
  EXPECT_FALSE(device.receive_message(other));
}

TEST_F(Harlune, RateChangesRestartTheClockOnlyBeyondATolerance) {
  set({{"arp", 1}, {"arp_rate", 0.25}});
  run(7000, {on(0, 48)});  // steps at 0 and 6000
  device.apply_params({{"arp", 1}, {"arp_rate", 0.25 + 1e-10}});
  // 7000 samples have run, so the step at 12000 lies 5000 into this block. A change of 1e-10 in
  // the rate must not disturb it.
  EXPECT_EQ(ons(run(6000)).front().offset, 5000u);  // still on its grid: 12000
  device.apply_params({{"arp", 1}, {"arp_rate", 0.26}});
  // Restarted from its anchor at 0, the steps that lie before this block are skipped: the next
  // falls on the new grid at 3 x 6240 = 18720, none at once.
  const auto restarted = ons(run(6000));
  ASSERT_FALSE(restarted.empty());
  // At 0.26 of a beat a step is 6240 samples. 13000 samples have run by now, and 18720 - 13000 =
  // 5720.
  EXPECT_EQ(restarted.front().offset, 5720u);
}

}  // namespace
}  // namespace hm
