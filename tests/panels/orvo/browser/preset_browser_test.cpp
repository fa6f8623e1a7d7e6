// The PRESETS view headless over the factory list: opening on the loaded preset, the keys while
// the search field has focus, tag chips, stars, loads and saves, and frames at odd sizes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/dsp/orvo/presets/factory_presets.h"
#include "engine/dsp/orvo/state/orvo_state.h"
#include "engine/presets/user_presets.h"
#include "panels/orvo/browser/preset_browser.h"
#include "panels/orvo/page/orvo_page.h"
#include "panels/orvo/panel_state.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {
namespace fs = std::filesystem;

// Toolkit key indices the fixture maps the browser's keys to.
enum Key : int { kDown = 1, kUp, kPageDown, kPageUp, kEnter, kEscape };

// Draws the browser alone, or the whole page when whole_panel is set, at 1280 x 760 over a fresh
// settings folder. View 3 is the browser. The folder and the key map are set in the constructor
// because the first frame already reads them.
class OrvoBrowserView : public testing::PanelEditTest {
 protected:
  OrvoBrowserView() : PanelEditTest("orvo") {
    std::string tmpl = (fs::temp_directory_path() / "hm-orvo-browser-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    setenv("QUORVANE_SETTINGS_DIR", dir.c_str(), 1);
    editor.command_log.emplace();
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_DownArrow] = kDown;
    io.KeyMap[ImGuiKey_UpArrow] = kUp;
    io.KeyMap[ImGuiKey_PageDown] = kPageDown;
    io.KeyMap[ImGuiKey_PageUp] = kPageUp;
    io.KeyMap[ImGuiKey_Enter] = kEnter;
    io.KeyMap[ImGuiKey_Escape] = kEscape;
    rect = {{0, 0}, {1280, 760}};
    state.view = 3;
    state.previous_view = 1;
  }
  ~OrvoBrowserView() override {
    unsetenv("QUORVANE_SETTINGS_DIR");
    fs::remove_all(dir);
  }
  void draw(PanelCtx& ctx) override {
    if (whole_panel)
      orvo_panel(ctx, ImGui::GetWindowDrawList(), rect, "plugin", ctx.command_context(), peaks, state);
    else if (state.view == 3)
      orvo_preset_browser(ctx, ImGui::GetWindowDrawList(), state, rect, "plugin", compact);
  }
  // One frame with the key down and one with it up, so the next press of the same key counts as
  // new. The mouse stays unpressed at (5, 700), left of the list.
  void press(Key k) {
    ImGui::GetIO().KeysDown[k] = true;
    frame(5, 700, false);
    ImGui::GetIO().KeysDown[k] = false;
    frame(5, 700, false);
  }
  void load(std::string_view name) {
    OrvoState st;
    st.preset = std::string(name);
    inst.replace_state_text(OrvoState::to_json(st));
  }
  std::vector<RunCommand>& commands() { return *editor.command_log; }
  // selected is a position in filtered, which in turn holds indices into entries. value() and at()
  // throw when nothing is selected or the position is out of range. The reference lasts only until
  // the entries are rebuilt.
  const std::string& selected_name() {
    const PresetList& l = state.browser.list;
    return l.entries[l.filtered.at(l.selected.value())].name;
  }

  fs::path dir;
  OrvoPanelState state;
  std::array<float, 2> peaks{};
  bool whole_panel = false;
  bool compact = false;
};

TEST_F(OrvoBrowserView, OpensOnTheLoadedPresetAndScrollsToIt) {
  const auto& factory = factory_presets();
  ASSERT_GT(factory.size(), 11u);
  state.preset_name = std::string(factory[10].name);
  // Rows are 44 px high, so row 10 starts at 440 and a scroll of 320 leaves it 120 px below the
  // top. Row 2 starts at 88, less than that, so the scroll stays at 0.
  frame(5, 700, false);
  EXPECT_EQ(state.browser.list.selected, 10u);
  EXPECT_EQ(state.browser.scroll, 320.0f);
  EXPECT_TRUE(state.browser.built);

  state.browser.built = false;
  state.preset_name = std::string(factory[2].name);
  frame(5, 700, false);
  EXPECT_EQ(state.browser.list.selected, 2u);
  EXPECT_EQ(state.browser.scroll, 0.0f);
}

