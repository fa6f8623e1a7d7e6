/*
 * Checks how panel code edits a device through PanelCtx: a write changes the instance's stored
 * value at once and also queues begin, set and end events. Draining the queue empties it, so an
 * expected list covers just what was sent since the drain before. Commands take the same path, and
 * their errors, file requests and pending note-offs are left in the editor state. The last
 * constructor argument is the current time, from which status times and note-off times are
 * counted.
 */
#include "panels/widgets/panel_ctx.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <thread>

#include "engine/commands/running_instances.h"
#include "engine/harlune/device.h"
#include "panels/support/imgui_harness.h"

namespace hm {
namespace {

using testing::FakeInstance;
using E = EditorEvent;

// The context and both indices are built from the instance, so the instance and the editor state
// must be declared before them.
class PanelCtxTest : public ::testing::Test {
 protected:
  FakeInstance inst{"resonance"};
  PanelEditorState editor;
  PanelCtx ctx{inst, editor, nullptr, 1.0};
  std::uint32_t depth = static_cast<std::uint32_t>(inst.index("depth_db"));
  std::uint32_t stereo = static_cast<std::uint32_t>(inst.index("stereo"));
};

// A write with no gesture open brings its own begin and end. Before it is stored the value is
// repaired: NaN becomes the default 6, 40 stops at the maximum 24, and 2.5 on the stepped
// parameter rounds up to 3.
TEST_F(PanelCtxTest, SingleWritesAreBracketedAndSanitised) {
  ctx.set_param_value("depth_db", std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(ctx.param_value("depth_db"), 6.0);
  ctx.set_param_value("depth_db", 40);
  EXPECT_EQ(ctx.param_value("depth_db"), 24.0);
  ctx.set_param_value("stereo", 2.5);
  EXPECT_EQ(ctx.param_value("stereo"), 3.0);
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(depth), E::set(depth, 6), E::end(depth), E::begin(depth),
                                          E::set(depth, 24), E::end(depth), E::begin(stereo), E::set(stereo, 3),
                                          E::end(stereo)}));
  EXPECT_TRUE(ctx.dirty);
  EXPECT_TRUE(editor.open_gestures.empty());

  // Repeated names are not merged: both writes are sent in order, each with its own bracket. The
  // unknown name is passed over without an event.
  const ParamPair twice[] = {{"depth_db", 1}, {"depth_db", 2}, {"no_such", 5}};
  ctx.set_param_values(twice);
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(depth), E::set(depth, 1), E::end(depth), E::begin(depth),
                                          E::set(depth, 2), E::end(depth)}));
}

// Repeated begins and ends count once, and a write inside the open gesture adds no bracket of its
// own. Ending a gesture that was never opened, or opening one for an unknown name, sends nothing.
TEST_F(PanelCtxTest, GesturesOpenOnceAndCloseOnce) {
  ctx.begin_gesture("depth_db");
  ctx.begin_gesture("depth_db");
  ctx.set_param_value("depth_db", 3);
  ctx.end_gesture("depth_db");
  ctx.end_gesture("depth_db");
  ctx.end_gesture("mix");
  ctx.begin_gesture("no_such");
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(depth), E::set(depth, 3), E::end(depth)}));

  // A tagged write with no gesture open keeps it open until the end-of-frame rule.
  ctx.set_param_value("depth_db", 4, "ui-7");
  ctx.set_param_value("stereo", 1, "ui-7");
  EXPECT_EQ(editor.open_gestures.size(), 2u);
  // Gestures close in reverse order of opening: stereo was opened last and ends first.
  ctx.close_open_gestures();
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(depth), E::set(depth, 4), E::begin(stereo), E::set(stereo, 1),
                                          E::end(stereo), E::end(depth)}));
}

TEST_F(PanelCtxTest, ValuesFallBackToCatalogThenZero) {
  EXPECT_EQ(ctx.param_value("mix"), 1.0);
  // An unknown name reads as 0, just like a real zero. Code that has to tell them apart must ask
  // for the spec, which is null for unknown names.
  EXPECT_EQ(ctx.param_value("nothing_like_this"), 0.0);
  EXPECT_EQ(ctx.spec("nothing_like_this"), nullptr);
}

// Booleans, number-like strings and a top-level array are ignored. The depth of -3 is a number, so
// it is taken and limited to 0.
TEST_F(PanelCtxTest, JsonEditsTakeNumbersOnly) {
  ctx.set_params_json(Json::parse(R"({"mix": 0.5, "delta": true, "stereo": "2", "depth_db": -3})"));
  ctx.set_params_json(Json::parse("[1, 2]"));
  EXPECT_EQ(ctx.param_value("mix"), 0.5);
  EXPECT_EQ(ctx.param_value("depth_db"), 0.0);
  EXPECT_EQ(ctx.param_value("stereo"), 0.0);
  // Two accepted values with three events each.
  EXPECT_EQ(inst.drain().size(), 6u);

  OrderedJson ordered;  // written order: mix first, then depth
  ordered["mix"] = 0.25;
  ordered["depth_db"] = 3;
  // By name depth_db would come before mix, so the expected events show that writes follow the
  // order in the object.
  ctx.set_params_json(ordered);
  const auto mix = static_cast<std::uint32_t>(inst.index("mix"));
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(mix), E::set(mix, 0.25), E::end(mix), E::begin(depth),
                                          E::set(depth, 3), E::end(depth)}));
}

