/*
 * Holds the parameter table of the vocoder device and the info object that publishes it with the
 * device's id, display name and help text. Nothing here computes sound. The record in
 * vocoder_record.cpp points at vocoder_info and builds its benchmark parameter maps from the
 * table's defaults, overriding entries by name, so a renamed row also has to be renamed there.
 */
#include "engine/dsp/vocoder/rows.h"

namespace hm {

namespace {

// A row gives name, unit, help text, lowest value, highest value and default. For the enum rows
// the number is the position in the help text's list, and it has to agree with the enums in
// vocoder_settings.h: notes = 2 is midi, the third name, and CarrierNotes::Midi is 2. Inserting a
// choice in the middle would therefore shift the meaning of stored numbers. The defaults repeat
// the initialisers of VocoderSettings, with output_db 0 matching output_gain 1, so change both
// together.
constexpr ParamSpec kVocoderParams[] = {
    {"carrier", "enum",
     "what speaks: synth (the built-in one) or sidechain (another track, set with fx_sidechain; "
     "falls back to the synth while nothing is routed)",
     0, 1, 0},
    {"notes", "enum",
     "where the synth's notes come from: follow (the voice's own pitch, on the key), chord (one "
     "held chord on root), midi (played live, or another track's notes via midi_from), harmony "
     "(chords from the key that change only when the sung note leaves the chord: steady under any "
     "voice)",
     0, 3, 3},
    {"chord", "enum",
     "what is stacked on each note in follow and chord: unison, octave, fifth, triad, seventh, "
     "open. Triads and sevenths are built from the key's own notes",
     0, 5, 3},
    {"root", "note", "the note the held chord sits on (notes = chord)", 24, 84, 48},
    {"octave", "oct", "moves the carrier up or down whole octaves", -2, 2, 0},
    {"snap", "",
     "follow: 1 lands every sung note on the key (the robot), 0 glides exactly with the voice",
     0, 1, 1},
    {"glide_ms", "ms", "how fast the carrier moves between notes", 1, 500, 25},
    {"follow_project", "bool", "use the project's key and scale", 0, 1, 1},
    {"key", "enum", "root of the scale, C = 0 (when not following the project)", 0, 11, 0},
    {"scale", "enum",
     "major, minor, chromatic, dorian, phrygian, lydian, mixolydian, locrian, major_pentatonic, "
     "minor_pentatonic, blues, harmonic_minor, melodic_minor",
     0, 12, 0},
    {"wave", "enum",
     "synth wave: saw, square, pulse (narrow, reedy, the most readable), super (five detuned saws)",
     0, 3, 3},
    {"detune", "", "spread of the unison voices", 0, 1, 0.3},
    {"noise", "",
     "breath: crossfades the synth toward noise; 1 is a pure whisper with no notes in it",
     0, 1, 0.04},
    {"bands", "bands",
     "how many bands: 8-12 is the vintage robot, 20 and up reads like speech",
     8, 32, 20},
    {"low_hz", "Hz", "bottom of the band range", 50, 500, 90},
    {"high_hz", "Hz", "top of the band range", 2000, 16000, 9000},
    {"formant", "st",
     "slides the voice's shape up (smaller, younger) or down (bigger, darker) without changing the "
     "notes",
     -12, 12, 0},
    {"sharpness", "", "how narrow each band is: low is smooth and blurred, high rings", 0, 1, 0.5},
    {"clarity", "",
     "levels the carrier band by band so the words come through whatever the carrier is; 0 keeps "
     "the carrier's own tone",
     0, 1, 0.6},
    {"consonants", "", "noise takes over from the carrier on S, T, K and breaths", 0, 1, 0.6},
    {"attack_ms", "ms", "how fast the bands open", 0.5, 100, 3},
    {"release_ms", "ms", "how fast they close; long smears the words into a pad", 5, 2000, 60},
    {"freeze", "bool", "hold the vowel that is sounding now", 0, 1, 0},
    {"gate_db", "dB",
     "voice level under which the carrier shuts (keeps spill and room noise from playing it)",
     -90, -20, -60},
    {"tilt_db", "dB", "tone: darker below 0, brighter above", -12, 12, 0},
    {"width", "", "spreads neighbouring bands left and right", 0, 1, 0.35},
    {"mix", "", "dry voice to vocoded", 0, 1, 1},
    {"output_db", "dB", "output level", -24, 24, 0},
};

}  // namespace

// constinit makes the compiler reject any initialiser that needs code at start-up, so static
// objects in other source files can read this one whatever order they are built in. The parameter
// table has static storage, so what is kept of it here stays valid for the whole run. The help
// text names parameters, ranges and modes by hand: a change to the bands limits, for instance,
// also needs an edit to its "8-32 bands".
constinit const DeviceInfo vocoder_info{
    "vocoder", "Murmel",
    "Vocoder with its own synth: the track's voice shapes a carrier so the carrier speaks the "
    "words. Put it on the vocal track. notes: harmony (what the vocoder command sets up: chords "
    "from the project key that move only when the melody leaves them, steady on any voice), follow "
    "(the carrier takes every sung note onto the key and stacks a chord on it: for clean, tuned "
    "leads), chord (one held chord on root), midi (notes from another track: the vocoder command's "
    "midi_from, or played live). carrier sidechain uses another track (a pad, a guitar) as the "
    "carrier instead: route it with fx_sidechain. 8-32 bands, formant shift, clarity (carrier "
    "levelling), consonants (noise on S/T/K), freeze, gate, width. No latency, so it can be sung "
    "through live. The vocoder command sets all of this up in one step.",
    kVocoderParams, false};

}  // namespace hm
