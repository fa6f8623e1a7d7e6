/*
 * Turns settings, sung pitch and played notes into eight voices and renders their sum. A detector
 * frame only chooses the held note; the next control tick builds the chord from it, moves levels
 * and pitches toward their targets and derives phase increments. Rendering then reads levels,
 * increments and their reciprocals as that tick left them, and changes nothing but the phases. So
 * a note or pitch choice is not heard before a tick has run, and the clock behind the hold times
 * advances only with ticks.
 */
#include "engine/dsp/vocoder/carrier.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/util/lanes.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {
namespace {

using V8 = float __attribute__((vector_size(32)));

// The remainder takes the sign of the dividend in C++, so note -1 gives -1 and is moved to 11; the
// result can therefore index a mask directly.
int pitch_class(int note) {
  const int r = note % 12;
  return r < 0 ? r + 12 : r;
}

// The k-th note above `note` (not counting `note` itself) whose pitch class is in the mask.
int steps_above(int note, int k, const ScaleMask& mask) {
  // With the notes of C major, note 60 and k = 2, the walk passes 61, counts 62, passes 63 and
  // returns 64. The mask must hold at least one note, or the loop never ends; build_chord calls
  // this only with five to eight.
  int x = note;
  for (int found = 0; found < k;)
    if (mask[pitch_class(++x)]) ++found;
  return x;
}

// Fixed start phases, so every instance sounds the same from its first note.
constexpr float kStartPhases[8][5] = {
    {0.2609991f, 0.9107361f, 0.2484289f, 0.3776276f, 0.8343719f},
    {0.0860199f, 0.5867326f, 0.2773600f, 0.8775815f, 0.7350222f},
    {0.0775391f, 0.1814129f, 0.5296542f, 0.9882000f, 0.9298534f},
    {0.5391464f, 0.9646690f, 0.9922498f, 0.8508984f, 0.0091836f},
    {0.5986065f, 0.8178828f, 0.6909524f, 0.8110338f, 0.2542047f},
    {0.3217030f, 0.9915051f, 0.3198802f, 0.9869475f, 0.1028107f},
    {0.2648602f, 0.6701571f, 0.5253118f, 0.9447583f, 0.0833073f},
    {0.3835396f, 0.5283964f, 0.3834824f, 0.3059900f, 0.2869743f},
};

// Harmony: how welcome a triad is by the position of its root in the key.
constexpr float kDegreeWeights[8] = {1.0f, 0.5f, 0.55f, 0.8f, 0.8f, 0.7f, 0.5f, 0.4f};

// Vectors travel by reference between these helpers: a 32-byte vector passed by value would
// depend on whether the caller was built for AVX.

using V8i = std::int32_t __attribute__((vector_size(32)));

// A vector comparison fills a lane with all ones or all zeros, so OR-ing the 32 bytes as four
// words tells whether any lane is set. The copy avoids reading the vector through a pointer of
// another type.
[[gnu::always_inline]] inline bool any_lane(const V8i& mask) {
  std::uint64_t words[4];
  std::memcpy(words, &mask, sizeof words);
  return (words[0] | words[1] | words[2] | words[3]) != 0;
}

// A saw with the polyBLEP correction at its edge; t is the phase, d the step per sample and
// inv its reciprocal (a multiply in place of a division per sample). Most samples of every voice
// are far from an edge, where the correction is zero: it is worked out only when a sounding lane
// (`live`) is at one. A lane that does not sound is weighted by a level of 0 anyway.
[[gnu::always_inline]] inline void saw(const V8& t, const V8& d, const V8& inv, const V8i& live, V8& out) {
  const V8 one = V8{} + 1.0f, two = V8{} + 2.0f;
  const auto rising = t < d;
  // The two edge zones must not overlap, which needs d below 0.5; control_tick caps it at 0.45.
  const auto falling = t > one - d;
  out = two * t - one;
  if (!any_lane((rising | falling) & live)) return;
  // u is the distance from the edge in samples: 0 up to 1 just after it, -1 up to 0 just before.
  // At t = 0 the ramp is -1 and poly -1, giving 0; as t nears 1 the ramp is 1 and poly 1, again 0,
  // so both sides of the jump meet.
  const V8 u = (rising ? t : t - one) * inv;
  const V8 poly = rising ? two * u - u * u - one : u * u + two * u + one;
  out = out - ((rising | falling) ? poly : V8{});
}

// One subtraction is enough because the phase is below 1 and what is added to it is below 1 too.
[[gnu::always_inline]] inline void wrap(const V8& t, V8& out) { out = t >= 1.0f ? t - 1.0f : t; }

// Adds one oscillator's value to acc.
template <CarrierWave W>
[[gnu::always_inline]] inline void add_oscillator(V8& acc, const V8& t, const V8& d, const V8& inv, const V8i& live) {
  V8 a;
  saw(t, d, inv, live, a);
  if constexpr (W == CarrierWave::Square || W == CarrierWave::Pulse) {
    // The difference of two saws: a square, or a pulse high for a tenth of the cycle.
    constexpr float kWidth = W == CarrierWave::Square ? 0.5f : 0.1f;
    // Away from the edges the square's difference is -1 or 1, so it swings between -0.5 and 0.5.
    // The pulse's is -0.2 for nine tenths of the cycle and 1.8 for the rest: -0.17 and 1.53 after
    // the gain, which average to 0.
    constexpr float kGain = W == CarrierWave::Square ? 0.5f : 0.85f;
    V8 shifted, b;
    wrap(t + kWidth, shifted);
    saw(shifted, d, inv, live, b);
    acc += kGain * (a - b);
  } else {
    acc += a;
  }
}

// The N oscillators of all eight voices (one lane each) over a run, side by side (independent
// phase chains, so their latencies overlap): their level-weighted values into `out`, phases
// advanced where a voice sounds. A saw whose sounding voices stay clear of their edges for the
// whole run (by a margin far above the rounding of the steps) is only its ramp there.
template <CarrierWave W, int N>
[[gnu::always_inline]] inline void run_oscillators(float* out, float scale, const V8& level, V8* phase,
                                                   const V8* increment, const V8* inverse, int frames) {
  const V8i sounding = level != 0.0f;
  const V8 one = V8{} + 1.0f, two = V8{} + 2.0f;
  const float reach = static_cast<float>(frames);
  // `weighted` has kMaxRun slots, so `frames` must not exceed that.
  V8 t[N], d[N], inv[N], step[N], weighted[CarrierSynth::kMaxRun];
  bool ramp[N];
  for (int j = 0; j < N; ++j) {
    t[j] = phase[j], d[j] = increment[j], inv[j] = inverse[j];
    // With d = 0.01 and 16 frames, a phase of 0.5 ends at 0.66 and stays a ramp, while 0.9 would
    // reach 1.06 and takes the full path. The ramp path never wraps, so it depends on this test.
    // The other waves have a second edge at the shifted phase, which is not tested here.
    const V8i near = (t[j] < d[j]) | (t[j] + reach * d[j] + 1e-5f >= one - d[j]);
    ramp[j] = W == CarrierWave::Saw && !any_lane(near & sounding);
    step[j] = sounding ? d[j] : V8{};
  }
  for (int i = 0; i < frames; ++i) {
    V8 s{};
    for (int j = 0; j < N; ++j) {
      if (ramp[j]) {
        s += two * t[j] - one;
        t[j] += step[j];
        continue;
      }
      add_oscillator<W>(s, t[j], d[j], inv[j], sounding);
      V8 next;
      wrap(t[j] + d[j], next);
      // A silent voice keeps its phase, as the zero step does on the ramp path, and resumes from
      // there when it sounds again.
      t[j] = sounding ? next : t[j];
    }
    weighted[i] = s * level;
  }
  for (int j = 0; j < N; ++j) phase[j] = t[j];
  int i = 0;
  for (; i + 8 <= frames; i += 8) {
    V8 sums;
    lane_sums8(weighted + i, sums);
    store_lanes(out + i, sums * scale);
  }
  for (; i < frames; ++i) {
    // Float sums depend on their order. A one-frame call ends up here while a full run uses the
    // block loop above, so this pairing has to agree with lane_sums8 for both to give the same
    // bits.
    const V8& v = weighted[i];
    out[i] = (((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7]))) * scale;
  }
}

