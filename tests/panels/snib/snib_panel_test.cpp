// Snib's editor driven headless: its texts and grids, its frames at the layout's edges and odd
// sizes, and what its clicks, drops and replies do — file picks, cuts and re-cuts (with the
// host's tempo), pad clicks and right-clicks — and how the waveform is made without decoding
// on the editor thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <thread>

#include "engine/assets/audio_file.h"
#include "engine/dsp/snib/recordings.h"
#include "engine/dsp/tap/tap.h"
#include "panels/snib/snib_colors.h"
#include "panels/snib/snib_panel.h"
#include "panels/support/imgui_harness.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// Draws the Snib panel headless and checks what a user would see and what the host would receive.
// The plain tests call the text, grid, flash and peak functions directly; the fixture tests put a
// state into a fake instance, feed pointer positions and job replies through frames, then read the
// panel memory, status, command log and event queue. Nothing reaches the panel between frames, so
// a test sets its inputs first and runs a frame before it looks. Cuts and waveform loads run as
// background jobs, and tests wait for those with settle().
constexpr float kW = 1280, kH = 800;

Slice slice(double s, double e, std::optional<float> pitch = std::nullopt) {
  Slice out;
  out.s = s;
  out.e = e;
  out.pitch = pitch;
  return out;
}

// Slice i spans seconds i to i + 1, and the selected slice alone gets the pitch, so a sung note in
// a text must come from `sel`.
SnibView view_of(std::size_t n, std::size_t sel, std::size_t mode, std::optional<float> pitch) {
  SnibView v;
  v.state.from = "Take";
  for (std::size_t i = 0; i < n; ++i) v.state.slices.push_back(slice(i, i + 1.0, i == sel ? pitch : std::nullopt));
  v.n = n;
  v.sel = sel;
  v.mode = mode;
  v.keymap = static_cast<long>(mode);
  return v;
}

TEST(SnibPanelTexts, SubtitlesOfTheThreeKeymaps) {
  EXPECT_EQ(snib_subtitle(view_of(0, 0, 0, std::nullopt), 60),
            "Open or drop a recording to cut it into a playable instrument");
  // Index 3 is shown as cut 4, and pitch 69.2 rounds to 69, A4. The literal is split before B2
  // because B and 2 are hex digits and would be read as part of the \x93 escape.
  EXPECT_EQ(snib_subtitle(view_of(12, 3, 0, 69.2f), 60),
            "12 cuts of Take. Pads C2\xE2\x80\x93" "B2 pick a cut, keys from C4 play cut 4 (sung A4)");
  EXPECT_EQ(snib_subtitle(view_of(5, 0, 1, 60.0f), 60), "5 cuts of Take, one per key from C2");
  EXPECT_EQ(snib_subtitle(view_of(3, 0, 2, std::nullopt), 60), "Cut 1 of Take across the whole keyboard");
  EXPECT_EQ(snib_note_name(36), "C2");
  // A fractional pitch goes to a whole note: 61.5 becomes 62, which is D4.
  EXPECT_EQ(snib_note_name(61.5), "D4");
}

