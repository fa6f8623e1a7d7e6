// The chord tool's page: the key-map view and play snapshot, the frame's glow and suggestions,
// the header and body layouts, the pads, and what the page's clicks send.
#include "panels/harlune/harlune_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/commands/running_instances.h"
#include "engine/dsp/tap/tap.h"
#include "engine/harlune/device.h"
#include "engine/harlune/library.h"
#include "panels/harlune/harlune_sections.h"
#include "panels/harlune/next_chords.h"
#include "panels/support/panel_edits.h"
#include "panels/widgets/text.h"
#include "panels/widgets/textures.h"

namespace hm {
namespace {

// Parameters are at their defaults, and without an argument the context has no state text at all,
// which is a different case from a text that names no set.
CommandContext harlune_context(std::optional<std::string> state = std::nullopt) {
  CommandContext c;
  c.device = "harlune";
  c.params = default_param_map(device_info("harlune")->params);
  c.state = std::move(state);
  return c;
}

TEST(HarlunePlaySnapshot, ReadoutsAsLists) {
  // The readouts pack flags into floats. Values 0 to 7 hold 16 sounding notes each, 8 and 9 hold
  // 12 slots each, and 13 to 20 hold 16 trigger keys each. So bit 12 of r[4] is note 4 x 16 + 12 =
  // 76, and bit 0 of r[16] is key 3 x 16 = 48.
  std::array<float, 23> r{};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN and negative values cannot be turned into bits, so such a word counts as nothing lit.
  r[0] = nan;
  r[1] = -5.0f;
  r[8] = nan;
  EXPECT_EQ(read_play_snapshot(r).lit_slots, (std::array<bool, 24>{}));
  EXPECT_EQ(read_play_snapshot(r).sounding, (std::array<bool, 128>{}));
  r[9] = 1.0f;  // slot 12 is bit 0 of the second word
  r[4] = static_cast<float>(1 << 12);  // note 76
  r[13 + 3] = 1.0f;                     // trigger key 48
  r[8] = 5.0f;                          // slots 0 and 2
  const PlaySnapshot s = read_play_snapshot(r);
  for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(s.lit_slots[i], i == 0 || i == 2 || i == 12) << i;
  for (std::size_t n = 0; n < 128; ++n) {
    EXPECT_EQ(s.sounding[n], n == 76) << n;
    EXPECT_EQ(s.trigger_keys[n], n == 48) << n;
  }
  // Twenty values still include both slot words but cut off the last trigger-key word, and the
  // slots then read as unlit instead of being filled from part of the data.
  EXPECT_EQ(read_play_snapshot(std::span(r).first(20)).lit_slots, (std::array<bool, 24>{}));
}

TEST(HarluneKeyMapView, RebuildsOnlyWhenParametersOrStateChange) {
  KeyMapView view;
  CommandContext c = harlune_context();
  refresh_key_map_view(view, c);
  ASSERT_EQ(view.slots.size(), 24u);
  EXPECT_EQ(view.set_name, chord_sets().front().name);  // no state: the key map's default set
  EXPECT_EQ(view.base_note, 48);
  EXPECT_FALSE(view.pads_layout);

  // The name is overwritten by hand as a marker: a rebuild would replace it, so its survival shows
  // that the refresh did no work.
  view.set_name = "kept";
  refresh_key_map_view(view, c);
  EXPECT_EQ(view.set_name, "kept");  // nothing changed: not rebuilt

  c.state = R"({"set":"UK Garage"})";
  refresh_key_map_view(view, c);
  EXPECT_EQ(view.set_name, "UK Garage");  // the state text alone rebuilds it
  EXPECT_EQ(view.set_slug, "uk-garage");
  EXPECT_EQ(view.genre, "garage");
  // The moods are joined by a middle dot, written here as its UTF-8 bytes.
  EXPECT_EQ(view.moods, "dark \xC2\xB7 smooth \xC2\xB7 hypnotic");

  view.set_name = "kept";
  // The marker from the line above must disappear this time, since a changed parameter is reason
  // enough for a rebuild even though 0.5 leaves the layout as it was.
  c.params["layout"] = 0.5;  // exactly one half keeps the keys
  refresh_key_map_view(view, c);
  EXPECT_EQ(view.set_name, "UK Garage");
  EXPECT_FALSE(view.pads_layout);
  c.params["layout"] = 1.0;
  // Key and scale set as parameters override the key that comes with the set.
  c.params["key"] = 5;
  c.params["scale"] = 1;
  refresh_key_map_view(view, c);
  EXPECT_TRUE(view.pads_layout);
  EXPECT_EQ(view.tonic, 5);  // F minor
  EXPECT_EQ(SCALES[view.scale].name, "minor");
  // In the pads layout the first slot is triggered by note 36, not by the base note 48.
  EXPECT_EQ(view.slots[0].trigger_note, 36);

  c.state = "not json";  // a broken text counts as a state without a set
  refresh_key_map_view(view, c);
  EXPECT_EQ(view.set_name, chord_sets().front().name);
}

TEST(HarluneKeyMapView, BaseNoteRoundsAndClamps) {
  const struct {
    std::optional<double> value;
    // The rows cover rounding (47.5 goes up to 48), the lower limit 0, the upper limit 255 rather
    // than 127, and a missing parameter, which falls back to 48.
    int base;
  } cases[] = {{47.5, 48}, {-3.0, 0}, {300.0, 255}, {std::nullopt, 48}, {60.0, 60}};
  for (const auto& k : cases) {
    // Each row gets a fresh view, so a value kept from the row before cannot hide a wrong result.
    KeyMapView view;
    CommandContext c = harlune_context();
    if (k.value) c.params["base_note"] = *k.value;
    else c.params.erase("base_note");
    refresh_key_map_view(view, c);
    // The missing parameter is printed as -1 when its row fails.
    EXPECT_EQ(view.base_note, k.base) << (k.value ? *k.value : -1);
  }
}

TEST(HarluneSuggestions, RankedSuccessors) {
  ChordSet set;
  set.name = "Test";
  set.genre = "no such genre";
  // Suggestions count through both lists: indexes 0 to 6 are the main chords and 7 to 11 the
  // colours. In C major the chord G7 is the V7 at index 4.
  set.main = {"I", "ii", "iii", "IV", "V7", "vi", "vii\xC2\xB0"};
  set.colour = {"iv", "bVI", "bVII", "bIII", "II7"};
  set.key = std::get<Key>(parse_key("C major"));
  const Chord g7 = std::get<Chord>(parse_chord_symbol("G7"));
  const auto all = suggest_next_chords(set, set.key, g7, 12);
  ASSERT_EQ(all.size(), 11u);  // G7 itself is never offered
  for (const ChordSuggestion& s : all) {
    EXPECT_NE(s.index, 4u);
    EXPECT_NE(s.reason, "a genre staple");  // the genre has no progression
  }
  EXPECT_EQ(all[0].index, 0u);
  EXPECT_EQ(all[0].reason, "the dominant resolves");
  // Weights are scaled to the strongest candidate, so the first one is exactly 1.0 and the others
  // can be compared with it.
  EXPECT_EQ(all[0].weight, 1.0);
  // 1.0 + 0.45 + 0.6 + one shared note, against each other weight.
  const double best = 1.0 + 0.45 + 0.6 + 0.05;
  for (const ChordSuggestion& s : all) EXPECT_LE(s.weight, 1.0);
  const auto am = std::find_if(all.begin(), all.end(), [](const ChordSuggestion& s) { return s.index == 5; });
  ASSERT_NE(am, all.end());
  EXPECT_EQ(am->reason, "deceptive: V to vi");
  // Am after G7: root up a step 0.6, dominant to tonic 0.45, deceptive 0.2, no shared note.
  EXPECT_DOUBLE_EQ(am->weight, std::round((0.6 + 0.45 + 0.2) / best * 100.0) / 100.0);
  // A request for zero suggestions still returns one.
  EXPECT_EQ(suggest_next_chords(set, set.key, g7, 0).size(), 1u);
  EXPECT_EQ(suggest_next_chords(set, set.key, g7, 3).size(), 3u);
  // Main chords keep their index as slot. Colours move up by 7, because slots 7 to 13 lie between
  // the two groups: index 7 becomes 14 and index 11 becomes 18.
  EXPECT_EQ(suggestion_slot(4), 4u);
  EXPECT_EQ(suggestion_slot(7), 14u);
  EXPECT_EQ(suggestion_slot(11), 18u);
}

TEST(HarluneSuggestions, GenreStaplesComeFromTheLibrary) {
  // The lookup result is dereferenced directly, so the library has to contain this set.
  const ChordSet& deep = *find_chord_set("Deep House");
  const auto chords = resolve_set_chords(deep, std::nullopt);
  const auto s = suggest_next_chords(deep, deep.key, chords.main[0], 3);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].weight, 1.0);
  bool staple = false;
  // The staple may rank below the first three, so the search asks for up to twelve suggestions.
  for (const ChordSuggestion& x : suggest_next_chords(deep, deep.key, chords.main[0], 12))
    staple = staple || x.reason == "a genre staple";
  EXPECT_TRUE(staple);
}

