// The audio-thread operations of the modulation devices touch no allocator: stage-count,
// shape, mode and sync changes, resets, empty and uneven blocks included.
#include <gtest/gtest.h>

#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"
#include "tests/support/alloc_count.h"

namespace hm {
namespace {

TEST(ModulationDevices, AudioThreadOperationsDoNotAllocate) {
  for (const char* id : {"phaser", "flanger", "tremolo"}) {
    DeviceBox d = create_device(id);
    d->prepare(48000.0f, 1024);
    const ParamMap defaults = default_param_map(device_info(id)->params);
    d->apply_params(defaults);
    ParamMap changed = defaults;
    for (auto& [name, v] : changed) v = v * 0.5 + 1.0;  // new stage count, shape, through zero, sync
    std::vector<float> l(1024, 0.25f), r(1024, -0.25f);
    ProcessContext ctx;
    ctx.playing = true;
    test::start_counting_allocations();
    d->apply_params(changed);
    for (int b = 0; b < 4; ++b, ctx.position += 1024) d->process(l, r, ctx);
    d->reset();
    d->apply_params(defaults);
    d->process(l, std::span<float>(r).first(100), {});
    d->process(std::span<float>(), std::span<float>(), {});
    (void)d->latency();
    EXPECT_EQ(test::stop_counting_allocations(), 0) << id;
  }
}

}  // namespace
}  // namespace hm
