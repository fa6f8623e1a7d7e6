/*
 * Pins rows of the scale and voice range tables, and the pitch-class bits a scale gives for a key.
 */
#include "engine/dsp/tune/scales.h"

#include <gtest/gtest.h>

namespace hm::tune {
namespace {

TEST(Scales, MasksFollowTheKeyAndTheCustomRowHasNone) {
  EXPECT_EQ(scale_mask(0, 0), 0b101010110101);  // C major: C D E F G A B
  EXPECT_EQ(scale_mask(1, 9), scale_mask(0, 0)) << "A minor has the notes of C major";
  EXPECT_EQ(scale_mask(2, 5), 0xFFF);
  // Minor blues on D: its last note is 2 + 10 = 12, which wraps round to bit 0, C.
  EXPECT_EQ(scale_mask(10, 2), (1u << 2) | (1u << 5) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 0));
  EXPECT_EQ(scale_mask(kCustomScale, 0), 0);
  // A row number past the table gives an empty mask too.
  EXPECT_EQ(scale_mask(99, 0), 0);
  EXPECT_EQ(SCALES[11].id, "harmonic_minor");
  EXPECT_EQ(SCALES[8].label, "Major pentatonic");
  EXPECT_EQ(VOICE_RANGES[1].lookahead_ms, 16.0f);
  EXPECT_EQ(VOICE_RANGES[0].label, "Bass / Baritone");
}

}  // namespace
}  // namespace hm::tune