TEST(HarluneFunctions, Classes) {
  // The table below points at these two keys, so they are declared ahead of it.
  const Key c_major = std::get<Key>(parse_key("C major")), a_minor = std::get<Key>(parse_key("A minor"));
  const struct {
    const char* chord;
    const Key* key;
    // The quality of a chord counts as well as its root: E7 in C major is a dominant, while Em on
    // the same root is a tonic. The key counts too, as G is a dominant in A minor, and F# in C
    // major fits none of the three classes.
    HarmonicFunction f;
  } cases[] = {{"C", &c_major, HarmonicFunction::Tonic},       {"Bdim", &c_major, HarmonicFunction::Dominant},
               {"Bm7b5", &c_major, HarmonicFunction::Dominant}, {"E7", &c_major, HarmonicFunction::Dominant},
               {"Em", &c_major, HarmonicFunction::Tonic},      {"Bb", &c_major, HarmonicFunction::Predominant},
               {"G", &a_minor, HarmonicFunction::Dominant},    {"F#", &c_major, HarmonicFunction::Other},
               {"Dm", &c_major, HarmonicFunction::Predominant}};
  for (const auto& k : cases)
    EXPECT_EQ(harmonic_function(std::get<Chord>(parse_chord_symbol(k.chord)), *k.key), k.f) << k.chord;
}

