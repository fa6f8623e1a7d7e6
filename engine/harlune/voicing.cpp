/*
 * Turns a chord's tones into MIDI notes by trying many layouts and keeping the cheapest.
 * select_entries picks the pitch classes by priority, place lays them out from each possible
 * bottom note in eight octaves, and sort_and_dedupe must run before candidate_cost, which divides
 * by the note count and expects ascending notes. voice_chord adds the bass after the choice is
 * made, so the bass has no part in the score. Nothing is shared between calls: the previous
 * voicing comes in as an argument.
 */
#include "engine/harlune/voicing.h"

#include <algorithm>
#include <cmath>

namespace hm {

namespace {

struct Entry {
  std::uint8_t offset;  // pitch class above the root
  std::uint8_t degree;
};

// Offsets stay distinct, so a pitch class reached by two degrees keeps the one added first. Until
// the final sort, the order of adding is the priority, because cutting the list drops its tail.
struct EntryList {
  std::array<Entry, 8> e{};
  std::size_t n = 0;
  bool has_offset(int offset) const {
    for (std::size_t i = 0; i < n; ++i)
      if (e[i].offset == offset) return true;
    return false;
  }
  // false when the tone was not added: its offset is listed or the list is full
  bool add(int offset, int degree) {
    if (n >= e.size() || has_offset(offset)) return false;
    e[n++] = {static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(degree)};
    return true;
  }
};

struct Candidate {
  std::array<int, 8> notes{};
  std::array<std::uint8_t, 8> degrees{};
  std::size_t n = 0;
};

EntryList select_entries(const ChordTones& t, const VoicingSettings& s, int voices) {
  EntryList list;
  const auto style = static_cast<VoicingStyle>(s.style);
  const bool shell = style == VoicingStyle::shell;
  auto offset_of = [&](std::size_t i) { return t.semitones[i] % 12; };
  if (t.count == 2 && has_tone(t, 5, 0)) {
    list.add(0, 1);
    list.add(7, 5);
    return list;
  }
  // A natural eleventh lies a semitone above the natural third, so the third is left out when both
  // are present.
  const bool eleven_clash = has_tone(t, 11, 0) && has_tone(t, 3, 0);
  bool keep_root = true;
  // Chords of four or more tones leave the root out when a bass, the shell style or rootless is
  // set, unless they hold a double-flat seventh.
  if (t.count > 3 && (s.bass != 0 || shell || s.rootless != 0)) keep_root = has_tone(t, 7, -2);
  if (t.count == 0) {
    list.add(0, 1);
  } else {
    for (std::size_t i = 0; i < t.count; ++i) {
      const int d = t.degrees[i];
      if ((d == 2 || d == 4 || (d == 3 && !eleven_clash))) list.add(offset_of(i), d);
    }
    for (std::size_t i = 0; i < t.count; ++i)
      if (t.degrees[i] == 6 || t.degrees[i] == 7) list.add(offset_of(i), t.degrees[i]);
    if (!(shell && list.n > 1))
      for (std::size_t i = 0; i < t.count; ++i)
        if (t.degrees[i] == 5 && t.accidentals[i] != 0) list.add(offset_of(i), 5);
    // A shell considers one tension, the highest degree present; it uses up the budget even when
    // add refuses it because its offset is taken.
    const int budget = shell ? 1 : 8;
    int considered = 0;
    for (int degree : {13, 11, 9})
      for (std::size_t i = 0; i < t.count && considered < budget; ++i)
        if (t.degrees[i] == degree) {
          ++considered;
          list.add(offset_of(i), degree);
        }
    if (t.count < 4 || list.n < 3 || (static_cast<int>(list.n) < voices && !shell))
      for (std::size_t i = 0; i < t.count; ++i)
        if (t.degrees[i] == 5 && t.accidentals[i] == 0) list.add(offset_of(i), 5);
  }
  // When the voices are used up the root displaces the lowest priorities: with four voices and
  // five entries, three stay and the root becomes the fourth. Fewer than three entries bring the
  // root in regardless of keep_root.
  if ((keep_root || list.n < 3) && !list.has_offset(0)) {
    const std::size_t at = std::min<std::size_t>(list.n, static_cast<std::size_t>(voices - 1));
    list.n = std::min(list.n, at);
    list.e[list.n++] = {0, 1};
  }
  // The cut must come before the sort, while the order still means priority. Ascending offsets
  // then let place rotate the list into inversions.
  list.n = std::min<std::size_t>(list.n, static_cast<std::size_t>(voices));
  // an insertion sort: stable, and std::stable_sort would take a buffer from the heap
  for (std::size_t i = 1; i < list.n; ++i)
    for (std::size_t j = i; j > 0 && list.e[j - 1].offset > list.e[j].offset; --j) std::swap(list.e[j - 1], list.e[j]);
  return list;
}

// Lower is better. Outside 3 to 7 the cost is interval + 5, so a semitone costs 6 and a minor
// sixth 13.
int quartal_interval_cost(int interval) {
  switch (interval) {
    case 5: return 0;
    case 6: return 1;
    case 4: return 2;
    case 7: return 3;
    case 3: return 4;
    default: return interval + 5;
  }
}

Candidate place(const EntryList& list, std::size_t bottom, int root_pc, int octave, const ChordTones& t, VoicingStyle style) {
  Candidate c;
  const int first = (root_pc + list.e[bottom].offset) % 12 + 12 * octave;
  c.notes[0] = first;
  c.degrees[0] = list.e[bottom].degree;
  c.n = 1;
  if (style == VoicingStyle::quartal) {
    std::array<bool, 8> placed{};
    placed[bottom] = true;
    int last_offset = list.e[bottom].offset;
    // Greedy stacking: the unplaced entry with the cheapest interval above the last one comes
    // next. Offsets 0 4 7 10 from bottom 0 take 4 (cost 2), then 10 (a tritone, cost 1), then 7,
    // giving 0 4 10 19 above the start.
    for (std::size_t k = 1; k < list.n; ++k) {
      std::size_t best = list.n;
      int best_cost = 0, best_interval = 0;
      for (std::size_t i = 0; i < list.n; ++i) {
        if (placed[i]) continue;
        int interval = ((list.e[i].offset - last_offset) % 12 + 12) % 12;
        if (interval == 0) interval = 12;
        const int cost = quartal_interval_cost(interval);
        if (best == list.n || cost < best_cost) best = i, best_cost = cost, best_interval = interval;
      }
      placed[best] = true;
      last_offset = list.e[best].offset;
      c.notes[c.n] = c.notes[c.n - 1] + best_interval;
      c.degrees[c.n++] = list.e[best].degree;
    }
    return c;
  }
  for (std::size_t k = 1; k < list.n; ++k) {
    // Wrapping past the end of the list makes the inversion: offsets 0 4 7 on root 0 with bottom 1
    // and octave 4 become 52 55 60.
    const Entry& e = list.e[(bottom + k) % list.n];
    const int prev = c.notes[c.n - 1];
    int note = prev - ((prev % 12) - (root_pc + e.offset) % 12 + 12) % 12;  // at or below prev
    while (note <= prev) note += 12;
    c.notes[c.n] = note;
    c.degrees[c.n++] = e.degree;
  }
  const std::size_t n = c.n;
  switch (style) {
    case VoicingStyle::open:
      if (n == 3 || n == 4) c.notes[1] += 12;
      if (n == 5 || n == 6) c.notes[1] += 12, c.notes[3] += 12;
      break;
    case VoicingStyle::spread:
      for (std::size_t p = 1, moved = 0; p < n && moved < n / 2; p += 2, ++moved) c.notes[p] += 12;
      break;
    case VoicingStyle::drop2:
      if (n > 3) c.notes[n - 2] -= 12;
      break;
    case VoicingStyle::drop3:
      if (n > 3) c.notes[n - 3] -= 12;
      break;
    default:
      break;
  }
  // The bottom note of a triad is doubled an octave up: 48 52 55 opens to 48 64 55, gains 60 and
  // later sorts to 48 55 60 64.
  if ((style == VoicingStyle::open || style == VoicingStyle::spread) && t.count == 3 && n == 3) {
    c.notes[3] = c.notes[0] + 12;
    c.degrees[3] = c.degrees[0];
    c.n = 4;
  }
  return c;
}

// Clamping comes first because it can create duplicates: two notes above 127 both become 127 and
// merge, so c.n may shrink. Degrees move with their notes, since the top-note test reads the last
// one.
void sort_and_dedupe(Candidate& c) {
  // insertion sort keeps the first of equal notes ahead, so a duplicate drops the later one
  for (std::size_t i = 0; i < c.n; ++i) c.notes[i] = std::clamp(c.notes[i], 0, 127);
  for (std::size_t i = 1; i < c.n; ++i)
    for (std::size_t j = i; j > 0 && c.notes[j - 1] > c.notes[j]; --j) {
      std::swap(c.notes[j - 1], c.notes[j]);
      std::swap(c.degrees[j - 1], c.degrees[j]);
    }
  std::size_t w = 0;
  for (std::size_t i = 0; i < c.n; ++i) {
    if (w > 0 && c.notes[w - 1] == c.notes[i]) continue;
    c.notes[w] = c.notes[i];
    c.degrees[w++] = c.degrees[i];
  }
  c.n = w;
}

float candidate_cost(const Candidate& c, const VoicingSettings& s, const Voicing& previous) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < c.n; ++i) sum += static_cast<float>(c.notes[i]);
  const float centre = std::fabs(sum / static_cast<float>(c.n) - static_cast<float>(s.register_note));
  float cost;
  if (s.lead != 0 && previous.count > 0) {
    float movement = 0.0f;
    if (previous.count == c.n) {
      for (std::size_t i = 0; i < c.n; ++i) movement += static_cast<float>(std::abs(c.notes[i] - previous.notes[i]));
    } else {
      // With unequal counts each note is matched to its nearest in the other chord, both ways, and
      // the sums are averaged: 60 64 67 against 60 64 67 71 gives 0 and 4, so movement is 2.
      float a = 0.0f, b = 0.0f;
      for (std::size_t i = 0; i < c.n; ++i) {
        int best = 1 << 20;
        for (std::size_t j = 0; j < previous.count; ++j) best = std::min(best, std::abs(c.notes[i] - previous.notes[j]));
        a += static_cast<float>(best);
      }
      for (std::size_t j = 0; j < previous.count; ++j) {
        int best = 1 << 20;
        for (std::size_t i = 0; i < c.n; ++i) best = std::min(best, std::abs(c.notes[i] - previous.notes[j]));
        b += static_cast<float>(best);
      }
      movement = (a + b) * 0.5f;
    }
    cost = 0.35f * centre + movement;
  } else {
    cost = 1.5f * centre;
  }
  for (std::size_t i = 0; i + 1 < c.n; ++i) {
    const int low = c.notes[i], gap = c.notes[i + 1] - c.notes[i];
    if (low < 55 && gap < 5) cost += 3.0f;
    else if (low < 60 && gap < 3) cost += 2.0f;
    // This adds to the charge above: 52 next to 53 costs 3 + 1.
    if (low < 66 && gap == 1) cost += 1.0f;
  }
  if (s.top != 0) {
    const int d = c.degrees[c.n - 1];
    bool ok;
    switch (s.top) {
      case 3: ok = d == 2 || d == 3 || d == 4; break;
      case 7: ok = d == 6 || d == 7; break;
      case 9: ok = d > 8 || d == 6; break;
      default: ok = d == s.top; break;
    }
    if (!ok) cost += 14.0f;
  }
  return cost;
}

}  // namespace

