// The kit slot: the audio side reads without a lock and no kit is released while it may read it.
#include "engine/dsp/druvon/kit/kit_slot.h"

#include <gtest/gtest.h>

#include "engine/dsp/druvon/kit/playable_kit.h"
#include "support/alloc_count.h"

namespace hm {
namespace {

std::shared_ptr<const PlayableKit> kit_with_key(std::uint64_t key) {
  auto kit = std::make_shared<PlayableKit>();
  kit->key = key;
  return kit;
}

TEST(KitSlot, ReplacedKitsLiveUntilTheAudioSideLetsGo) {
  KitSlot slot;
  EXPECT_EQ(slot.current().kit, nullptr);
  std::weak_ptr<const PlayableKit> a, b;
  {
    auto kit = kit_with_key(1);
    a = kit;
    slot.set_kit(std::move(kit));
  }
  const KitSlot::View playing = slot.current();  // the audio side takes kit 1
  ASSERT_NE(playing.kit, nullptr);
  EXPECT_EQ(playing.kit->key, 1u);
  {
    auto kit = kit_with_key(2);
    b = kit;
    slot.set_kit(std::move(kit));
  }
  slot.collect();
  EXPECT_FALSE(a.expired());  // still read by the audio side
  EXPECT_EQ(slot.current().kit->key, 2u);
  EXPECT_EQ(slot.kit()->key, 2u);

  slot.release_before(slot.current().publication);
  slot.release_before(playing.publication);  // never moves back
  EXPECT_FALSE(a.expired());                 // released only by the next collect, never here
  slot.collect();
  EXPECT_TRUE(a.expired());
  EXPECT_FALSE(b.expired());
  EXPECT_EQ(slot.retired_count(), 0u);

  slot.set_kit(nullptr);
  slot.collect();
  EXPECT_FALSE(b.expired());
  EXPECT_EQ(slot.current().kit, nullptr);
}

TEST(KitSlot, TheAudioSideNeitherAllocatesNorFrees) {
  KitSlot slot;
  slot.set_kit(kit_with_key(7));
  hm::test::start_counting_allocations();
  std::uint64_t sum = 0;
  for (int i = 0; i < 100; ++i) {
    const auto view = slot.current();
    sum += view.kit->key;
    slot.release_before(view.publication);
  }
  EXPECT_EQ(hm::test::stop_counting_allocations(), 0);
  EXPECT_EQ(sum, 700u);
}

}  // namespace
}  // namespace hm
