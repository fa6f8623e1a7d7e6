#pragma once
// The chord tool's music theory: note names, scales and keys, chords and chord symbols, Roman
// numerals and how a chord relates to a key, and tensions added in a key. Pure functions, any
// thread; only the texts and tone lists they return allocate.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hm {

// A value or the error text that reaches the user.
template <class T>
using Parsed = std::variant<T, std::string>;

// ---- Scales, keys and note names

// Letters count 0..6 for C D E F G A B; an accidental is +1 per sharp, -1 per flat.
inline constexpr std::array<char, 7> LETTERS = {'C', 'D', 'E', 'F', 'G', 'A', 'B'};
inline constexpr std::array<std::uint8_t, 7> NATURALS = {0, 2, 4, 5, 7, 9, 11};

struct ScaleDef {
  std::string_view name;   // lower case
  std::string_view title;  // capitalised
  std::array<std::uint8_t, 7> intervals;
  std::uint8_t count;
  std::span<const std::uint8_t> steps() const { return {intervals.data(), count}; }
};

inline constexpr std::array<ScaleDef, 12> SCALES = {{
    {"major", "Major", {0, 2, 4, 5, 7, 9, 11}, 7},
    {"minor", "Minor", {0, 2, 3, 5, 7, 8, 10}, 7},
    {"harmonic minor", "Harmonic minor", {0, 2, 3, 5, 7, 8, 11}, 7},
    {"melodic minor", "Melodic minor", {0, 2, 3, 5, 7, 9, 11}, 7},
    {"dorian", "Dorian", {0, 2, 3, 5, 7, 9, 10}, 7},
    {"phrygian", "Phrygian", {0, 1, 3, 5, 7, 8, 10}, 7},
    {"lydian", "Lydian", {0, 2, 4, 6, 7, 9, 11}, 7},
    {"mixolydian", "Mixolydian", {0, 2, 4, 5, 7, 9, 10}, 7},
    {"major pentatonic", "Major pentatonic", {0, 2, 4, 7, 9}, 5},
    {"minor pentatonic", "Minor pentatonic", {0, 3, 5, 7, 10}, 5},
    {"blues", "Blues", {0, 3, 5, 6, 7, 10}, 6},
    {"locrian", "Locrian", {0, 1, 3, 5, 6, 8, 10}, 7},
}};

struct SpelledNote {
  std::uint8_t letter = 0;
  std::int8_t accidental = 0;
  bool operator==(const SpelledNote&) const = default;
};

inline constexpr std::array<SpelledNote, 12> SHARP_NAMES = {
    {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {5, 0}, {5, 1}, {6, 0}}};
inline constexpr std::array<SpelledNote, 12> FLAT_NAMES = {
    {{0, 0}, {1, -1}, {1, 0}, {2, -1}, {2, 0}, {3, 0}, {4, -1}, {4, 0}, {5, -1}, {5, 0}, {6, -1}, {6, 0}}};

struct Key {
  std::size_t scale = 0;  // row of SCALES
  std::uint8_t tonic_letter = 0;
  std::int8_t tonic_accidental = 0;
  bool operator==(const Key&) const = default;
};

struct NotePrefix {
  std::uint8_t letter = 0;
  std::int8_t accidental = 0;
  std::size_t len = 0;  // bytes consumed
};

// [any-thread] pitch class 0..11 of a spelled note
std::uint8_t spelled_pitch_class(std::uint8_t letter, int accidental);
// [any-thread] a pitch difference as an accidental: 0..11 with 7..11 taken as -5..-1
int signed_accidental(int semitones);
// [any-thread] minor type: the intervals hold 3 and not 4
bool scale_is_minor_type(std::size_t scale);
bool scale_has_interval(std::size_t scale, int semitones);

// [any-thread] a note name at the start of the text (no trimming): a letter A-G in any case, then
// '#', the sharp sign, 'b' or the flat sign; reading stops once two of one kind are taken.
std::optional<NotePrefix> parse_note_prefix(std::string_view text);
// [any-thread] the pitch class (C = 0 .. B = 11) a whole note name gives: a letter C..B in any
// case, optionally followed by '#' or a 'b' (either case), around white space; none for
// anything else (E#, B#, Cb, Fb, double accidentals, the sharp and flat signs, the empty text).
std::optional<std::uint8_t> note_name_to_pitch_class(std::string_view text);
// [any-thread] a MIDI note from a decimal number (unrounded, unclamped) or a name with octave (C4 60)
std::optional<float> parse_midi_note(std::string_view text);
// [any-thread] the SCALES row a scale name stands for
std::optional<std::size_t> parse_scale_name(std::string_view text);
// [any-thread] "A minor", "F# dorian", "Eb"
Parsed<Key> parse_key(std::string_view text);
// [any-thread] C#, Bb, Fbb
std::string spell_note_name(std::uint8_t letter, int accidental);
// [any-thread] the note spelled as given with the octave that spelling puts it in (B#3 is 60)
std::string note_with_octave(int note, std::uint8_t letter, int accidental);
// [any-thread] a MIDI note by the fixed names C C# D Eb E F F# G Ab A Bb B and the octave
// note / 12 - 1 (60 is C4), whatever the key; negative notes count as 0
std::string fixed_note_name(int note);
// [any-thread] "A dorian"
std::string key_label(const Key& key);
// [any-thread] the key a change of scale leads to: the relative major or minor across kinds
Key key_with_scale(std::size_t new_scale, const Key& key);
std::uint8_t tonic_pitch_class(const Key& key);
// bit p set for every pitch class p of the key's scale
std::uint16_t scale_mask(const Key& key);
// [any-thread] whether notes named for this key take flats
bool key_prefers_flats(const Key& key);
// [any-thread] a pitch class spelled as the key's signature spells it
SpelledNote spell_in_key(std::uint8_t pitch_class, const Key& key);
// [any-thread] the spelling a key signature gives a tonic: flats when its relative major is 1, 3,
// 5, 6, 8 or 10
SpelledNote signature_spelling(std::uint8_t pitch_class, std::size_t scale);

