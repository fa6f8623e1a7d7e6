// The saturator's panel: its pictures and texts with the worked values of the device's curves,
// the meter smoothing, and its pickers, switches and knobs driven by synthetic pointer input.
#include <gtest/gtest.h>

#include <cmath>

#include "color_panel_frames.h"
#include "engine/dsp/color/saturation_curves.h"
#include "engine/util/number_text.h"
#include "panels/fx/color/color_picture_cache.h"
#include "panels/fx/color/saturator_view.h"
#include "panels/widgets/cache_key.h"

namespace hm {
namespace {

SaturatorLook look_of(double drive_db, double mode, double mix = 1, double output_db = 0, double punish = 0,
                      double auto_gain = 1) {
  return saturator_look(drive_db, mode, mix, output_db, punish, auto_gain);
}

TEST(SaturatorView, SettingsAsTheDeviceReadsThem) {
  // Punish adds exactly 18 dB: 36 dB of drive becomes 54.
  EXPECT_FLOAT_EQ(look_of(36, 4, 1, 0, 1).drive_gain, std::pow(10.0f, 54.0f / 20.0f));
  // Auto gain off takes half of the drive back: 12 dB of drive, compensation 0.5.
  EXPECT_NEAR(look_of(12, 0, 1, 0, 0, 0).compensation, 0.5f, 0.0015f);
  EXPECT_FLOAT_EQ(look_of(6, 0).compensation, auto_gain_compensation(0, std::pow(10.0f, 0.3f), true));
  EXPECT_EQ(look_of(6, 9.7).mode, 8);
  EXPECT_EQ(look_of(6, -2).mode, 0);
  EXPECT_EQ(look_of(6, 4.5).mode, 5);  // half away from zero
}

TEST(SaturatorView, MixZeroDrawsTheIdentityAndAPureFundamental) {
  const SaturatorLook dry = look_of(24, 2, 0, 0);
  const TransferGraph g = transfer_graph({{10, 40}, {310, 340}});
  EXPECT_EQ(saturator_transfer_picture(dry, g).size(), 201u);
  EXPECT_EQ(saturator_identity_picture(g).size(), 101u);
  for (const ImVec2 p : saturator_transfer_picture(dry, g))
    EXPECT_NEAR((p.x - g.centre.x) / g.half_w, (g.centre.y - p.y) / g.half_h, 1e-5f);
  const Rect card{{0, 0}, {400, 120}};
  const auto in = saturator_sine_in_picture(card), out = saturator_sine_out_picture(dry, 0.5f, card);
  ASSERT_EQ(in.size(), 201u);  // 400 / 2 segments
  for (std::size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(in[i].y, out[i].y, 1e-4f) << i;
  const auto m = saturator_harmonics(dry, 0.5f);
  EXPECT_NEAR(m[1], 0.5f, 1e-5f);
  EXPECT_EQ(format_fixed(saturator_thd(m), 1), "0.0");
}

TEST(SaturatorView, HardClipMakesOddHarmonicsTheTubeEvenOnes) {
  const auto clip = saturator_harmonics(look_of(24, 2), 0.5f);
  const auto tube = saturator_harmonics(look_of(24, 4), 0.5f);
  for (int k : {2, 4, 6, 8, 10}) {
    EXPECT_LE(harmonic_db(clip, k), -60.0f) << k;
    EXPECT_GE(harmonic_db(clip, k), -120.0f) << k;
  }
  EXPECT_GT(harmonic_db(clip, 3), -20.0f);
  EXPECT_GT(harmonic_db(tube, 2), -40.0f);
  EXPECT_GT(saturator_thd(clip), 10.0f);
  EXPECT_EQ(clip[0], 0.0f);
  // A small sine sees a far straighter curve than a loud one.
  EXPECT_LT(saturator_thd(saturator_harmonics(look_of(0, 0), 0.01f)), 0.1f);
}

TEST(SaturatorView, ProbeLevelAndDriveZones) {
  EXPECT_EQ(saturator_probe_amplitude(0.003f), 0.5f);
  EXPECT_EQ(saturator_probe_amplitude(0.2f), 0.2f);
  EXPECT_EQ(saturator_level_key(0.5f), -6.0f);  // -6.02 dB in half-decibel steps
  EXPECT_EQ(saturator_level_key(0.2f), -14.0f);
  struct Case {
    float db;
    int zone;  // -1: none
  };
  for (const Case c : {Case{-30, -1}, Case{-24, 0}, Case{-12.01f, 0}, Case{-12, 1}, Case{0, 2}, Case{11.9f, 2},
                       Case{12, 3}, Case{24, 3}, Case{24.5f, -1}}) {
    const auto z = active_drive_zone(c.db);
    EXPECT_EQ(z ? static_cast<int>(*z) : -1, c.zone) << c.db;
  }
  EXPECT_EQ(drive_fraction(-30), 0.0f);
  EXPECT_EQ(drive_fraction(0), 0.5f);
  EXPECT_EQ(drive_fraction(36), 1.0f);
}

TEST(SaturatorView, MetersRiseAtOnceAndFallSlowly) {
  SaturatorPanelState s;
  step_saturator_meters(s, true, 0.5f, 1.0f);
  EXPECT_EQ(s.peak, 0.5f);
  EXPECT_EQ(s.level_db, 0.0f);
  step_saturator_meters(s, true, 0.0f, 0.0f);  // a silent block: the curve peak 0 reads -140 dB
  EXPECT_FLOAT_EQ(s.peak, 0.46f);
  EXPECT_FLOAT_EQ(s.level_db, -140.0f * 0.06f);
  // The engine stops: the peak falls by 8 % a frame, the level toward -60 dB.
  SaturatorPanelState stopped{0.5f, 0.0f};
  step_saturator_meters(stopped, false, 0.9f, 1.0f);
  EXPECT_FLOAT_EQ(stopped.peak, 0.46f);
  EXPECT_FLOAT_EQ(stopped.level_db, -3.6f);
  step_saturator_meters(stopped, true, 2.0f, 1.0f);
  EXPECT_EQ(stopped.peak, 1.0f);  // limited to full scale
}

TEST(SaturatorView, LayoutOfTheTopRowAndCards) {
  const SaturatorLayout l = saturator_layout({{12, 12}, {1028, 472}});
  EXPECT_EQ(l.modes.max.x, 572.0f);  // 560 wide while 230 px stay free at the right
  EXPECT_EQ(l.classic.min.x, 578.0f);
  EXPECT_EQ(l.classic.width(), 76.0f);
  EXPECT_EQ(l.auto_gain.min.x, 660.0f);
  EXPECT_EQ(l.auto_gain.width(), 80.0f);
  EXPECT_EQ(l.oversample.min.x, 746.0f);
  EXPECT_EQ(l.oversample.width(), 56.0f);
  EXPECT_EQ(l.transfer.min.y, 46.0f);
  EXPECT_EQ(l.transfer.width(), std::min(0.42f * 1016.0f, 426.0f));
  EXPECT_EQ(l.drive.width(), 58.0f);
  EXPECT_EQ(l.sine.max.y, 46.0f + 213.0f - 4.0f);
  EXPECT_EQ(l.harmonics.min.y, 46.0f + 213.0f + 4.0f);
  const SaturatorLayout narrow = saturator_layout({{8, 8}, {508, 300}});
  EXPECT_EQ(narrow.modes.max.x, 278.0f);
}

class SaturatorPanelTest : public testing::ColorPanelFrames {
 protected:
  SaturatorPanelTest() : ColorPanelFrames("saturator") {}
  SaturatorLayout view() { return saturator_layout(layout().display); }
  ImVec2 cell(const Rect& r, int i, int n) { return {r.min.x + (i + 0.5f) * r.width() / n, r.centre().y}; }
};

TEST_F(SaturatorPanelTest, DrawsAtOddSizesIdleAndWithAudio) {
  EXPECT_EQ(frames_at_odd_sizes("saturator_panel"), 5u);  // identity, curve, sine in, sine out, harmonics
  scopes.meters = run_noise(0.3f);
  for (int i = 0; i < 3; ++i) frame(0, 0, false);
  const SaturatorPanelState& s = scopes.panel_state<SaturatorPanelState>();
  EXPECT_NEAR(s.peak, 0.3f, 0.01f);
  EXPECT_GT(s.level_db, -24.0f);
  live = false;
  const float before = s.peak;
  frame(0, 0, false);
  EXPECT_FLOAT_EQ(s.peak, before * 0.92f);
  EXPECT_TRUE(inst.drain().empty()) << "a panel at rest sends nothing";
}

TEST_F(SaturatorPanelTest, AMapWithoutAutoGainDrawsAsAutoGainOff) {
  command.params.erase("auto_gain");  // the stored value is still on
  frame(0, 0, false);
  const Rect card = view().transfer;
  // The picture the panel cached is found under the key of auto gain off.
  const float key[] = {4, 6, 0, 0, 1, 0, card.min.x, card.min.y, card.width(), card.height()};
  bool computed = false;
  const auto cached = color_cache_points(cache_key_id("plugin", 11), cache_key_f32(key), [&] {
    computed = true;
    return PicturePoints{};
  });
  EXPECT_FALSE(computed);
  const auto off = saturator_transfer_picture(look_of(6, 4, 1, 0, 0, 0), transfer_graph(card));
  ASSERT_EQ(cached.size(), off.size());
  for (std::size_t i = 0; i < off.size(); ++i) EXPECT_EQ(cached[i].y, off[i].y) << i;
}

TEST_F(SaturatorPanelTest, PickersAndSwitchesWriteTheirValues) {
  frame(0, 0, false);
  const SaturatorLayout l = view();
  EXPECT_EQ(click(cell(l.modes, 1, 5)), (std::vector<E>{E::begin(pos("mode")), E::set(pos("mode"), 5),
                                                          E::end(pos("mode"))}));
  EXPECT_EQ(click(cell(l.oversample, 1, 2)),
            (std::vector<E>{E::begin(pos("oversample")), E::set(pos("oversample"), 1), E::end(pos("oversample"))}));
  EXPECT_EQ(click(l.auto_gain.centre()),
            (std::vector<E>{E::begin(pos("auto_gain")), E::set(pos("auto_gain"), 0), E::end(pos("auto_gain"))}));
  // The classic curves: open the list, pick "Hard clip" (row 3).
  click(l.classic.centre());
  frame(0, 0, false);
  const float row = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
  const ImVec2 at{l.classic.min.x + 20, l.classic.max.y + ImGui::GetStyle().WindowPadding.y + 3.5f * row};
  EXPECT_EQ(click(at), (std::vector<E>{E::begin(pos("mode")), E::set(pos("mode"), 2), E::end(pos("mode"))}));
  // With a classic curve no cell of the picker is chosen, so clicking "Tube" writes 4.
  EXPECT_EQ(click(cell(l.modes, 0, 5)), (std::vector<E>{E::begin(pos("mode")), E::set(pos("mode"), 4),
                                                          E::end(pos("mode"))}));
}

TEST_F(SaturatorPanelTest, DriveKnobAndPunishSwitchReachTheHost) {
  frame(0, 0, false);
  const KnobCardLayout kl = layout();
  const float s = kl.knob_size, row = kl.card.min.y + 8.0f;
  const ImVec2 drive{kl.card.min.x + 24.0f + 0.65f * s, row + s / 2.0f - 2.0f};
  const auto events = drag(drive, 0, -40);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), E::begin(pos("drive_db")));
  EXPECT_EQ(events.back(), E::end(pos("drive_db")));
  EXPECT_GT(value("drive_db"), 6.0);
  const ImVec2 punish{drive.x + 0.65f * s + 58.0f, drive.y};
  EXPECT_EQ(click(punish), (std::vector<E>{E::begin(pos("punish")), E::set(pos("punish"), 1), E::end(pos("punish"))}));
}

}  // namespace
}  // namespace hm
