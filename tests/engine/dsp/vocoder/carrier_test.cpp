#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dsp/tune/scales.h"
#include "engine/dsp/vocoder/carrier.h"

namespace hm {
namespace {

ScaleMask mask_of(std::size_t scale, unsigned key = 0) {
  const auto bits = tune::scale_mask(scale, key);
  ScaleMask m{};
  for (int pc = 0; pc < 12; ++pc) m[pc] = (bits >> pc) & 1u;
  return m;
}

std::vector<int> notes_of(const ChordNotes& c) { return {c.notes.begin(), c.notes.begin() + c.count}; }

// The target pitches of the voices that have a note, in voice order.
std::vector<float> targets(const CarrierSynth& c) {
  std::vector<float> t;
  for (int v = 0; v < CarrierSynth::kVoices; ++v)
    if (c.voice(v).target_level > 0.0f) t.push_back(c.voice(v).target_pitch);
  return t;
}

TEST(CarrierChords, TypesOnTheKeyAndOffIt) {
  const ScaleMask major = mask_of(0);
  using V = std::vector<int>;
  EXPECT_EQ(notes_of(build_chord(48, 0, major)), (V{48}));
  EXPECT_EQ(notes_of(build_chord(48, 1, major)), (V{48, 60}));
  EXPECT_EQ(notes_of(build_chord(48, 2, major)), (V{48, 55, 60}));
  EXPECT_EQ(notes_of(build_chord(48, 3, major)), (V{48, 52, 55}));
  EXPECT_EQ(notes_of(build_chord(48, 4, major)), (V{48, 52, 55, 59}));
  EXPECT_EQ(notes_of(build_chord(48, 5, major)), (V{48, 55, 64}));
  EXPECT_EQ(notes_of(build_chord(48, 9, major)), (V{48}));
  // Key steps: on D in C major the triad is minor, on B diminished.
  EXPECT_EQ(notes_of(build_chord(50, 3, major)), (V{50, 53, 57}));
  EXPECT_EQ(notes_of(build_chord(47, 3, major)), (V{47, 50, 53}));
  // Five key notes still count as a key; twelve do not, which gives fixed intervals.
  EXPECT_EQ(notes_of(build_chord(48, 3, mask_of(8))), (V{48, 52, 57}));
  EXPECT_EQ(notes_of(build_chord(49, 3, mask_of(2))), (V{49, 53, 56}));
  EXPECT_EQ(notes_of(build_chord(49, 5, mask_of(2))), (V{49, 56, 65}));
}

TEST(CarrierChords, NearestKeyNotePrefersTheLowerOnATie) {
  const ScaleMask major = mask_of(0);
  EXPECT_EQ(nearest_key_note(49.0f, major), 48);
  EXPECT_EQ(nearest_key_note(49.2f, major), 50);
  EXPECT_EQ(nearest_key_note(61.4f, major), 62);
  EXPECT_EQ(nearest_key_note(66.0f, major), 65);  // F# sits between F and G
  EXPECT_EQ(nearest_key_note(61.0f, ScaleMask{}), 61);
}

struct CarrierFixture : ::testing::Test {
  CarrierSynth c;
  VocoderSettings s;
  void SetUp() override { c.prepare(48000.0f); }
  // Control ticks for about `ms` milliseconds.
  void ticks_for(double ms) {
    for (int i = 0; i < static_cast<int>(ms * 3.0); ++i) c.control_tick(s);
  }
  // A detector frame every 2 ms for `ms` milliseconds, with its control ticks.
  void sing(float note, double ms) {
    for (int i = 0; i < static_cast<int>(ms / 2.0); ++i) {
      c.pitch_frame(note, s);
      ticks_for(2.0);
    }
  }
};

TEST_F(CarrierFixture, ChordModeSoundsAtOnceOnTheKeyNoteOfRoot) {
  s.notes = CarrierNotes::Chord;
  s.root = 49;
  c.control_tick(s);
  EXPECT_EQ(targets(c), (std::vector<float>{48, 52, 55}));
  // Pitches jump out of silence, levels rise within a few ms.
  EXPECT_EQ(c.voice(1).pitch, 52.0f);
  ticks_for(30);
  EXPECT_NEAR(c.voice(0).level, 1.0f, 1e-3);
  EXPECT_FLOAT_EQ(c.lowest_pitch(), 48.0f);
  EXPECT_EQ(c.pitch_classes(), (1u << 0) | (1u << 4) | (1u << 7));
  // The octave rides in the chord's targets.
  s.octave = -1;
  s.chord = 0;
  ticks_for(1000);
  EXPECT_EQ(targets(c), (std::vector<float>{37}));
  EXPECT_NEAR(c.lowest_pitch(), 37.0f, 0.01);
  EXPECT_NEAR(c.voice(1).level, 0.0f, 0.001);  // the unneeded voices fade out (120 ms)
}

TEST_F(CarrierFixture, HarmonyPicksATriadOfTheKeyHoldingTheSungNote) {
  s.root = 48;
  c.control_tick(s);
  EXPECT_TRUE(targets(c).empty());  // nothing sung yet
  sing(64.1f, 4);                   // E: the tonic triad
  EXPECT_EQ(targets(c), (std::vector<float>{48, 52, 55}));
  // D leaves the chord, but the chord stays until D has lasted 140 ms and the chord 450 ms.
  sing(62.0f, 100);
  EXPECT_EQ(c.held_note(), 48);
  sing(62.0f, 400);
  EXPECT_EQ(c.held_note(), 43);  // G, placed within a tritone of root: 55 - 12
  EXPECT_EQ(targets(c), (std::vector<float>{43, 47, 50}));

  CarrierSynth fresh;
  fresh.pitch_frame(62.0f, s);  // D with nothing held: G as well
  EXPECT_EQ(fresh.held_note(), 43);

  s.mask = mask_of(2);  // twelve key notes: the sung note is the chord's root
  c.reset();
  sing(63.0f, 4);
  EXPECT_EQ(c.held_note(), 51);
}

TEST_F(CarrierFixture, FollowMovesTheHeldNoteOnlyOnceTheVoiceIsSteady) {
  s.notes = CarrierNotes::Follow;
  s.chord = 0;
  sing(60.0f, 10);
  EXPECT_EQ(c.held_note(), 60);
  sing(62.3f, 40);
  EXPECT_EQ(c.held_note(), 60);
  sing(62.3f, 10);
  EXPECT_EQ(c.held_note(), 62);  // after 45 ms of the new key note
  EXPECT_FLOAT_EQ(c.fine_offset(), 0.0f);  // snap 1 sits on the key note

  c.reset();
  sing(48.0f, 4);
  sing(60.0f, 100);
  EXPECT_EQ(c.held_note(), 48);  // nine semitones or more: 120 ms
  sing(60.0f, 30);
  EXPECT_EQ(c.held_note(), 60);

  s.snap = 0.0f;  // no snap: the carrier moves exactly with the voice around the key note
  sing(60.4f, 4);
  EXPECT_NEAR(c.fine_offset(), 0.4f, 1e-5);
  EXPECT_NEAR(targets(c)[0], 60.4f, 1e-5);
}

TEST_F(CarrierFixture, MidiVoicesStealTheOldestAndReuseHeldNotes) {
  s.notes = CarrierNotes::Midi;
  for (int k = 0; k < 8; ++k) c.note_event({0, 0x90, static_cast<std::uint8_t>(60 + k), 127, 3});
  ticks_for(10);
  EXPECT_EQ(targets(c).size(), 8u);
  c.note_event({0, 0x90, 72, 127, 3});  // the ninth takes voice 0 (oldest stamp)
  EXPECT_EQ(c.voice(0).midi_note, 72);
  EXPECT_EQ(c.voice(0).target_pitch, 72.0f);
  c.note_event({0, 0x91, 63, 1, 3});  // a held note again: its own voice, any channel
  EXPECT_EQ(c.voice(3).midi_note, 63);
  EXPECT_NEAR(c.voice(3).target_level, 0.5f + 0.5f / 127.0f, 1e-6);
  EXPECT_EQ(c.oldest_voice(), 1);

  c.note_event({0, 0x90, 61, 0, 3});  // velocity 0 is a note-off
  EXPECT_EQ(c.voice(1).midi_note, 255);
  EXPECT_EQ(c.voice(1).target_level, 0.0f);
  c.note_event({0, 0xB0, 123, 0, 3});
  for (int v = 0; v < 8; ++v) EXPECT_EQ(c.voice(v).target_level, 0.0f);
  ticks_for(300);  // 30 ms fade in midi mode
  EXPECT_EQ(c.pitch_classes(), 0u);
  EXPECT_EQ(c.lowest_pitch(), 0.0f);
  EXPECT_LT(c.activity(), 0.02f);
}

TEST_F(CarrierFixture, MidiNotesSkipTheGlideAndTakeTheOctaveAtTheFrequency) {
  s.notes = CarrierNotes::Midi;
  s.glide_ms = 500.0f;
  s.octave = 1;
  c.note_event({0, 0x90, 57, 100, 3});
  ticks_for(5);
  c.note_event({0, 0x90, 69, 100, 3});
  c.control_tick(s);
  EXPECT_EQ(c.voice(1).pitch, 69.0f);
  EXPECT_FLOAT_EQ(c.increment(1, 2) * 48000.0f, 880.0f);  // 69 an octave up
  EXPECT_FLOAT_EQ(c.lowest_pitch(), 69.0f);                // voice 0: 57 an octave up
  EXPECT_EQ(c.pitch_classes(), 1u << 9);
}

TEST_F(CarrierFixture, OscillatorSetFollowsWaveAndDetune) {
  s.notes = CarrierNotes::Chord;
  s.chord = 0;
  s.root = 69;
  s.detune = 0.0f;
  c.control_tick(s);
  ASSERT_EQ(c.oscillators(), 5);  // super: five saws spread +-6 cents even without detune
  EXPECT_NEAR(1200 * std::log2(c.increment(0, 0) * 48000 / 440.0), -6.0, 1e-3);
  EXPECT_NEAR(1200 * std::log2(c.increment(0, 2) * 48000 / 440.0), 0.0, 1e-3);
  EXPECT_NEAR(1200 * std::log2(c.increment(0, 4) * 48000 / 440.0), 6.0, 1e-3);
  s.wave = CarrierWave::Saw;
  s.detune = 0.01f;
  c.control_tick(s);
  EXPECT_EQ(c.oscillators(), 1);
  s.detune = 0.5f;
  c.control_tick(s);
  EXPECT_EQ(c.oscillators(), 3);
  EXPECT_NEAR(1200 * std::log2(c.increment(0, 2) * 48000 / 440.0), 11.0, 1e-3);
  s.root = 84;  // 1046 Hz at an 8 kHz rate would step past 0.45 of a cycle
  s.octave = 2;
  CarrierSynth low_rate;
  low_rate.prepare(8000.0f);
  low_rate.control_tick(s);
  EXPECT_EQ(low_rate.increment(0, 2), 0.45f);
}

// One second of the synthesizer with its voices sounding; mean and peak of the output.
std::pair<double, double> render(CarrierSynth& c, const VocoderSettings& s) {
  double sum = 0, peak = 0;
  for (int i = 0; i < 48000; ++i) {
    if (i % 16 == 0) c.control_tick(s);
    const float x = c.next_sample().sample;
    sum += x;
    peak = std::max(peak, std::fabs(static_cast<double>(x)));
  }
  return {sum / 48000, peak};
}

TEST_F(CarrierFixture, EightVoicesOfEveryWaveStayLevelledAndCentred) {
  s.notes = CarrierNotes::Midi;
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(w);
    CarrierSynth synth;
    synth.prepare(48000.0f);
    s.wave = static_cast<CarrierWave>(w);
    for (int k = 0; k < 8; ++k) synth.note_event({0, 0x90, static_cast<std::uint8_t>(40 + 5 * k), 127, 3});
    const auto [mean, peak] = render(synth, s);
    EXPECT_NEAR(synth.activity(), 1.0f, 1e-4);
    EXPECT_GT(peak, 0.1);
    EXPECT_LT(peak, 2.0);  // the normalisation holds the sum of eight voices down
    if (w != 2) {
      EXPECT_LT(std::fabs(mean), 0.01);  // the narrow pulse alone has an offset
    }
  }
}

TEST_F(CarrierFixture, ResetSilencesButKeepsPhasesAndPitches) {
  s.notes = CarrierNotes::Chord;
  c.control_tick(s);
  for (int i = 0; i < 100; ++i) (void)c.next_sample();
  const float phase = c.phase(0, 0), pitch = c.voice(0).pitch;
  c.reset();
  EXPECT_EQ(c.voice(0).level, 0.0f);
  EXPECT_EQ(c.clock(), 0u);
  EXPECT_EQ(c.phase(0, 0), phase);
  EXPECT_EQ(c.voice(0).pitch, pitch);
  EXPECT_EQ(c.next_sample().sample, 0.0f);  // silent voices cost nothing and stand still
  EXPECT_EQ(c.phase(0, 0), phase);
}

}  // namespace
}  // namespace hm
