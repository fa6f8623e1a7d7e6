// The chord tool's library texts (chord sets and progressions) and the chord texts a user types:
// every set and progression a text gives resolves to chords, and a chord that reads writes to a
// symbol that reads back to the same tones.
#include <cstdlib>
#include <variant>

#include "engine/harlune/library.h"
#include "engine/harlune/theory.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  using namespace hm;
  std::vector<std::string> seeds;
  // First byte: which reader (0 sets, 1 progressions, 2 a chord text in a key).
  for (const std::string& piece : fuzz::cut_entries(chord_sets_text(), "\n@ ", 2, 6)) seeds.push_back('\0' + piece);
  for (const std::string& piece : fuzz::cut_entries(progressions_text(), "\n# ----", 1, 6)) seeds.push_back('\1' + piece);
  for (const char* chord : {"F#m7b5/C", "bVII9", "Cmaj7#11", "iiø7", "#iv°7", "Ab13sus4", "V/V", "Iadd9/3"})
    seeds.push_back(std::string("\2") + chord);
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  if (size < 1) return 0;
  const std::string_view text = fuzz::as_text(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      auto read = parse_chord_sets(text);
      if (auto* sets = std::get_if<std::vector<ChordSet>>(&read))
        for (const ChordSet& set : *sets)
          for (const auto* row : {&set.main, &set.colour, &set.rich})
            fuzz::check(resolve_set_row(*row, set.key).size() == row->size(), "a set row lost a chord");
      break;
    }
    case 1: {
      auto read = parse_progressions(text);
      if (auto* list = std::get_if<std::vector<Progression>>(&read))
        for (const Progression& p : *list) {
          fuzz::check(resolve_progression(p, std::nullopt).size() == p.chords.size(), "a progression lost a chord");
          resolve_progression(p, p.key);
        }
      break;
    }
    default: {
      // "<key>|<chord>" or a chord in C major.
      const std::size_t bar = text.find('|');
      Key key = std::get<Key>(parse_key("C major"));
      std::string_view chord_text = text;
      if (bar != std::string_view::npos) {
        auto k = parse_key(text.substr(0, bar));
        if (auto* found = std::get_if<Key>(&k)) key = *found;
        chord_text = text.substr(bar + 1);
      }
      auto chord = parse_chord_text(chord_text, key);
      const Chord* c = std::get_if<Chord>(&chord);
      if (!c) break;
      roman_numeral_text(*c, key);
      const std::string symbol = chord_symbol_text(*c);
      // A suffix that starts with an accidental ("Vb9" in C: "G" + "b9") or a root of more than two
      // accidentals ("b###...V9") writes a symbol that reads as another root; such symbols are
      // shown, never read back.
      if (!c->suffix.empty() && (c->suffix[0] == 'b' || c->suffix[0] == '#' || c->suffix.rfind("\u266d", 0) == 0 ||
                                 c->suffix.rfind("\u266f", 0) == 0))
        break;
      if (std::abs(c->root_accidental) > 2 || std::abs(c->bass_accidental) > 2) break;
      auto again = parse_chord_symbol(symbol);
      fuzz::check(std::holds_alternative<Chord>(again), "a chord's symbol does not read back");
      const Chord& d = std::get<Chord>(again);
      if (!(d.root_letter == c->root_letter && d.root_accidental == c->root_accidental && d.has_bass == c->has_bass &&
            chord_name(d.tones) == chord_name(c->tones)))
        fuzz::fail("the symbol " + symbol + " of " + std::string(chord_text) + " (" + chord_name(c->tones) +
                   ") reads back as " + chord_name(d.tones));
      break;
    }
  }
  return 0;
}
