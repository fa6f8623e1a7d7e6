// The Voice Shifter in a plug-in instance, as a host drives it (the built library exposes only
// its own device, so the instance is made in-process from the Voice Shifter's row): the latency
// the host is told follows the live/mix switch, and the dry blend is the input delayed by
// exactly that latency.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "clap-plugins/factory.h"
#include "clap-plugins/instance.h"
#include "clap-plugins/param_list.h"
#include "tests/host/fake_host.h"
#include "tools/hushmere-render/host_calls.h"

namespace hm::test {
namespace {

using namespace hm::clap;

TEST(VoicePlugin, MixModeReportsTheLookAheadAndTheDryBlendAlignsWithIt) {
  const std::size_t row = *find_row("voice");
  for (double rate : {48000.0, 96000.0}) {
    SCOPED_TRACE(rate);
    FakeHost host;
    const clap_plugin* plugin = make_plugin_instance(row, &descriptor_set().descriptors[row], host.host());
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    render::HostEvents events;
    render::flush_params(plugin, events,
                         {param_event(0, param_id("mode"), 1.0), param_event(0, param_id("mix"), 0.0),
                          param_event(0, param_id("pitch"), 5.0)});
    constexpr std::uint32_t kBlock = 500;
    ASSERT_TRUE(plugin->activate(plugin, rate, 1, kBlock));
    const auto* latency = static_cast<const clap_plugin_latency*>(plugin->get_extension(plugin, CLAP_EXT_LATENCY));
    ASSERT_NE(latency, nullptr);
    const std::uint32_t delay = latency->get(plugin);
    EXPECT_EQ(delay, static_cast<std::uint32_t>(std::lround(0.016 * rate)));  // the mid voice range

    constexpr std::uint32_t kFrames = 12000;
    std::vector<float> in(kFrames), out(kFrames);
    for (std::uint32_t i = 0; i < kFrames; ++i) in[i] = static_cast<float>(0.4 * std::sin(i * 0.031));
    render::HostBuffers buf(kBlock);
    for (std::uint32_t b = 0; b < kFrames; b += kBlock) {
      std::copy_n(in.begin() + b, kBlock, buf.in[0].begin());
      std::copy_n(in.begin() + b, kBlock, buf.in[1].begin());
      ASSERT_EQ(render::process_block(plugin, buf, kBlock, false, events, {}), CLAP_PROCESS_CONTINUE);
      std::copy_n(buf.out[0].begin(), kBlock, out.begin() + b);
      plugin->on_main_thread(plugin);
    }
    for (std::uint32_t i = 0; i < kFrames; ++i) ASSERT_EQ(out[i], i < delay ? 0.0f : in[i - delay]) << i;
    EXPECT_EQ(host.latency_changes.load(), 1);

    // Back to live while playing: the host is asked to restart and then reads no latency.
    ASSERT_EQ(render::process_block(plugin, buf, kBlock, false, events, {param_event(0, param_id("mode"), 0.0)}),
              CLAP_PROCESS_CONTINUE);
    for (int k = 0; k < 4; ++k) {
      plugin->on_main_thread(plugin);
      ASSERT_EQ(render::process_block(plugin, buf, kBlock, false, events, {}), CLAP_PROCESS_CONTINUE);
    }
    plugin->on_main_thread(plugin);
    EXPECT_EQ(host.restart_requests.load(), 1);
    EXPECT_EQ(latency->get(plugin), 0u);
    plugin->deactivate(plugin);
    ASSERT_TRUE(plugin->activate(plugin, rate, 1, kBlock));
    EXPECT_EQ(latency->get(plugin), 0u);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
  }
}

}  // namespace
}  // namespace hm::test
