// Druvon's editor drawn headless over a generated kit library: the kit view and when it is
// rebuilt, a kit the library lacks, the header's stepper, switch and mix selector, the kit-wide
// knobs under a mix, the pad lights and the output meters.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <cmath>
#include <filesystem>
#include <thread>

#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit/kit_jobs.h"
#include "engine/dsp/druvon/pack_install.h"
#include "engine/dsp/druvon/rows.h"
#include "engine/dsp/druvon/device/druvon_device.h"
#include "engine/dsp/druvon/kit_fixture.h"
#include "engine/dsp/tap/tap.h"
#include "panels/druvon/druvon_panel.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/druvon/kit_knob.h"
#include "panels/druvon/kit_view.h"
#include "panels/support/panel_edits.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

std::string studio_kit_json(const std::string& id, const std::string& name) {
  const std::string rr = R"({"files":{"Close":"samples/a.wav","Room":"samples/b.wav"}})";
  const auto pad = [&](int note, const char* pad_name) {
    return R"({"note":)" + std::to_string(note) + R"(,"name":")" + pad_name + R"(","layers":[{"vel":[1,127],"rr":[)" +
           rr + "]}]}";
  };
  return R"({"id":")" + id + R"(","name":")" + name + R"(","category":"acoustic","about":"A kit.",)" +
         R"("mics":["Close","Room"],"pads":[)" + pad(36, "Kick") + "," + pad(38, "Snare") + "," + pad(42, "Hat") +
         R"(],"mixes":[{"name":"Produced","about":"Glued.","bus":{"glue":0.4}},{"name":"Tight","bus":{}}]})";
}

// A library of three kits and a panel over it.
class DruvonPanelTest : public testing::PanelEditTest {
 protected:
  DruvonPanelTest() : PanelEditTest("druvon") {
    env.set("QUORVANE_KITS_DIR", library.path().string());
    env.set("QUORVANE_PACKS_URL", "file://" + (library.path() / "no-server").string() + "/");
    for (const auto& [id, name] : {std::pair{"alpha", "Alpha"}, {"bravo", "Bravo"}, {"charlie", "Charlie"}})
      testing::write_kit(library.path(), id, studio_kit_json(id, name));
    rect = {{0, 0}, {1280, 760}};
    editor.command_log.emplace();
  }

  void draw(PanelCtx& ctx) override {
    draw_druvon_panel(ctx, ImGui::GetWindowDrawList(), rect, "plugin", ctx.command_context(), holds, st);
  }

  void use_kit(const std::string& id, bool raw = false) {
    DruvonState s;
    s.kit = (library.path() / id).string();
    s.kit_id = id;
    s.raw = raw;
    inst.replace_state_text(s.to_json());
  }
  // A kit list as `druvon_kits` answers it, its installed entries in this order.
  void list(std::initializer_list<const char*> ids) {
    Json installed = Json::array();
    for (const char* id : ids) installed.push_back(Json{{"id", id}, {"path", (library.path() / id).string()}});
    st.kit_list = Json{{"installed", installed}};
  }
  ParamMap params() {
    ParamMap out;
    for (std::size_t i = 0; i < inst.param_count(); ++i) out.emplace(inst.param_name(i), inst.load_param(i));
    return out;
  }
  std::vector<RunCommand> commands() {
    std::vector<RunCommand> out = std::move(*editor.command_log);
    editor.command_log.emplace();
    return out;
  }
  // Whether some vertex of the window's draw lists has this colour within `radius` of a point.
  bool painted_near(Rgba colour, ImVec2 at, float radius) {
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l)
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
        if (v.col == im(colour) && std::hypot(v.pos.x - at.x, v.pos.y - at.y) <= radius) return true;
    return false;
  }

  testing::ScopedEnv env;
  testing::TempFolder library;
  DruvonPanelState st;
  PeakHolds holds{};
};

