#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/rack/rack.h"
#include "tests/support/alloc_count.h"

namespace hm {
namespace {

// Every unit on at its table defaults, the way a patch with the whole rack lit would run it.
std::vector<float> all_on() {
  std::vector<float> values(kRackRows);
  for (std::size_t i = 0; i < kRackRows; ++i) {
    values[i] = static_cast<float>(OrvoParamTable[kOrvoRackFirstRow + i].default_value);
  }
  for (std::size_t u = 0; u < kRackUnits; ++u) values[kRackOffsets[u]] = 1.0f;
  return values;
}

TEST(RackRun, EveryUnitOnRunsWithoutAllocatingAndStaysFinite) {
  OrvoRack rack;
  rack.prepare(48000.0f);
  std::vector<float> values = all_on();
  rack.set_unit_params(values);
  std::vector<float> l(256), r(256), kl(256, 0.5f), kr(256, -0.5f);
  ProcessContext ctx;
  ctx.playing = true;
  ctx.sidechain = Sidechain{kl, kr};
  std::uint32_t seed = 1;
  test::start_counting_allocations();
  for (int b = 0; b < 200; ++b) {
    for (std::size_t j = 0; j < l.size(); ++j) {
      seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
      l[j] = static_cast<float>(seed >> 8) * 0x1p-23f - 1.0f;
      r[j] = 0.5f * l[j];
    }
    // Settings that reconfigure the compressor and the reverb on the way.
    values[kRackOffsets[6] + 5] = 2.0f + static_cast<float>(b % 3);
    values[kRackOffsets[8] + 2] = 0.5f + 0.1f * static_cast<float>(b % 4);
    rack.set_unit_params(values);
    rack.process(values, l, r, ctx, 330.0f);
    ctx.position += l.size();
    if (b == 100) rack.reset();
  }
  EXPECT_EQ(test::stop_counting_allocations(), 0);
  for (std::size_t j = 0; j < l.size(); ++j) {
    ASSERT_TRUE(std::isfinite(l[j]) && std::isfinite(r[j])) << j;
  }
}

}  // namespace
}  // namespace hm
