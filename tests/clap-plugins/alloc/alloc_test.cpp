// The audio thread never allocates or frees: the allocator is interposed for this executable
// (the plug-in library resolves to it too) and counted while process and the audio-thread
// flush run, after a warm-up.
#include <gtest/gtest.h>

#include <cmath>

#include "clap-plugins/factory.h"
#include "clap-plugins/instance.h"
#include "clap-plugins/param_list.h"
#include "clap-plugins/runtime/fake_devices.h"
#include "engine/catalog/catalog.h"
#include "tests/host/fake_host.h"
#include "tests/support/alloc_count.h"
#include "tools/hushmere-render/host_calls.h"

namespace hm::test {
namespace {

using namespace hm::clap;
using test::RecorderDevice;

// The shell's own audio path, in-process around a device that itself never allocates: host and
// editor events, sub-blocks, calls without frames, store passes of new engines, tails of replaced
// ones, flushes.
TEST(AudioThread, ShellNeitherAllocatesNorFrees) {
  FakeHost host;
  const std::size_t row = *find_row("resonance");
  const clap_plugin* plugin = make_plugin_instance(row, &descriptor_set().descriptors[row], host.host());
  ASSERT_TRUE(plugin->init(plugin));
  ASSERT_TRUE(plugin->activate(plugin, 48000, 1, 2500));
  PluginInstance& p = *instance_of(plugin);
  auto fake = [](bool fresh) {
    auto s = std::make_unique<EngineSnapshot>();
    s->device = std::make_unique<RecorderDevice>();
    s->params = default_param_map(device_info("resonance")->params);
    s->fresh = fresh;
    return s;
  };
  p.rings.snapshots.push(fake(false));
  render::HostBuffers buf(2500);
  render::HostEvents ev;
  const std::vector<AnyEvent> busy{param_event(3, param_id("depth_db"), 12),
                                   param_event(40, param_id("mix"), 0.7),
                                   note_event(CLAP_EVENT_NOTE_ON, 800, 60, 1.0),
                                   param_event(1500, param_id("release_ms"), 1e9)};
  const std::vector<AnyEvent> flush_events{param_event(0, param_id("sharpness"), 0.2)};
  auto blocks = [&](int count) {
    for (int k = 0; k < count; ++k) {
      render::process_block(plugin, buf, k % 3 == 0 ? 2500 : 37, false, ev, busy);
      render::process_block(plugin, buf, 0, false, ev, busy);  // its note waits for the next block
      render::flush_params(plugin, ev, flush_events);
    }
  };
  blocks(5);
  plugin->on_main_thread(plugin);
  for (int round = 0; round < 6; ++round) {  // fresh engines: the replaced ones play out as tails
    p.rings.snapshots.push(fake(true));
    p.editor_queue->push(EditorEvent::begin(0));
    p.editor_queue->push(EditorEvent::set(0, 4.0));
    p.editor_queue->push(EditorEvent::end(0));
    p.editor_queue->push(EditorEvent::note_on(64, 90));
    p.store->status.fetch_or(kStatusApplyAll);
    start_counting_allocations();
    blocks(10);
    plugin->reset(plugin);
    EXPECT_EQ(stop_counting_allocations(), 0) << "round " << round;
    plugin->on_main_thread(plugin);  // frees what came back, on the main thread
  }
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
}

// The same through the built plug-in with its real device.
TEST(AudioThread, PluginProcessNeitherAllocatesNorFrees) {
  PluginLibrary library;
  ASSERT_TRUE(library.open(hushmere_clap_path())) << library.error();
  FakeHost host;
  const clap_plugin* plugin = host.create(library, "com.quorvane.resonance");
  ASSERT_TRUE(plugin && plugin->init(plugin));
  ASSERT_TRUE(plugin->activate(plugin, 48000, 1, 2500));
  render::HostBuffers buf(2500);
  render::HostEvents ev;
  for (std::uint32_t i = 0; i < 2500; ++i) buf.in[0][i] = buf.in[1][i] = 0.3f * std::sin(i * 0.1f);
  clap_event_transport transport{};
  transport.header = {sizeof transport, 0, 0, CLAP_EVENT_TRANSPORT, 0};
  transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
  transport.tempo = 97;

  const std::vector<AnyEvent> busy{param_event(3, param_id("depth_db"), 12),
                                   param_event(40, param_id("mix"), 0.7),
                                   param_event(700, param_id("stereo"), 2),
                                   note_event(CLAP_EVENT_NOTE_ON, 800, 60, 1.0),
                                   param_event(1500, param_id("release_ms"), 1e9)};
  const std::vector<AnyEvent> quiet;
  const std::vector<AnyEvent> flush_events{param_event(0, param_id("sharpness"), 0.2)};
  auto blocks = [&](int count) {
    for (int k = 0; k < count; ++k) {
      render::process_block(plugin, buf, k % 3 == 0 ? 2500 : 37, false, ev, k % 2 ? busy : quiet, &transport);
      render::flush_params(plugin, ev, flush_events);
    }
  };
  blocks(20);  // warm-up
  start_counting_allocations();  // the counter sees the plug-in library's own heap traffic
  render::save_plugin_state(plugin);
  ASSERT_GT(stop_counting_allocations(), 0);
  start_counting_allocations();
  blocks(200);
  EXPECT_EQ(stop_counting_allocations(), 0);

  // A state load rebuilds the device on the main thread; the audio side takes it without
  // allocating, and hands the old one back to be freed on the main thread.
  ASSERT_TRUE(render::load_plugin_state(
      plugin, R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.resonance",)"
              R"("engine":"1.0.0","params":{"depth_db":3}})"));
  start_counting_allocations();
  blocks(20);
  EXPECT_EQ(stop_counting_allocations(), 0);
  host.pump();
  plugin->deactivate(plugin);
  host.destroy();
}

}  // namespace
}  // namespace hm::test