TEST_F(DruvonPanelTest, KitViewRebuildsOnlyWhenSomethingItDependsOnMoved) {
  use_kit("alpha");
  DruvonPanelState v;
  refresh_kit_view(v, inst.state_text(), 48000.0, 10.0);
  ASSERT_TRUE(v.view_kit);
  EXPECT_EQ(v.view_kit->name, "Alpha");
  EXPECT_EQ(v.view_settings.mix, "Produced");
  EXPECT_NE(v.view_load_key, 0u);
  EXPECT_FALSE(v.view_missing_id);
  const auto rebuilt = [&](const std::optional<std::string>& text, double rate, double now) {
    const double before = v.view_time;
    refresh_kit_view(v, text, rate, now);
    return v.view_time != before;
  };
  EXPECT_FALSE(rebuilt(inst.state_text(), 48000.49, 12.9));  // same text, rate within 0.5 Hz, under 3 s
  EXPECT_TRUE(rebuilt(inst.state_text(), 48000.5, 13.0));    // the rate moved half a hertz
  EXPECT_FALSE(rebuilt(inst.state_text(), 48000.5, 13.5));
  EXPECT_TRUE(rebuilt(inst.state_text(), 48000.5, 16.0));    // 3 s since the last rebuild
  use_kit("bravo");
  EXPECT_TRUE(rebuilt(inst.state_text(), 48000.5, 16.1));    // a new state text
  EXPECT_EQ(v.view_kit->name, "Bravo");
  EXPECT_FALSE(rebuilt(inst.state_text(), 48000.5, 16.2));
  notify_kit_installed();
  EXPECT_TRUE(rebuilt(inst.state_text(), 48000.5, 16.3));    // a kit was installed
  // No state text: the default state, no kit, and no rebuild before 3 s.
  EXPECT_TRUE(rebuilt(std::nullopt, 48000.5, 16.4));
  EXPECT_FALSE(v.view_kit);
  EXPECT_FALSE(rebuilt(std::nullopt, 48000.5, 19.3));
  // A text that does not parse counts as the default state.
  EXPECT_TRUE(rebuilt(std::string("{not json"), 48000.5, 19.4));
  EXPECT_FALSE(v.view_kit);
  EXPECT_EQ(v.view_load_key, 0u);
}

TEST_F(DruvonPanelTest, KitViewSeesSoloAndTheUsersSamples) {
  DruvonState s;
  s.kit = (library.path() / "alpha").string();
  s.pads[38]["solo"] = 1;
  Assign mine;
  mine.note = 50;
  mine.file = "/tmp/mine.wav";
  mine.name = "Mine";
  s.samples.push_back(mine);
  DruvonPanelState v;
  refresh_kit_view(v, s.to_json(), 48000.0, 0.0);
  ASSERT_TRUE(v.view_kit);
  EXPECT_TRUE(v.any_solo);
  EXPECT_EQ(v.view_kit->pads.back().name, "Mine");
  s.pads.clear();
  refresh_kit_view(v, s.to_json(), 48000.0, 0.0);
  EXPECT_FALSE(v.any_solo);
}

TEST_F(DruvonPanelTest, MissingKitFromTheStateAndTheInstallRecord) {
  DruvonState gone;
  gone.kit = (library.path() / "removed" / "funk-one").string();
  const auto m = missing_kit(gone);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->id, "funk-one");
  EXPECT_EQ(m->title, "Funk One");
  EXPECT_EQ(m->stage, "waiting");
  EXPECT_EQ(m->bytes, 0u);
  EXPECT_FALSE(m->starter);
  DruvonPanelState view;  // the view finds the id once, so a frame reads only the install record
  refresh_kit_view(view, gone.to_json(), 48000.0, 0.0);
  EXPECT_EQ(view.view_missing_id, "funk-one");
  EXPECT_FALSE(missing_kit(DruvonState{}));  // names no kit
  DruvonState present;
  present.kit_id = "alpha";
  EXPECT_FALSE(missing_kit(present));
  DruvonState starter;
  starter.kit_id = "boom-room";
  EXPECT_TRUE(missing_kit(starter)->starter);

  // An index without the pack: the record says it is missing, whatever its counters hold.
  const fs::path server = library.path() / "server";
  testing::write_file(server / "index.json", R"([{"id":"other","name":"Other"}])");
  run_pack_install(library.path(), "file://" + server.string() + "/", "lost-kit");
  const MissingKit lost = missing_kit_of("lost-kit");
  EXPECT_EQ(lost.stage, "unavailable");
  EXPECT_EQ(lost.bytes, 0u);
  EXPECT_EQ(lost.total, 0u);
  ASSERT_TRUE(lost.error);
  EXPECT_NE(lost.error->find("no pack 'lost-kit'"), std::string::npos);
}

