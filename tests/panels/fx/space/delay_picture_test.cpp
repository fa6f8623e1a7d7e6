// The delay picture: its bars sit where the device's repeats fall (the echo list), as tall as
// they are loud, darker as the loop narrows their band; the time line's length; the duck
// shading over the stored bars.
#include "panels/fx/space/delay_picture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/echo/echo_list.h"
#include "panels/support/imgui_harness.h"

namespace hm {
namespace {

TEST(DelayTimeline, RepeatsAndBars) {
  struct Case {
    double feedback;
    unsigned style;
    double feel, delay, beat;
    int repeats, bars;
  };
  // A bar is four beats, so a beat of 0.25 s makes it 1 s: 48 repeats spaced 2 s apart would need
  // 96 bars, and the limit of 16 decides the last row. Feedback 0.5 loses 6.02 dB a repeat, and 60
  // / 6.02 rounds up to 10.
  const Case cases[] = {
      {0.0, 0, 0, 0.35, 0.5, 1, 1},       // one repeat; at least one bar
      {0.35, 0, 0, 0.35, 0.5, 7, 2},      // 9.1 dB a repeat: 7 repeats, 2.66 s
      {0.95, 0, 0, 0.25, 0.5, 48, 7},     // 135 repeats wanted, 48 at most
      {0.5, 3, 0, 0.5, 0.5, 10, 8},       // space echo spreads over three heads
      {0.5, 0, -50, 0.5, 0.5, 10, 4},     // swing spreads by |feel|
      {0.9, 0, 0, 2.0, 0.25, 48, 16},     // at most 16 bars
  };
  for (const Case& c : cases) {
    const DelayTimeline t = delay_timeline(c.feedback, c.style, c.feel, c.delay, c.beat);
    EXPECT_EQ(t.repeats, c.repeats) << c.feedback;
    EXPECT_EQ(t.bars, c.bars) << c.feedback << " style " << c.style;
  }
}

TEST(DelayPicture, RepeatsDarkenAsTheLoopNarrowsTheirBand) {
  struct Case {
    double top, bottom;
    std::uint32_t repeat;
    float darkness;
  };
  // At a delay of one second, style 2 pulls a 7000 Hz cut down to 1500 and style 3 pulls 20000
  // down to 4200, while style 0 leaves the cut alone.
  const double analog_1s = echo_band_top(2, 7000, 1.0);
  EXPECT_EQ(analog_1s, 1500.0);
  EXPECT_EQ(echo_band_top(0, 7000, 1.0), 7000.0);
  EXPECT_EQ(echo_band_top(3, 20000, 1.0), 4200.0);
  const Case cases[] = {
      {7000, 150, 1, 0.37f},  {7000, 150, 4, 0.67f},  {7000, 150, 9, 0.83f},
      {20000, 20, 1, 0.24f},  {20000, 20, 4, 0.44f},  {20000, 20, 9, 0.56f},
      {analog_1s, 150, 1, 0.54f}, {analog_1s, 150, 2, 0.73f}, {analog_1s, 150, 4, 0.91f},
      {1000, 2000, 0, 1.0f},  // the high cut below the low cut: closed from the first repeat
  };
  // The table is rounded to two decimals, hence the tolerance of 0.01.
  for (const Case& c : cases) EXPECT_NEAR(echo_darkness(c.top, c.bottom, c.repeat), c.darkness, 0.01) << c.top;
  EXPECT_EQ(echo_darkness(7000, 150, 0), 0.0f);  // the first repeat of an open band is light
  // Zero darkness is lighter than the accent itself: each channel goes 30 % of the way to 255, so
  // 0x4F (79) becomes 79 + 0.3 x 176 = 131.8, rounded to 0x84.
  EXPECT_EQ(echo_color(rgb(0x4FB3C8), 0.0f), rgb(0x84CAD9));
  EXPECT_EQ(echo_color(rgb(0x4FB3C8), 1.0f), rgb(0x585D55));
}

class DelayPictureTest : public ::testing::Test {
 protected:
  // The cache outlives a test, and the tests here share id 42 and often key 1. A leftover entry
  // would be painted again instead of the new parameters, and the duck test needs to start with no
  // entry.
  void SetUp() override { space_cache_clear(); }
  void TearDown() override { space_cache_clear(); }