// ---- Chords and chord symbols

struct ChordTone {
  std::uint8_t degree = 1;  // 1 root, 2 .. 7, 9, 11, 13
  std::int8_t accidental = 0;
  bool operator==(const ChordTone&) const = default;
};

struct Chord {
  std::string suffix;
  std::vector<ChordTone> tones;  // in tone order
  std::uint8_t root_letter = 0;
  std::int8_t root_accidental = 0;
  bool has_bass = false;
  std::uint8_t bass_letter = 0;
  std::int8_t bass_accidental = 0;
};

// The pitch content of a chord as the audio thread plays it: a plain 28-byte value.
struct ChordTones {
  std::uint8_t bass_differs = 0;  // 2 asks the player for a single note instead
  std::uint8_t root_pc = 0;
  std::uint8_t bass_pc = 0;
  std::uint8_t count = 0;
  std::array<std::uint8_t, 8> semitones{};
  std::array<std::uint8_t, 8> degrees{};
  std::array<std::int8_t, 8> accidentals{};
  bool operator==(const ChordTones&) const = default;
};
static_assert(sizeof(ChordTones) == 28);

// [any-thread] sorted by degree x 10 + accidental (stable), exact duplicates removed
void sort_tones(std::vector<ChordTone>& tones);
bool holds_tone(const std::vector<ChordTone>& tones, int degree, int accidental);

Parsed<Chord> parse_chord_symbol(std::string_view text);
Parsed<std::vector<ChordTone>> parse_chord_quality(std::string_view quality);
std::string chord_symbol_text(const Chord& chord);
ChordTones chord_tones(const Chord& chord);
std::vector<std::uint8_t> chord_pitch_classes(const Chord& chord);
std::vector<SpelledNote> spell_chord_tones(const Chord& chord);
std::string chord_name(const std::vector<ChordTone>& tones);
Chord chord_from_tones(std::vector<ChordTone> tones, const Chord& like);

// ---- Roman numerals and relations to the key

inline constexpr std::array<std::string_view, 7> NUMERALS = {"I", "II", "III", "IV", "V", "VI", "VII"};

struct RomanNumeral {
  std::uint8_t degree = 1;  // 1..7
  int accidental = 0;
  bool lower = false;
  std::string_view rest;
};

struct ChordRelation {
  enum class Kind : std::uint8_t { Diatonic, Borrowed, Secondary, Passing, Chromatic };
  Kind kind = Kind::Chromatic;
  std::string text;  // the borrowed scale's title, or the applied chord's text
  bool operator==(const ChordRelation&) const = default;
};

// "diatonic", "borrowed", "secondary", "passing", "chromatic"
std::string_view relation_class_label(ChordRelation::Kind kind);

std::optional<RomanNumeral> parse_roman_numeral(std::string_view text);
Parsed<Chord> parse_roman_chord(std::string_view text, const Key& key);
std::string roman_numeral_text(const Chord& chord, const Key& key);
std::string degree_numeral(std::uint8_t letter, int accidental, const Key& key);
ChordRelation chord_relation(const Chord& chord, const Key& key);
std::string chord_function_text(const ChordRelation& relation);
// [any-thread] a chord symbol, else a Roman numeral of the key; the symbol's error when both fail
Parsed<Chord> parse_chord_text(std::string_view text, const Key& key);

// The parallel scales tried when a chord leaves the key, for keys of major and of minor type.
inline constexpr std::array<std::size_t, 8> BORROW_ORDER_MAJOR = {7, 1, 4, 6, 5, 2, 3, 0};
inline constexpr std::array<std::size_t, 8> BORROW_ORDER_MINOR = {1, 4, 5, 2, 3, 0, 7, 6};

// ---- Tensions in a key

bool has_flat_third_and_fifth(const Chord& chord);
// [any-thread] the chord with up to n tensions more that belong to the scale it comes from
Chord add_tensions(const Chord& chord, const Key& key, int n);

}  // namespace hm
