// The parameter store's starting values and the meter slot's lock-free hand-over.
#include <gtest/gtest.h>

#include <memory>

#include "clap-plugins/param_store.h"
#include "engine/dsp/tap/tap.h"

namespace hm {
namespace {

std::shared_ptr<TapSet> make_set() { return std::make_shared<TapSet>(std::vector<Tap>{}); }

// The second row's default of 5 lies above its maximum of 1. The store reads 1.0, so it starts
// from the list's clamped defaults and not from the raw rows. With nothing published yet, pin()
// gives an empty lease.
TEST(ParamStore, StartsAtTheDefaults) {
  constexpr ParamSpec rows[] = {{"a", "", "", 0, 1, 0.25}, {"b", "", "", 0, 1, 5}};
  auto list = build_param_list("x", DeviceInfo{"x", "X", "", rows, false}, false);
  ParamStore store(list);
  ASSERT_EQ(store.size(), 2u);
  EXPECT_EQ(store.value(0), 0.25);
  EXPECT_EQ(store.value(1), 1.0);
  EXPECT_EQ(store.tempo.load(), 120.0);
  EXPECT_EQ(store.status.load(), 0u);
  EXPECT_EQ(store.active.load(), 0);
  EXPECT_FALSE(store.meters.pin());
}

TEST(MeterSlot, PinnedSetOutlivesItsReplacement) {
  MeterSlot slot;
  auto first = make_set();
  std::weak_ptr<TapSet> first_alive = first;
  // The pointer is moved into the slot, so the test keeps just a weak one. A strong copy left here
  // would keep the set alive and expired() would stay false.
  slot.publish(std::move(first));
  {
    auto lease = slot.pin();
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease.get(), first_alive.lock().get());
    slot.publish(make_set());
    EXPECT_FALSE(first_alive.expired());  // the reader still holds it
    auto newer = slot.pin();
    EXPECT_NE(newer.get(), lease.get());
  }
  // Both leases ended with the block above. Collecting while one still held the first set could
  // not show that it is released.
  slot.collect();
  EXPECT_TRUE(first_alive.expired());
}

// With no reader in the way, publishing a new set frees the old one without a call to collect().
// Four leases can be held at once; a fifth pin() comes back empty instead of waiting, and giving
// one lease back makes room again.
TEST(MeterSlot, UnpinnedSetIsFreedAtOnceAndReadersAreBounded) {
  MeterSlot slot;
  auto first = make_set();
  std::weak_ptr<TapSet> first_alive = first;
  slot.publish(std::move(first));
  slot.publish(make_set());
  EXPECT_TRUE(first_alive.expired());

  std::vector<MeterSlot::Lease> leases;
  for (int i = 0; i < 4; ++i) leases.push_back(slot.pin());
  EXPECT_FALSE(slot.pin());  // every reader slot taken
  leases.pop_back();
  EXPECT_TRUE(slot.pin());
}

}  // namespace
}  // namespace hm
