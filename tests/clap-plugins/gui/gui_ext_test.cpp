/*
 * Checks the sizes and panel kinds chosen for a device id, then calls the gui extension's
 * functions on a FakePlugin as a host would. An editor lives in the plug-in's slot from create to
 * destroy and keeps its size in points, while the extension speaks physical pixels and converts by
 * the scale. The last size set is remembered per device across instances, so ApiAndCreation, which
 * expects the default for resonance, has to run before the test that resizes it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "clap-plugins/gui/editor_host.h"
#include "clap-plugins/gui/editor_sizes.h"
#include "clap-plugins/gui/panel_kind.h"
#include "panels/fx/effect_ids.h"
#include "fake_editor_host.h"

namespace hm {
namespace {

using test::FakePlugin;

TEST(EditorSizes, TablePerDevice) {
  // The last row shows that ids are matched by case: "Resonance" gets the general size, not the
  // one for "resonance".
  struct Case { const char* id; EditorSize want; } cases[] = {
      {"resonance", {1040, 640, 800, 480}}, {"vocoder", {1040, 640, 820, 500}},
      {"orvo", {1280, 800, 1180, 760}},     {"sampled", {1280, 800, 960, 600}},
      {"drums", {1280, 800, 900, 560}},     {"compressor", {1040, 640, 720, 480}},
      {"click", {1280, 800, 900, 560}},     {"Resonance", {1280, 800, 900, 560}},
  };
  for (const auto& c : cases) {
    const EditorSize s = editor_size(c.id);
    EXPECT_EQ(std::tie(s.width, s.height, s.min_width, s.min_height),
              std::tie(c.want.width, c.want.height, c.want.min_width, c.want.min_height)) << c.id;
  }
  // Each axis is clamped on its own, up to the device's minimum or down to 2400 x 1500.
  EXPECT_EQ(clamp_editor_size("resonance", 100, 100), std::make_pair(800u, 480u));
  EXPECT_EQ(clamp_editor_size("resonance", 9000, 9000), std::make_pair(2400u, 1500u));
  // Dividing by 0.5 would give 8589934590, more than 32 bits hold.
  EXPECT_EQ(logical_from_physical(4294967295u, 0.5), 4294967295u);  // saturates
  EXPECT_EQ(physical_from_logical(1333, 1.5), 2000u);                 // 1999.5 rounds away from zero
}

TEST(PanelKinds, ChosenFromTheDeviceId) {
  EXPECT_EQ(panel_kind_for("resonance"), PanelKind::effect);
  EXPECT_EQ(panel_kind_for("sampled"), PanelKind::pellum);
  EXPECT_EQ(panel_kind_for("vocoder"), PanelKind::vocoder);
  // Shares the vocoder's panel kind although its size in the table above differs from the
  // vocoder's.
  EXPECT_EQ(panel_kind_for("click"), PanelKind::vocoder);
  EXPECT_FALSE(has_effect_panel("Resonance"));
  EXPECT_EQ(frame_colors(PanelKind::effect).bg, 0x191B1Eu);
  EXPECT_EQ(frame_colors(PanelKind::orvo).line, 0x152C35u);
}

TEST(GuiExtension, ApiAndCreation) {
  FakePlugin p("resonance");
  const auto& gui = p.gui();
  const clap::clap_plugin* plugin = &p.plugin;
  EXPECT_TRUE(gui.is_api_supported(plugin, "x11", false));
  // x11 fails here only because it is asked for as a floating window; the other three fail
  // although embedded.
  for (auto [api, floating] : {std::pair{"x11", true}, {"win32", false}, {"cocoa", false}, {"wayland", false}})
    EXPECT_FALSE(gui.create(plugin, api, floating)) << api << floating;
  EXPECT_FALSE(gui.create(plugin, nullptr, false));
  const char* api = nullptr;
  bool floating = true;
  EXPECT_FALSE(gui.get_preferred_api(plugin, &api, nullptr));
  EXPECT_TRUE(gui.get_preferred_api(plugin, &api, &floating));
  EXPECT_STREQ(api, "x11");
  EXPECT_FALSE(floating);

  uint32_t w = 0, h = 0;
  // Before create there is no editor to hold a size or a scale, so all three calls fail.
  EXPECT_FALSE(gui.get_size(plugin, &w, &h));
  EXPECT_FALSE(gui.set_size(plugin, 900, 500));
  EXPECT_FALSE(gui.set_scale(plugin, 2.0));
  ASSERT_TRUE(gui.create(plugin, "x11", false));
  // Kept to compare addresses: a second create reports success but must not build a new editor.
  EditorState* first = p.slot.editor->editor.get();
  EXPECT_TRUE(gui.create(plugin, "x11", false));
  EXPECT_EQ(p.slot.editor->editor.get(), first);  // the first editor stays untouched
  EXPECT_TRUE(gui.get_size(plugin, &w, &h));
  EXPECT_EQ(std::tie(w, h), std::make_tuple(1040u, 640u));
  EXPECT_FALSE(gui.get_size(plugin, nullptr, &h));
  EXPECT_TRUE(gui.can_resize(plugin));
  clap::clap_gui_resize_hints hints{};
  EXPECT_TRUE(gui.get_resize_hints(plugin, &hints));
  EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically && !hints.preserve_aspect_ratio);
  EXPECT_FALSE(gui.set_parent(plugin, nullptr));
  // No parent has been accepted, so showing fails too.
  EXPECT_FALSE(gui.show(plugin));
  EXPECT_FALSE(gui.set_transient(plugin, nullptr));
  gui.destroy(plugin);
  EXPECT_EQ(p.slot.editor, nullptr);
  gui.destroy(plugin);  // nothing left to destroy
}

TEST(GuiExtension, SizesClampRoundAndAreRemembered) {
  FakePlugin p("resonance");
  const auto& gui = p.gui();
  const clap::clap_plugin* plugin = &p.plugin;
  ASSERT_TRUE(gui.create(plugin, "x11", false));
  uint32_t w = 0, h = 0;
  // A size out of range is clamped and still reported as success; the host learns the real one
  // from get_size.
  EXPECT_TRUE(gui.set_size(plugin, 100, 100));
  gui.get_size(plugin, &w, &h);
  EXPECT_EQ(std::tie(w, h), std::make_tuple(800u, 480u));

  EXPECT_FALSE(gui.set_scale(plugin, 0.0));
  EXPECT_FALSE(gui.set_scale(plugin, -1.0));
  // NaN compares false with everything, so a test for scale <= 0 alone would let it through.
  EXPECT_FALSE(gui.set_scale(plugin, std::nan("")));
  EXPECT_EQ(p.slot.editor->scale, 1.0);
  EXPECT_TRUE(gui.set_scale(plugin, 1.5));
  // In points this is 3000 / 1.5 = 2000 and 2000 / 1.5 = 1333.3, stored as 1333. Going back, 1333
  // * 1.5 = 1999.5 rounds to 2000, so the host reads the size it set.
  EXPECT_TRUE(gui.set_size(plugin, 3000, 2000));
  EXPECT_EQ(std::tie(p.slot.editor->width, p.slot.editor->height), std::make_tuple(2000u, 1333u));
  gui.get_size(plugin, &w, &h);
  EXPECT_EQ(std::tie(w, h), std::make_tuple(3000u, 2000u));

  EXPECT_TRUE(gui.set_scale(plugin, 2.0));
  // At scale 2.0 the limit of 2400 x 1500 points becomes 4800 x 3000 pixels.
  w = h = 5000;
  EXPECT_TRUE(gui.adjust_size(plugin, &w, &h));
  EXPECT_EQ(std::tie(w, h), std::make_tuple(4800u, 3000u));
  EXPECT_FALSE(gui.adjust_size(plugin, &w, nullptr));
  EXPECT_EQ(std::tie(p.slot.editor->width, p.slot.editor->height), std::make_tuple(2000u, 1333u));  // not stored
  gui.destroy(plugin);

  // Without an editor the proposal is clamped as logical points.
  w = 10, h = 10;
  EXPECT_TRUE(gui.adjust_size(plugin, &w, &h));
  EXPECT_EQ(std::tie(w, h), std::make_tuple(800u, 480u));

  // A new editor, also of a second instance, opens at the size set last for the device.
  FakePlugin q("resonance");
  ASSERT_TRUE(q.gui().create(&q.plugin, "x11", false));
  q.gui().get_size(&q.plugin, &w, &h);
  // The size is remembered in points and the scale is not: the new editor starts at 1.0, so pixels
  // equal points here.
  EXPECT_EQ(std::tie(w, h), std::make_tuple(2000u, 1333u));
  FakePlugin other("vocoder");
  ASSERT_TRUE(other.gui().create(&other.plugin, "x11", false));
  other.gui().get_size(&other.plugin, &w, &h);
  EXPECT_EQ(std::tie(w, h), std::make_tuple(1040u, 640u));
}

TEST(GuiExtension, ClosingSettlesWhatTheEditorOwes) {
  FakePlugin p("resonance");
  const clap::clap_plugin* plugin = &p.plugin;
  ASSERT_TRUE(p.gui().create(plugin, "x11", false));
  EditorState& editor = *p.slot.editor->editor;
  editor.open_gestures = {3, 5};
  // Due far in the future; closing has to send them at once, as no later frame will.
  editor.audition_note_offs = {{60, 100.0}, {64, 100.0}};
  // The editor reference is dead after this call. The link is shared with p, so its queue can
  // still be read.
  p.gui().destroy(plugin);
  const auto events = test::drain(p.link->event_queue());
  // Gestures end newest first, then the note-offs follow in their listed order.
  const std::vector<EditorEvent> want = {EditorEvent::end(5), EditorEvent::end(3), EditorEvent::note_off(60),
                                         EditorEvent::note_off(64)};
  EXPECT_EQ(events, want);
  EXPECT_EQ(p.link->flush_requests, 1);
  EXPECT_EQ(p.link->forced_rebuilds, 1);

  // Nothing owed: no flush request.
  ASSERT_TRUE(p.gui().create(plugin, "x11", false));
  p.gui().destroy(plugin);
  EXPECT_EQ(p.link->flush_requests, 1);
  // Closing forces a rebuild even when nothing was owed, unlike the flush request.
  EXPECT_EQ(p.link->forced_rebuilds, 2);
}

}  // namespace
}  // namespace hm