TEST_F(OrvoBrowserView, KeysActWhileTheSearchFieldHasFocus) {
  frame(5, 700, false);  // opening focuses the field
  // The requested focus is active only in a following frame, and the character needs a focused
  // field to land in.
  frame(5, 700, false);
  ImGui::GetIO().AddInputCharacter('b');
  frame(5, 700, false);
  EXPECT_TRUE(ImGui::GetIO().WantTextInput);
  EXPECT_EQ(state.browser.list.query, "b");
  ASSERT_FALSE(state.browser.list.selected);

  press(kUp);  // no selection yet: the first row
  EXPECT_EQ(state.browser.list.selected, 0u);
  press(kPageDown);
  EXPECT_EQ(state.browser.list.selected, 10u);
  // A key move leaves the audition waiting after the two frames of press, whereas a click on a row
  // has already sent it by then.
  ASSERT_TRUE(state.browser.pending_audition);
  EXPECT_EQ(state.browser.pending_audition->name, selected_name());

  // Copied, since the reference points into the entries and pressing Enter runs further frames.
  const std::string name = selected_name();
  press(kEnter);
  ASSERT_FALSE(commands().empty());
  EXPECT_EQ(commands().back().name, "synth_patch");
  EXPECT_EQ(commands().back().args, (Json{{"track", "plugin"}, {"preset", name}}));
  EXPECT_TRUE(ImGui::GetIO().WantTextInput);  // Enter never reached the field
  EXPECT_EQ(state.browser.list.query, "b");

  // Escape goes back to previous_view, 1 here, and clears built so that the next visit opens
  // afresh.
  press(kEscape);
  EXPECT_EQ(state.view, 1);
  EXPECT_FALSE(state.browser.built);
  EXPECT_EQ(state.browser.list.query, "b");  // Escape did not revert the field either
}

TEST_F(OrvoBrowserView, PageKeysStopAtTheEnds) {
  state.browser.list.query = "pad";
  frame(5, 700, false);
  const std::size_t n = state.browser.list.filtered.size();
  // The count is unsigned, so n - 3 needs enough rows. From there a page of ten passes the end in
  // a short list, and the selection stops at n - 1.
  ASSERT_GT(n, 7u);
  state.browser.list.selected = n - 3;
  press(kPageDown);
  EXPECT_EQ(state.browser.list.selected, n - 1);
  press(kDown);
  EXPECT_EQ(state.browser.list.selected, n - 1);
  state.browser.list.selected.reset();
  press(kEnter);  // nothing selected: nothing loads
  EXPECT_TRUE(commands().empty());
}

TEST_F(OrvoBrowserView, TagChipsAddToTheQuery) {
  state.browser.list.query = "bass";
  frame(5, 700, false);
  const auto& tags = state.browser.list.tag_counts;
  ASSERT_FALSE(tags.empty());
  for (const auto& [tag, count] : tags) EXPECT_NE(tag, "bass");
  const std::string first = tags.front().first;
  // The first chip starts at the search box's left (206 + 10) under the box.
  click({216 + 12, 32 + 8 + 10});
  EXPECT_EQ(state.browser.list.query, "bass " + first);
  state.browser.list.query = "  ";
  // Dropping the key makes the next frame filter again for the query set here.
  state.browser.list.cache_key.reset();
  frame(5, 700, false);
  click({216 + 12, 32 + 8 + 10});
  EXPECT_EQ(state.browser.list.query.substr(0, 2), "  ");
  // A query of blanks keeps its two spaces and gets the tag directly after them, where "bass" got
  // a separating space.
  EXPECT_EQ(state.browser.list.query.find(' ', 2), std::string::npos);  // no space before the tag
}

