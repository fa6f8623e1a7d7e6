// The stand-alone rack devices as create_device builds them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/dsp/orvo/rack/fx_unit_device.h"
#include "engine/registry/registry.h"
#include "tests/support/alloc_count.h"

namespace hm {
namespace {

// Both loops below run over these catalog ids, so a device added here gets the defaults check and
// the allocation check.
constexpr const char* kRackDevices[] = {"distortion", "ott", "pump", "gater", "shimmer", "shifter", "autowah"};

TEST(RackDevices, BuiltAsUnitDevicesAtTheirCatalogDefaults) {
  for (const char* id : kRackDevices) {
    DeviceBox d = create_device(id);
    auto* unit_device = dynamic_cast<FxUnitDevice*>(d.get());
    ASSERT_NE(unit_device, nullptr) << id;
    const auto params = device_info(id)->params;
    // Values and catalog rows are matched by index below, so their counts must agree first.
    ASSERT_EQ(unit_device->values().size(), params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
      EXPECT_EQ(unit_device->values()[i], static_cast<float>(params[i].default_value)) << id << " " << i;
    }
  }
  auto d = create_device("distortion");
  EXPECT_EQ(dynamic_cast<FxUnitDevice&>(*d).values()[0], 1.0f);  // tube, where the rack starts soft
}

TEST(RackDevices, AudioThreadOperationsDoNotAllocate) {
  for (const char* id : kRackDevices) {
    DeviceBox d = create_device(id);
    // Preparing comes before the count starts, so buffers may be allocated here.
    d->prepare(48000.0f, 1024);
    const ParamMap defaults = default_param_map(device_info(id)->params);
    d->apply_params(defaults);
    ParamMap changed = defaults;
    // This moves values off their defaults, 12 to 7 or 0 to 1, though a 2 stays 2. Changing them
    // in place keeps the same keys.
    for (auto& [name, v] : changed) v = v * 0.5 + 1.0;
    std::vector<float> l(1024, 0.25f), r(1024, -0.25f), kl(1024, 0.5f), kr(1024, 0.5f);
    ProcessContext ctx;
    ctx.playing = true;
    ctx.sidechain = Sidechain{kl, kr};
    // The maps and buffers are built by now, so the test's own allocations stay out of the count.
    test::start_counting_allocations();
    d->apply_params(changed);
    for (int b = 0; b < 4; ++b, ctx.position += 1024) d->process(l, r, ctx);
    d->reset();
    d->apply_params(defaults);
    // Uneven channel lengths and an empty block must not allocate either.
    d->process(l, std::span<float>(r).first(100), {});
    d->process(std::span<float>(), std::span<float>(), {});
    EXPECT_EQ(test::stop_counting_allocations(), 0) << id;
  }
}

TEST(RackDevices, AutoWahRestsAtItsLowFrequency) {
  DeviceBox d = create_device("autowah");
  d->prepare(48000.0f, 1024);
  d->apply_params({});
  std::vector<float> l(512, 0.0f), r(512, 0.0f);
  d->process(l, r, {});
  EXPECT_EQ(d->meters()->value(0), 350.0f);
  EXPECT_EQ(d->meters()->value(1), 0.0f);
  // Only the left channel is loaded, so one channel is enough to move the filter.
  for (float& v : l) v = 0.5f;
  d->process(l, r, {});
  EXPECT_GT(d->meters()->value(0), 350.0f);  // a signal opens the filter upwards
}

TEST(RackDevices, OttAsTheSnibInstrumentBuildsIt) {
  // Snib's squash: amount = squash, 6 ms attack, 90 ms release, 2 dB of makeup cut per unit.
  for (double squash : {0.0, 0.4, 1.0}) {
    DeviceBox ott = create_device("ott");
    ASSERT_NE(ott, nullptr);
    ott->prepare(44100.0f, 1024);
    ott->apply_params({{"amount", squash}, {"attack_ms", 6}, {"release_ms", 90}, {"makeup_db", -2 * squash}, {"mix", 1}});
    // Index 3 is the makeup: a squash of 0.4 gives -0.8 dB.
    EXPECT_EQ(dynamic_cast<FxUnitDevice&>(*ott).values()[3], static_cast<float>(-2 * squash));
    std::vector<float> l(512), r(512);
    // 40 blocks of 512 frames last about 0.46 s at 44.1 kHz, well past the 90 ms release, so the
    // readouts have time to settle.
    for (int b = 0; b < 40; ++b) {
      // Counting on across blocks keeps the sine free of jumps. It runs at about 491 Hz and peaks
      // at -40 dB.
      for (std::size_t i = 0; i < l.size(); ++i) l[i] = r[i] = 0.01f * std::sin(0.07f * float(i + 512 * b));
      ott->process(l, r, {});
    }
    const auto taps = ott->meters();
    EXPECT_GT(taps->value(1), -60.0f) << squash;  // the tone sits in the mid band
    // A quiet band is lifted in proportion to the squash.
    if (squash == 0.0) {
      // Readout 4 is the mid band's gain change. The amount scales it, so at 0 it is exactly zero.
      EXPECT_EQ(taps->value(4), 0.0f);
    } else {
      EXPECT_GT(taps->value(4), 0.0f) << squash;
    }
  }
}

}  // namespace
}  // namespace hm
