// Roman numerals in a key, a chord's relation to the key, and tensions added in a key.
#include <algorithm>

#include "engine/harlune/theory.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace {

constexpr std::string_view kSharpSign = "\xE2\x99\xAF";
constexpr std::string_view kFlatSign = "\xE2\x99\xAD";

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int mod12(int v) { return ((v % 12) + 12) % 12; }

// The step of the major scale on the tonic, raised or lowered, spelled on its own letter.
SpelledNote major_step(const Key& key, int degree, int accidental) {
  const auto letter = static_cast<std::uint8_t>((key.tonic_letter + degree - 1) % 7);
  const int acc = signed_accidental(tonic_pitch_class(key) + NATURALS[degree - 1] + accidental - NATURALS[letter]);
  return {letter, static_cast<std::int8_t>(acc)};
}

// Prefix signs and upper-case numeral of a spelled note counted from the tonic.
std::string numeral_of(std::uint8_t letter, int pitch_class, const Key& key) {
  const int d = ((letter - key.tonic_letter) % 7 + 7) % 7;
  const int m = signed_accidental(pitch_class - tonic_pitch_class(key) - NATURALS[d]);
  std::string s(static_cast<std::size_t>(m < 0 ? -m : m), m < 0 ? 'b' : '#');
  return s + std::string(NUMERALS[d]);
}

std::vector<std::uint8_t> scale_pitch_classes(std::size_t scale, int tonic) {
  std::vector<std::uint8_t> out;
  for (std::uint8_t i : SCALES[scale].steps()) out.push_back(static_cast<std::uint8_t>(mod12(tonic + i)));
  return out;
}

bool contains_all(const std::vector<std::uint8_t>& set, const std::vector<std::uint8_t>& c) {
  return std::all_of(c.begin(), c.end(), [&](std::uint8_t p) { return std::find(set.begin(), set.end(), p) != set.end(); });
}

bool in_set(const std::vector<std::uint8_t>& set, int pc) {
  return std::find(set.begin(), set.end(), static_cast<std::uint8_t>(mod12(pc))) != set.end();
}

std::optional<std::size_t> borrowed_scale(const std::vector<std::uint8_t>& c, const Key& key) {
  const auto& order = scale_is_minor_type(key.scale) ? BORROW_ORDER_MINOR : BORROW_ORDER_MAJOR;
  for (std::size_t s : order) {
    if (s == key.scale) continue;
    if (contains_all(scale_pitch_classes(s, tonic_pitch_class(key)), c)) return s;
  }
  return std::nullopt;
}

}  // namespace

std::string_view relation_class_label(ChordRelation::Kind kind) {
  static constexpr std::string_view kLabels[] = {"diatonic", "borrowed", "secondary", "passing", "chromatic"};
  return kLabels[static_cast<std::size_t>(kind)];
}

std::optional<RomanNumeral> parse_roman_numeral(std::string_view text) {
  RomanNumeral r;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == 'b') r.accidental -= 1, at += 1;
    else if (text[at] == '#') r.accidental += 1, at += 1;
    else if (text.substr(at).starts_with(kFlatSign)) r.accidental -= 1, at += 3;
    else if (text.substr(at).starts_with(kSharpSign)) r.accidental += 1, at += 3;
    else break;
  }
  static constexpr std::pair<std::string_view, std::uint8_t> kCandidates[] = {
      {"VII", 7}, {"III", 3}, {"VI", 6}, {"IV", 4}, {"II", 2}, {"V", 5}, {"I", 1}};
  const std::string_view rest = text.substr(at);
  for (const auto& [numeral, degree] : kCandidates) {
    if (rest.size() < numeral.size()) continue;
    bool all_upper = true, all_lower = true, same = true;
    for (std::size_t i = 0; i < numeral.size(); ++i) {
      const char c = rest[i];
      same = same && (c == numeral[i] || c == lower_ascii(numeral[i]));
      all_upper = all_upper && c == numeral[i];
      all_lower = all_lower && c == lower_ascii(numeral[i]);
    }
    if (!same || (!all_upper && !all_lower)) continue;
    r.degree = degree;
    r.lower = all_lower;
    r.rest = rest.substr(numeral.size());
    return r;
  }
  return std::nullopt;
}

