#include "engine/harlune/slot_views.h"

#include <algorithm>

namespace hm {

std::uint8_t slot_trigger_note(std::size_t s, int base, bool pads) {
  if (pads) {
    if (s <= 6) return static_cast<std::uint8_t>(36 + s);
    if (s <= 9) return static_cast<std::uint8_t>(36 + s + 5);
    if (s >= 14 && s <= 18) return static_cast<std::uint8_t>(36 + s - 7);
    return 51;
  }
  static constexpr int kWhite[7] = {0, 2, 4, 5, 7, 9, 11};
  static constexpr int kBlack[5] = {1, 3, 6, 8, 10};
  int offset;
  if (s <= 6) offset = kWhite[s];
  else if (s <= 13) offset = kWhite[s - 7] + 12;
  else if (s <= 18) offset = kBlack[s - 14];
  else offset = kBlack[std::min<std::size_t>(s - 19, 4)] + 12;
  return static_cast<std::uint8_t>(std::min(base + offset, 255));
}

std::vector<std::string> voiced_note_names(const std::vector<std::uint8_t>& notes, const Chord& chord, const Key& key) {
  std::vector<SpelledNote> candidates = spell_chord_tones(chord);
  if (chord.has_bass) candidates.push_back({chord.bass_letter, chord.bass_accidental});
  std::vector<std::string> out;
  out.reserve(notes.size());
  for (std::uint8_t note : notes) {
    const auto pc = static_cast<std::uint8_t>(note % 12);
    auto it = std::find_if(candidates.begin(), candidates.end(),
                           [&](const SpelledNote& c) { return spelled_pitch_class(c.letter, c.accidental) == pc; });
    const SpelledNote n = it != candidates.end() ? *it : spell_in_key(pc, key);
    out.push_back(note_with_octave(note, n.letter, n.accidental));
  }
  return out;
}

std::vector<SlotView> key_map_slot_views(const std::vector<KeyMapEntry>& entries, const Key& key,
                                         const VoicingSettings& settings, std::uint8_t base_note, bool pads) {
  std::vector<SlotView> views;
  views.reserve(entries.size());
  Voicing previous;
  for (const KeyMapEntry& e : entries) {
    VoicingSettings s = settings;
    s.style = e.style;
    const Voicing v = voice_chord(chord_tones(e.chord), s, previous);
    if (e.slot <= 6) previous = Voicing{v.notes, v.count, 0};
    const ChordRelation relation = chord_relation(e.chord, key);
    const VoicedNotes sounding = voiced_notes(v);
    SlotView view;
    view.symbol = chord_symbol_text(e.chord);
    view.numeral = roman_numeral_text(e.chord, key);
    view.relation = chord_function_text(relation);
    view.class_label = relation_class_label(relation.kind);
    view.notes.assign(sounding.notes.begin(), sounding.notes.begin() + sounding.count);
    view.note_names = voiced_note_names(view.notes, e.chord, key);
    view.trigger_note = slot_trigger_note(e.slot, base_note, pads);
    views.push_back(std::move(view));
  }
  return views;
}

}  // namespace hm
