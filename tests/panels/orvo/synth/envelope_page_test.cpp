// Renders the envelope card offscreen for ENV 2 routed to the filter cutoff, writes it as a PNG
// beside the test binary and checks that the graph and the knob row were drawn.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "engine/dsp/orvo/mod/param_table.h"
#include "panels/orvo/synth/envelope.h"
#include "panels/support/imgui_harness.h"
#include "panels/support/offscreen_page.h"

namespace hm {
namespace {

TEST(OrvoEnvelopePage, CardIsDrawn) {
  constexpr std::uint32_t kW = 620, kH = 300;
  testing::FakeInstance inst("orvo");
  const auto set = [&](std::string_view name, double v) { inst.store_param(inst.index(name), v); };
  set("env2_attack_ms", 400);
  set("env2_hold_ms", 120);
  set("env2_sustain", 0.4);
  set("env2_decay_curve", 0.8);
  PanelEditorState editor;
  OrvoPanelState state;
  state.env_tab = 1;
  ModSnapshot snapshot;
  snapshot.valid = true;
  snapshot.values[2] = 0.6f;
  snapshot.rows = {{0, 2, *orvo_param_index("filter1_cutoff"), 0.5, 0}};
  const testing::OffscreenPage page = testing::render_offscreen_page(kW, kH, 3, 0x000000, [&] {
    PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
    CommandContext command;
    orvo_env_lfo_section(ctx, ImGui::GetWindowDrawList(), state, snapshot, {{0, 0}, {620, 300}}, "plugin", command);
  });
  if (page.unavailable) GTEST_SKIP() << *page.unavailable;
  ASSERT_EQ(page.rgba.size(), std::size_t{kW} * kH * 4);
  EXPECT_TRUE(testing::write_page_png(std::string(HM_GALLERY_DIR) + "/orvo_envelope_card.png", kW, kH, page));
  auto bright = [&](int x0, int y0, int x1, int y1) {
    return testing::count_pixels(page, kW, x0, y0, x1, y1, [](std::uint32_t c) {
      return (c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF) > 3 * 0x60;
    });
  };
  EXPECT_GT(bright(10, 28, 610, 180), 200);  // the curve and its handles
  EXPECT_GT(bright(10, 200, 610, 292), 200);  // eight knobs and their captions
}

}  // namespace
}  // namespace hm