TEST(SnibPanelTexts, PadGridsFlashesFilesAndHoverTexts) {
  using Grid = std::pair<std::size_t, std::size_t>;
  EXPECT_EQ(snib_pad_grid(3), Grid(8, 1));
  EXPECT_EQ(snib_pad_grid(16), Grid(16, 1));
  // One pad past 16 starts a second row, and 12 columns by 2 rows leave 7 of the 24 cells empty.
  EXPECT_EQ(snib_pad_grid(17), Grid(12, 2));
  EXPECT_EQ(snib_pad_grid(48), Grid(24, 2));

  // A faint hit of 0.2 still lights the pad to 0.6; a full hit of 1.0, below, gives 1.0.
  EXPECT_FLOAT_EQ(snib_next_flash(0.0f, 1 / 60.0, 0.2f), 0.6f);
  EXPECT_FLOAT_EQ(snib_next_flash(0.6f, 0.1, 0.0f), 0.35f);    // 2.5 per second
  EXPECT_FLOAT_EQ(snib_next_flash(0.6f, 0.5, std::nullopt), 0.35f);  // a long frame fades by 0.25 only
  // The fade stops at zero: 0.1 less 0.25 would be negative.
  EXPECT_FLOAT_EQ(snib_next_flash(0.1f, 0.1, std::nullopt), 0.0f);
  EXPECT_FLOAT_EQ(snib_next_flash(0.2f, 0.0, 1.0f), 1.0f);

  const std::vector<std::string> files{"notes.txt", "Take.WAV", "b.flac"};
  EXPECT_EQ(first_audio_file(files), "Take.WAV");
  // A bare "wav" has no extension, so it does not count as an audio file.
  EXPECT_FALSE(first_audio_file(std::vector<std::string>{"a.txt", "wav"}));
  EXPECT_EQ(first_audio_file(std::vector<std::string>{"x.M4A"}), "x.M4A");

  // The length of 250.4 ms is shown as 250 ms. Parts that do not apply, such as a missing pitch or
  // a zero tune, are left out of the text.
  Slice s = slice(1.0, 1.2504, 69.2f);
  EXPECT_EQ(snib_slice_hover(s, 2), "Cut 3 \xC2\xB7 250 ms \xC2\xB7 sung A4 \xC2\xB7 click to hear");
  s.pitch.reset();
  s.rev = true;
  s.tune = 0.5f;
  EXPECT_EQ(snib_slice_hover(s, 0), "Cut 1 \xC2\xB7 250 ms \xC2\xB7 reversed \xC2\xB7 +0.5 st \xC2\xB7 click to hear");
  s.rev = false;
  s.tune = -2.0f;
  EXPECT_EQ(snib_slice_hover(s, 0), "Cut 1 \xC2\xB7 250 ms \xC2\xB7 -2 st \xC2\xB7 click to hear");
}

