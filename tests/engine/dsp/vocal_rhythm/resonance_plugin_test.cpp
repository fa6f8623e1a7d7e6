// Sothren through the built Hushmere.clap: the latency the host is told and the delay the
// audio really has agree, at both frame sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "clap-plugins/param_list.h"
#include "tests/host/fake_host.h"
#include "tools/hushmere-render/host_calls.h"

namespace hm::test {
namespace {

using namespace hm::clap;

// Both channels get different signals, so a swap or a mix of the two would show as well as a wrong
// delay.
TEST(SothrenPlugin, UncutOutputIsTheInputDelayedByTheReportedLatency) {
  PluginLibrary library;
  ASSERT_TRUE(library.open(hushmere_clap_path())) << library.error();
  for (double rate : {48000.0, 96000.0}) {
    SCOPED_TRACE(rate);
    FakeHost host;
    const clap_plugin* plugin = host.create(library, "com.quorvane.resonance");
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    render::HostEvents events;
    // Depth goes to 0 before activate, so no block is processed with a cut, which would make the
    // output differ from the delayed input.
    render::flush_params(plugin, events, {param_event(0, param_id("depth_db"), 0.0)});
    constexpr std::uint32_t kBlock = 480;  // not a multiple of the hop
    ASSERT_TRUE(plugin->activate(plugin, rate, 1, kBlock));
    const auto* latency = host.extension<clap_plugin_latency>(CLAP_EXT_LATENCY);
    ASSERT_NE(latency, nullptr);
    const std::uint32_t delay = latency->get(plugin);
    // 48 kHz gives 1024 frames of delay and 96 kHz gives 2048.
    EXPECT_EQ(delay, rate > 60000 ? 2048u : 1024u);

    constexpr std::uint32_t kFrames = 24000;
    std::vector<float> in_l(kFrames), in_r(kFrames), out_l(kFrames), out_r(kFrames);
    std::uint32_t seed = 7;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits over 1.6777216e8 add noise from 0 to about 0.1. A sine alone repeats and
      // could nearly match at a wrong delay; the noise leaves one delay that fits.
      in_l[i] = static_cast<float>(0.4 * std::sin(i * 0.131)) + static_cast<float>(seed >> 8) / 1.6777216e8f;
      in_r[i] = static_cast<float>(0.3 * std::sin(i * 0.0123 + 1.0));
    }
    render::HostBuffers buf(kBlock);
    for (std::uint32_t b = 0; b < kFrames; b += kBlock) {
      // 24000 / 480 is exactly 50 blocks, so n stays at 480; the minimum matters only if a
      // constant changes.
      const std::uint32_t n = std::min(kBlock, kFrames - b);
      std::copy_n(in_l.begin() + b, n, buf.in[0].begin());
      std::copy_n(in_r.begin() + b, n, buf.in[1].begin());
      ASSERT_EQ(render::process_block(plugin, buf, n, false, events, {}), CLAP_PROCESS_CONTINUE);
      std::copy_n(buf.out[0].begin(), n, out_l.begin() + b);
      std::copy_n(buf.out[1].begin(), n, out_r.begin() + b);
      host.pump();
    }
    double worst = 0;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
      // Until the delay has passed the output must be silence.
      const double want_l = i >= delay ? in_l[i - delay] : 0.0, want_r = i >= delay ? in_r[i - delay] : 0.0;
      worst = std::max({worst, std::abs(out_l[i] - want_l), std::abs(out_r[i] - want_r)});
    }
    EXPECT_LT(worst, 2e-6);
    plugin->deactivate(plugin);
    host.destroy();
  }
}

}  // namespace
}  // namespace hm::test
