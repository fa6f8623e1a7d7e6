// The main, audio and editor threads of one instance at work at once: state loads, render-mode
// switches, editor rebuilds and the main-thread service against running audio and editor
// events. Meant to be run under ThreadSanitizer (-DHUSHMERE_TSAN=ON) as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "clap-plugins/factory.h"
#include "clap-plugins/instance.h"
#include "tests/host/fake_host.h"
#include "tools/hushmere-render/host_calls.h"

namespace hm::test {
namespace {

using namespace hm::clap;

TEST(Threads, MainAudioAndEditorTogether) {
  FakeHost host;
  const std::size_t row = *find_row("resonance");
  const clap_plugin* plugin = make_plugin_instance(row, &descriptor_set().descriptors[row], host.host());
  ASSERT_TRUE(plugin->init(plugin));
  ASSERT_TRUE(plugin->activate(plugin, 48000, 1, 512));
  PluginInstance& p = *instance_of(plugin);
  const auto* render = static_cast<const clap_plugin_render*>(plugin->get_extension(plugin, CLAP_EXT_RENDER));
  const auto* params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    render::HostBuffers buf(512);
    render::HostEvents ev;
    for (std::uint32_t i = 0; i < 512; ++i) buf.in[0][i] = buf.in[1][i] = 0.1f * static_cast<float>(i % 7);
    const std::vector<AnyEvent> events{param_event(17, param_id("depth_db"), 9),
                                       param_event(300, param_id("mix"), 0.8)};
    while (!stop.load()) {
      render::process_block(plugin, buf, 512, false, ev, blocks % 2 ? events : std::vector<AnyEvent>{});
      ++blocks;
    }
  });
  std::thread editor([&] {
    for (int i = 0; !stop.load(); ++i) {
      p.editor_queue->push(EditorEvent::begin(1));
      p.editor_queue->push(EditorEvent::set(1, (i % 10) / 10.0));
      p.editor_queue->push(EditorEvent::end(1));
      p.store->set_value(2, (i % 5) / 5.0);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });

  const std::string state =
      R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.resonance",)"
      R"("engine":"1.0.0","params":{"depth_db":3,"stereo":2}})";
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(render::load_plugin_state(plugin, state));
    render->set(plugin, i % 2 ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME);
    p.rebuild_pending = true;
    p.maybe_rebuild_engine(i % 3 == 0);
    double v = 0;
    params->get_value(plugin, param_id("depth_db"), &v);
    char text[64];
    params->value_to_text(plugin, param_id("depth_db"), v, text, sizeof text);
    EXPECT_TRUE(render::save_plugin_state(plugin));
    // Three rebuilds a round: the audio thread hands the old devices back before the service
    // below, or a full return ring keeps them for good.
    const int target = blocks.load() + 2;
    for (int w = 0; w < 5000 && blocks.load() < target; ++w) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    host.pump();
    plugin->on_main_thread(plugin);
  }
  stop = true;
  audio.join();
  editor.join();
  EXPECT_GT(blocks.load(), 10);
  plugin->on_main_thread(plugin);
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
}

}  // namespace
}  // namespace hm::test
