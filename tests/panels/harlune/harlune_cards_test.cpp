// The chord tool's cards: library filters, the browser's grid and lists, the progressions card,
// the sound cards' values and the trigger-key card, and what their clicks send the host.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/commands/running_instances.h"
#include "engine/dsp/tap/tap.h"
#include "engine/harlune/device.h"
#include "engine/harlune/library.h"
#include "panels/harlune/harlune_panel.h"
#include "panels/harlune/harlune_sections.h"
#include "panels/harlune/library_filter.h"
#include "panels/kit/titled_card.h"
#include "panels/support/panel_edits.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// The chord lists stay empty, since the filters under test read the name, genre, moods, about text
// and key label. The key is fixed at D minor so that a query can hit that label, and std::get
// throws if the name does not parse, which ends the test there.
ChordSet a_set(std::string name, std::string genre, std::vector<std::string> moods, std::string about = "") {
  ChordSet s;
  s.name = std::move(name);
  s.genre = std::move(genre);
  s.moods = std::move(moods);
  s.about = std::move(about);
  s.key = std::get<Key>(parse_key("D minor"));
  return s;
}

TEST(HarluneFilters, GenreMoodAndQuery) {
  const ChordSet warehouse = a_set("Warehouse Keys", "techno", {"dark", "hypnotic"}, "Stabs for a long night");
  Progression party;
  party.name = "House Party";
  party.genre = "techno";
  party.moods = {"dark"};
  party.chords = {{"i7", 4}, {"bVI", 4}};
  // "house" finds the set by its name, but not a progression of another genre.
  EXPECT_TRUE(set_matches(warehouse, "house", std::nullopt, std::nullopt));
  EXPECT_FALSE(progression_matches(party, "house", std::nullopt, std::nullopt));
  // The genre is compared without regard to case or outer spaces, unlike the browser's genre rows
  // in the next test.
  EXPECT_TRUE(progression_matches(party, " Techno ", std::nullopt, std::nullopt));
  // Every word of a query, however spaced, in the haystack (the key label included).
  EXPECT_TRUE(set_matches(warehouse, std::nullopt, std::nullopt, "NIGHT    d minor"));
  // "night" is in the about text but "major" is nowhere, and one missing word rejects the set.
  EXPECT_FALSE(set_matches(warehouse, std::nullopt, std::nullopt, "night   major"));
  // A query of nothing but whitespace holds no words, so there is nothing that could be missing.
  EXPECT_TRUE(set_matches(warehouse, std::nullopt, std::nullopt, " \t "));
  // The words may come in any order and from different fields: "bvi" from the chords, "party" from
  // the name.
  EXPECT_TRUE(progression_matches(party, std::nullopt, std::nullopt, "bvi party"));  // the chords as written
  EXPECT_EQ(progression_chord_text(party), "i7 bVI");
  // A mood is one whole mood word, in any case and spacing.
  EXPECT_TRUE(set_matches(warehouse, std::nullopt, "DARK ", std::nullopt));
  EXPECT_FALSE(set_matches(warehouse, std::nullopt, "dar", std::nullopt));
  EXPECT_TRUE(set_matches(warehouse, "", "", ""));
}

TEST(HarluneFilters, SetsByGenreRowAndLibraryGenres) {
  const std::vector<ChordSet> sets = {a_set("A", "house", {"dark"}), a_set("B", "techno", {"happy"}),
                                      a_set("C", "house", {"happy"})};
  // The row "all" stands for no genre filter, so the mood alone narrows the next call to B and C.
  EXPECT_EQ(filter_sets(sets, "all", std::nullopt, std::nullopt).size(), 3u);
  EXPECT_EQ(filter_sets(sets, "all", "happy", std::nullopt).size(), 2u);
  const auto house = filter_sets(sets, "house", "happy", std::nullopt);
  ASSERT_EQ(house.size(), 1u);
  EXPECT_EQ(house[0]->name, "C");
  EXPECT_TRUE(filter_sets(sets, "House", std::nullopt, std::nullopt).empty());  // rows compare bytes

  const std::vector<std::string> genres = library_genres();
  // Sorted order comes first because the binary searches below depend on it; together with the
  // check for equal neighbours it makes the list strictly ascending.
  EXPECT_TRUE(std::is_sorted(genres.begin(), genres.end()));
  EXPECT_EQ(std::adjacent_find(genres.begin(), genres.end()), genres.end());
  for (const ChordSet& s : chord_sets()) EXPECT_TRUE(std::binary_search(genres.begin(), genres.end(), s.genre));
  for (const Progression& p : progressions()) EXPECT_TRUE(std::binary_search(genres.begin(), genres.end(), p.genre));
}