  // Draws the picture of `params` into a 900 x 300 display; answers its inputs.
  DelayPictureInputs draw(const ParamMap& params, double tempo, std::uint64_t key = 1) {
    DelayPictureInputs in;
    in.id = 42;
    in.key = key;
    // The returned inputs still hold this pointer. When the map was a temporary, read only the
    // plain fields after the call's statement has ended.
    in.params = &params;
    for (std::size_t i = 0; i < kDelayParams.size(); ++i) in.values[i] = param_or(params, kDelayParams[i], 0.0);
    const double sync = param_or(params, "sync", 0.0);
    in.tempo = tempo;
    in.beat = 60.0 / tempo;
    // A sync above 0 counts beats and overrides time_ms: 0.5 at 120 BPM is 0.25 s.
    in.delay = sync > 0 ? sync * 60.0 / tempo : param_or(params, "time_ms", 350.0) / 1000.0;
    in.style = static_cast<unsigned>(param_or(params, "style", 0.0));
    const DelayTimeline t = delay_timeline(param_or(params, "feedback", 0.35), in.style,
                                           param_or(params, "feel", 0.0), in.delay, in.beat);
    in.bars = t.bars;
    // The span must cover whole bars, since it scales the time axis. The empty map at 120 BPM gets
    // 2 bars, so 2 x 4 x 0.5 = 4 s.
    in.span = t.bars * 4.0 * in.beat;
    in.accent = rgb(0x4FB3C8);
    in.picture = {{10, 10}, {910, 310}};
    in.plot = {{36, 50}, {880, 294}};
    in.centre = in.plot.centre().y;
    in.half = in.plot.height() * 0.5f;
    ui.frame([&] {
      ImDrawList* dl = ImGui::GetWindowDrawList();
      // The window's list may already hold vertices, so only the growth is counted.
      const int before = dl->VtxBuffer.Size;
      draw_delay_picture(dl, in);
      vertices = dl->VtxBuffer.Size - before;
    });
    return in;
  }

