// Voltarn's editor frame driven headless: its two layouts at their edges and odd sizes, and what
// its clicks send — A/B, Save, rig rows, starting-rig chips, the cabinet cells after a capture (at
// once, or on a worker for a rig that must match its level first), Reset and a `.nam` pick — with
// the replies the panel takes back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <utility>
#include <variant>

#include "engine/commands/voltarn.h"
#include "engine/dsp/voltarn/capture/capture_rig.h"
#include "engine/dsp/voltarn/nam/nam_file.h"
#include "engine/dsp/voltarn/rigdata/rig.h"
#include "engine/dsp/voltarn/target_sections.h"
#include "engine/dsp/voltarn/nam_fixtures.h"
#include "engine/presets/user_presets.h"
#include "panels/support/imgui_harness.h"
#include "panels/voltarn/voltarn_panel.h"
#include "panels/widgets/text.h"
#include "voltarn_fixtures.h"

namespace hm {
namespace {
namespace fs = std::filesystem;
using voltarn::Rig;
using voltarn::RigInstrument;

constexpr float kW = 1280, kH = 778;

voltarn::Capture small_capture() {
  auto read = voltarn::read_nam_capture(voltarn::test::lstm_nam(1, 8), "/captures/tiny amp.nam");
  return std::get<voltarn::Capture>(std::move(read));
}

class VoltarnPanelTest : public ::testing::Test {
 protected:
  VoltarnPanelTest() {
    std::string tmpl = (fs::temp_directory_path() / "hm-voltarn-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    setenv("QUORVANE_SETTINGS_DIR", dir.c_str(), 1);
    editor.command_log.emplace();
  }
  ~VoltarnPanelTest() override {
    editor.jobs.release(std::chrono::milliseconds(5000));
    unsetenv("QUORVANE_SETTINGS_DIR");
    voltarn::clear_target_sections();
    fs::remove_all(dir);
  }

  void frame(float x, float y, bool down) {
    ui.mouse(x, y, down);
    ui.frame([&] {
      PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
      ctx.accept_job_replies();
      draw_voltarn_panel(ctx, ImGui::GetWindowDrawList(), rect, "plugin", ctx.command_context(), state,
                         inst.state_generation());
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.close_open_gestures();
    });
  }
  void click(ImVec2 p) {
    frame(p.x, p.y, false);
    frame(p.x, p.y, true);
    frame(p.x, p.y, false);
  }
  // Frames until every background job has answered and its answer was taken; a `.nam` load's
  // level match takes seconds under a sanitizer on a busy machine.
  void settle() {
    for (int i = 0; i < 4000; ++i) {
      const bool ended = editor.jobs.running() == 0;
      frame(-10, -10, false);
      if (ended && editor.jobs.running() == 0 && !state.list_requested && state.rig_rows) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    frame(-10, -10, false);
  }
  std::vector<std::string> commands() {
    std::vector<std::string> out;
    for (const RunCommand& c : *editor.command_log) out.push_back(c.name + " " + c.args.dump());
    editor.command_log->clear();
    return out;
  }
  void load(const Rig& rig) { inst.replace_state_text(rig.to_json()); }
  // A measure in the panel's own fonts (the headless toolkit's).
  float height_of(std::string_view text, float width, float size) {
    float h = 0;
    ui.frame([&] { h = text_height(text, width, size); });
    return h;
  }
  float width_of(std::string_view text, float size) {
    float w = 0;
    ui.frame([&] { w = text_width(FontFamily::proportional, size, text); });
    return w;
  }
  std::string status() const { return editor.status ? editor.status->text : std::string(); }
  // The centres of the NAM CAPTURE column's cabinet cells: "Add Voltarn's", "None (in the capture)".
  std::pair<ImVec2, ImVec2> cab_cells() {
    const float X = 582, W = 290;
    float y = 262;
    y += height_of(state.rig_view.name, W, 17) + 8;
    y += height_of(*state.rig_view.capture_summary, W, 10.5f) + 10;
    y += height_of("A NAM capture plays in place of Voltarn's amp. Gain drives it harder or softer, Tightness opens a "
                   "low cut ahead of it, and the tone knobs and cabinet sit after it.",
                   W, 10.5f) +
         18 + 16;
    return {{X + 65, y + 12}, {X + 195, y + 12}};
  }

  fs::path dir;
  testing::ImGuiHarness ui{{kW, kH}};
  testing::FakeInstance inst{"voltarn"};
  PanelEditorState editor;
  VoltarnPanelState state;
  Rect rect{{0, 0}, {kW, kH}};
};

TEST(VoltarnLayout, EdgesOfTheCompactForm) {
  EXPECT_FALSE(voltarn_compact({{0, 0}, {800, 460}}));
  EXPECT_TRUE(voltarn_compact({{0, 0}, {799, 460}}));
  EXPECT_TRUE(voltarn_compact({{0, 0}, {800, 459}}));
  EXPECT_EQ(compact_knobs(520).size(), 6u);
  EXPECT_EQ(compact_knobs(521).size(), 9u);
  EXPECT_FLOAT_EQ(rig_list_content_height(0, 0), 38 + 48 + 26);
  EXPECT_FLOAT_EQ(rig_list_content_height(10, 2), 380 + 48);
  EXPECT_EQ(chip_label("High gain guitar"), "High gain");
  EXPECT_EQ(chip_label("Odd bass guitar"), "Odd");
  EXPECT_EQ(chip_label("Clean guitar guitar"), "Clean");
  EXPECT_EQ(chip_label("guitar"), "guitar");
}

TEST(VoltarnHeaderTexts, NotesTooltipsAndSubtitles) {
  RigView start = testing::starting_view();
  EXPECT_EQ(ab_note(start), "nothing to compare yet");
  EXPECT_EQ(ab_tooltip(start), "Nothing captured yet: capture a tone to compare your track with the record.");
  EXPECT_EQ(ab_subtitle(start), "Crunch voicing  \xC2\xB7  a starting rig, nothing captured yet");
  RigView loaded = testing::learned_view(80, 0.8, 0);
  loaded.has_target = false;
  EXPECT_EQ(ab_note(loaded), "no record to compare: this rig was loaded");
  EXPECT_EQ(ab_tooltip(loaded), "This rig was loaded, not captured in this project, so there is no record to compare with.");
  EXPECT_EQ(ab_subtitle(loaded), "Crunch voicing  \xC2\xB7  captured from Song A, 1:02-1:09");
  loaded.pairing = 1;
  EXPECT_EQ(ab_subtitle(loaded), "Learned amp  \xC2\xB7  captured from Song A, 1:02-1:09");
  loaded.has_target = true;
  EXPECT_EQ(ab_note(loaded), "");
  EXPECT_EQ(ab_tooltip(loaded),
            "Hear the section the rig was captured from in place of your track, at the same loudness, then switch back.");
  RigView nam = start;
  nam.capture_summary = "LSTM";
  nam.capture_file = "amp.nam";
  EXPECT_EQ(ab_subtitle(nam), "NAM capture  \xC2\xB7  amp.nam");
}

// Every size draws without a toolkit assertion: the editor's sizes, the layout edges, small and
// empty rects, in every kind of rig.
TEST_F(VoltarnPanelTest, DrawsAtEverySize) {
  Rig learned = Rig::from_voicing(RigInstrument::guitar, "edge");
  learned.report = testing::sample_report(77, 0.6, 7);
  const std::optional<std::string> states[] = {std::nullopt, learned.to_json(),
                                               Rig::from_capture(small_capture(), RigInstrument::bass,
                                                                 voltarn::CabChoice::off)
                                                   .to_json()};
  const Rect rects[] = {{{0, 0}, {1280, 778}}, {{0, 0}, {1160, 718}}, {{0, 0}, {800, 460}}, {{0, 0}, {799, 460}},
                        {{0, 0}, {800, 459}},  {{0, 0}, {548, 300}},  {{0, 0}, {549, 300}}, {{0, 0}, {120, 60}},
                        {{5, 5}, {5, 5}},      {{0, 0}, {30, 900}},   {{0, 0}, {2400, 1300}}};
  for (const auto& s : states) {
    inst.replace_state_text(s);
    for (const Rect& r : rects) {
      rect = r;
      frame(r.min.x + 40, r.min.y + 40, false);
      frame(r.min.x + 40, r.min.y + 40, false);
    }
  }
  settle();
  EXPECT_TRUE(state.rig_rows);
}

TEST_F(VoltarnPanelTest, ListIsAskedForOnceAndAnErrorLeavesItEmpty) {
  frame(-10, -10, false);
  EXPECT_TRUE(state.list_requested);
  frame(-10, -10, false);
  settle();
  ASSERT_TRUE(state.rig_rows);
  EXPECT_EQ(state.rig_rows->size(), 8u);  // the starting rigs
  EXPECT_FALSE(state.list_requested);
  editor.job_results.insert_or_assign(std::string(kVtnRigsJob), CommandResult::error("no library"));
  frame(-10, -10, false);
  ASSERT_TRUE(state.rig_rows);
  EXPECT_TRUE(state.rig_rows->empty());
  EXPECT_FALSE(state.list_requested);
  EXPECT_EQ(status(), "");
}

TEST_F(VoltarnPanelTest, AbSwitchRunsOnlyWithARegisteredSection) {
  Rig rig = Rig::from_voicing(RigInstrument::guitar, "edge");
  rig.name = "Song lead";
  rig.report = testing::sample_report(80, 0.8, 0);
  rig.target = "panel-section";
  load(rig);
  const ImVec2 record{1254 - 75, 31};
  click(record);
  EXPECT_TRUE(commands().empty());  // no such section here: the switch is disabled
  voltarn::register_target_section("panel-section", std::vector<float>(4800, 0.1f));
  rig.name = "Song lead 2";  // the view reads the rig again when its text changes
  load(rig);
  click(record);
  EXPECT_EQ(commands(), std::vector<std::string>{"voltarn_ab {\"target\":true,\"track\":\"plugin\"}"});
  inst.store_param(inst.index("ab"), 1);
  click(record);  // the selected cell
  EXPECT_TRUE(commands().empty());
  click({1254 - 225, 31});
  EXPECT_EQ(commands(), std::vector<std::string>{"voltarn_ab {\"target\":false,\"track\":\"plugin\"}"});
  inst.store_param(inst.index("ab"), 0.5);  // exactly a half selects the first cell
  click({1254 - 225, 31});
  EXPECT_TRUE(commands().empty());
}

TEST_F(VoltarnPanelTest, SaveTypedAndBlankNamesThenTheListIsReadAgain) {
  settle();
  ASSERT_TRUE(state.rig_rows);
  state.save_name = "  My crunch  ";
  click({1226, 271});
  settle();
  EXPECT_EQ(status(), "Saved rig My crunch");
  EXPECT_FALSE(editor.status->is_error);
  EXPECT_EQ(state.save_name, "");
  ASSERT_TRUE(state.rig_rows);  // fetched again after the save
  ASSERT_EQ(state.rig_rows->size(), 9u);
  EXPECT_EQ(state.rig_rows->front().name, "My crunch");
  EXPECT_TRUE(state.rig_rows->front().user);

  state.save_name = "   ";
  click({1226, 271});
  // While the list is read again it shows "Reading rigs…"; the reply arrives a frame later.
  for (int i = 0; i < 400 && !(editor.status && editor.status->text == "Saved rig Crunch guitar"); ++i) {
    frame(-10, -10, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(status(), "Saved rig Crunch guitar");
  EXPECT_FALSE(state.rig_rows);
  settle();
  ASSERT_TRUE(state.rig_rows);
  EXPECT_EQ(state.rig_rows->size(), 10u);

  // A failing save goes to the status line as an error and leaves the list.
  editor.job_results.insert_or_assign(std::string(kVtnSaveJob), CommandResult::error("could not write x"));
  frame(-10, -10, false);
  EXPECT_EQ(status(), "could not write x");
  EXPECT_TRUE(editor.status->is_error);
  EXPECT_TRUE(state.rig_rows);
}

TEST_F(VoltarnPanelTest, RowClicksLoadAtOnce) {
  settle();
  // No user rigs: "YOUR RIGS", its note, then "STARTING RIGS" and the first row at 298+24+26+4+24.
  const float first = 298 + 24 + 26 + 4 + 24;
  click({1000, first + 17 + 38});  // the second starting rig
  EXPECT_EQ(commands(), std::vector<std::string>{"voltarn_load {\"rig\":\"Edge guitar\",\"track\":\"plugin\"}"});
  EXPECT_NE(inst.state_text(), std::nullopt);
  frame(-10, -10, false);
  EXPECT_EQ(state.rig_view.name, "Edge guitar");
}

TEST_F(VoltarnPanelTest, ChipsLoadOtherStartingRigsOnly) {
  settle();
  // The START HERE column of the capture block (26, 238)-(872, 626): 290 wide from x 582.
  const float X = 582, W = 290;
  float y = 260;
  y += 2 + height_of("Play your guitar through the tone of a record.", W, 17) + 18;
  y += 22 + height_of("Quorvane, the free DAW, learns the guitar tone of any song; saved rigs show up here.", W - 28, 10.5f) + 14;
  y += 22 +
       height_of("Any .nam amp, pedal or full-rig capture plays here, with the tone knobs around it: \"Load .nam "
                 "file\xE2\x80\xA6\" under Load a capture, top right.",
                 W - 28, 10.5f) +
       14;
  y += 4 + 18 + 18;
  const float clean = width_of("Clean", 11) + 20, edge = width_of("Edge", 11) + 20;
  const ImVec2 crunch{X + clean + 6 + edge + 6 + 10, y + 11};
  click(crunch);  // the playing rig's chip
  EXPECT_TRUE(commands().empty());
  click({X + 10, y + 11});
  EXPECT_EQ(commands(), std::vector<std::string>{"voltarn_load {\"rig\":\"Clean guitar\",\"track\":\"plugin\"}"});
}

TEST_F(VoltarnPanelTest, CabinetCellsSwitchWithinTheFrame) {
  Rig rig = Rig::from_capture(small_capture(), RigInstrument::guitar, voltarn::CabChoice::on);
  load(rig);
  settle();
  ASSERT_TRUE(state.rig_view.capture_summary);
  ASSERT_TRUE(state.rig_view.has_cabinet);
  const auto [add, none] = cab_cells();
  click(add);  // already selected
  EXPECT_TRUE(commands().empty());
  click(none);
  EXPECT_EQ(commands(), std::vector<std::string>{"voltarn_load {\"cab\":false,\"track\":\"plugin\"}"});
  EXPECT_EQ(editor.jobs.running(), 0u);
  frame(-10, -10, false);  // the very next frame already shows the capture without a cabinet
  EXPECT_FALSE(state.rig_view.has_cabinet);
  EXPECT_TRUE(state.rig_view.capture_summary->ends_with("with no cabinet added"));
  click(add);
  EXPECT_EQ(commands(), std::vector<std::string>{"voltarn_load {\"cab\":true,\"track\":\"plugin\"}"});
  frame(-10, -10, false);
  EXPECT_TRUE(state.rig_view.has_cabinet);
  EXPECT_EQ(status(), "");
}

// A capture rig saved before it kept both cabinet levels matches its level on the switch: that runs
// on a worker while the editor's frames go on, the cells waiting, and lands when the match is done.
TEST_F(VoltarnPanelTest, AnOlderCaptureRigsCabinetSwitchMatchesOnAWorker) {
  Rig rig = Rig::from_capture(small_capture(), RigInstrument::guitar, voltarn::CabChoice::on);
  rig.cab_levels.reset();
  load(rig);
  settle();
  ASSERT_TRUE(state.rig_view.has_cabinet);
  ASSERT_FALSE(state.rig_view.has_cab_levels);

  std::promise<std::thread::id> entered;
  std::future<std::thread::id> match_thread = entered.get_future();
  // Holds the match until let go; gone first, so no match reaches what the hook names after this test.
  struct HeldMatch {
    std::promise<void> gate;
    bool open = false;
    void let_go() {
      if (!open) gate.set_value();
      open = true;
    }
    ~HeldMatch() {
      let_go();
      voltarn::set_level_match_hook(nullptr);
    }
  } held;
  auto matches = std::make_shared<std::atomic<int>>(0);
  // A match on the editor's own thread is a failure to see, not one to wait for.
  voltarn::set_level_match_hook([opened = held.gate.get_future().share(), matches, &entered,
                                 editor_thread = std::this_thread::get_id()] {
    if (matches->fetch_add(1) == 0) entered.set_value(std::this_thread::get_id());
    if (std::this_thread::get_id() != editor_thread) opened.wait();
  });

  const auto [add, none] = cab_cells();
  click(none);  // the frames return while the match is held
  EXPECT_TRUE(commands().empty());  // nothing ran at once
  ASSERT_EQ(match_thread.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_NE(match_thread.get(), std::this_thread::get_id());
  EXPECT_EQ(editor.jobs.running(), 1u);
  EXPECT_EQ(state.cab_switching, std::optional<bool>(false));
  click(add);  // the cells wait for the switch under way
  EXPECT_EQ(editor.jobs.running(), 1u);
  EXPECT_TRUE(state.rig_view.has_cabinet);  // the rig playing until the switch lands

  held.let_go();
  settle();
  EXPECT_FALSE(state.cab_switching.has_value());
  EXPECT_FALSE(state.rig_view.has_cabinet);
  EXPECT_TRUE(state.rig_view.has_cab_levels);  // matched now: the next switch lands in its frame
  EXPECT_EQ(status(), "");
  EXPECT_EQ(matches->load(), 1);
  click(add);
  EXPECT_EQ(commands(), std::vector<std::string>{"voltarn_load {\"cab\":true,\"track\":\"plugin\"}"});
  EXPECT_EQ(editor.jobs.running(), 0u);
  EXPECT_EQ(matches->load(), 1);
  frame(-10, -10, false);
  EXPECT_TRUE(state.rig_view.has_cabinet);
}

TEST_F(VoltarnPanelTest, ResetRunsAtOnce) {
  inst.store_param(inst.index("gain"), 6);
  click({844, 672});
  EXPECT_EQ(commands(), std::vector<std::string>{"voltarn_set {\"reset\":true,\"track\":\"plugin\"}"});
  EXPECT_DOUBLE_EQ(inst.load_param(inst.index("gain")), 0.0);
}

TEST_F(VoltarnPanelTest, NamPickSendsTheRigWordAndReportsTheLoad) {
  load(Rig::from_voicing(RigInstrument::bass, "grit"));
  frame(-10, -10, false);
  const float about = height_of("Any .nam amp, pedal or full-rig capture (Neural Amp Modeler) plays here, with the "
                                "tone knobs and cabinet around it.",
                                1254 - 924, 10.5f);
  click({1000, 68 + 26 + about + 14 + 14});
  ASSERT_TRUE(editor.file_request);
  EXPECT_EQ(editor.file_request->id, "vtn_pick_nam");
  EXPECT_EQ(editor.file_request->title, "Load a NAM capture");
  EXPECT_EQ(editor.file_request->filter_name, "NAM capture");
  EXPECT_EQ(editor.file_request->extensions, std::vector<std::string>{"nam"});
  EXPECT_EQ(state.nam_instrument, "bass");

  // A cancelled pick does nothing.
  settle();
  editor.job_results.insert_or_assign(std::string(kVtnPickNam), CommandResult::error("cancelled"));
  frame(-10, -10, false);
  EXPECT_EQ(editor.jobs.running(), 0u);

  const fs::path file = dir / "tiny amp.nam";
  std::ofstream(file) << voltarn::test::lstm_nam(1, 8);
  editor.job_results.insert_or_assign(std::string(kVtnPickNam), CommandResult::value(Json(file.string())));
  frame(-10, -10, false);
  settle();
  EXPECT_EQ(status(), "Loaded NAM capture " + state.rig_view.name);
  EXPECT_FALSE(editor.status->is_error);
  ASSERT_TRUE(state.rig_view.capture_summary);
  EXPECT_EQ(state.rig_view.instrument, 1);

  editor.job_results.insert_or_assign(std::string(kVtnPickNam), CommandResult::value(Json((dir / "none.nam").string())));
  frame(-10, -10, false);
  settle();
  EXPECT_TRUE(editor.status->is_error);
}

TEST_F(VoltarnPanelTest, DeviceChangeClearsTheTypedNameAndKeepsTheList) {
  settle();
  state.save_name = "half typed";
  state.device_id_seen = "another";
  frame(-10, -10, false);
  EXPECT_EQ(state.save_name, "");
  EXPECT_TRUE(state.rig_rows);
}

// Two saves at once (a double click) each write a temporary file of their own: the preset that
// stays is whole and one of the two.
TEST_F(VoltarnPanelTest, TwoSavesAtOnceLeaveOneWholePreset) {
  for (int round = 0; round < 5; ++round) {
    CommandContext a;
    a.device = "voltarn";
    Rig ra = Rig::from_voicing(RigInstrument::guitar, "fuzz");
    a.state = ra.to_json();
    a.params = default_param_map(device_info("voltarn")->params);
    CommandContext b = a;
    b.state = Rig::from_voicing(RigInstrument::bass, "driven").to_json();
    b.params["gain"] = 5;
    CommandResult first = CommandResult::not_handled(), second = CommandResult::not_handled();
    std::thread t1([&] { first = run_voltarn_command("voltarn_save", Json{{"track", "plugin"}, {"name", "Twice"}}, a); });
    std::thread t2([&] { second = run_voltarn_command("voltarn_save", Json{{"track", "plugin"}, {"name", "Twice"}}, b); });
    t1.join();
    t2.join();
    EXPECT_TRUE(first.is_value()) << (first.is_error() ? first.error_text() : "");
    EXPECT_TRUE(second.is_value()) << (second.is_error() ? second.error_text() : "");
    const auto all = list_user_presets("voltarn");
    ASSERT_EQ(all.size(), 1u);
    ASSERT_TRUE(all[0].state);
    const auto rig = Rig::from_json(*all[0].state);
    ASSERT_TRUE(std::holds_alternative<Rig>(rig));
    const bool is_a = std::get<Rig>(rig).instrument == RigInstrument::guitar;
    EXPECT_DOUBLE_EQ(all[0].params.at("gain"), is_a ? 0.0 : 5.0);
    for (const auto& e : fs::directory_iterator(user_presets_dir("voltarn")))
      EXPECT_EQ(e.path().extension(), ".json") << e.path();
  }
}

}  // namespace
}  // namespace hm