TEST(HarluneCardsLayout, BrowserAndProgressionsGrids) {
  EXPECT_EQ(set_grid_columns(299.0f), 1u);
  EXPECT_EQ(set_grid_columns(300.0f), 2u);
  // Eleven rows of 15.09 fill 166, so about 4 of the 170 points are not shared out. Two rows would
  // get over 80 each and are held at 22; eleven rows in 60 points would get about 5 and are held
  // at 14.
  EXPECT_NEAR(set_genre_row_height(170.0f, 11), 15.09f, 0.01f);
  EXPECT_EQ(set_genre_row_height(170.0f, 2), 22.0f);
  EXPECT_EQ(set_genre_row_height(60.0f, 11), 14.0f);
  // The second column arrives at exactly 840, and the count stays within 1 to 3 however narrow or
  // wide the card is.
  EXPECT_EQ(progression_columns(839.0f), 1u);
  EXPECT_EQ(progression_columns(840.0f), 2u);
  EXPECT_EQ(progression_columns(1680.0f), 3u);
  EXPECT_EQ(progression_columns(3000.0f), 3u);
  EXPECT_EQ(progression_columns(100.0f), 1u);
  // The chip stays marked for other spellings of its genre, so a set whose genre text differs from
  // the chip's label still lights it.
  EXPECT_TRUE(progression_chip_chosen("r&b", "R B"));
  EXPECT_TRUE(progression_chip_chosen("r&b", "rnb"));
  EXPECT_FALSE(progression_chip_chosen("r&b", "rock"));
}

TEST(HarluneCardsLayout, ChipRowsStopAtTheEdge) {
  testing::ImGuiHarness ui;
  // Chip widths come from measured text, which needs the toolkit's font and so a running frame. A
  // failed ASSERT inside the lambda returns from the lambda alone, which is enough here because
  // nothing follows it.
  ui.frame([] {
    std::vector<std::string_view> moods(std::begin(kHarluneMoods), std::end(kHarluneMoods));
    // A limit of 10000 lies far beyond the last chip, so this row is the uncut reference for the
    // limits below.
    const auto all = harlune_chip_row(moods, 0.0f, 0.0f, 10000.0f);
    ASSERT_EQ(all.size(), 12u);
    EXPECT_FLOAT_EQ(all[0].width(), 14.0f + text_width(FontFamily::proportional, 10.0f, "happy"));
    EXPECT_FLOAT_EQ(all[1].min.x, all[0].max.x + 4.0f);
    // A limit inside the third chip keeps two; one short of the first keeps none.
    EXPECT_EQ(harlune_chip_row(moods, 0.0f, 0.0f, all[2].max.x - 0.5f).size(), 2u);
    // The limit is inclusive: a chip whose right edge lies exactly on it is kept.
    EXPECT_EQ(harlune_chip_row(moods, 0.0f, 0.0f, all[2].max.x).size(), 3u);
    EXPECT_TRUE(harlune_chip_row(moods, 0.0f, 0.0f, all[0].max.x - 1.0f).empty());
  });
}