template <CarrierWave W>
[[gnu::always_inline]] inline void run_wave(int n, float* out, float scale, const V8& level, V8* phase,
                                            const V8* increment, const V8* inverse, int frames) {
  // The count becomes a template constant here. Anything but 5 or 3 runs one oscillator;
  // control_tick sets only 1, 3 or 5.
  if (n == 5)
    run_oscillators<W, 5>(out, scale, level, phase, increment, inverse, frames);
  else if (n == 3)
    run_oscillators<W, 3>(out, scale, level, phase, increment, inverse, frames);
  else
    run_oscillators<W, 1>(out, scale, level, phase, increment, inverse, frames);
}

}  // namespace

int nearest_key_note(float x, const ScaleMask& mask) {
  const int c = round_to<int>(x);
  int best = c;
  float best_distance = std::numeric_limits<float>::infinity();
  // Thirteen neighbouring notes cover all twelve pitch classes, so any mask with a note in it
  // yields a match.
  for (int n = c - 6; n <= c + 6; ++n) {
    if (!mask[pitch_class(n)]) continue;
    const float d = std::fabs(static_cast<float>(n) - x);
    // The margin keeps the earlier, lower note on a tie. For 61 in C major, 60 and 62 are both 1
    // away, and 62 does not beat 0.9999.
    if (d < best_distance - 0.0001f) best = n, best_distance = d;
  }
  return best;
}

