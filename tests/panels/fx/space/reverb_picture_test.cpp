// The reverb decay picture's numbers: decay times that follow decay_s, damping and size as the
// device's network applies them (checked against the device's own tail), the pre-delay free
// and synced, the onset, the early reflections, the curve, the labels and the time axis.
#include "panels/fx/space/reverb_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dsp/space/reverb.h"
#include "panels/fx/space/space_cache.h"
#include "panels/fx/space/space_panels.h"
#include "panels/kit/curves.h"
#include "panels/support/imgui_harness.h"

namespace hm {
namespace {

TEST(ReverbDecay, FollowsDecayDampingAndSize) {
  for (const double algo : {1.0, 2.0, 3.0, 4.0, 5.0}) {
    for (const double decay : {0.4, 1.8, 7.0}) {
      const ParamMap m{{"algo", algo}, {"decay_s", decay}, {"damping", 0.0}, {"size", 0.3}};
      EXPECT_NEAR(reverb_decay_at(m, 48000, 250), decay, 1e-4 * decay) << algo;
      EXPECT_NEAR(reverb_decay_at(m, 48000, 6000), decay, 1e-4 * decay) << algo;
    }
    const ParamMap damped{{"algo", algo}, {"decay_s", 2.0}, {"damping", 0.8}};
    EXPECT_LT(reverb_decay_at(damped, 48000, 6000), 0.8 * reverb_decay_at(damped, 48000, 250)) << algo;
  }
  EXPECT_NEAR(reverb_decay_at({{"algo", 2}, {"decay_s", 0.01}, {"damping", 0}}, 48000, 250), 0.05, 1e-5);
  // Classic: the size and damping alone, whatever decay_s says.
  const ParamMap classic{{"algo", 0}, {"size", 1.0}, {"damping", 0.0}, {"decay_s", 9}};
  EXPECT_NEAR(reverb_decay_at(classic, 48000, 250), -3.0 * (1378.0 / 44100.0) / std::log10(0.98), 1e-4);
  EXPECT_GT(reverb_decay_at({{"size", 1.0}}, 48000, 250), reverb_decay_at({{"size", 0.2}}, 48000, 250));
  // An empty map is the classic algorithm at size 0.6 and damping 0.4.
  EXPECT_EQ(reverb_decay_at({}, 48000, 250), reverb_decay_at({{"algo", 0}, {"size", 0.6}, {"damping", 0.4}}, 48000, 250));
}

// The device's tail at `params` falls 60 dB in about the time the picture says.
double measured_t60(const ParamMap& params) {
  Reverb verb;
  verb.prepare(48000.0f, 1024);
  verb.apply_params(params);
  ProcessContext ctx;
  std::vector<float> l(1024), r(1024);
  std::vector<double> energy;  // per 1024-frame block
  for (int b = 0; b < 240; ++b) {
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    if (b == 0) l[0] = r[0] = 1.0f;
    verb.process(l, r, ctx);
    double e = 0;
    for (std::size_t i = 0; i < l.size(); ++i) e += l[i] * l[i] + r[i] * r[i];
    energy.push_back(e);
  }
  // The slope of the energy in dB between -10 and -40 dB below its peak.
  const double peak = *std::max_element(energy.begin(), energy.end());
  int first = -1, last = -1;
  for (int b = 0; b < static_cast<int>(energy.size()); ++b) {
    const double db = 10.0 * std::log10(energy[b] / peak + 1e-30);
    if (first < 0 && b > 2 && db < -10.0) first = b;
    if (db > -40.0) last = b;
  }
  const double db_first = 10.0 * std::log10(energy[first] / peak), db_last = 10.0 * std::log10(energy[last] / peak);
  return 60.0 / ((db_first - db_last) / ((last - first) * 1024.0 / 48000.0));
}

TEST(ReverbDecay, MatchesTheDevicesTail) {
  for (const double decay : {1.0, 2.5}) {
    const ParamMap m{{"algo", 2}, {"decay_s", decay}, {"damping", 0.0}, {"mix", 1.0}, {"early", 0.0},
                     {"low_cut", 20}, {"high_cut", 20000}, {"mod_depth", 0.0}, {"duck", 0.0}};
    EXPECT_NEAR(measured_t60(m), reverb_decay_at(m, 48000, 250), 0.2 * decay) << decay;
  }
}

TEST(ReverbDecay, PredelayOnsetAndEarlyReflections) {
  EXPECT_DOUBLE_EQ(reverb_predelay_seconds({{"predelay_sync", 0.25}, {"predelay_ms", 80}}, 120), 0.125);
  EXPECT_DOUBLE_EQ(reverb_predelay_seconds({{"predelay_sync", 0.25}}, 0.5), 15.0);  // tempo at least 1
  EXPECT_DOUBLE_EQ(reverb_predelay_seconds({{"predelay_sync", 0}, {"predelay_ms", 800}}, 120), 0.8);  // no limit
  EXPECT_DOUBLE_EQ(reverb_predelay_seconds({}, 120), 0.02);

  EXPECT_FLOAT_EQ(reverb_tail_onset({{"algo", 0}}), 0.03f);
  EXPECT_NEAR(reverb_tail_onset({{"algo", 3}, {"size", 0.5}}), (2 * 7.9 + 1.3 + 2.1 + 3.3 + 4.7) / 1000.0, 1e-6);
  EXPECT_TRUE(reverb_early_taps({{"algo", 0}}).empty());
  EXPECT_TRUE(reverb_early_taps({{"algo", 1}}).empty());  // the plate has none
  EXPECT_TRUE(reverb_early_taps({{"algo", 2}, {"early", 0}}).empty());
  const auto hall = reverb_early_taps({{"algo", 2}, {"size", 0.5}, {"early", 0.25}});
  ASSERT_EQ(hall.size(), 8u);
  EXPECT_NEAR(hall[0].first, 0.013, 1e-6);
  EXPECT_NEAR(hall[0].second, 20.0 * std::log10(0.8 * 0.5 * 0.6), 1e-4);
}

TEST(ReverbDecay, CurveLabelsAndTimeAxis) {
  const DecayGeometry g{{{0, 0}, {600, 120}}, {{0, 0}, {640, 150}}, 3.0};
  const std::vector<ImVec2> curve = decay_curve_points(g, 0.1, 0.2, 1.5);
  ASSERT_EQ(curve.size(), 91u);
  EXPECT_NEAR(curve[0].x, 20.0f, 1e-4);
  EXPECT_EQ(curve[0].y, 120.0f);
  EXPECT_NEAR(curve[10].x, 60.0f, 1e-4);
  EXPECT_NEAR(curve[10].y, 6.0f, 1e-4);  // -3 dB
  EXPECT_NEAR(curve[90].x, 360.0f, 1e-3);
  EXPECT_EQ(curve[90].y, 120.0f);  // -63 dB held at the bottom

  const int order[] = {1, 2, 3, 4, 5, 0, 6, -1};
  EXPECT_EQ(reverb_algo_labels(order),
            (std::vector<std::string_view>{"Plate", "Hall", "Room", "Chamber", "Space", "Classic", "", ""}));

  EXPECT_EQ(reverb_time_step(1.0), 0.1);
  EXPECT_EQ(reverb_time_step(1.01), 0.25);
  EXPECT_EQ(reverb_time_step(30.0), 5.0);
  EXPECT_EQ(reverb_time_step(61.0), 20.0);
  // 1.8 s with 20 ms pre-delay: the axis ends at 2.5 s in steps of 0.5.
  const float span = nice_time_ceiling(1.8f * 1.15f + 0.02f);
  EXPECT_EQ(span, 2.5f);
  std::vector<std::string> texts;
  for (double t = 0; t < span - 0.001; t += reverb_time_step(span)) texts.push_back(reverb_time_text(t, 0.5));
  EXPECT_EQ(texts, (std::vector<std::string>{"0.0 s", "0.5 s", "1.0 s", "1.5 s", "2.0 s"}));
  EXPECT_EQ(reverb_time_text(10, 5), "10 s");
}

TEST(ReverbPicture, KeepsItsNumbersForTheOverlay) {
  space_cache_clear();
  testing::ImGuiHarness ui{{800, 400}};
  const ParamMap m{{"algo", 2}, {"decay_s", 2.0}};
  ReverbPictureInputs in;
  in.id = 9;
  in.key = 1;
  in.params = &m;
  in.lo = 2.0f;
  in.hi = 1.2f;
  in.predelay = 0.03;
  in.accent = rgb(0x9A7BD8);
  in.geometry = {{{20, 40}, {700, 300}}, {{10, 10}, {740, 320}}, 2.5};
  int overlay = 0;
  ui.frame([&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    draw_reverb_picture(dl, in);
    const int before = dl->VtxBuffer.Size;
    draw_decay_overlay(dl, 9, 0.0f, 0.0f, -80.0f, in.geometry.plot);  // silent, still: nothing
    EXPECT_EQ(dl->VtxBuffer.Size, before);
    draw_decay_overlay(dl, 9, 0.5f, 0.25f, -20.0f, in.geometry.plot);
    overlay = dl->VtxBuffer.Size - before;
    const int after = dl->VtxBuffer.Size;
    draw_decay_overlay(dl, 10, 0.5f, 0.25f, -20.0f, in.geometry.plot);  // no picture under the id
    EXPECT_EQ(dl->VtxBuffer.Size, after);
  });
  EXPECT_GT(overlay, 100);
  const SpaceCacheValue v = space_cache_value(9);
  EXPECT_EQ(v.a, 2.0f);
  EXPECT_EQ(v.b, 1.2f);
  EXPECT_EQ(v.c, 0.03f);
  EXPECT_EQ(space_cache_find(9)->points.size(), 93u);
  space_cache_clear();
}

}  // namespace
}  // namespace hm
