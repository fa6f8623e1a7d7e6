// The Orvo device on the audio thread: notes, controllers, parameter changes, a whole map with a
// table change and a reset, all without touching the heap.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dsp/orvo/synth/orvo_device.h"
#include "engine/dsp/orvo/synth/table_keeper.h"
#include "support/alloc_count.h"

namespace hm {
namespace {

TEST(OrvoDevice, PlaysWithoutTouchingTheHeap) {
  OrvoTableKeeper keeper;
  auto device = make_orvo_synth();
  device->prepare(48000.0f, 1024);
  ASSERT_TRUE(keeper.attach(*device));
  ParamMap map{{"osc2_on", 1},      {"osc2_unison", 4},  {"filter1_on", 1},   {"fx_delay_on", 1},
               {"fx_reverb_on", 1}, {"mod1_src", 5},     {"mod1_dst", 30},    {"mod1_amt", 0.4},
               {"mod2_src", 15},    {"mod2_dst", 1},     {"mod2_amt", 0.2},   {"lfo1_sync", 7}};
  keeper.keep(map);
  device->apply_params(map);
  map["osc1_table"] = 12;
  map["filter1_cutoff"] = 900;
  keeper.keep(map);  // built here, on the main thread

  std::vector<float> l(512), r(512);
  const std::vector<NoteEvent> notes = {{0, 0x90, 48, 100, 3}, {10, 0x90, 55, 90, 3}, {20, 0xB0, 64, 127, 3},
                                        {30, 0xE0, 0, 80, 3},  {40, 0x80, 48, 0, 3},  {50, 0xB0, 1, 60, 3}};
  ProcessContext ctx;
  ctx.playing = true;
  test::start_counting_allocations();
  ctx.events = notes;
  device->process(l, r, ctx);
  ctx.events = {};
  for (int b = 0; b < 20; ++b) {
    if (b == 5) device->set_param(88, 2000.0);
    if (b == 10) device->apply_params(map);
    device->process(l, r, ctx);
  }
  device->reset();
  device->process(l, r, ctx);
  EXPECT_EQ(test::stop_counting_allocations(), 0);
}

}  // namespace
}  // namespace hm