Parsed<Chord> parse_roman_chord(std::string_view text, const Key& key) {
  const std::string_view T = trim_unicode(text);
  std::string_view numeral_part = T, bass_part;
  bool has_bass_part = false;
  if (const auto slash = T.find('/'); slash != std::string_view::npos && !(slash + 1 < T.size() && T[slash + 1] == '9')) {
    numeral_part = T.substr(0, slash);
    bass_part = T.substr(slash + 1);
    has_bass_part = true;
  }
  const auto numeral = parse_roman_numeral(numeral_part);
  if (!numeral) return "'" + echoed_text(T) + "' is not a Roman numeral chord";
  const SpelledNote root = major_step(key, numeral->degree, numeral->accidental);
  std::string quality(numeral->rest);
  if (numeral->lower) {
    static constexpr std::string_view kKept[] = {"dim", "\xC2\xB0", "\xC3\xB8", "+", "m", "aug", "sus", "5", "o"};
    if (quality.starts_with("maj")) {
      quality = std::string("mMaj") + quality.substr(3);
    } else if (std::none_of(std::begin(kKept), std::end(kKept), [&](std::string_view k) { return quality.starts_with(k); })) {
      quality = std::string("m") + quality;
    }
  }
  auto tones = parse_chord_quality(quality);
  if (auto* e = std::get_if<std::string>(&tones)) return *e + " in '" + echoed_text(T) + "'";
  Chord chord;
  chord.suffix = quality;
  chord.tones = std::move(std::get<0>(tones));
  chord.root_letter = root.letter;
  chord.root_accidental = root.accidental;
  if (has_bass_part) {
    const std::string_view b = trim_unicode(bass_part);
    std::optional<SpelledNote> bass;
    if (auto r = parse_roman_numeral(b); r && r->rest.empty()) {
      bass = major_step(key, r->degree, r->accidental);
    } else {
      std::size_t i = 0;
      int acc = 0;
      while (i < b.size() && b[i] == 'b') --acc, ++i;
      while (i < b.size() && b[i] == '#') ++acc, ++i;
      std::string_view num = b.substr(i);
      if (!num.empty() && num[0] == '+') num.remove_prefix(1);
      const bool digits = !num.empty() && std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (digits && num.size() == 1 && num[0] >= '1' && num[0] <= '7') {
        bass = major_step(key, num[0] - '0', acc);
      } else if (auto n = parse_note_prefix(b); n && n->len == b.size()) {
        bass = SpelledNote{n->letter, n->accidental};
      }
    }
    if (!bass) return "can't read the bass '/" + echoed_text(bass_part) + "' in '" + echoed_text(T) + "'";
    chord.has_bass = true;
    chord.bass_letter = bass->letter;
    chord.bass_accidental = bass->accidental;
  }
  return chord;
}

std::string roman_numeral_text(const Chord& chord, const Key& key) {
  std::string numeral = numeral_of(chord.root_letter, spelled_pitch_class(chord.root_letter, chord.root_accidental), key);
  std::string suffix = chord.suffix;
  if (holds_tone(chord.tones, 3, -1)) {
    for (char& c : numeral)
      if (c == 'I' || c == 'V') c = lower_ascii(c);
    if (suffix.size() > 3 && suffix.starts_with("m7b5")) {
      suffix = "\xC3\xB8" "7" + suffix.substr(4);
    } else {
      std::string rest = suffix;
      if (rest.starts_with("min")) rest = rest.substr(3);
      else if (rest.starts_with("mi")) rest = rest.substr(2);  // "mi7" must not leave "i7" behind
      else if (rest.starts_with("m") && !rest.starts_with("maj")) rest = rest.substr(1);
      else if (rest.starts_with("-")) rest = rest.substr(1);
      if (rest.size() != suffix.size()) {
        // A lower-case numeral takes these rests as they stand, so the minor mark must stay.
        static constexpr std::string_view kTakenAsIs[] = {"dim", "\xC2\xB0", "\xC3\xB8", "+", "m", "aug", "sus", "5", "o"};
        const bool as_is = !rest.starts_with("maj") &&
                           std::any_of(std::begin(kTakenAsIs), std::end(kTakenAsIs), [&](std::string_view k) { return rest.starts_with(k); });
        suffix = as_is ? "m" + rest : rest;
      }
    }
  }
  std::string text = numeral + suffix;
  if (chord.has_bass)
    text += std::string("/") + numeral_of(chord.bass_letter, spelled_pitch_class(chord.bass_letter, chord.bass_accidental), key);
  return text;
}

