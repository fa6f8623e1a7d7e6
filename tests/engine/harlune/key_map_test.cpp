/*
 * Checks how parameters and saved state turn into playable chords. The state picks a chord set, a
 * tonic spelling and custom chords, and the parameters add key, complexity and voicing.
 * build_key_map gives the 24 labelled entries, while ChordMap::from_params gives the compact form
 * with the player settings clamped. Expected chords are written as symbols and compared as text.
 */
#include "engine/harlune/key_map.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hm {
namespace {

// std::get throws when parsing failed, so a mistyped symbol fails the test instead of comparing a
// wrong chord.
Chord chord(std::string_view symbol) { return std::get<0>(parse_chord_symbol(symbol)); }
Key key(std::string_view text) { return std::get<0>(parse_key(text)); }

TEST(KeyMap, DefaultsPlayDeepHouseInADorian) {
  const KeyMap map = build_key_map({}, HarluneState::parse_or_default(std::nullopt));
  EXPECT_EQ(map.set->name, "Deep House");
  EXPECT_EQ(key_label(map.key), "A dorian");
  ASSERT_EQ(map.entries.size(), 24u);
  EXPECT_EQ(chord_symbol_text(map.entries[0].chord), "Am9");
  EXPECT_EQ(map.entries[6].label, "main");
  EXPECT_EQ(map.entries[7].label, "rich");
  EXPECT_EQ(map.entries[14].label, "colour");
  EXPECT_EQ(map.entries[19].label, "rich colour");
  // Numbers restart within a group: the rich colour chords are entries 19 to 23, so the last is
  // number 5.
  EXPECT_EQ(map.entries[23].number, 5);
  EXPECT_EQ(map.voicing, (VoicingSettings{1, 1, 0, 4, 57, 86, 67, 1, 0}));
  const ChordMap cm = ChordMap::from_params({}, HarluneState::parse_or_default(std::nullopt));
  EXPECT_EQ(cm.count, 24u);
  EXPECT_EQ(cm.tonic, 9);
  EXPECT_EQ(cm.base_note, 48);
  EXPECT_EQ(cm.scale_bits, scale_mask(key("A dorian")));
  EXPECT_EQ(cm.slots[0], chord_tones(chord("Am9")));
}

TEST(KeyMap, ComplexityThinsAndEnriches) {
  const Key c = key("C major");
  struct Case {
    std::string_view symbol;
    int complexity;
    std::string_view want;
  };
  // Level 0 thins to the triad but leaves C5 and Csus4, which have no third, as they are. Level 1
  // stops at the seventh, level 2 changes nothing here, and levels 3 and 4 add the seventh and the
  // ninth.
  const Case cases[] = {
      {"C5", 0, "C5"},      {"Cm9", 0, "Cm"},        {"Csus4", 0, "Csus4"}, {"C6", 1, "C6"},
      {"C13", 1, "C7"},     {"Cmaj9", 2, "Cmaj9"},   {"C", 3, "Cmaj7"},     {"C", 4, "Cmaj9"},
  };
  for (const Case& k : cases) EXPECT_EQ(chord_symbol_text(apply_complexity(chord(k.symbol), c, k.complexity)), k.want) << k.symbol;
  Chord both = chord("C6");
  // When a chord has both a sixth and a flat seventh, level 1 keeps the seventh. The appended tone
  // is out of order until the tones are sorted.
  both.tones.push_back({7, -1});
  sort_tones(both.tones);
  EXPECT_EQ(chord_symbol_text(apply_complexity(both, c, 1)), "C7");
  // Thinned to the same triad as its main chord, the rich key is voiced open, not close.
  const KeyMap map = build_key_map({{"complexity", 0}}, HarluneState{});
  EXPECT_EQ(map.entries[0].style, 0);
  EXPECT_EQ(map.entries[7].style, 1);
}

TEST(KeyMap, VoicingSettingsFromParametersAndSet) {
  // The set stores just a pointer to its voicing, so these objects are static and outlive it.
  static const ProducerVoicing pv{"t", "", 4, 60, 52, 84, 1, 0, 0};
  ChordSet set;
  set.voicing = &pv;
  const VoicingSettings reg = voicing_settings({{"register", 72}}, set);
  // Moving the register from 60 to 72 shifts the whole range with it: 52 to 84 becomes 64 to 96.
  EXPECT_EQ(reg.range_lo, 64);
  EXPECT_EQ(reg.range_hi, 96);
  EXPECT_EQ(reg.register_note, 72);
  static const ProducerVoicing narrow{"n", "", 4, 60, 52, 64, 1, 0, 0};
  set.voicing = &narrow;
  // The range stays at least an octave wide: with the low end at 60, the high end is lifted to 72.
  EXPECT_EQ(voicing_settings({{"range_lo", 60}, {"range_hi", 0}}, set).range_hi, 72);
  set.voicing = &PRODUCER_VOICINGS[0];  // stab: rootless
  // The set's rootless flag takes effect with voicing 4 but not with voicing 2, so it depends on
  // the chosen style as well.
  EXPECT_EQ(voicing_settings({{"voicing", 4}}, set).rootless, 1);
  EXPECT_EQ(voicing_settings({{"voicing", 2}}, set).rootless, 0);
  EXPECT_EQ(voicing_settings({{"voicing", 2}}, set).style, 1);
  // Nine voices are cut to 6 and top 12 to 9, while lead 0.5 counts as off.
  EXPECT_EQ(voicing_settings({{"voices", 9}, {"bass", 0}, {"top", 12}, {"lead", 0.5}}, set),
            (VoicingSettings{1, 0, 0, 6, 57, 86, 67, 0, 9}));
  // A command can write NaN: it counts as missing, not as a value a clamp lets through.
  EXPECT_EQ(voicing_settings({{"voices", NAN}, {"register", NAN}, {"lead", NAN}}, set), voicing_settings({}, set));
}

TEST(KeyMap, ChordMapClampsPlayerSettings) {
  const HarluneState s;
  EXPECT_FALSE(ChordMap::from_params({{"layout", 0.5}}, s).pads);
  // A switch turns on above one half; exactly 0.5 is still off.
  EXPECT_TRUE(ChordMap::from_params({{"layout", 0.51}}, s).pads);
  const ChordMap m = ChordMap::from_params({{"arp_rate", 3}, {"arp_gate", 0}, {"arp_octaves", 0}, {"velocity", 300},
                                            {"base_note", 104.5}, {"arp_pattern", NAN}, {"strum_ms", -4}},
                                           s);
  EXPECT_EQ(m.arp_rate, 2.0);
  EXPECT_EQ(m.arp_gate, 0.05);
  EXPECT_EQ(m.arp_octaves, 1);
  EXPECT_EQ(m.velocity, 127);
  // With base 104 the last of the 24 keys is 104 + 23 = 127, the highest MIDI note.
  EXPECT_EQ(m.base_note, 104);
  EXPECT_EQ(m.arp_pattern, 6u);
  EXPECT_EQ(m.strum_ms, 0.0f);
}

TEST(KeyMap, TonicSpelling) {
  struct Case {
    double key, scale;
    std::optional<std::string> tonic;
    std::string_view want;
  };
  // A saved tonic changes the spelling just when it names the same pitch as the key: D# replaces
  // Eb for pitch class 3, but E is ignored. Out-of-range numbers land on the nearest valid choice,
  // so scale -3 is major.
  const Case cases[] = {
      {6, 0, std::nullopt, "Gb major"}, {3, 1, std::nullopt, "Eb minor"}, {1, 1, std::nullopt, "C# minor"},
      {9, 4, std::nullopt, "A dorian"}, {3, 1, "D#", "D# minor"},         {3, 1, " Eb ", "Eb minor"},
      {3, 1, "E", "Eb minor"},          {10, 0, "A#", "A# major"},        {11.6, -3, std::nullopt, "B major"},
  };
  for (const Case& c : cases) {
    HarluneState s;
    s.tonic = c.tonic;
    EXPECT_EQ(key_label(harlune_key_from_params({{"key", c.key}, {"scale", c.scale}}, s)), c.want);
  }
}

TEST(KeyMap, FindsSetsAndAppliesCustomChords) {
  EXPECT_EQ(find_chord_set("techno")->name, "Phrygian Night");
  EXPECT_EQ(find_chord_set("house")->name, "Deep House");
  EXPECT_EQ(find_chord_set("deep house")->name, "Deep House");
  EXPECT_EQ(find_chord_set("lofi")->name, "Lo-fi");
  EXPECT_EQ(find_chord_set("zzz"), nullptr);
  HarluneState s;
  s.set = "pop";
  // An empty entry keeps the set's chord, and so does a symbol that cannot be read.
  s.custom = {std::nullopt, "Fmaj7", "zzz"};
  const KeyMap base = build_key_map({{"key", 0}, {"scale", 0}}, HarluneState{"pop", {}, {}});
  const KeyMap map = build_key_map({{"key", 0}, {"scale", 0}}, s);
  EXPECT_EQ(chord_symbol_text(map.entries[1].chord), "Fmaj7");
  // Entry 8 is the rich partner of entry 1, seven places on, and is built from the custom chord:
  // Fmaj7 becomes Fmaj9.
  EXPECT_EQ(chord_symbol_text(map.entries[8].chord), "Fmaj9");
  for (std::size_t i : {0u, 2u, 7u, 9u, 14u})
    EXPECT_EQ(chord_symbol_text(map.entries[i].chord), chord_symbol_text(base.entries[i].chord)) << i;
}

}  // namespace
}  // namespace hm