TEST(HarluneLayout, HeaderBySpace) {
  testing::ImGuiHarness ui;  // the KEY label is measured in the toolkit's font
  ui.frame([] {
    // W 819: no KEY label and 348 kept for the pickers; the genre shows, the moods do not.
    HarluneHeaderLayout L = harlune_header_layout({{0, 0}, {835, 700}});
    // W is the panel's width without 16 points of margin: 835 - 16 = 819.
    EXPECT_FLOAT_EQ(L.W, 819.0f);
    EXPECT_FLOAT_EQ(L.reserve, 348.0f);
    EXPECT_FALSE(L.key_label);
    // The set texts get the space from the name box to 14 points before the key picker. Up to 60
    // points nothing is shown there, and above 300 the moods join the genre.
    EXPECT_FLOAT_EQ(L.span_right, L.key.min.x - 14.0f);
    EXPECT_GT(L.span_right - L.span_left, 60.0f);
    EXPECT_LE(L.span_right - L.span_left, 300.0f);
    // One point more makes W 820, which brings in the KEY label and raises the reserve from 348 to
    // 496.
    L = harlune_header_layout({{0, 0}, {836, 700}});
    EXPECT_FLOAT_EQ(L.reserve, 496.0f);
    EXPECT_TRUE(L.key_label);
    // 0.17 x 820 is 139.4, so this box is not at its plain share of the width as it is at 1280
    // below; 140 applies instead.
    EXPECT_FLOAT_EQ(L.name_box.width(), 140.0f);
    // The editor's width: moods and description too.
    L = harlune_header_layout({{0, 0}, {1280, 800}});
    EXPECT_GT(L.span_right - L.span_left, 300.0f);
    EXPECT_FLOAT_EQ(L.name_box.width(), 0.17f * 1264.0f);
    // Very narrow: the name box keeps 70 and no set texts fit.
    L = harlune_header_layout({{0, 0}, {420, 300}});
    EXPECT_FLOAT_EQ(L.name_box.width(), 70.0f);
    EXPECT_LE(L.span_right - L.span_left, 60.0f);
  });
}

