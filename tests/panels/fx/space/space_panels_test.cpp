// The delay and reverb panels driven by synthetic pointer input: style, head and algorithm
// rows, the sync pickers, knobs, the texts they show, and frames at odd sizes, idle and with
// the running device's meters.
#include "panels/fx/space/space_panels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/registry/registry.h"
#include "panels/fx/space/space_cache.h"
#include "panels/widgets/cache_key.h"
#include "panels/fx/vocal_rhythm/panel_frames.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

using E = EditorEvent;

TEST(SpacePanelTexts, TimeNoteAndT60) {
  EXPECT_EQ(delay_time_text(0.5, 0.25, 0.5), "1/8 \xC2\xB7 250 ms");
  EXPECT_EQ(delay_time_text(0.0, 0.35, 0.5), "350 ms \xC2\xB7 \xE2\x89\x88 " + sync_division_label(0.7));
  EXPECT_DOUBLE_EQ(delay_t60(0.0, 0.35), 0.35);
  EXPECT_NEAR(delay_t60(0.5, 0.5), 0.5 * 6.907755278982137 / std::log(2.0), 1e-12);
  EXPECT_EQ(delay_tempo_note(120, delay_t60(0.35, 0.35)), "120 BPM \xC2\xB7 -60 dB after 2.3 s");
}

// Device meters after a second and a half of bursts through the device at these settings.
std::shared_ptr<TapSet> run_device(std::string_view id, const ParamMap& extra) {
  DeviceBox dev = create_device(id);
  dev->prepare(48000.0f, 1024);
  ParamMap params = default_param_map(device_info(id)->params);
  for (const auto& [k, v] : extra) params[k] = v;
  dev->apply_params(params);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  std::vector<float> l(1024), r(1024);
  ProcessContext ctx;
  for (int b = 0; b < 70; ++b) {
    for (std::size_t i = 0; i < l.size(); ++i) r[i] = l[i] = b % 8 < 4 ? noise(rng) : 0.0f;
    dev->process(l, r, ctx);
  }
  return dev->meters();
}

class SpacePanelTest : public testing::PanelFrameTest {
 protected:
  explicit SpacePanelTest(std::string_view id) : PanelFrameTest(id) {}
  void SetUp() override { space_cache_clear(); }
  void TearDown() override { space_cache_clear(); }
  bool has(const std::vector<E>& events, const E& e) { return std::find(events.begin(), events.end(), e) != events.end(); }
};

// In 1040 x 618: display (12, 12)-(1028, 429) with the style row at y 38..58; the rate row
// from y 443 with the sync picker's note row at y 459..479 and its modifier row at 484..504.
class DelayPanelTest : public SpacePanelTest {
 protected:
  DelayPanelTest() : SpacePanelTest("delay") {}
};

TEST_F(DelayPanelTest, StyleRowSetsTheStyleAndClearsPingPong) {
  click({320, 48});  // Tape
  auto events = inst.drain();
  EXPECT_EQ(value("style"), 1.0);
  EXPECT_TRUE(has(events, E::begin(pos("style"))) && has(events, E::set(pos("style"), 1)) &&
              has(events, E::end(pos("style"))));
  EXPECT_TRUE(has(events, E::set(pos("ping_pong"), 0)));
  // Tape's bounce toggle sits at the row's end.
  click({978, 48});
  EXPECT_EQ(value("ping_pong"), 1.0);
  inst.drain();
  // Digital with bounce on shows as Ping-pong; picking Digital clears the bounce.
  inst.store_param(inst.index("style"), 0);
  click({920, 48});
  EXPECT_TRUE(inst.drain().empty()) << "Ping-pong is already selected";
  click({120, 48});
  EXPECT_EQ(value("ping_pong"), 0.0);
  EXPECT_EQ(value("style"), 0.0);
}

TEST_F(DelayPanelTest, SpaceEchoShowsTheHeadRow) {
  inst.store_param(inst.index("style"), 3);
  inst.drain();
  click({905, 48});  // "1+2" of seven cells from x 790 to 1020
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(pos("heads")), E::set(pos("heads"), 3), E::end(pos("heads"))}));
}

