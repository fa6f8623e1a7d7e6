// The built Hushmere.clap driven as a host drives it: parameters, state and audio.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "clap-plugins/param_list.h"
#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"
#include "tests/host/fake_host.h"
#include "tools/hushmere-render/host_calls.h"

namespace hm::test {
namespace {

using namespace hm::clap;
constexpr char kId[] = "com.quorvane.resonance";

// The library is opened once for the suite, while each test gets its own host and plug-in
// instance, so parameter changes do not carry over from one test to the next.
class Plugin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library = new PluginLibrary();
    ASSERT_TRUE(library->open(hushmere_clap_path())) << library->error();
  }
  void SetUp() override {
    plugin = host.create(*library, kId);
    ASSERT_NE(plugin, nullptr);
    // init must succeed before any extension is asked for, so the order of these steps matters.
    ASSERT_TRUE(plugin->init(plugin));
    params = host.extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
  }
  void TearDown() override { host.destroy(); }

  double value(std::string_view name) {
    // If the call fails, -1 is what the caller compares, so the failure is not hidden behind a
    // plausible 0.
    double v = -1;
    EXPECT_TRUE(params->get_value(plugin, param_id(name), &v));
    return v;
  }
  // Sends the change as an event at time 0 through a parameter flush, the route a host uses when
  // no audio is being processed.
  void set(std::string_view name, double v) {
    render::flush_params(plugin, events, {param_event(0, param_id(name), v)});
  }
  std::string text(std::string_view name, double v, std::uint32_t size = 64) {
    // `size` is what the plug-in is told, not what is allocated, so it must not exceed 64. The
    // initial text exposes a call that returns true without writing anything.
    char buf[64] = "untouched";
    if (!params->value_to_text(plugin, param_id(name), v, buf, size)) return "<false>";
    return buf;
  }
  // Takes a raw pointer so that a null text can be passed on to the plug-in.
  std::optional<double> parse(std::string_view name, const char* t) {
    double v = 0;
    if (!params->text_to_value(plugin, param_id(name), t, &v)) return std::nullopt;
    return v;
  }

  static inline PluginLibrary* library = nullptr;
  FakeHost host;
  const clap_plugin* plugin = nullptr;
  const clap_plugin_params* params = nullptr;
  render::HostEvents events;
};

TEST_F(Plugin, ParamsListInfoValuesAndTexts) {
  // Valid indices are therefore 0 to 10, which makes the index 11 refused below the first one past
  // the end.
  ASSERT_EQ(params->count(plugin), 11u);
  struct Case {
    std::uint32_t index;
    const char* name;
    std::uint32_t flags;
    double min, max, def;
  } cases[] = {{0, "Depth", 32, 0, 24, 6}, {7, "Stereo", 65569, 0, 3, 0}, {8, "Delta", 33, 0, 1, 0}};
  // Flags are compared as whole numbers, so a bit gained or lost fails here just as a wrong range
  // does.
  for (const auto& c : cases) {
    clap_param_info info{};
    ASSERT_TRUE(params->get_info(plugin, c.index, &info));
    EXPECT_STREQ(info.name, c.name);
    EXPECT_EQ(info.flags, c.flags) << c.name;
    EXPECT_EQ((std::array{info.min_value, info.max_value, info.default_value}),
              (std::array{c.min, c.max, c.def}));
    EXPECT_STREQ(info.module, "");
    EXPECT_EQ(info.cookie, nullptr);
  }
  clap_param_info info{};
  EXPECT_FALSE(params->get_info(plugin, 11, &info));
  EXPECT_FALSE(params->get_info(plugin, 0, nullptr));
  double v = 0;
  EXPECT_FALSE(params->get_value(plugin, 12345, &v));
  EXPECT_FALSE(params->get_value(plugin, param_id("depth_db"), nullptr));
  EXPECT_EQ(value("depth_db"), 6.0);

  EXPECT_EQ(text("release_ms", 1000), "1.00 s");
  EXPECT_EQ(text("release_ms", 999.96), "1000.0 ms");
  // A short buffer still succeeds with a cut text: size 4 holds "100" and the terminator. Size 0
  // is a failure.
  EXPECT_EQ(text("release_ms", 999.96, 4), "100");
  EXPECT_EQ(text("release_ms", 999.96, 0), "<false>");
  EXPECT_EQ(text("depth_db", 6), "6.0 dB");
  EXPECT_EQ(text("stereo", 1), "mid/side");
  char buf[8];
  EXPECT_FALSE(params->value_to_text(plugin, 12345, 1.0, buf, sizeof buf));

  EXPECT_EQ(parse("stereo", "MID ONLY"), 2.0);
  EXPECT_EQ(parse("stereo", "mid_only"), 2.0);
  EXPECT_EQ(parse("high_hz", "2.5 kHz"), 2500.0);
  EXPECT_EQ(parse("depth_db", "1e400"), 6.0);
  EXPECT_EQ(parse("delta", "maybe"), std::nullopt);
  // The byte 0xff cannot occur in UTF-8, so this text has no reading; the null text after it must
  // be refused as well.
  EXPECT_EQ(parse("depth_db", "\xff"), std::nullopt);
  EXPECT_EQ(parse("depth_db", nullptr), std::nullopt);
  EXPECT_FALSE(params->text_to_value(plugin, 12345, "1", &v));
}