// Holds all that outlives a frame: the instance, the editor state with its jobs, and the panel
// memory. The PanelCtx is built anew in each frame, so anything a test carries from one frame to
// the next must sit in these members.
class SnibPanelTest : public ::testing::Test {
 protected:
  SnibPanelTest() {
    // The process id and test name keep tests running in parallel out of each other's directories.
    dir = fs::temp_directory_path() / ("hm-snib-panel-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier process with the same id would otherwise mix old files into
    // this test.
    fs::remove_all(dir);
    fs::create_directories(dir);
    env.set("QUORVANE_SNIBS_DIR", (dir / "saved").string());
    // The log must exist before the first frame, since commands() dereferences it without a check.
    editor.command_log.emplace();
  }
  // Jobs are released before the directory goes, because a cut or load may still be reading a
  // recording in it.
  ~SnibPanelTest() override {
    editor.jobs.release(std::chrono::milliseconds(10000));
    fs::remove_all(dir);
  }

  // Job replies are accepted before drawing, so a reply placed in `editor.job_results` shows its
  // effect within the same frame. `right` moves the press to the right button and keeps the left
  // one up.
  void frame(float x, float y, bool down, bool right = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {x, y};
    io.MouseDown[0] = down && !right;
    io.MouseDown[1] = down && right;
    ui.frame([&] {
      PanelCtx ctx(inst, editor, taps, ImGui::GetTime());
      ctx.accept_job_replies();
      draw_snib_panel(ctx, ImGui::GetWindowDrawList(), rect, "plugin", ctx.command_context(), memory, tempo);
      // Gestures are closed once the left button is up, after the panel has handled the release.
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.close_open_gestures();
    });
  }
  // The first frame rests the pointer on the spot with the buttons up, so that the second is seen
  // as a new press there; the third lets go.
  void click(ImVec2 p, bool right = false) {
    frame(p.x, p.y, false);
    frame(p.x, p.y, true, right);
    frame(p.x, p.y, false);
  }
  // Runs frames with the pointer off the panel until no job is left. When the deadline passes it
  // returns without failing, and the caller's own checks then show what is missing.
  void settle() {
    // Bounded by time, not frames: under the sanitizers on a busy machine a frame takes far longer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      // The count is read before the frame, so that a job found ended has its reply accepted by
      // that frame. It is read again afterwards because a reply can start another job, as a file
      // pick starts a cut.
      const bool ended = editor.jobs.running() == 0;
      frame(-10, -10, false);
      if (ended && editor.jobs.running() == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    frame(-10, -10, false);
  }
  // Empties the log as it reads, so each call answers just the commands sent since the one before.
  // Tests compare the dumped arguments as text.
  std::vector<std::string> commands() {
    std::vector<std::string> out;
    for (const RunCommand& c : *editor.command_log) out.push_back(c.name + " " + c.args.dump());
    editor.command_log->clear();
    return out;
  }
  // Writes a mono 200 Hz tone: 240 samples a cycle at 48000 Hz. Taking i modulo 240 keeps the
  // sine's float argument small, so a ten-second file is as exact at its end as at its start.
  std::string wav(const std::string& name, double seconds) {
    const auto n = static_cast<std::size_t>(seconds * 48000);
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
      x[i] = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * (static_cast<float>(i % 240) + 0.5f) / 240.0f);
    const fs::path p = dir / name;
    // The writer answers something that tests true on failure, hence EXPECT_FALSE.
    EXPECT_FALSE(write_wav_file(p, {x}, 48000, 24));
    return p.string();
  }
  // Replaces the state directly, without a command, so the command log stays empty; the instance's
  // state generation still goes up.
  void use_state(const SnibState& s) { inst.replace_state_text(write_snib_state(s)); }
  // Slice i starts at 0.1 * i, lasts 90 ms and is sung at note 60 + i, so slice 5 carries note 65.
  // Without a source there is no recording to load or re-cut.
  SnibState state_with(std::size_t n, std::optional<std::string> source = std::nullopt) {
    SnibState s;
    s.source = std::move(source);
    s.from = "Take";
    s.how = "notes";
    for (std::size_t i = 0; i < n; ++i) s.slices.push_back(slice(0.1 * i, 0.1 * i + 0.09, 60.0f + i));
    return s;
  }
  // The centre of item `i` of the list a dropdown at `box` opens.
  ImVec2 menu_item(ImVec2 box_bottom_left, std::size_t i) {
    float line = 0, pad = 0;
    // The measures are read inside a frame, where ImGui has the current font set.
    ui.frame([&] {
      line = ImGui::GetTextLineHeightWithSpacing();
      pad = ImGui::GetStyle().WindowPadding.y;
    });
    // Item 3 lies 3.5 lines below the list's top padding, in the middle of the fourth row.
    return {box_bottom_left.x + 20, box_bottom_left.y + pad + (static_cast<float>(i) + 0.5f) * line};
  }
  double param(std::string_view name) { return inst.load_param(inst.index(name)); }
  // No status reads as an empty string, so comparing with "" checks that nothing was reported.
  std::string status() const { return editor.status ? editor.status->text : std::string(); }

  fs::path dir;
  testing::ScopedEnv env;
  // The window is 100 px larger than the panel each way, which leaves room for a pointer inside
  // the window but outside the panel.
  testing::ImGuiHarness ui{{kW + 100, kH + 100}};
  testing::FakeInstance inst{"snib"};
  PanelEditorState editor;
  SnibPanelMemory memory;
  // Null unless a test sets it, so most frames here draw without any meters.
  std::shared_ptr<TapSet> taps;
  double tempo = 120.0;
  Rect rect{{0, 0}, {kW, kH}};
};

// Passes if all 144 frames (6 slice counts, 8 rectangles, 3 keymaps) draw without a crash or
// assertion. The widths 779 and 780 differ by one pixel, and the rectangle ending at 1385, 905
// runs past the 1380 x 900 window.
TEST_F(SnibPanelTest, FramesAtOddSizesAndEverySliceCount) {
  const Rect sizes[] = {{{0, 0}, {0, 0}},     {{0, 0}, {50, 50}},    {{0, 0}, {300, 200}},
                        {{0, 0}, {779, 700}}, {{0, 0}, {780, 700}},  {{0, 0}, {1140, 700}},
                        {{5, 7}, {1385, 905}}, {{0, 0}, {900, 120}}};
  for (std::size_t n : {0, 1, 3, 17, 48, 60}) {
    use_state(state_with(n));
    for (const Rect& r : sizes) {
      rect = r;
      for (double keymap : {0.0, 1.0, 2.0}) {
        inst.store_param(inst.index("keymap"), keymap);
        frame(200, 200, false);
      }
    }
  }
  SUCCEED();
}

TEST_F(SnibPanelTest, OpenButtonAsksForAFileAndThePickIsCut) {
  click({1150, 26});
  ASSERT_TRUE(editor.file_request);
  EXPECT_EQ(editor.file_request->id, "snib_pick");
  EXPECT_EQ(editor.file_request->title, "A vocal (or any audio) to cut into a Snib");
  EXPECT_EQ(editor.file_request->extensions,
            (std::vector<std::string>{"wav", "aif", "aiff", "flac", "mp3", "ogg", "m4a"}));
  // Cleared by hand, so that the later check for no request speaks of the second click alone.
  editor.file_request.reset();

  // A failed pick shows nothing; a chosen file starts the cut job.
  editor.job_results.insert_or_assign("snib_pick", CommandResult::error("cancelled"));
  frame(-10, -10, false);
  EXPECT_FALSE(memory.loading);
  EXPECT_EQ(status(), "");
  const std::string take = wav("Take 1.wav", 1.0);
  editor.job_results.insert_or_assign("snib_pick", CommandResult::value(Json(take)));
  frame(-10, -10, false);
  EXPECT_EQ(memory.loading, "Take 1.wav");
  click({1150, 26});  // refused while the cut runs
  EXPECT_FALSE(editor.file_request);
  settle();
  EXPECT_FALSE(memory.loading);
  const SnibState st = parse_snib_state(inst.state_text());
  // The name in the state is the file name without its extension, while the loading text above
  // keeps it.
  EXPECT_EQ(st.from, "Take 1");
  ASSERT_FALSE(st.slices.empty());
  // The number of pieces is up to the cutter, so the expected text is built from the resulting
  // state.
  EXPECT_EQ(status(), "Cut Take 1 into " + std::to_string(st.slices.size()) + " pieces");
}

TEST_F(SnibPanelTest, CutRepliesSetTheStatusAndClearLoading) {
  memory.loading = "x";
  // The same track id that frame() hands to the panel.
  memory.track = "plugin";
  // A reply of "not handled" does not end the cut: the loading text stays until a value or an
  // error arrives.
  editor.job_results.insert_or_assign("snib_cut", CommandResult::not_handled());
  frame(-10, -10, false);
  EXPECT_EQ(memory.loading, "x");
  editor.job_results.insert_or_assign("snib_cut", CommandResult::value(Json{{"cuts", 12}, {"from", "Voice"}}));
  frame(-10, -10, false);
  EXPECT_FALSE(memory.loading);
  EXPECT_EQ(status(), "Cut Voice into 12 pieces");
  EXPECT_FALSE(editor.status->is_error);
  editor.status.reset();
  memory.loading = "x";
  // A value without "from" still ends the loading but has too little for a message, so no status
  // is set.
  editor.job_results.insert_or_assign("snib_cut", CommandResult::value(Json{{"cuts", 12}}));
  frame(-10, -10, false);
  EXPECT_FALSE(memory.loading);
  EXPECT_FALSE(editor.status);
  memory.loading = "x";
  editor.job_results.insert_or_assign("snib_cut", CommandResult::error("that file has no audio"));
  frame(-10, -10, false);
  EXPECT_FALSE(memory.loading);
  EXPECT_EQ(status(), "that file has no audio");
  EXPECT_TRUE(editor.status->is_error);
}

TEST_F(SnibPanelTest, DropsInsideAreTakenOutsideAreLeft) {
  editor.dropped_files = std::vector<std::string>{"/x/notes.txt"};
  frame(kW + 50, kH + 50, false);  // outside the panel
  // A drop outside the panel stays in the editor state, where something else can still take it.
  ASSERT_TRUE(editor.dropped_files);
  frame(100, 100, false);
  EXPECT_FALSE(editor.dropped_files);
  EXPECT_EQ(status(), "Snib cuts audio files (wav, aiff, flac, mp3, ogg)");
  EXPECT_FALSE(memory.loading);
  // The first audio file in the list is taken and the others are passed over. Its name shows as
  // loading at once; that the file is missing comes out later, from the job.
  editor.dropped_files = std::vector<std::string>{"/x/readme.md", (dir / "Take.WAV").string()};
  frame(kW, kH, false);  // the edge counts as inside
  EXPECT_FALSE(editor.dropped_files);
  EXPECT_EQ(memory.loading, "Take.WAV");
  settle();
  EXPECT_FALSE(memory.loading);
  EXPECT_TRUE(editor.status->is_error);  // no such file
}

// While files are dragged over the window, the card waiting for a recording is outlined in the
// accent 3 px inside its edge (the wide panel's card starts at 16, 44).
TEST_F(SnibPanelTest, FilesDraggedOverOutlineTheEmptyCard) {
  // Looks through the vertices of the last drawn frame for one in exactly the accent colour within
  // 5 px of a point.
  auto accent_near = [](ImVec2 at) {
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l)
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
        if (v.col == im(snib_color::accent) && std::hypot(v.pos.x - at.x, v.pos.y - at.y) <= 5.0f) return true;
    return false;
  };
  const ImVec2 corner{16 + 3 + 2, 44 + 3 + 2};
  frame(600, 300, false);
  // Without this check, an accent drawn at that corner for another reason would make the test
  // pass.
  EXPECT_FALSE(accent_near(corner));
  editor.files_dragged_over = true;
  frame(600, 300, false);
  EXPECT_TRUE(accent_near(corner));
  EXPECT_FALSE(editor.dropped_files);
  EXPECT_FALSE(memory.loading);
  editor.files_dragged_over = false;
  frame(600, 300, false);
  EXPECT_FALSE(accent_near(corner));
}