std::string degree_numeral(std::uint8_t letter, int accidental, const Key& key) {
  const int pc = spelled_pitch_class(letter, accidental);
  std::string text = numeral_of(letter, pc, key);
  const ScaleDef& s = SCALES[key.scale];
  if (s.count == 7) {
    const int rel = mod12(pc - tonic_pitch_class(key));
    std::size_t i = 0;
    for (std::size_t k = 0; k < 7; ++k)
      if (s.intervals[k] == rel) {
        i = k;
        break;
      }
    if (mod12(s.intervals[(i + 2) % 7] - s.intervals[i]) == 3)
      for (char& c : text) c = lower_ascii(c);
  }
  return text;
}

ChordRelation chord_relation(const Chord& chord, const Key& key) {
  using Kind = ChordRelation::Kind;
  const auto C = chord_pitch_classes(chord);
  const int R = tonic_pitch_class(key);
  const auto K = scale_pitch_classes(key.scale, R);
  const int W = spelled_pitch_class(chord.root_letter, chord.root_accidental);
  if (contains_all(K, C)) return {Kind::Diatonic, ""};
  auto has = [&](int d, int a) { return holds_tone(chord.tones, d, a); };
  const bool dominant = has(3, 0) && ((!has(7, 0) && !has(6, 0) && !has(5, 1)) || has(7, -1));
  const int X = mod12(W + 5);
  if (X == R && dominant) {
    if (auto s = borrowed_scale(C, key)) return {Kind::Borrowed, std::string(SCALES[*s].title)};
    return {Kind::Secondary, has(7, -1) ? "V7" : "V"};
  }
  const std::size_t scale = key.scale;
  auto passes = [&](int target) {
    if (!in_set(K, target)) return false;
    if (scale == 8 || scale == 9 || scale == 10) return true;
    const auto& iv = SCALES[scale].intervals;
    const int rel = mod12(target - R);
    std::size_t j = 0;
    while (j < 7 && iv[j] != rel) ++j;
    const std::size_t up = j < 3 ? j + 4 : j - 3;
    return mod12(iv[up] - iv[j]) == 7;
  };
  auto target_numeral = [&](int letter_shift, int pc) {
    const auto letter = static_cast<std::uint8_t>(((chord.root_letter + letter_shift) % 7 + 7) % 7);
    return degree_numeral(letter, signed_accidental(pc - NATURALS[letter]), key);
  };
  if (has(3, 0) && has(7, -1) && passes(X)) return {Kind::Secondary, "V7/" + target_numeral(3, X)};
  if (has(3, 0) && has(7, -1) && passes(W + 11)) return {Kind::Secondary, "subV7/" + target_numeral(-1, W + 11)};
  if (has(3, -1) && has(5, -1) && passes(W + 1))
    return {Kind::Passing, "vii\xC2\xB0" "7/" + target_numeral(1, W + 1)};
  if (auto s = borrowed_scale(C, key)) return {Kind::Borrowed, std::string(SCALES[*s].title)};
  if (dominant && passes(X)) return {Kind::Secondary, "V/" + target_numeral(3, X)};
  return {Kind::Chromatic, ""};
}

