// The audio-thread operations of the colour devices touch no allocator, through mode, factor
// and crossover changes.
#include <gtest/gtest.h>

#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"
#include "tests/support/alloc_count.h"

namespace hm {
namespace {

TEST(ColourDevices, AudioThreadOperationsDoNotAllocate) {
  for (const char* id : {"tubeeq", "bassenh", "saturator"}) {
    test::start_counting_allocations();
    DeviceBox d = create_device(id);
    ASSERT_GT(test::stop_counting_allocations(), 0);  // the counter sees the main thread's work
    d->prepare(48000.0f, 1024);
    const ParamMap defaults = default_param_map(device_info(id)->params);
    d->apply_params(defaults);
    ParamMap changed = defaults;
    for (auto& [name, v] : changed) v = v * 0.5 + 1.0;  // new mode, 4x, crossover and filter moves
    std::vector<float> l(1024, 0.25f), r(1024, -0.25f);
    test::start_counting_allocations();
    d->apply_params(changed);
    for (int b = 0; b < 4; ++b) d->process(l, r, {});
    d->reset();
    d->apply_params(defaults);
    d->process(l, r, {});
    d->process(std::span<float>(), std::span<float>(), {});
    EXPECT_EQ(test::stop_counting_allocations(), 0) << id;
  }
}

}  // namespace
}  // namespace hm
