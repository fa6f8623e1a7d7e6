// The delay through hushmere-render, as a user renders it with a tempo and a running transport:
// a click in, the echoes out where the tempo puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/tools/hushmere-render/click_render.h"

namespace hm {
namespace {

using testing::kClick;
using testing::kRate;
using testing::Wav;

class DelayRender : public testing::ClickRender {
 protected:
  DelayRender() : ClickRender("delay", kRate) {}
};

// Frames after the click that hold sound, with their values (left channel; both are equal).
std::vector<std::pair<std::size_t, float>> echoes(const Wav& w, float floor = 1e-6f) {
  std::vector<std::pair<std::size_t, float>> out;
  EXPECT_EQ(w.left, w.right);
  for (std::size_t i = 0; i < w.left.size(); ++i)
    if (std::abs(w.left[i]) > floor) out.push_back({i - kClick, w.left[i]});
  return out;
}

TEST_F(DelayRender, TempoSyncedSingleEcho) {
  // A dotted eighth at 100 BPM is 0.45 s, at 150 BPM 0.3 s; time_ms is ignored while synced.
  for (const auto& [tempo, frames] : {std::pair{100.0, 21600u}, std::pair{150.0, 14400u}}) {
    const Wav out = render(tempo, {"sync=0.75", "time_ms=20", "feedback=0", "mix=1"});
    using Echoes = std::vector<std::pair<std::size_t, float>>;
    EXPECT_EQ(echoes(out), (Echoes{{frames, 1.0f}})) << tempo;
    EXPECT_FLOAT_EQ(report["values"][0].get<float>(), frames / 48000.0f);  // the delay in use
  }
}

TEST_F(DelayRender, FeelLaysTheFirstRepeatOfEachPairBack) {
  // An eighth at 120 BPM: 0.25 s; 33 % feel puts the first repeat at 0.3325 s, the second on 0.5 s.
  const Wav out = render(120, {"sync=0.5", "feel=33", "feedback=0.5", "mix=1", "low_cut=20", "high_cut=20000"});
  const auto e = echoes(out, 0.05f);
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[0].first, 15960u);
  EXPECT_NEAR(e[0].second, 1.0f, 2e-3f);  // the f32 time lands a thousandth of a frame late
  const auto second = std::find_if(e.begin(), e.end(), [](auto& p) { return p.first > 16000; });
  ASSERT_NE(second, e.end());
  EXPECT_NEAR(static_cast<double>(second->first), 24000.0, 1.0);
}

TEST_F(DelayRender, SpaceEchoHeadGroups) {
  // A sixteenth at 120 BPM: heads at 1, 2 and 3 times 0.125 s, each at 1/sqrt(3).
  const float third = 1.0f / std::sqrt(3.0f);
  using Echoes = std::vector<std::pair<std::size_t, float>>;
  EXPECT_EQ(echoes(render(120, {"style=3", "heads=6", "sync=0.25", "feedback=0", "mix=1"})),
            (Echoes{{6000, third}, {12000, third}, {18000, third}}));
  EXPECT_EQ(echoes(render(120, {"style=3", "heads=4", "sync=0.25", "feedback=0", "mix=1"})),
            (Echoes{{12000, 1.0f / std::sqrt(2.0f)}, {18000, 1.0f / std::sqrt(2.0f)}}));
}

}  // namespace
}  // namespace hm