ChordNotes build_chord(int note, int type, const ScaleMask& mask) {
  const auto in_key = std::count(mask.begin(), mask.end(), true);
  const bool from_key = in_key >= 5 && in_key <= 8;
  auto up = [&](int k) { return steps_above(note, k, mask); };
  switch (type) {
    case 1: return {{note, note + 12}, 2};
    case 2: return {{note, note + 7, note + 12}, 3};
    // Every second key note is stacked: in C major, 62 gives 62, 65, 69, a minor triad. Outside
    // five to eight key notes a fixed major triad is used.
    case 3: return from_key ? ChordNotes{{note, up(2), up(4)}, 3} : ChordNotes{{note, note + 4, note + 7}, 3};
    case 4:
      return from_key ? ChordNotes{{note, up(2), up(4), up(6)}, 4}
                      : ChordNotes{{note, note + 4, note + 7, note + 11}, 4};
    case 5:
      // The triad with its third raised an octave: 62, 69, 77 in C major.
      return from_key ? ChordNotes{{note, up(4), up(2) + 12}, 3} : ChordNotes{{note, note + 7, note + 16}, 3};
    default: return {{note}, 1};
  }
}

CarrierSynth::CarrierSynth() {
  for (int v = 0; v < kVoices; ++v)
    for (int j = 0; j < kMaxOscillators; ++j) phase_[j][v] = kStartPhases[v][j];
}

int CarrierSynth::oldest_voice() const {
  int oldest = 0;
  for (int v = 1; v < kVoices; ++v)
    if (voices_[v].stamp < voices_[oldest].stamp) oldest = v;
  return oldest;
}