TEST_F(OrvoBrowserView, SaveTrimsIgnoresBlanksAndShowsYours) {
  frame(5, 700, false);
  const ImVec2 save{1280 - 10 - 35, 760 - 8 - 62 + 31};
  state.browser.save_name = "   ";
  click(save);
  EXPECT_TRUE(commands().empty());
  state.browser.save_name = "  Night Pad ";
  click(save);
  ASSERT_EQ(commands().size(), 1u);
  EXPECT_EQ(commands()[0].name, "synth_preset_save");
  EXPECT_EQ(commands()[0].args, (Json{{"track", "plugin"}, {"name", "Night Pad"}}));
  EXPECT_TRUE(state.browser.save_name.empty());
  EXPECT_EQ(state.browser.list.filter.kind, FilterKind::User);
  frame(5, 700, false);
  ASSERT_EQ(state.browser.list.filtered.size(), 1u);
  EXPECT_EQ(state.browser.list.entries[state.browser.list.filtered[0]].name, "Night Pad");
  EXPECT_TRUE(state.browser.list.entries[state.browser.list.filtered[0]].is_user);
}

TEST_F(OrvoBrowserView, StarsAndClicksOnRows) {
  frame(5, 700, false);
  // Rows begin at 68 and are 44 px high, so the star click lands at y 88 in row 0 and the later
  // click at y 132 in row 1.
  const float top = 32 + 36;  // tag chips are shown
  const std::string first(factory_presets()[0].name);
  click({216 + 16 - 2, top + 20});  // the first row's star
  EXPECT_EQ(state.browser.list.favourites, std::vector<std::string>{first});
  EXPECT_FALSE(state.browser.list.selected);  // the row's own click is ignored
  EXPECT_EQ(commands().back().name, "sound_favorite");
  click({500, top + 44 + 20});
  EXPECT_EQ(state.browser.list.selected, 1u);
  // Queued at the frame's time and sent as a job at the end of that frame.
  EXPECT_FALSE(state.browser.pending_audition);
  EXPECT_TRUE(state.browser.preview_in_flight);
  EXPECT_TRUE(state.browser.preview_playing);
}

TEST_F(OrvoBrowserView, ReadsThePresetFolderOnlyWhenItOpens) {
  // Saved before the first frame, because that frame is the one that reads the folder.
  ASSERT_TRUE(save_user_preset({.name = "Mine", .type = "orvo", .category = "", .about = "", .tags = {}, .params = {}, .state = {}}).ok());
  frame(5, 700, false);
  EXPECT_EQ(orvo_browser_filter_count(state.browser.list, {FilterKind::User}), 1u);
  // With the folder gone the count stays 1 through three frames, which shows that the list comes
  // from memory until built is cleared.
  fs::remove_all(dir / "presets");
  for (int i = 0; i < 3; ++i) frame(5, 700, false);
  EXPECT_EQ(orvo_browser_filter_count(state.browser.list, {FilterKind::User}), 1u);
  state.browser.built = false;  // as when the page opens again
  frame(5, 700, false);
  EXPECT_EQ(orvo_browser_filter_count(state.browser.list, {FilterKind::User}), 0u);
}

TEST_F(OrvoBrowserView, EmptyFavouritesSayHowToAddOne) {
  state.browser.list.filter = {FilterKind::Fav};
  state.browser.list.query = "bass";
  frame(5, 700, false);
  EXPECT_TRUE(state.browser.list.filtered.empty());
  EXPECT_GT(vertices, 0);
}

TEST_F(OrvoBrowserView, DrawsAtOddSizes) {
  for (bool c : {false, true}) {
    compact = c;
    // The sizes go down to 1 x 1, far below the 206 px at which the search box starts, and the
    // last one has an origin away from zero, which exercises positions relative to the rect.
    const Rect sizes[] = {{{0, 0}, {1280, 760}}, {{0, 0}, {1081, 500}}, {{0, 0}, {600, 300}},
                          {{0, 0}, {90, 40}},    {{0, 0}, {1, 1}},      {{20, 30}, {2600, 1500}}};
    frames_at(sizes);
  }
  whole_panel = true;
  const Rect panels[] = {{{0, 0}, {1280, 800}}, {{0, 0}, {779, 800}}, {{0, 0}, {1280, 429}},
                         {{0, 0}, {300, 120}},  {{0, 0}, {2, 2}},     {{0, 0}, {1600, 1000}}};
  frames_at(panels);
  state.view = 0;
  frames_at(panels);
}

}  // namespace
}  // namespace hm