TEST_F(SnibPanelTest, CutModePicksReCutWithTheSlicesAndTheHostsTempo) {
  const std::string ten = wav("ten.wav", 10.0);
  // The cut-mode box of a 1280-wide panel and its fourth option, "Cut on 1/16 grid".
  const float u = (1248.0f - 40) / 100;
  const float box_x = 16 + 21 * u + 8 + 25 * u + 8 + 15 * u + 8;
  const ImVec2 box{box_x + 30, 630};
  const ImVec2 sixteenth = menu_item({box_x, 642}, 3);

  struct Case {
    std::size_t slices;
    double tempo;
    std::size_t cuts;
    double cell;
  };
  // A sixteenth lasts 60 / tempo / 4 seconds: 0.125 at 120 and 0.25 at 60. Twenty slices ask for
  // twenty cuts again, but five are raised to 16. The longest case needs 20 * 0.25 = 5 s, which
  // fits the ten-second recording.
  for (const Case& k : {Case{20, 120, 20, 0.125}, Case{5, 120, 16, 0.125}, Case{20, 60, 20, 0.25}}) {
    SnibState s = state_with(k.slices, ten);
    use_state(s);
    tempo = k.tempo;
    click(box);
    click(sixteenth);
    EXPECT_EQ(memory.loading, "re-cut");
    settle();
    const SnibState cut = parse_snib_state(inst.state_text());
    EXPECT_EQ(cut.how, "grid");
    ASSERT_EQ(cut.slices.size(), k.cuts) << k.slices;
    EXPECT_NEAR(cut.slices[0].e - cut.slices[0].s, k.cell, 0.003) << k.tempo;
    // The name comes from the state's "Take", not from the file ten.wav, so a re-cut keeps it.
    EXPECT_EQ(status(), "Cut Take into " + std::to_string(k.cuts) + " pieces");
  }
  // Without a recording a pick sends nothing.
  use_state(SnibState{});
  click(box);
  click(sixteenth);
  EXPECT_FALSE(memory.loading);
  EXPECT_EQ(editor.jobs.running(), 0u);
}