TEST_F(DruvonPanelTest, DrawsAtEditorAndOddSizesWithAndWithoutAKit) {
  const std::vector<Rect> rects = {{{0, 0}, {1280, 778}}, {{0, 0}, {1240, 738}}, {{0, 0}, {776, 600}},
                                   {{0, 0}, {775, 600}},  {{0, 0}, {700, 300}},  {{3, 5}, {121, 77}},
                                   {{0, 0}, {1, 1}}};
  list({"alpha", "bravo"});
  for (const char* kit : {"alpha", "", "funk-one"}) {
    if (*kit) {
      DruvonState s;
      s.kit_id = kit;
      inst.replace_state_text(s.to_json());
    } else {
      inst.replace_state_text(std::nullopt);
    }
    for (const bool raw : {false, true}) {
      st.view_time = -10;  // every size sees the state afresh
      if (raw && *kit == 'a') use_kit("alpha", true);
      for (const bool open : {false, true}) {
        st.browser_open = open;
        frames_at(rects);
      }
    }
  }
  EXPECT_TRUE(commands().empty());
}

TEST_F(DruvonPanelTest, StepperWrapsThroughTheInstalledListAndLoadsByPath) {
  list({"alpha", "bravo", "charlie"});
  const ImVec2 prev{53, 23}, next{77, 23};
  const struct {
    const char* loaded;  // "" for no kit
    ImVec2 button;
    const char* to;
  } cases[] = {{"alpha", prev, "charlie"}, {"charlie", next, "alpha"}, {"alpha", next, "bravo"},
               {"bravo", prev, "alpha"},   {"", next, "alpha"},       {"", prev, "alpha"}};
  for (const auto& c : cases) {
    if (*c.loaded)
      use_kit(c.loaded);
    else
      inst.replace_state_text(std::nullopt);
    frame(0, 0, false);
    commands();
    click(c.button);
    const auto sent = commands();
    ASSERT_EQ(sent.size(), 1u) << c.loaded;
    EXPECT_EQ(sent[0].name, "druvon_kit_load");
    EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"kit", (library.path() / c.to).string()}})) << c.loaded;
  }
  // One kit: both buttons load it again; none: nothing is sent.
  list({"alpha"});
  use_kit("alpha");
  click(prev);
  EXPECT_EQ(commands().at(0).args["kit"], (library.path() / "alpha").string());
  st.kit_list = Json{{"installed", Json::array()}};
  click(next);
  EXPECT_TRUE(commands().empty());
  // A path that is no text sends "".
  st.kit_list = Json{{"installed", Json::array({Json{{"id", "x"}, {"path", 5}}})}};
  click(next);
  EXPECT_EQ(commands().at(0).args["kit"], "");
}

TEST_F(DruvonPanelTest, NameBoxTogglesTheBrowserAndTheSwitchAndSelectorSetTheMix) {
  list({"alpha"});
  use_kit("alpha");
  click({222, 23});
  EXPECT_TRUE(st.browser_open);
  EXPECT_TRUE(st.kits_pending);  // the list is asked for again as the browser opens
  click({222, 23});
  EXPECT_FALSE(st.browser_open);

  click({450, 23});  // Raw
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "druvon_mix");
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"raw", true}}));
  use_kit("alpha", true);
  click({391, 23});  // Mixed
  EXPECT_EQ(commands().at(0).args, (Json{{"track", "plugin"}, {"raw", false}}));

  use_kit("alpha");
  const Rect selector{{486, 12}, {604, 34}};
  pick(selector, 1);
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "druvon_mix");
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"mix", "Tight"}}));
}