TEST(HarluneLayout, BodyBySpace) {
  // Content 379 high (panel 379 + 52): compact, pads and trigger keys only.
  HarluneBodyLayout B = harlune_body_layout({{0, 0}, {1280, 431}});
  // 52 points of the height go to the header and margins. 431 leaves 379 and 432 leaves 380, and
  // the full body begins at 380.
  EXPECT_TRUE(B.compact);
  EXPECT_FALSE(B.sound_cards);
  EXPECT_FALSE(B.progressions);
  ASSERT_TRUE(B.now_playing);  // wider than 900
  EXPECT_FLOAT_EQ(B.pads.height(), 96.0f);
  // The now-playing card takes its place from the trigger card, with a gap of 6 between them.
  EXPECT_FLOAT_EQ(B.trigger.max.x, B.now_playing->min.x - 6.0f);
  B = harlune_body_layout({{0, 0}, {1280, 432}});
  EXPECT_FALSE(B.compact);
  ASSERT_TRUE(B.sound_cards);
  // The sum comes to -34, so the progressions card is left out rather than given a negative
  // height.
  EXPECT_FALSE(B.progressions);  // 380 - 88 - 8 - 150 - 8 - 152 - 8 leaves no room
  B = harlune_body_layout({{0, 0}, {1280, 800}});
  ASSERT_TRUE(B.progressions);
  EXPECT_FLOAT_EQ(B.progressions->max.y, 792.0f);
  // Narrow and compact: the trigger card alone, pads 96..150 high.
  B = harlune_body_layout({{0, 0}, {900, 300}});
  EXPECT_FALSE(B.now_playing);
  // 300 - 52 leaves 248 points of content, and the pads take half of it, 124, which lies between
  // their limits.
  EXPECT_FLOAT_EQ(B.pads.height(), 124.0f);
  // Without a now-playing card the trigger card runs to the right margin, 900 - 8.
  EXPECT_FLOAT_EQ(B.trigger.max.x, 892.0f);
}

TEST(HarluneLayout, PadsInOneRowFrom900) {
  // Below 900 the seven main pads and the five colours get a row each. With a gap of 5 the rows
  // are (100 - 5) / 2 = 47.5 high, the second starts at 52.5, and both are stretched to the full
  // width.
  auto pads = chord_pad_rects({{0, 0}, {899, 100}});
  EXPECT_FLOAT_EQ(pads[0].height(), 47.5f);
  EXPECT_FLOAT_EQ(pads[7].min.y, 52.5f);
  EXPECT_FLOAT_EQ(pads[6].max.x, 899.0f);
  EXPECT_FLOAT_EQ(pads[11].max.x, 899.0f);
  pads = chord_pad_rects({{0, 0}, {900, 100}});
  // Seven main pads of 1.25 units and five colours of one unit make 8.75 + 5 = 13.75 units. The 64
  // points are the gaps: ten of 5, and the wider one of 14 that separates the two groups.
  const float u = (900.0f - 64.0f) / 13.75f;
  for (const Rect& p : pads) EXPECT_FLOAT_EQ(p.height(), 100.0f);
  EXPECT_FLOAT_EQ(pads[0].width(), 1.25f * u);
  EXPECT_FLOAT_EQ(pads[7].min.x - pads[6].max.x, 14.0f);
  // The right edge is the end of a long float sum, so it is compared with a wider tolerance than
  // the single sizes.
  EXPECT_NEAR(pads[11].max.x, 900.0f, 1e-3);
}

TEST(HarluneLayout, StepperWrapsBothWays) {
  EXPECT_EQ(harlune_set_step(30, 31, 1), 0u);
  EXPECT_EQ(harlune_set_step(0, 31, -1), 30u);
  EXPECT_EQ(harlune_set_step(4, 31, -1), 3u);
  // With no current set there is nothing to step from, and either direction should land somewhere
  // sensible: stepping back gives the first set, not the last.
  EXPECT_EQ(harlune_set_step(std::nullopt, 31, -1), 0u);
  // An empty library has no set to step to, so the result is empty and not index 0.
  EXPECT_FALSE(harlune_set_step(std::nullopt, 0, 1));
}

