/*
 * Checks the chord library from its text form up to the built-in content. Small texts go through
 * parse_chord_sets and parse_progressions to fix the accepted syntax and the exact error messages.
 * After that come the lookups, the text folding behind slugs and names, and the resolving of Roman
 * numerals in a key. The last tests walk the whole built-in library and hold its content to rules
 * that the parsers do not enforce, such as a fixed list of moods.
 */
#include "engine/harlune/library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <cmath>

namespace hm {
namespace {

// A parse result holds the value at index 0 and the error text at index 1. The placeholder for a
// success makes a missing error show up as a readable mismatch instead of an exception.
template <class T>
std::string error_of(const Parsed<T>& p) {
  return p.index() == 1 ? std::get<1>(p) : std::string("(parsed)");
}

constexpr std::string_view kHeader = "@ Test | house | dark | A dorian | stab | About.\n";
constexpr std::string_view kRows = "main: i ii bIII IV v bVI bVII\ncolour: IV9 i11 v11 bVImaj9 bVII6/9\n";

TEST(ChordSetsText, ParserErrorsNameTheirLine) {
  struct Case {
    std::string text, error;
  };
  const Case cases[] = {
      {"# comment\n@ A | b | c | A minor | stab\n", "sets.txt line 2: a set header has 6 fields"},
      {"@ A | b | c | A minor | stab | x | y\n", "sets.txt line 1: a set header has 6 fields"},
      {"@ A | b | c | H | stab | x\n", "sets.txt line 1: 'H' is not a key (try \"A minor\", \"F# dorian\", \"Eb\")"},
      {"main: i ii\n" + std::string(kHeader), "sets.txt line 1: chords before a set header"},
      {std::string(kHeader) + "\nmain i9 ii7\n", "sets.txt line 3: expected main:, colour: or rich:"},
      {std::string(kHeader) + "bass: i\n", "sets.txt line 2: unknown line 'bass'"},
      {std::string(kHeader) + "Main: i ii bIII IV v bVI bVII\n", "sets.txt line 2: unknown line 'Main'"},
      {std::string(kHeader) + "main: i x7\n", "sets.txt line 2: 'x7' is not a Roman numeral chord"},
      {std::string(kHeader) + "main: i ii bIII IV v bVI\ncolour: I I I I I\n", "set 'Test' needs 7 main and 5 colour chords"},
      {std::string(kHeader) + std::string(kRows) + "rich: I I I I I I\n", "set 'Test' needs 7 main and 5 colour chords"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(parse_chord_sets(c.text)), c.error) << c.text;
}

TEST(ChordSetsText, ReadsHeadersRowsAndMarks) {
  // The text mixes in Windows line ends and the spelling "color", and both must read like the
  // plain form.
  const std::string text = std::string(kHeader) + "main: i !bII bIII IV v bVI bVII\r\ncolor: IV9 i11 v11 bVImaj9 bVII6/9\r\n"
                           "main: i9 !bII bIII IV v bVI bVII\n";
  auto parsed = parse_chord_sets(text);
  ASSERT_EQ(parsed.index(), 0u) << error_of(parsed);
  const ChordSet& s = std::get<0>(parsed).front();
  EXPECT_EQ(s.main[0], "i9");  // a second row of one label replaces the first
  EXPECT_EQ(s.main[1], "!bII");
  EXPECT_EQ(s.colour.size(), 5u);
  EXPECT_EQ(key_label(s.key), "A dorian");
  EXPECT_EQ(s.moods, std::vector<std::string>{"dark"});
  // The mark stays in the stored text and is skipped when the chord is resolved: !bII in A dorian
  // gives Bb.
  EXPECT_EQ(chord_symbol_text(resolve_set_row(s.main, s.key)[1]), "Bb");
  EXPECT_EQ(&producer_voicing("Piano"), &PRODUCER_VOICINGS[1]);
  // Voicing names are matched by exact case. "Stab" is therefore unknown and falls back to entry
  // 1, while "stab" finds entry 0.
  EXPECT_EQ(&producer_voicing("Stab"), &PRODUCER_VOICINGS[1]);
  EXPECT_EQ(&producer_voicing("stab"), &PRODUCER_VOICINGS[0]);
  // A numeral that cannot be read resolves to a plain C chord, so the row keeps its length and the
  // chords after it keep their places.
  EXPECT_EQ(chord_symbol_text(resolve_set_row({"!!x7", "IV"}, s.key)[0]), "C");
}

TEST(ProgressionsText, ReadsLengthsAndRhythms) {
  auto parsed = parse_progressions("A | Pop | Happy SAD | C major | Two and four | ii9:2 I I:0.5 V:-1 | x\n"
                                   "B | pop | happy | C major | whole |  | y\n");
  ASSERT_EQ(parsed.index(), 0u) << error_of(parsed);
  const auto& list = std::get<0>(parsed);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].genre, "pop");
  EXPECT_EQ(list[0].moods, (std::vector<std::string>{"happy", "sad"}));
  EXPECT_EQ(list[0].rhythm, &RHYTHMS[14]);
  // A chord without a length gets 4 beats. The parser accepts -1 as a number; that built-in
  // lengths are positive is checked further down.
  const std::vector<std::pair<std::string, double>> chords{{"ii9", 2}, {"I", 4}, {"I", 0.5}, {"V", -1}};
  EXPECT_EQ(list[0].chords, chords);
  EXPECT_TRUE(list[1].chords.empty());
  struct Case {
    std::string_view text, error;
  };
  // A length must be one complete number, so both a letter and a second colon are refused. An
  // empty chord field is allowed, as the second progression above shows, but a missing field is
  // not.
  const Case cases[] = {
      {"A | b | c | C major | whole | V7:x | d\n", "progressions.txt line 1: bad length in 'V7:x'"},
      {"\n# c\nA | b | c | C major | whole | vi:2:1 | d\n", "progressions.txt line 3: bad length in 'vi:2:1'"},
      {"A | b | c | C major | swing | I | d\n", "progressions.txt line 1: unknown rhythm 'swing'"},
      {"A | b | c | C major | whole | I\n", "progressions.txt line 1: 6 fields, expected 7"},
      {"A | b | c | C major | whole | Q | d\n", "progressions.txt line 1: 'Q' is not a Roman numeral chord"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(parse_progressions(c.text)), c.error) << c.text;
}

TEST(Library, BuiltInTextsParseInOrder) {
  const auto& sets = chord_sets();
  // The counts catch an entry lost from the texts, and the first and last names catch a change of
  // order. Order matters: a search for empty text returns the first progression.
  ASSERT_EQ(sets.size(), 31u);
  EXPECT_EQ(sets.front().name, "Deep House");
  EXPECT_EQ(sets.front().main, (std::vector<std::string>{"i9", "ii7", "bIIImaj9", "iv9", "v9", "bVImaj7", "bVIImaj9"}));
  EXPECT_EQ(sets.back().name, "City Pop");
  const auto& list = progressions();
  ASSERT_EQ(list.size(), 146u);
  EXPECT_EQ(list.front().name, "Deep Stab Loop");
  EXPECT_EQ(list.back().name, "Tokyo Night");
}

TEST(Library, LooksUpProgressionsAndRhythms) {
  EXPECT_EQ(find_progression("canon")->name, "Canon");
  // Part of a name is enough for a match, and case is ignored.
  EXPECT_EQ(find_progression("ii-v")->name, "Velvet ii-V");
  EXPECT_EQ(find_progression("")->name, "Deep Stab Loop");
  EXPECT_EQ(find_progression("zzz"), nullptr);
  // Spaces, hyphens and capitals make no difference, and the short "stab" finds the same rhythm as
  // the full name.
  for (auto name : {"stab", "Deep stab", "deep-stab"}) EXPECT_EQ(find_rhythm(name), &RHYTHMS[6]) << name;
  EXPECT_EQ(find_rhythm("swing"), nullptr);
  EXPECT_EQ(rhythm_index(*find_rhythm("church")), 19u);
}

TEST(Library, SlugsAndFoldedTexts) {
  EXPECT_EQ(harlune_slug("Deep House"), "deep-house");
  // Runs of other characters become one hyphen, and hyphens at either end are dropped, so a name
  // made of nothing else gives an empty slug.
  EXPECT_EQ(harlune_slug("  R&B  "), "r-b");
  EXPECT_EQ(harlune_slug("Lo-fi ii-V-I"), "lo-fi-ii-v-i");
  // The two UTF-8 bytes of the accented letter pass through unchanged.
  EXPECT_EQ(harlune_slug("Line Clich\xC3\xA9"), "line-clich\xC3\xA9");
  EXPECT_EQ(harlune_slug("---"), "");
  for (auto t : {"r&b", "R B", "rnb", "RnB", "r-b", "R_B", " r  &  b "}) EXPECT_EQ(harlune_norm_text(t), "r&b") << t;
  for (auto t : {"lofi", "LoFi", "lo fi", "lo-fi", "Lo_Fi"}) EXPECT_EQ(harlune_norm_text(t), "lo fi") << t;
  // The folding of "r b" to "r&b" also applies inside longer text: here the r ends "minor" and the
  // b begins "blues".
  EXPECT_EQ(harlune_norm_text("minor blues"), "minor&blues");
}

TEST(Library, ResolvesProgressionsInAKey) {
  const Progression& axis = *find_progression("axis of pop");
  // The given key moves the progression to A, while std::nullopt below leaves it in its own key.
  // The conditional turns the parse result into the optional that the function takes.
  auto in_a = resolve_progression(axis, parse_key("A major").index() == 0 ? std::optional<Key>(std::get<0>(parse_key("A major"))) : std::nullopt);
  std::string symbols;
  for (const auto& [chord, beats] : in_a) symbols += chord_symbol_text(chord) + ":" + std::to_string(int(beats)) + " ";
  EXPECT_EQ(symbols, "A:4 E:4 F#m:4 D:4 ");
  auto own = resolve_progression(*find_progression("heartbreak"), std::nullopt);
  ASSERT_EQ(own.size(), 4u);
  EXPECT_EQ(chord_symbol_text(own[1].first), "F");
}


// The complete list of moods the library may use. Sets and progressions must stay within it, and
// each mood must occur in at least one set, so a new mood has to be added here and in the content.
constexpr std::string_view kMoods[] = {"happy", "sad", "dark", "dreamy", "tense", "uplifting",
                                       "romantic", "nostalgic", "smooth", "warm", "euphoric", "hypnotic"};

TEST(Library, SetsMarkExactlyTheChromaticChords) {
  for (const ChordSet& set : chord_sets()) {
    for (const auto* row : {&set.main, &set.colour, &set.rich}) {
      // Chord i belongs to text i, so resolving must return one chord per entry for the marks to
      // line up.
      const std::vector<Chord> chords = resolve_set_row(*row, set.key);
      for (std::size_t i = 0; i < row->size(); ++i) {
        const bool marked = (*row)[i].starts_with("!");
        const bool chromatic = chord_relation(chords[i], set.key).kind == ChordRelation::Kind::Chromatic;
        // The comparison works both ways: a chromatic chord without a mark fails, and so does a
        // mark on a chord that fits the key.
        EXPECT_EQ(marked, chromatic) << set.name << ": " << (*row)[i];
      }
    }
    EXPECT_TRUE(set.rich.empty() || set.name == "Rock") << set.name;
    EXPECT_GE(set.moods.size(), 2u) << set.name;
    EXPECT_LE(set.moods.size(), 3u) << set.name;
    for (const std::string& m : set.moods)
      EXPECT_NE(std::find(std::begin(kMoods), std::end(kMoods), m), std::end(kMoods)) << set.name << ": " << m;
  }
  for (std::string_view mood : kMoods) {
    bool found = false;
    for (const ChordSet& set : chord_sets()) found = found || std::find(set.moods.begin(), set.moods.end(), mood) != set.moods.end();
    EXPECT_TRUE(found) << mood;
  }
}

TEST(Library, ProgressionsShareTheGenresAndUseEveryRhythm) {
  std::set<std::string> set_genres, progression_genres;
  for (const ChordSet& s : chord_sets()) set_genres.insert(s.genre);
  std::map<std::string, int> rhythms;
  for (const Progression& p : progressions()) {
    progression_genres.insert(p.genre);
    ++rhythms[std::string(p.rhythm->name)];
    EXPECT_GE(p.moods.size(), 1u) << p.name;
    EXPECT_LE(p.moods.size(), 3u) << p.name;
    for (const std::string& m : p.moods)
      EXPECT_NE(std::find(std::begin(kMoods), std::end(kMoods), m), std::end(kMoods)) << p.name << ": " << m;
    EXPECT_FALSE(p.chords.empty()) << p.name;
    // This also rules out infinity and NaN, which would upset any sum of the lengths.
    for (const auto& [chord, beats] : p.chords) EXPECT_TRUE(std::isfinite(beats) && beats > 0) << p.name << ": " << chord;
    EXPECT_FALSE(p.about.empty()) << p.name;
  }
  EXPECT_EQ(set_genres.size(), 25u);
  // Comparing the sets themselves catches a genre spelled differently in the two texts, which
  // equal counts would miss.
  EXPECT_EQ(set_genres, progression_genres);
  // Names are counted from the rhythms that progressions point to, so equal sizes mean that no
  // rhythm is unused. This has to come before the lookups below, because operator[] adds a missing
  // name to the map.
  EXPECT_EQ(rhythms.size(), RHYTHMS.size());
  EXPECT_EQ(rhythms["whole"], 56);
  EXPECT_EQ(rhythms["half"], 14);
  EXPECT_EQ(rhythms["pulse"], 11);
}

}  // namespace
}  // namespace hm
