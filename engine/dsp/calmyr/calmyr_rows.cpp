/*
 * Builds the synth's parameter table of 195 rows at compile time and publishes it in the device
 * description. The names of the numbered families are first spelt into one static text table;
 * make_rows then lays single rows and families end to end, pointing each family row at its spelt
 * name. A row's position is how the render and the option lookup find it, so inserting, removing
 * or moving a row here has to go together with the row ids and option lists used elsewhere.
 */
#include <array>
#include <string_view>

#include "engine/dsp/calmyr/rows.h"

namespace hm {
namespace {

// The numbered families (osc<n>_, lfo<n>_, mod<n>_, seq_s<n>_) share everything but their names,
// which are spelt here at compile time so the rows can point at them from a constant table.
struct Family {
  std::string_view prefix;
  std::size_t count;
  // Sized for the longest family. The lfo and mod families name four fields, so their fifth entry
  // is an empty view that field_count keeps out of the spelling loop.
  std::array<std::string_view, 5> fields;
  std::size_t field_count;
};

constexpr Family kOsc{"osc", 3, {"wave", "shape", "octave", "semi", "fine"}, 5};
constexpr Family kLfo{"lfo", 2, {"shape", "rate", "sync", "retrig"}, 4};
constexpr Family kMod{"mod", 6, {"src", "dst", "amount", "wheel"}, 4};
constexpr Family kStep{"seq_s", 16, {"note", "on", "tie", "accent", "glide"}, 5};

// 15 + 8 + 24 + 80 = 127 names. The factors repeat the counts given above, so a family that grows
// must be changed here too; with too small a total, fill_family would index past the array and the
// build would stop.
constexpr std::size_t kFamilyNames = 3 * 5 + 2 * 4 + 6 * 4 + 16 * 5;
using NameText = std::array<char, 16>;

// The braces zero every character, and those zeros are what ends each name. The longest,
// seq_s16_accent, takes 14 of the 16 characters; a longer field name must still leave room for one
// zero.
struct FamilyTexts {
  std::array<NameText, kFamilyNames> names{};
};

// Returns the index just after the copied text, so the next piece of a name can follow on. It
// writes no terminator and relies on the zeros already in the buffer.
constexpr std::size_t put(NameText& out, std::size_t at, std::string_view text) {
  for (char c : text) out[at++] = c;
  return at;
}

// Names go member by member, then field by field, so field p of member n lands at start + (n - 1)
// * field_count + p. For osc2_octave that is 0 + 1 * 5 + 2 = 7. The result is the first free
// index, where the next family starts.
constexpr std::size_t fill_family(FamilyTexts& t, std::size_t at, const Family& f) {
  for (std::size_t n = 1; n <= f.count; ++n)
    for (std::size_t p = 0; p < f.field_count; ++p) {
      NameText& name = t.names[at++];
      std::size_t i = put(name, 0, f.prefix);
      // Numbers below ten get no leading zero: 9 gives seq_s9_ and 12 gives seq_s12_. Two digits
      // are the most this can spell, so a count must stay below 100.
      if (n >= 10) name[i++] = static_cast<char>('0' + n / 10);
      name[i++] = static_cast<char>('0' + n % 10);
      i = put(name, i, "_");
      put(name, i, f.fields[p]);
    }
  return at;
}

// The order of these four calls fixes where each family begins, and the start constants below must
// match it.
constexpr FamilyTexts make_texts() {
  FamilyTexts t;
  std::size_t at = fill_family(t, 0, kOsc);
  at = fill_family(t, at, kLfo);
  at = fill_family(t, at, kMod);
  fill_family(t, at, kStep);
  return t;
}

// Has to be a namespace-scope constant: the rows hold views into these characters, so the text
// must last as long as the table, and a constant expression cannot point at a local.
constexpr FamilyTexts kTexts = make_texts();
// Each start is the sum of the names before it: 15 for osc, 15 + 8 = 23 with lfo, 23 + 24 = 47
// with mod.
constexpr std::size_t kOscNames = 0, kLfoNames = 15, kModNames = 23, kStepNames = 47;

// Building the view from a bare pointer measures it up to the first zero, so the padding stays out
// and comparisons with a plain name hold.
constexpr std::string_view family_name(std::size_t at) { return std::string_view(kTexts.names[at].data()); }

// The position in this list is the row's value: 0 is off, and value s takes entry s - 1 of the
// render's kSyncBeats. Value 9 reads entry 8, half a beat, which is 1/8. A length added here needs
// its place there and a higher maximum.
constexpr std::string_view kLfoSyncHelp =
    "tempo-locked cycle: off, 4/1, 2/1, 1/1, 1/2, 1/4d, 1/4, 1/4t, 1/8d, 1/8, 1/8t, 1/16, 1/16t, 1/32";
// Unlike the sync list this one has no off entry, so it counts from 1/4 at 0, and the default of 4
// means 1/16.
constexpr std::string_view kRateHelp = "step length: 1/4, 1/8d, 1/8, 1/8t, 1/16, 1/16t, 1/32";
// A fall of 40 dB leaves 1 percent of the distance: from 1 towards a sustain of 0.25, the level
// would stand at 0.2575 when the time is up.
constexpr std::string_view kDecayHelp = "decay: time to fall 40 dB of the way to the sustain level (exponential)";
constexpr std::string_view kSustainHelp = "sustain level";
constexpr std::string_view kReleaseHelp = "release: time to fall 40 dB after the key is let go";
constexpr std::string_view kLoopHelp = "loop attack and decay while the key is held (a pulsing envelope)";
constexpr std::string_view kEnvVelocityHelp = "how much velocity scales this envelope";

using Rows = std::array<ParamSpec, kCalmyrParamCount>;

// Hands back the next free row, which the caller must keep for the following block. A row past the
// end is an error during constant evaluation, so too many specs fail the build.
constexpr std::size_t add(Rows& rows, std::size_t at, std::initializer_list<ParamSpec> specs) {
  for (const ParamSpec& s : specs) rows[at++] = s;
  return at;
}

constexpr Rows make_rows() {
  Rows rows{};
  // After name, unit and help, the three numbers of a spec are minimum, maximum and default. These
  // twelve rows fill 0 to 11, so the oscillators start at row 12.
  std::size_t at = add(rows, 0, {
      {"level_db", "dB", "output level after the effects; above -3 dBFS it eases into full scale instead of clipping", -36, 12, -6},
      {"voicing", "enum", "mono (one note, every oscillator) or duo (two notes held: the lower on osc 1, osc 3 and the sub, the higher on osc 2, through one filter)", 0, 1, 0},
      {"priority", "enum", "mono note priority: last, low or high", 0, 2, 0},
      {"glide_ms", "ms", "glide (portamento) time between notes; 0 = off", 0, 5000, 0},
      {"glide_mode", "enum", "always, or legato (only when the new note overlaps the last)", 0, 1, 0},
      {"glide_curve", "enum", "linear (constant time, straight in pitch) or exponential (fast then settling, the classic RC slide)", 0, 1, 1},
      {"bend_range", "st", "pitch-bend range", 0, 24, 2},
      {"modwheel", "", "the panel's mod wheel; the played wheel (CC1) is added. Matrix rows marked wheel scale with it", 0, 1, 0},
      {"age", "", "analog instability: slow pitch drift of each oscillator and the cutoff; 0 = perfectly stable", 0, 1, 0.2},
      {"transpose", "st", "transpose everything", -24, 24, 0},
      {"tune", "cents", "master tune", -100, 100, 0},
      {"env_trigger", "enum", "retrigger (every new note restarts both envelopes from where they are) or legato (only a note after silence does)", 0, 1, 0},
  });
  // Here n counts from 0 while the spelt names count from 1. With n = 1 and p = 4 the name index
  // is 0 + 5 + 4 = 9, osc2_fine. The stride of 5 must equal the family's field_count.
  for (std::size_t n = 0; n < 3; ++n) {
    const auto name = [&](std::size_t p) { return family_name(kOscNames + n * 5 + p); };
    // Osc 3 stops at wave 5 because the render gives it no variable sweep. Octave index 2 is the
    // neutral footage: the render subtracts 2 before multiplying by 12 semitones.
    at = add(rows, at, {
        {name(0), "enum", "triangle, sharktooth, saw, square, wide_pulse, narrow_pulse, variable (osc 1 and 2: a continuous sweep set by shape)", 0, n == 2 ? 5.0 : 6.0, n == 2 ? 0.0 : 2.0},
        {name(1), "", "variable wave: 0 triangle, 0.33 saw, 0.66 square, 1 narrow pulse; on the pulse waves it widens or narrows the pulse", 0, 1, 0.5},
        {name(2), "enum", "footage: 32, 16, 8, 4, 2 (8 = the played note). calmyr_patch takes the footage (8 or \"8\"); fx_set takes it by name or as the index 0-4", 0, 4, 2},
        {name(3), "st", "semitone offset (7 = a fifth up)", -12, 12, 0},
        {name(4), "cents", "fine detune; a few cents between oscillators is the fat, beating sound", -100, 100, n == 0 ? 0.0 : (n == 1 ? 6.0 : -5.0)},
    });
  }
  // The enum rows here are used as numbers by the render: slope indexes the ladder's four stage
  // outputs, so 3 takes the last, and keytrack picks from a table of four where 1 means a third of
  // an octave per octave. Maxima must not outgrow those tables. With env_amount at 0.4, an
  // envelope level of 1 at full velocity without accent adds 0.4 * 6 = 2.4 octaves.
  at = add(rows, at, {
      {"osc2_sync", "bool", "hard-sync osc 2 to osc 1: sweep osc 2's pitch for the tearing sync lead", 0, 1, 0},
      {"osc3_lfo", "bool", "osc 3 low range: it runs at sub-audio rates (about 0.1-30 Hz) as a modulation source, the classic trick; its rate is set by its octave, semi and fine", 0, 1, 0},
      {"osc3_keytrack", "bool", "osc 3 follows the keyboard; off = it stays on one pitch (drones, fixed-rate modulation)", 0, 1, 1},
      {"sub_octave", "enum", "sub oscillator: -1 or -2 octaves below osc 1", 0, 1, 0},
      {"sub_wave", "enum", "sub oscillator: square or sine", 0, 1, 0},
      {"noise_type", "enum", "white or pink noise", 0, 1, 0},
      {"mix_osc1", "", "osc 1 level in the mixer", 0, 1, 0.8},
      {"mix_osc2", "", "osc 2 level", 0, 1, 0.8},
      {"mix_osc3", "", "osc 3 level", 0, 1, 0},
      {"mix_sub", "", "sub oscillator level", 0, 1, 0},
      {"mix_noise", "", "noise level", 0, 1, 0},
      {"feedback", "", "the overdrive loop: the filtered output fed back into the mixer. Low = thicker and warmer, high = growl and grit", 0, 1, 0},
      {"cutoff", "Hz", "ladder filter cutoff", 20, 20000, 1200},
      {"resonance", "", "emphasis; it self-oscillates from about 0.9 (a pure tone at the cutoff, which plays in tune with key tracking full)", 0, 1, 0.15},
      {"slope", "enum", "6, 12, 18 or 24 dB per octave (the ladder's four taps); calmyr_patch takes the dB, fx_set the name or index 0-3", 0, 3, 3},
      {"drive", "", "multidrive: saturation into the filter, oversampled. 0.2 warm, 0.5 hairy, 1 fuzz", 0, 1, 0.15},
      {"keytrack", "enum", "cutoff follows the keyboard: off, third, two_thirds, full (one octave per octave, from C4)", 0, 3, 1},
      {"env_amount", "", "filter envelope depth, bipolar: 1 = +6 octaves at the envelope's peak", -1, 1, 0.4},
      {"bass_comp", "bool", "passband compensation: keeps the low end as resonance rises (off = the classic thinning)", 0, 1, 0},
      {"filter_velocity", "", "velocity opens the cutoff: 1 = an octave either side of a medium touch", 0, 1, 0.2},
      {"fenv_attack_ms", "ms", "filter envelope: attack, the time to the peak", 0, 10000, 1},
      {"fenv_decay_ms", "ms", kDecayHelp, 1, 10000, 320},
      {"fenv_sustain", "", kSustainHelp, 0, 1, 0.25},
      {"fenv_release_ms", "ms", kReleaseHelp, 1, 10000, 220},
      {"fenv_loop", "bool", kLoopHelp, 0, 1, 0},
      {"fenv_velocity", "", kEnvVelocityHelp, 0, 1, 0.3},
      {"aenv_attack_ms", "ms", "amp envelope: attack, the time to the peak", 0, 10000, 1},
      {"aenv_decay_ms", "ms", kDecayHelp, 1, 10000, 300},
      {"aenv_sustain", "", kSustainHelp, 0, 1, 1},
      {"aenv_release_ms", "ms", kReleaseHelp, 1, 10000, 110},
      {"aenv_loop", "bool", kLoopHelp, 0, 1, 0},
      {"aenv_velocity", "", kEnvVelocityHelp, 0, 1, 0.3},
  });
  // Four fields per LFO, so the stride is 4: n = 1 and p = 1 give 15 + 4 + 1 = 20, lfo2_rate.
  for (std::size_t n = 0; n < 2; ++n) {
    const auto name = [&](std::size_t p) { return family_name(kLfoNames + n * 4 + p); };
    at = add(rows, at, {
        {name(0), "enum", "triangle, square, saw_up, saw_down, sine, sample_hold, smooth_random", 0, 6, 0},
        {name(1), "Hz", "rate when sync is off", 0.02, 50, n == 0 ? 5.5 : 0.4},
        {name(2), "enum", kLfoSyncHelp, 0, 13, 0},
        {name(3), "bool", "restart the cycle on each new note", 0, 1, 0},
    });
  }
  for (std::size_t n = 0; n < 6; ++n) {
    const auto name = [&](std::size_t p) { return family_name(kModNames + n * 4 + p); };
    // Only the first matrix row starts in use: a gentle vibrato on the wheel.
    const bool first = n == 0;
    // The first row sends lfo1 to pitch at 0.02 * 24 = 0.48 semitones, scaled by the wheel, so
    // with modwheel at its default of 0 and the played wheel down it adds nothing. The other five
    // start with source, destination and depth at zero, which the render skips.
    at = add(rows, at, {
        {name(0), "enum", "source: none, lfo1, lfo2, osc3, filter_env, amp_env, noise, velocity, keytrack, modwheel, aftertouch", 0, 10, first ? 1.0 : 0.0},
        {name(1), "enum", "destination: none, pitch, osc2_pitch, cutoff, resonance, wave, pwm, amp, drive", 0, 8, first ? 1.0 : 0.0},
        {name(2), "", "depth. pitch: 1 = 24 st (0.02 = a gentle vibrato); cutoff: 1 = 5 octaves; wave/pwm/resonance/drive: 1 = the whole range", -1, 1, first ? 0.02 : 0.0},
        {name(3), "bool", "depth follows the mod wheel (the classic: wheel up for vibrato or filter wobble)", 0, 1, first ? 1.0 : 0.0},
    });
  }
  // The two counts, arp_octaves and seq_length, start at 1, so no value in range asks for an empty
  // pattern.
  at = add(rows, at, {
      {"arp_on", "bool", "arpeggiator on: held notes play one at a time, locked to the tempo", 0, 1, 0},
      {"arp_mode", "enum", "up, down, up_down, order (as played), random", 0, 4, 0},
      {"arp_octaves", "oct", "octave range", 1, 4, 1},
      {"arp_rate", "enum", kRateHelp, 0, 6, 4},
      {"arp_gate", "", "note length as a fraction of a step; 1 = legato (with glide, notes slide)", 0.05, 1, 0.5},
      {"arp_swing", "", "delay of every second step, as a fraction of a step (0.17 = a light shuffle, 0.33 = triplet swing)", 0, 0.5, 0},
      {"arp_latch", "bool", "keep playing after the keys are let go; a new chord replaces the old one", 0, 1, 0},
      {"seq_on", "bool", "step sequencer on: a held key plays the pattern transposed to it (overrides the arpeggiator)", 0, 1, 0},
      {"seq_rate", "enum", kRateHelp, 0, 6, 4},
      {"seq_length", "steps", "steps in the pattern", 1, 16, 16},
      {"seq_gate", "", "note length as a fraction of a step", 0.05, 1, 0.5},
      {"seq_swing", "", "delay of every second step, as a fraction of a step", 0, 0.5, 0},
      {"seq_latch", "bool", "keep running after the key is let go (the next key transposes it)", 0, 1, 0},
  });
  // By default each step plays the held key itself, untied and without accent. The last name used
  // is 47 + 15 * 5 + 4 = 126, the end of the text table.
  for (std::size_t n = 0; n < 16; ++n) {
    const auto name = [&](std::size_t p) { return family_name(kStepNames + n * 5 + p); };
    at = add(rows, at, {
        {name(0), "st", "step pitch in semitones from the held key", -24, 24, 0},
        {name(1), "bool", "step plays (0 = rest)", 0, 1, 1},
        {name(2), "bool", "hold into the next step without a new attack", 0, 1, 0},
        {name(3), "bool", "accent: louder with more filter envelope", 0, 1, 0},
        {name(4), "bool", "slide from this step into the next", 0, 1, 0},
    });
  }
  // The closing rows, 184 to 194, need no further index. As delay_sync starts at 9 (1/8), delay_ms
  // has no effect until sync is set to 0: at 120 beats per minute the echo comes after 0.5 * 0.5 =
  // 0.25 seconds.
  add(rows, at, {
      {"out_drive", "", "output saturation after the filter and amp (oversampled): weight and glue, then grit", 0, 1, 0},
      {"delay_on", "bool", "tape delay on", 0, 1, 0},
      {"delay_sync", "enum", "tempo-locked time: off, 4/1, 2/1, 1/1, 1/2, 1/4d, 1/4, 1/4t, 1/8d, 1/8, 1/8t, 1/16, 1/16t, 1/32", 0, 13, 9},
      {"delay_ms", "ms", "delay time when sync is off", 10, 2000, 350},
      {"delay_feedback", "", "repeats; each one a little darker and dirtier", 0, 0.95, 0.35},
      {"delay_mix", "", "echo level", 0, 1, 0.22},
      {"delay_tone", "Hz", "low-pass inside the echo loop", 500, 12000, 3500},
      {"spring_on", "bool", "spring reverb on", 0, 1, 0},
      {"spring_decay", "", "length of the spring's tail", 0, 1, 0.5},
      {"spring_mix", "", "reverb level", 0, 1, 0.2},
      {"spring_tone", "", "darker to brighter, more drip", 0, 1, 0.5},
  });
  return rows;
}

constexpr Rows kCalmyrParams = make_rows();
// Catches a block that gained or lost rows, since the last name would then move. It sees only that
// one position; the order of the rows before it rests on make_rows.
static_assert(kCalmyrParams[194].name == "spring_tone", "the families fill the rows between the singles");

}  // namespace

// With constinit the build fails if any part would need run-time set-up, so code that runs during
// static initialisation already finds the full table.
constinit const DeviceInfo calmyr_info{
    "calmyr", "Calmyr",
    "Signature analog-style mono/duo synth in the classic 70s American monosynth tradition: 3 "
    "band-limited oscillators (triangle, sharktooth, saw, square, wide/narrow pulse, variable; osc "
    "3 doubles as an LFO), sub and noise, a mixer with an overdrive feedback path, a "
    "self-oscillating 4-pole ladder low-pass (6-24 dB, drive, key tracking), two snappy ADSRs, two "
    "LFOs, a six-row mod matrix with mod-wheel depth, glide, mono or duo paraphonic voicing, an "
    "arpeggiator, a 16-step sequencer (accent, glide, tie, rest), output drive, tape delay and "
    "spring reverb. Program it with calmyr_patch (presets, params), read it with calmyr_describe; "
    "calmyr_presets lists 120+ factory sounds; calmyr_arp and calmyr_seq drive the pattern "
    "section.",
    kCalmyrParams, true};

}  // namespace hm
