/*
 * Checks the defaults of the Device interface through a subclass that overrides only the required
 * methods, so the calls under test run the interface's own code.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/device/device.h"

namespace hm {
namespace {

// Implements only what every device must; everything else stays the interface default.
class BareDevice final : public Device {
 public:
  void prepare(float, std::size_t) override {}
  void apply_params(const ParamMap&) override {}
  void process(std::span<float>, std::span<float>, const ProcessContext&) override {}
  void reset() override {}
  std::shared_ptr<TapSet> meters() override { return nullptr; }
};

// A three-byte note-on at velocity 100; the key lands in data1, which the test reads to tell
// events apart.
NoteEvent note(std::uint32_t offset, std::uint8_t key) { return {offset, 0x90, key, 100, 3}; }

}  // namespace

TEST(DeviceDefaults, RefuseAndIgnore) {
  BareDevice d;
  EXPECT_FALSE(d.set_param(0, 1.0));
  DeviceMessage message;
  EXPECT_FALSE(d.receive_message(message));
  EXPECT_EQ(d.latency(), 0u);
  d.load_state("anything");
  d.load_state(std::nullopt);
  d.set_offline(true);
}

TEST(DeviceDefaults, ProcessEventsCopiesContextThenInputWhileRoomLasts) {
  BareDevice d;
  const NoteEvent context_events[] = {note(0, 60), note(1, 61), note(2, 62)};
  const NoteEvent input[] = {note(3, 70), note(4, 71)};
  ProcessContext ctx;
  ctx.events = context_events;
  // Room for four of the five events: the three from the context fill slots 0 to 2, input key 70
  // takes the last and key 71 is left out.
  EventBuffer out(4);
  d.process_events(16, ctx, input, false, out);
  ASSERT_EQ(out.size(), 4u);
  const auto got = out.events();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i].data1, 60 + i);
  EXPECT_EQ(got[3].data1, 70);
}

}  // namespace hm
