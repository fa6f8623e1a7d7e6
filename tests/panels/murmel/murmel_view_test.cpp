// Murmel's rules without a frame: the status line, the band display's levels, band count, colours
// and axis, the level update from the taps, and the panel's geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "panels/murmel/band_display.h"
#include "panels/murmel/murmel_text.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {

using testing::expect_rect;

TEST(MurmelStatus, SaysWhatTheCarrierPlays) {
  struct Case {
    MurmelModes m;
    const char* text;
  };
  const Case cases[] = {
      {{1, 0, 3, 9, 1, 60}, "The sidechain input speaks the words"},
      {{7, 2, 0, 0, 0, 60}, "The sidechain input speaks the words"},
      {{0, 0, 0, 9, 1, 60}, "One note on the sung melody"},
      {{0, 0, 3, 9, 1, 60}, "Triads on every sung note, from A minor"},
      {{0, 0, 1, 0, 0, 60}, "Octaves on every sung note, from C major"},
      {{0, 0, 2, 6, 8, 60}, "Fifths on every sung note, from F# major pentatonic"},
      {{0, 0, 4, 0, 0, 60}, "Sevenths on every sung note, from C major"},
      {{0, 0, 9, 0, 0, 60}, "Open chords on every sung note, from C major"},
      {{0, 1, 3, 0, 0, 48}, "One held chord on C3"},
      {{0, 1, 3, 0, 0, 57.4}, "One held chord on A3"},
      {{0, 2, 3, 0, 0, 60}, "Plays the notes the host sends it"},
      {{0, 3, 3, 0, 11, 60}, "Chords from C harmonic minor that move only when the melody leaves them"},
      {{0, 9, 3, 2, 3, 60}, "Chords from D dorian that move only when the melody leaves them"},
  };
  for (const Case& c : cases) EXPECT_EQ(murmel_status_text(c.m), c.text);
  EXPECT_EQ(mode_count(-2.0), 0u);
  EXPECT_EQ(mode_count(1.5), 2u);
  EXPECT_EQ(mode_count(NAN), 0u);
}

TEST(BandDisplay, LevelsAndSmoothing) {
  EXPECT_EQ(display_level(1.0f), 1.0f);
  EXPECT_EQ(display_level(2.0f), 1.0f);
  EXPECT_NEAR(display_level(0.001f), 0.0f, 1e-6);
  EXPECT_EQ(display_level(0.0f), 0.0f);
  EXPECT_EQ(display_level(-1.0f), 0.0f);
  EXPECT_NEAR(display_level(0.1f), 2.0f / 3.0f, 1e-6);
  EXPECT_EQ(smoothed_level(0.2f, 0.9f, 1.0f / 60), 0.9f);  // rises at once
  EXPECT_NEAR(smoothed_level(1.0f, 0.0f, 1.0f / 60), 1.0f - 14.0f / 60.0f, 1e-6);
  EXPECT_EQ(smoothed_level(1.0f, 0.0f, 1.0f / 14), 0.0f);
  EXPECT_EQ(smoothed_level(1.0f, 0.25f, 0.1f), 0.25f);
}

TEST(BandDisplay, BandCount) {
  TapSet taps(ring_buffers(std::vector<std::size_t>{64, 64}));
  struct Case {
    const TapSet* taps;
    float readout;
    double bands;
    std::size_t n;
  };
  const Case cases[] = {
      {nullptr, 0, 20, 20}, {nullptr, 0, 3, 8}, {nullptr, 0, 40, 32}, {nullptr, 0, -4, 8}, {nullptr, 0, 12.5, 13},
      {&taps, 0, 20, 20},   {&taps, 0, 3, 8},   {&taps, 5, 20, 20},   {&taps, 24, 12, 24}, {&taps, 40, 12, 32},
      {&taps, 8.9f, 30, 8},
  };
  for (const Case& c : cases) {
    taps.set_value(0, c.readout);
    EXPECT_EQ(band_count(c.taps, c.bands), c.n) << c.readout << " " << c.bands;
  }
}

TEST(BandDisplay, GradientAndAxis) {
  EXPECT_EQ(band_gradient(0.0f), rgb(0x7B61F2));
  EXPECT_EQ(band_gradient(1.0f / 3.0f), rgb(0xD96AD8));
  EXPECT_EQ(band_gradient(1.0f), rgb(0x6FE3CC));
  EXPECT_EQ(band_gradient(2.0f), rgb(0x6FE3CC));
  EXPECT_EQ(band_gradient(0.5f), (Rgba{229, 130, 198, 255}));  // halfway from #D96AD8 to #F09AB4

  // 20 bands over 90..9000 Hz: band 0 sits at 1/40 of the axis; +12 semitones of formant move a
  // column by ln 2 / ln 100 of it; positions past the ends are held at -8 % and 108 %.
  const Rect d{{16, 46}, {860, 410}};
  const float x0 = 28.0f, wx = 860.0f - 12.0f - x0;
  const double fc0 = 90.0 * std::pow(100.0, 0.5 / 20.0);
  EXPECT_NEAR(band_axis_x(d, 90, 9000, fc0), x0 + wx / 40.0f, 1e-3);
  EXPECT_NEAR(band_axis_x(d, 90, 9000, 2 * fc0) - band_axis_x(d, 90, 9000, fc0), wx * std::log(2.0) / std::log(100.0),
              1e-3);
  EXPECT_NEAR(band_axis_x(d, 90, 9000, 10), x0 - 0.08f * wx, 1e-3);
  EXPECT_NEAR(band_axis_x(d, 90, 9000, 40000), x0 + 1.08f * wx, 1e-3);
  EXPECT_EQ(band_split_y(d), std::round(54.0f + 0.44f * (394.0f - 54.0f)) + 0.5f);
}

