// Orvo's wavetables in the plug-in: a host's table change is built on the main thread and plays
// from the next block on; the instance holds the tables its values select.
#include <gtest/gtest.h>

#include <vector>

#include "clap-plugins/factory.h"
#include "clap-plugins/gui/offscreen_editor.h"
#include "clap-plugins/instance.h"
#include "clap-plugins/param_list.h"
#include "engine/dsp/orvo/synth/table_keeper.h"
#include "engine/dsp/orvo/tables/bank.h"
#include "tests/host/fake_host.h"
#include "tools/hushmere-render/event_lists.h"
#include "tools/hushmere-render/host_calls.h"

namespace hm {
namespace {

using namespace hm::clap;

constexpr std::uint32_t kBlock = 256;

// Eight blocks of one held note; with `change`, osc1_table moves to 57 in block 2. The host
// serves the main-thread callback after every block.
std::vector<float> play(bool change, std::size_t* kept = nullptr) {
  test::FakeHost host;
  const std::size_t row = *find_row("orvo");
  const clap_plugin* p = make_plugin_instance(row, &descriptor_set().descriptors[row], host.host());
  EXPECT_TRUE(p->init(p));
  EXPECT_TRUE(p->activate(p, 48000, 1, kBlock));
  render::HostBuffers buf(kBlock);
  render::HostEvents ev;
  std::vector<float> out;
  for (int b = 0; b < 8; ++b) {
    std::vector<test::AnyEvent> list;
    if (b == 0) list.push_back(test::note_event(CLAP_EVENT_NOTE_ON, 0, 60, 0.8));
    if (b == 2 && change) list.push_back(test::param_event(0, param_id("osc1_table"), 57));
    EXPECT_EQ(render::process_block(p, buf, kBlock, false, ev, list), CLAP_PROCESS_CONTINUE);
    out.insert(out.end(), buf.out[0].begin(), buf.out[0].begin() + kBlock);
    p->on_main_thread(p);
  }
  if (kept) *kept = dynamic_cast<const OrvoTableKeeper&>(*instance_of(p)->keeper).kept();
  p->deactivate(p);
  p->destroy(p);
  return out;
}

TEST(OrvoTablesInThePlugin, AHostTableChangePlaysFromTheNextBlock) {
  std::size_t kept = 0;
  const std::vector<float> still = play(false), changed = play(true, &kept);
  const auto block = [](const std::vector<float>& v, int b) {
    return std::vector<float>(v.begin() + b * kBlock, v.begin() + (b + 1) * kBlock);
  };
  for (int b = 0; b < 3; ++b) EXPECT_EQ(block(changed, b), block(still, b)) << b;
  EXPECT_NE(block(changed, 3), block(still, 3));
  EXPECT_EQ(kept, 2u);  // tables 0 and 57
  EXPECT_EQ(WavetableBank::find(57), nullptr) << "let go with the instance";
}

// The headless editor builds its device as the shell does, its keeper holding the selected table.
TEST(OrvoTablesInThePlugin, TheHeadlessEditorHoldsWhatItsDevicePlays) {
  {
    DeviceEditorLink link("orvo");
    ASSERT_TRUE(link.set_param("osc1_table", 58));
    const std::vector<float> quiet(2048, 0.0f);
    const std::uint8_t keys[] = {60};
    ASSERT_TRUE(link.feed_audio(quiet, quiet, 120.0, true, keys));
    EXPECT_NE(WavetableBank::find(58), nullptr);
  }
  EXPECT_EQ(WavetableBank::find(58), nullptr) << "let go with the editor";
}

}  // namespace
}  // namespace hm
