// The retro panel: its module pictures, thresholds and texts with the worked values of its edge
// cases, and its noise selector and knobs driven by synthetic pointer input, idle and with audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "color_panel_frames.h"
#include "panels/fx/color/color_picture_cache.h"
#include "panels/fx/color/retro_view.h"

namespace hm {
namespace {

const Rect kPicture{{100, 50}, {400, 150}};  // 300 x 100, centre line 100

RetroLook look(float amount, int noise_type = 0) {
  RetroLook l;
  l.amount = amount;
  l.noise_type = noise_type;
  return l;
}

float max_swing(const std::vector<ImVec2>& pts, float centre) {
  float m = 0.0f;
  for (const ImVec2 p : pts) m = std::max(m, std::fabs(p.y - centre));
  return m;
}

TEST(RetroView, ActivityTextsAndCards) {
  EXPECT_FALSE(retro_module_active(0.0005f, false));  // the device still runs it
  EXPECT_TRUE(retro_module_active(0.002f, false));
  EXPECT_FALSE(retro_module_active(1.0f, true));
  EXPECT_EQ(retro_noise_type(3.4), 3);
  EXPECT_EQ(retro_noise_type(7), 3);
  EXPECT_EQ(retro_noise_type(-1), 0);
  EXPECT_EQ(retro_noise_caption(3), "HUM 60");
  EXPECT_EQ(retro_cents_text(-0.4f), "-0 ct");
  EXPECT_EQ(retro_cents_text(2.6f), "+3 ct");
  const RetroCard c = retro_card({{12, 12}, {1028, 470}}, 2, 44);
  EXPECT_FLOAT_EQ(c.card.min.x, 12.0f + 2.0f * ((1016.0f - 30.0f) / 6.0f + 6.0f));
  EXPECT_FLOAT_EQ(c.card.width(), (1016.0f - 30.0f) / 6.0f);
  EXPECT_EQ(c.knob_size, 44.0f);
  EXPECT_EQ(c.picture.min.y, 36.0f);
  EXPECT_EQ(c.picture.max.y, 470.0f - 44.0f - 40.0f);
  EXPECT_FLOAT_EQ(retro_card({{0, 0}, {330, 200}}, 0, 44).knob_size, 0.42f * 50.0f);
}

TEST(RetroView, NoisePicturesBySort) {
  // Seeded afresh on every computation: the same picture twice.
  EXPECT_EQ(retro_noise_picture(look(0.5f), kPicture), retro_noise_picture(look(0.5f), kPicture));
  EXPECT_EQ(retro_noise_picture(look(0.5f), kPicture).size(), 300u);
  const float full = 0.45f * 100.0f;  // the scale at amount 1
  // Vinyl: crackle spikes of at least half the scale between quiet dust.
  const auto vinyl = retro_noise_picture(look(1.0f), kPicture);
  EXPECT_GE(max_swing(vinyl, 100.0f), 0.5f * full);
  EXPECT_LE(max_swing(vinyl, 100.0f), full + 1e-3f);
  EXPECT_LE(max_swing(retro_noise_picture(look(1.0f, 1), kPicture), 100.0f), 0.45f * full + 1e-3f);
  // Hum: 3 periods for 50 Hz, so the picture repeats every 100 px; 3.6 periods for 60 Hz.
  const auto hum50 = retro_noise_picture(look(1.0f, 2), kPicture);
  for (std::size_t i = 0; i < 200; ++i) EXPECT_NEAR(hum50[i].y, hum50[i + 100].y, 1e-3f) << i;
  const auto hum60 = retro_noise_picture(look(1.0f, 3), kPicture);
  EXPECT_GT(std::fabs(hum60[0].y - hum60[100].y), 1.0f);
  EXPECT_NEAR(hum60[0].y, hum60[250].y, 1e-3f);  // 300 / 3.6 x 3
  // Silent: a quarter of the scale remains, so the picture still says what kind of noise.
  EXPECT_NEAR(max_swing(retro_noise_picture(look(0.0f, 2), kPicture), 100.0f),
              max_swing(hum50, 100.0f) * 0.25f, 1e-3f);
}

TEST(RetroView, WobbleDistortDigitalMagneticAndSpace) {
  EXPECT_EQ(retro_wobble_picture(look(0.0f), kPicture).size(), 1201u);
  EXPECT_EQ(max_swing(retro_wobble_picture(look(0.0f), kPicture), 100.0f), 0.0f);
  RetroLook fast = look(1.0f);
  fast.wobble_rate_hz = 2.0f;  // about 56 ct at the top of the wow: held at 30
  EXPECT_NEAR(max_swing(retro_wobble_picture(fast, kPicture), 100.0f), 45.0f, 1e-3f);
  EXPECT_LT(max_swing(retro_wobble_picture(look(1.0f), kPicture), 100.0f), 40.0f);
  // The drive curve is the diagonal at 0 and bends at full amount.
  for (const ImVec2 p : retro_distort_picture(look(0.0f), kPicture))
    EXPECT_NEAR((p.x - 250.0f) / (0.45f * 300.0f), (100.0f - p.y) / (0.42f * 100.0f), 1e-5f);
  EXPECT_NEAR((100.0f - retro_distort_picture(look(1.0f), kPicture).back().y) / 42.0f,
              std::pow(13.0f, -0.75f) * std::tanh(13.0f), 1e-4f);
  // Digital: 24 bits at the full rate is the plain sine; a 100 Hz hold keeps the first sample.
  RetroLook clean = look(1.0f);
  clean.bits = 24;
  clean.rate_hz = 48000;
  const auto sine = retro_digital_picture(clean, kPicture);
  ASSERT_EQ(sine.size(), 301u);
  EXPECT_NEAR(sine[25].y, 100.0f - 45.0f * 0.9f * std::sin(2.0f * 3.14159265f * 8.0f / 48.0f), 1e-3f);
  RetroLook held = clean;
  held.rate_hz = 100;
  EXPECT_EQ(max_swing(retro_digital_picture(held, kPicture), 100.0f), 0.0f);
  RetroLook coarse = clean;
  coarse.bits = 2;  // steps of 1/2
  for (const ImVec2 p : retro_digital_picture(coarse, kPicture)) {
    const float v = (100.0f - p.y) / 45.0f;
    EXPECT_NEAR(v * 2.0f, std::round(v * 2.0f), 1e-4f);
  }
  // Magnetic: flat at 0; at full the head bump lifts the lows near 85 Hz by 4 dB.
  // At 0 only the 20 kHz low-pass is left: flat up to 5 kHz, 4.4 dB down at the top.
  const auto plain = retro_magnetic_picture(look(0.0f), kPicture);
  for (std::size_t i = 0; i <= 240; ++i) EXPECT_NEAR(plain[i].y, 100.0f, 0.5f) << i;  // 5 kHz at x 240
  EXPECT_NEAR((plain.back().y - 100.0f) / 45.0f * 12.0f, 4.4f, 0.2f);
  const auto tape = retro_magnetic_picture(look(1.0f), kPicture);
  const float bump_x = 100.0f + 300.0f * std::log(85.0f / 20.0f) / std::log(1000.0f);
  const auto top = std::min_element(tape.begin(), tape.end(), [](ImVec2 a, ImVec2 b) { return a.y < b.y; });
  EXPECT_NEAR(top->x, bump_x, 3.0f);
  EXPECT_NEAR(100.0f - top->y, 45.0f * 4.0f / 12.0f, 0.5f);
  EXPECT_GT(tape.back().y, 100.0f);  // the top end falls
  // Space: the first bar 0.25 of the height at 0, all of it (less 6 px) at full.
  EXPECT_FLOAT_EQ(retro_space_bars(0.0f, kPicture)[0].height(), 0.25f * 94.0f);
  const auto room = retro_space_bars(1.0f, kPicture);
  EXPECT_FLOAT_EQ(room[0].height(), 94.0f);
  EXPECT_FLOAT_EQ(room[0].width(), 300.0f / 16.0f - 2.0f);
  EXPECT_FLOAT_EQ(room[3].height(), 94.0f * std::exp(-3.0f / 3.2f));
}

class RetroPanelTest : public testing::ColorPanelFrames {
 protected:
  RetroPanelTest() : ColorPanelFrames("retro") {}
};

TEST_F(RetroPanelTest, DrawsAtOddSizesIdleMutedAndWithAudio) {
  // The space picture is drawn afresh each frame; the wobble card of a live panel shows the
  // device's pitch instead of its picture.
  EXPECT_EQ(frames_at_odd_sizes("retro_panel"), 4u);
  live = false;
  frame(0, 0, false);
  EXPECT_EQ(color_cache_size(), 5u);
  live = true;
  for (const char* m : {"noise", "wobble", "distort", "digital", "space", "magnetic"}) set(m, 1.0);
  scopes.meters = run_noise(0.3f);
  for (int i = 0; i < 3; ++i) frame(0, 0, false);
  const int running = vertices;
  live = false;  // the wobble card falls back to its theoretical curve
  frame(0, 0, false);
  EXPECT_NE(vertices, running);
  set("magnitude", 0.0);
  frame(0, 0, false);
  command.flags[0] = true;  // the muted look
  frame(0, 0, false);
  EXPECT_TRUE(inst.drain().empty()) << "a panel at rest sends nothing";
}

TEST_F(RetroPanelTest, NoiseSelectorAndKnobsReachTheHost) {
  frame(0, 0, false);
  const KnobCardLayout kl = layout();
  const float s = kl.card.min.x + 10.0f, h = kl.knob_size / 2.0f + kl.card.min.y + 8.0f - 9.0f;
  click({s + 48.0f, h + 11.0f});
  frame(0, 0, false);
  const float row = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
  const ImVec2 hum60{s + 20.0f, h + 22.0f + ImGui::GetStyle().WindowPadding.y + 3.5f * row};
  EXPECT_EQ(click(hum60),
            (std::vector<E>{E::begin(pos("noise_type")), E::set(pos("noise_type"), 3), E::end(pos("noise_type"))}));
  // The wobble card's amount knob.
  const RetroCard c = retro_card(kl.display, 1, kl.knob_size);
  const auto wobble = drag({c.card.centre().x, c.card.max.y - c.knob_size / 2.0f - 30.0f}, 0, -40);
  ASSERT_GE(wobble.size(), 3u);
  EXPECT_EQ(wobble.front(), E::begin(pos("wobble")));
  EXPECT_GT(value("wobble"), 0.2);
  // The MIX knob, sixth of the seven columns.
  const float left = s + 104.0f, column = (kl.card.max.x - left) / 7.0f;
  const auto mix = drag({left + 5.5f * column, kl.card.min.y + 10.0f + 0.4f * kl.knob_size}, 0, 40);
  ASSERT_GE(mix.size(), 3u);
  EXPECT_EQ(mix.front(), E::begin(pos("mix")));
  EXPECT_LT(value("mix"), 1.0);
}

}  // namespace
}  // namespace hm