bool has_tone(const ChordTones& tones, int degree, int accidental) {
  for (std::size_t i = 0; i < tones.count && i < 8; ++i)
    if (tones.degrees[i] == degree && tones.accidentals[i] == accidental) return true;
  return false;
}

Voicing voice_chord(const ChordTones& tones, const VoicingSettings& s, const Voicing& previous) {
  const int voices = std::clamp<int>(s.voices, 2, 6);
  const EntryList list = select_entries(tones, s, voices);
  const auto style = static_cast<VoicingStyle>(s.style <= 6 ? s.style : 0);
  // A range that is too narrow is widened on both sides: 60 to 62 becomes 56 to 66.
  const int lo = std::min<int>(s.range_lo, std::max(s.range_hi - 6, 0));
  const int hi = std::max<int>(s.range_hi, s.range_lo + 6);
  const int root_pc = tones.root_pc % 12;

  Candidate best_in, best_out;
  bool have_in = false, have_out = false;
  float cost_in = 0.0f, penalty_out = 0.0f;
  for (std::size_t bottom = 0; bottom < list.n; ++bottom) {
    for (int octave = 1; octave <= 8; ++octave) {
      Candidate c = place(list, bottom, root_pc, octave, tones, style);
      sort_and_dedupe(c);
      if (c.n == 0 || c.notes[0] > 110 || c.notes[c.n - 1] < 30) continue;
      const float cost = candidate_cost(c, s, previous);
      const int lowest = c.notes[0], highest = c.notes[c.n - 1];
      if (lowest >= lo && highest <= hi) {
        if (!have_in || cost < cost_in) best_in = c, cost_in = cost, have_in = true;
      } else if (!have_in) {
        // Layouts outside the range are only a fallback for when none fits; each semitone beyond a
        // limit adds 10, so the least overshoot tends to win.
        const float penalty = 10.0f * static_cast<float>(std::max(0, lo - lowest) + std::max(0, highest - hi)) + cost;
        if (!have_out || penalty < penalty_out) best_out = c, penalty_out = penalty, have_out = true;
      }
    }
  }
  Voicing v;
  if (!have_in && !have_out) return v;
  const Candidate& chosen = have_in ? best_in : best_out;
  for (std::size_t i = 0; i < chosen.n; ++i) v.notes[i] = static_cast<std::uint8_t>(chosen.notes[i]);
  v.count = static_cast<std::uint8_t>(chosen.n);

  const int b = tones.bass_pc % 12;
  if ((s.bass == 1 || s.bass == 2) && v.count > 0) {
    const int L = v.notes[0];
    // The bass is the highest note of its pitch class below limit, before the corrections that
    // follow. With a lowest note of 64 and pitch class 0, setting 1 gives limit 53 and bass 48,
    // setting 2 gives 41 and 36.
    const int limit = std::min(L, 57) - 12 * s.bass + 8;
    int bass = limit - 1 - (((limit - 1) % 12 - b) % 12 + 12) % 12;
    while (bass < 28) bass += 12;
    if (bass >= L) bass -= 12;
    v.bass = static_cast<std::uint8_t>(std::clamp(bass, 0, 127));
  } else if (tones.bass_differs == 1 && v.count > 0 && v.notes[0] % 12 != b) {
    const int L = v.notes[0];
    // Here the bass joins the chord itself, as the nearest such note below the lowest: under 60,
    // pitch class 7 gives 55. A result below 0 leaves the voicing unchanged.
    int note = L - 1 - (((L - 1) % 12 - b) % 12 + 12) % 12;
    if (note >= 0) {
      const std::size_t keep = std::min<std::size_t>(v.count, 11);
      for (std::size_t i = keep; i > 0; --i) v.notes[i] = v.notes[i - 1];
      v.notes[0] = static_cast<std::uint8_t>(note);
      v.count = static_cast<std::uint8_t>(keep + 1);
    }
  }
  return v;
}

VoicedNotes voiced_notes(const Voicing& voicing) {
  VoicedNotes out;
  auto add = [&](std::uint8_t n) {
    if (out.count >= 12) return;
    for (std::size_t i = 0; i < out.count; ++i)
      if (out.notes[i] == n) return;
    out.notes[out.count++] = n;
  };
  // The bass goes in first, so the limit of twelve can only drop chord notes.
  if (voicing.bass != 0) add(voicing.bass);
  for (std::size_t i = 0; i < voicing.count && i < 12; ++i) add(voicing.notes[i]);
  // Sorting just the filled part keeps the unused zeros from moving to the front.
  std::sort(out.notes.begin(), out.notes.begin() + out.count);
  return out;
}

}  // namespace hm
