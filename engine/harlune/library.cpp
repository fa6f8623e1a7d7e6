/*
 * Holds the rhythm and voicing tables and turns the two built-in texts into chord sets and
 * progressions. The parsers check each chord in its entry's own key but store it as text, so the
 * resolve functions can read the same numerals again in another key. Parsed entries point into the
 * static tables instead of copying rows. The first bad line ends a parse with a message, which
 * chord_sets and progressions throw as a logic_error.
 */
#include "engine/harlune/library.h"

#include <stdexcept>

#include "engine/util/number_text.h"
#include "engine/util/text_split.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace {

constexpr RhythmHit kWhole[] = {{0, 4, 1}};
// A hit ends a little before the next one starts, so the chord is released before it is struck
// again: 0 + 1.95 leaves 0.05 beats before the hit at 2.
constexpr RhythmHit kHalf[] = {{0, 1.95f, 1}, {2, 1.95f, 0.9f}};
constexpr RhythmHit kQuarters[] = {{0, 0.9f, 1}, {1, 0.9f, 0.8f}, {2, 0.9f, 0.92f}, {3, 0.9f, 0.8f}};
constexpr RhythmHit kEighths[] = {{0, 0.45f, 1},      {0.5f, 0.45f, 0.78f}, {1, 0.45f, 0.9f},   {1.5f, 0.45f, 0.78f},
                                  {2, 0.45f, 0.95f},  {2.5f, 0.45f, 0.78f}, {3, 0.45f, 0.9f},   {3.5f, 0.45f, 0.78f}};
constexpr RhythmHit kPulse[] = {{0, 0.32f, 1},     {0.5f, 0.32f, 0.8f}, {1, 0.32f, 0.92f}, {1.5f, 0.32f, 0.8f},
                                {2, 0.32f, 0.96f}, {2.5f, 0.32f, 0.8f}, {3, 0.32f, 0.92f}, {3.5f, 0.32f, 0.8f}};
constexpr RhythmHit kOffbeat[] = {{0.5f, 0.3f, 1}, {1.5f, 0.3f, 0.9f}, {2.5f, 0.3f, 1}, {3.5f, 0.3f, 0.9f}};
constexpr RhythmHit kStab[] = {{0, 0.3f, 1}, {0.75f, 0.22f, 0.82f}, {1.5f, 0.3f, 0.9f}, {2.5f, 0.22f, 0.85f}, {3.25f, 0.3f, 0.92f}};
constexpr RhythmHit kGarage[] = {{0, 0.4f, 1}, {0.75f, 0.22f, 0.8f}, {1.75f, 0.22f, 0.85f}, {2.5f, 0.4f, 0.95f}, {3.25f, 0.22f, 0.8f}};
constexpr RhythmHit kGospel[] = {{0, 1.4f, 1}, {1.5f, 0.45f, 0.8f}, {2, 1.9f, 0.95f}};
// Starts 0.06 beats late and ends at 3.86, still inside the bar.
constexpr RhythmHit kLazy[] = {{0.06f, 3.8f, 0.9f}};
constexpr RhythmHit kComp[] = {{0, 0.9f, 1}, {1.5f, 0.9f, 0.85f}, {3, 0.6f, 0.75f}};
// Starts at 0, 1.5 and 3 split the bar's eight eighths into 3 + 3 + 2.
constexpr RhythmHit kAfro[] = {{0, 1.2f, 1}, {1.5f, 1.2f, 0.85f}, {3, 0.9f, 0.9f}};
constexpr RhythmHit kPiano[] = {{0, 0.5f, 1}, {0.75f, 0.45f, 0.8f}, {1.5f, 0.7f, 0.9f}, {2.5f, 0.45f, 0.85f}, {3.25f, 0.6f, 0.85f}};
constexpr RhythmHit kFunk[] = {{0, 0.18f, 1},        {0.75f, 0.18f, 0.8f}, {1.5f, 0.18f, 0.9f},
                               {2, 0.18f, 0.85f},    {2.75f, 0.18f, 0.8f}, {3.5f, 0.18f, 0.9f}};
