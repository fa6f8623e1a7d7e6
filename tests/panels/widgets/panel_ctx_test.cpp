#include "panels/widgets/panel_ctx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "panels/support/imgui_harness.h"

namespace hm {
namespace {

using testing::FakeInstance;
using E = EditorEvent;

class PanelCtxTest : public ::testing::Test {
 protected:
  FakeInstance inst{"resonance"};
  PanelEditorState editor;
  PanelCtx ctx{inst, editor, nullptr, 1.0};
  std::uint32_t depth = static_cast<std::uint32_t>(inst.index("depth_db"));
  std::uint32_t stereo = static_cast<std::uint32_t>(inst.index("stereo"));
};

TEST_F(PanelCtxTest, SingleWritesAreBracketedAndSanitised) {
  ctx.set_param_value("depth_db", std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(ctx.param_value("depth_db"), 6.0);
  ctx.set_param_value("depth_db", 40);
  EXPECT_EQ(ctx.param_value("depth_db"), 24.0);
  ctx.set_param_value("stereo", 2.5);
  EXPECT_EQ(ctx.param_value("stereo"), 3.0);
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(depth), E::set(depth, 6), E::end(depth), E::begin(depth),
                                          E::set(depth, 24), E::end(depth), E::begin(stereo), E::set(stereo, 3),
                                          E::end(stereo)}));
  EXPECT_TRUE(ctx.dirty);
  EXPECT_TRUE(editor.open_gestures.empty());

  const ParamPair twice[] = {{"depth_db", 1}, {"depth_db", 2}, {"no_such", 5}};
  ctx.set_param_values(twice);
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(depth), E::set(depth, 1), E::end(depth), E::begin(depth),
                                          E::set(depth, 2), E::end(depth)}));
}

TEST_F(PanelCtxTest, GesturesOpenOnceAndCloseOnce) {
  ctx.begin_gesture("depth_db");
  ctx.begin_gesture("depth_db");
  ctx.set_param_value("depth_db", 3);
  ctx.end_gesture("depth_db");
  ctx.end_gesture("depth_db");
  ctx.end_gesture("mix");
  ctx.begin_gesture("no_such");
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(depth), E::set(depth, 3), E::end(depth)}));

  // A tagged write with no gesture open keeps it open until the end-of-frame rule.
  ctx.set_param_value("depth_db", 4, "ui-7");
  ctx.set_param_value("stereo", 1, "ui-7");
  EXPECT_EQ(editor.open_gestures.size(), 2u);
  ctx.close_open_gestures();
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(depth), E::set(depth, 4), E::begin(stereo), E::set(stereo, 1),
                                          E::end(stereo), E::end(depth)}));
}

TEST_F(PanelCtxTest, ValuesFallBackToCatalogThenZero) {
  EXPECT_EQ(ctx.param_value("mix"), 1.0);
  EXPECT_EQ(ctx.param_value("nothing_like_this"), 0.0);
  EXPECT_EQ(ctx.spec("nothing_like_this"), nullptr);
}

TEST_F(PanelCtxTest, JsonEditsTakeNumbersOnly) {
  ctx.set_params_json(Json::parse(R"({"mix": 0.5, "delta": true, "stereo": "2", "depth_db": -3})"));
  ctx.set_params_json(Json::parse("[1, 2]"));
  EXPECT_EQ(ctx.param_value("mix"), 0.5);
  EXPECT_EQ(ctx.param_value("depth_db"), 0.0);
  EXPECT_EQ(ctx.param_value("stereo"), 0.0);
  EXPECT_EQ(inst.drain().size(), 6u);
}

TEST_F(PanelCtxTest, FullQueueDropsEventsKeepsValuesAndCounts) {
  for (int i = 0; i < 1024; ++i) ASSERT_TRUE(inst.event_queue().push(E::note_off(1)));
  ctx.dirty = false;
  ctx.set_param_value("depth_db", 12);
  EXPECT_EQ(ctx.param_value("depth_db"), 12.0);
  EXPECT_TRUE(ctx.dirty);
  EXPECT_EQ(inst.event_queue().dropped(), 3u);
  EXPECT_TRUE(editor.open_gestures.empty());
  EXPECT_EQ(inst.drain().size(), 1024u);
}

TEST_F(PanelCtxTest, QueueWrapsAroundItsDoubledIndexRange) {
  E e;
  for (int round = 0; round < 5; ++round) {
    for (std::uint32_t i = 0; i < 700; ++i) ASSERT_TRUE(inst.event_queue().push(E::set(i, i)));
    for (std::uint32_t i = 0; i < 700; ++i) {
      ASSERT_TRUE(inst.event_queue().pop(e));
      ASSERT_EQ(e, E::set(i, i));
    }
  }
  EXPECT_FALSE(inst.event_queue().pop(e));
}

TEST_F(PanelCtxTest, FilePickAndStatus) {
  const std::string_view ext[] = {"wav", "flac"};
  ctx.request_file_pick("a", "first", "Audio", ext);
  ctx.request_file_pick("b", "second", "Audio", ext);
  ASSERT_TRUE(editor.file_request);
  EXPECT_EQ(editor.file_request->id, "b");
  EXPECT_EQ(editor.file_request->extensions, (std::vector<std::string>{"wav", "flac"}));
  ctx.set_status("bad");
  ASSERT_TRUE(editor.status);
  EXPECT_TRUE(editor.status->is_error);
  EXPECT_EQ(editor.status->time, 1.0);
}

}  // namespace
}  // namespace hm