TEST_F(DruvonPanelTest, KitKnobShowsTheValueAsPlayedAndStoresRelativeToTheMix) {
  list({"alpha"});
  use_kit("alpha");  // its mix "Produced" glues at 0.4
  frame(0, 0, false);
  const std::size_t glue = *kit_param_row("glue");
  EXPECT_DOUBLE_EQ(effective_kit_param(st.view_settings, params(), glue), 0.4);
  // Row 1 of the kit bus strip: seven knobs over the column less 24 px, GLUE second.
  const float L = 16, D = 505.6f - 8 - 16, Y = 362;
  const ImVec2 knob{L + (D - 24) / 7 * 1.5f, Y + 41};
  EXPECT_FALSE(painted_near(druvon_color::accent, {knob.x + 15, knob.y - 15}, 1.0f));
  const auto events = drag(knob, 0, -19);  // a tenth of the range up: 0.5 as played
  // One gesture for the whole drag: its values in between, the last one the mix's offset less.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), EditorEvent::begin(pos("glue")));
  EXPECT_EQ(events.back(), EditorEvent::end(pos("glue")));
  for (std::size_t i = 1; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].kind, EditorEventKind::SetValue) << i;
  EXPECT_NEAR(events[events.size() - 2].value, 0.1, 1e-6);
  EXPECT_NEAR(inst.load_param(pos("glue")), 0.1, 1e-6);
  frame(0, 0, false);
  EXPECT_TRUE(painted_near(druvon_color::accent, {knob.x + 15, knob.y - 15}, 1.0f));  // departs from the mix
  // A double click stores the default: the mix's own 0.4 plays again, and the dot goes.
  for (bool down : {false, true, false, true, false}) frame(knob.x, knob.y, down);
  EXPECT_DOUBLE_EQ(inst.load_param(pos("glue")), 0.0);
  frame(0, 0, false);
  EXPECT_FALSE(painted_near(druvon_color::accent, {knob.x + 15, knob.y - 15}, 1.0f));
  // Raw: no mix, so the knob is the stored value itself.
  use_kit("alpha", true);
  frame(0, 0, false);
  EXPECT_DOUBLE_EQ(effective_kit_param(st.view_settings, params(), glue), 0.0);
}

TEST_F(DruvonPanelTest, RawGreysTheKitBusButItsLevel) {
  list({"alpha"});
  // Row 1 of the kit bus strip (box 8..513.6 wide, top at 362): LEVEL first, SIZE sixth, whose
  // arc its default of 0.35 draws; the bus EQ's LOW below, its arc drawn at +3 dB.
  set("bus_low_db", 3);
  const float L = 16, D = 505.6f - L;
  const auto row1 = [&](int i) { return ImVec2{L + (D - 24) / 7 * (i + 0.5f), 362 + 41}; };
  const ImVec2 level = row1(0), size = row1(5), low{L + 0.15f * D * 0.5f, 362 + 111};
  for (const bool raw : {false, true}) {
    use_kit("alpha", raw);
    frame(0, 0, false);
    EXPECT_TRUE(painted_near(druvon_color::accent, level, 16.0f)) << raw;
    EXPECT_EQ(painted_near(druvon_color::accent, size, 16.0f), !raw);
    EXPECT_EQ(painted_near(druvon_color::grey, size, 16.0f), raw);
    EXPECT_EQ(painted_near(druvon_color::accent, low, 14.0f), !raw);
  }
}