TEST_F(DelayPanelTest, SyncPickerKeepsTheTimeWhenFreed) {
  click({159.5f, 469});  // 1/8
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(pos("sync")), E::set(pos("sync"), 0.5), E::end(pos("sync"))}));
  click({187, 494});  // Dotted
  EXPECT_EQ(value("sync"), 0.75);
  inst.drain();
  click({49.5f, 469});  // Free: 3/4 beat at 120 bpm stays as 375 ms
  const auto events = inst.drain();
  EXPECT_EQ(value("sync"), 0.0);
  EXPECT_EQ(value("time_ms"), 375.0);
  EXPECT_TRUE(has(events, E::set(pos("time_ms"), 375)) && has(events, E::end(pos("time_ms"))));
}

TEST_F(DelayPanelTest, KnobsSendOneGesture) {
  // FEEDBACK, the middle big knob: slots of 144 px centred in 666 px from x 362.
  const double fb = testing::one_gesture_value(drag({695, 476}, {695, 436}), pos("feedback"));
  EXPECT_GT(fb, 0.35);
  EXPECT_EQ(value("feedback"), fb);
  // WIDTH, the last small knob.
  const double width = testing::one_gesture_value(drag({520 + 3 * 104, 555}, {520 + 3 * 104, 585}), pos("width"));
  EXPECT_LT(width, 1.0);
}

TEST_F(DelayPanelTest, PictureIsRebuiltOnlyWhenAnInputChanges) {
  const std::uint64_t id = cache_key_id("plugin", 0);
  const auto mesh = [&] { return space_cache_find(id)->mesh; };
  project->tempo = 20;
  frame(0, 0, false);
  const auto first = mesh();
  frame(0, 0, false);
  EXPECT_EQ(mesh(), first);
  project->tempo = 7;  // below 20 counts as 20: the same picture
  frame(0, 0, false);
  EXPECT_EQ(mesh(), first);
  project->tempo = 90;
  frame(0, 0, false);
  const auto second = mesh();
  EXPECT_NE(second, first);
  frame(0, 0, false);
  EXPECT_EQ(mesh(), second);
  inst.store_param(inst.index("wobble"), 0.5);
  frame(0, 0, false);
  EXPECT_NE(mesh(), second);
  EXPECT_EQ(space_cache_size(), 1u);
}

TEST_F(DelayPanelTest, OddSizesIdleAndRunning) {
  inst.store_param(inst.index("style"), 3);
  frames_at_odd_sizes();
  frame(0, 0, false);
  const int idle = vertices;
  scopes.meters = run_device("delay", {{"duck", 1.0}, {"feedback", 0.6}, {"style", 3}});
  ASSERT_GT(scopes.meters->value(1), 0.2f) << "the device is ducking";
  frame(0, 0, false);
  EXPECT_GT(vertices, idle + 50) << "meters and duck shading";
  frame(0, 0, false, false);
  EXPECT_LT(vertices, idle + 50);
  EXPECT_TRUE(inst.drain().empty());
}

// The same rows for the reverb: algorithm row at y 38..58 in six cells of 166.7 px; the
// pre-delay sync picker from x 464 to 1018.
class ReverbPanelTest : public SpacePanelTest {
 protected:
  ReverbPanelTest() : SpacePanelTest("reverb") {}
};

TEST_F(ReverbPanelTest, AlgorithmRowOffersClassicLast) {
  click({937, 48});
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(pos("algo")), E::set(pos("algo"), 0), E::end(pos("algo"))}));
  click({270, 48});
  EXPECT_EQ(value("algo"), 2.0);
  click({270, 48});
  EXPECT_TRUE(inst.drain().size() == 3u) << "the click before, none now";
}

TEST_F(ReverbPanelTest, PredelaySyncAndBackToFreeTime) {
  click({852, 469});  // 1/16
  EXPECT_EQ(value("predelay_sync"), 0.25);
  inst.drain();
  frame(0, 0, false);
  click({519, 469});  // Free: 1/16 at 120 bpm was 125 ms
  EXPECT_EQ(value("predelay_sync"), 0.0);
  EXPECT_EQ(value("predelay_ms"), 125.0);
}

TEST_F(ReverbPanelTest, OddSizesIdleAndRunning) {
  for (const double algo : {0.0, 5.0}) {
    inst.store_param(inst.index("algo"), algo);
    frames_at_odd_sizes();
  }
  frame(0, 0, false);
  const int idle = vertices;
  scopes.meters = run_device("reverb", {{"algo", 5}, {"mod_depth", 1}});
  frame(0, 0, false);
  EXPECT_GT(vertices, idle + 30) << "output meter and overlay";
  project->tempo = 5;  // below 20: treated as 20
  frame(0, 0, false);
  EXPECT_TRUE(inst.drain().empty());
}

}  // namespace
}  // namespace hm