TEST(HarlunePads, FillOutlineAndDot) {
  EXPECT_EQ(harlune_pad_fill(rgb(0x2A2E33), rgb(0x4FB3C8), 0.0f), rgb(0x2E3B42));  // 10 % toward the accent
  // Full glow goes 65 percent of the way to the accent and not all of it. For red, 0x2A is 42 and
  // 0x4F is 79, and 42 + 0.65 x 37 is 66, or 0x42.
  EXPECT_EQ(harlune_pad_fill(rgb(0x2A2E33), rgb(0x4FB3C8), 1.0f), rgb(0x428494));
  EXPECT_EQ(harlune_class_dot("secondary"), rgb(0xC97A3A));
  EXPECT_EQ(harlune_class_dot("diatonic"), rgb(0x6E757F));
}

// The fixture starts without a device, so a test can draw the page idle; run_device() adds one for
// tests that need sounding chords or glow.
class HarlunePanelTest : public testing::PanelEditTest {
 protected:
  HarlunePanelTest() : PanelEditTest("harlune") {
    rect = {{0, 0}, {1280, 760}};
    editor.command_log.emplace();
  }
  void draw(PanelCtx& ctx) override {
    const CommandContext context = ctx.command_context();
    harlune_panel(ctx, ImGui::GetWindowDrawList(), rect, "plugin", context, state);
  }
  // The meters belong to the device, so both are set together. Moving the unique_ptr does not move
  // the device itself, which keeps the registered instance and the meters valid.
  void run_device() {
    auto d = std::make_unique<HarluneDevice>();
    register_running_instance(d->instance());
    d->prepare(48000.0f, 512);
    meters = d->meters();
    device = std::move(d);
  }
  // One block of the device with these trigger keys struck.
  void block(std::initializer_list<std::uint8_t> keys = {}) {
    std::vector<NoteEvent> notes;
    // 0x90 is a MIDI note-on; the keys are struck at velocity 100 and are not released here.
    for (std::uint8_t k : keys) notes.push_back({0, 0x90, k, 100, 3});
    EventBuffer out(4096);
    device->process_events(512, ProcessContext{}, notes, false, out);
  }
  // Hands over what was logged since the last call and starts an empty log, so a test can check
  // one gesture at a time.
  std::vector<RunCommand> commands() {
    std::vector<RunCommand> out = std::move(*editor.command_log);
    editor.command_log.emplace();
    return out;
  }
  // The index counts pads, not slots: pads from 7 on are colours and play slots from 14 on.
  ImVec2 pad(std::size_t i) { return chord_pad_rects(harlune_body_layout(rect).pads)[i].centre(); }

  HarlunePanelState state;
};

TEST_F(HarlunePanelTest, DrawsAtEditorAndOddSizes) {
  // Several sizes sit on a layout's threshold: heights 431 and 432 on either side of the compact
  // body, width 835 just before the KEY label and 899 just before the single row of pads. The
  // smallest ones leave almost no room at all.
  const std::vector<Rect> rects = {{{0, 0}, {1280, 776}}, {{0, 0}, {1100, 676}}, {{0, 0}, {1100, 431}},
                                   {{0, 0}, {1100, 432}}, {{0, 0}, {835, 420}},  {{0, 0}, {899, 300}},
                                   {{0, 0}, {300, 120}},  {{3, 5}, {61, 37}},    {{0, 0}, {1700, 1100}}};
  // The sizes are drawn three times: idle, with struck keys sounding, and with the browser open.
  frames_at(rects);
  run_device();
  block({48, 52, 61});
  frames_at(rects);
  state.browser_open = true;
  frames_at(rects);
  // Drawing alone must not change a parameter at any of these sizes.
  EXPECT_TRUE(inst.drain().empty());
}