std::string chord_function_text(const ChordRelation& r) {
  switch (r.kind) {
    case ChordRelation::Kind::Diatonic: return "in key";
    case ChordRelation::Kind::Borrowed: return "borrowed from " + r.text;
    case ChordRelation::Kind::Secondary: return "secondary dominant " + r.text;
    case ChordRelation::Kind::Passing: return "passing diminished " + r.text;
    case ChordRelation::Kind::Chromatic: break;
  }
  return "chromatic colour";
}

Parsed<Chord> parse_chord_text(std::string_view text, const Key& key) {
  auto symbol = parse_chord_symbol(text);
  if (symbol.index() == 0) return symbol;
  auto roman = parse_roman_chord(text, key);
  if (roman.index() == 0) return roman;
  return symbol;
}

bool has_flat_third_and_fifth(const Chord& chord) {
  return holds_tone(chord.tones, 3, -1) && holds_tone(chord.tones, 5, -1);
}

Chord add_tensions(const Chord& chord, const Key& key, int n) {
  const auto& tones = chord.tones;
  auto has = [&](int d, int a) { return holds_tone(tones, d, a); };
  const int r = spelled_pitch_class(chord.root_letter, chord.root_accidental);
  const auto own = scale_pitch_classes(key.scale, tonic_pitch_class(key));
  if (tones.size() == 2 && has(5, 0)) {
    std::vector<ChordTone> t = tones;
    t.push_back(in_set(own, r + 4) ? ChordTone{3, 0} : ChordTone{3, -1});
    return chord_from_tones(std::move(t), chord);
  }
  if (has(7, -2) || (has(5, 1) && has(3, 0) && !has(7, -1))) return chord;

  const auto C = chord_pitch_classes(chord);
  std::vector<std::uint8_t> M;
  if (contains_all(own, C)) {
    M = own;
  } else {
    for (std::size_t s : BORROW_ORDER_MAJOR) {
      auto candidate = scale_pitch_classes(s, tonic_pitch_class(key));
      if (contains_all(candidate, C)) {
        M = std::move(candidate);
        break;
      }
    }
    if (M.empty()) {
      std::size_t s = 0;
      if (has(3, 0) && has(7, -1)) s = 7;
      else if (has(3, -1)) s = has_flat_third_and_fifth(chord) ? 11 : 4;
      M = scale_pitch_classes(s, r);
    }
  }

  std::vector<ChordTone> d = tones;
  auto d_has_degree = [&](int deg) { return std::any_of(d.begin(), d.end(), [&](const ChordTone& t) { return t.degree == deg; }); };
  int added = 0;
  if (n > 0 && !d_has_degree(7) && !d_has_degree(6)) {
    if (in_set(M, r + 10)) {
      d.push_back({7, -1});
      ++added;
    } else {
      const int q = (has(3, -1) && has(5, -1) && !has(7, -1)) ? -2 : 0;
      if (in_set(M, r + 11 + q)) {
        d.push_back({7, static_cast<std::int8_t>(q)});
        ++added;
      }
    }
  }
  const bool minor_or_thirdless = has(3, -1) || !d_has_degree(3);
  const bool dominant = has(3, 0) && has(7, -1);
  static constexpr std::pair<int, int> kTensions[] = {{9, 2}, {11, 5}, {13, 9}};
  for (const auto& [degree, offset] : kTensions) {
    if (added >= n) break;
    if (d_has_degree(degree)) continue;
    if (degree == 9 && d_has_degree(2)) continue;
    if (degree == 11 && d_has_degree(4)) continue;
    const auto deg = static_cast<std::uint8_t>(degree);
    if (degree == 11 && !minor_or_thirdless) {
      if (in_set(M, r + 6) && d_has_degree(7)) {
        d.push_back({11, 1});
        ++added;
      }
      continue;
    }
    if (in_set(M, r + offset)) {
      d.push_back({deg, 0});
      ++added;
    } else if (dominant && degree != 11) {
      d.push_back({deg, -1});
      ++added;
    }
  }
  if (added == 0) return chord;
  return chord_from_tones(std::move(d), chord);
}

}  // namespace hm
