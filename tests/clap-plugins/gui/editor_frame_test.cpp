/*
 * Draws device editors offscreen and checks the pixels, the editor state and the events queued on
 * the link. The fixture opens one resonance editor; frame() draws it and copies the pixels that
 * at(), brightest() and has_reddish() read, so a frame has to come before any probe. Tests stage a
 * situation by writing straight into EditorState and then drawing. The later ones work without the
 * fixture: two editors drawn in turn, audio fed through a link, an editor without a renderer, and
 * input replayed into a bare ImGui context. Tests that draw are skipped where no offscreen OpenGL
 * can be opened.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <memory>
#include <vector>

#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/input_replay.h"
#include "clap-plugins/gui/offscreen_editor.h"
#include "fake_editor_host.h"

namespace hm {
namespace {

struct Pixel {
  std::uint8_t r, g, b;
  // Red goes into the top byte, so expected colours read as 0xRRGGBB: 0x19, 0x1B, 0x1E give
  // 0x191B1E.
  std::uint32_t rgb() const { return (r << 16) | (g << 8) | b; }
  int brightest() const { return std::max({r, g, b}); }
};

class EditorFrame : public ::testing::Test {
 protected:
  // A skip raised here keeps the test body from running, so the tests use shot_ without checking
  // it.
  void SetUp() override {
    std::string error;
    shot_ = OffscreenEditor::open("resonance", error);
    if (!shot_) GTEST_SKIP() << "no offscreen OpenGL: " << error;
  }
  EditorState& editor() { return *shot_->editor; }
  // Sizes are in points and pixels_ is in physical pixels: at scale 2.0 the copy is 2080 x 1280,
  // and the coordinates given to at() have to be doubled too.
  void frame(double scale = 1.0) {
    shot_->frame(1040, 640, scale);
    pixels_ = shot_->pixels();
  }
  Pixel at(int x, int y) const {
    // Four bytes per pixel, rows packed without padding and the top row first. Pixel (8, 630) at
    // width 1040 starts at byte (630 * 1040 + 8) * 4 = 2620832. Nothing checks the range.
    const std::size_t i = (static_cast<std::size_t>(y) * shot_->pixel_width() + x) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }
  // The brightest channel inside a rectangle of pixels.
  int brightest(int x0, int y0, int x1, int y1) const {
    int best = 0;
    // The right and bottom edges are exclusive. An empty rectangle gives 0, which would pass any
    // upper-bound check.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) best = std::max(best, at(x, y).brightest());
    return best;
  }
  // Red has to exceed 128 and lie more than 48 above green, so grey text, with its equal channels,
  // does not count however bright it is. Blue is not looked at.
  bool has_reddish(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (at(x, y).r > 0x80 && at(x, y).r > at(x, y).g + 0x30) return true;
    return false;
  }
  std::unique_ptr<OffscreenEditor> shot_;
  std::vector<std::uint8_t> pixels_;
};

TEST_F(EditorFrame, ClearColourFooterLineAndLink) {
  frame();
  ASSERT_EQ(shot_->pixel_width(), 1040u);
  EXPECT_EQ(at(854, 300).rgb(), 0x191B1Eu);  // between the panel's scope and side cards
  EXPECT_EQ(at(8, 630).rgb(), 0x191B1Eu);
  EXPECT_EQ(at(520, 618).rgb(), 0x2C3035u);          // the 1-point line at the strip's top
  EXPECT_EQ(at(10, 618).rgb(), 0x191B1Eu);           // it keeps 16 points from the edges
  EXPECT_GT(brightest(860, 622, 1024, 637), 0x50);   // "made by Quorvane, the free DAW", right-aligned
  EXPECT_LT(brightest(16, 622, 600, 637), 0x20);     // no status line
  EXPECT_EQ(editor().renderer->frames_drawn(), 1u);

  frame(2.0);  // physical pixels are points times the scale
  ASSERT_EQ(shot_->pixel_width(), 2080u);
  ASSERT_EQ(shot_->pixel_height(), 1280u);
  // The line at point 618 covers pixel rows 1236 and 1237; the probe takes one column over rows
  // 1234 to 1239.
  EXPECT_GE(brightest(1040, 1234, 1041, 1240), 0x2C);  // the line, two pixels thick
  EXPECT_GT(brightest(1720, 1244, 2048, 1274), 0x50);
}

TEST_F(EditorFrame, StatusLineShowsForSixSeconds) {
  frame();  // fonts baked: the next frames start at once
  set_status(editor(), "that went wrong");
  // Shown well inside the six seconds: a loaded machine may take a while to draw the frame.
  editor().status->time = editor().now() - 1.0;
  frame();
  EXPECT_TRUE(has_reddish(16, 622, 300, 637));
  // Moving the timestamp back ages the message past its limit without sleeping.
  editor().status->time = editor().now() - 6.05;
  frame();
  EXPECT_FALSE(has_reddish(16, 622, 300, 637));
  EXPECT_TRUE(editor().status.has_value());  // kept, only no longer shown
}

// A held primary button keeps gestures open across frames; the frame that sees the release ends
// them.
TEST_F(EditorFrame, GesturesEndOnTheFirstFrameWithoutAButton) {
  editor().open_gestures = {4, 9};
  editor().pending_events = {InputEvent::moved(500, 300),
                             InputEvent::press(500, 300, PointerButton::primary, true)};
  frame();
  EXPECT_TRUE(test::drain(shot_->link->event_queue()).empty());
  EXPECT_EQ(shot_->link->flush_requests, 0);
  editor().pending_events = {InputEvent::press(500, 300, PointerButton::primary, false)};
  frame();
  // Gestures end newest first, the reverse of their order in open_gestures, and both ends share
  // one flush request.
  const std::vector<EditorEvent> want = {EditorEvent::end(9), EditorEvent::end(4)};
  EXPECT_EQ(test::drain(shot_->link->event_queue()), want);
  EXPECT_EQ(shot_->link->flush_requests, 1);
  EXPECT_TRUE(editor().open_gestures.empty());
}

TEST_F(EditorFrame, DueNoteOffsAndExpiredDrops) {
  frame();  // fonts baked: the next frames start at once
  const double now = editor().now();
  // Notes 60 and 64 are overdue while 62, listed between them, is far from due. Only the overdue
  // ones may go, and 62 has to survive the removal around it.
  editor().audition_note_offs = {{60, now - 0.1}, {62, now + 100.0}, {64, now - 0.01}};
  accept_dropped_files(editor(), {"/tmp/a.wav", "/tmp/b.wav"});
  accept_dropped_files(editor(), {});  // an empty drop changes nothing
  ASSERT_LE(editor().dropped_at, editor().now());
  // A loaded machine can take longer than half a second over one frame: keep this drop young.
  editor().dropped_at = editor().now() + 60.0;
  frame();
  const std::vector<EditorEvent> want = {EditorEvent::note_off(60), EditorEvent::note_off(64)};
  EXPECT_EQ(test::drain(shot_->link->event_queue()), want);
  ASSERT_EQ(editor().audition_note_offs.size(), 1u);
  EXPECT_EQ(editor().audition_note_offs[0].key, 62);
  ASSERT_TRUE(editor().dropped_files.has_value());
  EXPECT_EQ(editor().dropped_files->size(), 2u);
  // Just past the half second for which a drop is kept.
  editor().dropped_at = editor().now() - 0.51;
  frame();
  EXPECT_FALSE(editor().dropped_files.has_value());
  // One check for each of the three frames drawn in this test.
  EXPECT_EQ(shot_->link->rebuild_checks, 3);
}

TEST_F(EditorFrame, FilePicksAndJobRepliesLandInTheResults) {
  deliver_file_pick(editor(), "snib_pick", std::string("/music/take.wav"));
  deliver_file_pick(editor(), "sm_sfz", std::nullopt);
  // The byte 0xFF never occurs in valid UTF-8. It comes out as U+FFFD, the bytes EF BF BD, so the
  // result holds valid text.
  deliver_file_pick(editor(), "bad", std::string("/x/\xFF.wav"));
  EXPECT_EQ(editor().job_results.at("snib_pick"), CommandResult::value(Json("/music/take.wav")));
  EXPECT_EQ(editor().job_results.at("sm_sfz"), CommandResult::error("cancelled"));
  EXPECT_EQ(editor().job_results.at("bad"), CommandResult::value(Json("/x/\xEF\xBF\xBD.wav")));

  editor().worker_replies = std::make_shared<JobReplyChannel>();
  // Both replies wait under one id before the frame. They are applied in the order sent, so the
  // second overwrites the first.
  editor().worker_replies->send({"job", {}, {}, CommandResult::error("first")});
  editor().worker_replies->send({"job", {}, {}, CommandResult::value(Json(2))});
  frame();
  EXPECT_EQ(editor().job_results.at("job"), CommandResult::value(Json(2)));  // the later one stays
}

// The vocoder's editor draws Murmel in the window less the footer.
TEST(VocoderEditor, DrawsMurmelAboveTheFooter) {
  std::string error;
  auto shot = OffscreenEditor::open("vocoder", error);
  if (!shot) GTEST_SKIP() << "no offscreen OpenGL: " << error;
  shot->frame(1040, 640, 1.0);
  const std::vector<std::uint8_t> px = shot->pixels();
  auto rgb_at = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * shot->pixel_width() + x) * 4;
    return static_cast<std::uint32_t>((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
  };
  EXPECT_EQ(rgb_at(35, 120), 0x0C111Du);   // the band display's well
  EXPECT_EQ(rgb_at(950, 400), 0x070A12u);  // the panel right of it, below the NOTES grid
  EXPECT_EQ(rgb_at(520, 618), 0x1A2233u);  // the footer line
}

// The frames alternate, so each editor draws right after the other had its contexts current. A
// context left over from the neighbour would spoil the colours or the frame count.
TEST(TwoEditors, EachDrawsWithItsOwnContexts) {
  std::string error;
  auto a = OffscreenEditor::open("resonance", error);
  if (!a) GTEST_SKIP() << error;
  auto b = OffscreenEditor::open("orvo", error);
  ASSERT_NE(b, nullptr) << error;
  for (int i = 0; i < 3; ++i) {
    a->frame(1040, 640, 1.0);
    b->frame(1280, 800, 1.5);
  }
  auto footer = [](OffscreenEditor& e, int x, int y) {
    const auto px = e.pixels();
    const std::size_t i = (static_cast<std::size_t>(y) * e.pixel_width() + x) * 4;
    return static_cast<std::uint32_t>((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
  };
  EXPECT_EQ(footer(*a, 8, 630), 0x191B1Eu);
  // Pixel row 1190 is point 793.3 of 800, inside the footer.
  EXPECT_EQ(footer(*b, 8, 1190), 0x061116u);  // the orvo frame colour, at 1.5 pixels per point
  EXPECT_EQ(b->pixel_width(), 1920u);
  // Six frames were drawn in all, but this renderer counts only its own three.
  EXPECT_EQ(a->editor->renderer->frames_drawn(), 3u);
}

#if defined(__SSE__)
// Hears the processor's floating-point mode in every block it runs.
struct ModeProbe final : Device {
  // One entry for each process call, holding the whole SSE control and status register.
  std::vector<unsigned> modes;
  void prepare(float, std::size_t) override {}
  void apply_params(const ParamMap&) override {}
  void process(std::span<float>, std::span<float>, const ProcessContext&) override { modes.push_back(_mm_getcsr()); }
  void reset() override {}
  std::shared_ptr<TapSet> meters() override { return nullptr; }
};

TEST(OffscreenRender, DevicesRunWithSubnormalsFlushedAndTheCallersModeComesBack) {
  DeviceEditorLink link("resonance");
  auto probe = std::make_unique<ModeProbe>();
  // Taken before the move, so the recorded modes stay readable once the link owns the probe. It is
  // valid only while link.device keeps that object.
  const ModeProbe& seen = *probe;
  link.device = std::move(probe);
  const unsigned caller = _mm_getcsr();
  // Clears flush-to-zero (0x8000) and denormals-are-zero (0x0040), so that finding them set inside
  // process proves the link set them.
  const unsigned before = caller & ~0x8040u;
  _mm_setcsr(before);
  const std::vector<float> audio(2500, 0.25f);
  const bool fed = link.feed_audio(audio, audio);
  const unsigned after = _mm_getcsr();
  // Put back before the first ASSERT, which may return early and would otherwise leave the changed
  // mode to later tests.
  _mm_setcsr(caller);
  ASSERT_TRUE(fed);
  // The 2500 samples reach the device in three blocks, and each of them has to run in the flushed
  // mode.
  ASSERT_EQ(seen.modes.size(), 3u);
  for (unsigned mode : seen.modes) EXPECT_EQ(mode & 0x8040u, 0x8040u);  // flush-to-zero and denormals-are-zero
  EXPECT_EQ(after, before);
}
#endif

// No button is held, so a frame that really ran would end gesture 1 and queue an event.
TEST(EditorFrameWithoutRenderer, DoesNothing) {
  auto link = std::make_shared<DeviceEditorLink>("resonance");
  EditorState editor(link);
  editor.open_gestures = {1};
  run_editor_frame(editor, 1040, 640, 1);
  EXPECT_TRUE(test::drain(link->event_queue()).empty());
  EXPECT_EQ(editor.open_gestures.size(), 1u);
}

// feed() consumes events from the front of pending and stops before one that the same frame must
// not see; the rest stays for the next call. That way a click or key tap shorter than a frame
// still shows as down once and up once.
TEST(InputReplay, OneTransitionPerButtonAndKeyPerFrame) {
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  InputReplay replay;
  InputReplay::install_key_map(io);
  std::vector<InputEvent> pending = {
      InputEvent::moved(10, 10), InputEvent::press(10, 10, PointerButton::primary, true),
      InputEvent::wheel(0, 1), InputEvent::moved(20, 20), InputEvent::press(20, 20, PointerButton::primary, false),
  };
  replay.feed(pending, io);
  EXPECT_TRUE(io.MouseDown[0]);
  EXPECT_EQ(io.MousePos.x, 10.0f);  // the press is seen where it happened
  EXPECT_EQ(io.MouseWheel, 1.0f);
  // The wheel event still fits into the first frame. The second move waits together with the
  // release, since applying it now would put the press at 20, 20.
  ASSERT_EQ(pending.size(), 2u);
  replay.feed(pending, io);
  EXPECT_FALSE(io.MouseDown[0]);
  EXPECT_EQ(io.MousePos.x, 20.0f);
  EXPECT_TRUE(pending.empty());

  Modifiers ctrl;
  ctrl.ctrl = ctrl.command = true;
  pending = {InputEvent::modifiers(ctrl), InputEvent::key_event(KeyCode::a, true, ctrl),
             InputEvent::key_event(KeyCode::a, false, ctrl), InputEvent::key_event(KeyCode::del, true),
             InputEvent::text(U'é'), InputEvent::gone()};
  replay.feed(pending, io);
  EXPECT_TRUE(io.KeyCtrl);
  EXPECT_TRUE(io.KeysDown[io.KeyMap[ImGuiKey_A]]);
  EXPECT_FALSE(replay.delete_pressed);
  // The release of A was held back because A went down in the previous feed. It now passes along
  // with Delete, the character and the pointer leaving, as none of these repeats a transition
  // within the frame.
  replay.feed(pending, io);
  EXPECT_FALSE(io.KeysDown[io.KeyMap[ImGuiKey_A]]);
  EXPECT_TRUE(io.KeysDown[io.KeyMap[ImGuiKey_Delete]]);
  EXPECT_TRUE(replay.delete_pressed);
  ASSERT_EQ(io.InputQueueCharacters.Size, 1);
  EXPECT_EQ(io.InputQueueCharacters[0], U'é');
  EXPECT_LT(io.MousePos.x, -1e30f);  // pointer gone
  ImGui::DestroyContext(ctx);
}

}  // namespace
}  // namespace hm
