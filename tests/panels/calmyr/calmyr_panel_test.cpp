// Calmyr's editor frame and PRESETS page drawn headless at the editor's sizes and odd ones, and
// what their clicks send: preset steps, loads with an audition note, stars and saves.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <cctype>
#include <fstream>
#include <sstream>
#include <variant>
#include <vector>

#include "engine/dsp/calmyr/calmyr_presets.h"
#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/presets/user_presets.h"
#include "engine/registry/registry.h"
#include "panels/calmyr/calmyr_panel.h"
#include "panels/support/imgui_harness.h"
#include "panels/support/panel_edits.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {
namespace fs = std::filesystem;

// Binary mode keeps carriage returns and a missing final newline as they are, so the favourites
// tests can compare exact bytes. A file that can't be opened reads as an empty string.
std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class CalmyrPanelTest : public testing::PanelEditTest {
 protected:
  CalmyrPanelTest() : PanelEditTest("calmyr") {
    std::string tmpl = (fs::temp_directory_path() / "hm-calmyr-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it gets the string's own writable buffer.
    // Each test thus has a folder of its own.
    dir = mkdtemp(tmpl.data());
    // Set before the first frame, so that the presets and favourites the panel reads and writes
    // stay inside dir. The variable belongs to the whole process, which is why the destructor
    // unsets it.
    setenv("QUORVANE_SETTINGS_DIR", dir.c_str(), 1);
    rect = {{0, 0}, {1280, 760}};
  }
  ~CalmyrPanelTest() override {
    unsetenv("QUORVANE_SETTINGS_DIR");
    fs::remove_all(dir);
  }

  // In browser-only mode the page starts at the corner of rect, which is what card() and the star
  // and row positions count from. The whole panel puts its header and margins first, as stepper()
  // expects.
  void draw(PanelCtx& ctx) override {
    if (browser_only)
      calmyr_preset_browser(ctx, ImGui::GetWindowDrawList(), rect, "plugin", state, loaded_name);
    else
      calmyr_panel(ctx, ImGui::GetWindowDrawList(), rect, "plugin", hold, state);
  }

  // Goes straight to the instance's state text, as if the host had restored it, with no click
  // involved.
  void load(std::string_view name) { inst.replace_state_text(CalmyrState{std::string(name)}.to_json()); }
  // Missing text, text that doesn't parse and a state with no preset all answer "Init", the same
  // as a state that names it.
  std::string loaded() {
    const auto& t = inst.state_text();
    const auto st = t ? CalmyrState::from_json(*t) : std::nullopt;
    return st && st->preset ? *st->preset : "Init";
  }
  // The stepper's buttons sit right of the logo text, whose width the font decides.
  ImVec2 stepper(int i) {
    // Button 0 steps back and button 1 forward. Their centres are 30 and 56 points right of the
    // logo's end: a gap of 18, a pitch of 26 and half of a 24 wide button.
    const float logo = 52.0f + text_size(FontFamily::proportional, 13.0f, "C A L M Y R").x;
    return {logo + 18.0f + 26.0f * i + 12.0f, 27.0f};
  }

  // A click whose events are kept whole, audition notes included.
  std::vector<EditorEvent> press(ImVec2 p) {
    // The first frame only hovers, so the second is a fresh press on an item already under the
    // pointer, and the third lets go.
    for (bool down : {false, true, false}) frame(p.x, p.y, down);
    return inst.drain();
  }

  fs::path favourites() const { return dir / "presets" / "calmyr" / "calmyr-favourites.txt"; }
  // Card k of a grid (ix0 + 162, iy0 + 28) at the column pitch p.
  ImVec2 card(const Rect& page, int column, int row, float p) {
    // For a page at the origin, column 0 of row 0 gives (212, 86). That is well left of and below
    // the card's star, so the click loads the preset instead of starring it.
    return {page.min.x + 10.0f + 162.0f + column * p + 40.0f, page.min.y + 28.0f + 28.0f + row * 48.0f + 30.0f};
  }

  fs::path dir;
  // Written by the panel while it draws: it starts at 0 and the drawing test expects it above 0
  // afterwards.
  float hold = 0.0f;
  // Kept from frame to frame like the real panel's state, so a test can set a scroll, name or
  // category directly before it clicks.
  CalmyrPanelState state;
  bool browser_only = false;
  // What the browser page is told is loaded. No test sets it, and loaded() asks the instance
  // instead.
  std::string loaded_name = "Init";
};

TEST(CalmyrBody, ChoiceBySize) {
  // Each threshold is held from both sides: 390 and 389 tall part full from strip, 900 and 899
  // wide part strip from compact, 360 and 359 tall part stacked from side by side. The last row
  // shows that open presets win over a size far too small for the others.
  const struct {
    bool open;
    float w, h;
    CalmyrBody body;
  } cases[] = {{false, 1260, 390, CalmyrBody::full},          {false, 1260, 389, CalmyrBody::strip},
               {false, 900, 389, CalmyrBody::strip},          {false, 899, 389, CalmyrBody::compact_stacked},
               {false, 899, 360, CalmyrBody::compact_stacked}, {false, 899, 359, CalmyrBody::compact_side},
               {true, 300, 100, CalmyrBody::presets}};
  for (const auto& c : cases) EXPECT_EQ(calmyr_body_choice(c.open, c.w, c.h), c.body) << c.w << "x" << c.h;
}

// Exactly 0.7 must not be red, so the comparison has to be strict.
TEST(CalmyrLevel, RedOnlyAboveSevenTenths) {
  EXPECT_EQ(calmyr_level_colour(0.71f), rgb(0xD93B4A));
  EXPECT_NE(calmyr_level_colour(0.7f), rgb(0xD93B4A));
  EXPECT_EQ(calmyr_level_colour(0.0f), rgb(0xFF5C35));
}

// With 10 of margin on either side as well, 920 by 452 leaves a body of 900 by 390 and 919 by 421
// one of 899 by 359, so the rects straddle the thresholds of ChoiceBySize. The last one is too
// small for any real layout and must still draw.
TEST_F(CalmyrPanelTest, DrawsEveryBodyAtEditorAndOddSizes) {
  // Header 44 + 8 and the inner margin 10 below: a body of height H needs a rect of H + 62.
  const std::vector<Rect> rects = {{{0, 0}, {1280, 800}}, {{0, 0}, {1260, 760}}, {{0, 0}, {1420, 800}},
                                   {{0, 0}, {920, 451}},  {{0, 0}, {920, 452}},  {{0, 0}, {919, 421}},
                                   {{0, 0}, {919, 422}},  {{0, 0}, {641, 333}},  {{3, 5}, {121, 77}}};
  set("seq_on", 1);
  // The first pass draws with no device made here; the second has live readouts from a held note.
  for (int running = 0; running < 2; ++running) {
    if (running) {
      device = create_device("calmyr");
      device->prepare(48000.0f, 512);
      ParamMap p = default_param_map(device_info("calmyr")->params);
      // The device is fed from its own map, so the seq_on set on the instance above has to be
      // repeated here.
      p["seq_on"] = 1;
      device->apply_params(p);
      std::vector<float> left(512), right(512);
      const NoteEvent on{0, 0x90, 60, 100, 3};
      // 30 blocks of 512 at 48000 Hz are 0.32 s. Only the first block carries the note-on and no
      // note-off follows, so the key is still down when the readouts are drawn.
      for (int b = 0; b < 30; ++b) {
        ProcessContext pc;
        if (b == 0) pc.events = {&on, 1};
        device->process(left, right, pc);
      }
      meters = device->meters();
      load("Init");
    }
    for (const bool open : {false, true})
      for (const bool wide : {false, true}) {
        state.presets_open = open;
        state.wide_pattern = wide;
        frames_at(rects);
      }
  }
  EXPECT_GT(hold, 0.0f);
  // Drawing alone must send the host nothing, whatever the size or state.
  EXPECT_TRUE(inst.drain().empty());
}

TEST_F(CalmyrPanelTest, StepperWrapsBothWaysAndStartsFromTheFirstWhenNotFound) {
  const auto names = calmyr_factory_preset_names();
  // An assert, since names[2] is read below. With three names the plain step forward also differs
  // from a wrap.
  ASSERT_GT(names.size(), 2u);
  const struct {
    std::string from;
    int button;
    std::string to;
  } cases[] = {{names.back(), 1, names.front()},
               {names.front(), 0, names.back()},
               {names[1], 1, names[2]},
               {"Init", 0, names.front()}};
  // "Init" with the back button goes to the first name, not the last: a name that isn't in the
  // list has no neighbours, so both directions start at the front.
  for (const auto& c : cases) {
    load(c.from);
    frame(0, 0, false);
    click(stepper(c.button));
    EXPECT_EQ(loaded(), c.to) << c.from;
  }
  std::string other_case = names[1];
  // Flipping bit 0x20 swaps the case of an ASCII letter, 'A' (0x41) to 'a' (0x61). The cast to
  // unsigned char is needed because isalpha is undefined for negative values.
  for (char& ch : other_case)
    if (std::isalpha(static_cast<unsigned char>(ch))) ch = static_cast<char>(ch ^ 0x20);
  load(other_case);
  click(stepper(1));
  // Had the lookup ignored case, this would be names[2]. The flipped name counts as not found, so
  // the step lands on the first.
  EXPECT_EQ(loaded(), names.front());
}

TEST(CalmyrPresetEntries, SearchTagAndFavouriteFilters) {
  const std::vector<UserPreset> user = {{.name = "Foggy Lead", .about = "warm and slow", .tags = {"dark", "mono"}},
                                        {.name = "Zap", .tags = {"fx"}}};
  const std::size_t factory = calmyr_factory_presets().size();
  const std::vector<std::string> none;
  EXPECT_EQ(calmyr_preset_entries(user, "", std::nullopt, false, none).size(), factory + 2);
  // A search of blanks alone filters nothing, just like an empty one.
  EXPECT_EQ(calmyr_preset_entries(user, "   ", std::nullopt, false, none).size(), factory + 2);
  // Words match in any order, in any case and across fields: "SLOW" is in the about text and
  // "foggy" in the name. The double space between them adds no empty word that could spoil the
  // match. User presets come ahead of factory ones, hence front().
  const auto warm = calmyr_preset_entries(user, "SLOW  foggy", std::nullopt, false, none);
  ASSERT_FALSE(warm.empty());
  EXPECT_EQ(warm.front().name, "Foggy Lead");
  EXPECT_TRUE(warm.front().is_user);
  // A factory preset matches on its category word; a user preset never does on "user".
  const auto bass = calmyr_preset_entries(user, "bass", std::nullopt, false, none);
  EXPECT_TRUE(std::any_of(bass.begin(), bass.end(), [](const auto& e) { return e.category == "bass"; }));
  EXPECT_TRUE(calmyr_preset_entries(user, "user", std::nullopt, false, none).empty());
  const auto dark = calmyr_preset_entries(user, "", std::string("dark"), false, none);
  EXPECT_TRUE(std::all_of(dark.begin(), dark.end(), [](const auto& e) { return std::ranges::count(e.tags, "dark") == 1; }));
  // Tags compare with case, unlike the search: "Dark" must not bring up Foggy Lead, whose tag is
  // "dark". The check for empty comes first because front() needs an element.
  EXPECT_TRUE(calmyr_preset_entries(user, "", std::string("Dark"), false, none).empty() ||
              calmyr_preset_entries(user, "", std::string("Dark"), false, none).front().name != "Foggy Lead");
  // Favourites are matched by name, for user presets as well as factory ones.
  const std::vector<std::string> favs = {"Zap"};
  const auto starred = calmyr_preset_entries(user, "", std::nullopt, true, favs);
  ASSERT_EQ(starred.size(), 1u);
  EXPECT_EQ(starred.front().name, "Zap");
}

// Only the carriage return is stripped: "Brass  " keeps its trailing spaces. A line holding just
// "\r" becomes empty and goes, and the last line counts without a newline.
TEST(CalmyrFavourites, LinesDropCarriageReturnsAndBlanks) {
  EXPECT_EQ(calmyr_favourite_lines("Acid One\r\n\r\nBrass  \n\nLast"),
            (std::vector<std::string>{"Acid One", "Brass  ", "Last"}));
  EXPECT_TRUE(calmyr_favourite_lines("").empty());
}

TEST_F(CalmyrPanelTest, CardClickLoadsAndAuditionsAndColumnsFollowTheWidth) {
  browser_only = true;
  const auto names = calmyr_factory_preset_names();
  // The grid is 162 in from the card's content: a page 681 wide has a 499 grid, one column.
  for (const float w : {681.0f, 682.0f}) {
    rect = {{0, 0}, {w, 500}};
    frame(0, 0, false);
    const ImVec2 at = card(rect, 0, 0, 247.0f);
    // press() and not click(), because the audition note must be among the events that come back.
    const std::vector<EditorEvent> events = press({at.x + 247.0f, at.y});
    const std::string expect = w > 681.0f ? names[1] : names[0];
    EXPECT_EQ(loaded(), expect) << w;
    EXPECT_NE(std::find(events.begin(), events.end(), EditorEvent::note_on(60, 110)), events.end()) << w;
  }
  // With audition off the card is still clicked, but no note may go out.
  state.browser.audition = 0;
  const std::vector<EditorEvent> quiet = press(card(rect, 0, 0, 247.0f));
  EXPECT_EQ(std::find(quiet.begin(), quiet.end(), EditorEvent::note_on(60, 110)), quiet.end());
}

TEST_F(CalmyrPanelTest, CategoryRowsAndTagChipsNarrowTheGrid) {
  browser_only = true;
  rect = {{0, 0}, {681, 500}};
  // Rows of 28 (the content is 464 tall): "bass" is the fourth.
  state.browser.scroll = 30.0f;
  // Rows count from 0, so y is 28 + 84 + 12.5 = 124.5, inside category 3.
  click({40.0f, 28.0f + 3 * 28.0f + 12.5f});
  EXPECT_EQ(state.browser.category, 3u);
  // It stood at 30 before the click. A new category has to start at its top, or the card positions
  // below would be shifted.
  EXPECT_EQ(state.browser.scroll, 0.0f);
  press(card(rect, 0, 0, 493.0f));
  const auto first = calmyr_find_preset(loaded());
  // Asserted because std::get throws if the name wasn't found among the factory presets.
  ASSERT_TRUE(std::holds_alternative<const CalmyrPreset*>(first));
  EXPECT_EQ(std::get<const CalmyrPreset*>(first)->category, "bass");

  click({180.0f, 38.0f});  // the most common tag of the bass presets
  ASSERT_TRUE(state.browser.tag.has_value());
  const std::string tag = *state.browser.tag;
  // The tag narrows within the category: the first card must now satisfy both filters.
  press(card(rect, 0, 0, 493.0f));
  const CalmyrPreset* tagged = std::get<const CalmyrPreset*>(calmyr_find_preset(loaded()));
  EXPECT_EQ(tagged->category, "bass");
  EXPECT_EQ(std::ranges::count(tagged->tags, tag), 1);
  click({180.0f, 38.0f});  // the active tag's chip clears it
  EXPECT_FALSE(state.browser.tag.has_value());
  click({40.0f, 28.0f + 0 * 28.0f + 12.5f});
  EXPECT_EQ(state.browser.category, 0u);
}

TEST_F(CalmyrPanelTest, StarsRewriteTheFavouritesFile) {
  browser_only = true;
  rect = {{0, 0}, {681, 500}};
  const auto names = calmyr_factory_preset_names();
  // That is (645, 69), near the right end of the only card column at this width.
  const ImVec2 star{10.0f + 162.0f + 493.0f - 20.0f, 28.0f + 28.0f + 13.0f};
  fs::create_directories(favourites().parent_path());
  // Mixed line ends, the name twice and no final newline, to show how a rewrite tidies them. The
  // unnamed stream closes at the end of the statement, so the bytes are on disk before the page is
  // drawn.
  std::ofstream(favourites(), std::ios::binary) << names[0] << "\r\nOther\n" << names[0];
  frame(0, 0, false);
  click(star);  // the first of the two entries goes
  EXPECT_EQ(file_text(favourites()), "Other\n" + std::string(names[0]));
  // The second entry still made the preset a favourite, so this click removes again instead of
  // adding.
  click(star);
  EXPECT_EQ(file_text(favourites()), "Other");
  // Now it is absent, so the star adds it, at the end of the list and after "Other".
  click(star);
  EXPECT_EQ(file_text(favourites()), "Other\n" + std::string(names[0]));
  EXPECT_TRUE(inst.drain().empty());  // a star loads nothing
}

TEST_F(CalmyrPanelTest, StraysFromThePresetsFolderAreTakenIn) {
  fs::create_directories(dir / "presets" / "calmyr");
  std::ofstream(favourites(), std::ios::binary) << "A\nB";
  std::ofstream(dir / "presets" / "calmyr-favourites.txt", std::ios::binary) << "B\nC\n";
  CalmyrBrowserState b;
  // The stray's lines are appended to the list in order, and "B", which both files hold, is kept
  // once. The merged list is written back and the stray deleted, so a second read has nothing left
  // to merge.
  EXPECT_EQ(read_calmyr_favourites(b), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(file_text(favourites()), "A\nB\nC");
  EXPECT_FALSE(fs::exists(dir / "presets" / "calmyr-favourites.txt"));
}

TEST_F(CalmyrPanelTest, SaveOnlyOverNineEightyAndShowsTheUserCategory) {
  browser_only = true;
  // The narrow width has to go first: once 981 has saved the preset, the lookup would find it at
  // any width.
  for (const float w : {980.0f, 981.0f}) {
    rect = {{0, 0}, {w, 500}};
    // The blanks around the name are trimmed on saving, so the lookup below uses "Night Drive".
    state.browser.name = "  Night Drive ";
    state.browser.category = 5;
    frame(0, 0, false);
    // The button is placed from the right edge, so the same offset hits its spot at both widths.
    // At 980 the click must change nothing, neither category nor typed name.
    click({w - 317.0f, 14.0f});
    const bool saved = find_user_preset("calmyr", "Night Drive").has_value();
    EXPECT_EQ(saved, w > 980.0f) << w;
    EXPECT_EQ(state.browser.category, saved ? 2u : 5u) << w;
    EXPECT_EQ(state.browser.name.empty(), saved) << w;
  }
  // The saved preset is listed at once, first in the grid.
  frame(0, 0, false);
  // Must be set before it is dereferenced below.
  ASSERT_TRUE(state.browser.user_presets);
  ASSERT_EQ(state.browser.user_presets->size(), 1u);
  EXPECT_EQ(state.browser.user_presets->front().name, "Night Drive");
}

}  // namespace
}  // namespace hm
