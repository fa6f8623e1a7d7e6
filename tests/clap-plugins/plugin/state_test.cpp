// "clap.state" of the built plug-in: the exact envelope, round trips, and bad documents that
// must leave the running state untouched.
#include <gtest/gtest.h>

#include <string>

#include "clap-plugins/param_list.h"
#include "tests/host/fake_host.h"
#include "tools/hushmere-render/host_calls.h"

namespace hm::test {
namespace {

using namespace hm::clap;
constexpr char kId[] = "com.quorvane.resonance";

// Each test starts with a fresh instance at its default values; only the opened library is shared.
class State : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library = new PluginLibrary();
    ASSERT_TRUE(library->open(hushmere_clap_path())) << library->error();
  }
  void SetUp() override { plugin = make(host); }
  void TearDown() override { host.destroy(); }

  // Takes the host as an argument so that a test can set up a second instance beside the fixture's
  // own. It returns a value, which rules out ASSERT macros, so the null check sits in the
  // expression before init.
  static const clap_plugin* make(FakeHost& h) {
    const clap_plugin* p = h.create(*library, kId);
    EXPECT_TRUE(p && p->init(p));
    return p;
  }
  void set(std::string_view name, double v) {
    render::flush_params(plugin, events, {param_event(0, param_id(name), v)});
  }
  // The instance is a parameter because the round trip reads from a second plug-in.
  double value(const clap_plugin* p, std::string_view name) {
    double v = -1;
    auto* params = static_cast<const clap_plugin_params*>(p->get_extension(p, CLAP_EXT_PARAMS));
    EXPECT_TRUE(params->get_value(p, param_id(name), &v));
    return v;
  }

  static inline PluginLibrary* library = nullptr;
  FakeHost host;
  const clap_plugin* plugin = nullptr;
  render::HostEvents events;
};

// Compared as text, so key order, number format ("5.0", not "5") and the explicit null state are
// all fixed by this string.
TEST_F(State, SavesTheEnvelopeExactly) {
  EXPECT_EQ(render::save_plugin_state(plugin),
            R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.resonance",)"
            R"("engine":"1.0.0","params":{"attack_ms":5.0,"delta":0.0,"depth_db":6.0,"high_hz":16000.0,)"
            R"("low_hz":200.0,"mix":1.0,"output_db":0.0,"release_ms":120.0,"selectivity":0.5,)"
            R"("sharpness":0.6,"stereo":0.0},"state":null})");
  const auto* state = host.extension<clap_plugin_state>(CLAP_EXT_STATE);
  EXPECT_FALSE(state->save(plugin, nullptr));
  // A stream that accepts 0 bytes makes no progress; save has to give up and report failure
  // instead of trying forever.
  clap_ostream refusing{nullptr, [](const clap_ostream*, const void*, std::uint64_t) -> std::int64_t { return 0; }};
  EXPECT_FALSE(state->save(plugin, &refusing));
}

// 0.1 + 0.2 is 0.30000000000000004 as a double, so a save that wrote fewer digits would restore a
// different number and fail the exact comparison below.
TEST_F(State, RoundTripRestoresEveryValue) {
  set("depth_db", 0.1 + 0.2);
  set("stereo", 3);
  set("release_ms", 333.333333333);
  auto saved = render::save_plugin_state(plugin);
  ASSERT_TRUE(saved);
  FakeHost other;
  const clap_plugin* fresh = make(other);
  // Such short reads split keys and numbers, so the loader has to join the pieces before parsing.
  ASSERT_TRUE(render::load_plugin_state(fresh, *saved, 7));  // a stream handing out 7 bytes a read
  EXPECT_EQ(value(fresh, "depth_db"), 0.1 + 0.2);
  EXPECT_EQ(value(fresh, "release_ms"), 333.333333333);
  EXPECT_EQ(render::save_plugin_state(fresh), saved);
  // One notification covers the whole load, however many values changed, and it announces changed
  // values only.
  EXPECT_EQ(other.param_rescans.load(), 1);
  EXPECT_EQ(other.last_rescan_flags.load(), CLAP_PARAM_RESCAN_VALUES);
  other.destroy();
}