TEST(HarluneSoundCards, ValuesShown) {
  // The cell is the bass value plus one, because -1 means "Set" and takes the first cell; bass 2
  // therefore sits in cell 3.
  EXPECT_EQ(harlune_bass_cell(-1.0), 0u);
  EXPECT_EQ(harlune_bass_cell(0.0), 1u);
  EXPECT_EQ(harlune_bass_cell(2.0), 3u);
  // 0.3334 is less than 0.001 from one third, so a value that lost digits still finds its option.
  // 0.34 is almost 0.007 away and falls back to option 3.
  EXPECT_EQ(harlune_rate_option(0.3334), 2u);  // 1/8T
  EXPECT_EQ(harlune_rate_option(0.34), 3u);    // none within 0.001: 1/16
  EXPECT_EQ(harlune_rate_option(0.125), 5u);
  EXPECT_EQ(harlune_top_option(9.0), 5u);
  EXPECT_EQ(harlune_top_option(4.0), 0u);  // none of the values: Any
  // One table serves five formatters through a function pointer. The rows hold the edges: register
  // 35 is still "set" and 36 is the first note; 63.9 stays Eb4, so the fraction is dropped rather
  // than rounded up to 64; velocity changes from "played" to a number at 0.5; and a gate of 0.125,
  // or 12.5 percent, shows as 12.
  const struct {
    std::string (*text)(double);
    double v;
    const char* shown;
  } cases[] = {{harlune_register_text, 35, "set"},  {harlune_register_text, 36, "C2"},    {harlune_register_text, 63, "Eb4"},
               {harlune_register_text, 84, "C6"},   {harlune_register_text, 63.9, "Eb4"}, {harlune_velocity_text, 0.4, "played"},
               {harlune_velocity_text, 0.5, "0"},   {harlune_velocity_text, 100, "100"},  {harlune_gate_text, 0.125, "12%"},
               {harlune_gate_text, 0.5, "50%"},     {harlune_voices_text, 0.4, "set"},    {harlune_voices_text, 4, "4"},
               {harlune_octaves_text, 2, "2 oct"}};
  // The rows have no names, so a failure prints the value that was formatted.
  for (const auto& c : cases) EXPECT_EQ(c.text(c.v), c.shown) << c.v;
}

TEST(HarluneTriggerCard, SlotsOctavesAndControls) {
  // The 24 keys from the base note are numbered whites first: slots 0 to 13 are the fourteen
  // whites and 14 to 23 the ten blacks. Note 49 is the first black, hence 14; note 61 is the
  // sixth, hence 19. Notes 47 and 72 lie just outside the range and have no slot.
  EXPECT_EQ(trigger_key_slot(48, 48), 0u);
  EXPECT_EQ(trigger_key_slot(49, 48), 14u);
  EXPECT_EQ(trigger_key_slot(59, 48), 6u);
  EXPECT_EQ(trigger_key_slot(60, 48), 7u);
  EXPECT_EQ(trigger_key_slot(61, 48), 19u);
  EXPECT_EQ(trigger_key_slot(71, 48), 13u);
  EXPECT_FALSE(trigger_key_slot(72, 48));
  EXPECT_FALSE(trigger_key_slot(47, 48));
  // 59 is 6 above 53, and step 6 of an octave counted from C is its third black key, so the slot
  // is 14 + 2 = 16 although note 59 itself is a B.
  EXPECT_EQ(trigger_key_slot(59, 53), 16u);  // positions count from the base note
  // The pads do not follow slot order: position 7 jumps to slot 14, and position 12 comes back to
  // slot 7, from where 15 reaches slot 10.
  EXPECT_EQ(trigger_pad_slot(0), 0u);
  EXPECT_EQ(trigger_pad_slot(7), 14u);
  EXPECT_EQ(trigger_pad_slot(12), 7u);
  EXPECT_EQ(trigger_pad_slot(15), 10u);

  // A step is 12 notes, stopped at 0 and 96. 90 + 12 would be 102 and gives 96, but a value
  // already above 96 must not be pulled down by "+", while "−" still takes a full octave from it.
  EXPECT_EQ(harlune_octave_step(0, -1), 0);
  EXPECT_EQ(harlune_octave_step(90, 1), 96);
  EXPECT_EQ(harlune_octave_step(96, 1), 96);
  EXPECT_EQ(harlune_octave_step(100, 1), 100);  // from 97 up "+" leaves the value alone
  EXPECT_EQ(harlune_octave_step(97, 1), 97);
  EXPECT_EQ(harlune_octave_step(100, -1), 88);
  EXPECT_EQ(harlune_octave_step(48, -1), 36);

  // Width matters to the compact card alone, which needs more than 560 points for its title
  // controls; the full card has them even at 300.
  EXPECT_FALSE(trigger_title_controls(560.0f, true));
  EXPECT_TRUE(trigger_title_controls(561.0f, true));
  EXPECT_TRUE(trigger_title_controls(300.0f, false));
}