// The header's mark is the 512 x 512 picture as one texture, uploaded once and drawn scaled
// into its 26-point square; without a renderer the page draws no mark and fails nothing.
TEST_F(HarlunePanelTest, TheMarkIsItsPictureScaledIntoTheHeader) {
  // The value is never used as a real texture; it serves as a tag to find the mark's draw
  // commands.
  const auto fake = reinterpret_cast<ImTextureID>(std::uintptr_t{0x4F5});
  int uploads = 0, width = 0, height = 0;
  // This frame runs before an uploader is set and covers drawing without a renderer. It must not
  // use up the one upload counted below.
  frame(0, 0, false);
  ui.frame([&] {
    set_texture_upload([&](int w, int h, const std::uint8_t*) {
      ++uploads;
      width = w;
      height = h;
      return fake;
    });
  });
  // Shifting the panel by 3 and 5 shows that the mark follows the panel's corner and not the
  // window's.
  rect = {{3, 5}, {1283, 765}};
  // The second frame has to reuse the texture of the first, or the count of uploads would be 2.
  for (int i = 0; i < 2; ++i) frame(0, 0, false);
  EXPECT_EQ(uploads, 1);
  EXPECT_EQ(std::tie(width, height), std::make_tuple(512, 512));
  // The bounds start inside out, so the first vertex found sets both corners.
  ImVec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.TextureId != fake) continue;
      for (unsigned e = 0; e < cmd.ElemCount; ++e) {
        // An index is relative to its command's vertex offset, so both are added to reach the
        // right vertex in a list with several commands.
        const ImVec2 p = list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + e] + cmd.VtxOffset].pos;
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
      }
    }
  }
  testing::expect_rect({lo, hi}, 3 + 8, 5 + 10, 3 + 34, 5 + 36, "the mark's square");
  // The uploader holds references to local variables of this test, so it is taken out before they
  // go out of scope.
  ui.frame([] { set_texture_upload(nullptr); });
}

TEST_F(HarlunePanelTest, GlowFadesIn24FramesThenAsksForNoMore) {
  run_device();
  block({48});
  // The prologue is called directly, with no drawing around it, so that each call counts as one
  // frame of the fade.
  PanelCtx ctx{inst, editor, meters, 0.0};
  const CommandContext c = harlune_context();
  HarluneFrameStart f = harlune_frame_prologue(ctx, c, state);
  EXPECT_EQ(state.glow[0], 1.0f);
  EXPECT_TRUE(f.wants_frames);  // the chord sounds
  ASSERT_EQ(state.last_slot, 0u);
  ASSERT_EQ(state.hints.size(), 3u);
  const auto hints = state.hints;
  // The device forgets what sounds; the last slot and its suggestions stay.
  device->reset();
  // The reset becomes visible to the page when the device runs a block and writes its readouts
  // again.
  block();
  int frames = 0;
  // The limit of 100 ends the loop if the glow should fail to settle.
  do {
    f = harlune_frame_prologue(ctx, c, state);
    ++frames;
  } while (f.wants_frames && frames < 100);
  EXPECT_EQ(frames, 24);
  EXPECT_LE(state.glow[0], 0.01f);
  // Together with the line above this brackets the glow after frame 24: it has just come down to
  // 0.01 and has not been set to zero.
  EXPECT_GT(state.glow[0], 0.008f);
  EXPECT_EQ(state.last_slot, 0u);
  EXPECT_EQ(state.hints, hints);
  EXPECT_FALSE(harlune_frame_prologue(ctx, c, state).wants_frames);
}

TEST_F(HarlunePanelTest, HeldPadsAuditionTheirSlots) {
  run_device();
  frame(0, 0, false);
  frame(pad(2).x, pad(2).y, false);
  frame(pad(2).x, pad(2).y, true);
  frame(pad(2).x, pad(2).y, true);
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "harlune_audition");
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"slot", 2}, {"on", true}, {"velocity", 100}}));
  // The audition reaches the readouts once the device has processed a block, and the frame after
  // that lights the pad.
  block();
  frame(pad(2).x, pad(2).y, true);
  EXPECT_GT(state.glow[2], 0.99f);
  frame(pad(2).x, pad(2).y, false);
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"slot", 2}, {"on", false}}));
  // A colour pad plays its colour slot.
  frame(pad(8).x, pad(8).y, true);
  // Pad 8 is the second colour, so its slot is 8 + 7 = 15.
  frame(pad(8).x, pad(8).y, false);
  sent = commands();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].args["slot"], 15);
  // A second pad pressed while the first still sounds ends it first.
  state.audition.running = true;
  state.audition.slot = 4;
  state.audition.widget = 0;
  // The state above was set by hand to a chord on slot 4 that another widget started. The order of
  // the two commands matters: slot 4 has to end before slot 1 starts.
  frame(pad(1).x, pad(1).y, true);
  sent = commands();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"slot", 4}, {"on", false}}));
  EXPECT_EQ(sent[1].args["slot"], 1);
  EXPECT_EQ(sent[1].args["on"], true);
  frame(pad(1).x, pad(1).y, false);
  EXPECT_TRUE(inst.drain().empty());  // auditions change no parameter
}

