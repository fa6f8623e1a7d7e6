// The Orvo editor's page: the device state read only on a new fingerprint, the stepper and the
// name box in a headless frame, the end of a source drag.
#include <gtest/gtest.h>

#include "engine/dsp/orvo/presets/factory_presets.h"
#include "engine/dsp/orvo/state/orvo_state.h"
#include "panels/orvo/page/orvo_page.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {

TEST(OrvoStateCache, ParsesOnlyWhenTrackOrFingerprintChange) {
  OrvoPanelState state;
  CommandContext cmd;
  cmd.state = R"({"preset":"Warm Pad"})";
  orvo_refresh_state_cache(state, cmd);
  EXPECT_EQ(state.preset_name, "Warm Pad");
  state.preset_name = "kept";
  orvo_refresh_state_cache(state, cmd);
  EXPECT_EQ(state.preset_name, "kept");  // same text: not read again
  cmd.track = "other";
  orvo_refresh_state_cache(state, cmd);
  EXPECT_EQ(state.preset_name, "Warm Pad");
  cmd.state = R"({"preset":null})";
  orvo_refresh_state_cache(state, cmd);
  EXPECT_EQ(state.preset_name, "Init");
  cmd.state = "not json";
  state.preset_name = "x";
  orvo_refresh_state_cache(state, cmd);
  EXPECT_EQ(state.preset_name, "Init");
  cmd.state.reset();
  state.preset_name = "x";
  orvo_refresh_state_cache(state, cmd);
  EXPECT_EQ(state.preset_name, "Init");
}

class OrvoPage : public testing::PanelEditTest {
 protected:
  OrvoPage() : PanelEditTest("orvo") {
    editor.command_log.emplace();
    rect = {{0, 0}, {779, 600}};  // compact: no word mark, the stepper right of the logo
  }
  void draw(PanelCtx& ctx) override {
    orvo_panel(ctx, ImGui::GetWindowDrawList(), rect, "plugin", ctx.command_context(), peaks, state);
  }
  void load(std::string_view name) {
    OrvoState st;
    st.preset = std::string(name);
    inst.replace_state_text(OrvoState::to_json(st));
  }
  std::string stepped(int button) {
    editor.command_log->clear();
    click({36.0f + 27.0f * static_cast<float>(button) + 12.0f, 20.0f});
    if (editor.command_log->empty()) return {};
    return editor.command_log->back().args.value("preset", "");
  }

  OrvoPanelState state;
  std::array<float, 2> peaks{};
};

TEST_F(OrvoPage, StepperWrapsAroundTheFactoryList) {
  const auto& list = factory_presets();
  ASSERT_GT(list.size(), 2u);
  load(list.front().name);
  EXPECT_EQ(stepped(0), list.back().name);
  load(list.back().name);
  EXPECT_EQ(stepped(1), list.front().name);
  load("Not A Factory Preset");
  EXPECT_EQ(stepped(0), list.front().name);
  EXPECT_EQ(stepped(1), list[1].name);  // the last step loaded the first
}

TEST_F(OrvoPage, NameBoxOpensAndClosesTheBrowser) {
  state.view = 2;
  click({120, 20});
  EXPECT_EQ(state.view, 3);
  EXPECT_EQ(state.previous_view, 2);
  EXPECT_TRUE(state.browser.built);
  click({120, 20});
  EXPECT_EQ(state.view, 2);
  EXPECT_FALSE(state.browser.built);
}

TEST_F(OrvoPage, ASourceDragEndsWhenThePointerIsReleased) {
  state.source_drag = {true, 6, {40, 40}};
  frame(200, 200, true);
  EXPECT_TRUE(state.source_drag.on);
  frame(200, 200, false);
  EXPECT_FALSE(state.source_drag.on);
  state.fx_drag = 3;
  frame(200, 200, false);
  EXPECT_FALSE(state.fx_drag);
}

