// The audio-thread operations of the rider and halftime devices touch no allocator.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"
#include "tests/support/alloc_count.h"

namespace hm {
namespace {

TEST(RiderHalftime, AudioThreadOperationsDoNotAllocate) {
  for (const char* id : {"rider", "halftime"}) {
    DeviceBox d = create_device(id);
    ParamMap changed = default_param_map(device_info(id)->params);
    for (auto& [name, v] : changed) v = name == "mode" ? 3.0 : v * 0.5 + 0.1;
    const ParamMap defaults = default_param_map(device_info(id)->params);
    std::vector<float> l(1024, 0.25f), r(1024, -0.25f);
    ProcessContext ctx;
    ctx.playing = true;
    test::start_counting_allocations();
    d->prepare(96000.0f, 1024);  // halftime's longer histories: the counter sees the main thread's work
    const long prepared = test::stop_counting_allocations();
    if (std::string_view(id) == "halftime") {
      ASSERT_GT(prepared, 0);
    }

    test::start_counting_allocations();
    d->apply_params(changed);
    for (int b = 0; b < 8; ++b, ctx.position += 1024) d->process(l, r, ctx);
    ctx.position = 0;  // a jump
    d->process(l, r, ctx);
    d->reset();
    d->apply_params(defaults);
    ctx.playing = false;
    d->process(l, r, ctx);
    d->process(std::span<float>(), std::span<float>(), ctx);
    EXPECT_EQ(test::stop_counting_allocations(), 0) << id;
  }
}

}  // namespace
}  // namespace hm