TEST(BandDisplay, LevelUpdateReadsTheNewestBlockAndTheEchoes) {
  TapSet taps(ring_buffers(std::vector<std::size_t>{2048, 2048}));
  // Tap 0: one block of voice envelopes; tap 1: 22 blocks, block b holding 10^(-b/20) x 1.0 so
  // that each block has its own level, plus three values of a block still being written.
  std::vector<float> block(32);
  for (std::size_t i = 0; i < 32; ++i) block[i] = i == 0 ? 1.0f : 0.1f;
  taps.taps[0].write_block(block.data(), 32);
  for (int b = 0; b < 22; ++b) {
    block.assign(32, static_cast<float>(std::pow(10.0, -(21 - b) / 20.0)));
    taps.taps[1].write_block(block.data(), 32);
  }
  for (int i = 0; i < 3; ++i) taps.taps[1].write(0.0f);

  VocoderPanelState s;
  s.voice_levels[30] = 0.7f;  // beyond n: kept
  EchoRows echoes{};
  update_band_levels(s, &taps, 20, 1.0f / 60, echoes);
  EXPECT_EQ(s.voice_levels[0], 1.0f);
  EXPECT_NEAR(s.voice_levels[1], 2.0f / 3.0f, 1e-6);
  EXPECT_EQ(s.voice_levels[30], 0.7f);
  // The newest complete block is 0 dB; E1..E5 are 4, 8, ... 20 blocks older (1 dB per block).
  EXPECT_EQ(s.shaped_levels[0], 1.0f);
  for (int k = 1; k <= 5; ++k) EXPECT_NEAR(echoes[static_cast<std::size_t>(k - 1)][3], 1.0f - 4.0f * k / 60.0f, 1e-5);
  EXPECT_EQ(echoes[0][25], 0.0f);  // bands past n stay empty

  // Without taps the levels stay as they were and no echo shows.
  const VocoderPanelState before = s;
  update_band_levels(s, nullptr, 20, 0.1f, echoes);
  EXPECT_EQ(s.shaped_levels, before.shaped_levels);
  for (const BandLevels& row : echoes)
    for (float v : row) EXPECT_EQ(v, 0.0f);
}

TEST(MurmelLayoutTest, EditorDefaultWideAndTall) {
  // The editor's default window, 1040 x 640, less the 22 px footer.
  const MurmelLayout l = murmel_layout({{0, 0}, {1040, 618}});
  EXPECT_TRUE(l.wide);
  EXPECT_TRUE(l.tall);
  EXPECT_EQ(l.y_mid, 27.0f);
  EXPECT_EQ(l.y_end, 506.0f);
  expect_rect(l.display, 16, 46, 860, 410, "display");
  expect_rect(l.selector, 16, 422, 1024, 444, "selector row");
  EXPECT_NEAR(l.u, 9.72, 1e-4);
  EXPECT_EQ(l.separator_y, 455.5f);
  EXPECT_EQ(l.yc, 490.0f);
  EXPECT_NEAR(l.s, 144.0, 1e-4);  // min((1008 - 110 - 12) / 6, 144)
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(l.knob_x[static_cast<std::size_t>(i)], 16 + (i + 0.5) * 144.0, 1e-3);
  expect_rect(l.freeze, 914, 475, 1024, 505, "freeze");
  EXPECT_EQ(l.yr, 568.0f);
  expect_rect(l.notes_cell(0), 874, 64, 874 + 150.0f / 3 - 4, 94, "first NOTES cell");
  expect_rect(l.notes_cell(11), 874 + 100, 64 + 3 * 34, 874 + 150 - 4, 64 + 4 * 34 - 4, "last NOTES cell");
  const float cw = (1024.0f - 392.0f) / 11.0f;
  for (int j = 0; j < 11; ++j) expect_rect(l.detail_field(j), 392 + j * cw, 568, 392 + j * cw + cw - 6, 602, "field");
}

TEST(MurmelLayoutTest, NarrowAndShort) {
  const MurmelLayout narrow = murmel_layout({{0, 0}, {779, 480}});
  EXPECT_FALSE(narrow.wide);
  EXPECT_EQ(narrow.pad, 10.0f);
  EXPECT_EQ(narrow.d, 30.0f);
  EXPECT_EQ(narrow.K, 64.0f);
  EXPECT_EQ(narrow.y_end, 440.0f);
  expect_rect(narrow.display, 10, 40, 769, 344, "narrow display");
  EXPECT_TRUE(murmel_layout({{0, 0}, {780, 480}}).wide);
  const MurmelLayout shorter = murmel_layout({{0, 0}, {1000, 399}});
  EXPECT_TRUE(shorter.wide);
  EXPECT_FALSE(shorter.tall);
  EXPECT_EQ(shorter.Hh, 20.0f);
  EXPECT_EQ(shorter.y_end, 383.0f - 44.0f);
}

}  // namespace
}  // namespace hm
