// The audio thread never allocates or frees: every allocation function is interposed here and
// counted while the plug-in's process (and its audio-thread flush) runs, after a warm-up.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "clap-plugins/factory.h"
#include "clap-plugins/instance.h"
#include "clap-plugins/param_list.h"
#include "clap-plugins/runtime/fake_devices.h"
#include "engine/catalog/catalog.h"
#include "tests/host/fake_host.h"
#include "tools/hushmere-render/host_calls.h"

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_calls{0};
void note() {
  if (g_counting.load(std::memory_order_relaxed)) g_calls.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" void* malloc(std::size_t n) {
  note();
  return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t a, std::size_t b) {
  note();
  return __libc_calloc(a, b);
}
extern "C" void* realloc(void* p, std::size_t n) {
  note();
  return __libc_realloc(p, n);
}
extern "C" void free(void* p) {
  if (p) note();
  __libc_free(p);
}
void* operator new(std::size_t n) {
  note();
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }

namespace hm::test {
namespace {

using namespace hm::clap;
using test::RecorderDevice;

// The shell's own audio path, in-process around a device that itself never allocates: host and
// editor events, sub-blocks, store passes of new engines, tails of replaced ones, flushes.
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
    g_calls = 0;
    g_counting = true;
    blocks(10);
    plugin->reset(plugin);
    g_counting = false;
    EXPECT_EQ(g_calls.load(), 0) << "round " << round;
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
  g_calls = 0;
  g_counting = true;
  blocks(200);
  g_counting = false;
  EXPECT_EQ(g_calls.load(), 0);

  // A state load rebuilds the device on the main thread; the audio side takes it without
  // allocating, and hands the old one back to be freed on the main thread.
  ASSERT_TRUE(render::load_plugin_state(
      plugin, R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.resonance",)"
              R"("engine":"1.0.0","params":{"depth_db":3}})"));
  g_calls = 0;
  g_counting = true;
  blocks(20);
  g_counting = false;
  EXPECT_EQ(g_calls.load(), 0);
  host.pump();
  plugin->deactivate(plugin);
  host.destroy();
}

}  // namespace
}  // namespace hm::test