// Three kinds of bad value are covered: 1000 is clamped to the maximum 24, 2.6 on a stepped
// parameter is rounded to 3, and NaN becomes the default 1.
TEST_F(Plugin, FlushOutsideProcessingSanitisesIntoTheStore) {
  set("depth_db", 1000);
  EXPECT_EQ(value("depth_db"), 24.0);
  set("stereo", 2.6);
  EXPECT_EQ(value("stereo"), 3.0);
  set("mix", std::nan(""));
  EXPECT_EQ(value("mix"), 1.0);
  render::flush_params(plugin, events, {param_event(0, 4242, 1.0)});  // unknown id: skipped
  ASSERT_TRUE(plugin->activate(plugin, 48000, 1, 4096));
  set("depth_db", 3);  // active, not processing: through the runtime
  EXPECT_EQ(value("depth_db"), 3.0);
  // Deactivation has to precede the destroy in TearDown.
  plugin->deactivate(plugin);
}

TEST_F(Plugin, LatencyIsTheDevicesAtActivation) {
  // Asks a fresh device for its latency at the given rate. It is prepared for 1024 frames while
  // the plug-in is activated for up to 4096, so the comparison relies on a latency that does not
  // depend on block size.
  auto device_latency = [](float rate) {
    DeviceBox device = create_device("resonance");
    device->prepare(rate, 1024);
    return device->latency();
  };
  const auto* latency = host.extension<clap_plugin_latency>(CLAP_EXT_LATENCY);
  int changes = 0;
  std::uint32_t reported = 0;
  // 44100 comes twice in a row on purpose: the second activation has the same latency and must not
  // notify the host again.
  for (double rate : {44100.0, 44100.0, 96000.0, 48000.0}) {
    SCOPED_TRACE(rate);
    ASSERT_TRUE(plugin->activate(plugin, rate, 32, 4096));
    const std::uint32_t now = device_latency(static_cast<float>(rate));
    EXPECT_EQ(latency->get(plugin), now);
    changes += now != reported;  // the host hears of a change only
    reported = now;
    // Both sides are running totals, so a surplus notification at one rate also fails at the rates
    // after it.
    EXPECT_EQ(host.latency_changes.load(), changes);
    plugin->deactivate(plugin);
  }
}