// Two channels are kept apart in these tests: clicks on parameters come back from click and pick
// as edits, while chord, set and progression requests land in the editor's command log, read
// through commands().
class HarluneCardsTest : public testing::PanelEditTest {
 protected:
  HarluneCardsTest() : PanelEditTest("harlune") {
    rect = {{0, 0}, {1280, 760}};
    // The log is an optional and has to be engaged before the first frame, because commands()
    // dereferences it without a check.
    editor.command_log.emplace();
    // The commands need a running device to reach. The member is already constructed when this
    // body runs, and it lives as long as the fixture.
    register_running_instance(running.instance());
    meters = running.meters();
  }
  void draw(PanelCtx& ctx) override {
    // The trigger card drawn alone is not given this context; it works from state.view. A test
    // therefore draws the whole panel once to fill the view, and again after changing a parameter,
    // before it sets trigger_only.
    const CommandContext context = ctx.command_context();
    if (trigger_only)
      trigger_key_card(ctx, ImGui::GetWindowDrawList(), *trigger_only, "plugin", state, keys, compact);
    else
      harlune_panel(ctx, ImGui::GetWindowDrawList(), rect, "plugin", context, state);
  }
  std::vector<RunCommand> commands() {
    // Moving out leaves the optional engaged with a spent vector, so a fresh log replaces it and
    // the next call returns just what was sent in between.
    std::vector<RunCommand> out = std::move(*editor.command_log);
    editor.command_log.emplace();
    return out;
  }
  HarluneBodyLayout body() { return harlune_body_layout(rect); }
  Rect trigger_inner() { return titled_card_inner(body().trigger); }
  // The point is the middle of the key's width and 8 above its bottom edge, below the reach of the
  // black keys. The base note is read from the view, so a frame must have been drawn. A note that
  // is not a white key gives an index past the last one and a point off the keyboard.
  ImVec2 white_key(int note) {
    const TriggerKeyboard kb = trigger_keyboard(trigger_inner(), state.view.base_note, false);
    const auto j = static_cast<float>(std::find(kb.whites.begin(), kb.whites.end(), note) - kb.whites.begin());
    return {trigger_inner().min.x + (j + 0.5f) * kb.u, kb.bottom - 8.0f};
  }
  // Near the top edge the black keys lie over the whites, so this point also shows which of the
  // two wins the press. A note without a black key gives the zero point.
  ImVec2 black_key(int note) {
    const TriggerKeyboard kb = trigger_keyboard(trigger_inner(), state.view.base_note, false);
    for (const auto& [n, x] : kb.blacks)
      if (n == note) return {x, kb.top + 6.0f};
    return {};
  }
  // A press and release on a point, every command it sent.
  std::vector<RunCommand> hold(ImVec2 p) {
    // One frame of hovering comes before the press. The button then stays down for two frames, so
    // a start repeated on a held frame would show up as an extra command.
    frame(p.x, p.y, false);
    frame(p.x, p.y, true);
    frame(p.x, p.y, true);
    frame(p.x, p.y, false);
    return commands();
  }

  HarluneDevice running;
  HarlunePanelState state;
  // When set, draw() shows the trigger card alone in this rectangle; when empty, it shows the
  // whole panel.
  std::optional<Rect> trigger_only;
  std::array<bool, 128> keys{};
  // Read only while trigger_only is set; the whole panel decides its own compactness from its
  // height.
  bool compact = false;
};

TEST_F(HarluneCardsTest, KeysAuditionTheirSlots) {
  frame(0, 0, false);
  // The notes and slots below are worked out from a base note of 48, so another default stops the
  // test here.
  ASSERT_EQ(state.view.base_note, 48);
  auto sent = hold(white_key(52));  // E3: the third main chord
  ASSERT_EQ(sent.size(), 2u);
  // The start carries a velocity and the stop does not; both name the slot, so the host knows
  // which chord ends.
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"slot", 2}, {"on", true}, {"velocity", 100}}));
  EXPECT_EQ(sent[1].args, (Json{{"track", "plugin"}, {"slot", 2}, {"on", false}}));
  sent = hold(black_key(61));  // C#4: the first rich colour chord, over the white keys
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].args["slot"], 19);
  EXPECT_EQ(sent[1].args["on"], false);
  sent = hold(white_key(60));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].args["slot"], 7);
  EXPECT_TRUE(inst.drain().empty());
}