void CarrierSynth::note_event(const NoteEvent& raw) {
  const NoteEvent ev = seven_bit_data(raw);
  const int kind = ev.status & 0xF0;
  // A note-on with velocity 0 is a note-off in MIDI and falls through to the release branch. The
  // channel bits are already masked off, so all channels play the same voices.
  if (kind == 0x90 && ev.data2 > 0) {
    ++stamp_counter_;
    int chosen = -1;
    // The voice is chosen in order: one already holding this note, so a repeat does not take a
    // second; a free and silent one; a free one still fading; at last the oldest.
    for (int v = 0; v < kVoices && chosen < 0; ++v)
      if (voices_[v].midi_note == ev.data1) chosen = v;
    for (int v = 0; v < kVoices && chosen < 0; ++v)
      if (voices_[v].midi_note == 255 && voices_[v].level < 0.001f) chosen = v;
    for (int v = 0; v < kVoices && chosen < 0; ++v)
      if (voices_[v].midi_note == 255) chosen = v;
    if (chosen < 0) chosen = oldest_voice();
    CarrierVoice& voice = voices_[chosen];
    voice.midi_note = ev.data1;
    voice.stamp = stamp_counter_;
    voice.target_pitch = ev.data1;
    if (voice.level < 0.001f) voice.pitch = ev.data1;  // no glide out of silence
    voice.target_level = 0.5f + 0.5f * static_cast<float>(ev.data2) / 127.0f;
  } else if (kind == 0x80 || kind == 0x90) {
    // Release only marks the voice free and drops its target. The level falls over the following
    // ticks, so a free voice can still be heard.
    for (CarrierVoice& voice : voices_)
      if (voice.midi_note == ev.data1) voice.midi_note = 255, voice.target_level = 0.0f;
  } else if (kind == 0xB0 && (ev.data1 == 120 || ev.data1 == 123)) {
    for (CarrierVoice& voice : voices_) voice.midi_note = 255, voice.target_level = 0.0f;
  }
}

void CarrierSynth::give_chord(const VocoderSettings& s) {
  int base = held_note_;
  float offset = 0.0f;
  bool active = has_note_;
  if (s.notes == CarrierNotes::Follow) {
    offset = fine_offset_;
  } else if (s.notes == CarrierNotes::Chord) {
    // Chords 3 to 5 are stacked from the key and so start on a key note; the fixed intervals of
    // the others keep the root as set.
    base = s.chord >= 3 && s.chord <= 5 ? nearest_key_note(static_cast<float>(s.root), s.mask) : s.root;
    active = true;
  }
  const ChordNotes chord = build_chord(base, s.chord, s.mask);
  for (int v = 0; v < kVoices; ++v) {
    CarrierVoice& voice = voices_[v];
    voice.midi_note = 255;
    if (!active || v >= chord.count) {
      voice.target_level = 0.0f;
      continue;
    }
    voice.target_pitch = static_cast<float>(chord.notes[v]) + offset + static_cast<float>(12 * s.octave);
    // A voice starting from silence begins on its note; one already sounding glides there from its
    // present pitch.
    if (voice.level < 0.001f && voice.target_level == 0.0f) voice.pitch = voice.target_pitch;
    voice.target_level = 1.0f;
  }
}