// Every view, at full size and compact, replays its cached pictures once drawn: a quiet frame
// (notes held, so envelopes and LFOs move the live dots) tessellates nothing anew.
TEST_F(OrvoPage, IdleFramesRebuildNoPictureInAnyView) {
  set("filter1_on", 1.0);
  set("fx_reverb_on", 1.0);
  set("lfo1_shape", 7.0);
  struct Case {
    const char* what;
    Rect rect;
    std::uint8_t view;
    bool picker;
    bool pictures;
  };
  const Case cases[] = {{"synth", {{0, 0}, {1280, 760}}, 0, false, true},
                        {"mod", {{0, 0}, {1280, 760}}, 1, false, true},
                        {"fx", {{0, 0}, {1180, 720}}, 2, false, false},
                        {"presets", {{0, 0}, {1280, 760}}, 3, false, true},
                        {"picker", {{0, 0}, {1280, 760}}, 0, true, true},
                        {"picker narrow", {{0, 0}, {900, 640}}, 0, true, false},
                        {"compact", {{0, 0}, {760, 420}}, 0, false, true}};
  for (const Case& c : cases) {
    state = OrvoPanelState{};
    state.view = c.view;
    state.table_picker_open = c.picker;
    rect = c.rect;
    frame(5, 5, false);
    state.browser.list.selected = 3;  // the details card draws its wavetable tile
    frame(5, 5, false);
    const auto built = state.picture_cache.misses();
    EXPECT_EQ(built > 0, c.pictures) << c.what;
    for (int i = 0; i < 6; ++i) frame(5, 5, false);
    EXPECT_EQ(state.picture_cache.misses(), built) << c.what;
  }
}

TEST_F(OrvoPage, ModeSwitchAndViewTabs) {
  rect = {{0, 0}, {1000, 600}};  // full header, not wide: the mode switch ends 58 left of the edge
  const float cy = 10 + 18;
  EXPECT_EQ(click({800 + 66, cy}), (Edit{{pos("mode"), 1.0}}));
  EXPECT_EQ(click({800 + 22, cy}), (Edit{{pos("mode"), 0.0}}));
  state.table_picker_open = true;
  // Four tabs of 230 end 20 left of the mode switch (the name box ends at 354, leaving room).
  click({780 - 230 + 57.5f * 1.5f, cy});
  EXPECT_EQ(state.view, 1);
  EXPECT_FALSE(state.table_picker_open);
}

TEST_F(OrvoPage, EveryViewDrawsAtOddAndTinySizes) {
  set("fx_delay_on", 1.0);
  set("lfo1_shape", 7.0);
  const Rect sizes[] = {{{0, 0}, {1, 1}},     {{0, 0}, {57, 33}},    {{3, 5}, {301, 177}}, {{0, 0}, {779, 429}},
                        {{0, 0}, {780, 430}}, {{0, 0}, {1181, 700}}, {{40, 40}, {20, 20}}};
  for (std::uint8_t view = 0; view < 5; ++view) {
    for (const Rect& r : sizes) {
      state = OrvoPanelState{};
      state.view = view == 4 ? 0 : view;
      state.table_picker_open = view == 4;
      state.browser.list.query = "no such sound";  // an empty list, no rows either on the MOD page
      rect = r;
      frame(0, 0, false);
      frame(r.centre().x, r.centre().y, false);
      frame(r.centre().x, r.centre().y, true);
      frame(r.centre().x + 9, r.centre().y + 9, true);
      frame(r.centre().x + 9, r.centre().y + 9, false);
    }
  }
}

TEST_F(OrvoPage, MetersDecayWithoutADevice) {
  peaks = {1.0f, 0.5f};
  frame(5, 500, false);
  EXPECT_FLOAT_EQ(peaks[0], 0.85f);
  EXPECT_FLOAT_EQ(peaks[1], 0.425f);
}

}  // namespace
}  // namespace hm
