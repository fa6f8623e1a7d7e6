// The calibration tool's own parts: the level written back into the text, the patch it plays and
// the loudness it measures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tools/orvo-calibrate/audition.h"
#include "tools/orvo-calibrate/level_text.h"

namespace hm {
namespace {

TEST(OrvoCalibrate, LevelsGoIntoTheFifthFieldAndNothingElseMoves) {
  const std::string text =
      "# banner | with bars\r\n"
      "= One | bass | d | a, b | -6\r\n"
      "osc1: pos=0.5\r\n"
      "  = Two | pad | d | t\r\n"
      "= Three | lead | d | t | 1 | kept\n";
  const std::vector<double> levels = {-9.74, 0.04, -0.04};
  std::string out;
  ASSERT_FALSE(with_level_fields(text, levels, out).has_value());
  EXPECT_EQ(out,
            "# banner | with bars\r\n"
            "= One | bass | d | a, b | -9.7\r\n"
            "osc1: pos=0.5\r\n"
            "  = Two | pad | d | t | 0\r\n"
            "= Three | lead | d | t | 0 | kept\n");
  // A sound not measured this time keeps its header exactly.
  const std::vector<double> only_two = {std::nan(""), 0.04, std::nan("")};
  ASSERT_FALSE(with_level_fields(text, only_two, out).has_value());
  EXPECT_EQ(out,
            "# banner | with bars\r\n"
            "= One | bass | d | a, b | -6\r\n"
            "osc1: pos=0.5\r\n"
            "  = Two | pad | d | t | 0\r\n"
            "= Three | lead | d | t | 1 | kept\n");
  // The count must match, so a level never lands on the wrong sound.
  EXPECT_TRUE(with_level_fields(text, std::vector<double>{1.0, 2.0}, out).has_value());
  EXPECT_TRUE(with_level_fields(text, std::vector<double>{1.0, 2.0, 3.0, 4.0}, out).has_value());
}

TEST(OrvoCalibrate, ThePatchLoadsExactlyTheValuesAtTheGivenLevel) {
  EXPECT_EQ(orvo_audition_patch({{"osc1_pos", 0.25}, {"level_db", 3}}, -7.5),
            R"({"init":true,"params":{"level_db":-7.5,"osc1_pos":0.25}})");
}

TEST(OrvoCalibrate, MomentaryLoudnessOfKnownSignals) {
  // The standard's reference: the K-weighting's gain at 997 Hz and the 0.691 offset cancel, so a
  // sine there reads as its mean square summed over the channels: 2 x 0.005 is -20 LUFS.
  Audition a;
  for (int i = 0; i < 48000; ++i) {
    const float v = 0.1f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 997.0 * i / 48000.0));
    a.left.push_back(v);
    a.right.push_back(v);
  }
  EXPECT_NEAR(momentary_max_lufs(a), -20.0, 0.05);
  EXPECT_NEAR(peak_dbfs(a), -20.0, 0.01);
  // The loudest 400 ms counts: a short burst in a long silence reads as the burst spread over
  // 400 ms, not over the whole file.
  Audition burst;
  burst.left.assign(96000, 0.0f);
  burst.right.assign(96000, 0.0f);
  for (int i = 0; i < 19200; ++i) burst.left[24000 + i] = burst.right[24000 + i] = a.left[i];
  EXPECT_NEAR(momentary_max_lufs(burst), momentary_max_lufs(a), 0.3);
  EXPECT_EQ(momentary_max_lufs(Audition{}), -120.0);
}

}  // namespace
}  // namespace hm