TEST_F(PanelCtxTest, FullQueueDropsEventsKeepsValuesAndCounts) {
  // 1024 events fill the queue to the brim, which the assertion on each push confirms.
  for (int i = 0; i < 1024; ++i) ASSERT_TRUE(inst.event_queue().push(E::note_off(1)));
  ctx.dirty = false;
  ctx.set_param_value("depth_db", 12);
  EXPECT_EQ(ctx.param_value("depth_db"), 12.0);
  EXPECT_TRUE(ctx.dirty);
  // The three lost events are the begin, the set and the end of the one write. The stored value
  // does not travel through the queue, so it changes all the same.
  EXPECT_EQ(inst.event_queue().dropped(), 3u);
  // The gesture is closed in the editor state even though its end event found no room, so nothing
  // is left to close later.
  EXPECT_TRUE(editor.open_gestures.empty());
  EXPECT_EQ(inst.drain().size(), 1024u);
}

TEST_F(PanelCtxTest, QueueWrapsAroundItsDoubledIndexRange) {
  E e;
  // Five rounds of 700 move 3500 events through, past 1024 three times and past 2048 once, with
  // never more than 700 waiting. Order and content must survive each wrap.
  for (int round = 0; round < 5; ++round) {
    for (std::uint32_t i = 0; i < 700; ++i) ASSERT_TRUE(inst.event_queue().push(E::set(i, i)));
    for (std::uint32_t i = 0; i < 700; ++i) {
      ASSERT_TRUE(inst.event_queue().pop(e));
      ASSERT_EQ(e, E::set(i, i));
    }
  }
  EXPECT_FALSE(inst.event_queue().pop(e));
}

TEST_F(PanelCtxTest, FilePickAndStatus) {
  const std::string_view ext[] = {"wav", "flac"};
  ctx.request_file_pick("a", "first", "Audio", ext);
  // There is room for one request, so the later one replaces the earlier. The extensions end up in
  // strings of the request's own, not in views of the caller's array.
  ctx.request_file_pick("b", "second", "Audio", ext);
  ASSERT_TRUE(editor.file_request);
  EXPECT_EQ(editor.file_request->id, "b");
  EXPECT_EQ(editor.file_request->extensions, (std::vector<std::string>{"wav", "flac"}));
  ctx.set_status("bad");
  ASSERT_TRUE(editor.status);
  EXPECT_TRUE(editor.status->is_error);
  EXPECT_EQ(editor.status->time, 1.0);
}

// Keys and velocities are limited: 200 becomes 127, 300 becomes 127 and velocity 0 becomes 1.
// Arguments that are not an object give key 60 at 110, and a given note wins over a pad.
TEST_F(PanelCtxTest, AuditionQueuesNoteOnAndItsNoteOff) {
  ctx.run_command_sync("druvon_audition", Json::parse(R"({"pad": 200, "velocity": 0})"));
  ctx.run_command_sync("druvon_audition", Json::parse("[1]"));
  ctx.run_command_sync("x_audition", Json::parse(R"({"pad": -3, "note": 64, "velocity": 300})"));
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::note_on(127, 1), E::note_on(60, 110), E::note_on(64, 127)}));
  ASSERT_EQ(editor.audition_note_offs.size(), 3u);
  EXPECT_EQ(editor.audition_note_offs[0].key, 127);
  // The note-off falls 0.6 s after the context's time of 1.0.
  EXPECT_DOUBLE_EQ(editor.audition_note_offs[0].due, 1.6);
  EXPECT_EQ(inst.process_requests, 3);
  // This fixture has no running Harlune and passes no meters, so the command ends in a status
  // message.
  ctx.run_command_sync("harlune_audition", Json::object());
  ASSERT_TRUE(editor.status);
  EXPECT_EQ(editor.status->text, "Harlune is not running yet");
}

TEST(PanelCtxSnib, AuditionPlaysTheSlicesKeyForItsLength) {
  FakeInstance inst{"snib"};
  PanelEditorState editor;
  PanelCtx ctx{inst, editor, nullptr, 2.0};
  ctx.run_command_sync("snib_audition", Json{{"slice", 0}});  // no slices: nothing sounds
  EXPECT_TRUE(inst.drain().empty());
  inst.replace_state_text(R"({"source":null,"from":"x","how":"grid","slices":[{"s":0,"e":0.05},{"s":1,"e":2.5}]})");
  // Slice 1 sounds on key 37 and runs from 1 to 2.5 s, so its note-off is due at 2.0 + 1.5 = 3.5.
  ctx.run_command_sync("snib_audition", Json{{"slice", 1}, {"velocity", 90}});
  ctx.run_command_sync("snib_audition", Json{{"note", 72}});
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::note_on(37, 90), E::note_on(72, 110)}));
  ASSERT_EQ(editor.audition_note_offs.size(), 2u);
  EXPECT_DOUBLE_EQ(editor.audition_note_offs[0].due, 3.5);
  EXPECT_DOUBLE_EQ(editor.audition_note_offs[1].due, 2.1);  // the selected slice 0: 0.05 s counts as 0.1
}