TEST_F(HarluneCardsTest, KeyHeldWhileItsPadIsNotKeepsOneAudition) {
  // Pad 1 and key C3 play the same slot: the pad, not held, must not end the key's chord.
  frame(0, 0, false);
  const ImVec2 k = white_key(48);
  frame(k.x, k.y, false);
  // Four held frames must still amount to a single start.
  for (int i = 0; i < 4; ++i) frame(k.x, k.y, true);
  const auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args["on"], true);
  frame(k.x, k.y, false);
  // The release adds one more command, the stop.
  EXPECT_EQ(commands().size(), 1u);
}

TEST_F(HarluneCardsTest, TitleRowControlsAreGestures) {
  frame(0, 0, false);
  const Rect t = body().trigger;
  // The title row's controls are placed from the card's right edge, so each click below is an
  // offset from cx1 at the row's middle height.
  const float cx1 = t.max.x, cy = t.min.y + 12.5f;
  auto edit = click({cx1 - 250.0f, cy});  // "+"
  ASSERT_EQ(edit.size(), 1u);
  EXPECT_EQ(edit[pos("base_note")], 60.0);
  edit = click({cx1 - 272.0f, cy});  // "−"
  EXPECT_EQ(edit[pos("base_note")], 48.0);
  set("base_note", 100);
  // A frame passes between the change and the click so that the card works from the new value and
  // not from the view of the previous frame.
  frame(0, 0, false);
  EXPECT_TRUE(click({cx1 - 250.0f, cy}).empty());  // "+" at 100 leaves it
  set("base_note", 0);
  frame(0, 0, false);
  EXPECT_TRUE(click({cx1 - 272.0f, cy}).empty());  // "−" at 0: already the lowest
  edit = pick({{cx1 - 232.0f, t.min.y + 4.0f}, {cx1 - 114.0f, t.min.y + 21.0f}}, 2);
  ASSERT_EQ(edit.size(), 1u);
  EXPECT_EQ(edit[pos("outside")], 2.0);
  edit = click({cx1 - 30.0f, cy});  // "Pads"
  EXPECT_EQ(edit[pos("layout")], 1.0);
  // The edit takes effect in the view with the next frame; after that the same point that held "+"
  // must do nothing.
  frame(0, 0, false);
  EXPECT_TRUE(state.view.pads_layout);
  EXPECT_TRUE(click({cx1 - 250.0f, cy}).empty());  // no octave buttons in the pads layout
  EXPECT_TRUE(commands().empty());
}

TEST_F(HarluneCardsTest, CompactCardOf560HasNoTitleControlsAndSeparatorAfterSeventhWhite) {
  frame(0, 0, false);  // the view
  compact = true;
  // 580 - 20 is 560, the widest compact card that still goes without title controls.
  trigger_only = Rect{{20, 20}, {580, 200}};
  frame(0, 0, false);
  // These are the places of "+" and "Pads" in the full card, measured from the right edge as in
  // the test above.
  EXPECT_TRUE(click({580.0f - 250.0f, 32.5f}).empty());
  EXPECT_TRUE(click({580.0f - 30.0f, 32.5f}).empty());

  // The full card from base note 53 (F3): the separator still after the seventh white key.
  compact = false;
  set("base_note", 53);
  // The whole panel has to be drawn for the view to take up base note 53; the card alone is put
  // back afterwards.
  trigger_only.reset();
  frame(0, 0, false);
  ASSERT_EQ(state.view.base_note, 53);
  trigger_only = Rect{{20, 20}, {800, 220}};
  const Rect in = titled_card_inner(*trigger_only);
  const TriggerKeyboard kb = trigger_keyboard(in, 53, false);
  ASSERT_EQ(kb.whites.size(), 14u);
  // Eight whites in, the keyboard has gone one octave: 53 + 12 = 65.
  EXPECT_EQ(kb.whites[7], 65);  // F4
  EXPECT_FLOAT_EQ(kb.top, in.min.y + 20.0f);
  bool separator = false;
  ui.frame([&] {
    PanelCtx ctx(inst, editor, meters, 0.0);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The card is drawn by hand here so that the vertices it adds can be told from those already
    // in the list.
    const int before = dl->VtxBuffer.Size;
    trigger_key_card(ctx, dl, *trigger_only, "plugin", state, keys, false);
    // The separator is recognised by its colour alone, so nothing else in this card may use
    // exactly this colour and alpha, or the position check would fail on it.
    const ImU32 colour = im(with_alpha(rgb(0x377D8C), 178.0f / 255.0f));
    for (int v = before; v < dl->VtxBuffer.Size; ++v)
      if (dl->VtxBuffer[v].col == colour) {
        separator = true;
        // The vertices lie on either side of the line's centre, hence the tolerance of 1.5.
        EXPECT_NEAR(dl->VtxBuffer[v].pos.x, in.min.x + 7.0f * kb.u, 1.5f);
      }
  });
  // Without this flag the loop would also pass if no separator had been drawn at all.
  EXPECT_TRUE(separator);
}