// Beats count from 0, so 1 and 3 are the second and fourth beats.
constexpr RhythmHit kTwoFour[] = {{1, 0.45f, 1}, {3, 0.45f, 0.95f}};
constexpr RhythmHit kBossa[] = {{0, 1, 1}, {1.5f, 1, 0.85f}, {3, 0.9f, 0.9f}};
constexpr RhythmHit kAnthem[] = {{0, 0.45f, 1},     {0.5f, 0.4f, 0.62f}, {1, 0.4f, 0.7f},  {1.5f, 0.45f, 0.95f},
                                 {2, 0.4f, 0.66f},  {2.5f, 0.4f, 0.72f}, {3, 0.45f, 0.93f}, {3.5f, 0.4f, 0.66f}};
constexpr RhythmHit kNeo[] = {{0, 0.7f, 1},      {0.75f, 0.2f, 0.55f}, {1.5f, 0.4f, 0.8f},
                              {2, 0.7f, 0.95f},  {2.75f, 0.2f, 0.55f}, {3.5f, 0.4f, 0.8f}};
constexpr RhythmHit kPush[] = {{0.5f, 0.28f, 1}, {1.5f, 0.28f, 0.85f}, {2.25f, 0.18f, 0.7f}, {2.5f, 0.28f, 0.95f}, {3.5f, 0.28f, 0.85f}};
// The pickups sit at .667 as written, not at exact thirds.
constexpr RhythmHit kChurch[] = {{0, 0.62f, 1},        {0.667f, 0.3f, 0.55f}, {1, 0.62f, 0.82f}, {1.667f, 0.3f, 0.6f},
                                 {2, 0.62f, 0.95f},    {2.667f, 0.3f, 0.55f}, {3, 0.62f, 0.82f}, {3.667f, 0.3f, 0.6f}};

// The result is never empty, which matters because the line callbacks return an empty string for
// success.
std::string fail_line(std::string_view file, std::size_t line, std::string_view message) {
  return std::string(file) + " line " + std::to_string(line) + ": " + std::string(message);
}

std::vector<std::string> lower_words(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view w : split_words(text)) out.push_back(to_lower_unicode(w));
  return out;
}

// Calls `line(number, trimmed text)` for every line that is neither empty nor a comment; stops at
// the first error it returns.
template <class F>
std::string walk_lines(std::string_view text, F line) {
  std::size_t number = 0;
  for (std::string_view raw : split_text(text, '\n')) {
    // Skipped lines count too, so a reported number matches the line in the text.
    ++number;
    // Lets texts with CRLF line ends parse like those with plain LF.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view t = trim_unicode(raw);
    if (t.empty() || t.front() == '#') continue;
    if (std::string e = line(number, t); !e.empty()) return e;
  }
  return {};
}

// The fields are views into the given text, which must outlive them.
std::vector<std::string_view> trimmed_fields(std::string_view text) {
  std::vector<std::string_view> fields = split_text(text, '|');
  for (auto& f : fields) f = trim_unicode(f);
  return fields;
}

std::string_view without_marks(std::string_view entry) {
  while (!entry.empty() && entry.front() == '!') entry.remove_prefix(1);
  return entry;
}

}  // namespace

// rhythm_index and `arp_pattern` both rest on the row position, so reordering rows changes what a
// stored value plays. Added rows also need the array size and the clamp in ChordMap::from_params
// raised.
const std::array<Rhythm, 20> RHYTHMS = {{
    {"whole", "Held", kWhole},          {"half", "Half notes", kHalf},
    {"quarters", "Quarters", kQuarters}, {"eighths", "Driving eighths", kEighths},
    {"pulse", "Pulse", kPulse},         {"offbeat", "Offbeat", kOffbeat},
    {"stab", "Deep stab", kStab},       {"garage", "Two-step", kGarage},
    {"gospel", "Gospel push", kGospel}, {"lazy", "Lazy hold", kLazy},
    {"comp", "Jazz comp", kComp},       {"afro", "Afro 3-3-2", kAfro},
    {"piano", "Log-drum keys", kPiano}, {"funk", "Funk 16ths", kFunk},
    {"twofour", "Two and four", kTwoFour}, {"bossa", "Bossa", kBossa},
    {"anthem", "Anthem eighths", kAnthem}, {"neo", "Neo-soul comp", kNeo},
    {"push", "Offbeat push", kPush},    {"church", "Church triplets", kChurch},
}};

