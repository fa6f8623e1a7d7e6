// Chords and chord symbols: the quality grammar, the symbol reader and writer, chord naming.
#include <algorithm>

#include "engine/harlune/theory.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace {

// The search resumes after the inserted text, so a replacement that contains its own pattern
// cannot loop. `from` must not be empty, since an empty pattern matches at every position.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

bool is_note_letter(char c) { return (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g'); }

// Degrees count from 1 and the accidental is relative to the major scale, so a flat ninth is the
// major second, minus 1, plus 12: 13 semitones.
int tone_semitones(const ChordTone& t) {
  return NATURALS[(t.degree - 1) % 7] + t.accidental + (t.degree >= 8 ? 12 : 0);
}

}  // namespace

// The key puts degree before accidental: b9 is 89, 9 is 90 and #9 is 91. Sorting must come first
// because std::unique drops equal tones only when they are neighbours.
void sort_tones(std::vector<ChordTone>& tones) {
  std::stable_sort(tones.begin(), tones.end(), [](const ChordTone& a, const ChordTone& b) {
    return a.degree * 10 + a.accidental < b.degree * 10 + b.accidental;
  });
  tones.erase(std::unique(tones.begin(), tones.end()), tones.end());
}

bool holds_tone(const std::vector<ChordTone>& tones, int degree, int accidental) {
  return std::any_of(tones.begin(), tones.end(),
                     [&](const ChordTone& t) { return t.degree == degree && t.accidental == accidental; });
}

// Reads a quality in four stages: spellings are folded to one form, a prefix sets the triad, a
// number sets the extension, and the remaining tokens alter or add tones. The result is the sorted
// tones, or a string saying what could not be read.
Parsed<std::vector<ChordTone>> parse_chord_quality(std::string_view quality) {
  std::string q;
  for (char c : quality)
    if (c != ' ' && c != '(' && c != ')' && c != ',') q += c;
  // "omit" goes first: once "mi" turned into "m" it could no longer be read.
  replace_all(q, "omit", "no");
  // The order matters where one pattern begins another: with "min" after "mi", "min" would become
  // "mn", and the half-diminished sign with a 7 must go before the bare sign or its 7 would be
  // left behind. The split literal keeps that 7 out of the hex escape.
  static constexpr std::pair<std::string_view, std::string_view> kReplacements[] = {
      {"\xE2\x99\xAD", "b"}, {"\xE2\x99\xAF", "#"}, {"\xCE\x94", "maj"}, {"^", "maj"},
      {"\xC3\xB8" "7", "m7b5"}, {"\xC3\xB8", "m7b5"}, {"\xC2\xB0", "dim"}, {"\xE2\x88\x92", "-"},
      {"aug", "+"}, {"min", "m"}, {"mi", "m"}, {"mMaj", "mmaj"}, {"mM", "mmaj"}, {"6/9", "69"},
      {"dom", ""},
  };
  for (const auto& [from, to] : kReplacements) replace_all(q, from, to);
  if (!q.empty() && q[0] == 'M') q = std::string("maj") + q.substr(1);
  if (q == "maj") q.clear();
  // Only a leading minus means minor; later ones are flats. "-7-5" becomes "m7-5", which reads as
  // 1 b3 b5 b7.
  if (!q.empty() && q[0] == '-') q = std::string("m") + q.substr(1);
  if (!q.empty() && q[0] == 'o') q = std::string("dim") + q.substr(1);

  // Power chords return early because the general path would give them a third. An added 2 or 4 is
  // stored as 9 or 11, so "5add2" and "5add9" give the same tones.
  if (q == "5" || q == "5no3" || q.starts_with("5add")) {
    std::vector<ChordTone> tones{{1, 0}, {5, 0}};
    if (q.starts_with("5add")) {
      const std::string add = q.substr(4);
      if (add == "2" || add == "9") tones.push_back({9, 0});
      else if (add == "4" || add == "11") tones.push_back({11, 0});
      else return "can't read 'add" + echoed_text(add) + "'";
    }
    return tones;
  }

  // third, fifth and seventh are accidentals, not semitones: 0 is major or perfect, -1 is minor or
  // diminished, and a seventh of -2 is the diminished one. An empty seventh means the chord has
  // none.
  int third = 0, fifth = 0;
  bool has_third = true, has_fifth = true, sixth = false, maj_mark = false, dim_mark = false;
  std::optional<int> seventh;
  int sus = 0, ninth = 0;
  std::vector<ChordTone> alterations, adds;
  // A view into q, consumed from the front; q must not change from here on.
  std::string_view r = q;
  auto optional_maj = [&] {
    if (r.starts_with("maj")) {
      maj_mark = true;
      r.remove_prefix(3);
    }
  };
  if (r.starts_with("mmaj")) {
    third = -1, maj_mark = true;
    r.remove_prefix(4);
  } else if (r.starts_with("maj")) {
    maj_mark = true;
    r.remove_prefix(3);
  } else if (r.starts_with("dim")) {
    third = -1, fifth = -1, dim_mark = true;
    r.remove_prefix(3);
    optional_maj();
  } else if (r.starts_with("m")) {
    third = -1;
    r.remove_prefix(1);
    optional_maj();
  } else if (r.starts_with("+")) {
    fifth = 1;
    r.remove_prefix(1);
    optional_maj();
  } else {
    optional_maj();
  }
  // The seventh a plain number brings in: "maj9" takes 0, "dim7" takes -2 and "m7" or "13" takes
  // -1. The maj mark wins over dim, so "dimmaj7" has a major seventh.
  const int default_seventh = maj_mark ? 0 : (dim_mark ? -2 : -1);

  std::size_t digits = 0;
  while (digits < r.size() && r[digits] >= '0' && r[digits] <= '9') ++digits;
  const std::string_view number = r.substr(0, digits);
  r.remove_prefix(digits);
  if (number.empty()) {
    // "mMaj" without a number still means a minor triad with a major seventh.
    if (third == -1 && maj_mark) seventh = 0;
  } else if (number == "2") {
    sus = 2;
  } else if (number == "4") {
    sus = 4;
  } else if (number == "5") {
  } else if (number == "6") {
    sixth = true;
  } else if (number == "7") {
    seventh = default_seventh;
  } else if (number == "9") {
    seventh = default_seventh, ninth = 9;
  } else if (number == "69") {
    sixth = true;
    // "69" adds the ninth without bringing in a seventh, unlike "9".
    adds.push_back({9, 0});
  } else if (number == "11" || number == "13") {
    seventh = default_seventh, ninth = number == "11" ? 11 : 13;
  } else {
    return "can't read '" + echoed_text(number) + "'";
  }

  // Each pass removes a token or returns an error, so the loop ends. Longer tokens are tried
  // before their own prefixes: "sus2" after "sus" would leave a stray 2.
  while (!r.empty()) {
    auto take = [&](std::string_view token) {
      if (!r.starts_with(token)) return false;
      r.remove_prefix(token.size());
      return true;
    };
    if (take("sus2")) sus = 2;
    else if (take("sus4") || take("sus")) sus = 4;
    else if (take("alt")) {
      // "7alt" gives 1 3 b7 b9 #9 b13. The fifth is dropped, but a later b5 or #5 token brings it
      // back.
      alterations.insert(alterations.end(), {{9, -1}, {9, 1}, {13, -1}});
      has_fifth = false;
      if (!seventh) seventh = -1;
    } else if (take("add#11")) adds.push_back({11, 1});
    else if (take("add9") || take("add2")) adds.push_back({9, 0});
    else if (take("add11") || take("add4")) adds.push_back({11, 0});
    else if (take("add13") || take("add6")) adds.push_back(seventh ? ChordTone{13, 0} : ChordTone{6, 0});
    else if (take("addb9")) adds.push_back({9, -1});
    else if (take("no3") || take("omit3")) has_third = false;
    else if (take("no5") || take("omit5")) has_fifth = false;
    else if (take("maj7")) seventh = 0;
    else if (take("maj9")) {
      seventh = 0;
      // An 11 or 13 read earlier is kept, as it already includes the ninth.
      if (ninth < 10) ninth = 9;
    } else if (take("b5") || take("-5")) has_fifth = true, fifth = -1;
    else if (take("#5") || take("+5")) has_fifth = true, fifth = 1;
    else if (take("b9") || take("-9")) alterations.push_back({9, -1});
    else if (take("#9") || take("+9")) alterations.push_back({9, 1});
    else if (take("#11") || take("+11")) alterations.push_back({11, 1});
    else if (take("b13") || take("-13")) alterations.push_back({13, -1});
    else if (take("9")) adds.push_back({9, 0});
    else if (take("11")) adds.push_back({11, 0});
    else if (take("13")) adds.push_back(seventh ? ChordTone{13, 0} : ChordTone{6, 0});
    else if (take("7")) {
      if (!seventh) seventh = default_seventh;
    } else {
      return "can't read '" + echoed_text(r) + "'";
    }
  }

  std::vector<ChordTone> tones{{1, 0}};
  // A suspension replaces the third, whatever the prefix said about it.
  if (sus != 0) tones.push_back({static_cast<std::uint8_t>(sus), 0});
  else if (has_third) tones.push_back({3, static_cast<std::int8_t>(third)});
  if (has_fifth) tones.push_back({5, static_cast<std::int8_t>(fifth)});
  if (sixth) tones.push_back({6, 0});
  if (seventh) tones.push_back({7, static_cast<std::int8_t>(*seventh)});
  if (ninth >= 9) tones.push_back({9, 0});
  // The natural 11 is left out of a 13 chord unless the third is minor: "13" gives 1 3 5 b7 9 13,
  // while "m13" also holds 11. With sus4 it would repeat the fourth an octave up.
  if (ninth >= 11 && sus != 4 && (ninth == 11 || (has_third && third == -1))) tones.push_back({11, 0});
  if (ninth >= 13) tones.push_back({13, 0});
  // An altered extension replaces the natural one the number brought in: "13b9" starts with 9 and
  // 13 and ends with b9 and 13.
  for (const ChordTone& a : alterations) {
    if (a.degree == 9 || a.degree == 11 || a.degree == 13)
      std::erase(tones, ChordTone{a.degree, 0});
    tones.push_back(a);
  }
  // Adds come after the alterations so that they are not erased: "7b9add9" keeps both ninths. The
  // sort then removes repeats such as the second 9 of "9add9".
  tones.insert(tones.end(), adds.begin(), adds.end());
  sort_tones(tones);
  return tones;
}

Parsed<Chord> parse_chord_symbol(std::string_view text) {
  const std::string_view t = trim_unicode(text);
  if (t.empty()) return std::string("empty chord symbol");
  const auto root = parse_note_prefix(t);
  if (!root) return "'" + echoed_text(t) + "' does not start with a note name (A-G)";
  std::string rest(t.substr(root->len));
  // This must precede the slash search. In "C6/9/G" the first slash would otherwise be the one
  // before 9, and the bass G would be missed.
  replace_all(rest, "6/9", "69");
  Chord chord;
  chord.root_letter = root->letter;
  chord.root_accidental = root->accidental;
  std::string quality = rest;
  if (const auto slash = rest.find('/'); slash != std::string::npos) {
    const std::string_view after = trim_unicode(std::string_view(rest).substr(slash + 1));
    // A slash with no note letter after it stays in the quality, for parse_chord_quality to accept
    // or refuse.
    if (!after.empty() && is_note_letter(after[0])) {
      const auto bass = parse_note_prefix(after);
      // The bass name must use up the rest of the text, so "C/Gm" is an error rather than C over
      // G.
      if (!bass || bass->len != after.size()) return "can't read the bass note '" + echoed_text(after) + "'";
      chord.has_bass = true;
      chord.bass_letter = bass->letter;
      chord.bass_accidental = bass->accidental;
      quality = rest.substr(0, slash);
    }
  }
  auto tones = parse_chord_quality(quality);
  if (auto* e = std::get_if<std::string>(&tones)) return *e + " in '" + echoed_text(t) + "'";
  chord.tones = std::move(std::get<0>(tones));
  // The suffix keeps the typed spelling, apart from "6/9" becoming "69", so "Cmin7" is written
  // back as "Cmin7".
  chord.suffix = std::string(trim_unicode(quality));
  return chord;
}

// Writes the stored suffix and does not look at the tones; code that changes tones must renew the
// suffix too, as chord_from_tones does.
std::string chord_symbol_text(const Chord& chord) {
  std::string s = spell_note_name(chord.root_letter, chord.root_accidental) + chord.suffix;
  if (chord.has_bass) s += std::string("/") + spell_note_name(chord.bass_letter, chord.bass_accidental);
  return s;
}

ChordTones chord_tones(const Chord& chord) {
  ChordTones t;
  t.root_pc = spelled_pitch_class(chord.root_letter, chord.root_accidental);
  t.bass_pc = chord.has_bass ? spelled_pitch_class(chord.bass_letter, chord.bass_accidental) : t.root_pc;
  // Pitch classes are compared, not spellings, so a bass that only respells the root counts as no
  // separate bass.
  t.bass_differs = chord.has_bass && t.bass_pc != t.root_pc ? 1 : 0;
  for (const ChordTone& tone : chord.tones) {
    // Room for eight tones; with sorted tones it is the highest ones that are lost.
    if (t.count == 8) break;
    t.semitones[t.count] = static_cast<std::uint8_t>(std::clamp(tone_semitones(tone), 0, 30));
    t.degrees[t.count] = tone.degree;
    t.accidentals[t.count] = tone.accidental;
    ++t.count;
  }
  return t;
}

std::vector<SpelledNote> spell_chord_tones(const Chord& chord) {
  const int root_pc = spelled_pitch_class(chord.root_letter, chord.root_accidental);
  std::vector<SpelledNote> out;
  out.reserve(chord.tones.size());
  for (const ChordTone& t : chord.tones) {
    const int step = (t.degree - 1) % 7;
    const auto letter = static_cast<std::uint8_t>((chord.root_letter + step) % 7);
    // The degree fixes the letter and the accidental makes up the difference. The major third of D
    // lands on letter F: 2 + 4 - 5 = 1, so F# and not Gb.
    const int acc = signed_accidental(root_pc + NATURALS[step] + t.accidental - NATURALS[letter]);
    out.push_back({letter, static_cast<std::int8_t>(acc)});
  }
  return out;
}

std::vector<std::uint8_t> chord_pitch_classes(const Chord& chord) {
  std::vector<std::uint8_t> out;
  auto add = [&](std::uint8_t pc) {
    if (std::find(out.begin(), out.end(), pc) == out.end()) out.push_back(pc);
  };
  // The bass goes first and repeats are skipped: C/E gives E, C, G.
  if (chord.has_bass) add(spelled_pitch_class(chord.bass_letter, chord.bass_accidental));
  for (const SpelledNote& n : spell_chord_tones(chord)) add(spelled_pitch_class(n.letter, n.accidental));
  return out;
}

// The reverse of parse_chord_quality: builds a suffix from the tones present, and gives an empty
// one for a major triad.
std::string chord_name(const std::vector<ChordTone>& T) {
  auto has = [&](int d, int a) { return holds_tone(T, d, a); };
  auto has_degree = [&](int d) { return std::any_of(T.begin(), T.end(), [&](const ChordTone& t) { return t.degree == d; }); };
  if (T.size() == 2 && has(5, 0)) return "5";
  const bool m3 = has(3, -1), M3 = has(3, 0);
  const bool sus2 = has_degree(2) && !has_degree(3), sus4 = has_degree(4) && !has_degree(3);
  const bool d5 = has(5, -1), a5 = has(5, 1), d7 = has(7, -2), m7 = has(7, -1), M7 = has(7, 0);
  const bool six = has(6, 0), nat9 = has(9, 0), nat11 = has(11, 0), nat13 = has(13, 0);
  const bool S = m7 || M7 || d7;
  std::vector<std::string> A, D;
  if (has(9, -1)) A.push_back("b9");
  if (has(9, 1)) A.push_back("#9");
  if (has(11, 1)) A.push_back("#11");
  if (has(13, -1)) A.push_back("b13");
  // A natural 11 over a major third does not make an 11 chord. The tones 1 3 5 b7 9 11 get N = 9
  // and major_eleven, so the name is "9add11", which parses back to the same tones.
  const int N = (S && nat13) ? 13 : (S && nat11 && (m3 || !M3)) ? 11 : (S && nat9) ? 9 : 7;
  const bool major_eleven = S && M3 && nat11 && (N == 7 || N == 9);

  std::string out;
  bool body = true;
  if (m3) {
    // Clearing body marks the symbol as complete, so the number and alteration steps below are
    // skipped.
    if (d5 && d7) out = "\xC2\xB0" "7", body = false;
    else if (m7 && d5) out = std::string("m") + (nat11 ? "11" : nat9 ? "9" : "7") + "b5", body = false;
    else if (d5 && !S) out = "\xC2\xB0", body = false;
    else if (M3 && a5 && !S) out = "+", body = false;
    else out = "m";
  } else if (M3 && a5 && !S) {
    out = "+", body = false;
  }
  if (body) {
    if (M7) {
      out += (m3 ? "Maj" : "maj") + std::to_string(N);
    } else if (m7) {
      if (M3 && has(9, -1) && has(9, 1) && has(13, -1)) return "7alt";
      out += std::to_string(N);
    } else if (six) {
      out += "6";
      if (nat9) out += "/9";
    }
    // Altered fifths go to the front, giving "7#5b9". Without a seventh, a major third with a
    // raised fifth has already been named "+".
    if (S && a5) A.insert(A.begin(), "#5");
    if (d5 && !m3) A.insert(A.begin(), "b5");
    if (!six && nat9 && !S) D.push_back("add9");
    if (nat11 && !S) D.push_back("add11");
    if (major_eleven) D.push_back("add11");
  }
  if (sus2) out += "sus2";
  else if (sus4) out += "sus4";
  // The diminished seventh skipped the body above, so its added ninth and eleventh are named here.
  if (d7 && m3 && d5) {
    if (nat9) D.push_back("add9");
    if (nat11) D.push_back("add11");
  }
  for (const auto& a : A) out += a;
  for (const auto& d : D) out += d;
  // A missing fifth is spelled out only for chords without a seventh: 1 b3 gives "mno5".
  if (!has_degree(5) && !out.empty() && !S && (m3 || M3)) out += "no5";
  return out;
}

// Root and bass come from `like`. The name is made before the tones are moved away, and after
// sorting.
Chord chord_from_tones(std::vector<ChordTone> tones, const Chord& like) {
  sort_tones(tones);
  Chord c = like;
  c.suffix = chord_name(tones);
  c.tones = std::move(tones);
  return c;
}

}  // namespace hm
