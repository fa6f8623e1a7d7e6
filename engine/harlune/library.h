#pragma once
// The chord tool's built-in libraries: chord sets, progressions, rhythms and the producer
// voicings a set names. The texts are compiled in and parsed once, on first use from any thread;
// everything here is read-only afterwards. The audio thread reads RHYTHMS only.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/harlune/theory.h"

namespace hm {

struct RhythmHit {
  float beat;      // within a 4-beat bar
  float length;    // beats
  float velocity;  // factor on the chord's velocity
};

struct Rhythm {
  std::string_view name;   // the identifier progressions.txt and `arp_pattern` use
  std::string_view label;  // display name
  std::span<const RhythmHit> hits;
};

// Row order is the `arp_pattern` value.
extern const std::array<Rhythm, 20> RHYTHMS;

struct ProducerVoicing {
  std::string_view name;
  std::string_view description;
  std::uint8_t voices, register_note, range_lo, range_hi, bass, style, rootless;
};

extern const std::array<ProducerVoicing, 16> PRODUCER_VOICINGS;

struct ChordSet {
  std::string name;
  std::string genre;
  std::vector<std::string> moods;
  std::string about;
  std::vector<std::string> main, colour, rich;  // as written, `!` marks included
  const ProducerVoicing* voicing = nullptr;
  Key key;
};

struct Progression {
  std::string name;
  std::string genre;
  std::vector<std::string> moods;
  std::vector<std::pair<std::string, double>> chords;  // numeral, beats
  std::string about;
  const Rhythm* rhythm = nullptr;
  Key key;
};

// [any-thread] the parsed libraries, in file order
const std::vector<ChordSet>& chord_sets();
const std::vector<Progression>& progressions();
// [any-thread] the built-in texts
std::string_view chord_sets_text();
std::string_view progressions_text();

// [any-thread] a whole library text in; the list or the first error
Parsed<std::vector<ChordSet>> parse_chord_sets(std::string_view text);
Parsed<std::vector<Progression>> parse_progressions(std::string_view text);

// [any-thread] "Deep House" -> "deep-house"; "R&B" -> "r-b"
std::string harlune_slug(std::string_view text);
// [any-thread] a genre or search text folded for comparison: "R-B" -> "r&b", "LoFi" -> "lo fi"
std::string harlune_norm_text(std::string_view text);
// [any-thread]
const Progression* find_progression(std::string_view text);
const Rhythm* find_rhythm(std::string_view text);
std::size_t rhythm_index(const Rhythm& rhythm);
// [any-thread] never fails: an unknown name is `piano`
const ProducerVoicing& producer_voicing(std::string_view name);
// [any-thread] the progression's chords in the key (its own when none); unreadable entries are C
std::vector<std::pair<Chord, double>> resolve_progression(const Progression& progression, const std::optional<Key>& key);
// [any-thread] one chord per text, `!` marks dropped; unreadable entries are C
std::vector<Chord> resolve_set_row(const std::vector<std::string>& row, const Key& key);

}  // namespace hm
