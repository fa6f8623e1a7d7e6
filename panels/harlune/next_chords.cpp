/*
 * Scores each chord of a set as a successor to the last one played and returns the best with a
 * short reason. A candidate starts from the weight of its root motion and gains or loses by
 * harmonic function, cadence, shared notes and the genre's habits. Those habits are counted afresh
 * from the progression library on each call, as root moves relative to the tonic. Each later rule
 * that sets a reason replaces the earlier one, so the order of the rules decides which text is
 * shown.
 */
#include "panels/harlune/next_chords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "engine/harlune/key_map.h"

namespace hm {
namespace {

struct Motion {
  double weight;
  std::string_view reason;
};

// Indexed by the semitones from the last root up to the candidate's, 0 to 11; index 5, a fourth
// up, is the same motion as a fifth down.
constexpr std::array<Motion, 12> kRootMotion = {{
    {0.25, "same root, new colour"},
    {0.35, "root up a half step"},
    {0.6, "root up a step"},
    {0.45, "root up a third"},
    {0.45, "root up a third"},
    {1.0, "root down a fifth"},
    {0.15, "tritone away"},
    {0.5, "root up a fifth (plagal)"},
    {0.7, "root down a third"},
    {0.7, "root down a third"},
    {0.55, "root down a step"},
    {0.4, "root down a half step"},
}};

// By the last chord's class (rows) and the candidate's (columns).
constexpr double kFunctionBonus[4][4] = {
    {0.05, 0.3, 0.12, 0.0},
    {0.15, 0.0, 0.35, 0.0},
    {0.45, -0.1, 0.0, 0.0},
    {0.0, 0.0, 0.0, 0.0},
};

int root_pc(const Chord& c) { return spelled_pitch_class(c.root_letter, c.root_accidental); }
// The remainder keeps the sign of a negative difference, so 12 is added before the second one:
// above(2, 9) goes from -7 to 5.
int above(int pc, int tonic) { return ((pc - tonic) % 12 + 12) % 12; }
bool dominant_seventh(const Chord& c) { return holds_tone(c.tones, 3, 0) && holds_tone(c.tones, 7, -1); }
bool flat_third_and_fifth(const Chord& c) { return holds_tone(c.tones, 3, -1) && holds_tone(c.tones, 5, -1); }

// Roots and basses are compared by pitch class, so C sharp and D flat count as equal, but the
// suffix must match as text.
bool same_chord(const Chord& a, const Chord& b) {
  if (root_pc(a) != root_pc(b) || a.suffix != b.suffix || a.has_bass != b.has_bass) return false;
  return !a.has_bass || spelled_pitch_class(a.bass_letter, a.bass_accidental) ==
                            spelled_pitch_class(b.bass_letter, b.bass_accidental);
}

// count[a][b] of moves from a root a semitones above the tonic to one b above, and total[a].
struct Transitions {
  std::array<std::array<double, 12>, 12> count{};
  std::array<double, 12> total{};
  // A root the genre never leaves gives 0 instead of a division by zero.
  double probability(int a, int b) const { return total[a] > 0 ? count[a][b] / total[a] : 0.0; }
};

Transitions genre_transitions(std::string_view genre) {
  Transitions t;
  const std::string g = harlune_norm_text(genre);
  for (const Progression& p : progressions()) {
    if (harlune_norm_text(p.genre) != g) continue;
    const auto chords = resolve_progression(p, std::nullopt);
    const int tonic = tonic_pitch_class(p.key);
    // The last chord is followed by the first, as in a loop: C Am F G in C counts 0 to 9, 9 to 5,
    // 5 to 7 and 7 to 0. Moves that keep the root are left out of both the counts and the totals.
    for (std::size_t i = 0; i < chords.size(); ++i) {
      const int a = above(root_pc(chords[i].first), tonic);
      const int b = above(root_pc(chords[(i + 1) % chords.size()].first), tonic);
      if (a == b) continue;
      t.count[a][b] += 1.0;
      t.total[a] += 1.0;
    }
  }
  return t;
}

}  // namespace

HarmonicFunction harmonic_function(const Chord& chord, const Key& key) {
  // A diminished chord is dominant on any root, but one with a minor seventh goes on to the root
  // test, so D half-diminished in C stays a predominant.
  if (flat_third_and_fifth(chord) && !holds_tone(chord.tones, 7, -1)) return HarmonicFunction::Dominant;
  switch (above(root_pc(chord), tonic_pitch_class(key))) {
    case 0:
    case 3:
    case 9: return HarmonicFunction::Tonic;
    // The third degree is tonic unless it is a dominant seventh: Em in C is tonic, E7 is dominant.
    case 4: return dominant_seventh(chord) ? HarmonicFunction::Dominant : HarmonicFunction::Tonic;
    case 7:
    case 11: return HarmonicFunction::Dominant;
    case 10: return scale_is_minor_type(key.scale) ? HarmonicFunction::Dominant : HarmonicFunction::Predominant;
    case 6: return HarmonicFunction::Other;
    default: return HarmonicFunction::Predominant;
  }
}

std::vector<ChordSuggestion> suggest_next_chords(const ChordSet& set, const Key& key, const Chord& last,
                                                 std::size_t max) {
  const Transitions genre = genre_transitions(set.genre);
  const SetChords rows = resolve_set_chords(set, key);
  const int tonic = tonic_pitch_class(key);
  const int last_root = root_pc(last);
  const auto last_class = static_cast<std::size_t>(harmonic_function(last, key));
  const std::vector<std::uint8_t> last_pcs = chord_pitch_classes(last);

  std::vector<ChordSuggestion> out;
  auto consider = [&](const Chord& c, std::size_t index) {
    if (same_chord(c, last)) return;
    const int m = above(root_pc(c), last_root);
    double weight = kRootMotion[m].weight;
    std::string_view reason = kRootMotion[m].reason;
    // For G7 to C in C major the weight is 1.0 for the motion, 0.45 here, 0.6 for the resolution
    // below and 0.05 for the shared G, 2.1 before the genre's share.
    weight += kFunctionBonus[last_class][static_cast<std::size_t>(harmonic_function(c, key))];
    if (m == 5 && dominant_seventh(last)) {
      weight += 0.6;
      reason = "the dominant resolves";
    }
    if (m == 1 && flat_third_and_fifth(last)) {
      weight += 0.6;
      reason = "the diminished chord resolves up a half step";
    }
    // Class 2 is dominant. The scale test keeps this to scales that have a major third or lack a
    // minor one.
    if (last_class == 2 && above(root_pc(c), tonic) == 9 &&
        (scale_has_interval(key.scale, 4) || !scale_has_interval(key.scale, 3))) {
      weight += 0.2;
      reason = "deceptive: V to vi";
    }
    for (std::uint8_t pc : chord_pitch_classes(c))
      if (std::find(last_pcs.begin(), last_pcs.end(), pc) != last_pcs.end()) weight += 0.05;
    const double p = genre.probability(above(last_root, tonic), above(root_pc(c), tonic));
    if (p > 0.0) {
      weight += 0.8 * p;
      // A rarer move still adds its weight but leaves the reason as it was.
      if (p >= 0.25) reason = "a genre staple";
    }
    if (index >= 7) weight -= 0.12;
    out.push_back({c, std::string(reason), index, weight});
  };
  for (std::size_t i = 0; i < rows.main.size() && i < 7; ++i) consider(rows.main[i], i);
  for (std::size_t i = 0; i < rows.colour.size() && i < 5; ++i) consider(rows.colour[i], 7 + i);

  // Stable, so chords of equal weight keep set order, main chords before colour chords.
  std::stable_sort(out.begin(), out.end(),
                   [](const ChordSuggestion& a, const ChordSuggestion& b) { return a.weight > b.weight; });
  // The floor keeps the division below defined when the best weight is zero or less. With a best
  // of 2.1, a weight of 1.26 becomes 0.6.
  const double best = out.empty() ? 1.0 : std::max(out.front().weight, 0.000001);
  for (ChordSuggestion& s : out) s.weight = std::round(s.weight / best * 100.0) / 100.0;
  out.resize(std::min(out.size(), std::max<std::size_t>(max, 1)));
  return out;
}

}  // namespace hm
