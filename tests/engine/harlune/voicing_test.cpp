#include "engine/harlune/voicing.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "support/alloc_count.h"

namespace hm {
namespace {

ChordTones tones_of(std::string_view symbol) {
  auto p = parse_chord_symbol(symbol);
  EXPECT_EQ(p.index(), 0u) << symbol;
  return p.index() == 0 ? chord_tones(std::get<0>(p)) : ChordTones{};
}

VoicingSettings settings(std::uint8_t style = 0, std::uint8_t voices = 4, std::uint8_t bass = 1, std::uint8_t rootless = 0) {
  VoicingSettings s;
  s.rootless = rootless;
  s.lead = 0;
  s.style = style;
  s.voices = voices;
  s.range_lo = 52;
  s.range_hi = 84;
  s.register_note = 60;
  s.bass = bass;
  return s;
}

std::vector<int> notes_of(const Voicing& v) { return std::vector<int>(v.notes.begin(), v.notes.begin() + v.count); }

std::set<int> pitch_classes(const Voicing& v) {
  std::set<int> s;
  for (int n : notes_of(v)) s.insert(n % 12);
  return s;
}

TEST(VoiceChord, CentresTheTriadOnTheRegister) {
  const Voicing v = voice_chord(tones_of("C"), settings(), Voicing{});
  // G3 C4 E4 (mean 59.67, cost 0.5) beats C4 E4 G4 (mean 63.67, cost 5.5).
  EXPECT_EQ(notes_of(v), (std::vector<int>{55, 60, 64}));
  EXPECT_EQ(v.bass, 48);
  VoicingSettings two = settings();
  two.bass = 2;
  EXPECT_EQ(voice_chord(tones_of("C"), two, Voicing{}).bass, 36);
}

TEST(VoiceChord, ChoosesTonesByStyleAndSettings) {
  struct Case {
    std::string_view symbol;
    VoicingSettings s;
    std::set<int> pcs;
  };
  const Case cases[] = {
      {"C5", settings(0, 6), {0, 7}},                      // a power chord stays root and fifth
      {"C9", settings(0, 4, 1, 1), {4, 10, 2, 7}},         // rootless: the bass note has the root
      {"C13", settings(5, 4), {4, 10, 9}},                 // shell: third, seventh, one tension
      {"C11", settings(0, 6), {10, 5, 2, 7}},              // the 11th leaves the major third out
      {"Cdim7", settings(0, 4, 1, 1), {0, 3, 6, 9}},       // a diminished seventh keeps its root
      {"Cmaj7", settings(0, 2, 0), {0, 4}},                // two voices: the root takes the second place
  };
  for (const Case& c : cases) EXPECT_EQ(pitch_classes(voice_chord(tones_of(c.symbol), c.s, Voicing{})), c.pcs) << c.symbol;
}

TEST(VoiceChord, StylesPlaceTheNotes) {
  struct Case {
    std::uint8_t style;
    std::string_view symbol;
    std::vector<int> notes;
  };
  const Case cases[] = {
      {0, "Cmaj7", {55, 59, 60, 64}},
      {1, "C", {52, 60, 64, 67}},       // E G C with the G raised, the bottom E doubled
      {2, "Cmaj7", {48, 55, 64, 71}},   // C E G B with E and B raised
      {3, "Cmaj7", {55, 60, 64, 71}},   // C E G B with the G dropped
      {4, "Cmaj7", {48, 59, 64, 67}},   // B C E G with the C dropped
      {5, "Cmaj7", {55, 59, 64}},       // shell: no root
      {6, "C", {55, 60, 64}},           // fourths first: G C, then the E
  };
  for (const Case& c : cases) {
    VoicingSettings s = settings(c.style, 4, 0);
    s.range_lo = 40;
    EXPECT_EQ(notes_of(voice_chord(tones_of(c.symbol), s, Voicing{})), c.notes) << int(c.style);
  }
}

TEST(VoiceChord, RangeTopAndVoiceLeading) {
  VoicingSettings narrow = settings();
  narrow.range_lo = 70;
  narrow.range_hi = 72;
  const Voicing v = voice_chord(tones_of("C"), narrow, Voicing{});
  ASSERT_GT(v.count, 0);
  EXPECT_GE(v.notes[0], 66);  // lo lowered to hi - 6, hi raised to lo + 6
  EXPECT_LE(v.notes[v.count - 1], 76);
  VoicingSettings impossible = settings(0, 6);
  impossible.range_lo = 0;
  impossible.range_hi = 0;
  EXPECT_GT(voice_chord(tones_of("C13"), impossible, Voicing{}).count, 0);
  VoicingSettings top = settings();
  top.top = 3;
  const Voicing t = voice_chord(tones_of("C"), top, Voicing{});
  EXPECT_EQ(t.notes[t.count - 1] % 12, 4);
  VoicingSettings lead = settings();
  lead.lead = 1;
  const Voicing first = voice_chord(tones_of("C"), lead, Voicing{});
  const Voicing next = voice_chord(tones_of("F"), lead, first);
  int moved = 0;
  for (std::size_t i = 0; i < 3; ++i) moved += std::abs(int(next.notes[i]) - int(first.notes[i]));
  EXPECT_LE(moved, 3);  // G C E to A C F
}

TEST(VoiceChord, SlashBassJoinsBelowWithoutABassNote) {
  const Voicing v = voice_chord(tones_of("C/E"), settings(0, 4, 0), Voicing{});
  ASSERT_GT(v.count, 1);
  EXPECT_EQ(v.notes[0] % 12, 4);
  EXPECT_EQ(v.bass, 0);
  const Voicing with_bass = voice_chord(tones_of("C/E"), settings(0, 4, 1), Voicing{});
  EXPECT_EQ(with_bass.bass % 12, 4);
}

TEST(VoicedNotes, BassFirstAtMostTwelve) {
  Voicing v;
  v.notes = {60, 64, 67};
  v.count = 3;
  v.bass = 48;
  const VoicedNotes n = voiced_notes(v);
  EXPECT_EQ(std::vector<int>(n.notes.begin(), n.notes.begin() + n.count), (std::vector<int>{48, 60, 64, 67}));
  Voicing full;
  for (int i = 0; i < 12; ++i) full.notes[i] = static_cast<std::uint8_t>(60 + i);
  full.count = 12;
  full.bass = 40;
  const VoicedNotes f = voiced_notes(full);
  ASSERT_EQ(f.count, 12);
  EXPECT_EQ(f.notes[0], 40);
  EXPECT_EQ(f.notes[11], 70);
}

TEST(VoiceChord, AllocatesNothing) {
  const ChordTones chords[] = {tones_of("C13"), tones_of("Am9/G"), tones_of("F#m7b5"), tones_of("E5")};
  VoicingSettings s = settings(3, 6, 1, 1);
  s.lead = 1;
  Voicing prev;
  test::start_counting_allocations();
  for (std::uint8_t style = 0; style < 7; ++style) {
    s.style = style;
    for (const ChordTones& t : chords) prev = voice_chord(t, s, prev);
  }
  EXPECT_EQ(test::stop_counting_allocations(), 0);
  EXPECT_GT(prev.count, 0);
}

}  // namespace
}  // namespace hm
