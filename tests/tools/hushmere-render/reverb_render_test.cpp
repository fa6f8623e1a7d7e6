// The reverb through hushmere-render, as a user renders it with a tempo and a running transport:
// a click in, the reflections where the pre-delay puts them, a tail that falls 60 dB in decay_s.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/tools/hushmere-render/click_render.h"

namespace hm {
namespace {

using testing::kClick;
using testing::kRate;
using testing::Wav;

class ReverbRender : public testing::ClickRender {
 protected:
  ReverbRender() : ClickRender("reverb", 2 * kRate) {}
};

std::size_t first_sound(const std::vector<float>& v) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] != 0.0f) return i;
  return v.size();
}

TEST_F(ReverbRender, ReflectionsFollowThePredelayFreeOrLockedToTheTempo) {
  // Hall's first reflection is 13 ms x (size + 0.5) after the pre-delay: 624 frames at size 0.5.
  // A sixteenth at 96 BPM is 0.15625 s; predelay_ms counts only while predelay_sync is 0.
  struct Case {
    double tempo;
    std::string sync;
    std::size_t predelay;
  };
  for (const Case& c : {Case{96, "predelay_sync=0", 960}, Case{96, "predelay_sync=0.25", 7500},
                        Case{150, "predelay_sync=0.25", 4800}}) {
    const Wav out = render(c.tempo, {"algo=2", "size=0.5", "early=1", "mix=1", "predelay_ms=20", c.sync});
    EXPECT_EQ(first_sound(out.left), kClick + c.predelay + 624) << c.tempo << " " << c.sync;
    EXPECT_EQ(report["values"][2].get<float>(), 2.0f);  // the active algorithm
  }
}

TEST_F(ReverbRender, TailFallsSixtyDecibelsInDecayTime) {
  const Wav out = render(120, {"algo=3", "decay_s=0.8", "damping=0", "mod_depth=0", "early=0", "low_cut=20",
                               "predelay_ms=0", "mix=1"});
  // Schroeder's backward integral from the click on; its fall from -5 to -35 dB, taken twice.
  std::vector<double> edc(out.left.size() - kClick + 1, 0.0);
  for (std::size_t i = out.left.size(); i-- > kClick;)
    edc[i - kClick] = edc[i - kClick + 1] + double(out.left[i]) * out.left[i] + double(out.right[i]) * out.right[i];
  auto crossing = [&](double db) {
    std::size_t i = 0;
    while (i < edc.size() && edc[i] >= edc[0] * std::pow(10.0, db / 10.0)) ++i;
    return static_cast<double>(i);
  };
  EXPECT_NEAR(2.0 * (crossing(-35) - crossing(-5)) / kRate, 0.8, 0.1);
  EXPECT_EQ(report["values"][3].get<float>(), 0.8f);  // the decay readout
}

}  // namespace
}  // namespace hm