  testing::ImGuiHarness ui{{1000, 400}};
  int vertices = 0;
};

TEST_F(DelayPictureTest, BarsSitAtTheTimesAndLevelsOfTheEchoList) {
  const ParamMap cases[] = {
      {},
      {{"style", 1}, {"feel", 33}, {"sync", 0.5}, {"feedback", 0.6}},
      {{"style", 4}, {"sync", 0.75}, {"feedback", 0.5}},
      {{"style", 2}, {"feel", -40}, {"ping_pong", 1}, {"feedback", 0.8}, {"time_ms", 120}},
      {{"style", 3}, {"heads", 4}, {"feedback", 0.5}, {"time_ms", 250}},
      {{"style", 3}, {"heads", 6}, {"feedback", 0.95}, {"ping_pong", 1}, {"time_ms", 80}},
      {{"feedback", 0.95}, {"time_ms", 1}, {"wobble", 1}},
  };
  std::uint64_t key = 1;
  for (const double tempo : {120.0, 90.0, 20.0}) {
    for (const ParamMap& params : cases) {
      // Every case needs a fresh key, because under an unchanged one the cache would keep the
      // marks of the case before.
      const DelayPictureInputs in = draw(params, tempo, ++key);
      const std::vector<EchoTap> echoes = delay_echo_list(params, tempo, in.span);
      const SpacePicture* picture = space_cache_find(in.id);
      ASSERT_NE(picture, nullptr);
      ASSERT_EQ(picture->marks.size(), echoes.size());
      ASSERT_FALSE(echoes.empty());
      // This stays below the 65536 vertices that ImGui's default 16-bit indices can address, even
      // with repeats 1 ms apart.
      EXPECT_LT(vertices, 60000);
      for (std::size_t i = 0; i < echoes.size(); ++i) {
        const PictureMark& m = picture->marks[i];
        const EchoTap& e = echoes[i];
        SCOPED_TRACE(::testing::Message() << "tempo " << tempo << " repeat " << i);
        // The bar is centred on its echo: with a 4 s span and a plot 844 px wide, an echo at 0.35
        // s lies at 36 + 0.35 / 4 x 844 = 109.85.
        EXPECT_NEAR((m.x0 + m.x1) * 0.5f, in.plot.min.x + e.time / in.span * in.plot.width(), 0.01);
        EXPECT_EQ(m.value, e.level);
        // Height is linear in dB over a 60 dB range: -30 dB gives 0.5 x 122 = 61 px. Anything at
        // or below -60 dB keeps a 1.5 px stub so that it stays visible.
        const float h = std::max(std::clamp(e.level / 60.0f + 1.0f, 0.0f, 1.0f) * in.half, 1.5f);
        // Left grows up from the centre line and right grows down; a silent side ends on the line.
        EXPECT_NEAR(m.y0, e.left ? in.centre - h : in.centre, 1e-3);
        EXPECT_NEAR(m.y1, e.right ? in.centre + h : in.centre, 1e-3);
      }
    }
  }
}

TEST_F(DelayPictureTest, PingPongBarsAlternateSides) {
  draw({{"style", 4}, {"feedback", 0.5}}, 120);
  const auto& marks = space_cache_find(42)->marks;
  ASSERT_GE(marks.size(), 4u);
  // The plot's top plus half its height of 244, as set in draw().
  const float centre = 50 + 122;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    // Style 4 alternates without ping_pong being set: even marks are left only, odd marks right
    // only.
    EXPECT_EQ(marks[i].y0 < centre, i % 2 == 0) << i;
    EXPECT_EQ(marks[i].y1 > centre, i % 2 == 1) << i;
  }
}

TEST_F(DelayPictureTest, EchoMarkHeightsAndWidths) {
  ui.frame([&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const Rect full = draw_echo_mark(100, 200, dl, 50, 0, true, true, rgb(0x4FB3C8), 6);
    EXPECT_EQ(full.min.y, 100.0f);
    EXPECT_EQ(full.max.y, 300.0f);
    EXPECT_EQ(full.min.x, 47.0f);
    EXPECT_EQ(full.max.x, 53.0f);
    // Half of the 60 dB range leaves half of the 100 px, on the upper side only.
    const Rect half = draw_echo_mark(100, 200, dl, 50, -30, true, false, rgb(0x4FB3C8), 6);
    EXPECT_EQ(half.min.y, 150.0f);
    EXPECT_EQ(half.max.y, 200.0f);
    // -80 dB is under the range, so the 1.5 px minimum applies below the centre at 200.
    const Rect stub = draw_echo_mark(100, 200, dl, 50, -80, false, true, rgb(0x4FB3C8), 6);
    EXPECT_EQ(stub.max.y, 201.5f);
  });
}

TEST_F(DelayPictureTest, DuckShadingCoversWhatTheDuckTakes) {
  EXPECT_FALSE([&] {
    // Starts as true so that the false result can only come from the call.
    bool drawn = true;
    ui.frame([&] { drawn = draw_duck_shading(ImGui::GetWindowDrawList(), 42, 100, 200, 12); });
    return drawn;
  }());
  const DelayPictureInputs in = draw({{"feedback", 0.0}}, 120);  // one repeat at 0 dB, both sides
  ui.frame([&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int before = dl->VtxBuffer.Size;
    EXPECT_TRUE(draw_duck_shading(dl, 42, in.half, in.centre, 12));
    ASSERT_EQ(dl->VtxBuffer.Size - before, 8);  // two plain rects
    // 12 dB of the 60 dB range takes 0.2 x 122 = 24.4 px from each side.
    const float cover = 12.0f / 60.0f * in.half;
    // A plain rect adds its corners clockwise from the top left, so vertex 2 is the bottom right
    // and its y minus that of vertex 0 is the height.
    EXPECT_NEAR(dl->VtxBuffer[before + 2].pos.y - dl->VtxBuffer[before].pos.y, cover, 1e-3);
    EXPECT_NEAR(dl->VtxBuffer[before + 6].pos.y - dl->VtxBuffer[before + 4].pos.y, cover, 1e-3);
    // The shading eats inward from the bar's outer end: the lower rect ends at 172 + 122 = 294,
    // not at the centre line.
    EXPECT_NEAR(dl->VtxBuffer[before + 6].pos.y, in.centre + in.half, 1e-3);
  });
}

}  // namespace
}  // namespace hm
