/*
 * Drives the audio runtime block by block as a host would and compares what its device was asked
 * to do with what the host gets back. The fixture builds a runtime around a recorder device, keeps
 * the main-thread ends of its rings, and owns the buffers and event lists that the process call
 * points into. Tests call make first, fill the events or change the ports, run a block, then read
 * the recorder's log, the parameter store, the output samples or the output events. New engines go
 * in through the snapshot ring and replaced ones come back through another.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "clap-plugins/device_rows.h"
#include "clap-plugins/runtime.h"
#include "engine/util/sound_limits.h"
#include "tools/hushmere-render/event_lists.h"
#include "clap-plugins/runtime/fake_devices.h"

namespace hm {
namespace {

using namespace hm::clap;
using test::RecorderDevice;
using Op = RecorderDevice::Op;

// One runtime around a recorder device, for any plug-in row; host buffers of up to 4096 frames.
struct RuntimeFixture : ::testing::Test {
  test::CountingHost host;
  std::size_t row = 0;
  const DeviceParamList* list = nullptr;
  std::shared_ptr<ParamStore> store;
  std::shared_ptr<ParamEventQueue> queue = std::make_shared<ParamEventQueue>();
  MainRings main;
  std::unique_ptr<AudioRuntime> rt;
  // Not owned: it points into the engine that make installed. Once a test swaps engines it names
  // the replaced device, and it dangles when that engine is popped from the return ring and
  // destroyed.
  RecorderDevice* dev = nullptr;

  // Each input channel has its own level, so one output sample tells which signal got there: 0.25
  // left, 0.5 right, 0.75 sidechain.
  std::vector<float> in_l = std::vector<float>(4096, 0.25f), in_r = std::vector<float>(4096, 0.5f),
                     sc_l = std::vector<float>(4096, 0.75f), sc_r = sc_l;
  std::vector<float> out_l = std::vector<float>(4096), out_r = out_l, out_3 = out_l;
  float* in_ch[2]{};
  float* sc_ch[2]{};
  float* out_ch[3]{};
  clap_audio_buffer inputs[2]{};
  clap_audio_buffer outputs[1]{};
  test::InEvents in;
  test::OutEvents out;
  clap_event_transport transport{};
  clap_process proc{};

  // `fresh` on an incoming engine decides what becomes of the one it replaces: with true the old
  // engine rings out in the tail set, with false it is handed straight back.
  static SnapshotBox snapshot(std::unique_ptr<RecorderDevice> d, bool fresh = false) {
    auto s = std::make_unique<EngineSnapshot>();
    s->device = std::move(d);
    s->fresh = fresh;
    return s;
  }

  // May be called again within a test: it builds a new store, rings and runtime and sets the port
  // counts back to one input and one output. `id` must name an existing row, since the lookup is
  // dereferenced unchecked.
  void make(std::string_view id, bool chord_map = false) {
    row = *find_row(id);
    list = &param_lists()[row];
    store = std::make_shared<ParamStore>(*list);
    auto d = std::make_unique<RecorderDevice>();
    dev = d.get();
    auto s = snapshot(std::move(d));
    // The engine's map starts equal to the store, so the runtime finds no difference to apply and
    // the log begins with the test's own changes. Records without a catalog row have no place in
    // the map.
    for (std::size_t i = 0; i < list->records.size(); ++i)
      if (list->records[i].catalog_row) s->params.emplace(list->records[i].name, store->value(i));
    auto [m, a] = make_instance_rings();
    main = std::move(m);
    RuntimeSetup setup;
    setup.row = row;
    setup.params = list;
    setup.store = store;
    setup.editor_queue = queue;
    setup.host = &host.host;
    setup.running = std::move(s);
    setup.rings = std::move(a);
    setup.takes_chord_map = chord_map;
    rt = std::make_unique<AudioRuntime>(std::move(setup));

    in_ch[0] = in_l.data(), in_ch[1] = in_r.data();
    sc_ch[0] = sc_l.data(), sc_ch[1] = sc_r.data();
    out_ch[0] = out_l.data(), out_ch[1] = out_r.data(), out_ch[2] = out_3.data();
    // 32-bit channel pointers, no 64-bit ones, two channels, no latency, no constant channels. The
    // output array has a third pointer ready for the test that raises its channel count.
    inputs[0] = {in_ch, nullptr, 2, 0, 0};
    inputs[1] = {sc_ch, nullptr, 2, 0, 0};
    outputs[0] = {out_ch, nullptr, 2, 0, 0};
    proc.audio_inputs = inputs;
    // The sidechain buffer is filled in but not announced; a test that wants it raises this count
    // to 2.
    proc.audio_inputs_count = 1;
    proc.audio_outputs = outputs;
    proc.audio_outputs_count = 1;
    proc.in_events = &in.list;
    proc.out_events = &out.list;
  }

  // A parameter goes by three numbers here: the id used in host events, the index into the store
  // and the list, and the catalog row that set_param receives. Mixing them up addresses another
  // parameter. The name must exist in the list.
  std::uint32_t id_of(std::string_view name) const {
    return list->records[*list->index_of_name(name)].id;
  }
  std::size_t row_of(std::string_view name) const {
    return *list->records[*list->index_of_name(name)].catalog_row;
  }
  // Input events are cleared after the call, so each block needs its own. Output events pile up
  // over several runs until a test clears them.
  clap_process_status run(std::uint32_t frames) {
    proc.frames_count = frames;
    auto s = rt->process(&proc);
    in.events.clear();
    return s;
  }
  std::vector<double> process_sizes() const {
    std::vector<double> v;
    for (const auto& o : dev->ops('P')) v.push_back(o.a);
    return v;
  }
};

TEST_F(RuntimeFixture, CutsLongBlocksAt1024) {
  make("resonance");
  EXPECT_EQ(run(2500), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(process_sizes(), (std::vector<double>{1024, 1024, 452}));
  EXPECT_FLOAT_EQ(out_l[2499], 0.25f);
  EXPECT_FLOAT_EQ(out_r[0], 0.5f);
  EXPECT_EQ(rt->process(nullptr), CLAP_PROCESS_ERROR);
}

// A change takes effect at its time rounded down to a multiple of 16: 15 goes to frame 0, while
// 37, 40 and 45 all go to 32. The block is thus cut once, into 32 and 480 frames, and the three
// changes at 32 arrive in the order sent.
TEST_F(RuntimeFixture, ParameterEventsLandOn16FrameBoundaries) {
  make("resonance");
  const auto depth = id_of("depth_db");
  in.events = {test::param_event(15, depth, 3), test::param_event(37, depth, 4),
               test::param_event(40, depth, 5), test::param_event(45, depth, 100)};
  run(512);
  const double r = static_cast<double>(row_of("depth_db"));
  EXPECT_EQ(dev->log, (std::vector<Op>{{'S', r, 3}, {'P', 32, 0}, {'S', r, 4}, {'S', r, 5},
                                       {'S', r, 24}, {'P', 480, 32}}));
  // The value 100 is held to the parameter's top of 24, and device, store and the engine's own map
  // must agree on it.
  EXPECT_EQ(store->value(*list->index_of_name("depth_db")), 24.0);  // sanitised before any audio
  EXPECT_EQ(rt->running().params.at("depth_db"), 24.0);
}

TEST_F(RuntimeFixture, RefusedValuesApplyTheWholeMapOnce) {
  make("resonance");
  dev->takes = false;
  const auto depth = id_of("depth_db"), mix = id_of("mix");
  in.events = {test::param_event(0, depth, 3), test::param_event(0, mix, 0.5)};
  run(64);
  auto log = dev->log;
  // Two refused set_param calls, then a single apply_params for both, then the audio. Applying per
  // refused value would give five entries.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2].kind, 'A');
  EXPECT_EQ(log[3].kind, 'P');
}

TEST_F(RuntimeFixture, ZeroFrameBlockAppliesChangesWithoutAudio) {
  make("resonance");
  in.events = {test::param_event(0, id_of("depth_db"), 9)};
  EXPECT_EQ(run(0), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(dev->ops('S').size(), 1u);
  EXPECT_TRUE(dev->ops('P').empty());
}

// A call without frames runs no device; its notes start the next block, in order and before
// that block's own, so that no note-off is lost.
TEST_F(RuntimeFixture, NotesOfAnEmptyBlockStartTheNextOne) {
  make("synth");
  in.events = {test::note_event(CLAP_EVENT_NOTE_ON, 0, 60, 1.0), test::note_event(CLAP_EVENT_NOTE_OFF, 0, 60, 0.0)};
  run(0);
  in.events = {test::note_event(CLAP_EVENT_NOTE_OFF, 0, 61, 0.0)};
  run(0);
  // An editor's note taken up by a flush joins the same waiting list, behind the notes of the two
  // empty blocks.
  queue->push(EditorEvent::note_on(62, 100));
  rt->flush(nullptr, &out.list);
  EXPECT_TRUE(dev->ops('P').empty());
  in.events = {test::note_event(CLAP_EVENT_NOTE_ON, 5, 63, 1.0)};
  run(32);
  std::vector<std::array<std::uint32_t, 3>> heard;
  for (const NoteEvent& e : dev->heard) heard.push_back({e.offset, e.status, e.data1});
  // The four waiting notes all land on frame 0 in order of arrival; the block's own note keeps its
  // offset of 5.
  EXPECT_EQ(heard, (std::vector<std::array<std::uint32_t, 3>>{
                       {0, 0x90, 60}, {0, 0x80, 60}, {0, 0x80, 61}, {0, 0x90, 62}, {5, 0x90, 63}}));
  run(32);
  EXPECT_EQ(dev->heard.size(), 5u);  // given once

  // Held notes wait in a list as long as a block's: when empty calls bring more, the newest are
  // dropped and counted.
  dev->heard.clear();
  // The first empty call fills the waiting list with 4096 notes, so the three of the second find
  // no room and are counted as dropped.
  in.events.assign(4096, test::note_event(CLAP_EVENT_NOTE_OFF, 0, 64, 0.0));
  run(0);
  in.events.assign(3, test::note_event(CLAP_EVENT_NOTE_OFF, 0, 65, 0.0));
  run(0);
  EXPECT_EQ(store->dropped_events.load(), 3u);
  run(16);
  EXPECT_EQ(dev->heard.size(), 4096u);

  // A reset forgets them: the voices they were for are gone.
  dev->heard.clear();
  in.events = {test::note_event(CLAP_EVENT_NOTE_ON, 0, 66, 1.0)};
  run(0);
  // Without this call the held note-on would start a voice in the next block.
  rt->reset();
  run(16);
  EXPECT_TRUE(dev->heard.empty());
}

TEST_F(RuntimeFixture, HostSamplesAreCleanedOnTheWayInAndOut) {
  make("resonance");
  in_l[3] = std::numeric_limits<float>::quiet_NaN();
  in_r[4] = std::numeric_limits<float>::infinity();
  in_l[5] = 1e-40f;  // denormal passes the device, not the output
  in_l[6] = 1e20f;    // finite but absurd: held to the largest level a device is handed
  in_r[6] = -std::numeric_limits<float>::max();
  in_l[7] = -1000.0f;  // loud but playable: as it came
  run(16);
  // NaN and infinity become silence, while finite values out of range are held to the limit with
  // their sign kept. The recorder adds 0 to its input, so the output shows what the runtime did to
  // the samples.
  EXPECT_EQ(out_l[3], 0.0f);
  EXPECT_EQ(out_r[4], 0.0f);
  EXPECT_EQ(out_l[5], 0.0f);
  EXPECT_EQ(out_l[6], kPlayableInput);
  EXPECT_EQ(out_r[6], -kPlayableInput);
  EXPECT_EQ(out_l[7], -1000.0f);
  // A set bit would tell the host that a channel holds one value throughout.
  EXPECT_EQ(outputs[0].constant_mask, 0u);
  // Mono output port: the average; a third channel: zeros.
  outputs[0].channel_count = 1;
  run(16);
  EXPECT_FLOAT_EQ(out_l[0], 0.375f);
  outputs[0].channel_count = 3;
  // Filled with a value the runtime would not write, so the zero below proves the channel was
  // cleared, not left alone.
  std::fill(out_3.begin(), out_3.end(), 9.0f);
  run(16);
  EXPECT_EQ(out_3[0], 0.0f);
  // A mono input port feeds both channels.
  inputs[0].channel_count = 1;
  run(16);
  // The right output shows 0.25, the level of the left buffer, although the right buffer still
  // holds 0.5.
  EXPECT_FLOAT_EQ(out_r[0], 0.25f);
}

#if defined(__SSE__)
// Hears the processor's floating-point mode while it runs.
struct ModeProbe : RecorderDevice {
  unsigned mode = 0;
  void process(std::span<float> l, std::span<float> r, const ProcessContext& ctx) override {
    mode = _mm_getcsr();
    RecorderDevice::process(l, r, ctx);
  }
};

TEST_F(RuntimeFixture, DevicesRunWithSubnormalsFlushedAndTheHostsModeComesBack) {
  make("resonance");
  auto probe = std::make_unique<ModeProbe>();
  ModeProbe* seen = probe.get();
  // The runtime picks the engine up at its next process call, so the probe is the device that runs
  // there.
  main.snapshots.push(snapshot(std::move(probe)));
  const unsigned before = _mm_getcsr();
  run(16);
  EXPECT_EQ(seen->mode & 0x8040u, 0x8040u);  // flush-to-zero and denormals-are-zero
  // The mode belongs to the host's thread, so the whole register must read as it did before the
  // call.
  EXPECT_EQ(_mm_getcsr(), before);
}
#endif

TEST_F(RuntimeFixture, NotesBecomeMidiBytes) {
  make("synth");
  // Of seven events five arrive. The note-on for key -1 is dropped, as that is no single key, and
  // so is 0xF8, a system message with no channel.
  in.events = {test::note_event(CLAP_EVENT_NOTE_ON, 0, 60, 0.0, 3),
               test::note_event(CLAP_EVENT_NOTE_OFF, 1, 60, 0.0, 20),
               test::note_event(CLAP_EVENT_NOTE_ON, 2, -1, 1.0),
               test::note_event(CLAP_EVENT_NOTE_CHOKE, 3, 61, 0.5),
               test::midi_event(5, 0xC2, 7, 99),
               test::midi_event(6, 0xF8, 0, 0),
               test::note_event(CLAP_EVENT_NOTE_ON, 5000, 62, 1.0)};
  run(64);
  ASSERT_EQ(dev->heard.size(), 5u);
  auto& h = dev->heard;
  // Velocity 0.0 becomes 1, because a MIDI note-on with velocity 0 would mean note-off.
  EXPECT_EQ((std::array{h[0].status, h[0].data1, h[0].data2}), (std::array<std::uint8_t, 3>{0x93, 60, 1}));
  // Channel 20 is held to 15, the highest MIDI channel; cutting it to four bits would give 4. A
  // note-off may keep velocity 0.
  EXPECT_EQ((std::array{h[1].status, h[1].data2}), (std::array<std::uint8_t, 2>{0x8F, 0}));
  // A choke reaches the device as an ordinary note-off.
  EXPECT_EQ((std::array{h[2].status, h[2].data2}), (std::array<std::uint8_t, 2>{0x80, 64}));
  // A program change has one data byte, so the 99 is not part of the message.
  EXPECT_EQ(h[3].length, 2);
  EXPECT_EQ(h[4].offset, 63u);  // past the block: the last frame
  EXPECT_EQ(out_l[0], 0.0f);    // an instrument hears no input
}

// A host's MIDI bytes with the top bit set are no data bytes: the device hears 7-bit data.
TEST_F(RuntimeFixture, MidiDataBytesReachTheDeviceAsSevenBits) {
  make("synth");
  // Only the low seven bits stay: 200 - 128 = 72, 255 gives 127, 129 gives 1 and 128 gives 0. The
  // third event is dropped, since 0x70 lacks the top bit that marks a status byte.
  in.events = {test::midi_event(0, 0x91, 200, 255), test::midi_event(1, 0xB0, 129, 128),
               test::midi_event(2, 0x70, 60, 100)};
  run(64);
  ASSERT_EQ(dev->heard.size(), 2u);
  auto& h = dev->heard;
  EXPECT_EQ((std::array{h[0].status, h[0].data1, h[0].data2}), (std::array<std::uint8_t, 3>{0x91, 72, 127}));
  EXPECT_EQ((std::array{h[1].status, h[1].data1, h[1].data2}), (std::array<std::uint8_t, 3>{0xB0, 1, 0}));
}

TEST_F(RuntimeFixture, EditorEventsReachStoreDeviceAndHost) {
  make("resonance");
  const auto depth = *list->index_of_name("depth_db");
  // Editor events name a parameter by its index in the list, whereas the host is answered with its
  // id.
  queue->push(EditorEvent::begin(static_cast<std::uint32_t>(depth)));
  queue->push(EditorEvent::set(static_cast<std::uint32_t>(depth), 30.0));
  queue->push(EditorEvent::end(static_cast<std::uint32_t>(depth)));
  // No parameter has this index: the event must be ignored, which is why only three output events
  // follow.
  queue->push(EditorEvent::set(999, 1.0));
  run(32);
  EXPECT_EQ(store->value(depth), 24.0);
  ASSERT_EQ(out.events.size(), 3u);
  EXPECT_EQ(out.events[0].header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(out.events[1].header.type, CLAP_EVENT_PARAM_VALUE);
  // The size of the CLAP parameter value struct on a 64-bit platform, which the host reads from
  // the header.
  EXPECT_EQ(out.events[1].header.size, 56u);
  // The host hears the value as held to the range, not the 30 that the editor sent.
  EXPECT_EQ(out.events[1].param.value, 24.0);
  EXPECT_EQ(out.events[2].header.type, CLAP_EVENT_PARAM_GESTURE_END);
  EXPECT_EQ(out.events[2].gesture.param_id, id_of("depth_db"));
}

TEST_F(RuntimeFixture, AuditionsFromAFlushWaitForTheNextBlock) {
  make("synth");
  queue->push(EditorEvent::note_on(200, 0));
  queue->push(EditorEvent::note_off(60));
  rt->flush(nullptr, &out.list);
  EXPECT_TRUE(dev->heard.empty());
  run(16);
  ASSERT_EQ(dev->heard.size(), 2u);
  // Editor notes are held to the range, so key 200 becomes 127, unlike a host's MIDI bytes, which
  // lose their top bit. Velocity 0 becomes 1 to remain a note-on.
  EXPECT_EQ((std::array{dev->heard[0].status, dev->heard[0].data1, dev->heard[0].data2}),
            (std::array<std::uint8_t, 3>{0x90, 127, 1}));
  EXPECT_EQ(dev->heard[1].status, 0x80);
}

TEST_F(RuntimeFixture, NewEngineTakesTheStoreAndTheOldOneRingsOut) {
  make("resonance");
  const auto depth = *list->index_of_name("depth_db");
  store->set_value(depth, 12.0);
  auto next = std::make_unique<RecorderDevice>(1.0f);
  auto* next_dev = next.get();
  auto s = snapshot(std::move(next), true);
  // The new engine thus carries an out-of-date depth, as when a parameter moves while an engine is
  // being built.
  s->params = rt->running().params;  // built before the store moved to 12
  main.snapshots.push(std::move(s));
  run(480);
  // Only the row that differs from the store is set, and before the new engine's first audio.
  EXPECT_EQ(next_dev->ops('S'), (std::vector<Op>{{'S', double(row_of("depth_db")), 12.0}}));
  EXPECT_EQ(rt->tails().count(), 1u);
  EXPECT_TRUE(store->status.load() & kStatusReturned);
  EXPECT_GE(host.callbacks.load(), 1);
  // Halfway through the 960-frame crossfade: old output 0.25, new 1.25.
  EXPECT_NEAR(out_l[0], 0.25f, 1e-6);
  // At frame k the mix is 0.25 * (1 - k/960) + 1.25 * k/960, which is 0.25 + k/960.
  EXPECT_NEAR(out_l[479], 0.25f + 479.0f / 960.0f, 1e-5);
  run(480);
  EXPECT_FALSE(rt->tails().any());
  // The popped box is a temporary, so the first engine is destroyed here and `dev` must not be
  // used after this line.
  EXPECT_TRUE(main.snapshot_returns.pop());
  // Not fresh: handed straight back.
  main.snapshots.push(snapshot(std::make_unique<RecorderDevice>()));
  run(16);
  EXPECT_EQ(rt->tails().count(), 0u);
  EXPECT_TRUE(main.snapshot_returns.pop());
}

TEST_F(RuntimeFixture, SidechainOnlyWhenSwitchedOnOrVocoder) {
  make("compressor");
  proc.audio_inputs_count = 2;
  run(16);
  // The recorder logs -1 when it is given no sidechain: the port is connected, but the
  // compressor's switch is still off.
  EXPECT_EQ(dev->sidechain_seen.back(), -1.0f);
  in.events = {test::param_event(0, kSidechainParamId, 1.0)};
  run(16);
  EXPECT_EQ(dev->sidechain_seen.back(), 0.75f);
  make("vocoder");
  // Needed again because make went back to one input. The vocoder gets the second port without any
  // switch.
  proc.audio_inputs_count = 2;
  run(16);
  EXPECT_EQ(dev->sidechain_seen.back(), 0.75f);
  proc.audio_inputs_count = 1;
  run(16);
  EXPECT_EQ(dev->sidechain_seen.back(), -1.0f);
}

TEST_F(RuntimeFixture, VocoderHearsNotesBesideItsInputAndCarrier) {
  // An audio effect with a note input: played notes reach it with its own input and the pair
  // of its "Carrier" port.
  make("vocoder");
  proc.audio_inputs_count = 2;
  in.events = {test::note_event(CLAP_EVENT_NOTE_ON, 3, 60, 1.0), test::note_event(CLAP_EVENT_NOTE_OFF, 40, 60, 0.0)};
  run(64);
  ASSERT_EQ(dev->heard.size(), 2u);
  EXPECT_EQ((std::array{dev->heard[0].status, dev->heard[0].data1, dev->heard[0].data2}),
            (std::array<std::uint8_t, 3>{0x90, 60, 127}));
  EXPECT_EQ(dev->heard[0].offset, 3u);
  EXPECT_EQ((std::array{dev->heard[1].status, dev->heard[1].data1}), (std::array<std::uint8_t, 2>{0x80, 60}));
  // Offsets count from the start of the sub-block, so 40 also shows that notes, unlike parameter
  // changes, do not cut the block.
  EXPECT_EQ(dev->heard[1].offset, 40u);
  EXPECT_EQ(dev->sidechain_seen.back(), 0.75f);
  EXPECT_FLOAT_EQ(out_l[0], 0.25f);  // its own input, not silence as for an instrument
}

TEST_F(RuntimeFixture, LatencyChangeRaisedOnce) {
  make("resonance");
  dev->reported_latency = 128;
  run(16);
  run(16);
  EXPECT_EQ(store->latency.load(), 128u);
  EXPECT_EQ(store->status.load() & kStatusLatency, kStatusLatency);
  // The second block reports the same latency and must not call the host again.
  EXPECT_EQ(host.callbacks.load(), 1);
}

TEST_F(RuntimeFixture, TransportReachesContextAndStore) {
  make("resonance");
  transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                    CLAP_TRANSPORT_IS_PLAYING;
  transport.tempo = 90;
  // Beats are sent as fixed-point numbers scaled by this factor. 3 beats * 60 / 90 = 2 s, or 96000
  // frames at 48000 Hz; the 64 frames of the block then move the position to 96064.
  transport.song_pos_beats = 3 * CLAP_BEATTIME_FACTOR;  // 2 s at 90 bpm
  proc.transport = &transport;
  run(64);
  EXPECT_EQ(dev->ops('P')[0].b, 96000.0);
  EXPECT_EQ(rt->position(), 96064u);
  EXPECT_EQ(store->tempo.load(), 90.0);
  EXPECT_EQ(store->position_s.load(), 2.0);
  proc.transport = nullptr;
  run(64);
  EXPECT_EQ(store->tempo.load(), 120.0);
  EXPECT_EQ(rt->position(), 96064u);  // not playing: the position stays
}

// A careless host lists a block's events out of time order: the sub-blocks are cut, the changes
// applied and the notes given in time order, equal times in the order listed, and the store keeps
// the latest value in time.
TEST_F(RuntimeFixture, EventsListedOutOfTimeOrderArriveInTimeOrder) {
  make("resonance");
  const auto depth = id_of("depth_db");
  auto on = [](std::uint32_t t, int key) { return test::note_event(CLAP_EVENT_NOTE_ON, t, key, 1.0); };
  in.events = {on(400, 61), test::param_event(300, depth, 5), on(10, 60), on(400, 62), test::param_event(40, depth, 3),
               on(200, 63)};
  run(512);
  const double r = static_cast<double>(row_of("depth_db"));
  // Sorted by time, the changes at 40 and 300 cut at 32 and 288, giving 32, 256 and 224 frames.
  EXPECT_EQ(dev->log, (std::vector<Op>{{'P', 32, 0}, {'S', r, 3}, {'P', 256, 32}, {'S', r, 5}, {'P', 224, 288}}));
  std::vector<std::array<std::uint32_t, 2>> heard;
  for (const NoteEvent& e : dev->heard) heard.push_back({e.offset, e.data1});
  // Offsets are relative to these sub-blocks: 200 - 32 = 168 and 400 - 288 = 112. Keys 61 and 62
  // share a time and keep the order listed.
  EXPECT_EQ(heard, (std::vector<std::array<std::uint32_t, 2>>{{10, 60}, {168, 63}, {112, 61}, {112, 62}}));
  // The change at frame 300 wins although the one at frame 40 is listed after it.
  EXPECT_EQ(store->value(*list->index_of_name("depth_db")), 5.0);
  EXPECT_EQ(rt->running().params.at("depth_db"), 5.0);

  // Past the list's room the events listed last are dropped and counted, as for a host in order.
  dev->heard.clear();
  // The list is cut by order of listing, before time counts: the three notes at frame 5 are lost
  // although they would have sounded first.
  in.events.assign(4096, on(100, 64));
  for (int k = 0; k < 3; ++k) in.events.push_back(on(5, 65));
  run(512);
  EXPECT_EQ(store->dropped_events.load(), 3u);
  ASSERT_EQ(dev->heard.size(), 4096u);
  EXPECT_EQ(dev->heard.front().data1, 64);
}

// The tempo a device gets is one a host may set, 1 to 999 BPM; any other the host sends (NaN,
// infinite, negative, absurd) leaves the last good one, or 120 before any. A song position in
// beats turns into samples at that tempo.
TEST_F(RuntimeFixture, HostTemposOutsideThePlayableRangeKeepTheLastGoodOne) {
  make("resonance");
  proc.transport = &transport;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The order of the cases matters, since each rejected tempo expects the result of the one
  // before: the first infinity gives 120, the same value after 90 gives 90. Both ends of the
  // range, 1 and 999, are accepted.
  struct Case {
    double host;
    double played;
  } cases[] = {{kInf, 120},   {90, 90},   {kInf, 90},  {-kInf, 90}, {std::nan(""), 90}, {-90, 90}, {0, 90},
               {1e300, 90},   {1000, 90}, {0.5, 90},   {1e-300, 90}, {1, 1},            {999, 999}, {140.5, 140.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
    transport.tempo = c.host;
    dev->tempos.clear();
    run(64);
    ASSERT_EQ(dev->tempos.size(), 1u);
    EXPECT_EQ(dev->tempos[0], c.played);
    EXPECT_EQ(store->tempo.load(), c.played);
  }
  // No tempo at all differs from a bad one: the result is 120, not the 140.5 that was last
  // accepted.
  transport.flags = 0;  // a host that gives no tempo: 120
  run(64);
  EXPECT_EQ(store->tempo.load(), 120.0);

  transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
  transport.tempo = 90;
  run(64);
  // The beats must be converted with the kept tempo of 90; using the NaN would spoil the position.
  transport.tempo = std::nan("");
  transport.song_pos_beats = 3 * CLAP_BEATTIME_FACTOR;  // 2 s at 90 BPM
  run(64);
  // The transport is not playing, so the position stays at the block's start instead of moving on
  // by 64.
  EXPECT_EQ(rt->position(), 96000u);
  EXPECT_EQ(store->position_s.load(), 2.0);
}

TEST_F(RuntimeFixture, ChordToolChangesGoThroughTheMainThread) {
  make("resonance", true);
  in.events = {test::param_event(0, id_of("mix"), 0.5)};
  run(16);
  // With a chord map the audio side does not set the device itself; it raises a status flag for
  // the main thread.
  EXPECT_TRUE(dev->ops('S').empty());
  EXPECT_TRUE(store->status.load() & kStatusParams);
  // Stands in for the main thread's answer. The next block applies the whole map once and clears
  // the flag, so later blocks do not repeat it.
  store->status.fetch_or(kStatusApplyAll);
  run(16);
  EXPECT_EQ(dev->ops('A').size(), 1u);
  EXPECT_FALSE(store->status.load() & kStatusApplyAll);
}

// A note effect that sends on whatever it hears.
struct EchoNotes : RecorderDevice {
  // The runtime has to remember which notes passed through here, as the effect keeps no list that
  // could end them.
  void process_events(std::size_t, const ProcessContext&, std::span<const NoteEvent> input, bool,
                      EventBuffer& out) override {
    for (const NoteEvent& e : input) (void)out.push(e);
  }
};

TEST_F(RuntimeFixture, ReplacedOrResetNoteEffectHasItsForwardedNotesEnded) {
  make("harlune", true);
  main.snapshots.push(snapshot(std::make_unique<EchoNotes>()));
  run(16);
  // Two notes are still sounding afterwards: 60 on the first channel and 64 on the fourth. Key 67
  // is ended by its note-off and 72 by a note-on with velocity 0.
  in.events = {test::midi_event(0, 0x90, 60, 100), test::midi_event(1, 0x93, 64, 90),
               test::midi_event(2, 0x90, 67, 80), test::midi_event(3, 0x80, 67, 0),
               test::midi_event(4, 0x90, 72, 0)};
  run(16);
  // Collects the MIDI output and empties the list, so each call shows only what was sent since the
  // last.
  auto midi = [&] {
    std::vector<std::array<std::uint32_t, 4>> v;
    for (const auto& e : out.events)
      if (e.header.type == CLAP_EVENT_MIDI)
        v.push_back({e.header.time, e.midi.data[0], e.midi.data[1], e.midi.data[2]});
    out.events.clear();
    return v;
  };
  EXPECT_EQ(midi().size(), 5u);
  main.snapshots.push(snapshot(std::make_unique<EchoNotes>()));  // a rebuild: state load, set change
  run(16);
  // Note-offs go out at frame 0, each on its note's own channel, and only for the two still held.
  // The ended keys 67 and 72 must not appear.
  EXPECT_EQ(midi(), (std::vector<std::array<std::uint32_t, 4>>{{0, 0x80, 60, 0}, {0, 0x83, 64, 0}}));
  run(16);
  EXPECT_TRUE(midi().empty());
  in.events = {test::midi_event(5, 0x91, 62, 100)};
  run(16);
  // Throws away the forwarded note-on, leaving only what follows the reset.
  midi();
  rt->reset();
  // A reset has no event list to write to, so the note-off goes out with the next block.
  run(16);
  EXPECT_EQ(midi(), (std::vector<std::array<std::uint32_t, 4>>{{0, 0x81, 62, 0}}));
}

}  // namespace
}  // namespace hm
