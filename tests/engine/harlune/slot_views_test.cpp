/*
 * Checks which notes trigger a chord slot, how voiced notes are spelled, and how the notes shown
 * for a slot depend on the slots before it. The last test builds a default key map, makes the slot
 * views from it, then repeats the voicing by hand and compares the two.
 */
#include "engine/harlune/slot_views.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

Key key(std::string_view text) { return std::get<0>(parse_key(text)); }
Chord chord(std::string_view symbol) { return std::get<0>(parse_chord_symbol(symbol)); }

TEST(SlotViews, TriggerNotesOfBothLayouts) {
  std::vector<int> keyboard, pads;
  // Slots 0 to 13 form two rows of seven and slots 14 to 23 a row of ten. On the keyboard the
  // first two rows take white keys and the third black ones; on pads, notes that would pass 51
  // stay at 51.
  for (std::size_t s = 0; s < 24; ++s) {
    keyboard.push_back(slot_trigger_note(s, 48, false));
    pads.push_back(slot_trigger_note(s, 48, true));
  }
  EXPECT_EQ(keyboard, (std::vector<int>{48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 49, 51, 54, 56, 58,
                                        61, 63, 66, 68, 70}));
  EXPECT_EQ(pads, (std::vector<int>{36, 37, 38, 39, 40, 41, 42, 48, 49, 50, 51, 51, 51, 51, 43, 44, 45, 46, 47,
                                    51, 51, 51, 51, 51}));
  // Slot 23 lies 22 above the base, so 250 would give 272; the result stops at 255 instead of
  // wrapping in a byte.
  EXPECT_EQ(slot_trigger_note(23, 250, false), 255);
}

TEST(SlotViews, NotesAreNamedByTheChordThenTheKey) {
  EXPECT_EQ(voiced_note_names({56, 59, 63, 61}, chord("G#m"), key("E major")),
            (std::vector<std::string>{"G#3", "B3", "D#4", "C#4"}));
  // Note 70 is not in a C triad, so the key decides: F major holds Bb, G major gets the sharp
  // name.
  EXPECT_EQ(voiced_note_names({70}, chord("C"), key("F major")), std::vector<std::string>{"Bb4"});
  EXPECT_EQ(voiced_note_names({70}, chord("C"), key("G major")), std::vector<std::string>{"A#4"});
  EXPECT_EQ(voiced_note_names({60}, chord("C#maj7"), key("C# major")), std::vector<std::string>{"B#3"});
  EXPECT_EQ(voiced_note_names({63}, chord("C"), key("Eb major")), std::vector<std::string>{"Eb4"});
  EXPECT_EQ(voiced_note_names({52}, chord("C/E"), key("C major")), std::vector<std::string>{"E3"});
}

TEST(SlotViews, RichAndColourRowsLeadFromTheLastMainChord) {
  const KeyMap map = build_key_map({}, HarluneState::parse_or_default(std::nullopt));
  const auto views = key_map_slot_views(map.entries, map.key, map.voicing, 48, false);
  ASSERT_EQ(views.size(), 24u);
  EXPECT_EQ(views[0].symbol, "Am9");
  EXPECT_EQ(views[0].numeral, "i9");
  EXPECT_EQ(views[0].class_label, "diatonic");
  EXPECT_EQ(views[0].notes.size(), views[0].note_names.size());
  // Voiced against slot 6 (the last main chord) as the only memory, whatever came between.
  Voicing previous;
  for (std::size_t s = 0; s < 7; ++s) {
    VoicingSettings st = map.voicing;
    st.style = map.entries[s].style;
    const Voicing v = voice_chord(chord_tones(map.entries[s].chord), st, previous);
    previous = Voicing{v.notes, v.count, 0};
  }
  // These slots leave previous untouched, so slots 14 and 23 are also led from slot 6.
  for (std::size_t s : {7u, 14u, 23u}) {
    VoicingSettings st = map.voicing;
    st.style = map.entries[s].style;
    const VoicedNotes want = voiced_notes(voice_chord(chord_tones(map.entries[s].chord), st, previous));
    EXPECT_EQ(views[s].notes, std::vector<std::uint8_t>(want.notes.begin(), want.notes.begin() + want.count)) << s;
  }
}

}  // namespace
}  // namespace hm