TEST_F(HarluneCardsTest, SoundCardsSetTheirParameters) {
  frame(0, 0, false);
  const auto cards = *body().sound_cards;
  const Rect arp = titled_card_inner(cards[2]);
  const float L = arp.min.x, T = arp.min.y, R = arp.max.x, q = 0.3f * (arp.width() - 8.0f);
  auto edit = pick({{L + q + 6.0f, T + 30.0f}, {R, T + 50.0f}}, 15);  // Bossa
  // Choosing a pattern also moves the arp to the mode that plays patterns, so one pick makes two
  // edits.
  ASSERT_EQ(edit.size(), 2u);
  EXPECT_EQ(edit[pos("arp")], 6.0);
  EXPECT_EQ(edit[pos("arp_pattern")], 15.0);
  edit = pick({{L, T + 30.0f}, {L + q, T + 50.0f}}, 2);
  // Option 2 writes one third, the value that harlune_rate_option maps back to option 2.
  EXPECT_NEAR(edit[pos("arp_rate")], 1.0 / 3.0, 1e-9);

  const Rect v = titled_card_inner(cards[0]);
  // The card has two columns with 12 points between them, and R2 is the left edge of the second.
  // Its bass control has four equal cells, with their centres at 0.125, 0.375, 0.625 and 0.875 of
  // the column's width h.
  const float h = (v.width() - 12.0f) / 2.0f, R2 = v.min.x + h + 12.0f;
  edit = click({R2 + h * 0.125f, v.min.y + 22.0f});  // BASS "Set"
  EXPECT_EQ(edit.size(), 0u);  // already Set by default: no change
  edit = click({R2 + h * 0.875f, v.min.y + 22.0f});  // "−2"
  EXPECT_EQ(edit[pos("bass")], 2.0);
  edit = click({R2 + h * 0.125f, v.min.y + 22.0f});
  EXPECT_EQ(edit[pos("bass")], -1.0);
  edit = pick({{R2, v.min.y + 50.0f}, {R2 + 0.55f * h, v.min.y + 70.0f}}, 5);
  EXPECT_EQ(edit[pos("top")], 9.0);

  const Rect p = titled_card_inner(cards[1]);
  edit = click({p.max.x - 20.0f, p.min.y + 22.0f});
  EXPECT_EQ(edit[pos("latch")], 1.0);
  EXPECT_TRUE(commands().empty());
}

