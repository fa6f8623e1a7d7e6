/*
 * Holds the static description of the tune device: one row per user parameter, and the DeviceInfo
 * that binds those rows to the device's id, display name and help text. No code runs here.
 * VocalTune::apply_params looks the values up by the row names, as strings, and repeats each
 * default as its own fallback for a value absent from the map. A renamed row or a changed default
 * therefore has to be changed in both places, or the device would act on a different value from
 * the one listed here.
 */
#include "engine/dsp/tune/rows.h"

namespace hm {

namespace {

// The three numbers closing a row are minimum, maximum and default: speed_ms runs from 0 to 400
// and starts at 20. For `scale` and `voice` the value is an index into tune::SCALES and
// tune::VOICE_RANGES, so their maxima 13 and 3 are the last rows of those tables and match the
// limits in apply_params. Rows in cents are divided by 100 there where they join semitone values:
// transpose 3 with fine -50 shifts by 2.5 semitones. The note switches default to 1, so the custom
// scale with untouched switches makes all twelve pitch classes targets, as chromatic does.
constexpr ParamSpec kTuneParams[] = {
    {"mode", "enum",
     "0 live: no added latency, for tracking through it. 1 mix: looks ahead 10-20 ms for cleaner "
     "note starts",
     0, 1, 0},
    {"voice", "enum",
     "pitch range the detector searches: 0 low (bass/baritone 60-440 Hz), 1 mid (alto/tenor 90-720 "
     "Hz), 2 high (soprano 140-1200 Hz), 3 instrument (60-1200 Hz)",
     0, 3, 1},
    {"follow_project", "bool",
     "use the project's key and scale; off = use key and scale below",
     0, 1, 1},
    {"key", "enum", "root note 0-11 (C=0 … B=11), or by name: \"A\", \"Bb\", \"F#\"", 0, 11, 0},
    {"scale", "enum",
     "0 major, 1 minor, 2 chromatic, 3 dorian, 4 phrygian, 5 lydian, 6 mixolydian, 7 locrian, 8 "
     "major_pentatonic, 9 minor_pentatonic, 10 blues, 11 harmonic_minor, 12 melodic_minor, 13 "
     "custom (the note_* switches); settable by name",
     0, 13, 0},
    {"speed_ms", "ms",
     "retune speed: 0 = instant and robotic, 10-30 tight, 50-120 natural, 400 barely steering",
     0, 400, 20},
    {"humanize", "",
     "slows the correction on notes that are held, so sustained notes keep their life while short "
     "notes are still caught",
     0, 1, 0.3},
    {"vibrato", "",
     "how much of the singer's own vibrato survives: 1 keep, 0.5 reduce, 0 flatten",
     0, 1, 1},
    {"amount", "", "how far each note is moved toward its target: 1 = all the way", 0, 1, 1},
    {"tolerance", "cents",
     "notes sung this close to their target are left exactly as sung",
     0, 50, 0},
    {"transpose", "st",
     "shift the whole voice in semitones (formants stay unless formant_follow)",
     -12, 12, 0},
    {"fine", "cents", "fine transpose", -100, 100, 0},
    {"reference_hz", "Hz", "tuning reference: the frequency of A4", 415, 466, 440},
    {"formant", "st",
     "formant shift (throat length): negative = bigger, darker voice; positive = smaller, brighter",
     -12, 12, 0},
    {"formant_follow", "bool",
     "formants move with the pitch correction (like speeding a tape up) instead of staying put",
     0, 1, 0},
    {"vib_depth", "cents", "added vibrato depth; 0 = none", 0, 100, 0},
    {"vib_rate_hz", "Hz", "added vibrato rate", 3, 9, 5.5},
    {"vib_delay_ms", "ms",
     "how long a note is held before the added vibrato comes in",
     0, 2000, 350},
    {"mix", "", "dry/wet", 0, 1, 1},
    {"output_db", "dB", "output trim", -24, 12, 0},
    {"hard_tune", "bool",
     "the hard-tuned effect in one switch: speed 0, humanize 0, amount 100 %, vibrato flattened, "
     "whatever the knobs say",
     0, 1, 0},
    {"midi_target", "bool",
     "MIDI notes arriving on the track (live, or from the track named with vocal_tune midi_from) "
     "are the only targets while held, in whichever octave is nearest; with no note held the scale "
     "applies",
     0, 1, 0},
    {"range_low", "note",
     "lowest note (MIDI number) that is corrected; below it the voice passes as sung",
     24, 108, 24},
    {"range_high", "note", "highest note (MIDI number) that is corrected", 24, 108, 108},
    {"note_c", "enum",
     "custom scale: 0 off (never a target), 1 on (a target), 2 bypass (sung near this note it is "
     "left exactly as sung)",
     0, 2, 1},
    {"note_cs", "enum",
     "custom scale: 0 off (never a target), 1 on (a target), 2 bypass (sung near this note it is "
     "left exactly as sung)",
     0, 2, 1},
    {"note_d", "enum",
     "custom scale: 0 off (never a target), 1 on (a target), 2 bypass (sung near this note it is "
     "left exactly as sung)",
     0, 2, 1},
    {"note_ds", "enum",
     "custom scale: 0 off (never a target), 1 on (a target), 2 bypass (sung near this note it is "
     "left exactly as sung)",
     0, 2, 1},
    {"note_e", "enum",
     "custom scale: 0 off (never a target), 1 on (a target), 2 bypass (sung near this note it is "
     "left exactly as sung)",
     0, 2, 1},
    {"note_f", "enum",
     "custom scale: 0 off (never a target), 1 on (a target), 2 bypass (sung near this note it is "
     "left exactly as sung)",
     0, 2, 1},
    {"note_fs", "enum",
     "custom scale: 0 off (never a target), 1 on (a target), 2 bypass (sung near this note it is "
     "left exactly as sung)",
     0, 2, 1},
    {"note_g", "enum",
     "custom scale: 0 off (never a target), 1 on (a target), 2 bypass (sung near this note it is "
     "left exactly as sung)",
     0, 2, 1},
    {"note_gs", "enum",
     "custom scale: 0 off (never a target), 1 on (a target), 2 bypass (sung near this note it is "
     "left exactly as sung)",
     0, 2, 1},
    {"note_a", "enum",
     "custom scale: 0 off (never a target), 1 on (a target), 2 bypass (sung near this note it is "
     "left exactly as sung)",
     0, 2, 1},
    {"note_as", "enum",
     "custom scale: 0 off (never a target), 1 on (a target), 2 bypass (sung near this note it is "
     "left exactly as sung)",
     0, 2, 1},
    {"note_b", "enum",
     "custom scale: 0 off (never a target), 1 on (a target), 2 bypass (sung near this note it is "
     "left exactly as sung)",
     0, 2, 1},
    {"detune", "cents",
     "offset of the whole target grid from the reference, for a track that was recorded sharp or "
     "flat",
     -100, 100, 0},
};

}  // namespace

// Constant-initialised, as constinit demands, so it is complete before any dynamic initialisation
// runs; the device record can take its address and the bench cases can read it without depending
// on the order in which source files are initialised. The help text restates behaviour that is set
// elsewhere and has to be kept in step by hand: the 10-20 ms of look-ahead are the smallest and
// largest lookahead_ms in tune::VOICE_RANGES, and the effect of hard_tune is the group of
// overrides in apply_params.
constinit const DeviceInfo tune_info{
    "tune", "Vocal Tune",
    "Real-time pitch correction for a lead vocal or any monophonic line, to sing through while "
    "tracking or to leave on in the mix. Finds the sung note, moves it to the nearest note of the "
    "key (follows the project key unless told otherwise) at speed_ms, and keeps the formants so "
    "the voice does not change character. Breaths, consonants and anything within `tolerance` pass "
    "untouched. mode live adds no latency; mode mix looks ahead 10-20 ms for cleaner note starts. "
    "hard_tune is the robotic stepped effect. key, scale, mode, voice and the note_* switches can "
    "be set by name. Put it first in the chain, before compression. Use vocal_tune to set it up in "
    "one step; for fixing individual notes of a recorded take use audio_tune instead.",
    kTuneParams, false};

}  // namespace hm