// The numbers are voices, register, low and high range end, bass, style and rootless: stab has 4
// voices around 67 within 57 to 86. Row 1 must stay `piano`, since producer_voicing falls back to
// it by index.
const std::array<ProducerVoicing, 16> PRODUCER_VOICINGS = {{
    {"stab", "four-note close stabs, rootless over the bass, up where they cut", 4, 67, 57, 86, 1, 0, 1},
    {"piano", "two-hand piano: close chord with its root, bass an octave down", 4, 64, 52, 84, 1, 0, 0},
    {"organ", "close organ chords in the middle register", 4, 63, 53, 80, 1, 0, 1},
    {"neo", "drop-2 rootless voicings with the tensions on top", 5, 64, 52, 86, 1, 3, 1},
    {"gospel", "tight five-note upper structures over the bass", 5, 68, 57, 88, 1, 0, 1},
    {"pop", "open triads and add9s, root in the bass", 4, 62, 50, 84, 1, 1, 0},
    {"rock", "low, full triads like a rhythm guitar", 3, 57, 47, 74, 1, 0, 0},
    {"guitar", "open guitar-like shapes", 4, 60, 48, 80, 1, 1, 0},
    {"trap", "dark close chords in the low-mid register, no bass (the 808 has it)", 4, 60, 50, 76, 0, 0, 0},
    {"keys", "drop-2 electric piano voicings", 4, 62, 52, 82, 1, 3, 1},
    {"jazz", "drop-2 rootless piano voicings", 4, 62, 52, 82, 1, 3, 1},
    {"lush", "wide spread voicings for pads and supersaws", 5, 62, 48, 88, 1, 2, 0},
    {"anthem", "big spread triads and add9s", 4, 62, 48, 86, 1, 2, 0},
    {"strings", "orchestral spread with the root low", 4, 60, 45, 84, 1, 2, 0},
    {"funk", "high, tight stabs", 4, 70, 60, 88, 1, 0, 1},
    {"quartal", "chords stacked in fourths", 4, 64, 52, 88, 1, 6, 0},
}};

// A misspelt voicing name in a set header therefore raises no parse error; the set simply gets
// `piano`.
const ProducerVoicing& producer_voicing(std::string_view name) {
  for (const ProducerVoicing& v : PRODUCER_VOICINGS)
    if (v.name == name) return v;
  return PRODUCER_VOICINGS[1];
}

// Collects runs of letters and digits and joins them with single hyphens, none at either end: "
// Lo-Fi / Jazz!" gives "lo-fi-jazz". Undecodable bytes split words like punctuation does.
std::string harlune_slug(std::string_view text) {
  const std::string lower = to_lower_unicode(text);
  std::string out, piece;
  auto flush = [&] {
    if (piece.empty()) return;
    if (!out.empty()) out += '-';
    out += piece;
    piece.clear();
  };
  for (std::size_t i = 0; i < lower.size();) {
    const Utf8Char c = decode_utf8(lower, i);
    if (c.code >= 0 && is_unicode_alphanumeric(static_cast<char32_t>(c.code))) piece.append(lower, i, c.length);
    else flush();
    i += c.length;
  }
  // Text that ends in a letter or digit still has its last piece waiting here.
  flush();
  return out;
}

// Folds spelling variants to one form, so both sides of a comparison must go through it. "R&B"
// becomes "r b", then "rnb", then "r&b"; "RnB" joins at the second step.
std::string harlune_norm_text(std::string_view text) {
  std::string s = to_lower_unicode(trim_unicode(text));
  for (char& c : s)
    if (c == '&' || c == '-' || c == '_') c = ' ';
  std::string joined;
  for (std::string_view w : split_words(s)) joined += (joined.empty() ? "" : " ") + std::string(w);
  auto replace_all = [&](std::string_view from, std::string_view to) {
    // The search goes on after the inserted text, so a replacement is never scanned again.
    for (std::size_t at = joined.find(from); at != std::string::npos; at = joined.find(from, at + to.size()))
      joined.replace(at, from.size(), to);
  };
  // Must run before the next replacement, which only knows the joined form.
  replace_all("r b", "rnb");
  replace_all("rnb", "r&b");
  replace_all("lofi", "lo fi");
  return joined;
}