TEST_F(SnibPanelTest, PadsPlaySelectAndReverse) {
  use_state(state_with(20));
  // 20 pads: 12 columns in 2 rows over the band 488..608 of a 1280 x 800 panel.
  const float cw = (1248.0f - 4 * 11) / 12, ch = (120.0f - 4) / 2;
  const auto pad = [&](std::size_t i) {
    return ImVec2{16 + static_cast<float>(i % 12) * (cw + 4) + cw / 2, 488 + static_cast<float>(i / 12) * (ch + 4) + ch / 2};
  };
  click(pad(14));
  EXPECT_EQ(commands(), (std::vector<std::string>{R"(snib_audition {"slice":14,"target":"plugin"})"}));
  EXPECT_EQ(param("slice"), 14.0);
  // Pads start at note 36, so pad 14 sends 50. It is the last event because selecting the slice
  // comes first.
  EXPECT_EQ(inst.drain().back(), EditorEvent::note_on(50, 110));

  inst.store_param(inst.index("keymap"), 1);  // every key its own slice: no selecting
  click(pad(3));
  EXPECT_EQ(param("slice"), 14.0);
  EXPECT_EQ(commands(), (std::vector<std::string>{R"(snib_audition {"slice":3,"target":"plugin"})"}));

  inst.store_param(inst.index("keymap"), 2);  // the keyboard plays the slice at its sung key
  click(pad(5));
  // Slice 5 was sung at 60 + 5, so the audition names note 65 instead of a slice number.
  EXPECT_EQ(commands(), (std::vector<std::string>{R"(snib_audition {"note":65,"target":"plugin"})"}));
  EXPECT_EQ(param("slice"), 5.0);

  click(pad(2), true);
  EXPECT_EQ(commands(), (std::vector<std::string>{R"(snib_slice {"reverse":true,"slice":2,"target":"plugin"})"}));
  // The command has also run and changed the state, beyond being logged.
  EXPECT_TRUE(parse_snib_state(inst.state_text()).slices[2].rev);
}