TEST_F(DruvonPanelTest, RoundRobinSwitchSetsTheMode) {
  list({"alpha"});
  use_kit("alpha");
  // Right of the bus EQ in the kit bus strip (box 8..513.6 wide, top at 362): Cycle, then Random.
  const float L = 16, R = 505.6f, x = L + 0.6f * (R - L) + 10, y = 362 + 121;
  const ImVec2 cycle{x + (R - x) / 4, y}, random{x + 3 * (R - x) / 4, y};
  const struct {
    double from;
    ImVec2 cell;
    double to;
  } cases[] = {{0, random, 1}, {1, cycle, 0}};
  for (const auto& c : cases) {
    set("rr_mode", c.from);
    EXPECT_EQ(click(c.cell), (Edit{{pos("rr_mode"), c.to}})) << c.from;
  }
}

TEST_F(DruvonPanelTest, CompactViewKnobsPlayTheMixAndItsHeaderShowsALoad) {
  list({"alpha"});
  use_kit("alpha");  // its mix "Produced" glues at 0.4
  rect = {{0, 0}, {775, 760}};
  frame(0, 0, false);
  // GLUE of the compact view, centred between the grid and the panel's edge, shows the 0.4 it
  // plays: turned up seven tenths it stops at the top, 1.0 played, which stores 0.6.
  const float W = 759, H = 708, s = 32;
  const float grid_right = 8 + std::min(0.56f * W, 1.5f * H), mid = (grid_right + 8 + 767) / 2;
  const ImVec2 glue{mid - (s + 62) / 2, 44 + 24 + 2 * (s + 34) + 4 + s / 2 + 6};
  drag(glue, 0, -133);
  EXPECT_NEAR(inst.load_param(pos("glue")), 0.6, 1e-6);

  // A load under way, or one that failed: its text stands right of the mix selector even though
  // the header is narrow.
  const ImVec2 load_text{767 - 66 - 8, 23};
  frame(0, 0, false);
  EXPECT_FALSE(painted_near(druvon_color::accent, load_text, 8.0f));
  set_kit_loader_start([](std::function<void()>) -> std::optional<std::string> { return "no threads"; });
  start_kit_load(*kit_load_request(st.view_state, 48000.0), nullptr);
  frame(0, 0, false);
  EXPECT_TRUE(painted_near(druvon_color::accent, load_text, 8.0f)) << "failed";
  std::deque<std::function<void()>> held;
  set_kit_loader_start([&](std::function<void()> body) -> std::optional<std::string> {
    held.push_back(std::move(body));
    return std::nullopt;
  });
  use_kit("bravo");
  frame(0, 0, false);
  start_kit_load(*kit_load_request(st.view_state, 48000.0), nullptr);
  frame(0, 0, false);
  EXPECT_TRUE(painted_near(druvon_color::accent, load_text, 8.0f)) << "loading";
  set_kit_loader_start(nullptr);
  for (auto& body : held) body();
}

