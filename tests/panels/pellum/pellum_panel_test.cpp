// Pellum's editor driven headless over a test library of generated instruments: frames at its
// layout's edges and odd sizes in every view (nothing referenced, empty library, waiting, failed,
// keys, fretted, the picker open), and what its clicks and replies send — articulation cells and
// keyswitch keys, frets and keys auditioned, knobs as gestures, a pick loading an instrument, and
// an SFZ import from the file pick to the load of what it made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/dsp/sampled/demo_instrument.h"
#include "engine/dsp/sampled/instrument_jobs.h"
#include "engine/dsp/sampled/pellum_device.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "engine/dsp/tap/tap.h"
#include "panels/pellum/pellum_panel.h"
#include "panels/support/panel_edits.h"
#include "panels/widgets/text.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using testing::gesture_edits;

std::shared_ptr<TapSet> pellum_taps() {
  std::vector<Tap> taps;
  taps.emplace_back(128);
  auto set = std::make_shared<TapSet>(std::move(taps));
  set->sample_rate.store(48000.0f);
  return set;
}

class PellumPanel : public testing::PanelEditTest {
 protected:
  PellumPanel() : PanelEditTest("sampled") {}
  void SetUp() override {
    library = fs::temp_directory_path() / ("hm-pellum-panel-" + std::to_string(getpid()));
    env.set("QUORVANE_INSTRUMENTS_DIR", library.string());
    ASSERT_FALSE(sampled::write_demo_instrument(library / "demo-keys", sampled::DemoInstrument::keys));
    ASSERT_FALSE(sampled::write_demo_instrument(library / "demo-guitar", sampled::DemoInstrument::guitar));
    editor.command_log.emplace();
    rect = {{0, 0}, {1280, 800}};
  }
  void TearDown() override {
    wait_jobs();
    fs::remove_all(library);
  }
  void draw(PanelCtx& ctx) override {
    if (views) {
      views(ctx);
      return;
    }
    ctx.accept_job_replies();
    const CommandContext context = ctx.command_context();
    draw_sampled_panel(ctx, ImGui::GetWindowDrawList(), rect, "plugin", context, state);
  }
  // Names the instrument in the device state, loads it as the device would and shows it.
  void show(const std::string& folder) {
    sampled::PellumState s;
    s.instrument = (library / folder).string();
    inst.replace_state_text(s.to_json());
    const sampled::InstrumentRequest request{library / folder, 48000.0};
    sampled::start_instrument_load(request, nullptr);
    sampled::wait_instrument_job(sampled::instrument_load_key(request), std::chrono::seconds(20));
    settle();
    ASSERT_TRUE(state.loaded);
  }
  void wait_jobs() {
    for (int i = 0; i < 2000 && editor.jobs.running() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Frames until the listing has come back.
  void settle() {
    for (int i = 0; i < 400 && (!state.installed || editor.jobs.running() > 0); ++i) {
      frame(0, 0, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    frame(0, 0, false);
  }
  // A click whose events are notes, not gestures.
  void press(ImVec2 p) {
    frame(p.x, p.y, false);
    frame(p.x, p.y, true);
    frame(p.x, p.y, false);
    inst.drain();
  }
  std::vector<RunCommand> sent(std::string_view name) {
    std::vector<RunCommand> out;
    for (const RunCommand& c : *editor.command_log)
      if (c.name == name) out.push_back(c);
    return out;
  }
  std::vector<Rect> odd_sizes() {
    return {{{0, 0}, {1280, 800}}, {{0, 0}, {960, 600}}, {{0, 0}, {779, 600}}, {{0, 0}, {1200, 430}},
            {{0, 0}, {1200, 440}}, {{0, 0}, {333, 211}}, {{0, 0}, {1, 1}},     {{3, 7}, {1699, 1099}},
            {{0, 0}, {0, 0}}};
  }

  testing::ScopedEnv env;
  fs::path library;
  PellumPanelState state;
  std::function<void(PanelCtx&)> views;  // drawn instead of the panel when set
};

TEST_F(PellumPanel, EveryViewDrawsAtOddSizes) {
  frames_at(odd_sizes());  // nothing referenced, the listing on its way
  settle();
  frames_at(odd_sizes());
  show("demo-keys");
  frames_at(odd_sizes());
  show("demo-guitar");
  meters = pellum_taps();
  for (std::size_t i = 0; i < 6; ++i) meters->set_value(sampled::kReadStringFret + i, static_cast<float>(i * 4 + 1));
  meters->set_value(sampled::kReadStringLevel + 2, 0.5f);
  meters->set_value(sampled::kReadFret, 19.0f);
  frames_at(odd_sizes());
  rect = {{0, 0}, {1280, 800}};
  const PellumHeaderLayout lay = pellum_header_layout(rect);
  click(lay.picker.centre());  // the picker open, over every size
  frames_at(odd_sizes());

  // A state naming an instrument whose manifest is broken: the failure shows in the header.
  fs::create_directories(library / "broken");
  std::ofstream(library / "broken" / "instrument.json") << "not json";
  sampled::PellumState s;
  s.instrument = (library / "broken").string();
  inst.replace_state_text(s.to_json());
  const sampled::InstrumentRequest request{library / "broken", 48000.0};
  sampled::start_instrument_load(request, nullptr);
  sampled::wait_instrument_job(sampled::instrument_load_key(request), std::chrono::seconds(20));
  frame(0, 0, false);
  EXPECT_FALSE(state.loaded);
  EXPECT_EQ(state.status.rfind("Could not load: ", 0), 0u) << state.status;
  frames_at(odd_sizes());
}

TEST_F(PellumPanel, ArticulationCellsAndKeyswitchKeysSelectArticulations) {
  show("demo-keys");
  const float y = pellum_header_layout(rect).divider_y + 9 + 13;
  click({10 + 92 + 118 + 59, y});  // the second cell: staccato
  ASSERT_EQ(sent("sampled_articulation").size(), 1u);
  EXPECT_EQ(sent("sampled_articulation")[0].args, (Json{{"track", "plugin"}, {"articulation", "staccato"}}));

  // The keyboard starts at C1, the staccato keyswitch; its first white key switches.
  const PellumBodyLayout body = pellum_body_layout(rect, pellum_header_layout(rect).divider_y + 9 + 36);
  const float kh = std::clamp(body.main.height() * 0.6f, 60.0f, 150.0f);
  click({body.main.min.x + 3, body.main.max.y - kh * 0.2f});
  ASSERT_EQ(sent("sampled_articulation").size(), 2u);
  EXPECT_EQ(sent("sampled_articulation")[1].args["articulation"], "staccato");
  EXPECT_TRUE(sent("sampled_audition").empty());

  // The device playing staccato after a keyswitch while the state names sustain, then a state
  // that names staccato too.
  sampled::PellumState s = sampled::PellumState::read_or_empty(inst.state_text());
  s.articulation = "sustain";
  inst.replace_state_text(s.to_json());
  meters = pellum_taps();
  meters->set_value(sampled::kReadArticulation, 1.0f);
  frame(0, 0, false);
  const auto with_mark = vertices;
  s.articulation = "staccato";
  inst.replace_state_text(s.to_json());
  frame(0, 0, false);
  ASSERT_TRUE(state.loaded);
  EXPECT_GT(with_mark, vertices);  // KEYSWITCHED drawn only while they differ
}

sampled::LoadedInstrument six_strings() {
  sampled::LoadedInstrument in;
  in.manifest.range = {36, 71};
  in.string_count = 6;
  in.frets = 20;
  in.open_notes = {40, 45, 50, 55, 59, 64, 0, 0};
  in.articulations.emplace_back();
  in.articulations[0].id = "pick";
  return in;
}

TEST_F(PellumPanel, FretsAndKeysAudition) {
  const sampled::LoadedInstrument in = six_strings();
  state.string_names = {"E", "A", "D", "G", "B", "e"};
  state.keyboard_low = 36;
  state.keyboard_high = 71;
  const Rect F{{100, 100}, {758, 376}};  // neck 600 wide, 260 high
  const Rect K{{100, 400}, {730, 440}};  // 21 white keys of 30
  bool board = true;
  views = [&](PanelCtx& ctx) {
    if (board) draw_fretboard(ctx, ImGui::GetWindowDrawList(), F, "plugin", state, in, pellum::accent, 3.0f);
    else draw_keyboard(ctx, ImGui::GetWindowDrawList(), K, "plugin", state, in, pellum::accent, -1);
  };
  const float xn = 154 + std::clamp(600.0f / 22.0f, 22.0f, 44.0f), L = 754 - xn;
  press({(fret_x(2, xn, L, 20) + fret_x(3, xn, L, 20)) * 0.5f, 105});  // top row, fret 3
  press({(154 + xn) * 0.5f, 355});                                      // bottom row, open
  press({120, 200});                                                    // the names column: no fret
  const auto auditions = sent("sampled_audition");
  ASSERT_EQ(auditions.size(), 2u);
  EXPECT_EQ(auditions[0].args, (Json{{"track", "plugin"}, {"note", 67}, {"string", 1}, {"velocity", 96}}));
  EXPECT_EQ(auditions[1].args["note"], 40);
  EXPECT_EQ(auditions[1].args["string"], 6);

  board = false;
  press({100 + 1.5f * 30.0f, 435});  // 1.5 white keys in, low on the key: D2
  state.keyswitches = {{71, 0}};
  press({728, 410});  // B4, a keyswitch
  const auto keys = sent("sampled_audition");
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[2].args, (Json{{"track", "plugin"}, {"note", 38}, {"velocity", 96}}));
  ASSERT_EQ(sent("sampled_articulation").size(), 1u);
  EXPECT_EQ(sent("sampled_articulation")[0].args["articulation"], "pick");
}

TEST_F(PellumPanel, KnobsAndTheStringLockSendGestures) {
  show("demo-guitar");
  const PellumBodyLayout body = pellum_body_layout(rect, pellum_header_layout(rect).divider_y + 9 + 36);
  const auto [centres, bottom] = pellum_knob_centres(body.controls.min.x, body.controls.min.y, body.controls.width(), 8, 36);
  const auto events = drag(centres[0], 0, -40);  // Level
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), EditorEvent::begin(pos("level_db")));
  EXPECT_GT(events[events.size() - 2].value, default_of("level_db"));
  EXPECT_EQ(events.back(), EditorEvent::end(pos("level_db")));

  // The lock's third cell ("2 B3") locks to string 2.
  const Rect label{{body.controls.min.x + 214, bottom + 8}, {body.controls.min.x + 214 + spaced_label_width("STRING"), bottom + 30}};
  const Edit lock = click({label.max.x + 8 + 48 * 2.5f, bottom + 19});
  ASSERT_EQ(lock.size(), 1u);
  EXPECT_EQ(lock.at(pos("string_lock")), 2.0);
}

TEST_F(PellumPanel, APickLoadsTheInstrumentAndListsAgain) {
  settle();
  ASSERT_TRUE(state.installed);
  ASSERT_EQ(state.installed->size(), 2u);
  const PellumHeaderLayout lay = pellum_header_layout(rect);
  click(lay.picker.centre());
  frame(lay.picker.centre().x, lay.picker.centre().y, false);
  // Rows of 42 with 2 between them, in the listing's order (by name: Demo Guitar first).
  const float first_row = lay.picker.max.y + 2 + ImGui::GetStyle().WindowPadding.y + 21;
  click({lay.picker.max.x - 100, first_row + 44});
  ASSERT_EQ(sent("sampled_load").size(), 1u);
  EXPECT_EQ(sent("sampled_load")[0].args["instrument"], (library / "demo-keys").string());
  EXPECT_EQ(sent("sampled_load")[0].args["track"], "plugin");
  EXPECT_TRUE(inst.state_text() && inst.state_text()->find("demo-keys") != std::string::npos);
  EXPECT_TRUE(!state.installed || state.list_requested);
}

TEST_F(PellumPanel, AnEmptyLibraryImportsFromThePickToTheLoad) {
  env.set("QUORVANE_INSTRUMENTS_DIR", (library / "empty").string());
  settle();
  ASSERT_TRUE(state.installed && state.installed->empty());
  const float cx = rect.centre().x, cy = rect.centre().y + 20;
  click({cx, cy + 14});
  ASSERT_TRUE(editor.file_request);
  EXPECT_EQ(editor.file_request->id, kPellumSfzPick);
  EXPECT_EQ(editor.file_request->extensions, std::vector<std::string>{"sfz"});

  // The chosen file starts the import; its answer is replaced by one naming Grand, whose
  // report ignored three opcodes.
  editor.file_request.reset();
  editor.job_results.insert_or_assign(std::string(kPellumSfzPick), CommandResult::value("/nowhere/grand.sfz"));
  frame(0, 0, false);
  EXPECT_TRUE(state.importing);
  ASSERT_TRUE(editor.status);
  EXPECT_EQ(editor.status->text, "Importing SFZ\xE2\x80\xA6");
  wait_jobs();
  frame(0, 0, false);  // the real answer (the file is missing) is taken: an error
  ASSERT_TRUE(editor.status);
  EXPECT_TRUE(editor.status->is_error);
  EXPECT_FALSE(state.importing);
  state.importing = true;
  click({cx, cy + 14});  // ignored while an import runs
  EXPECT_FALSE(editor.file_request);

  editor.job_results.insert_or_assign(std::string(kPellumImportJob), CommandResult::value(Json{
      {"imported", Json::array({Json{{"name", "Grand"},
                                     {"path", (library / "demo-keys").string()},
                                     {"report", Json{{"ignored", Json{{"a", 1}, {"b", 2}, {"c", 3}}}}}}})}}));
  frame(0, 0, false);
  EXPECT_FALSE(state.importing);
  ASSERT_FALSE(sent("sampled_load").empty());
  EXPECT_EQ(sent("sampled_load").back().args["instrument"], (library / "demo-keys").string());
  ASSERT_TRUE(editor.status);
  EXPECT_EQ(editor.status->text.rfind("Imported Grand (3 opcodes not used; sfz-import.json in its folder lists them)", 0), 0u)
      << editor.status->text;
  EXPECT_FALSE(editor.status->is_error);
}

TEST_F(PellumPanel, RepliesWithoutImportsAndUnhandledOnes) {
  editor.job_results.insert_or_assign(std::string(kPellumImportJob), CommandResult::value(Json::object()));
  state.importing = true;
  frame(0, 0, false);
  ASSERT_TRUE(editor.status);
  EXPECT_EQ(editor.status->text, "Imported SFZ (0 opcodes not used; sfz-import.json in its folder lists them)");
  EXPECT_TRUE(sent("sampled_load").empty());

  state.importing = true;
  editor.job_results.insert_or_assign(std::string(kPellumImportJob), CommandResult::not_handled());
  frame(0, 0, false);
  EXPECT_TRUE(state.importing);  // the button keeps "Importing…"

  const std::vector<InstalledInstrument> list = parse_installed_list(
      Json{{"installed", Json::array({Json{{"name", "A"}, {"path", "/a"}, {"family", "Bass"}, {"thumb", "/a/t.jpg"}}, 7})}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].art_key, "/a/t.jpg");
  EXPECT_EQ(list[0].family, "Bass");
  EXPECT_EQ(list[1].name, "");
  EXPECT_EQ(list[1].art_key, "bundled:generic-thumb");
  EXPECT_TRUE(parse_installed_list(Json::array()).empty());
}

TEST_F(PellumPanel, ALongLibraryScrollsInThePicker) {
  settle();
  std::vector<InstalledInstrument> many;
  for (int i = 0; i < 210; ++i)
    many.push_back({"Guitar " + std::to_string(i), "/lib/g" + std::to_string(i), "guitar", "bundled:guitar-thumb", {}});
  state.installed = many;
  const PellumHeaderLayout lay = pellum_header_layout(rect);
  click(lay.picker.centre());
  frame(lay.picker.max.x - 100, 300, false);
  ImGui::GetIO().MouseWheel = -10.0f;
  frame(lay.picker.max.x - 100, 300, false);
  frame(lay.picker.max.x - 100, 300, false);
  const float first_row = lay.picker.max.y + 2 + ImGui::GetStyle().WindowPadding.y + 21;
  click({lay.picker.max.x - 100, first_row});  // the top row is a later one now
  ASSERT_EQ(sent("sampled_load").size(), 1u);
  EXPECT_NE(sent("sampled_load")[0].args["instrument"], "/lib/g0");
}
}  // namespace
}  // namespace hm
