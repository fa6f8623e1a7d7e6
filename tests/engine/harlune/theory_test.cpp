/*
 * Checks the music theory layer: reading note names, keys, chord symbols and Roman numerals, and
 * turning chords back into tones, names, numerals and relations to a key. Texts go through a
 * parser that returns a value or an error message; ok() and error_of() unwrap the two sides, and
 * tones_text() turns tones into short strings that tables can compare. Letters count from C as 0
 * to B as 6, and an accidental is a signed number of semitones. Later tests build on the earlier
 * parsers, so a broken key or symbol reader also shows up in the numeral, relation and tension
 * tests.
 */
#include "engine/harlune/theory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace hm {
namespace {

TEST(NoteNameToPitchClass, NaturalsSharpsAndFlatsInAnyCase) {
  struct Case {
    std::string_view text;
    int want;  // -1: none
  };
  // Names such as E# and Cb give no result here, although keys and chords accept them. The
  // no-break space literal is split before F because F is a hex digit and would otherwise join the
  // \xA0 escape.
  const Case cases[] = {
      {"C", 0},       {"d", 2},      {"E", 4},      {"F", 5},    {"g", 7},     {"A", 9},
      {"B", 11},      {"C#", 1},     {"c#", 1},     {"D#", 3},   {"F#", 6},    {"G#", 8},
      {"A#", 10},     {"Db", 1},     {"DB", 1},     {"eb", 3},   {"Gb", 6},    {"ab", 8},
      {"  bb \t", 10}, {"\xC2\xA0" "F#\xE3\x80\x80", 6},  // no-break and ideographic spaces
      {"E#", -1},     {"B#", -1},    {"Cb", -1},    {"Fb", -1},  {"C##", -1},  {"Dbb", -1},
      {"C\xE2\x99\xAF", -1},  {"B\xE2\x99\xAD", -1},  // the sharp and flat signs
      {"", -1},       {"   ", -1},   {"H", -1},     {"C 4", -1}, {"#", -1},    {"C4", -1},
  };
  for (const Case& c : cases) {
    const auto got = note_name_to_pitch_class(c.text);
    if (c.want < 0)
      EXPECT_FALSE(got) << "'" << c.text << "'";
    else
      EXPECT_EQ(got, std::optional<std::uint8_t>(static_cast<std::uint8_t>(c.want))) << "'" << c.text << "'";
  }
}


// The result refers into p, so with a temporary argument it lasts just to the end of the full
// expression; callers copy it or use it at once.
template <class T>
const T& ok(const Parsed<T>& p) {
  if (p.index() != 0) ADD_FAILURE() << std::get<1>(p);
  // A static fallback keeps the returned reference valid after a failed parse, so the test records
  // the failure and runs on with a default value.
  static const T empty{};
  return p.index() == 0 ? std::get<0>(p) : empty;
}

template <class T>
std::string error_of(const Parsed<T>& p) {
  // The fixed text differs from the expected messages, so a parse that wrongly succeeds shows up
  // as a plain mismatch.
  return p.index() == 1 ? std::get<1>(p) : std::string("(no error)");
}

std::string tones_text(const std::vector<ChordTone>& tones) {
  std::string s;
  for (const ChordTone& t : tones) {
    if (!s.empty()) s += ' ';
    // The sign is repeated once per semitone: degree 7 with accidental -2 becomes "bb7", and
    // accidental 0 adds nothing.
    s += std::string(static_cast<std::size_t>(std::abs(t.accidental)), t.accidental < 0 ? 'b' : '#');
    s += std::to_string(t.degree);
  }
  return s;
}

Key key_of(std::string_view text) { return ok(parse_key(text)); }

TEST(NotePrefix, ReadsLetterAndUpToTwoAccidentalsOfAKind) {
  struct Case {
    std::string_view text;
    int letter, accidental;
    std::size_t len;
  };
  // Length counts bytes, so c with the three-byte sharp sign gives 4. Case matters after the
  // letter: "Bb" is B flat, but in "BB" the second letter is left unread. A third like accidental
  // also stays unread, while "C#b" takes both signs and nets 0.
  const Case cases[] = {
      {"Bb", 6, -1, 2}, {"BB", 6, 0, 1},  {"b", 6, 0, 1},   {"c\xE2\x99\xAF", 0, 1, 4},
      {"C\xE2\x99\xAE", 0, 0, 1}, {"C##", 0, 2, 3}, {"C###", 0, 2, 3}, {"C#b", 0, 0, 3},
      {"Ebbb", 2, -2, 3}, {"g#m7", 4, 1, 2},
  };
  for (const Case& c : cases) {
    auto p = parse_note_prefix(c.text);
    // Must be an ASSERT, since the lines below dereference p.
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(p->letter, c.letter) << c.text;
    EXPECT_EQ(p->accidental, c.accidental) << c.text;
    EXPECT_EQ(p->len, c.len) << c.text;
  }
  EXPECT_FALSE(parse_note_prefix(""));
  EXPECT_FALSE(parse_note_prefix("H"));
  EXPECT_FALSE(parse_note_prefix(" C"));
}

TEST(MidiNote, NumbersAndNamesWithOctave) {
  struct Case {
    std::string_view text;
    std::optional<float> want;
  };
  // A name gives 12 * (octave + 1) plus its pitch class: A4 is 12 * 5 + 9 = 69. The octave may go
  // up to the largest 32-bit int, where adding 1 must not overflow; one more is refused. A plus
  // sign is accepted before a number but not before an octave.
  const Case cases[] = {
      {"60.7", 60.7f}, {"C4", 60.0f}, {"c 4", 60.0f}, {"C#-1", 1.0f}, {"A4", 69.0f}, {"Eb-1", 3.0f},
      {"c#3", 49.0f},  {"1e2", 100.0f}, {" +5 ", 5.0f}, {"C99", 1200.0f}, {"C-1", 0.0f},
      {"C2147483647", 12.0f * 2147483648.0f}, {"C2147483648", std::nullopt}, {"H4", std::nullopt},
      {"C", std::nullopt}, {"C4x", std::nullopt}, {"", std::nullopt}, {"C+4", std::nullopt},
      {"+-5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_midi_note(c.text), c.want) << c.text;
  // NaN never equals itself, so it can't be a row of the table above.
  auto nan = parse_midi_note("nan");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
  EXPECT_EQ(parse_midi_note("-inf"), -INFINITY);
}

TEST(Keys, ParseScaleNamesAndLabels) {
  EXPECT_EQ(key_label(key_of(" f# dorian ")), "F# dorian");
  // Scale words ignore case, so "AM" is A minor here, unlike chord symbols, where a capital M
  // means major.
  for (auto minor : {"Am", "A-", "AM", "A min", "a minor", "A aeolian"}) EXPECT_EQ(key_label(key_of(minor)), "A minor") << minor;
  EXPECT_EQ(key_label(key_of("Eb")), "Eb major");
  EXPECT_EQ(key_label(key_of("D# minor")), "D# minor");
  EXPECT_EQ(key_label(key_of("Gb major")), "Gb major");
  // The tonic is read first, which leaves "_minor". An underscore stands for a space inside a
  // scale name but is not dropped at its start.
  EXPECT_EQ(error_of(parse_key("a_minor")),
            "unknown scale '_minor'. Scales: major, minor, harmonic minor, melodic minor, dorian, phrygian, lydian, "
            "mixolydian, major pentatonic, minor pentatonic, blues, locrian");
  EXPECT_EQ(error_of(parse_key(" H ")), "'H' is not a key (try \"A minor\", \"F# dorian\", \"Eb\")");
  // The index follows the order of the list in the error message above, counted from 0. An empty
  // name is index 0, major, which is why "Eb" alone is Eb major.
  EXPECT_EQ(parse_scale_name("Harmonic_Minor"), 2u);
  EXPECT_EQ(parse_scale_name("MINOR PENTATONIC"), 9u);
  EXPECT_EQ(parse_scale_name(""), 0u);
  EXPECT_FALSE(parse_scale_name("mixo"));
  EXPECT_FALSE(parse_scale_name("_minor"));
}

TEST(Keys, ChangingTheScaleMovesToTheRelativeKeyAcrossKinds) {
  struct Case {
    std::string_view from;
    std::size_t scale;
    std::string_view want;
  };
  // Scales are of a major or a minor kind. Going from major to minor moves the tonic down three
  // semitones (Bb major to G minor), and the other way moves it up (F minor to Ab major, spelled
  // by letter). Within one kind the tonic stays: C major to lydian is C lydian.
  const Case cases[] = {
      {"A minor", 0, "C major"},  {"C major", 4, "A dorian"},      {"Bb major", 1, "G minor"},
      {"E dorian", 7, "G mixolydian"}, {"F minor", 0, "Ab major"}, {"C major", 6, "C lydian"},
      {"A minor", 10, "A blues"}, {"C major", 9, "A minor pentatonic"}, {"Eb major", 1, "C minor"},
  };
  for (const Case& c : cases) EXPECT_EQ(key_label(key_with_scale(c.scale, key_of(c.from))), c.want) << c.from;
}

TEST(Keys, NotesWithOctaveFollowTheirSpelling) {
  // The octave number belongs to the letter, not to the sounding pitch. Note 71 is B4, but spelled
  // as Cb it counts with the C above and becomes Cb5; note 60 spelled as B# falls back to octave
  // 3.
  EXPECT_EQ(note_with_octave(0, 0, 0), "C-1");
  EXPECT_EQ(note_with_octave(71, 0, -1), "Cb5");
  EXPECT_EQ(note_with_octave(60, 6, 1), "B#3");
  EXPECT_EQ(note_with_octave(60, 0, 0), "C4");
  EXPECT_EQ(note_with_octave(59, 0, -1), "Cb4");
  EXPECT_EQ(spell_note_name(3, -2), "Fbb");
  // Bit n stands for n semitones above C, so the lowest bit is C and bit 11 is B.
  EXPECT_EQ(scale_mask(key_of("C major")), 0b101010110101);
  // C is 0 and the flat takes it to -1, which must wrap to 11.
  EXPECT_EQ(tonic_pitch_class(key_of("Cb")), 11);
}

TEST(ChordQuality, TonesOfTheQualityList) {
  struct Case {
    std::string_view quality, tones;
  };
  // The extension rules show in the rows: a plain 13 leaves out the 11 but m13 keeps it, add13
  // without a seventh is stored as degree 6, a sus chord replaces the third, 7alt has no fifth,
  // and 5 stays without a third even when a 9 is added. Literals are split before a digit so that
  // it does not join the hex escape.
  const Case cases[] = {
      {"", "1 3 5"}, {"m", "1 b3 5"}, {"7", "1 3 5 b7"}, {"maj7", "1 3 5 7"}, {"M7", "1 3 5 7"},
      {"\xCE\x94" "7", "1 3 5 7"}, {"^7", "1 3 5 7"}, {"m7", "1 b3 5 b7"}, {"-7", "1 b3 5 b7"},
      {"min7", "1 b3 5 b7"}, {"mi7", "1 b3 5 b7"}, {"mMaj7", "1 b3 5 7"}, {"mM7", "1 b3 5 7"},
      {"m(maj7)", "1 b3 5 7"}, {"mmaj", "1 b3 5 7"}, {"dim", "1 b3 b5"}, {"\xC2\xB0", "1 b3 b5"},
      {"o", "1 b3 b5"}, {"dim7", "1 b3 b5 bb7"}, {"\xC2\xB0" "7", "1 b3 b5 bb7"}, {"o7", "1 b3 b5 bb7"},
      {"m7b5", "1 b3 b5 b7"}, {"\xC3\xB8", "1 b3 b5 b7"}, {"\xC3\xB8" "7", "1 b3 b5 b7"}, {"+", "1 3 #5"},
      {"aug", "1 3 #5"}, {"6", "1 3 5 6"}, {"69", "1 3 5 6 9"}, {"6/9", "1 3 5 6 9"}, {"9", "1 3 5 b7 9"},
      {"maj9", "1 3 5 7 9"}, {"11", "1 3 5 b7 9 11"}, {"13", "1 3 5 b7 9 13"}, {"m11", "1 b3 5 b7 9 11"},
      {"m13", "1 b3 5 b7 9 11 13"}, {"sus", "1 4 5"}, {"sus4", "1 4 5"}, {"4", "1 4 5"}, {"sus2", "1 2 5"},
      {"2", "1 2 5"}, {"7sus4", "1 4 5 b7"}, {"11sus4", "1 4 5 b7 9"}, {"add9", "1 3 5 9"},
      {"add2", "1 3 5 9"}, {"add13", "1 3 5 6"}, {"7add13", "1 3 5 b7 13"}, {"5", "1 5"}, {"5add9", "1 5 9"},
      {"7alt", "1 3 b7 b9 #9 b13"}, {"13b9", "1 3 5 b7 b9 13"}, {"9#11", "1 3 5 b7 9 #11"},
      {"7(b9,#9)", "1 3 5 b7 b9 #9"}, {"\xE2\x99\xAD" "9", "1 3 5 b9"}, {"m7\xE2\x88\x92" "5", "1 b3 b5 b7"},
      {"7omit3", "1 5 b7"}, {"7omit5", "1 3 b7"}, {"mno5", "1 b3"}, {"5no3", "1 5"}, {"dommaj9", "1 3 5 7 9"},
  };
  for (const Case& c : cases) EXPECT_EQ(tones_text(ok(parse_chord_quality(c.quality))), c.tones) << c.quality;
}

TEST(ChordSymbol, RootsBassesAndErrors) {
  const Chord c = ok(parse_chord_symbol(" C "));
  EXPECT_EQ(c.suffix, "");
  EXPECT_EQ(tones_text(c.tones), "1 3 5");
  EXPECT_EQ(chord_symbol_text(ok(parse_chord_symbol("c7"))), "C7");
  EXPECT_EQ(chord_symbol_text(ok(parse_chord_symbol("bb7"))), "Bb7");
  // The flat goes to the root first, so this is a power chord on Cb, not a C chord with a lowered
  // fifth.
  const Chord cb5 = ok(parse_chord_symbol("Cb5"));
  EXPECT_EQ(cb5.root_accidental, -1);
  EXPECT_EQ(tones_text(cb5.tones), "1 5");
  // The first slash belongs to the 6/9 quality and the second starts the bass; the stored suffix
  // drops the quality's slash.
  const Chord c69 = ok(parse_chord_symbol("C6/9/E"));
  EXPECT_EQ(c69.suffix, "69");
  EXPECT_EQ(chord_symbol_text(c69), "C69/E");
  EXPECT_EQ(chord_symbol_text(ok(parse_chord_symbol("C/E"))), "C/E");
  EXPECT_EQ(chord_symbol_text(ok(parse_chord_symbol("CM7"))), "CM7");
  EXPECT_EQ(tones_text(ok(parse_chord_symbol("CM7")).tones), "1 3 5 7");
  // A minus right after the root means minor, so the 5 adds nothing to the triad; after a seventh,
  // as in m7-5 with the minus sign, it lowers the fifth.
  EXPECT_EQ(tones_text(ok(parse_chord_symbol("C-5")).tones), "1 b3 5");
  EXPECT_EQ(tones_text(ok(parse_chord_symbol("Cmin")).tones), "1 b3 5");
  EXPECT_EQ(tones_text(ok(parse_chord_symbol("Csus47")).tones), "1 4 5 b7");
  EXPECT_EQ(tones_text(ok(parse_chord_symbol("C7omit3")).tones), "1 5 b7");
  struct Error {
    std::string_view text, error;
  };
  // The message quotes what is left where reading stopped: "CMaj7" takes M as major and stops at
  // "aj7". A slash before 9 is accepted after 6 but not after 7.
  const Error errors[] = {
      {"C7/9", "can't read '/9' in 'C7/9'"},   {"C/H", "can't read '/H' in 'C/H'"},
      {"C/Ex", "can't read the bass note 'Ex'"}, {"CMaj7", "can't read 'aj7' in 'CMaj7'"},
      {"C8", "can't read '8' in 'C8'"},         {"C7x", "can't read 'x' in 'C7x'"},
      {"C5add", "can't read 'add' in 'C5add'"}, {"  ", "empty chord symbol"},
      {"H7", "'H7' does not start with a note name (A-G)"}, {"C5add7", "can't read 'add7' in 'C5add7'"},
      {"C10", "can't read '10' in 'C10'"},
  };
  for (const Error& e : errors) EXPECT_EQ(error_of(parse_chord_symbol(e.text)), e.error) << e.text;
}

TEST(ChordSymbol, TonesAndSpelling) {
  Chord nine = ok(parse_chord_symbol("C13#11"));
  // Together with the six tones of 13 and the #11 this makes ten, two over the limit of eight.
  // Sorting has to come first, because the cut is made from the end.
  nine.tones.insert(nine.tones.end(), {{13, -1}, {9, 1}, {9, -1}});
  sort_tones(nine.tones);
  const ChordTones t = chord_tones(nine);
  EXPECT_EQ(t.count, 8);
  EXPECT_EQ(t.semitones[7], 18);  // the eighth tone, #11; the 13ths are dropped
  EXPECT_EQ(chord_tones(ok(parse_chord_symbol("C/C"))).bass_differs, 0);
  const ChordTones ce = chord_tones(ok(parse_chord_symbol("C/E")));
  EXPECT_EQ(ce.bass_differs, 1);
  EXPECT_EQ(ce.bass_pc, 4);
  auto names = [](std::string_view symbol) {
    std::string s;
    // Spelling follows the degree's letter, not the nearest natural: the third of C# is E#, and
    // the b13 of E is C.
    for (SpelledNote n : spell_chord_tones(ok(parse_chord_symbol(symbol)))) s += spell_note_name(n.letter, n.accidental) + " ";
    return s;
  };
  EXPECT_EQ(names("C9"), "C E G Bb D ");
  EXPECT_EQ(names("E7b13"), "E G# B D C ");
  EXPECT_EQ(names("Bb7#11"), "Bb D F Ab E ");
  EXPECT_EQ(names("C#"), "C# E# G# ");
  // The bass comes first, and E is not listed again as the chord's third.
  EXPECT_EQ(chord_pitch_classes(ok(parse_chord_symbol("C/E"))), (std::vector<std::uint8_t>{4, 0, 7}));
}

TEST(ChordName, NamesToneSets) {
  struct Case {
    std::string_view quality, name;
  };
  // The name is worked out from the tones, so different texts can share one name: "5add9" and
  // "add9no3" both come out as "add9".
  const Case cases[] = {
      {"", ""},          {"m", "m"},            {"dim", "\xC2\xB0"},   {"+", "+"},
      {"7", "7"},        {"mmaj7", "mMaj7"},    {"m7b5", "m7b5"},      {"dim7", "\xC2\xB0" "7"},
      {"69", "6/9"},     {"add9", "add9"},      {"madd9", "madd9"},    {"7sus4", "7sus4"},
      {"9add11", "9add11"}, {"m11", "m11"},     {"13", "13"},          {"7#5", "7#5"},
      {"7b5", "7b5"},    {"maj7#11", "maj7#11"}, {"7alt", "7alt"},    {"mno5", "mno5"},
      {"5", "5"},        {"5add9", "add9"},     {"add9no3", "add9"},
  };
  for (const Case& c : cases) EXPECT_EQ(chord_name(ok(parse_chord_quality(c.quality))), c.name) << c.quality;
  EXPECT_EQ(chord_name({{1, 0}, {3, 0}, {9, 0}}), "add9no5");
  // An empty name is not proof of a full major triad: root and third alone give it, and so does an
  // empty list.
  EXPECT_EQ(chord_name({{1, 0}, {3, 0}}), "");
  EXPECT_EQ(chord_name({}), "");
  // The tones are out of order and hold both thirds; the major one decides the name.
  EXPECT_EQ(chord_name({{1, 0}, {5, 1}, {3, 0}, {3, -1}}), "+");
}

TEST(RomanChord, ReadsNumeralsInAKey) {
  const Key c = key_of("C major"), a = key_of("A minor");
  struct Case {
    std::string_view text;
    // A reference, so c and a must outlive the table.
    const Key& key;
    std::string_view symbol;
  };
  // Degrees are measured from the major scale on the tonic, even in a minor key: III in A minor is
  // C#, and C needs bIII. A number after the slash is a degree of the key, not of the chord, so
  // V/7 in C major has B in the bass. Letter case picks the major or minor third.
  const Case cases[] = {
      {"bVIImaj9", c, "Bbmaj9"}, {"iiø7", c, "Dm7b5"}, {"vii°7", c, "B°7"}, {"IV/V", c, "F/G"},
      {"I/3", c, "C/E"},         {"bVI/1", c, "Ab/C"}, {"V/7", c, "G/B"},   {"I6/9", c, "C6/9"},
      {"i/b3", c, "Cm/Eb"},      {"IV/bVII", c, "F/Bb"}, {"I/E", c, "C/E"}, {"I/b", c, "C/B"},
      {"I/bb", c, "C/Bb"},       {"imaj7", c, "CmMaj7"}, {"#iv", c, "F#m"}, {"ii7", c, "Dm7"},
      {"iii9", c, "Em9"},        {"i", a, "Am"},       {"III", a, "C#"},    {"bIII", a, "C"},
      {"v", a, "Em"},            {"V", a, "E"},        {"bII", a, "Bb"},
  };
  for (const Case& k : cases) {
    const Parsed<Chord> p = parse_roman_chord(k.text, k.key);
    if (p.index() != 0) {
      ADD_FAILURE() << k.text << ": " << std::get<1>(p);
      continue;
    }
    // Compare by sound: the symbol read back has the same root, bass and tones.
    const Chord want = ok(parse_chord_symbol(k.symbol));
    EXPECT_EQ(chord_tones(std::get<0>(p)), chord_tones(want)) << k.text;
  }
  // The minor third implied by the small numeral is written out in the suffix.
  EXPECT_EQ(ok(parse_roman_chord("ii7", c)).suffix, "m7");
  EXPECT_EQ(chord_pitch_classes(ok(parse_roman_chord("iiø7", c))), (std::vector<std::uint8_t>{2, 5, 8, 0}));
  EXPECT_FALSE(ok(parse_roman_chord("I6/9", c)).has_bass);
  struct Error {
    std::string_view text, error;
  };
  const Error errors[] = {
      {"I/", "can't read the bass '/' in 'I/'"}, {"Vi", "can't read 'i' in 'Vi'"},
      {"IIII", "can't read 'I' in 'IIII'"},      {"x7", "'x7' is not a Roman numeral chord"},
      {"I/x", "can't read the bass '/x' in 'I/x'"}, {"I/8", "can't read the bass '/8' in 'I/8'"},
      {"I/ x", "can't read the bass '/ x' in 'I/ x'"},
  };
  for (const Error& e : errors) EXPECT_EQ(error_of(parse_roman_chord(e.text, c)), e.error) << e.text;
  EXPECT_EQ(chord_symbol_text(ok(parse_chord_text("Am7", c))), "Am7");
  EXPECT_EQ(chord_symbol_text(ok(parse_chord_text("IV", c))), "F");
  // When a text is neither a symbol nor a numeral, the symbol reader's message is the one
  // returned.
  EXPECT_EQ(error_of(parse_chord_text("xyz", c)), "'xyz' does not start with a note name (A-G)");
}

TEST(RomanNumeralText, WritesChordsAsNumerals) {
  const Key c = key_of("C major");
  struct Case {
    std::string_view symbol, numeral;
  };
  // Different spellings of minor shrink to a small numeral, but "C-5" keeps an m, since 5 alone
  // names a chord without a third. The bass is written as a capital numeral even where the key's
  // own chord there is minor, as in I/III.
  const Case cases[] = {
      {"Dm7", "ii7"}, {"G7", "V7"}, {"Bm7b5", "viiø7"}, {"Eb", "bIII"}, {"C/E", "I/III"},
      {"Am", "vi"},   {"CmMaj7", "iMaj7"}, {"Cm(maj7)", "i(maj7)"}, {"F#7", "#IV7"}, {"Cmi7", "i7"}, {"C-5", "im5"},
      {"Cmin", "i"},  {"C-", "i"}, {"Cm7b5/Gb", "iø7/bV"},
  };
  for (const Case& k : cases) EXPECT_EQ(roman_numeral_text(ok(parse_chord_symbol(k.symbol)), c), k.numeral) << k.symbol;
  Chord b;
  b.root_letter = 6;
  EXPECT_EQ(roman_numeral_text(chord_from_tones({{1, 0}, {3, -1}, {5, -1}}, b), c), "vii°");
  EXPECT_EQ(roman_numeral_text(ok(parse_roman_chord("iiø7", c)), c), "iiø7");
  EXPECT_EQ(roman_numeral_text(ok(parse_roman_chord("V7/V", c)), c), "V7/V");
  EXPECT_EQ(degree_numeral(1, 0, c), "ii");
  EXPECT_EQ(degree_numeral(6, -1, c), "bVII");
  // Letter 0 is C, a minor third above the tonic A, so the result is bIII. The first argument is
  // thus a note letter, not a step of the key; in C major the two coincide.
  EXPECT_EQ(degree_numeral(0, 0, key_of("A minor pentatonic")), "bIII");
}

// A numeral written back must read as the same chord: the symbol, its numeral and the chord that
// numeral gives share their pitch classes, over the quality list in several keys.
TEST(RomanNumeralText, RoundTripsThroughTheRomanReader) {
  const std::string_view qualities[] = {
      "", "m", "7", "maj7", "M7", "m7", "-7", "min7", "mi7", "mMaj7", "mM7", "m(maj7)", "mmaj", "dim", "\xC2\xB0",
      "o", "dim7", "o7", "m7b5", "\xC3\xB8", "\xC3\xB8" "7", "+", "aug", "6", "69", "9", "maj9", "11", "13",
      "m11", "m13", "sus", "sus4", "sus2", "7sus4", "11sus4", "add9", "add13", "7add13", "5", "5add9",
      "7alt", "13b9", "9#11", "7(b9,#9)", "-5", "m5", "-", "mi", "min", "madd9", "m6", "m69", "mno5", "dimmaj7",
      "-maj7", "m9b5", "m7#5", "m7omit5",
  };
  const std::string_view roots[] = {"C", "Eb", "F#", "B", "Ab/C", "D/F#", "G/B"};
  for (std::string_view key_text : {"C major", "A minor", "Eb major", "F# dorian", "D harmonic minor"}) {
    const Key key = key_of(key_text);
    for (std::string_view root : roots) {
      for (std::string_view q : qualities) {
        const std::string r(root);
        const auto slash = r.find('/');
        // The quality goes between root and bass: "Ab/C" with "m7" becomes "Abm7/C".
        const std::string symbol = slash == std::string::npos ? r + std::string(q) : r.substr(0, slash) + std::string(q) + r.substr(slash);
        const Chord chord = ok(parse_chord_symbol(symbol));
        const std::string numeral = roman_numeral_text(chord, key);
        const Parsed<Chord> back = parse_roman_chord(numeral, key);
        if (back.index() != 0) {
          ADD_FAILURE() << symbol << " in " << key_text << " as " << numeral << ": " << std::get<1>(back);
          continue;
        }
        // Sets ignore order, so the comparison is of the notes contained, not of their spelling or
        // position.
        auto set = [](const Chord& ch) {
          auto v = chord_pitch_classes(ch);
          return std::set<std::uint8_t>(v.begin(), v.end());
        };
        EXPECT_EQ(set(std::get<0>(back)), set(chord)) << symbol << " in " << key_text << " as " << numeral;
      }
    }
  }
}

TEST(ChordRelation, ClassesChordsAgainstTheKey) {
  using Kind = ChordRelation::Kind;
  struct Case {
    std::string_view symbol, key;
    Kind kind;
    std::string_view text;
  };
  // The text names the target. A7 is the dominant of D, so V7/ii; Db7 stands a semitone above C,
  // so subV7/I; C#dim7 leads up a semitone to D. F#7 resolves to the note below it, spelled E#,
  // hence #III. Plain F# has no seventh and ends as chromatic, and E in A minor counts as borrowed
  // from harmonic minor before any dominant reading.
  const Case cases[] = {
      {"G7", "C major", Kind::Diatonic, ""},
      {"A7", "C major", Kind::Secondary, "V7/ii"},
      {"E", "C major", Kind::Secondary, "V/vi"},
      {"Db7", "C major", Kind::Secondary, "subV7/I"},
      {"C#dim7", "C major", Kind::Passing, "vii\xC2\xB0" "7/ii"},
      {"Bb", "C major", Kind::Borrowed, "Mixolydian"},
      {"Fm", "C major", Kind::Borrowed, "Minor"},
      {"F#7", "C major", Kind::Secondary, "subV7/#III"},
      {"E", "A minor", Kind::Borrowed, "Harmonic minor"},
      {"G7#9", "C minor", Kind::Secondary, "V7"},
      {"G7", "C minor", Kind::Borrowed, "Harmonic minor"},
      {"C7", "C major", Kind::Secondary, "V7/IV"},
      {"C", "C minor pentatonic", Kind::Borrowed, "Major"},
      {"F#", "C major", Kind::Chromatic, ""},
  };
  for (const Case& c : cases) {
    const ChordRelation r = chord_relation(ok(parse_chord_symbol(c.symbol)), key_of(c.key));
    EXPECT_EQ(r.kind, c.kind) << c.symbol << " in " << c.key;
    EXPECT_EQ(r.text, c.text) << c.symbol << " in " << c.key;
  }
  EXPECT_EQ(chord_function_text({Kind::Diatonic, ""}), "in key");
  EXPECT_EQ(chord_function_text({Kind::Borrowed, "Dorian"}), "borrowed from Dorian");
  EXPECT_EQ(chord_function_text({Kind::Secondary, "V7/ii"}), "secondary dominant V7/ii");
  EXPECT_EQ(chord_function_text({Kind::Passing, "x"}), "passing diminished x");
  EXPECT_EQ(chord_function_text({Kind::Chromatic, ""}), "chromatic colour");
  EXPECT_EQ(relation_class_label(Kind::Passing), "passing");
}

TEST(Tensions, AddsWhatTheChordsScaleHolds) {
  struct Case {
    std::string_view symbol, key;
    int n;
    std::string_view want;  // symbol of the result
  };
  // Added tones come from the key: the ninth over E7 in A minor is F, hence E7b9, while Em7 in C
  // major passes over that same F and goes to the 11. A power chord first gets its third, and D5
  // stops there even with a count of 2. C+ and Cdim7 stay as they are, as does a chord with a
  // count of 0.
  const Case cases[] = {
      {"C", "C major", 1, "Cmaj7"},   {"Dm", "C major", 1, "Dm7"},       {"G", "C major", 1, "G7"},
      {"Bdim", "C major", 1, "Bm7b5"}, {"Cmaj7", "C major", 1, "Cmaj9"}, {"G7", "C major", 1, "G9"},
      {"Em7", "C major", 1, "Em11"},  {"Bm7b5", "C major", 1, "Bm11b5"}, {"C6", "C major", 1, "C6/9"},
      {"Csus4", "C major", 1, "Cmaj7sus4"}, {"C", "C major", 2, "Cmaj9"}, {"Dm", "C major", 2, "Dm9"},
      {"E7", "A minor", 1, "E7b9"},   {"C5", "C major", 1, "C"},         {"D5", "C major", 2, "Dm"},
      {"C+", "C major", 2, "C+"},     {"Cdim7", "C major", 2, "Cdim7"},  {"C", "C major", 0, "C"},
      {"Fmaj7", "C major", 2, "Fmaj9#11"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chord_symbol_text(add_tensions(ok(parse_chord_symbol(c.symbol)), key_of(c.key), c.n)), c.want)
        << c.symbol << " +" << c.n << " in " << c.key;
}

}  // namespace
}  // namespace hm