// mix is moved off its default first, otherwise its return to 1.0 would prove nothing. The
// document also has an older version, unknown keys and no "state" key, none of which may make the
// load fail.
TEST_F(State, LoadSanitisesAndDefaultsMissingValues) {
  set("mix", 0.25);
  ASSERT_TRUE(render::load_plugin_state(
      plugin, R"({"format":"quorvane-plugin","version":0,"plugin":"com.quorvane.resonance",)"
              R"("engine":"0.1","extra":[1],"params":{"depth_db":1000,"stereo":2.6,"bogus":1}})"));
  EXPECT_EQ(value(plugin, "depth_db"), 24.0);
  EXPECT_EQ(value(plugin, "stereo"), 3.0);
  EXPECT_EQ(value(plugin, "mix"), 1.0);  // not named: back to its default
}

TEST_F(State, LoadIntoAnActiveInstanceRebuildsAndRuns) {
  ASSERT_TRUE(plugin->activate(plugin, 48000, 1, 512));
  render::HostBuffers buf(512);
  // Runs one block before the load, so that the load meets an instance already in use.
  render::process_block(plugin, buf, 512, false, events, {});
  ASSERT_TRUE(render::load_plugin_state(
      plugin, R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.resonance",)"
              R"("engine":"1.0.0","params":{"depth_db":12},"state":null})"));
  // Counted after the load, so requests made by the load itself do not satisfy the check; only the
  // next process call can raise the number.
  const int callbacks = host.callback_requests.load();
  render::process_block(plugin, buf, 512, false, events, {});
  EXPECT_GT(host.callback_requests.load(), callbacks);  // the replaced device goes back for freeing
  host.pump();
  EXPECT_EQ(value(plugin, "depth_db"), 12.0);
  plugin->deactivate(plugin);
}

TEST_F(State, BadDocumentsChangeNothing) {
  set("depth_db", 9);
  set("stereo", 1);
  // Taken with two values off their defaults, so a document applied halfway, or a reset to
  // defaults, would show up as a difference.
  const auto before = render::save_plugin_state(plugin);
  // Completes an envelope that would otherwise be acceptable, leaving the part in front of it as
  // the only reason for refusal.
  const std::string tail = R"(,"plugin":"com.quorvane.resonance","engine":"1.0.0","params":{}})";
  // Valid JSON with 64 arrays inside the outer object, so it is the nesting depth that must get it
  // refused.
  std::string deep = R"({"format":"quorvane-plugin","version":1,"x":)" + std::string(64, '[') +
                     std::string(64, ']') + tail;
  const std::string cases[] = {
      "",
      R"({"format":"quorvane-plugin","version":1,"plugin":"com.quo)",
      "not json at all",
      R"({"format":"other","version":1)" + tail,
      R"({"format":"quorvane-plugin","version":2)" + tail,
      R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.eq","engine":"1.0.0","params":{}})",
      R"({"format":"quorvane-plugin","version":1,"version":1)" + tail,
      R"({"format":"quorvane-plugin","version":1,"plugin":"com.quorvane.resonance","engine":"1.0.0","params":{"mix":1,"mix":0}})",
      deep,
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(render::load_plugin_state(plugin, c)) << c.substr(0, 80);
    // Checked after each document, so a failure points at the one that altered the state.
    EXPECT_EQ(render::save_plugin_state(plugin), before);
  }
  // A refused load must not tell the host that values changed.
  EXPECT_EQ(host.param_rescans.load(), 0);

  const auto* state = host.extension<clap_plugin_state>(CLAP_EXT_STATE);
  EXPECT_FALSE(state->load(plugin, nullptr));
  // A negative count is a read error, unlike 0, which marks the end of the stream.
  clap_istream failing{nullptr, [](const clap_istream*, void*, std::uint64_t) -> std::int64_t { return -1; }};
  EXPECT_FALSE(state->load(plugin, &failing));
  // More than 256 MiB of white space: refused once past the cap, before any parsing.
  std::uint64_t served = 0;
  // Fills every request completely and never reports an end, so only the loader's own limit can
  // stop the reading. The bytes handed out are counted through ctx.
  clap_istream endless{&served, [](const clap_istream* s, void* buf, std::uint64_t n) -> std::int64_t {
                         std::memset(buf, ' ', n);
                         *static_cast<std::uint64_t*>(s->ctx) += n;
                         return static_cast<std::int64_t>(n);
                       }};
  EXPECT_FALSE(state->load(plugin, &endless));
  EXPECT_GT(served, 268435456u);
  // The cap is 256 × 1024 × 1024 = 268435456 bytes; the loader has to stop less than 32768 bytes
  // beyond it, which also bounds how much it may ask for in its last read.
  EXPECT_LT(served, 268435456u + 2 * 16384u);
  EXPECT_EQ(render::save_plugin_state(plugin), before);
}

}  // namespace
}  // namespace hm::test
