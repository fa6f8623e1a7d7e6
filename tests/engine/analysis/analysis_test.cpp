/*
 * Checks the analysis chain on synthetic signals whose right answers can be worked out by hand.
 * Generated tones go through estimate_pitch, and the resulting track goes on to detect_notes;
 * onsets are found straight from the samples, using short click bursts. The helpers beneath,
 * magnitude_frames, moving_average and push_note_segment, are also called directly, so that
 * framing, edge handling and trimming can be pinned to exact values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/analysis/analysis.h"

namespace hm {
namespace {

constexpr float kRate = 48000.0f;

// A sine whose frequency follows `hz_at` (seconds -> Hz), phase-continuous.
template <class F>
std::vector<float> tone(double seconds, F hz_at, float amp = 0.5f) {
  std::vector<float> x(static_cast<std::size_t>(seconds * kRate));
  double phase = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = amp * static_cast<float>(std::sin(phase));
    // Adding up steps keeps the wave smooth when the frequency changes; computing sin(2 pi f t)
    // from a moving f would jump in phase. At 440 Hz each step is about 0.0576 radians.
    phase += 2 * M_PI * hz_at(double(i) / kRate) / kRate;
  }
  return x;
}
std::vector<float> steady(double seconds, double hz) {
  return tone(seconds, [=](double) { return hz; });
}

TEST(MagnitudeFrames, CountsFramesAndScalesUnnormalised) {
  // 750 Hz completes 16 whole periods in 1024 samples, so the peak sits on one bin instead of
  // between two.
  const auto x = steady(0.1, 16 * 48000.0 / 1024);  // exactly bin 16
  const auto m = magnitude_frames(x, 1024, 256);
  EXPECT_EQ(m.frame_size, 1024u);
  EXPECT_EQ(m.hop, 256u);
  // Only whole frames count: 3776 / 256 rounds down to 14, plus the first frame makes 15.
  ASSERT_EQ(m.frames.size(), (4800u - 1024u) / 256u + 1u);
  for (const auto& f : m.frames) {
    ASSERT_EQ(f.size(), 513u);
    EXPECT_EQ(std::max_element(f.begin(), f.end()) - f.begin(), 16);
    EXPECT_NEAR(f[16], 0.5 * 1024 / 4, 0.5);  // Hann: A N / 4
  }
  EXPECT_TRUE(magnitude_frames(std::vector<float>(1023, 0.1f), 1024, 256).frames.empty());
}

TEST(MovingAverage, ClipsAtTheEnds) {
  const std::vector<float> v{0, 3, 6, 9};
  // The ends average only the neighbours that exist: (0 + 3) / 2 = 1.5 and (6 + 9) / 2 = 7.5.
  EXPECT_EQ(moving_average(v, 1), (std::vector<float>{1.5f, 3, 6, 7.5f}));
  EXPECT_EQ(moving_average(v, 0), v);
  EXPECT_EQ(moving_average(v, 10), (std::vector<float>(4, 4.5f)));
}

TEST(Analysis, SilenceHasNoPitchNotesOrOnsets) {
  const std::vector<float> silent(48000, 0.0f);
  const auto track = estimate_pitch(silent, kRate);
  EXPECT_EQ(track.hop, 256u);
  EXPECT_EQ(track.pitches.size(), (48000u - 2048u) / 256u + 1u);
  // Zero marks a frame without pitch, so the comparison is exact.
  for (float p : track.pitches) EXPECT_EQ(p, 0.0f);
  EXPECT_TRUE(detect_notes(track, kRate).empty());
  EXPECT_TRUE(detect_onsets(silent, kRate, 1.0f).empty());
}

TEST(Analysis, SteadySineIsOneNote) {
  const auto x = steady(2.0, 440);
  const auto track = estimate_pitch(x, kRate);
  // 96000 samples give (96000 - 2048) / 256 + 1 = 368 frames.
  ASSERT_EQ(track.pitches.size(), 368u);
  for (float p : track.pitches) ASSERT_NEAR(p, 440.0f, 0.5f);
  const auto notes = detect_notes(track, kRate);
  ASSERT_EQ(notes.size(), 1u);
  const auto& n = notes[0];
  EXPECT_EQ(n.note, 69);
  EXPECT_NEAR(n.offset_cents, 0.0f, 2.0f);
  EXPECT_NEAR(n.range_cents, 0.0f, 1.0f);
  EXPECT_NEAR(n.wobble_cents, 0.0f, 1.0f);
  EXPECT_EQ(n.start_frame, 0u);
  EXPECT_EQ(n.end_frame, 368u);
  EXPECT_EQ(n.start_sample, 0u);
  // The end is the exclusive frame index times the hop, 94208, not the 96000 samples of the input.
  EXPECT_EQ(n.end_sample, 368u * 256u);

  // Other registers: the detector covers 65 to 1100 Hz.
  for (double hz : {82.41, 220.0, 987.77}) {
    const auto t = estimate_pitch(steady(0.5, hz), kRate);
    // A tolerance of 0.3 percent is about 5 cents at every register.
    EXPECT_NEAR(t.pitches[t.pitches.size() / 2], hz, hz * 0.003) << hz;
  }
}

TEST(Analysis, JumpSplitsAndSmallGlideHolds) {
  const auto jump = steady(1.0, 440);
  const auto up = steady(1.0, 494);
  std::vector<float> x = jump;
  x.insert(x.end(), up.begin(), up.end());
  const auto notes = detect_notes(estimate_pitch(x, kRate), kRate);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].note, 69);
  EXPECT_EQ(notes[1].note, 71);
  EXPECT_EQ(notes[1].start_frame, notes[0].end_frame);
  // Frames across the joint hold both tones, so the split may land up to one 2048-sample frame
  // away.
  EXPECT_NEAR(double(notes[1].start_sample), 48000.0, 2048.0);

  // Half a semitone over a second never strays 0.8 from the recent mean.
  const auto glide = tone(2.0, [](double t) { return 440.0 * std::pow(2.0, std::min(t, 1.0) * 0.5 / 12); });
  const auto held = detect_notes(estimate_pitch(glide, kRate), kRate);
  ASSERT_EQ(held.size(), 1u);
  // The glide climbs 50 cents in all, and most of that must still show in the range of the single
  // note.
  EXPECT_GT(held[0].range_cents, 30.0f);
}

TEST(DetectNotes, ShortRunsDropAndTrimmingFollowsLength) {
  auto track_of = [](std::vector<float> hz) {
    PitchTrack t;
    t.pitches = std::move(hz);
    return t;
  };
  std::vector<float> ten(10, 440.0f);
  ten.resize(20, 0.0f);
  EXPECT_TRUE(detect_notes(track_of(ten), kRate).empty());
  // No unvoiced frame follows, so a run that reaches the end of the track must be closed as well.
  std::vector<float> thirteen(13, 440.0f);
  EXPECT_EQ(detect_notes(track_of(thirteen), kRate).size(), 1u);

  std::vector<NoteSegment> notes;
  // Three values just meet the minimum length of 3. The median is 61, and the end is (5 + 3) * 256
  // = 2048.
  push_note_segment(notes, 5, std::vector<float>{60, 61, 62}, 3, 16, 256);  // untrimmed
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].pitch, 61.0f);
  EXPECT_EQ(notes[0].start_frame, 5u);
  EXPECT_EQ(notes[0].end_sample, 8u * 256u);

  std::vector<float> sixty(60, 60.2f);  // 8 outliers at each end fall outside the median
  for (int i = 0; i < 8; ++i) sixty[i] = sixty[59 - i] = 75.0f;
  // These are the first and last frames that survive trimming. A range that reaches 62 but not 75
  // pins the cut at eight frames an end.
  sixty[8] = sixty[51] = 62.0f;
  notes.clear();
  push_note_segment(notes, 0, sixty, 13, 0, 256);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_FLOAT_EQ(notes[0].pitch, 60.2f);
  EXPECT_EQ(notes[0].note, 60);
  EXPECT_NEAR(notes[0].offset_cents, 20.0f, 1e-3f);
  EXPECT_NEAR(notes[0].range_cents, 180.0f, 1e-2f);  // half-width 0: the raw middle, 60.2 .. 62
  EXPECT_NEAR(notes[0].wobble_cents, 0.0f, 1e-6f);

  notes.clear();
  // One frame below the minimum of 13 adds nothing.
  push_note_segment(notes, 0, std::vector<float>(12, 60.0f), 13, 16, 256);
  EXPECT_TRUE(notes.empty());
}

std::vector<float> clicks(std::size_t length, std::initializer_list<std::size_t> at) {
  // Each click is 64 samples of alternating sign, fading from 0.8 to 0.0125 and cut off at the end
  // of the signal.
  std::vector<float> x(length, 0.0f);
  for (std::size_t p : at)
    for (std::size_t i = 0; i < 64 && p + i < length; ++i) x[p + i] = (i % 2 ? -0.8f : 0.8f) * (1.0f - i / 64.0f);
  return x;
}

TEST(DetectOnsets, ClicksCloserThanTheGapMerge) {
  const auto far = detect_onsets(clicks(48000, {10000, 19600}), kRate, 1.0f);
  ASSERT_EQ(far.size(), 2u);
  EXPECT_NEAR(double(far[0]), 10000.0, 32.0);
  EXPECT_NEAR(double(far[1]), 19600.0, 32.0);

  // The clicks are 960 samples apart, 20 ms, against 200 ms above; the first one is kept.
  const auto near = detect_onsets(clicks(48000, {10000, 10960}), kRate, 1.0f);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_NEAR(double(near[0]), 10000.0, 32.0);
}

TEST(DetectOnsets, ShortSignalsAndSensitivity) {
  // The same click in both signals: a single sample of length decides whether anything is
  // detected.
  EXPECT_TRUE(detect_onsets(clicks(1791, {900}), kRate, 1.0f).empty());
  EXPECT_FALSE(detect_onsets(clicks(1792, {900}), kRate, 1.0f).empty());

  // A ramp of clicks from loud to faint: more sensitivity never finds fewer.
  std::vector<float> x(96000, 0.0f);
  for (int k = 0; k < 12; ++k) {
    const auto one = clicks(64, {0});
    // Each click is half as loud as the one before, and the 7000-sample spacing is well beyond the
    // 960 that merged above.
    for (std::size_t i = 0; i < 64; ++i) x[4000 + 7000 * k + i] = one[i] * std::pow(0.5f, float(k));
  }
  const auto low = detect_onsets(x, kRate, 0.5f).size();
  const auto mid = detect_onsets(x, kRate, 1.0f).size();
  const auto high = detect_onsets(x, kRate, 4.0f).size();
  EXPECT_LE(low, mid);
  EXPECT_LE(mid, high);
  // Neighbouring settings may tie, but the extremes must differ, or a sensitivity that had no
  // effect would pass.
  EXPECT_LT(low, high);
  EXPECT_EQ(detect_onsets(x, kRate, 0.01f), detect_onsets(x, kRate, 0.1f));
}

}  // namespace
}  // namespace hm