TEST_F(DruvonPanelTest, ClickLightFadesAndFullPeaksFillRed) {
  list({});
  use_kit("alpha");
  frame(0, 0, false);
  st.clicked_at[36] = ImGui::GetTime() + ImGui::GetIO().DeltaTime;
  frame(0, 0, false);
  EXPECT_FLOAT_EQ(st.hit_flash[36], 1.0f);
  for (int i = 0; i < 7; ++i) frame(0, 0, false);
  EXPECT_NEAR(st.hit_flash[36], 1.0f - 4.0f * 7.0f / 60.0f, 0.01f);  // a straight fade
  for (int i = 0; i < 8; ++i) frame(0, 0, false);  // 0.25 s after the click
  EXPECT_LT(st.hit_flash[36], 0.01f);

  EXPECT_FLOAT_EQ(output_meter_share(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(output_meter_share(1.0f), 1.0f);
  EXPECT_EQ(output_meter_colour(1.0f), rgb(0xE05545));
  EXPECT_EQ(output_meter_colour(0.5f), rgb(0xD8C24A));
  EXPECT_EQ(output_meter_colour(0.2f), rgb(0x4CB87C));
  std::vector<Tap> taps;
  taps.emplace_back(128);
  taps.emplace_back(128);
  meters = std::make_shared<TapSet>(std::move(taps));
  meters->set_value(kReadPeakL, 1.0f);
  std::vector<float> hits(128, 0.0f);
  hits[38] = 0.5f;
  meters->taps[0].write_block(hits.data(), hits.size());
  std::vector<float> reduction(128, 0.0f);
  reduction[38] = 4.0f;
  meters->taps[1].write_block(reduction.data(), reduction.size());
  frame(0, 0, false);
  EXPECT_FLOAT_EQ(holds[0], 1.0f);
  EXPECT_FLOAT_EQ(meters->value(kReadPeakL), 0.0f);  // taken, so no peak between frames is lost
  EXPECT_FLOAT_EQ(st.hit_flash[38], 0.8f);
  EXPECT_FLOAT_EQ(st.hit_level[38], 0.5f);  // both lights from tap 0's pad peaks
  EXPECT_FLOAT_EQ(st.pad_gr_db[38], 4.0f);  // the pad compressors' reduction from tap 1
  EXPECT_TRUE(painted_near(rgb(0xE05545), {1272 - 1, 18}, 2.0f));   // the left bar, full and red
  EXPECT_FALSE(painted_near(rgb(0xE05545), {1272 - 1, 28}, 2.0f));  // the right one, silent
}

TEST_F(DruvonPanelTest, KitListAndSaveAnswersReachTheListAndTheStatusLine) {
  use_kit("alpha");
  const auto answer = [&](const char* key, CommandResult r) {
    editor.job_results.insert_or_assign(key, std::move(r));
    frame(0, 0, false);
  };
  const auto status = [&] { return editor.status ? editor.status->text : std::string("(none)"); };
  // A failed listing: shown as an error, the list still absent, so it is asked for again.
  st.kits_pending = true;
  answer("dru_kits", CommandResult::error("cannot list"));
  EXPECT_EQ(status(), "cannot list");
  EXPECT_TRUE(editor.status->is_error);
  EXPECT_FALSE(st.kit_list);
  EXPECT_TRUE(st.kits_pending);
  const Json listed{{"installed", Json::array({Json{{"id", "alpha"}}})}};
  answer("dru_kits", CommandResult::value(listed));
  EXPECT_EQ(st.kit_list, listed);
  EXPECT_FALSE(st.kits_pending);
  // A saved kit: named on the status line (nothing when the answer names none) and listed afresh.
  const struct {
    Json reply;
    const char* text;
  } saves[] = {{Json{{"saved", "Mine"}, {"id", "mine"}}, "Saved kit Mine"}, {Json::object(), "Saved kit "}};
  for (const auto& c : saves) {
    st.kit_list = listed;
    st.kits_pending = false;
    answer("dru_save", CommandResult::value(c.reply));
    EXPECT_EQ(status(), c.text);
    EXPECT_FALSE(editor.status->is_error);
    EXPECT_FALSE(st.kit_list);
    EXPECT_TRUE(st.kits_pending);
  }
  answer("dru_save", CommandResult::error("cannot write"));
  EXPECT_EQ(status(), "cannot write");
  EXPECT_TRUE(editor.status->is_error);
}

TEST_F(DruvonPanelTest, FilePicksAssignToThePadTheyWereAskedFor) {
  list({"alpha"});
  use_kit("alpha");
  frame(0, 0, false);
  commands();
  st.pick_note = 38;
  st.selected_pad = 42;  // the selection moved on meanwhile
  st.selected_hit = std::pair<std::size_t, std::size_t>{0, 1};
  editor.job_results.insert_or_assign("dru_pick_rr", CommandResult::value(Json("/x/two.wav")));
  frame(0, 0, false);
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "druvon_sample_assign");
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"pad", 38}, {"file", "/x/two.wav"}, {"mode", "rr"}}));
  EXPECT_TRUE(st.selected_hit);  // adding a round robin keeps the hit shown
  editor.job_results.insert_or_assign("dru_pick_replace", CommandResult::error("cancelled"));
  frame(0, 0, false);
  EXPECT_TRUE(commands().empty());
  EXPECT_TRUE(st.selected_hit);
  editor.job_results.insert_or_assign("dru_pick_replace", CommandResult::value(Json("/x/one.wav")));
  frame(0, 0, false);
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"pad", 38}, {"file", "/x/one.wav"}}));
  EXPECT_FALSE(st.selected_hit);
  EXPECT_FALSE(editor.job_results.contains("dru_pick_replace"));  // each answer is taken once
}