// Matches the identifier or the slug of the label, so "garage" and "Two-step" find the same row.
// Null when neither fits.
const Rhythm* find_rhythm(std::string_view text) {
  const std::string s = harlune_slug(text);
  for (const Rhythm& r : RHYTHMS)
    if (r.name == s || harlune_slug(r.label) == s) return &r;
  return nullptr;
}

// Works by pointer distance, so the argument must be an element of RHYTHMS itself, not a copy.
std::size_t rhythm_index(const Rhythm& rhythm) { return static_cast<std::size_t>(&rhythm - RHYTHMS.data()); }

// An exact name beats a partial one anywhere in the list; among partial matches the first in file
// order wins.
const Progression* find_progression(std::string_view text) {
  const std::string s = harlune_slug(text);
  for (const Progression& p : progressions())
    if (harlune_slug(p.name) == s) return &p;
  for (const Progression& p : progressions())
    if (harlune_slug(p.name).find(s) != std::string::npos) return &p;
  return nullptr;
}

// A line starting with `@` opens a set with name, genre, moods, key, voicing and description,
// split by `|`. Lines such as "main: I IV V" fill the set opened last, so the header must come
// first: its key is needed to check the chords.
Parsed<std::vector<ChordSet>> parse_chord_sets(std::string_view text) {
  std::vector<ChordSet> sets;
  const std::string error = walk_lines(text, [&](std::size_t n, std::string_view line) -> std::string {
    if (line.front() == '@') {
      const auto f = trimmed_fields(line.substr(1));
      if (f.size() != 6) return fail_line("sets.txt", n, "a set header has 6 fields");
      const auto key = parse_key(f[3]);
      if (key.index() != 0) return fail_line("sets.txt", n, std::get<1>(key));
      ChordSet set;
      set.name = std::string(f[0]);
      set.genre = to_lower_unicode(f[1]);
      set.moods = lower_words(f[2]);
      set.key = std::get<0>(key);
      set.voicing = &producer_voicing(f[4]);
      set.about = std::string(f[5]);
      sets.push_back(std::move(set));
      return {};
    }
    if (sets.empty()) return fail_line("sets.txt", n, "chords before a set header");
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return fail_line("sets.txt", n, "expected main:, colour: or rich:");
    const std::string_view label = trim_unicode(line.substr(0, colon));
    std::vector<std::string> row;
    for (std::string_view entry : split_words(line.substr(colon + 1))) {
      const auto chord = parse_roman_chord(without_marks(entry), sets.back().key);
      if (chord.index() != 0) return fail_line("sets.txt", n, std::get<1>(chord));
      // Stores the entry with its `!` marks; only the check above reads it without them.
      row.emplace_back(entry);
    }
    if (label == "main") sets.back().main = std::move(row);
    else if (label == "colour" || label == "color") sets.back().colour = std::move(row);
    else if (label == "rich") sets.back().rich = std::move(row);
    else return fail_line("sets.txt", n, "unknown line '" + std::string(label) + "'");
    return {};
  });
  if (!error.empty()) return error;
  // Checked after the last line because rows may come in any order. build_key_map writes custom
  // chords straight into positions 0 to 6 and 0 to 4, so it depends on these sizes; a missing rich
  // row is allowed and derived later.
  for (const ChordSet& s : sets)
    if (s.main.size() != 7 || s.colour.size() != 5 || (!s.rich.empty() && s.rich.size() != 7))
      return "set '" + s.name + "' needs 7 main and 5 colour chords";
  return sets;
}

