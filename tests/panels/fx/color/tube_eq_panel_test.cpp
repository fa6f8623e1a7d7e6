// The tube EQ's panel: its dB scale, response pictures, handles and texts with the worked values
// of its edge cases, and its handles, pickers and knobs driven by synthetic pointer input.
#include <gtest/gtest.h>

#include <cmath>

#include "color_panel_frames.h"
#include "panels/fx/color/color_picture_cache.h"
#include "panels/fx/color/tube_eq_view.h"

namespace hm {
namespace {

TubeEqSettings flat() { return {60, 0, 0, 5000, 0, 0.6f, 20000, 0}; }

TEST(TubeEqView, RangeFollowsTheLargestGain) {
  struct Case {
    float low_boost, low_cut, high_boost, high_cut, range;
  };
  for (const Case c : {Case{0, 0, 0, 0, 6}, Case{4.5f, 0, 0, 0, 6}, Case{0, 4.6f, 0, 0, 12}, Case{0, 0, 10, 0, 12},
                       Case{0, 0, 10.5f, 0, 18}, Case{0, 0, 0, 12, 18}}) {
    TubeEqSettings s = flat();
    s.low_boost_db = c.low_boost;
    s.low_cut_db = c.low_cut;
    s.high_boost_db = c.high_boost;
    s.high_cut_db = c.high_cut;
    EXPECT_EQ(tube_eq_range_db(s), c.range) << c.low_boost << " " << c.low_cut << " " << c.high_boost;
  }
  const Rect p{{0, 21}, {800, 421}};
  const TubeEqScale scale = tube_eq_scale(p, flat());
  EXPECT_EQ(scale.zero_y, 217.0f);
  EXPECT_EQ(scale.px_per_db, (200.0f - 16.0f) / 6.0f);
  // A gain past the range + 2 dB stays at the clamp.
  EXPECT_EQ(scale.y(30.0f), scale.y(8.0f));
  EXPECT_EQ(scale.y(-30.0f), scale.y(-8.0f));
}

TEST(TubeEqView, FlatGainsDrawFlatCurvesAndPicturesKeepSixteenSegments) {
  const Rect p{{10, 31}, {610, 331}};
  const TubeEqScale scale = tube_eq_scale(p, flat());
  for (int number = 0; number < 4; ++number) {
    const auto pts = tube_eq_picture(number, flat(), 48000.0f, p, scale);
    ASSERT_EQ(pts.size(), 301u) << number;
    EXPECT_EQ(pts.front().x, 10.0f);
    EXPECT_FLOAT_EQ(pts.back().x, 610.0f);
    for (const ImVec2 q : pts) EXPECT_NEAR(q.y, scale.zero_y, 1e-3f) << number;
  }
  const Rect thin{{0, 0}, {20, 100}};
  EXPECT_EQ(tube_eq_picture(0, flat(), 48000.0f, thin, tube_eq_scale(thin, flat())).size(), 17u);
  // The low picture carries the low shelves alone: a boost raises it, the high picture stays flat.
  TubeEqSettings boosted = flat();
  boosted.low_boost_db = 6;
  const TubeEqScale s2 = tube_eq_scale(p, boosted);
  EXPECT_LT(tube_eq_picture(1, boosted, 48000.0f, p, s2).front().y, s2.zero_y - 5.0f * s2.px_per_db);
  for (const ImVec2 q : tube_eq_picture(2, boosted, 48000.0f, p, s2)) EXPECT_NEAR(q.y, s2.zero_y, 1e-3f);
}

TEST(TubeEqView, HandlesAndTheirDrag) {
  TubeEqSettings s = flat();
  const auto h = tube_eq_handles(s);
  EXPECT_EQ(h[0].hz, 0.75 * 60.0);
  EXPECT_FLOAT_EQ(h[1].hz, 3.3 * 60.0);
  EXPECT_EQ(h[2].hz, 5000.0);
  EXPECT_EQ(h[3].hz, 15000.0);  // 0.8 x 20 kHz, held at 15 kHz
  s.high_cut_hz = 10000;
  EXPECT_EQ(tube_eq_handles(s)[3].hz, 8000.0);
  // The low cut handle 6 px down at 10 px per dB: +1 dB; up with Shift, a quarter the other way.
  EXPECT_NEAR(tube_eq_handle_drag(2.0, 6.0f, false, 10.0f, h[1]), 3.0, 1e-9);
  EXPECT_NEAR(tube_eq_handle_drag(2.0, -6.0f, true, 10.0f, h[1]), 1.75, 1e-9);
  EXPECT_NEAR(tube_eq_handle_drag(3.0, -20.0f, false, 10.0f, h[0]), 5.0, 1e-9);
  const Rect p{{0, 0}, {1000, 100}};
  EXPECT_EQ(tube_eq_x(p, 16.0), 0.0f);
  EXPECT_FLOAT_EQ(tube_eq_x(p, 24000.0), 1000.0f);
}

TEST(TubeEqView, Texts) {
  EXPECT_EQ(grab_handle_label("BOOST", 3.0, 1), "BOOST +3.0");
  EXPECT_EQ(grab_handle_label("CUT", 2.04, -1), "CUT \xE2\x88\x92" "2.0");
  EXPECT_EQ(grab_handle_label("BOOST", 0.04, 1), "BOOST 0");
  EXPECT_EQ(grab_handle_label("CUT", 0.0, -1), "CUT 0");
  EXPECT_EQ(tube_eq_low_tag(3, 2), "LOW: BOOST + CUT = DEEP AND TIGHT");
  EXPECT_EQ(tube_eq_low_tag(3, 0.5f), "LOW: SHELF BOOST");
  EXPECT_EQ(tube_eq_low_tag(0, 0.6f), "LOW: SHELF CUT");
  EXPECT_EQ(tube_eq_low_tag(0, 0), "");
  EXPECT_EQ(tube_eq_note(0.01), "TUBE OFF");
  EXPECT_EQ(tube_eq_note(0.25), "TUBE 25 %");
}

class TubeEqPanelTest : public testing::ColorPanelFrames {
 protected:
  TubeEqPanelTest() : ColorPanelFrames("tubeeq") { rows = 2; }
  Rect plot() {
    const Rect d = layout().display;
    return {{d.min.x, d.min.y + 21.0f}, d.max};
  }
  TubeEqSettings settings() {
    ParamMap m;
    for (std::size_t i = 0; i < inst.param_count(); ++i) m[std::string(inst.param_name(i))] = inst.load_param(i);
    return TubeEqSettings::from_params(m);
  }
  ImVec2 handle(std::size_t i) {
    const TubeEqSettings s = settings();
    const Rect p = plot();
    const TubeEqHandle h = tube_eq_handles(s)[i];
    return {tube_eq_x(p, h.hz), tube_eq_scale(p, s).y(response_db_at(tube_eq_bands(s), 48000.0f, h.hz))};
  }
};

TEST_F(TubeEqPanelTest, DrawsAtOddSizesIdleAndWithAudio) {
  EXPECT_EQ(frames_at_odd_sizes("tube_eq_panel"), 4u);
  const int idle = vertices;
  scopes.meters = run_noise();
  for (int i = 0; i < 3; ++i) frame(0, 0, false);
  EXPECT_GT(vertices, idle) << "the output spectrum shows";
  EXPECT_TRUE(inst.drain().empty()) << "a panel at rest sends nothing";
}

TEST_F(TubeEqPanelTest, HandlesDragTheirGainsAlongTheCurve) {
  frame(0, 0, false);
  const float ppd = tube_eq_scale(plot(), settings()).px_per_db;
  // Low cut (factor 0.6, follows the pointer down): 30 px down adds 30 / (0.6 ppd) dB.
  const double start = value("low_atten_db");
  const auto cut = drag(handle(1), 0, 30);
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut.front(), E::begin(pos("low_atten_db")));
  EXPECT_EQ(cut.back(), E::end(pos("low_atten_db")));
  EXPECT_NEAR(value("low_atten_db"), start + 30.0 / (0.6 * ppd), 0.051);
  EXPECT_NEAR(value("low_atten_db") * 10.0, std::round(value("low_atten_db") * 10.0), 1e-9) << "rounded to 0.1 dB";
  // High boost up past the top: clamped to the catalogue's 12 dB.
  frame(0, 0, false);
  const auto boost = drag(handle(2), 0, -2000);
  EXPECT_EQ(boost.front(), E::begin(pos("high_boost_db")));
  EXPECT_EQ(value("high_boost_db"), 12.0);
}

TEST_F(TubeEqPanelTest, PickersAndKnobsReachTheHost) {
  frame(0, 0, false);
  const KnobCardLayout kl = layout();
  const Rect& c = kl.card;
  const float lw = 0.36f * c.width(), sx = c.min.x + lw, hx = sx + 10.0f, hw = c.max.x - 6.0f - hx;
  // "100" of the low frequencies, "16k" of the high boost, "5k" of the high cut.
  const Rect low{{c.min.x + 12.0f, c.min.y + 22.0f}, {sx - 12.0f, c.min.y + 44.0f}};
  EXPECT_EQ(click({low.max.x - 5.0f, low.centre().y}),
            (std::vector<E>{E::begin(pos("low_freq")), E::set(pos("low_freq"), 3), E::end(pos("low_freq"))}));
  EXPECT_EQ(click({hx + 0.56f * hw - 12.0f, c.min.y + 25.0f}),
            (std::vector<E>{E::begin(pos("high_freq")), E::set(pos("high_freq"), 6), E::end(pos("high_freq"))}));
  EXPECT_EQ(click({hx + 5.0f, c.min.y + kl.row_height + 25.0f}),
            (std::vector<E>{E::begin(pos("high_atten_freq")), E::set(pos("high_atten_freq"), 0),
                            E::end(pos("high_atten_freq"))}));
  // The TUBE knob: the first third's centre is the cut, then the tube.
  const float rest = hw - 0.3472f * hw, y2 = c.min.y + kl.row_height + 0.41f * kl.knob_size + 2.0f;
  const auto tube = drag({hx + 0.3472f * hw + rest / 6.0f + rest / 3.0f, y2}, 0, -30);
  ASSERT_GE(tube.size(), 3u);
  EXPECT_EQ(tube.front(), E::begin(pos("drive")));
  EXPECT_GT(value("drive"), 0.25);
}

}  // namespace
}  // namespace hm
