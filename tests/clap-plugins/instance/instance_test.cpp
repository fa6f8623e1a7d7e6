// The plug-in instance in-process: activation, latency reports, the editor's rebuild guard, the
// main-thread service and the small extensions, for several plug-in rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "clap-plugins/device_values.h"
#include "clap-plugins/factory.h"
#include "clap-plugins/instance.h"
#include "clap-plugins/runtime/fake_devices.h"
#include "engine/dsp/druvon/device/demo_kit.h"
#include "engine/dsp/druvon/device/druvon_device.h"
#include "engine/dsp/druvon/kit/kit_fixture.h"
#include "engine/dsp/druvon/pack_install.h"
#include "support/scoped_env.h"
#include "tools/hushmere-render/event_lists.h"
#include "tests/host/fake_host.h"
#include "tools/hushmere-render/host_calls.h"

namespace hm {
namespace {

using namespace hm::clap;

struct Instance {
  explicit Instance(std::string_view id) {
    const std::size_t row = *find_row(id);
    plugin = make_plugin_instance(row, &descriptor_set().descriptors[row], host.host());
    EXPECT_TRUE(plugin->init(plugin));
    p = instance_of(plugin);
  }
  ~Instance() { plugin->destroy(plugin); }
  template <class T>
  const T* ext(const char* id) const { return static_cast<const T*>(plugin->get_extension(plugin, id)); }
  void serve() { plugin->on_main_thread(plugin); }
  void run(int blocks = 1) {
    for (int i = 0; i < blocks; ++i) render::process_block(plugin, buffers, 64, false, events, {});
  }
  test::FakeHost host;
  const clap_plugin* plugin = nullptr;
  PluginInstance* p = nullptr;
  render::HostBuffers buffers{1024};
  render::HostEvents events;
};

SnapshotBox fake_engine(std::uint32_t latency, bool fresh = false) {
  auto s = std::make_unique<EngineSnapshot>();
  auto d = std::make_unique<test::RecorderDevice>();
  d->reported_latency = latency;
  s->device = std::move(d);
  s->fresh = fresh;
  return s;
}

int drain(PluginInstance& p) {
  // What the audio side would take: pop through a process call and count the handed-back ones.
  int n = 0;
  while (p.rings.snapshot_returns.pop()) ++n;
  return n;
}

TEST(Instance, ActivateChecksTheRateAndInstallsTheRuntime) {
  Instance i("compressor");
  EXPECT_FALSE(i.plugin->activate(i.plugin, 0.0, 32, 4096));
  EXPECT_FALSE(i.plugin->activate(i.plugin, std::nan(""), 32, 4096));
  EXPECT_FALSE(i.p->runtime);
  EXPECT_EQ(i.plugin->process(i.plugin, nullptr), CLAP_PROCESS_ERROR);
  ASSERT_TRUE(i.plugin->activate(i.plugin, 44100.0, 32, 4096));
  EXPECT_TRUE(i.p->store->active.load());
  EXPECT_EQ(i.p->sample_rate, 44100.0);
  EXPECT_NE(i.p->store->meters.current(), nullptr);
  EXPECT_EQ(i.host.latency_changes.load(), 0);  // placeholder latency 0 = the store's 0
  i.run();
  i.plugin->deactivate(i.plugin);
  EXPECT_FALSE(i.p->store->active.load());
  EXPECT_FALSE(i.p->runtime);
  EXPECT_EQ(i.plugin->process(i.plugin, nullptr), CLAP_PROCESS_ERROR);
}

TEST(Instance, LatencyChangeAsksForOneRestartAndTheNextActivationReports) {
  Instance i("compressor");
  ASSERT_TRUE(i.plugin->activate(i.plugin, 48000.0, 32, 4096));
  ASSERT_FALSE(i.p->rings.snapshots.push(fake_engine(77)));
  for (int k = 0; k < 5; ++k) {
    i.run();
    i.serve();
  }
  EXPECT_EQ(i.host.restart_requests.load(), 1);
  EXPECT_EQ(i.ext<clap_plugin_latency>(CLAP_EXT_LATENCY)->get(i.plugin), 77u);
  i.plugin->deactivate(i.plugin);
  ASSERT_TRUE(i.plugin->activate(i.plugin, 48000.0, 32, 4096));
  // The rebuilt device reports 0 again: a change against the 77 the host last saw.
  EXPECT_EQ(i.ext<clap_plugin_latency>(CLAP_EXT_LATENCY)->get(i.plugin), 0u);
  EXPECT_EQ(i.host.latency_changes.load(), 1);
  EXPECT_EQ(i.p->store->status.load() & kStatusLatency, 0u);
  EXPECT_FALSE(i.p->restart_requested);
}

TEST(Instance, EditorRebuildsAreGuardedBy40ms) {
  Instance i("compressor");
  i.p->rebuild_pending = true;
  i.p->maybe_rebuild_engine(false);  // inactive: dropped, the next activate builds anyway
  EXPECT_FALSE(i.p->rebuild_pending);
  ASSERT_TRUE(i.plugin->activate(i.plugin, 48000.0, 32, 4096));

  i.p->rebuild_pending = true;
  i.p->maybe_rebuild_engine(false);
  EXPECT_FALSE(i.p->rebuild_pending);
  EXPECT_EQ(i.host.process_requests.load(), 1);
  i.p->rebuild_pending = true;
  i.p->maybe_rebuild_engine(false);  // within 40 ms: waits
  EXPECT_TRUE(i.p->rebuild_pending);
  std::this_thread::sleep_for(std::chrono::milliseconds(45));
  i.p->maybe_rebuild_engine(false);
  EXPECT_FALSE(i.p->rebuild_pending);
  i.p->rebuild_pending = true;
  i.p->maybe_rebuild_engine(true);  // closing the editor: at once
  EXPECT_FALSE(i.p->rebuild_pending);
  EXPECT_EQ(i.host.process_requests.load(), 3);

  // The audio side takes one snapshot per block; fresh ones of an effect become tails.
  i.run(3);
  EXPECT_EQ(i.p->runtime->tails().count(), 3u);
  EXPECT_TRUE(i.p->runtime->running().fresh);

  // A full ring: nothing is built, the request stays.
  while (!i.p->rings.snapshots.full()) i.p->rings.snapshots.push(fake_engine(0));
  i.p->rebuild_pending = true;
  i.p->maybe_rebuild_engine(true);
  EXPECT_TRUE(i.p->rebuild_pending);
}

TEST(Instance, MainThreadServiceAnswersTheStatusBits) {
  Instance i("compressor");
  ASSERT_TRUE(i.plugin->activate(i.plugin, 48000.0, 32, 4096));
  i.p->rings.snapshots.push(fake_engine(0));
  i.run();  // the old engine goes back: bit 8
  EXPECT_TRUE(i.p->store->status.load() & kStatusReturned);
  i.p->store->status.fetch_or(kStatusParams);
  const int before = i.host.process_requests.load();
  i.serve();
  EXPECT_EQ(drain(*i.p), 0);  // freed by the service
  EXPECT_EQ(i.p->store->status.load() & (kStatusReturned | kStatusParams), 0u);
  EXPECT_TRUE(i.p->store->status.load() & kStatusApplyAll);
  EXPECT_EQ(i.host.process_requests.load(), before + 1);

  // Bit 16: the device is rebuilt and republished; with a full ring it is retried.
  while (!i.p->rings.snapshots.full()) i.p->rings.snapshots.push(fake_engine(0));
  i.p->store->status.fetch_or(kStatusLibrary);
  const int callbacks = i.host.callback_requests.load();
  i.serve();
  EXPECT_TRUE(i.p->store->status.load() & kStatusLibrary);
  EXPECT_EQ(i.host.callback_requests.load(), callbacks + 1);
  i.run(8);
  i.serve();
  EXPECT_FALSE(i.p->store->status.load() & kStatusLibrary);
}

// A running drum instance whose kit is not in the library yet: once a kit is installed, the
// library's new generation reaches the audio side, the main thread rebuilds the device from
// the same state, and the new one finds and loads the kit.
TEST(Instance, DruvonReloadsAfterAKitIsInstalled) {
  testing::KitFolder folder;
  testing::ScopedEnv env;
  env.set("QUORVANE_KITS_DIR", (folder.root() / "library").string());
  env.set("QUORVANE_PACKS_URL", "http://127.0.0.1:9/");  // nothing listens: no download comes in
  Instance i("druvon");
  i.p->state_text = R"({"kit_id":"demo-two-mic"})";
  ASSERT_TRUE(i.plugin->activate(i.plugin, 48000.0, 32, 4096));
  const auto kit = [&] { return dynamic_cast<const DruvonDevice&>(*i.p->runtime->running().device).slot()->kit(); };
  i.run(4);
  i.serve();
  EXPECT_FALSE(kit());
  EXPECT_FALSE(i.p->store->status.load() & kStatusLibrary);

  ASSERT_FALSE(write_demo_kit(folder.root() / "library" / "demo-two-mic"));
  notify_kit_installed();
  i.run();
  EXPECT_TRUE(i.p->store->status.load() & kStatusLibrary);
  i.serve();  // the rebuilt device goes to the audio side
  EXPECT_FALSE(i.p->store->status.load() & kStatusLibrary);
  for (int k = 0; k < 500 && !kit(); ++k) {
    i.run();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(kit());
  EXPECT_EQ(kit()->pads.size(), 8u);
  i.run(2);
  EXPECT_EQ(i.p->store->meters.current()->value(kReadKit), 1.0f);
  i.plugin->deactivate(i.plugin);
}

TEST(Instance, RenderModeSwitchRebuildsAnActiveDevice) {
  Instance i("compressor");
  const auto* render = i.ext<clap_plugin_render>(CLAP_EXT_RENDER);
  EXPECT_FALSE(render->has_hard_realtime_requirement(i.plugin));
  EXPECT_TRUE(render->set(i.plugin, CLAP_RENDER_OFFLINE));  // inactive: stored
  EXPECT_TRUE(i.p->offline);
  ASSERT_TRUE(i.plugin->activate(i.plugin, 48000.0, 32, 4096));
  EXPECT_TRUE(render->set(i.plugin, CLAP_RENDER_OFFLINE));  // unchanged
  EXPECT_FALSE(i.p->rings.snapshots.full());
  while (!i.p->rings.snapshots.full()) i.p->rings.snapshots.push(fake_engine(0));
  EXPECT_FALSE(render->set(i.plugin, CLAP_RENDER_REALTIME));  // full ring: refused, still stored
  EXPECT_FALSE(i.p->offline);
}

TEST(Instance, PortsAndNotePortsPerDevice) {
  struct Case {
    std::string_view id;
    std::vector<std::string> inputs, outputs, note_in, note_out;
    bool audio_ports;
    std::uint32_t tail;
  } cases[] = {
      {"resonance", {"Input"}, {"Output"}, {}, {}, true, 2147483647u},
      {"compressor", {"Input", "Sidechain"}, {"Output"}, {}, {}, true, 2147483647u},
      {"vocoder", {"Input", "Carrier"}, {"Output"}, {"Notes"}, {}, true, 2147483647u},
      // Vocal Tune's midi_target follows the track's notes; its neighbours take none.
      {"tune", {"Input"}, {"Output"}, {"Notes"}, {}, true, 2147483647u},
      {"voice", {"Input"}, {"Output"}, {}, {}, true, 2147483647u},
      {"rider", {"Input"}, {"Output"}, {}, {}, true, 2147483647u},
      {"orvo", {}, {"Output"}, {"Notes"}, {}, true, 2147483647u},
      {"harlune", {}, {}, {"Notes"}, {"Chords"}, false, 0u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Instance i(c.id);
    EXPECT_EQ(i.ext<void>("clap.gui"), gui_extension());  // every device has an editor
    EXPECT_EQ(i.ext<void>("clap.unknown"), nullptr);
    EXPECT_EQ(i.plugin->get_extension(i.plugin, nullptr), nullptr);
    EXPECT_EQ(i.ext<clap_plugin_tail>(CLAP_EXT_TAIL)->get(i.plugin), c.tail);
    const auto* ap = i.ext<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_EQ(ap != nullptr, c.audio_ports);
    if (ap) {
      for (bool input : {true, false}) {
        const auto& want = input ? c.inputs : c.outputs;
        ASSERT_EQ(ap->count(i.plugin, input), want.size());
        for (std::uint32_t k = 0; k < want.size(); ++k) {
          clap_audio_port_info info{};
          ASSERT_TRUE(ap->get(i.plugin, k, input, &info));
          EXPECT_EQ(info.name, want[k]);
          EXPECT_EQ(info.id, k);
          EXPECT_EQ(info.channel_count, 2u);
          EXPECT_STREQ(info.port_type, "stereo");
          EXPECT_EQ(info.flags, k == 0 ? CLAP_AUDIO_PORT_IS_MAIN : 0u);
          const bool pair = k == 0 && (input || c.id != "orvo");
          EXPECT_EQ(info.in_place_pair, pair ? 0u : CLAP_INVALID_ID);
        }
        EXPECT_FALSE(ap->get(i.plugin, 0, input, nullptr));
        clap_audio_port_info info{};
        EXPECT_FALSE(ap->get(i.plugin, static_cast<std::uint32_t>(want.size()), input, &info));
      }
    }
    const auto* np = i.ext<clap_plugin_note_ports>(CLAP_EXT_NOTE_PORTS);
    ASSERT_EQ(np != nullptr, !c.note_in.empty());
    if (!np) continue;
    for (bool input : {true, false}) {
      const auto& want = input ? c.note_in : c.note_out;
      ASSERT_EQ(np->count(i.plugin, input), want.size());
      for (std::uint32_t k = 0; k < want.size(); ++k) {
        clap_note_port_info info{};
        ASSERT_TRUE(np->get(i.plugin, k, input, &info));
        EXPECT_EQ(info.name, want[k]);
        EXPECT_EQ(info.preferred_dialect, input ? CLAP_NOTE_DIALECT_CLAP : CLAP_NOTE_DIALECT_MIDI);
      }
      EXPECT_FALSE(np->get(i.plugin, 0, input, nullptr));
    }
  }
}

TEST(Instance, HiddenProjectKeyOnlyForThePitchDevices) {
  Instance tune("tune"), sothren("resonance"), comp("compressor");
  for (std::string_view id : {"tune", "voice", "vocoder"}) {
    Instance pitch(id);
    auto m = pitch.p->instance_param_map();
    EXPECT_EQ(m.at("_pkey"), -1.0) << id;
    EXPECT_EQ(m.at("_pscale"), 2.0) << id;
    EXPECT_EQ(m.size(), pitch.p->params.records.size() + 2 -
                            (pitch.p->all_param_values().contains("sc_external") ? 1 : 0)) << id;
  }
  EXPECT_FALSE(sothren.p->instance_param_map().contains("_pkey"));
  EXPECT_FALSE(sothren.p->instance_param_map().contains("_pscale"));
  EXPECT_FALSE(comp.p->instance_param_map().contains("sc_external"));
  EXPECT_TRUE(comp.p->all_param_values().contains("sc_external"));
  EXPECT_FALSE(sothren.p->state_text);
  EXPECT_FALSE(sothren.p->takes_chord_map);
}

// What the note port is for: the track's notes reach Vocal Tune, whose readout 8 holds the
// pitch classes of the notes held.
TEST(Instance, TuneHearsTheNotesOfItsTrack) {
  Instance i("tune");
  ASSERT_TRUE(i.plugin->activate(i.plugin, 48000.0, 32, 4096));
  ASSERT_TRUE(i.plugin->start_processing(i.plugin));
  const auto held = [&] { return static_cast<int>(i.p->store->meters.current()->value(8)); };
  render::process_block(i.plugin, i.buffers, 64, false, i.events,
                        {test::note_event(CLAP_EVENT_NOTE_ON, 0, 64, 0.8), test::midi_event(10, 0x90, 67, 90)});
  EXPECT_EQ(held(), (1 << 4) | (1 << 7));
  render::process_block(i.plugin, i.buffers, 64, false, i.events, {test::note_event(CLAP_EVENT_NOTE_OFF, 0, 64, 0)});
  EXPECT_EQ(held(), 1 << 7);
  i.plugin->stop_processing(i.plugin);
  i.plugin->deactivate(i.plugin);
}

// A host may call process with no frames. The notes of such a call are played from the start of
// the next block, so a note-off there ends its note and a note-on there is heard; its values
// reach the store and the device at once.
TEST(Instance, NotesAndValuesOfAnEmptyHostCallAreNotLost) {
  Instance i("synth");
  render::flush_params(i.plugin, i.events, {test::param_event(0, param_id("sustain"), 1.0)});  // a steady level
  ASSERT_TRUE(i.plugin->activate(i.plugin, 48000.0, 0, 1024));
  ASSERT_TRUE(i.plugin->start_processing(i.plugin));
  const auto sounding = [&] { return i.p->store->meters.current()->value(0); };  // voices
  // The loudest output sample of `blocks` blocks of 1024 frames; `events` go with the first.
  const auto play = [&](int blocks, const std::vector<test::AnyEvent>& events = {}) {
    float peak = 0;
    for (int b = 0; b < blocks; ++b) {
      render::process_block(i.plugin, i.buffers, 1024, false, i.events, b == 0 ? events : std::vector<test::AnyEvent>{});
      for (float v : i.buffers.out[0]) peak = std::max(peak, std::fabs(v));
    }
    return peak;
  };
  const auto empty_call = [&](const std::vector<test::AnyEvent>& events) {
    EXPECT_EQ(render::process_block(i.plugin, i.buffers, 0, false, i.events, events), CLAP_PROCESS_CONTINUE);
  };
  const auto on = test::note_event(CLAP_EVENT_NOTE_ON, 0, 60, 0.8);
  const auto off = test::note_event(CLAP_EVENT_NOTE_OFF, 0, 60, 0.0);
  constexpr int kReleased = 24;  // blocks: release_ms 250 falls below -80 dB in about 16

  // Played in a block, ended in an empty call.
  EXPECT_GT(play(1, {on}), 0.01f);
  empty_call({off});
  play(kReleased);
  EXPECT_EQ(sounding(), 0.0f);
  EXPECT_EQ(play(1), 0.0f);

  // Started in an empty call; then a new level in an empty call, heard at once.
  empty_call({on});
  play(2);
  EXPECT_EQ(sounding(), 1.0f);
  const float loud = play(1);
  EXPECT_GT(loud, 0.01f);
  empty_call({test::param_event(0, param_id("gain_db"), -36.0)});
  double stored = 0;
  ASSERT_TRUE(i.ext<clap_plugin_params>(CLAP_EXT_PARAMS)->get_value(i.plugin, param_id("gain_db"), &stored));
  EXPECT_EQ(stored, -36.0);
  EXPECT_NEAR(play(1) / loud, std::pow(10.0, -24.0 / 20), 0.003);

  // Ended in an empty call; and a note on and off in one empty call keep their order.
  empty_call({off});
  play(kReleased);
  EXPECT_EQ(sounding(), 0.0f);
  empty_call({on, off});
  play(kReleased);
  EXPECT_EQ(sounding(), 0.0f);
  i.plugin->stop_processing(i.plugin);
  i.plugin->deactivate(i.plugin);
}

TEST(Instance, ProjectKeyTextsBecomeTheHiddenEntries) {
  const ParamMap base{{"key", 3.0}, {"_pkey", 7.0}, {"_pscale", 5.0}};
  struct Case {
    std::string_view key, scale;
    double pkey, pscale;
  } cases[] = {
      {"", "", -1, 2},           {"A", "  Harmonic Minor ", 9, 11},
      {" bb", "Natural-Minor", 10, 1}, {"E#", "maj", -1, 2},
      {"f#", "pentatonic", 6, 8},   {"Db", "Custom", 1, 13},
  };
  for (const Case& c : cases) {
    const ParamMap m = add_project_key(base, c.key, c.scale);
    EXPECT_EQ(m.at("_pkey"), c.pkey) << c.key;  // an existing value is overwritten
    EXPECT_EQ(m.at("_pscale"), c.pscale) << c.scale;
    EXPECT_EQ(m.at("key"), 3.0);
    EXPECT_EQ(m.size(), 3u);
  }
  EXPECT_EQ(base.at("_pkey"), 7.0) << "the map given is left alone";
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

TEST(InstanceFlush, InactiveFlushForwardsEditorEventsInOrder) {
  Instance i("resonance");
  const auto* params = i.ext<clap_plugin_params>(CLAP_EXT_PARAMS);
  i.p->editor_queue->push(EditorEvent::begin(0));
  i.p->editor_queue->push(EditorEvent::set(0, 7.5));
  i.p->editor_queue->push(EditorEvent::end(0));
  i.p->editor_queue->push(EditorEvent::note_on(60, 100));  // needs a running device: dropped
  i.p->editor_queue->push(EditorEvent::set(99, 1.0));      // no such record
  test::OutEvents out;
  params->flush(i.plugin, nullptr, &out.list);
  ASSERT_EQ(out.events.size(), 3u);
  EXPECT_EQ(out.events[0].header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(out.events[1].header.type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(out.events[1].param.value, 7.5);
  EXPECT_EQ(out.events[1].param.note_id, -1);
  EXPECT_EQ(out.events[2].header.type, CLAP_EVENT_PARAM_GESTURE_END);
  for (const auto& e : out.events) EXPECT_EQ(e.gesture.param_id, i.p->params.records[0].id);
  EXPECT_EQ(i.p->editor_queue->size(), 0u);
}

TEST(InstanceState, LoadWhileActivePublishesOrRetries) {
  Instance i("compressor");
  ASSERT_TRUE(i.plugin->activate(i.plugin, 48000.0, 32, 4096));
  const std::string doc = R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.compressor",)"
                          R"("engine":"1.0.0","params":{},"state":"kit text"})";
  const std::uint64_t counter = i.p->state_counter;
  ASSERT_TRUE(render::load_plugin_state(i.plugin, doc));
  EXPECT_EQ(i.p->state_text, std::string("kit text"));
  EXPECT_EQ(i.p->state_counter, counter + 1);
  EXPECT_FALSE(i.p->retry_publish);
  EXPECT_TRUE(i.p->rings.snapshot_returns.pop() == std::nullopt);
  i.run();  // the rebuilt device replaces the running one; the old one comes back
  i.serve();

  while (!i.p->rings.snapshots.full()) i.p->rings.snapshots.push(fake_engine(0));
  const int callbacks = i.host.callback_requests.load();
  ASSERT_TRUE(render::load_plugin_state(i.plugin, doc));
  EXPECT_TRUE(i.p->retry_publish);
  EXPECT_GT(i.host.callback_requests.load(), callbacks);
  i.serve();  // still full
  EXPECT_TRUE(i.p->retry_publish);
  i.run(8);
  i.serve();
  EXPECT_FALSE(i.p->retry_publish);
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

TEST(InstanceEditor, StateTextFromTheEditorRebuildsTheDevice) {
  Instance i("compressor");
  ASSERT_TRUE(i.plugin->activate(i.plugin, 48000.0, 32, 4096));
  EditorLink& link = *i.p->editor.link;
  EXPECT_EQ(link.device_id(), "compressor");
  EXPECT_EQ(link.param_count(), i.p->params.records.size());
  EXPECT_FALSE(link.param_has_row(link.param_count() - 1));  // sc_external
  link.replace_state_text(std::string("edited"));
  EXPECT_EQ(link.state_text(), std::string("edited"));
  EXPECT_EQ(link.state_generation(), 1u);
  EXPECT_EQ(i.host.state_dirty_marks.load(), 1);
  EXPECT_FALSE(i.p->rebuild_pending);  // published at once: no rebuild before it
  i.run();
  EXPECT_TRUE(i.p->runtime->running().fresh);
}

}  // namespace
}  // namespace hm
