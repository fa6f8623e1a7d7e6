/*
 * Drives the pitch corrector one grain at a time with made-up periods and checks the note it aims
 * at, the correction it applies and the ratios it returns. No audio is involved: a note number
 * becomes a period, the settings carry the allowed notes, and one pitch is repeated for a number
 * of grains. A Correction keeps state from grain to grain, so the order of calls within a test
 * matters, and unrelated cases start with a new object.
 */
#include "engine/dsp/tune/correction.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/tune/scales.h"

namespace hm {
namespace {

constexpr float kRate = 48000.0f;
constexpr float kDt = 0.005f;  // one grain of a 200 Hz voice

// Period in samples at kRate, with note 69 at 440 Hz: note 57 gives 48000 / 220 = 218.2.
float period_of(double note) {
  return static_cast<float>(kRate / (440.0 * std::exp2((note - 69.0) / 12.0)));
}

TuneSettings major_on(unsigned key) {
  TuneSettings s;
  const std::uint16_t bits = tune::scale_mask(0, key);
  // Bit k is the pitch class k semitones above C. This yields 0 (off) or 1 (on); bypass, value 2,
  // has to be set by hand.
  for (int k = 0; k < 12; ++k) s.note_mask[k] = (bits >> k) & 1u;
  return s;
}

// Sings `note` for `steps` grains.
CorrectionStep sing(Correction& c, double note, int steps, const TuneSettings& s,
                    const HeldNotes& notes = {}) {
  CorrectionStep r{};
  for (int i = 0; i < steps; ++i) r = c.correction_step(period_of(note), kDt, s, notes);
  return r;
}

TEST(Correction, NearestNoteWithHysteresis) {
  const TuneSettings s = major_on(0);
  Correction c;
  sing(c, 61.4, 3, s);
  EXPECT_EQ(c.target(), 62) << "C#4 + 40 cents goes to D4";

  Correction tie;
  sing(tie, 61.0, 3, s);
  EXPECT_EQ(tie.target(), 60) << "halfway: the lower note wins";

  // With D held: 60.95 stays (0.95 + 0.15 >= 1.05), 60.9 switches (1.05 < 1.1).
  Correction h;
  sing(h, 62.0, 3, s);
  sing(h, 60.95, 3, s);
  EXPECT_EQ(h.target(), 62);
  sing(h, 60.9, 3, s);
  EXPECT_EQ(h.target(), 60);
}

TEST(Correction, TheMedianOfThreeGrainsIgnoresOneOddGrain) {
  const TuneSettings s = major_on(0);
  Correction c;
  sing(c, 64.0, 3, s);
  // The last three grains are now 64, 64 and 57, with median 64. 57 is an A and lies in C major,
  // so without the median it would become the target.
  c.correction_step(period_of(57.0), kDt, s, {});
  EXPECT_EQ(c.target(), 64);
}

TEST(Correction, ToleranceHoldsANoteUntilItDriftsPastTheWiderLimit) {
  TuneSettings s = major_on(0);
  s.tolerance = 0.2f;
  Correction c;
  sing(c, 62.15, 200, s);
  EXPECT_TRUE(c.hold());
  EXPECT_EQ(c.correction(), 0.0f);
  sing(c, 62.3, 200, s);  // within 0.2 x 1.5 + 0.03 = 0.33 once held
  EXPECT_TRUE(c.hold());
  EXPECT_EQ(c.correction(), 0.0f);
  sing(c, 62.36, 200, s);
  EXPECT_FALSE(c.hold());
  // The correction covers the whole 0.36 back to the note, not just the part beyond the tolerance.
  EXPECT_NEAR(c.correction(), -0.36f, 0.01f);
}

TEST(Correction, RangeBypassAndTheAbsoluteSungPitch) {
  TuneSettings s = major_on(0);
  s.range_low = 60.0f;
  s.grid_st = 1.0f;  // the range test uses the sung pitch, not the grid-relative one
  Correction below, inside;
  // The cut lies between 0.6 and 0.4 below range_low. Moved by the one-semitone grid, 59.4 and
  // 59.6 would fall on the same side of it, and one of the two checks would fail.
  sing(below, 59.4, 3, s);
  EXPECT_EQ(below.target_out(), 0.0f);
  EXPECT_EQ(below.correction(), 0.0f);
  sing(inside, 59.6, 3, s);
  EXPECT_NE(inside.target_out(), 0.0f);

  TuneSettings custom;
  custom.note_mask = {1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // C on, D bypass
  Correction near_d, near_c;
  sing(near_d, 61.8, 50, custom);
  // A bypass note still competes for nearest, so D is chosen over C, but the output target reads 0
  // and the voice is left uncorrected.
  EXPECT_EQ(near_d.target(), 62);
  EXPECT_EQ(near_d.target_out(), 0.0f);
  EXPECT_EQ(near_d.correction(), 0.0f);
  sing(near_c, 60.4, 50, custom);
  EXPECT_EQ(near_c.target_out(), 60.0f);
  EXPECT_NEAR(near_c.correction(), -0.4f, 0.01f);
}

TEST(Correction, MidiTargetsWhileHeldThenTheScale) {
  TuneSettings s = major_on(0);
  s.midi_target = true;
  HeldNotes notes;
  notes.note_on(52);  // an E
  Correction c;
  sing(c, 61.4, 3, s, notes);
  // A held note counts in every octave: from 61.4 the nearest E is 64, from 57 it is 52 (5 away
  // against 7).
  EXPECT_EQ(c.target(), 64);
  sing(c, 57.0, 3, s, notes);
  EXPECT_EQ(c.target(), 52);
  notes.release_all();
  sing(c, 61.4, 3, s, notes);
  EXPECT_EQ(c.target(), 62);
}

TEST(Correction, SpeedZeroJumpsAndSpeedGlides) {
  TuneSettings s = major_on(0);
  s.speed_ms = 0.0f;
  s.humanize = 0.0f;
  s.vibrato_keep = 0.0f;
  Correction c;
  c.correction_step(period_of(61.4), kDt, s, {});
  EXPECT_NEAR(c.correction(), 0.6f, 1e-3f);

  s.speed_ms = 50.0f;
  Correction g;
  // One time constant of the glide, so 1 - 1/e of the 0.6 is covered, about 0.38.
  sing(g, 61.4, 10, s);  // 50 ms
  EXPECT_NEAR(g.correction(), 0.6f * (1.0f - std::exp(-1.0f)), 0.01f);
}

TEST(Correction, ShiftPitchRatioAndReadRate) {
  // rho is 2^(transpose / 12) kept within 0.45 and 2.3, so +24 gives 2.3 instead of 4. phi is the
  // formant ratio, times the pitch ratio when following: 0.5 x 2 = 1 for the fourth row, while 2 x
  // 2 = 4 is cut to 2 in the last.
  struct Case {
    float transpose, formant_st;
    bool follow;
    float rho, phi;
  } cases[] = {
      {12, 0, false, 2.0f, 1.0f},   {24, 0, false, 2.3f, 1.0f},  {-24, 0, false, 0.45f, 1.0f},
      {12, -12, true, 2.0f, 1.0f},  {0, 12, false, 1.0f, 2.0f},  {12, 12, true, 2.0f, 2.0f},
  };
  for (const Case& k : cases) {
    TuneSettings s;
    s.note_mask.fill(0);  // no target: only the settings shift
    s.shift_st = k.transpose;
    s.formant_ratio = std::exp2(k.formant_st / 12.0f);
    s.formant_follow = k.follow;
    Correction c;
    const CorrectionStep r = sing(c, 60.0, 3, s);
    EXPECT_FLOAT_EQ(r.shift_st, k.transpose);
    EXPECT_NEAR(r.pitch_ratio, k.rho, 1e-5f) << k.transpose;
    EXPECT_NEAR(r.read_rate, k.phi, 1e-5f) << k.transpose << " " << k.formant_st;
  }
}

TEST(Correction, AddedVibratoComesInAfterItsDelay) {
  TuneSettings s = major_on(0);
  s.vib_depth = 50.0f;
  s.vib_delay_ms = 100.0f;
  Correction c;
  float early = 0.0f, late = 0.0f;
  for (int i = 0; i < 200; ++i) {
    c.correction_step(period_of(60.0), kDt, s, {});
    // What is left after taking off the correction is the added vibrato. The first 20 grains span
    // the 100 ms delay, and 50 cents of depth is 0.5 semitones.
    const float added = std::fabs(c.shift_out() - c.correction());
    (i < 20 ? early : late) = std::max(i < 20 ? early : late, added);
  }
  EXPECT_LT(early, 1e-6f);
  EXPECT_NEAR(late, 0.5f, 0.02f);
}

}  // namespace
}  // namespace hm