// One progression per line: name, genre, moods, key, rhythm, chords and description. A chord may
// carry its length in beats after a colon: "ii7:2 V7" gives ii7 for 2 beats and V7 for the default
// 4.
Parsed<std::vector<Progression>> parse_progressions(std::string_view text) {
  std::vector<Progression> list;
  const std::string error = walk_lines(text, [&](std::size_t n, std::string_view line) -> std::string {
    const auto f = trimmed_fields(line);
    if (f.size() != 7) return fail_line("progressions.txt", n, std::to_string(f.size()) + " fields, expected 7");
    const auto key = parse_key(f[3]);
    if (key.index() != 0) return fail_line("progressions.txt", n, std::get<1>(key));
    Progression p;
    p.key = std::get<0>(key);
    p.rhythm = find_rhythm(f[4]);
    // Unlike a set's voicing, an unknown rhythm is an error, so every parsed progression has a
    // non-null rhythm.
    if (!p.rhythm) return fail_line("progressions.txt", n, "unknown rhythm '" + std::string(f[4]) + "'");
    for (std::string_view word : split_words(f[5])) {
      std::string_view chord = word;
      double beats = 4.0;
      if (const auto colon = word.find(':'); colon != std::string_view::npos) {
        chord = word.substr(0, colon);
        const auto length = parse_number(word.substr(colon + 1));
        if (!length) return fail_line("progressions.txt", n, "bad length in '" + std::string(word) + "'");
        beats = *length;
      }
      const auto parsed = parse_roman_chord(chord, p.key);
      if (parsed.index() != 0) return fail_line("progressions.txt", n, std::get<1>(parsed));
      p.chords.emplace_back(std::string(chord), beats);
    }
    p.name = std::string(f[0]);
    p.genre = to_lower_unicode(f[1]);
    p.moods = lower_words(f[2]);
    p.about = std::string(f[6]);
    list.push_back(std::move(p));
    return {};
  });
  if (!error.empty()) return error;
  return list;
}

// The list is never changed or destroyed before program exit, so pointers to its sets, such as
// KeyMap::set, stay valid while the program runs.
const std::vector<ChordSet>& chord_sets() {
  // A function-local static: simultaneous first calls wait for the one that builds it.
  static const std::vector<ChordSet> sets = [] {
    auto parsed = parse_chord_sets(chord_sets_text());
    // A throw leaves the static unbuilt, so the next call parses again and throws again.
    if (parsed.index() != 0) throw std::logic_error("sets.txt parses: " + std::get<1>(parsed));
    return std::move(std::get<0>(parsed));
  }();
  return sets;
}

// Built the same way as chord_sets, with the same lasting references and the same throw on a bad
// text.
const std::vector<Progression>& progressions() {
  static const std::vector<Progression> list = [] {
    auto parsed = parse_progressions(progressions_text());
    if (parsed.index() != 0) throw std::logic_error("progressions.txt parses: " + std::get<1>(parsed));
    return std::move(std::get<0>(parsed));
  }();
  return list;
}

// Returns exactly one chord per entry, so positions in the row still line up with slots even when
// an entry can't be read in the requested key.
std::vector<Chord> resolve_set_row(const std::vector<std::string>& row, const Key& key) {
  std::vector<Chord> out;
  out.reserve(row.size());
  for (const std::string& entry : row) {
    auto chord = parse_roman_chord(without_marks(entry), key);
    out.push_back(chord.index() == 0 ? std::move(std::get<0>(chord)) : std::get<0>(parse_chord_symbol("C")));
  }
  return out;
}

// Each chord keeps its written length, also when C stands in for it, so the total number of beats
// doesn't change with the key.
std::vector<std::pair<Chord, double>> resolve_progression(const Progression& progression, const std::optional<Key>& key) {
  const Key k = key.value_or(progression.key);
  std::vector<std::pair<Chord, double>> out;
  for (const auto& [text, beats] : progression.chords) {
    auto chord = parse_roman_chord(text, k);
    out.emplace_back(chord.index() == 0 ? std::move(std::get<0>(chord)) : std::get<0>(parse_chord_symbol("C")), beats);
  }
  return out;
}

}  // namespace hm