TEST_F(PanelCtxTest, CommandContextFollowsValuesAndStateGeneration) {
  EXPECT_EQ(ctx.command_context().device, "resonance");
  EXPECT_EQ(ctx.command_context().params.at("depth_db"), 6.0);
  // The value is stored straight in the instance, past the context, and the next command context
  // must still show it.
  inst.store_param(depth, 9);
  EXPECT_EQ(ctx.command_context().params.at("depth_db"), 9.0);
  EXPECT_FALSE(ctx.command_context().state);
  inst.replace_state_text("s1");
  EXPECT_EQ(ctx.command_context().state, "s1");
}

TEST_F(PanelCtxTest, PanelOutputBecomesBracketedEditsAndOneRebuild) {
  CommandContext before = ctx.command_context();
  CommandContext after = before;
  after.params["depth_db"] = 12;
  after.params["mix"] = 1.0 + 1e-13;  // within the change threshold
  after.params["not_a_param"] = 3;
  after.state = "new state";
  // A parameter edit and a new state text arrive together and cause a single rebuild. The name
  // that is no parameter is dropped.
  ctx.apply_panel_output(before, after);
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(depth), E::set(depth, 12), E::end(depth)}));
  EXPECT_EQ(inst.state_text(), "new state");
  EXPECT_EQ(inst.rebuilds, 1);
  ctx.apply_panel_output(after, after);  // the same text again: nothing
  EXPECT_EQ(inst.rebuilds, 1);
  CommandContext cleared = after;
  // A state that has gone missing is a change as well: the text is removed and the device rebuilt
  // once more.
  cleared.state.reset();
  ctx.apply_panel_output(after, cleared);
  EXPECT_FALSE(inst.state_text());
  EXPECT_EQ(inst.rebuilds, 2);
}

TEST_F(PanelCtxTest, SyncCommandsReachTheDispatcher) {
  const auto dir = std::filesystem::temp_directory_path() / "hm_panel_ctx_settings";
  std::filesystem::create_directories(dir);
  // This is set before any command runs, so that settings are looked up in the temporary folder.
  setenv("QUORVANE_SETTINGS_DIR", dir.c_str(), 1);
  // A command that nobody handles is passed over silently here, while the background route below
  // returns an error for it.
  ctx.run_command_sync("nobody_claims_this", Json::object());
  EXPECT_FALSE(editor.status);
  EXPECT_TRUE(inst.drain().empty());
  ctx.run_command_sync("sound_favorite", Json::object());
  ASSERT_TRUE(editor.status);
  EXPECT_TRUE(editor.status->is_error);
  EXPECT_FALSE(editor.status->text.empty());
  std::filesystem::remove_all(dir);
}

TEST_F(PanelCtxTest, BackgroundReplyWaitsUnderItsJobKey) {
  ctx.run_command_async("job", "nobody_claims_this", Json::object());
  std::optional<CommandResult> result;
  // Waits for up to a second, 500 times 2 ms. The reply shows up under its key after
  // accept_job_replies has run, so that call belongs inside the loop.
  for (int i = 0; i < 500 && !result; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ctx.accept_job_replies();
    if (editor.job_results.count("job")) result = ctx.take_job_result("job");
  }
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->is_error());
  EXPECT_EQ(result->error_text(), "That lives in Quorvane");
  EXPECT_FALSE(ctx.take_job_result("job"));  // taking it removed it
  EXPECT_TRUE(inst.drain().empty());
}

TEST(PanelCtxHarlune, AuditionPlaysThroughTheRunningDevicesRing) {
  HarluneDevice device;
  // The audition goes to the running device, not to the fake instance, so the device has to be
  // registered before the command.
  register_running_instance(device.instance());
  FakeInstance inst{"harlune"};
  PanelEditorState editor;
  PanelCtx ctx{inst, editor, device.meters(), 2.0};
  ctx.run_command_sync("harlune_audition", Json{{"chord", "xyz"}});
  ASSERT_TRUE(editor.status);
  EXPECT_EQ(editor.status->text, "'xyz' does not start with a note name (A-G)");
  // The earlier error is cleared so that the next check sees only what the second command leaves
  // behind.
  editor.status.reset();
  ctx.run_command_sync("harlune_audition", Json{{"slot", 0}});
  EXPECT_FALSE(editor.status);
  EventBuffer out(4096);
  // The queued chord comes out when the device processes a block, so the events are looked for in
  // its output and not in the fake's queue.
  device.process_events(64, ProcessContext{}, {}, false, out);
  EXPECT_GT(out.size(), 0u);  // the slot's chord sounds
  EXPECT_EQ(inst.process_requests, 2);
}

}  // namespace
}  // namespace hm