TEST_F(HarluneCardsTest, BrowserChoosesAndCloses) {
  state.browser_open = true;
  frame(0, 0, false);
  const Rect C = harlune_content_rect(rect);
  const Rect I = titled_card_inner(C);
  // The genre rows take the first 130 points and the grid has the rest. The width of a card is
  // what remains after the gaps of 6, divided by the columns.
  const float gx0 = I.min.x + 130.0f;
  // The second card of the grid.
  const std::size_t cols = set_grid_columns(I.max.x - gx0);
  const float w = ((I.max.x - gx0) - 6.0f * static_cast<float>(cols - 1)) / static_cast<float>(cols);
  const ImVec2 second{gx0 + w + 6.0f + 40.0f, I.min.y + 30.0f};
  click(second);
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "harlune_set");
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"set", chord_sets()[1].name}}));
  EXPECT_TRUE(state.browser_open);
  // The click above was the first press; pressing again at the same point right after it makes the
  // double click that closes the browser.
  frame(second.x, second.y, true);  // the second press of a double click
  EXPECT_FALSE(state.browser_open);
  frame(second.x, second.y, false);
  // The chosen set reaches the view through the context of the next frame.
  frame(0, 0, false);
  EXPECT_EQ(state.view.set_name, chord_sets()[1].name);

  // Mood chips toggle, a genre row picks, and both scroll back to the top.
  state.browser_open = true;
  state.set_scroll = 50.0f;
  frame(0, 0, false);
  // The mood chips start 344 points into the title row, so 10 further is inside the first one.
  click({C.min.x + 344.0f + 10.0f, C.min.y + 12.0f});
  EXPECT_EQ(state.mood_filter, 0u);
  EXPECT_EQ(state.set_scroll, 0.0f);
  click({C.min.x + 344.0f + 10.0f, C.min.y + 12.0f});
  EXPECT_FALSE(state.mood_filter);
  // Rows are at most 22 high, so this point is in the second row, index 1.
  click({I.min.x + 40.0f, I.min.y + 22.0f + 10.0f});
  EXPECT_EQ(state.genre_index, 1u);
  click({C.max.x - 30.0f, C.min.y + 12.0f});  // Close
  EXPECT_FALSE(state.browser_open);
  EXPECT_TRUE(inst.drain().empty());
}

TEST_F(HarluneCardsTest, ProgressionsPlayStopAndMoveTheMark) {
  frame(0, 0, false);
  const Rect card = *body().progressions;
  const Rect I = titled_card_inner(card);
  const std::size_t cols = progression_columns(I.width());
  const float w = (I.width() - 6.0f * static_cast<float>(cols - 1)) / static_cast<float>(cols);
  // The play button is 67 left of its cell's right edge. Cells fill row by row with 44 points from
  // row to row: with two columns, k = 3 is the second column of the second row.
  const auto play = [&](std::size_t k) {
    const float xr = I.min.x + static_cast<float>(k % cols) * (w + 6.0f) + w;
    return ImVec2{xr - 67.0f, I.min.y + static_cast<float>(k / cols) * 44.0f + 20.0f};
  };
  // The card starts on the genre of the current set, so the same filter rebuilds the order of its
  // rows.
  std::vector<const Progression*> shown;
  for (const Progression& p : progressions())
    if (progression_matches(p, state.view.genre, std::nullopt, std::nullopt)) shown.push_back(&p);
  ASSERT_GE(shown.size(), 2u);
  click(play(0));
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"progression", shown[0]->name}}));
  EXPECT_EQ(state.playing_progression, shown[0]->name);
  click(play(1));  // another row: only its start, and the mark moves
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args["progression"], shown[1]->name);
  EXPECT_EQ(state.playing_progression, shown[1]->name);
  click(play(1));  // ■
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"stop", true}}));
  EXPECT_FALSE(state.playing_progression);
  EXPECT_FALSE(editor.status);  // the device ran each of them

  // A genre chip: "all" lists the whole library and scrolls to the top.
  state.progression_scroll = 30.0f;
  // The genre chips start 130 points into the title row, and the first of them is "all".
  click({card.min.x + 130.0f + 8.0f, card.min.y + 12.0f});
  EXPECT_EQ(state.progression_genre, "all");
  EXPECT_EQ(state.progression_scroll, 0.0f);
}

TEST_F(HarluneCardsTest, LinkOpensTheMakersPage) {
  // Static storage lets the hook below write here without a capture.
  static std::string opened;
  set_open_url_hook([](std::string_view a) { opened = a; });
  frame(0, 0, false);
  const Rect I = titled_card_inner(*body().progressions);
  const std::size_t cols = progression_columns(I.width());
  const float w = (I.width() - 6.0f * static_cast<float>(cols - 1)) / static_cast<float>(cols);
  click({I.min.x + w - 29.0f, I.min.y + 20.0f});
  // The hook is global, so it is removed before the check and cannot stay behind for later tests.
  set_open_url_hook(nullptr);
  EXPECT_EQ(opened, kMakerPageAddress);
}

}  // namespace
}  // namespace hm
