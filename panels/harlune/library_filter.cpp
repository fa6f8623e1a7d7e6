/*
 * Decides which chord sets and progressions pass the genre, mood and search filters. The two match
 * functions reject on genre first, then mood, and build the joined search text only when a query
 * is present. The set list applies its own exact genre test and leaves the rest to the set
 * matcher.
 */
#include "panels/harlune/library_filter.h"

#include <algorithm>

#include "engine/util/unicode_text.h"

namespace hm {
namespace {

template <class Range>
void append_joined(std::string& out, const Range& parts, std::string_view sep) {
  bool first = true;
  for (const auto& p : parts) {
    if (!first) out += sep;
    out += p;
    first = false;
  }
}

// Only the filter is trimmed and lowered, so " Sad " finds the stored mood "sad", while a mood
// stored with a capital would not be found.
bool mood_passes(const std::vector<std::string>& moods, std::optional<std::string_view> filter) {
  if (!filter) return true;
  const std::string m = to_lower_unicode(trim_unicode(*filter));
  return m.empty() || std::find(moods.begin(), moods.end(), m) != moods.end();
}

// Every word of the query must occur somewhere in the text, in any order and also inside longer
// words: "dar" finds "dark". A query without words passes.
bool query_passes(const std::string& haystack, std::optional<std::string_view> query) {
  if (!query) return true;
  const std::string lower = to_lower_unicode(haystack);
  for (std::string_view word : unicode_words(*query))
    if (lower.find(to_lower_unicode(word)) == std::string::npos) return false;
  return true;
}

}  // namespace

bool set_matches(const ChordSet& set, std::optional<std::string_view> genre, std::optional<std::string_view> mood,
                 std::optional<std::string_view> query) {
  if (genre) {
    const std::string g = harlune_norm_text(*genre);
    if (!g.empty() && harlune_norm_text(set.genre) != g && harlune_norm_text(set.name).find(g) == std::string::npos)
      return false;
  }
  if (!mood_passes(set.moods, mood)) return false;
  if (!query) return true;
  // The spaces between fields keep the end of one from joining the start of the next and matching
  // a word that is in neither.
  std::string haystack = set.name + " " + set.genre + " ";
  append_joined(haystack, set.moods, " ");
  haystack += " " + set.about + " " + key_label(set.key);
  return query_passes(haystack, query);
}

bool progression_matches(const Progression& progression, std::optional<std::string_view> genre,
                         std::optional<std::string_view> mood, std::optional<std::string_view> query) {
  if (genre) {
    const std::string g = harlune_norm_text(*genre);
    if (!g.empty() && harlune_norm_text(progression.genre) != g) return false;
  }
  if (!mood_passes(progression.moods, mood)) return false;
  if (!query) return true;
  std::string haystack = progression.name + " " + progression.genre + " ";
  append_joined(haystack, progression.moods, " ");
  haystack += " " + progression.about + " " + progression_chord_text(progression);
  return query_passes(haystack, query);
}

std::string progression_chord_text(const Progression& progression) {
  std::string out;
  for (const auto& [chord, beats] : progression.chords) {
    if (!out.empty()) out += ' ';
    out += chord;
  }
  return out;
}

// The genre is tested here and passed on as absent, because set_matches would also accept a set
// whose name merely contains it. The pointers refer into `sets` and live only as long as its
// storage.
std::vector<const ChordSet*> filter_sets(std::span<const ChordSet> sets, std::string_view genre_row,
                                         std::optional<std::string_view> mood, std::optional<std::string_view> query) {
  std::vector<const ChordSet*> out;
  for (const ChordSet& s : sets)
    if ((genre_row == "all" || genre_row == s.genre) && set_matches(s, std::nullopt, mood, query)) out.push_back(&s);
  return out;
}

std::vector<std::string> library_genres() {
  std::vector<std::string> out;
  for (const ChordSet& s : chord_sets()) out.push_back(s.genre);
  for (const Progression& p : progressions()) out.push_back(p.genre);
  // Sorting must come first, since unique drops only neighbouring duplicates.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace hm