void CarrierSynth::control_tick(const VocoderSettings& s) {
  clock_ += 16;
  const bool midi = s.notes == CarrierNotes::Midi;
  if (!midi) give_chord(s);

  wave_ = s.wave;
  oscillators_ = s.wave == CarrierWave::Super ? 5 : (s.detune > 0.01f ? 3 : 1);
  // Cents from the centre to the outermost oscillator. Three oscillators at detune 0.5 get 11,
  // hence -11, 0 and +11 cents.
  const float spread = s.wave == CarrierWave::Super ? 6.0f + 44.0f * s.detune : 22.0f * s.detune;
  // Exponentials are worked out again only when what they come from has changed.
  if (oscillators_ != coeffs_.oscillators || spread != coeffs_.spread) {
    coeffs_.oscillators = oscillators_;
    coeffs_.spread = spread;
    // A new generation makes every sounding voice rebuild its increments below, even if its pitch
    // has not moved.
    ++coeffs_.generation;
    for (int j = 0; j < kMaxOscillators; ++j)
      coeffs_.ratio[j] =
          oscillators_ > 1 && j < oscillators_
              ? std::exp2(spread * 2.0f * (static_cast<float>(j) / static_cast<float>(oscillators_ - 1) - 0.5f) /
                          1200.0f)
              : 1.0f;
  }
  if (s.glide_ms != coeffs_.glide_ms || midi != coeffs_.midi || rate_ != coeffs_.rate) {
    const float tick_rate = rate_ / 16.0f;
    coeffs_.glide_ms = s.glide_ms;
    coeffs_.midi = midi;
    coeffs_.rate = rate_;
    ++coeffs_.generation;
    // One-pole coefficients per tick: after the named time about 37 % of the distance remains. At
    // 48 kHz there are 3000 ticks a second, so the 4 ms rise spans 12 ticks and moves about 8 % of
    // the way in each.
    coeffs_.glide = 1.0f - std::exp(-1.0f / (std::max(s.glide_ms, 0.01f) * 0.001f * tick_rate));
    coeffs_.rise = 1.0f - std::exp(-1.0f / (0.004f * tick_rate));
    coeffs_.fall = 1.0f - std::exp(-1.0f / ((midi ? 0.030f : 0.120f) * tick_rate));
  }
  const std::array<float, kMaxOscillators>& ratio = coeffs_.ratio;
  const float glide = coeffs_.glide, rise = coeffs_.rise, fall = coeffs_.fall;
  // give_chord has already put the octave into its targets; played notes get it here.
  const float shift = midi ? static_cast<float>(12 * s.octave) : 0.0f;

  float power = 0.0f, lowest = std::numeric_limits<float>::infinity(), loudest = 0.0f;
  std::uint32_t classes = 0;
  for (int v = 0; v < kVoices; ++v) {
    CarrierVoice& voice = voices_[v];
    voice.level += (voice.target_level > voice.level ? rise : fall) * (voice.target_level - voice.level);
    // An exponential fall never quite arrives. Exact zero is what the skip below, the lane mask
    // and the early return in render test for.
    if (voice.target_level == 0.0f && voice.level < 1e-5f) voice.level = 0.0f;
    // Stored before the skip, so that a voice which has just gone silent also clears its lane.
    level_[v] = voice.level;
    if (voice.level == 0.0f) continue;
    voice.pitch = midi ? voice.target_pitch : voice.pitch + glide * (voice.target_pitch - voice.pitch);
    const float p = voice.pitch + shift;
    if (p != made_pitch_[v] || made_generation_[v] != coeffs_.generation) {
      made_pitch_[v] = p;
      made_generation_[v] = coeffs_.generation;
      const float freq = 440.0f * std::exp2((p - 69.0f) / 12.0f);
      for (int j = 0; j < oscillators_; ++j) {
        const float d = std::min(freq * ratio[j] / rate_, 0.45f);
        increment_[j][v] = d;
        inverse_[j][v] = 1.0f / d;
      }
    }
    if (voice.target_level > 0.0f) {
      // The target is used, not the gliding pitch, so the readout does not name classes passed on
      // the way.
      classes |= 1u << pitch_class(round_to<int>(voice.target_pitch + shift));
      lowest = std::min(lowest, p);
    }
    power += voice.level * voice.level;
    loudest = std::max(loudest, std::clamp(voice.level, 0.0f, 1.0f));
  }
  // Four voices at full level with five oscillators aim at 1 / sqrt(20), about 0.22. The floor of
  // 1 on power keeps a single quiet voice from being raised, and 5 % per tick smooths the change.
  normalisation_ +=
      0.05f * (1.0f / std::sqrt(static_cast<float>(oscillators_) * std::max(power, 1.0f)) - normalisation_);
  activity_ = loudest;
  lowest_pitch_ = classes ? lowest : 0.0f;
  pitch_classes_ = classes;
}

CarrierSample CarrierSynth::next_sample() {
  CarrierSample out{0.0f, activity_};
  render(&out.sample, 1);
  return out;
}

HM_VECTOR_CLONES void CarrierSynth::render(float* out, int frames) {
  bool any = false;
  for (const CarrierVoice& voice : voices_) any |= voice.level != 0.0f;
  if (!any) {
    std::fill(out, out + frames, 0.0f);
    return;
  }
  const float scale = normalisation_ * 0.4f;
  const int n = oscillators_;
  switch (wave_) {
    case CarrierWave::Square:
      run_wave<CarrierWave::Square>(n, out, scale, level_, phase_.data(), increment_.data(), inverse_.data(), frames);
      break;
    case CarrierWave::Pulse:
      run_wave<CarrierWave::Pulse>(n, out, scale, level_, phase_.data(), increment_.data(), inverse_.data(), frames);
      break;
    default:
      run_wave<CarrierWave::Saw>(n, out, scale, level_, phase_.data(), increment_.data(), inverse_.data(), frames);
      break;
  }
}