// The output of the process call equals the device's own output, whatever the host block size,
// with parameter changes taking effect on 16-frame boundaries of the host block.
TEST_F(Plugin, ProcessMatchesTheDeviceForAnyBlockSize) {
  constexpr std::uint32_t kFrames = 6000;
  std::vector<float> in_l(kFrames), in_r(kFrames);
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    in_l[i] = static_cast<float>(0.3 * std::sin(i * 0.05) + 0.2 * std::sin(i * 0.33));
    in_r[i] = static_cast<float>(0.25 * std::sin(i * 0.071 + 1.0));
  }
  struct Point {
    std::uint32_t frame;
    const char* name;
    double value;
  };
  // Must stay sorted by frame, because the reference loop walks the list once with a single index.
  // The two changes at 2077 take effect together.
  const Point points[] = {{100, "depth_db", 18}, {2077, "mix", 0.5}, {2077, "stereo", 1}, {4999, "delta", 1}};
  const DeviceInfo* info = device_info("resonance");

  // 6000 is no multiple of 37, 1024 or 2500, so those runs end in a short block. 2500 also exceeds
  // the 1024 frames the reference device is prepared for.
  for (std::uint32_t block : {1u, 37u, 1024u, 2500u}) {
    SCOPED_TRACE(block);
    // Reference: the device driven directly, changes at the grid point of their host block.
    DeviceBox ref = create_device("resonance");
    ref->prepare(48000.0f, 1024);
    ref->meters();
    ref->load_state(std::nullopt);
    ParamMap map = default_param_map(info->params);
    ref->apply_params(map);
    std::vector<float> want_l = in_l, want_r = in_r;
    std::vector<std::pair<std::uint32_t, const Point*>> at;
    // Rounds down to 16 frames counted from the start of the host block, not of the stream. For
    // frame 100 and block 37, the block starts at 74, the offset 26 becomes 16, and the change
    // lands at 90; with block 1024 it lands at 96, with block 1 at 100.
    for (const auto& p : points) at.push_back({p.frame / block * block + (p.frame % block) / 16 * 16, &p});
    std::uint32_t s = 0;
    std::size_t k = 0;
    while (s < kFrames) {
      bool refused = false;
      // Takes every change due by frame s. The map is updated before set_param, so that if the
      // device refuses a change, the full map applied afterwards already contains it.
      for (; k < at.size() && at[k].first <= s; ++k) {
        map[at[k].second->name] = at[k].second->value;
        refused |= !ref->set_param(*param_index(info->params, at[k].second->name), at[k].second->value);
      }
      if (refused) ref->apply_params(map);
      std::uint32_t e = std::min(s + 1024, kFrames);
      // Ends the piece at the next change. The loop above left only changes later than s, so e is
      // greater than s and the outer loop always advances.
      if (k < at.size()) e = std::min(e, at[k].first);
      ProcessContext ctx;
      // Processes in place: want_l and want_r start as the input and are overwritten piece by
      // piece with the expected output.
      ref->process(std::span(want_l).subspan(s, e - s), std::span(want_r).subspan(s, e - s), ctx);
      s = e;
    }

    // Through the plug-in.
    FakeHost h;
    const clap_plugin* p = h.create(*library, kId);
    ASSERT_TRUE(p->init(p));
    // The maximum block equals the host block, so the activation differs with each size tried.
    ASSERT_TRUE(p->activate(p, 48000, 1, block));
    render::HostBuffers buf(block);
    render::HostEvents ev;
    std::vector<float> got_l(kFrames), got_r(kFrames);
    for (std::uint32_t b = 0; b < kFrames; b += block) {
      // The last block may be short: with 2500 it is 1000 frames.
      const std::uint32_t n = std::min(block, kFrames - b);
      std::copy_n(in_l.begin() + b, n, buf.in[0].begin());
      std::copy_n(in_r.begin() + b, n, buf.in[1].begin());
      std::vector<AnyEvent> list;
      // Event times are relative to the block, so frame 2077 with block 1024 is sent as time 29 in
      // the third block. The order of the points keeps the list sorted by time.
      for (const auto& pt : points)
        if (pt.frame >= b && pt.frame < b + n) list.push_back(param_event(pt.frame - b, param_id(pt.name), pt.value));
      ASSERT_EQ(render::process_block(p, buf, n, false, ev, list), CLAP_PROCESS_CONTINUE);
      std::copy_n(buf.out[0].begin(), n, got_l.begin() + b);
      std::copy_n(buf.out[1].begin(), n, got_r.begin() + b);
      h.pump();
    }
    std::size_t differ = 0;
    auto flush = [](float& v) { v = std::fabs(v) < 1.1754944e-38f ? 0.0f : v; };  // as the shell writes
    // Only the reference needs this; the plug-in's output is compared as it came.
    for (std::uint32_t i = 0; i < kFrames; ++i) flush(want_l[i]), flush(want_r[i]);
    // Samples must match exactly, with no tolerance. Counting the differences gives one failure
    // per block size instead of thousands.
    for (std::uint32_t i = 0; i < kFrames; ++i)
      differ += (got_l[i] != want_l[i]) + (got_r[i] != want_r[i]);
    EXPECT_EQ(differ, 0u);
    // Guards against a trivial pass in which both paths hand the input through unchanged.
    EXPECT_NE(got_l, in_l);  // the device really worked on it (delayed, cut, mixed)
    h.destroy();
  }
}

}  // namespace
}  // namespace hm::test
