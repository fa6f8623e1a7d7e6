/*
 * Holds the chord tool's parameter table and the constant description that publishes it. The table
 * is private to this file, so other code reaches it through harlune_info, whose address the device
 * record stores and whose rows the bench cases override by name. Nothing here runs: the values are
 * fixed data, and turning them into chords is the device's work.
 */
#include "engine/harlune/rows.h"

namespace hm {

namespace {

// Each row gives name, unit, help text, then lowest, highest and default value in that order: key
// runs 0 to 11 and starts at 9, which is A. The bench looks rows up by their strings, so a rename
// has to be made there too. Where 0 means "the set's", the range starts at 0 to admit it; bass
// uses -1 instead, because 0 already means no bass. base_note stops at 104 because the map has 24
// slots: 104 + 23 = 127, the last MIDI note. At 120 BPM the default arp_rate of 0.25 beats lasts
// 125 ms, and arp_gate 0.6 makes that a 75 ms note.
constexpr ParamSpec kHarluneParams[] = {
    {"key", "enum",
     "tonic as a pitch class: 0 C, 1 C#/Db, 2 D ... 9 A, 10 Bb, 11 B (harlune_set takes names)",
     0, 11, 9},
    {"scale", "enum",
     "0 major, 1 minor, 2 harmonic minor, 3 melodic minor, 4 dorian, 5 phrygian, 6 lydian, 7 "
     "mixolydian, 8 major pentatonic, 9 minor pentatonic, 10 blues, 11 locrian",
     0, 11, 4},
    {"voicing", "enum",
     "0 producer (the set's own), 1 close, 2 open, 3 spread, 4 drop2, 5 drop3, 6 shell, 7 quartal",
     0, 7, 0},
    {"voices", "", "chord voices besides the bass, 3-6; 0 = the set's", 0, 6, 0},
    {"bass", "enum",
     "bass note under the chord: 0 off, 1 an octave below, 2 two octaves below, -1 the set's "
     "choice",
     -1, 2, -1},
    {"top", "enum",
     "which chord tone goes on top: 0 any (smoothest), 1 root, 3 the 3rd, 5 the 5th, 7 the 7th, 9 "
     "the highest tension",
     0, 9, 0},
    {"register", "note", "MIDI note the chords centre on (60 = C4); 0 = the set's", 0, 84, 0},
    {"range_lo", "note",
     "lowest chord voice (the bass may go lower); 0 = the set's (about E3: lower thirds turn to "
     "mud)",
     0, 72, 0},
    {"range_hi", "note", "highest chord voice; 0 = the set's", 0, 108, 0},
    {"lead", "bool", "voice leading: each chord takes the inversion nearest the last one", 0, 1, 1},
    {"complexity", "enum",
     "0 triads, 1 sevenths, 2 as the set writes them, 3 one tension more, 4 two more (jazzier)",
     0, 4, 2},
    {"base_note", "note",
     "lowest trigger key (48 = C3): its white keys play the 7 chords, the next octave's the richer "
     "7, black keys the colour chords",
     0, 104, 48},
    {"layout", "enum",
     "0 keyboard, 1 pads: 16 pads from note 36 (C1) play main 1-7, colour 1-5, rich 1-4",
     0, 1, 0},
    {"outside", "enum",
     "keys outside the map: 0 chords only (ignored), 1 pass through, 2 scale lock (snapped into "
     "the key)",
     0, 2, 1},
    {"mode", "enum",
     "0 chords, 1 scale lock only: no chords, every note snaps to the key (for melodies)",
     0, 1, 0},
    {"velocity", "", "0 = as played; 1-127 a fixed velocity", 0, 127, 0},
    {"accent", "", "top voice louder, inner voices softer", 0, 1, 0},
    {"strum_ms", "ms", "time between the voices of a chord; 0 = struck together", 0, 250, 0},
    {"strum_dir", "enum", "0 up (low to high), 1 down, 2 alternate", 0, 2, 0},
    {"humanize_ms", "ms", "random lateness per voice, 0 = off", 0, 30, 0},
    {"humanize_vel", "", "random velocity per voice (1 = up to +-20), 0 = off", 0, 1, 0},
    {"latch", "bool",
     "hold: chords keep sounding after the key is released, until the next chord",
     0, 1, 0},
    {"arp", "enum",
     "arpeggiator: 0 off, 1 up, 2 down, 3 up-down, 4 random, 5 repeat the chord, 6 rhythm pattern",
     0, 6, 0},
    {"arp_rate", "beats",
     "step length in beats: 1 = 1/4, 0.5 = 1/8, 0.25 = 1/16, 1/3 = 1/8 triplet; synced to the "
     "tempo",
     0.0625, 2, 0.25},
    {"arp_octaves", "", "octaves the arpeggio climbs", 1, 4, 1},
    {"arp_gate", "", "note length as a share of the step", 0.05, 1, 0.6},
    {"arp_pattern", "enum",
     "rhythm for arp 6: 0 held, 1 half, 2 quarters, 3 eighths, 4 pulse, 5 offbeat, 6 deep stab, 7 "
     "two-step, 8 gospel push, 9 lazy, 10 jazz comp, 11 afro 3-3-2, 12 log-drum keys, 13 funk "
     "16ths, 14 two and four, 15 bossa, 16 anthem eighths, 17 neo-soul comp, 18 offbeat push, 19 "
     "church triplets",
     0, 19, 6},
};

}  // namespace

// constinit makes the build fail if this would need code at startup, so other static objects can
// use it whatever order they are initialised in. It refers to the table above, which has static
// storage and so lives as long as the program.
constinit const DeviceInfo harlune_info{
    "harlune", "Harlune",
    "Signature chord instrument (a MIDI effect ahead of the track's instrument): one key plays a "
    "full, voiced chord from a curated set for a genre and mood. Set it up with harlune_set (set, "
    "key, voicing, bass, strum, arp ...), read the key map with harlune_describe, write "
    "progressions to clips with harlune_write.",
    kHarluneParams, false};

}  // namespace hm