TEST_F(HarlunePanelTest, ModeKeyScaleAndStepper) {
  frame(0, 0, false);
  const HarluneHeaderLayout L = harlune_header_layout(rect);
  // The mode control is clicked near its right edge, which selects its last choice. Mode is a
  // parameter, so this comes back as an edit, whereas key, scale and set below are sent as
  // commands.
  auto edit = click({L.mode.max.x - 20.0f, L.mode.centre().y});
  ASSERT_EQ(edit.size(), 1u);
  EXPECT_EQ(edit[pos("mode")], 1.0);
  EXPECT_TRUE(commands().empty());

  pick(L.key, 3);  // Eb
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "harlune_set");
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"key", "Eb"}}));
  frame(0, 0, false);
  EXPECT_EQ(state.view.tonic, 3);  // the new state text came back through the context

  pick(L.scale, 6);
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"scale", "lydian"}}));

  // The stepper wraps from the last set to the first and back.
  const auto& sets = chord_sets();
  // The last set is written straight into the state, and the frame after it brings the view up to
  // date before the stepper is used.
  inst.replace_state_text(HarluneState::to_json(HarluneState{sets.back().name, std::nullopt, {}}));
  frame(0, 0, false);
  click({75.0f, 23.0f});  // "›"
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"set", sets.front().name}}));
  // The stepper counts from the set in the view, so the first set has to arrive there before the
  // step back can wrap to the last one.
  frame(0, 0, false);
  click({51.0f, 23.0f});  // "‹"
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args["set"], sets.back().name);

  // The name box opens and closes the browser.
  click(L.name_box.centre());
  EXPECT_TRUE(state.browser_open);
  click(L.name_box.centre());
  EXPECT_FALSE(state.browser_open);
}

// The editor's own path: the state lives in the toolkit context, and closing the editor (the
// context going) while a pad is held ends the chord.
TEST(HarluneEditorClose, DroppedStateEndsTheHeldChord) {
  // The device is declared before the toolkit context and outlives it, because closing the context
  // still sends the device the end of the chord.
  HarluneDevice device;
  register_running_instance(device.instance());
  testing::FakeInstance inst{"harlune"};
  PanelEditorState editor;
  const Rect rect{{0, 0}, {1280, 760}};
  const ImVec2 p = chord_pad_rects(harlune_body_layout(rect).pads)[3].centre();
  // Runs one block and returns the word for slots 0 to 11, so each call shows the effect of what
  // was sent before it.
  auto lit = [&] {
    EventBuffer out(4096);
    device.process_events(256, ProcessContext{}, {}, false, out);
    return device.meters()->value(harlune_readout::kSlotsLow);
  };
  auto ui = std::make_unique<testing::ImGuiHarness>(ImVec2{1280, 800});
  // One hovering frame, the press and one held frame; no frame lets the button go, so the chord is
  // still held when the context is destroyed.
  for (bool down : {false, true, true}) {
    ui->mouse(p.x, p.y, down);
    ui->frame([&] {
      PanelCtx ctx(inst, editor, device.meters(), ImGui::GetTime());
      harlune_panel_frame(ctx, ImGui::GetWindowDrawList(), rect);
    });
  }
  // Pad 3 plays slot 3, which is bit 3 of the word, so the value is 8.
  EXPECT_EQ(lit(), static_cast<float>(1 << 3));
  // Destroying the context drops the panel state stored in it, and that must end the audition
  // without another frame being drawn.
  ui.reset();
  EXPECT_EQ(lit(), 0.0f);
}

}  // namespace
}  // namespace hm
