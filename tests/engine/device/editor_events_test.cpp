/*
 * Drives ParamEventQueue from a single thread through empty, wrapped and full states, checking
 * order, size and the drop count.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/device/editor_events.h"

namespace hm {

TEST(ParamEventQueue, KeepsOrderAcrossTheWrapAndCountsWhatAFullRingDrops) {
  ParamEventQueue q;
  EditorEvent e;
  // Past the index wrap at twice the capacity, one event at a time.
  for (std::uint32_t i = 0; i < 3 * ParamEventQueue::kCapacity; ++i) {
    ASSERT_TRUE(q.push(EditorEvent::set(i, 0.5)));
    ASSERT_TRUE(q.pop(e));
    ASSERT_EQ(e, EditorEvent::set(i, 0.5));
  }
  EXPECT_FALSE(q.pop(e));
  for (std::uint32_t i = 0; i < ParamEventQueue::kCapacity; ++i) ASSERT_TRUE(q.push(EditorEvent::begin(i)));
  EXPECT_EQ(q.size(), ParamEventQueue::kCapacity);
  // Each refused push adds one to dropped() and leaves the stored events alone.
  EXPECT_FALSE(q.push(EditorEvent::note_on(60, 100)));
  EXPECT_FALSE(q.push(EditorEvent::note_off(60)));
  EXPECT_EQ(q.dropped(), 2u);
  ASSERT_TRUE(q.pop(e));
  EXPECT_EQ(e, EditorEvent::begin(0));
  // The pop freed one slot, so this fits.
  EXPECT_TRUE(q.push(EditorEvent::end(7)));
  EXPECT_EQ(q.size(), ParamEventQueue::kCapacity);
  // Event 0 is already out, so the count starts at 1; end(7), pushed last, must follow.
  for (std::uint32_t i = 1; i < ParamEventQueue::kCapacity; ++i) ASSERT_TRUE(q.pop(e) && e == EditorEvent::begin(i));
  ASSERT_TRUE(q.pop(e));
  EXPECT_EQ(e, EditorEvent::end(7));
  EXPECT_EQ(q.size(), 0u);
}

}  // namespace hm