void CarrierSynth::pitch_frame(float detected, const VocoderSettings& s) {
  const int snapped = nearest_key_note(detected, s.mask);
  if (snapped != last_snapped_) last_snapped_ = snapped, snapped_since_ = clock_;
  const double stable = ms(clock_ - snapped_since_), since = ms(clock_ - held_since_);
  if (s.notes == CarrierNotes::Harmony) {
    harmony_rule(snapped, stable, since, s);
    return;
  }
  if (!has_note_) {
    held_note_ = snapped, has_note_ = true, held_since_ = clock_;
  } else if (snapped != held_note_ && stable >= (std::abs(snapped - held_note_) >= 9 ? 120.0 : 45.0) &&
             std::fabs(detected - static_cast<float>(snapped)) + 0.2f <
                 std::fabs(detected - static_cast<float>(held_note_))) {
    // A new note must have lasted 45 ms, or 120 ms for a leap of nine semitones or more, and be
    // nearer by over 0.2. Holding 60 with 62 as the candidate, 61.05 stays and 61.2 moves.
    held_note_ = snapped, held_since_ = clock_;
  }
  fine_offset_ = (1.0f - s.snap) * (detected - static_cast<float>(held_note_));
}

void CarrierSynth::harmony_rule(int snapped, double stable_ms, double since_ms, const VocoderSettings& s) {
  fine_offset_ = 0.0f;
  const int pc = pitch_class(snapped);
  auto holds_pc = [](const ChordNotes& c, int want) {
    for (int i = 0; i < c.count; ++i)
      if (pitch_class(c.notes[i]) == want) return true;
    return false;
  };
  const ChordNotes held = build_chord(held_note_, 3, s.mask);
  // Once a triad is held, it changes only when the sung note lies outside it, has been steady for
  // 140 ms and the triad is at least 450 ms old.
  if (has_note_ && (holds_pc(held, pc) || stable_ms < 140.0 || since_ms < 450.0)) return;

  std::array<int, 12> candidates{};
  int count = 0;
  // Listed upward from the key note, so that the index is also the position in kDegreeWeights.
  for (int i = 0; i < 12; ++i)
    if (s.mask[(s.key + i) % 12]) candidates[count++] = (s.key + i) % 12;
  int choice = pc;
  if (count >= 5 && count <= 8) {
    float best = -1.0f;
    for (int j = 0; j < count; ++j) {
      const ChordNotes t = build_chord(candidates[j], 3, s.mask);
      if (!holds_pc(t, pc)) continue;
      // Six semitones from root to fifth mark a diminished triad. In C major, with D sung over a
      // held C triad, D minor rates 0.5, B diminished 0.1, and G 0.8 plus 0.05 for the shared G,
      // so G wins.
      float rating = t.notes[2] - t.notes[0] == 6 ? 0.1f : kDegreeWeights[std::min(j, 7)];
      if (has_note_) {
        int shared = 0;
        for (int i = 0; i < t.count; ++i) shared += holds_pc(held, pitch_class(t.notes[i])) ? 1 : 0;
        rating += 0.05f * static_cast<float>(shared);
      }
      if (rating > best) best = rating, choice = candidates[j];
    }
  }
  // Places the chord root from five below to six above the set root: with root 48 and G chosen, 55
  // is over 54 and becomes 43.
  held_note_ = s.root + pitch_class(choice - s.root);
  if (held_note_ > s.root + 6) held_note_ -= 12;
  has_note_ = true;
  held_since_ = clock_;
}

void CarrierSynth::reset() {
  for (CarrierVoice& voice : voices_) voice.level = voice.target_level = 0.0f, voice.midi_note = 255;
  level_ = V8{};
  has_note_ = false;
  fine_offset_ = 0.0f;
  // The three are cleared together because elapsed times are unsigned differences; a mark later
  // than the clock would wrap to a huge time.
  clock_ = snapped_since_ = held_since_ = 0;
}

}  // namespace hm