TEST_F(SnibPanelTest, HitsFlashThePadsFromTheTaps) {
  use_state(state_with(42));
  taps = std::make_shared<TapSet>(std::vector<Tap>{});
  // Hit values start at index 8, one for each slice, so these are slices 2 and 39; the latter is
  // the last of the 40 slots.
  taps->values[8 + 2].store(0.2f);
  taps->values[8 + 39].store(1.0f);
  frame(-10, -10, false);
  ASSERT_EQ(memory.flash.size(), 42u);
  EXPECT_NEAR(memory.flash[2], 0.6f, 1e-6f);
  EXPECT_NEAR(memory.flash[39], 1.0f, 1e-6f);
  EXPECT_EQ(memory.flash[41], 0.0f);  // beyond the 40 slots
  // Reading a hit sets it back to zero, so the next frame fades the flash instead of lighting it
  // again.
  EXPECT_EQ(taps->value(8 + 2), 0.0f);  // taken once
}

TEST_F(SnibPanelTest, WaveformComesFromTheCacheOrOneLoadAndAFailureIsRemembered) {
  const std::string take = wav("take.wav", 0.5);
  use_state(state_with(3, take));
  frame(-10, -10, false);  // not cached: a worker loads it, the frame does not
  EXPECT_FALSE(memory.peaks);
  settle();
  ASSERT_TRUE(memory.peaks);
  EXPECT_EQ(memory.peaks->first, take);
  EXPECT_EQ(memory.peaks->second.columns.size(), 1200u);
  EXPECT_NEAR(memory.peaks->second.duration, 0.5, 1e-9);
  // The worker's load leaves the recording in the sample cache, which the next step relies on.
  EXPECT_TRUE(find_cached_sample(take));

  // A cached recording is read at once, with no job.
  memory.peaks.reset();
  frame(-10, -10, false);
  EXPECT_TRUE(memory.peaks);
  EXPECT_EQ(editor.jobs.running(), 0u);

  const std::string gone = (dir / "gone.wav").string();
  use_state(state_with(3, gone));
  settle();
  // The peaks of the earlier recording are dropped too, so its waveform is not shown for the new
  // source.
  EXPECT_FALSE(memory.peaks);
  EXPECT_TRUE(memory.unloadable.contains(gone));
  frame(-10, -10, false);
  EXPECT_FALSE(memory.peaks_load);  // not tried again
  EXPECT_EQ(snib_card_message(memory, parse_snib_state(inst.state_text())), "The recording could not be loaded");
  use_state(SnibState{});
  frame(-10, -10, false);
  // The failed path is still remembered, but a state without a source gets the invitation and not
  // the error.
  EXPECT_EQ(snib_card_message(memory, SnibState{}), "Drop a vocal (or any audio file) here, or open one above");
}

TEST(SnibPeaks, ColumnsReadEveryFourthFrameAndAverageStereo) {
  // The outer list holds channels and the inner one frames: `mono` is a single frame, `two` is two
  // frames in stereo.
  const AudioChannels mono{{0.5f}}, two{{0.8f, -0.8f}, {0.4f, 0.4f}};
  CachedSample one{"one", PcmBuffer::from_channels(mono, 48000.0f)};
  const RecordingPeaks p = peaks_of(one, 1200);
  ASSERT_EQ(p.columns.size(), 1200u);
  for (const auto& [lo, hi] : p.columns) {
    // The low end stays at 0 though the one sample is 0.5, so a column's range reaches to the zero
    // line.
    EXPECT_EQ(lo, 0.0f);
    EXPECT_NEAR(hi, 0.5f, 1e-3f);
  }
  // A request for zero columns is raised to one.
  EXPECT_EQ(peaks_of(one, 0).columns.size(), 1u);
  CachedSample stereo{"two", PcmBuffer::from_channels(two, 48000.0f)};
  const RecordingPeaks s = peaks_of(stereo, 2);
  // Each frame is the mean of its channels: (0.8 + 0.4) / 2 = 0.6, then (-0.8 + 0.4) / 2 = -0.2.
  EXPECT_NEAR(s.columns[0].second, 0.6f, 1e-3f);
  EXPECT_NEAR(s.columns[1].first, -0.2f, 1e-3f);
  EXPECT_FALSE(recording_peaks("/no/such/file.wav", 10));
}

}  // namespace
}  // namespace hm