TEST(DruvonPieces, ValueTextsCardAndBanks) {
  EXPECT_EQ(signed_db_text(-0.04), "0.0 dB");
  EXPECT_EQ(signed_db_text(3), "+3.0 dB");
  EXPECT_EQ(signed_db_text(-2.46), "-2.5 dB");
  EXPECT_EQ(percent_or_off_text(0.004), "off");
  EXPECT_EQ(percent_or_off_text(0.4), "40 %");
  EXPECT_EQ(vary_vel_text(0.5), "\xC2\xB1" "12");
  EXPECT_EQ(xfade_text(0.4), "hard");
  EXPECT_EQ(xfade_text(12), "12 vel");
  EXPECT_EQ(loosen_text(0.04), "off");
  EXPECT_EQ(loosen_text(2.5), "2.5 ms");
  EXPECT_EQ(seconds_text(0.8), "0.80 s");
  EXPECT_EQ(bank_labels(0, 3), (std::vector<std::string>{"A", "B", "C"}));
  testing::ImGuiHarness ui;
  ui.frame([] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int before = dl->VtxBuffer.Size;
    const Rect inner = panel_card(dl, {{10, 20}, {210, 120}}, "");
    testing::expect_rect(inner, 18, 44, 202, 114, "inner");
    const int plain = dl->VtxBuffer.Size - before;
    panel_card(dl, {{10, 20}, {210, 120}}, "KIT BUS");
    EXPECT_GT(dl->VtxBuffer.Size - before - plain, plain);  // the caption adds its letters
  });
}

KitJobStatus job(KitJobStatus::State state, float progress = 0.0f, std::shared_ptr<const PlayableKit> kit = nullptr) {
  KitJobStatus j;
  j.state = state;
  j.progress = progress;
  j.kit = std::move(kit);
  return j;
}

TEST(DruvonPieces, LoadTextByJobState) {
  EXPECT_EQ(kit_load_text({}, 0.0f), "");
  EXPECT_EQ(kit_load_text({}, 0.5f), "LOADING");
  EXPECT_EQ(kit_load_text(job(KitJobStatus::State::Loading, 0.42f), 0.5f), "LOADING 42%");
  EXPECT_EQ(kit_load_text(job(KitJobStatus::State::Failed), 1.0f), "KIT FAILED TO LOAD");
  auto kit = std::make_shared<PlayableKit>();
  kit->bytes = 3 * 1048576 / 2;
  kit->manifest.mics = {"main"};
  kit->pads.resize(2);
  kit->pads[0].layers.resize(2);
  kit->pads[0].layers[0].round_robins.resize(3);
  kit->pads[0].layers[1].round_robins.resize(1);
  kit->pads[1].layers.resize(1);
  kit->pads[1].layers[0].round_robins.resize(2);
  EXPECT_EQ(kit_load_text(job(KitJobStatus::State::Ready, 1.0f, kit), 1.0f),
            "1.5 MB  \xC2\xB7  6 hits  \xC2\xB7  1 mic");
  kit->manifest.mics = {"a", "b"};
  EXPECT_EQ(kit_load_text(job(KitJobStatus::State::Ready, 1.0f, kit), 1.0f),
            "1.5 MB  \xC2\xB7  6 hits  \xC2\xB7  2 mics");
}

}  // namespace
}  // namespace hm
